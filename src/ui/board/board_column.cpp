#include "ui/board/board_column.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/controls/strip_placement.h"
#include "ui/style/wb_paint.h"

#include <QApplication>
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
#include <utility>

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

// The client and project are looked at where they are listed: a board of tens of thousands of tasks would
// otherwise copy a client and a project for each of them.
template <typename Record>
const Record* listedRecord(const QHash<QString, Record>& all, const std::optional<QString>& uuid)
{
    if (!uuid)
        return nullptr;
    const auto it = all.constFind(*uuid);
    return it == all.constEnd() ? nullptr : &*it;
}

// What a card's height depends on: its texts, pills, badges and bands. The width is kept apart.
size_t lookOf(const Task& t, const Employer* client, const Project* project)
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

// Whether two versions of a task give the same look (what lookOf reads, and which client and project it is
// looked up with), with the same clients and projects. Texts kept from one reading of the list to the next share
// their data, so this is far cheaper than hashing them again.
bool sameLook(const Task& a, const Task& b)
{
    return a.status == b.status && a.activeSince.has_value() == b.activeSince.has_value() &&
           a.paidAt.has_value() == b.paidAt.has_value() && a.rejectedAt.has_value() == b.rejectedAt.has_value() &&
           a.pending == b.pending && a.urgency == b.urgency && a.number == b.number && a.title == b.title &&
           a.description == b.description && a.projectCode == b.projectCode && a.projectName == b.projectName &&
           a.employerUuid == b.employerUuid && a.projectUuid == b.projectUuid;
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
    // Tab goes from card to card; the list itself is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("cardStrip"));
    m_scroll->setWidget(m_strip);
    StripPlacement::Items items;
    items.key = [this](int i) { return m_tasks[i]->uuid; };
    items.make = [this](int i) {
        const Task& t = *m_tasks[i];
        auto* card = new TaskCard(t, clientOf(t), projectOf(t), m_timers, m_actions, m_strip);
        connect(card, &TaskCard::dragEnded, this, &BoardColumn::placeCards, Qt::QueuedConnection);
        // A card rebuilt in place (a new version of its task, a theme, a language) is measured again,
        // whatever its remembered look says.
        connect(card, &TaskCard::contentChanged, this, [this, uuid = t.uuid] { remeasure(uuid); });
        return card;
    };
    // Cards out of view go, except the source of a running drag (it stays until the drag is over) and the card
    // that holds the keyboard focus, which would otherwise fall to nowhere.
    items.keeps = [](QWidget* w) {
        QWidget* focused = QApplication::focusWidget();
        return static_cast<TaskCard*>(w)->isDragging() || (focused && (focused == w || w->isAncestorOf(focused)));
    };
    items.drop = [](QWidget* w) {
        auto* card = static_cast<TaskCard*>(w);
        card->hide();
        if (card->isDragging())
            connect(card, &TaskCard::dragEnded, card, &QObject::deleteLater);
        else
            card->deleteLater();
    };
    m_placement =
        new StripPlacement(m_scroll, m_strip, {kGap, 0, 0, 0, kOverscan, kFirstEstimate}, std::move(items), this);
    m_scroll->viewport()->installEventFilter(this);
    // A card that takes the focus (by Tab, or given back after a dialog) scrolls into view; the cards around it
    // are made as it does, so Tab always finds the next one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !m_strip->isAncestorOf(now))
            return;
        QWidget* card = now;
        while (card->parentWidget() != m_strip)
            card = card->parentWidget();
        m_scroll->ensureWidgetVisible(card, 0, kGap);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCards(); });
    col->addWidget(m_scroll, 1);
    col->addStretch(0);

    followThemeAndLanguage(this, [this] {
        refreshTexts();
        restyle(false);
        // Fonts and texts change the cards' heights.
        m_placement->forgetAll();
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
    auto rows = std::make_shared<const std::vector<Task>>(std::move(tasks));
    std::vector<const Task*> listed;
    listed.reserve(rows->size());
    for (const Task& t : *rows)
        listed.push_back(&t);
    setTasks(std::move(rows), std::move(listed), clients, projects);
}

void BoardColumn::setTasks(std::shared_ptr<const std::vector<Task>> rows, std::vector<const Task*> tasks,
                           const QHash<QString, Employer>& clients, const QHash<QString, Project>& projects)
{
    // The cards rebuilt below ask to be measured again; they are, once, by the placing at the end.
    m_settingTasks = true;
    // A task whose look-relevant fields are those of its previous version keeps the look worked out then, as long
    // as the clients and projects are the very ones it was worked out with. The old list is walked alongside the
    // new one, so a task come or gone costs one look-up rather than one per task after it.
    const bool sameNames = m_clients.isSharedWith(clients) && m_projects.isSharedWith(projects);
    // The old reading stays alive until its tasks have been compared with the new ones.
    const auto oldRows = std::exchange(m_rows, std::move(rows));
    const std::vector<const Task*> old = std::exchange(m_tasks, std::move(tasks));
    std::vector<size_t> oldLooks = std::exchange(m_looks, {});
    m_clients = clients;
    m_projects = projects;
    m_looks.reserve(m_tasks.size());
    size_t next = 0;
    for (const Task* listed : m_tasks) {
        const Task& t = *listed;
        int was = -1;
        if (sameNames) {
            if (next < old.size() && old[next]->uuid == t.uuid) {
                was = static_cast<int>(next++);
            } else if (const int at = m_placement->indexOf(t.uuid); at >= 0 && at < static_cast<int>(old.size())) {
                was = at;
                next = at + 1;
            }
        }
        const bool sameAsBefore = was >= 0 && sameLook(*old[was], t);
        m_looks.push_back(
            sameAsBefore ? oldLooks[was]
                         : lookOf(t, listedRecord(m_clients, t.employerUuid), listedRecord(m_projects, t.projectUuid)));
    }
    m_placement->setItems(m_looks);
    // A card that stays keeps its widget, and with it its hover and timer; it is rebuilt only when what it shows
    // changed. Only the few cards that exist are looked at.
    for (const auto& [uuid, widget] : m_placement->widgets()) {
        const int at = m_placement->indexOf(uuid);
        if (at < 0)
            continue;
        const Task& t = *m_tasks[at];
        auto* card = static_cast<TaskCard*>(widget);
        auto client = clientOf(t);
        auto project = projectOf(t);
        if (!showsSame(*card, t, client, project))
            card->setTask(t, std::move(client), std::move(project));
    }
    m_settingTasks = false;
    m_count->setText(QString::number(m_tasks.size()));
    m_empty->setVisible(m_tasks.empty());
    m_scroll->setVisible(!m_tasks.empty());
    placeCards();
}

void BoardColumn::remeasure(const QString& uuid)
{
    m_placement->forget(uuid);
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

void BoardColumn::placeCards()
{
    m_placement->place();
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
    for (const Task* t : m_tasks) {
        if (auto* card = m_placement->widget(t->uuid))
            out.push_back(static_cast<TaskCard*>(card));
    }
    return out;
}

std::vector<QWidget*> BoardColumn::tabStops() const
{
    std::vector<QWidget*> out;
    if (!m_scroll->isVisible())
        return out;
    for (TaskCard* card : cards()) {
        if (!card->isVisible())
            continue;
        for (QWidget* w : card->tabStops())
            out.push_back(w);
    }
    return out;
}

TaskCard* BoardColumn::card(const QString& uuid) const
{
    if (m_placement->indexOf(uuid) < 0)
        return nullptr;
    return static_cast<TaskCard*>(m_placement->widget(uuid));
}

QRect BoardColumn::cardRect(const QString& uuid) const
{
    return m_placement->rect(uuid, m_scroll->viewport()->width());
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
