#include "ui/board/board_column.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/style/wb_paint.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

// The framed box of an empty column.
class EmptyBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(wb().borderStrong, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }
};

// The count at the end of the title row.
class CountPill : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(wb().surface);
        const QRectF r = rect();
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.end();
        QLabel::paintEvent(e);
    }
};

constexpr int kGap = 10;
// Cards are made this far beyond the visible part, so a short scroll finds them ready.
constexpr int kOverscan = 300;
constexpr int kFirstEstimate = 170;

// What a card's height depends on: its texts, pills, badges and bands. The width is kept apart.
size_t lookOf(const Task& t, const std::optional<Employer>& client, const std::optional<Project>& project)
{
    size_t seed =
        qHashMulti(0, t.title, t.description, static_cast<int>(t.status), t.activeSince.has_value(),
                   t.paidAt.has_value(), t.rejectedAt.has_value(), t.pending, t.urgency, t.number.value_or(-1),
                   t.projectCode.value_or(QString()), t.projectName.value_or(QString()));
    if (client)
        seed = qHashMulti(seed, client->name, client->hourlyRate > 0);
    if (project)
        seed = qHashMulti(seed, project->name, project->code);
    return seed;
}

// Whether a card already shows this version of its task, client and project; the record's own wire form
// lacks the local fields, so they are compared apart.
bool showsSame(const TaskCard& card, const Task& t, const std::optional<Employer>& client,
               const std::optional<Project>& project)
{
    const Task& was = card.task();
    if (was.pending != t.pending || was.earnedSeconds != t.earnedSeconds || was.toJson() != t.toJson())
        return false;
    const auto& c = card.client();
    if (c.has_value() != client.has_value() ||
        (c && (c->uuid != client->uuid || c->name != client->name || c->color != client->color ||
               c->hourlyRate != client->hourlyRate)))
        return false;
    const auto& p = card.project();
    return p.has_value() == project.has_value() &&
           (!p || (p->uuid == project->uuid && p->name == project->name && p->code == project->code));
}

} // namespace

BoardColumn::BoardColumn(TaskStatus status, TimerSource& timers, TaskCardActions actions, QWidget* parent)
    : QWidget(parent), m_status(status), m_timers(timers), m_actions(std::move(actions)),
      m_look(new ColorTransition(this, kLookMs, 2))
{
    setObjectName(QStringLiteral("boardColumn_") + TaskStatusX::api(status));
    setAcceptDrops(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(4, 2, 0, 0);
    m_title = new QLabel(this);
    m_title->setFont(wbFont(15, QFont::ExtraBold));
    head->addWidget(m_title, 1);
    m_count = new CountPill(this);
    m_count->setObjectName(QStringLiteral("columnCount"));
    m_count->setFont(wbFont(12, QFont::Bold));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setContentsMargins(9, 2, 9, 2);
    head->addWidget(m_count);
    col->addLayout(head);

    m_empty = new EmptyBox(this);
    auto* emptyRow = new QVBoxLayout(m_empty);
    emptyRow->setContentsMargins(16, 22, 16, 22);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(wbFont(13));
    emptyRow->addWidget(m_emptyText);
    col->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("cardStrip"));
    m_scroll->setWidget(m_strip);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCards(); });
    col->addWidget(m_scroll, 1);
    col->addStretch(0);

    followThemeAndLanguage(this, [this] {
        refreshTexts();
        restyle(false);
        // Fonts and texts change the cards' heights.
        m_measured.clear();
        placeCards();
    });
    refreshTexts();
    restyle(false);
    setTasks({}, {}, {});
}

void BoardColumn::refreshTexts()
{
    const WbColors& c = wb();
    const QString wire = TaskStatusX::api(m_status);
    m_title->setText(L10nContext::instance().t(BoardColumn::titleKey(wire)));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_count->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textMuted.name()));
    m_emptyText->setText(L10nContext::instance().t(BoardColumn::emptyKey(wire)));
    m_emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
}

