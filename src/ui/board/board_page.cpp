/*
 * Shows the signed-in user's board and turns card, column, header and filter events into store
 * writes. The constructor lays out the page and connects every list, filter, theme and language
 * signal to rebuild(), which either shows a loading or error state or sorts the filtered tasks
 * into per-status buckets for the three wide columns or the single narrow column. applyWidth()
 * picks the form on each resize. The task actions are coroutines started with detach(), so each
 * runs on after the call that began it returns, and reads the task list again only through the
 * signals.
 */
#include "ui/board/board_page.h"

#include "ui/kit/error_text.h"

#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "ui/ads/ad_banner.h"
#include "ui/ads/interstitials.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/filter_notifier.h"
#include "ui/kit/status_view.h"
#include "ui/kit/tab_order.h"
#include "ui/kit/user_action.h"
#include "ui/kit/work_guard.h"
#include "ui/task_editor/task_editor.h"
#include "ui/board/board_column.h"
#include "ui/board/board_header.h"
#include "ui/board/create_task_hotkey.h"
#include "ui/board/filter_bar.h"
#include "ui/board/sync_banner.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace wb {

namespace {

// Column and tab order. rebuild() maps a status to its index here; a status missing from this list
// gets index 3 and its tasks land in no column.
constexpr TaskStatus kOrder[] = {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done};

} // namespace

