#include "ui/archive/archive_page.h"

#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/page_bar.h"
#include "ui/kit/status_view.h"
#include "ui/kit/user_action.h"
#include "ui/task_editor/task_editor.h"
#include "ui/kit/back_button.h"
#include "ui/controls/strip_placement.h"
#include "ui/controls/task_state_badges.h"
#include "ui/style/wb_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

QPushButton* actionButton(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("kind", QStringLiteral("text"));
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

} // namespace

ArchiveRow::ArchiveRow(AppScope& scope, Task task, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_task(std::move(task))
{
    setObjectName(QStringLiteral("archiveRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);

    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    m_title = new QLabel(taskTitle(m_task), this);
    m_title->setObjectName(QStringLiteral("archiveTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(wbFont(15, QFont::DemiBold));
    col->addWidget(m_title);
    if (m_task.paidAt || m_task.rejectedAt)
        col->addWidget(new TaskStateBadges(m_task, this));
    if (!m_task.description.isEmpty()) {
        // Cut as every list cuts a server's text: a megabyte in one word would hold the window for seconds while
        // the label breaks it into lines.
        m_description = new QLabel(wrappableText(m_task.description), this);
        m_description->setObjectName(QStringLiteral("archiveDescription"));
        m_description->setWordWrap(true);
        m_description->setFont(wbFont(13));
        col->addWidget(m_description);
    }
    m_facts = new QLabel(this);
    m_facts->setObjectName(QStringLiteral("archiveFacts"));
    m_facts->setFont(wbFont(13));
    col->addWidget(m_facts);
    row->addLayout(col, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(2);
    m_copy = actionButton("archiveCopy", this);
    actions->addWidget(m_copy);
    if (!m_task.paidAt) {
        m_restore = actionButton("archiveRestore", this);
        actions->addWidget(m_restore);
    }
    m_delete = actionButton("archiveDelete", this);
    m_delete->setProperty("tone", QStringLiteral("danger"));
    actions->addWidget(m_delete);
    row->addLayout(actions);

    connect(m_copy, &QPushButton::clicked, this, [this] { detach(copy()); });
    if (m_restore)
        connect(m_restore, &QPushButton::clicked, this, [this] { detach(restore()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { detach(remove()); });

    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QString ArchiveRow::factsText(const Task& task)
{
    const L10n& l10n = L10nContext::instance().l10n();
    QString text = t(QStringLiteral("archive.total"), {{QStringLiteral("d"), l10n.duration(task.totalSeconds)}});
    if (task.archivedAt) {
        const QString at = task.archivedAt->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        text += QStringLiteral(" · ") + t(QStringLiteral("archive.archivedAt"), {{QStringLiteral("d"), at}});
    }
    return text;
}

QCoro::Task<> ArchiveRow::copy()
{
    auto editing = TaskEditor::open(m_scope, std::nullopt, m_task);
    co_await editing;
}

QCoro::Task<> ArchiveRow::restore()
{
    auto restoring = runUserAction(m_scope.syncEngine(), m_scope.store().unarchiveTask(m_task));
    co_await restoring;
}

QCoro::Task<> ArchiveRow::remove()
{
    // The row goes away with the list's next change, so nothing of it is touched after the first wait.
    AppScope& scope = m_scope;
    const Task task = m_task;
    auto asking =
        ConfirmDialog::ask(t(QStringLiteral("task.deleteConfirm"), {{QStringLiteral("title"), shownText(task.title)}}),
                           t(QStringLiteral("common.delete")));
    const bool yes = co_await asking;
    if (!yes)
        co_return;
    auto deleting = runUserAction(scope.syncEngine(), scope.store().deleteTask(task));
    co_await deleting;
}

void ArchiveRow::refresh()
{
    // Colours through palettes: a list makes rows as they scroll into view, and a style sheet per label would
    // cost a style of its own each. The delete button's danger colours come from the theme's rule for them.
    const WbColors& c = wb();
    auto colour = [](QWidget* w, const QColor& text) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, text);
        w->setPalette(pal);
    };
    colour(m_title, c.text);
    if (m_description)
        colour(m_description, c.textMuted);
    colour(m_facts, c.textMuted);
    m_facts->setText(factsText(m_task));

    m_copy->setText(t(QStringLiteral("task.clone")));
    m_copy->setIcon(tintedIcon(u"copy", c.accentText));
    if (m_restore) {
        m_restore->setText(t(QStringLiteral("archive.restore")));
        m_restore->setIcon(tintedIcon(u"unarchive", c.accentText));
    }
    m_delete->setText(t(QStringLiteral("common.delete")));
    m_delete->setIcon(tintedIcon(u"trash", c.danger));
    update();
}

std::vector<QWidget*> ArchiveRow::focusOrder() const
{
    std::vector<QWidget*> order{m_copy};
    if (m_restore)
        order.push_back(m_restore);
    order.push_back(m_delete);
    return order;
}

void ArchiveRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHairlineCard(p, rect(), 14);
}

namespace {

constexpr int kGap = 10;
constexpr int kSide = 20;
constexpr int kTop = 16;
constexpr int kBottom = 20;
// Rows are made this far beyond the visible part, so a short scroll finds them ready.
constexpr int kOverscan = 300;
constexpr int kFirstEstimate = 96;

// What a row's height depends on besides its width: its texts, badges and buttons.
size_t lookOf(const Task& t)
{
    return qHashMulti(0, t.title, t.description, t.paidAt.has_value(), t.rejectedAt.has_value(), t.number.value_or(-1),
                      t.projectCode.value_or(QString()), t.archivedAt.has_value());
}

// Whether a row already shows this version of its task; the record's own wire form lacks the local fields.
bool showsSame(const ArchiveRow& row, const Task& t)
{
    const Task& was = row.task();
    return was.pending == t.pending && was.earnedSeconds == t.earnedSeconds && was.toJson() == t.toJson();
}

} // namespace

ArchivePage::ArchivePage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("archivePage"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Leaving the archive returns to the board beneath it.
    auto* bar = new PageBar(QStringLiteral("archive"), translated("archive.title"), this);
    m_back = bar->backButton();
    col->addWidget(bar);

    m_body = new StatusView(QStringLiteral("archive"), this);
    m_scroll = new QScrollArea(m_body);
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("archiveList"));
    m_scroll->setWidget(m_list);
    StripPlacement::Items items;
    items.key = [this](int i) { return (*m_tasks)[i].uuid; };
    items.make = [this](int i) { return new ArchiveRow(m_scope, (*m_tasks)[i], m_list); };
    // Rows out of view go, except the one holding the keyboard focus: it stays until the focus leaves it.
    items.keeps = [](QWidget* row) {
        QWidget* focus = QApplication::focusWidget();
        return focus && row->isAncestorOf(focus);
    };
    // Until the list has been laid out (a screen built but not shown yet) the page's own size stands in for the
    // visible part.
    items.viewSize = [this] { return m_scroll->isVisible() ? m_scroll->viewport()->size() : size(); };
    items.placed = [this](int first, int last) { chainFocus(first, last); };
    m_placement = new StripPlacement(m_scroll, m_list, {kGap, kSide, kTop, kBottom, kOverscan, kFirstEstimate},
                                     std::move(items), this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    m_body->addContent(m_scroll);
    col->addWidget(m_body, 1);

    connect(m_scope.archivedTasks(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

QList<ArchiveRow*> ArchivePage::rows() const
{
    QList<ArchiveRow*> out;
    if (!m_tasks)
        return out;
    for (const Task& t : *m_tasks) {
        if (auto* row = m_placement->widget(t.uuid))
            out.push_back(static_cast<ArchiveRow*>(row));
    }
    return out;
}

QRect ArchivePage::rowRect(const QString& uuid) const
{
    return m_placement->rect(uuid, std::max(1, m_list->width() - 2 * kSide));
}

void ArchivePage::retranslate()
{
    const WbColors& c = wb();
    m_body->emptyLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_list->setStyleSheet(QStringLiteral("#archiveList { background-color: %1; }").arg(c.bg.name()));
    // Fonts and texts change the rows' heights.
    m_placement->forgetAll();
    rebuild();
}

void ArchivePage::rebuild()
{
    LiveQuery<Task>* list = m_scope.archivedTasks();
    if (!m_body->showListsState({list}))
        return;
    // Where the keyboard was among the rows, by list position and control, while the old list still counts.
    QWidget* focus = QApplication::focusWidget();
    int focusedAt = -1;
    int focusedControl = 0;
    for (const auto& [uuid, row] : m_placement->widgets()) {
        if (focus && row->isAncestorOf(focus)) {
            focusedAt = m_placement->indexOf(uuid);
            const std::vector<QWidget*> order = static_cast<ArchiveRow*>(row)->focusOrder();
            const auto at = std::find(order.begin(), order.end(), focus);
            focusedControl = at == order.end() ? 0 : static_cast<int>(at - order.begin());
        }
    }
    m_tasks = list->rows();
    std::vector<size_t> looks;
    looks.reserve(m_tasks->size());
    for (const Task& t : *m_tasks)
        looks.push_back(lookOf(t));
    m_placement->setItems(std::move(looks));
    // A row whose task changed is made again; the others keep their widgets, and with them hover and focus.
    // The rows' actions never touch their row after their first wait, so a row may go while its dialog is open.
    std::vector<QString> changed;
    for (const auto& [uuid, row] : m_placement->widgets()) {
        const int at = m_placement->indexOf(uuid);
        if (at < 0 || !showsSame(*static_cast<ArchiveRow*>(row), (*m_tasks)[at]))
            changed.push_back(uuid);
    }
    // A row that goes while it holds the keyboard would hand it down the focus chain (to the way back, under
    // a Space press): it rests on the page until a row stands where the old one stood.
    bool lent = false;
    for (const QString& uuid : changed) {
        if (QWidget* row = m_placement->widget(uuid); row && focus && row->isAncestorOf(focus)) {
            setFocus(Qt::OtherFocusReason);
            lent = true;
        }
        m_placement->dropWidget(uuid);
    }
    if (m_tasks->empty()) {
        m_body->showEmpty(t(QStringLiteral("archive.empty")));
        return;
    }
    m_body->showContent();
    placeRows();
    if (lent && hasFocus() && focusedAt >= 0) {
        const int at = std::min(focusedAt, static_cast<int>(m_tasks->size()) - 1);
        if (auto* row = static_cast<ArchiveRow*>(m_placement->widget((*m_tasks)[at].uuid))) {
            const std::vector<QWidget*> order = row->focusOrder();
            order[std::min(focusedControl, static_cast<int>(order.size()) - 1)]->setFocus(Qt::TabFocusReason);
        }
    }
}

void ArchivePage::placeRows()
{
    if (m_tasks)
        m_placement->place();
}

void ArchivePage::chainFocus(int first, int last)
{
    // The keyboard moves through the rows in list order, whichever of them was made first.
    QWidget* previous = nullptr;
    for (int i = first; i <= last; ++i) {
        auto* row = static_cast<ArchiveRow*>(m_placement->widget((*m_tasks)[i].uuid));
        if (!row)
            continue;
        for (QWidget* w : row->focusOrder()) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

bool ArchivePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

} // namespace wb