void BoardColumn::setTasks(std::vector<Task> tasks, const QHash<QString, Employer>& clients,
                           const QHash<QString, Project>& projects)
{
    // The cards rebuilt below ask to be measured again; they are, once, by the placing at the end.
    m_settingTasks = true;
    m_tasks = std::move(tasks);
    m_clients = clients;
    m_projects = projects;
    m_index.clear();
    m_looks.clear();
    m_looks.reserve(m_tasks.size());
    for (int i = 0; i < static_cast<int>(m_tasks.size()); ++i) {
        const Task& t = m_tasks[i];
        m_index.insert(t.uuid, i);
        m_looks.push_back(lookOf(t, clientOf(t), projectOf(t)));
        // A card that stays keeps its widget, and with it its hover and timer; it is rebuilt only when what it
        // shows changed.
        if (auto it = m_cards.find(t.uuid); it != m_cards.end()) {
            auto client = clientOf(t);
            auto project = projectOf(t);
            if (!showsSame(*it->second, t, client, project))
                it->second->setTask(t, std::move(client), std::move(project));
        }
    }
    for (auto it = m_measured.begin(); it != m_measured.end();) {
        if (m_index.contains(it.key()))
            ++it;
        else
            it = m_measured.erase(it);
    }
    m_settingTasks = false;
    m_count->setText(QString::number(m_tasks.size()));
    m_empty->setVisible(m_tasks.empty());
    m_scroll->setVisible(!m_tasks.empty());
    placeCards();
}

void BoardColumn::remeasure(const QString& uuid)
{
    m_measured.remove(uuid);
    if (!m_settingTasks)
        placeCards();
}

std::optional<Employer> BoardColumn::clientOf(const Task& t) const
{
    if (t.employerUuid) {
        if (auto it = m_clients.constFind(*t.employerUuid); it != m_clients.constEnd())
            return *it;
    }
    return std::nullopt;
}

std::optional<Project> BoardColumn::projectOf(const Task& t) const
{
    if (t.projectUuid) {
        if (auto it = m_projects.constFind(*t.projectUuid); it != m_projects.constEnd())
            return *it;
    }
    return std::nullopt;
}

int BoardColumn::estimatedHeight(int width) const
{
    // The mean of some measured cards of this width.
    long sum = 0;
    int n = 0;
    for (const Measured& m : m_measured) {
        if (m.width == width) {
            sum += m.height;
            ++n;
        }
        if (n >= 32)
            break;
    }
    return n > 0 ? static_cast<int>(sum / n) : kFirstEstimate;
}

