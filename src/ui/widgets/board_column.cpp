/*
 * Builds one board column: a title row with a count pill, then either a framed empty box or a
 * scroll area listing task cards. setTasks rebuilds the list in the given order. It reuses the
 * cards kept in m_cards by task uuid, so a surviving task keeps its widget and only gets setTask.
 * Cards whose task has gone are hidden and deleted later, and one that is still the source of a
 * drag waits for its dragEnded. Drag hover drives restyle, which hands a background and a ring
 * colour to the ColorTransition that paintEvent reads back. Theme or language changes rerun
 * refreshTexts and an unanimated restyle.
 */
#include "ui/widgets/board_column.h"

#include "app/theme.h"
#include "l10n/l10n_context.h"
#include "ui/widgets/wb_paint.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

namespace {

// The framed box of an empty column.
class EmptyBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The rect is inset by 0.75, half the 1.5 px pen, so the whole stroke lies inside the widget
    // and no edge of the frame is clipped.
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
        // A corner radius of half the height rounds both ends fully, so the pill fits whatever
        // width the count text gives the label.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The painter is ended before QLabel::paintEvent opens its own painter on this widget; the
        // count text is then drawn over the filled pill.
        p.end();
        QLabel::paintEvent(e);
    }
};

} // namespace

// The transition is built with 2 colours: restyle sets background then ring, and paintEvent reads
// them back as look[0] and look[1].
BoardColumn::BoardColumn(TaskStatus status, TimerSource& timers, TaskCardActions actions, QWidget* parent)
    : QWidget(parent), m_status(status), m_timers(timers), m_actions(std::move(actions)),
      m_look(new ColorTransition(this, kLookMs, 2))
{
    // The object name carries the status's wire value, so each column gets a distinct name, such
    // as "boardColumn_" followed by that value.
    setObjectName(QStringLiteral("boardColumn_") + TaskStatusX::api(status));
    // Without this, Qt sends the column no drag enter, leave or drop events, and no card could be
    // dropped here.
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
    // Both the scroll area and its inner content widget are made transparent, so the column's own
    // painted rounded background shows behind the cards.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* inner = new QWidget;
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    // This stretch stays the layout's last item. setTasks keeps it when clearing and inserts cards
    // before it, so the cards pack at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(inner);
    col->addWidget(m_scroll, 1);
    col->addStretch(0);

    // On every theme or language change, texts and colours are redone. restyle(false) jumps
    // straight to the new colours instead of fading.
    followThemeAndLanguage(this, [this] {
        refreshTexts();
        restyle(false);
    });
    refreshTexts();
    restyle(false);
    // An empty first fill sets the count to 0, shows the empty box and hides the scroll area until
    // real tasks arrive.
    setTasks({}, {}, {});
}

void BoardColumn::refreshTexts()
{
    const WbColors& c = wb();
    const QString wire = TaskStatusX::api(m_status);
    // The title and empty text come from the col.<wire> and col.empty.<wire> keys in the current
    // language.
    m_title->setText(L10nContext::instance().t(BoardColumn::titleKey(wire)));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_count->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textMuted.name()));
    m_emptyText->setText(L10nContext::instance().t(BoardColumn::emptyKey(wire)));
    m_emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
}