BoardPage::BoardPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("boardPage"));
    setAutoFillBackground(true);
    // The lists are read on the database's thread while the page is built here; their results come through the
    // event loop, so the connections below are made before any of them arrives.
    scope.tasks();
    scope.employers();
    scope.projects();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Signing in again goes through the sign-out, which keeps the queued changes and asks about them.
    m_banner = new SyncBanner(
        scope.syncEngine(),
        [&scope] {
            // The coroutine lambda captures nothing and takes the notifier as a parameter:
            // parameters live in the coroutine frame, while a temporary lambda's captures would be
            // gone after its first suspension.
            detach([](AuthNotifier& auth) -> QCoro::Task<> {
                auto leaving = auth.logout();
                co_await std::move(leaving);
            }(scope.auth()));
        },
        this);
    col->addWidget(m_banner);
    m_header = new BoardHeader(
        scope, [this] { newTask(); }, [this](const Task& t) { detach(stopTask(t)); }, this);
    col->addWidget(m_header);
    m_employerFilter = new EmployerFilter(scope, this);
    col->addWidget(m_employerFilter);
    m_projectFilter = new ProjectFilter(scope, this);
    col->addWidget(m_projectFilter);

    m_body = new StatusView(QStringLiteral("board"), this);
    m_body->progress()->setTextVisible(false);
    col->addWidget(m_body, 1);

    // One action set serves the three wide columns and the first narrow column; rebuild() makes a
    // fresh set for each replacement narrow column.
    const TaskCardActions actions = cardActions();

    m_wide = new QWidget(m_body);
    {
        auto* row = new QHBoxLayout(m_wide);
        row->setContentsMargins(28, 18, 28, 24);
        row->setSpacing(18);
        for (TaskStatus s : kOrder) {
            auto* c = new BoardColumn(s, scope.timers(), actions, m_wide);
            // visibleTasks() is read when the drop happens, so the filters and list of that moment
            // decide which task the uuid names.
            c->setOnDrop([this, s](const QString& uuid) { detach(dropTask(visibleTasks(), uuid, s)); });
            m_columns.push_back(c);
            row->addWidget(c, 1);
        }
    }
    m_body->addContent(m_wide);

    m_narrowBox = new QWidget(m_body);
    {
        auto* box = new QVBoxLayout(m_narrowBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        m_tabs = new QTabBar(m_narrowBox);
        m_tabs->setObjectName(QStringLiteral("boardTabs"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(true);
        // One tab per entry of kOrder; their texts are written by rebuild().
        for (int i = 0; i < 3; ++i)
            m_tabs->addTab(QString());
        box->addWidget(m_tabs);
        auto* inner = new QVBoxLayout;
        inner->setContentsMargins(10, 10, 10, 10);
        // Starts as the to-do column; rebuild() swaps it for another status when the selected tab
        // differs.
        m_mobileColumn = new BoardColumn(TaskStatus::todo, scope.timers(), actions, m_narrowBox);
        inner->addWidget(m_mobileColumn, 1);
        box->addLayout(inner, 1);
        connect(m_tabs, &QTabBar::currentChanged, this, [this] { rebuild(); });
    }
    m_body->addContent(m_narrowBox);

    m_adBanner = new AdBanner(scope, this);
    col->addWidget(m_adBanner);

    m_hotkey = new CreateTaskHotkey(this, [this] { newTask(); });

    // A reading that has finished clears the wait set below, so the board leaves the loading state
    // only once the tasks the download brought have been read.
    connect(scope.tasks(), &LiveQueryBase::updated, this, [this] {
        if (!m_scope.tasks()->refreshing())
            m_awaitingDownloaded = false;
        rebuild();
    });
    // Until the first download has ended and its tasks have been read, an empty list only means "not yet".
    connect(&scope.syncEngine(), &SyncEngine::downloadingChanged, this, [this] {
        // Example: the download ends while the task list is being read again, so this is true and
        // the body keeps showing loading; the next finished update of the tasks clears it.
        m_awaitingDownloaded = !m_scope.syncEngine().downloading() && m_scope.tasks()->refreshing();
        rebuild();
    });
    connect(scope.employers(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(scope.projects(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(&scope.employerFilter(), &FilterNotifier::changed, this, [this] { rebuild(); });
    connect(&scope.projectFilter(), &FilterNotifier::changed, this, [this] { rebuild(); });
    // Theme and language both reach rebuild(): it sets the page colour and the translated tab
    // labels each time.
    followThemeAndLanguage(this, [this] { rebuild(); });
    // The first pass shows loading or whatever the lists already hold.
    rebuild();
}

BoardPage::~BoardPage() = default;

std::vector<QWidget*> BoardPage::tabStops() const
{
    // Reading order: the strip, the header left to right, the two filter rows, the columns left to right with
    // their cards top to bottom, the ad bar. The columns make their cards as they scroll, so the order is read
    // anew each time it is asked for.
    std::vector<QWidget*> out;
    const auto append = [&out](const std::vector<QWidget*>& more) { out.insert(out.end(), more.begin(), more.end()); };
    append(tabStopsIn(m_banner));
    append(tabStopsIn(m_header));
    append(tabStopsIn(m_employerFilter));
    append(tabStopsIn(m_projectFilter));
    if (m_wide->isVisible()) {
        for (BoardColumn* c : m_columns)
            append(c->tabStops());
    } else if (m_narrowBox->isVisible()) {
        append(tabStopsIn(m_tabs));
        append(m_mobileColumn->tabStops());
    } else {
        // Neither form is visible while the body shows loading or an error, so the body's own
        // stops are used.
        append(tabStopsIn(m_body));
    }
    append(tabStopsIn(m_adBanner));
    return out;
}

bool BoardPage::focusNextPrevChild(bool next)
{
    // When the board's list does not take the step, Qt's default focus chain does.
    if (stepFocus(tabStops(), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

std::optional<Task> BoardPage::runningTask() const
{
    // The first in-progress task in list order that has a start time; an in-progress task without
    // one does not count as running.
    for (const Task& t : *m_scope.tasks()->rows()) {
        if (t.status == TaskStatus::inProgress && t.activeSince)
            return t;
    }
    return std::nullopt;
}

template <typename F> void BoardPage::forEachVisibleTask(F&& fn) const
{
    // An empty filter lets every task through; a non-empty one drops tasks with no client or
    // project. Example: clients {A} skips a task whose employer is unset, and a task must pass
    // both filters.
    const QStringList& clients = m_scope.employerFilter().value();
    const QStringList& projects = m_scope.projectFilter().value();
    for (const Task& t : *m_scope.tasks()->rows()) {
        if (!clients.isEmpty() && !(t.employerUuid && clients.contains(*t.employerUuid)))
            continue;
        if (!projects.isEmpty() && !(t.projectUuid && projects.contains(*t.projectUuid)))
            continue;
        fn(t);
    }
}

std::vector<Task> BoardPage::visibleTasks() const
{
    std::vector<Task> out;
    // Copies each shown task, unlike rebuild(), which keeps pointers into the list.
    forEachVisibleTask([&](const Task& t) { out.push_back(t); });
    return out;
}

BoardColumn* BoardPage::column(TaskStatus status) const
{
    // Searches the wide columns only; the narrow column is not among them, and a status without a
    // wide column gives nullptr.
    for (BoardColumn* c : m_columns) {
        if (c->status() == status)
            return c;
    }
    return nullptr;
}

QString BoardPage::bodyState() const
{
    // Empty and content both count as the board being shown.
    switch (m_body->state()) {
    case StatusView::State::loading:
        return QStringLiteral("loading");
    case StatusView::State::error:
        return QStringLiteral("error");
    case StatusView::State::empty:
    case StatusView::State::content:
        break;
    }
    return QStringLiteral("board");
}

QString BoardPage::errorText() const
{
    return m_body->errorLabel()->text();
}

TaskCardActions BoardPage::cardActions()
{
    TaskCardActions actions;
    // Edit passes the task as the one to change; copy passes it as the source of a new task.
    actions.edit = [this](const Task& t) { openTaskEditor(t, std::nullopt); };
    actions.copy = [this](const Task& t) { openTaskEditor(std::nullopt, t); };
    actions.remove = [this](const Task& t) { detach(deleteTask(t)); };
    actions.archive = [this](const Task& t) { detach(archiveTask(t)); };
    actions.start = [this](const Task& t) { detach(startTask(t)); };
    actions.stop = [this](const Task& t) { detach(stopTask(t)); };
    return actions;
}

void BoardPage::rebuild()
{
    // Reset on every pass so a theme change repaints the page background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wb().bg);
    setPalette(pal);
    // Set before the loading check, so the header's timer follows the running task even while the
    // body still shows loading.
    m_header->setRunning(runningTask());

    if (m_scope.syncEngine().downloading() || m_awaitingDownloaded) {
        m_body->showLoading();
        return;
    }
    // The first list without a result decides: still loading, or failed.
    if (!m_body->showListsState({m_scope.tasks(), m_scope.employers(), m_scope.projects()})) {
        // Only a failure restyles the message, in the theme's muted text colour.
        if (m_body->state() == StatusView::State::error)
            m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(wb().textMuted.name()));
        return;
    }

    // The readings are shared pointers compared by address, so the lookup table is rebuilt only
    // when a new reading arrives, not on every pass.
    if (auto rows = m_scope.employers()->rows(); rows != m_clientRows) {
        m_clientRows = std::move(rows);
        m_clients.clear();
        for (const Employer& e : *m_clientRows)
            m_clients.insert(e.uuid, e);
    }
    if (auto rows = m_scope.projects()->rows(); rows != m_projectRows) {
        m_projectRows = std::move(rows);
        m_projects.clear();
        for (const Project& p : *m_projectRows)
            m_projects.insert(p.uuid, p);
    }

    // The columns list the shown tasks where they are, in this reading of the task list: with thousands of
    // tasks every copy costs a visible pause after each change.
    const auto rows = m_scope.tasks()->rows();
    // Pointers into `rows`, which is handed to the columns along with them, so the tasks are not
    // copied.
    std::array<std::vector<const Task*>, 3> byStatus;
    auto bucket = [](TaskStatus s) {
        return static_cast<size_t>(std::find(std::begin(kOrder), std::end(kOrder), s) - std::begin(kOrder));
    };
    forEachVisibleTask([&](const Task& t) {
        const size_t i = bucket(t.status);
        if (i < byStatus.size())
            byStatus[i].push_back(&t);
    });
    // Each bucket is moved out when handed to a column, so each status is read once per pass; the
    // narrow form moves only the selected one.
    auto ofStatus = [&](TaskStatus s) -> std::vector<const Task*>& { return byStatus[bucket(s)]; };
    // The tabs are labelled in the wide form too, where they are hidden: a screen reader still lists them.
    for (int i = 0; i < 3; ++i) {
        // Each label is the translated column title, " · " and the count of shown tasks of that
        // status, e.g. 4 when four pass the filters.
        const QString wire = TaskStatusX::api(kOrder[i]);
        m_tabs->setTabText(i, L10nContext::instance().t(BoardColumn::titleKey(wire)) + QStringLiteral(" · ") +
                                  QString::number(byStatus[i].size()));
    }
    if (m_narrow) {
        // currentIndex() is -1 when the bar has no current tab; that case shows the first column.
        const int index = std::max(0, m_tabs->currentIndex());
        const TaskStatus s = kOrder[index];
        if (m_mobileColumn->status() != s) {
            // Item 0 of the narrow box's layout is the tab bar and item 1 the inner layout holding
            // the column.
            auto* box = static_cast<QVBoxLayout*>(m_mobileColumn->parentWidget()->layout()->itemAt(1)->layout());
            auto* next = new BoardColumn(s, m_scope.timers(), cardActions(), m_narrowBox);
            box->replaceWidget(m_mobileColumn, next);
            m_mobileColumn->hide();
            // Deleted once control is back in the event loop rather than at once.
            m_mobileColumn->deleteLater();
            m_mobileColumn = next;
            m_mobileColumn->show();
        }
        // Set on every pass because the column's status may just have changed.
        m_mobileColumn->setOnDrop([this, s](const QString& uuid) { detach(dropTask(visibleTasks(), uuid, s)); });
        m_mobileColumn->setTasks(rows, std::move(ofStatus(s)), m_clients, m_projects);
        m_body->showContent(m_narrowBox);
    } else {
        for (BoardColumn* c : m_columns)
            c->setTasks(rows, std::move(ofStatus(c->status())), m_clients, m_projects);
        m_body->showContent(m_wide);
    }
}

void BoardPage::applyWidth()
{
    // Below 720 px is narrow: 719 is narrow, 720 is wide. The header is told on every resize, but
    // the board rebuilds only when the form flips.
    const bool narrow = width() < kNarrowBelow;
    m_header->setNarrow(narrow);
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

void BoardPage::resizeEvent(QResizeEvent* event)
{
    // Base handling first, then the width decides the form.
    QWidget::resizeEvent(event);
    applyWidth();
}

void BoardPage::newTask()
{
    openTaskEditor(std::nullopt, std::nullopt);
}

void BoardPage::openTaskEditor(std::optional<Task> task, std::optional<Task> cloneFrom)
{
    detach(TaskEditor::open(m_scope, std::move(task), std::move(cloneFrom)));
}

// Every board action writes through the store and then asks the engine to push; a failed write shows in the
// message bar. The engine is taken before the first await: the page may be gone by then, the scope is not.

QCoro::Task<> BoardPage::startTask(Task task)
{
    // A paid task is not started; the call returns without writing.
    if (task.paidAt)
        co_return;
    auto running = runUserAction(m_scope.syncEngine(), m_scope.store().startTimer(std::move(task)));
    co_await running;
}

QCoro::Task<> BoardPage::stopTask(Task task)
{
    // The scope is copied to a local because it outlives the page, and the page may be gone after
    // the await.
    AppScope& scope = m_scope;
    WorkGuard guard(this);
    auto stopping = runUserAction(scope.syncEngine(), scope.store().stopTimer(std::move(task)));
    const bool stopped = co_await stopping;
    // A house ad may follow a stop that was saved and pushed, but only over the board itself.
    if (!stopped || !guard || !isVisible())
        co_return;
    // The interstitial is offered only after a stop that reported success.
    auto offering = Interstitials::maybeShow(this, scope);
    co_await std::move(offering);
}

QCoro::Task<> BoardPage::archiveTask(Task task)
{
    auto archiving = runUserAction(m_scope.syncEngine(), m_scope.store().archiveTask(std::move(task)));
    co_await archiving;
}

QCoro::Task<> BoardPage::deleteTask(Task task)
{
    auto deleting = runUserAction(m_scope.syncEngine(), m_scope.store().deleteTask(std::move(task)));
    co_await deleting;
}

namespace {

QCoro::Task<> moveTo(Store& store, Task task, TaskStatus status)
{
    // Dropping on the in-progress column starts the task's timer; every other column only changes
    // the status.
    if (status == TaskStatus::inProgress) {
        auto writing = store.startTimer(std::move(task));
        co_await writing;
    } else {
        auto writing = store.updateTask(std::move(task), TaskChange{.status = status});
        co_await writing;
    }
}

} // namespace

QCoro::Task<> BoardPage::dropTask(std::vector<Task> visible, QString uuid, TaskStatus status)
{
    // The uuid is looked up in the shown tasks given with the drop; one not among them is ignored.
    const auto it = std::find_if(visible.begin(), visible.end(), [&](const Task& t) { return t.uuid == uuid; });
    if (it == visible.end())
        co_return;
    Task task = *it;
    // Paid tasks do not move, and a drop on the task's own column writes nothing.
    if (task.paidAt || task.status == status)
        co_return;
    auto moving = runUserAction(m_scope.syncEngine(), moveTo(m_scope.store(), std::move(task), status));
    co_await moving;
}

} // namespace wb