void BoardColumn::placeCards()
{
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    const int width = std::max(1, m_scroll->viewport()->width());
    const int n = static_cast<int>(m_tasks.size());
    std::vector<int> heights(n);
    int first = 0;
    int last = -1;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The card at the top of the view stays where the user sees it while heights above it are corrected.
    int anchor = -1;
    int anchorOffset = 0;
    for (const auto& [uuid, card] : m_cards) {
        const auto at = m_index.constFind(uuid);
        if (at == m_index.constEnd() || !card->isVisible() || card->geometry().bottom() < bar->value())
            continue;
        if (anchor < 0 || *at < anchor) {
            anchor = *at;
            anchorOffset = bar->value() - card->y();
        }
    }
    // Measuring the cards that come into view can move the ones below; a few rounds settle it, and the rare
    // list that has not settled by then is placed once more from the event loop.
    bool settled = false;
    for (int round = 0; round < 4 && !settled; ++round) {
        m_placeAgain = false;
        const int estimate = estimatedHeight(width);
        m_tops.assign(n, 0);
        int y = 0;
        for (int i = 0; i < n; ++i) {
            const Task& t = m_tasks[i];
            auto it = m_measured.constFind(t.uuid);
            heights[i] =
                it != m_measured.constEnd() && it->width == width && it->look == m_looks[i] ? it->height : estimate;
            m_tops[i] = y;
            y += heights[i] + kGap;
        }
        m_total = n > 0 ? y - kGap : 0;
        m_strip->setMinimumHeight(m_total);
        m_strip->resize(width, std::max(m_total, m_scroll->viewport()->height()));
        if (anchor >= 0 && anchor < n && bar->value() != m_tops[anchor] + anchorOffset) {
            bar->setValue(m_tops[anchor] + anchorOffset);
            m_placeAgain = false; // this round places for the new value already
        }

        const int top = bar->value() - kOverscan;
        const int bottom = bar->value() + m_scroll->viewport()->height() + kOverscan;
        // The first card whose bottom reaches the band, the last whose top is inside it.
        first = 0;
        while (first < n && m_tops[first] + heights[first] < top)
            ++first;
        last = static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), bottom) - m_tops.begin()) - 1;

        bool moved = false;
        for (int i = first; i <= last; ++i) {
            const Task& t = m_tasks[i];
            TaskCard* card = nullptr;
            if (auto it = m_cards.find(t.uuid); it != m_cards.end()) {
                card = it->second;
            } else {
                card = new TaskCard(t, clientOf(t), projectOf(t), m_timers, m_actions, m_strip);
                connect(card, &TaskCard::dragEnded, this, &BoardColumn::placeCards, Qt::QueuedConnection);
                // A card rebuilt in place (a new version of its task, a theme, a language) is measured again,
                // whatever its remembered look says.
                connect(card, &TaskCard::contentChanged, this, [this, uuid = t.uuid] { remeasure(uuid); });
                m_cards[t.uuid] = card;
            }
            auto it = m_measured.constFind(t.uuid);
            if (it == m_measured.constEnd() || it->width != width || it->look != m_looks[i]) {
                int h = card->heightForWidth(width);
                if (h <= 0)
                    h = card->sizeHint().height();
                m_measured.insert(t.uuid, Measured{width, m_looks[i], h});
                if (h != heights[i])
                    moved = true;
            }
        }
        settled = !moved && !m_placeAgain;
    }

    // Cards out of view go, except the source of a running drag: it stays until the drag is over.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        TaskCard* card = it->second;
        const auto at = m_index.constFind(it->first);
        const bool listed = at != m_index.constEnd();
        const bool near = listed && *at >= first && *at <= last;
        if (near || (listed && card->isDragging())) {
            card->setGeometry(0, m_tops[*at], width, heights[*at]);
            card->show();
            ++it;
            continue;
        }
        card->hide();
        if (card->isDragging())
            connect(card, &TaskCard::dragEnded, card, &QObject::deleteLater);
        else
            card->deleteLater();
        it = m_cards.erase(it);
    }
    m_placing = false;
    if (!settled || m_placeAgain) {
        m_placeAgain = false;
        QTimer::singleShot(0, this, [this] { placeCards(); });
    }
}

bool BoardColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeCards();
    return QWidget::eventFilter(watched, event);
}

std::vector<TaskCard*> BoardColumn::cards() const
{
    std::vector<TaskCard*> out;
    for (const Task& t : m_tasks) {
        if (auto it = m_cards.find(t.uuid); it != m_cards.end())
            out.push_back(it->second);
    }
    return out;
}

TaskCard* BoardColumn::card(const QString& uuid) const
{
    if (!m_index.contains(uuid))
        return nullptr;
    auto it = m_cards.find(uuid);
    return it == m_cards.end() ? nullptr : it->second;
}

QRect BoardColumn::cardRect(const QString& uuid) const
{
    const auto at = m_index.constFind(uuid);
    if (at == m_index.constEnd() || *at >= static_cast<int>(m_tops.size()))
        return {};
    const int next = *at + 1 < static_cast<int>(m_tops.size()) ? m_tops[*at + 1] - kGap : m_total;
    return {0, m_tops[*at], m_scroll->viewport()->width(), next - m_tops[*at]};
}

QColor BoardColumn::backgroundColor() const
{
    return m_hovered ? wb().accentBg : wb().columnBg;
}

QColor BoardColumn::ringColor() const
{
    return m_hovered ? wb().accent : QColor(Qt::transparent);
}

void BoardColumn::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    restyle(true);
}

void BoardColumn::restyle(bool animate)
{
    QColor ring = ringColor();
    if (!m_hovered)
        ring = withOpacity(wb().accent, 0); // fades rather than turning black on the way
    m_look->setTarget({backgroundColor(), ring}, animate);
}

void BoardColumn::paintEvent(QPaintEvent*)
{
    const auto look = m_look->current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look[0]);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(r, kRadius, kRadius);
    if (look[1].alpha() > 0) {
        p.setPen(QPen(look[1], 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, kRadius, kRadius);
    }
}

void BoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
        setHovered(true);
    }
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setHovered(false);
}

void BoardColumn::dropEvent(QDropEvent* event)
{
    setHovered(false);
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    if (m_onDrop)
        m_onDrop(event->mimeData()->text());
}

} // namespace wb