void BoardColumn::setTasks(std::vector<Task> tasks, const QHash<QString, Employer>& clients,
                           const QHash<QString, Project>& projects)
{
    m_tasks = std::move(tasks);
    std::map<QString, TaskCard*> next;
    // Take cards out of the layout, keep the ones whose task is still here.
    while (m_list->count() > 1) {
        QLayoutItem* item = m_list->takeAt(0);
        delete item;
    }
    for (const Task& t : m_tasks) {
        std::optional<Employer> client;
        // A task whose client or project uuid is not in the hash gets a card without it, rather
        // than a failed lookup.
        if (t.employerUuid && clients.contains(*t.employerUuid))
            client = clients.value(*t.employerUuid);
        std::optional<Project> project;
        if (t.projectUuid && projects.contains(*t.projectUuid))
            project = projects.value(*t.projectUuid);
        TaskCard* card = nullptr;
        // A reused card is erased from m_cards, so whatever is left there after the loop is
        // exactly the set of cards whose task is gone.
        if (auto it = m_cards.find(t.uuid); it != m_cards.end()) {
            card = it->second;
            m_cards.erase(it);
            card->setTask(t, client, project);
        } else {
            // A new card is parented to the scroll area's inner widget, the one that owns m_list.
            card = new TaskCard(t, client, project, m_timers, m_actions, m_list->parentWidget());
        }
        next[t.uuid] = card;
        // Inserting at count - 1 places the card just before the stretch. With three tasks, the
        // layout holds only the stretch (count 1), so the cards go in at 0, 1 and 2, in m_tasks
        // order.
        m_list->insertWidget(m_list->count() - 1, card);
        card->show();
    }
    // A card that is the source of a drag in progress goes only once its drag is over.
    for (auto& [uuid, card] : m_cards) {
        card->hide();
        if (card->isDragging())
            connect(card, &TaskCard::dragEnded, card, &QObject::deleteLater);
        else
            card->deleteLater();
    }
    m_cards = std::move(next);
    // The count pill shows the number of tasks passed in, not the number of cards kept.
    m_count->setText(QString::number(m_tasks.size()));
    // Exactly one of the empty box and the scroll area is visible at a time.
    m_empty->setVisible(m_tasks.empty());
    m_scroll->setVisible(!m_tasks.empty());
}

std::vector<TaskCard*> BoardColumn::cards() const
{
    std::vector<TaskCard*> out;
    // The cards are walked through m_tasks rather than m_cards, because the map is ordered by uuid
    // and the list order would be lost.
    for (const Task& t : m_tasks)
        out.push_back(m_cards.at(t.uuid));
    return out;
}

TaskCard* BoardColumn::card(const QString& uuid) const
{
    auto it = m_cards.find(uuid);
    return it == m_cards.end() ? nullptr : it->second;
}

QColor BoardColumn::backgroundColor() const
{
    return m_hovered ? wb().accentBg : wb().columnBg;
}

QColor BoardColumn::ringColor() const
{
    // A column that is not hovered draws no ring.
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
    // The target ring colour is not simply ringColor(): plain transparent is black at zero alpha,
    // while accent at zero opacity keeps the hue. ringColor() itself still reports plain
    // transparent.
    QColor ring = ringColor();
    if (!m_hovered)
        ring = withOpacity(wb().accent, 0); // fades rather than turning black on the way
    // Hover changes call this with animate true and fade over the transition. Theme and language
    // refreshes pass false.
    m_look->setTarget({backgroundColor(), ring}, animate);
}

void BoardColumn::paintEvent(QPaintEvent*)
{
    const auto look = m_look->current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look[0]);
    // The 1 px inset is half the 2 px ring pen, so the ring stroke is not clipped at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(r, kRadius, kRadius);
    // The ring is skipped while its animated colour is fully transparent, which is the resting
    // unhovered state.
    if (look[1].alpha() > 0) {
        p.setPen(QPen(look[1], 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, kRadius, kRadius);
    }
}

void BoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry text are accepted and highlight the column; any other drag is ignored.
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
        setHovered(true);
    }
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    // Leaving the column drops the highlight, which fades out through restyle(true).
    setHovered(false);
}

void BoardColumn::dropEvent(QDropEvent* event)
{
    // The highlight is cleared before anything else, so it goes even when the drop carries no text
    // and is refused.
    setHovered(false);
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    // The dropped text is handed to the drop action, which the header describes as the card's
    // uuid. With no action set, the drop is still accepted and nothing follows.
    if (m_onDrop)
        m_onDrop(event->mimeData()->text());
}

} // namespace wb
