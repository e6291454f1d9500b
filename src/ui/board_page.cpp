/*
 * Builds the task board page: a sync banner, a header, two filters and a stacked body that shows a
 * busy indicator, an error label, a three-column board when wide, or a tab bar over one column
 * when narrow. Any update of the task, employer or project lists, a change of either filter, or a
 * theme or language change calls rebuild, which picks the body page and refills the columns from
 * visibleTasks. resizeEvent calls applyWidth, which switches between wide and narrow and rebuilds
 * only when that side changes. Card and drop actions run as coroutines started with detach: each
 * writes through the store, then asks the sync engine to push. Editing goes through the static
 * openEditor hook.
 */
#include "ui/board_page.h"

#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/filter_notifier.h"
#include "ui/widgets/board_column.h"
#include "ui/widgets/board_header.h"
#include "ui/widgets/create_task_hotkey.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/sync_banner.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace wb {

// One hook shared by every board page; while it is unset, openTaskEditor does nothing.
BoardPage::EditorHook BoardPage::openEditor;

namespace {

constexpr TaskStatus kOrder[] = {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done};

} // namespace

BoardPage::BoardPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("boardPage"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_banner = new SyncBanner(scope.syncEngine(), this);
    col->addWidget(m_banner);
    // The header's stop callback takes the task it is given, which rebuild sets from runningTask.
    m_header = new BoardHeader(
        scope, [this] { newTask(); }, [this](const Task& t) { detach(stopTask(t)); }, this);
    col->addWidget(m_header);
    m_employerFilter = new EmployerFilter(scope, this);
    col->addWidget(m_employerFilter);
    m_projectFilter = new ProjectFilter(scope, this);
    col->addWidget(m_projectFilter);

    m_body = new QStackedWidget(this);
    col->addWidget(m_body, 1);

    m_loading = new QWidget(m_body);
    {
        auto* box = new QVBoxLayout(m_loading);
        auto* spinner = new QProgressBar(m_loading);
        // A range of 0 to 0 makes the bar an indeterminate busy indicator rather than a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(160);
        box->addWidget(spinner, 0, Qt::AlignCenter);
    }
    m_body->addWidget(m_loading);
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("boardError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_body->addWidget(m_error);

    // These same six actions are built again in rebuild for each replacement narrow column; edit
    // passes the card's task as the one to edit, copy passes it as the one to clone.
    TaskCardActions actions;
    actions.edit = [this](const Task& t) { openTaskEditor(t, std::nullopt); };
    actions.copy = [this](const Task& t) { openTaskEditor(std::nullopt, t); };
    actions.remove = [this](const Task& t) { detach(deleteTask(t)); };
    actions.archive = [this](const Task& t) { detach(archiveTask(t)); };
    actions.start = [this](const Task& t) { detach(startTask(t)); };
    actions.stop = [this](const Task& t) { detach(stopTask(t)); };

    m_wide = new QWidget(m_body);
    {
        auto* row = new QHBoxLayout(m_wide);
        row->setContentsMargins(28, 18, 28, 24);
        row->setSpacing(18);
        for (TaskStatus s : kOrder) {
            auto* c = new BoardColumn(s, scope.timers(), actions, m_wide);
            // visibleTasks is read when the drop happens, so the filters in force at that moment
            // decide whether the dropped uuid is found.
            c->setOnDrop([this, s](const QString& uuid) { detach(dropTask(visibleTasks(), uuid, s)); });
            m_columns.push_back(c);
            row->addWidget(c, 1);
        }
    }
    m_body->addWidget(m_wide);

    m_narrowBox = new QWidget(m_body);
    {
        auto* box = new QVBoxLayout(m_narrowBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        m_tabs = new QTabBar(m_narrowBox);
        m_tabs->setObjectName(QStringLiteral("boardTabs"));
        m_tabs->setExpanding(true);
        m_tabs->setDrawBase(true);
        // One blank tab per kOrder entry; rebuild fills in their titles and counts while narrow.
        for (int i = 0; i < 3; ++i)
            m_tabs->addTab(QString());
        box->addWidget(m_tabs);
        auto* inner = new QVBoxLayout;
        inner->setContentsMargins(10, 10, 10, 10);
        m_mobileColumn = new BoardColumn(TaskStatus::todo, scope.timers(), actions, m_narrowBox);
        inner->addWidget(m_mobileColumn, 1);
        box->addLayout(inner, 1);
        // A tab switch rebuilds, which replaces the single column to match the new tab.
        connect(m_tabs, &QTabBar::currentChanged, this, [this] { rebuild(); });
    }
    m_body->addWidget(m_narrowBox);

    m_hotkey = new CreateTaskHotkey(this, [this] { newTask(); });

    connect(scope.tasks(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(scope.employers(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(scope.projects(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(&scope.employerFilter(), &FilterNotifier::changed, this, [this] { rebuild(); });
    connect(&scope.projectFilter(), &FilterNotifier::changed, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { rebuild(); });
    // Until all three lists hold a value, this first pass shows the busy indicator.
    rebuild();
}

BoardPage::~BoardPage() = default;

std::optional<Task> BoardPage::runningTask() const
{
    // Only an in-progress task with activeSince counts, and the first such row wins; with none,
    // the header gets nullopt.
    for (const Task& t : *m_scope.tasks()->rows()) {
        if (t.status == TaskStatus::inProgress && t.activeSince)
            return t;
    }
    return std::nullopt;
}

std::vector<Task> BoardPage::visibleTasks() const
{
    const QStringList& clients = m_scope.employerFilter().value();
    const QStringList& projects = m_scope.projectFilter().value();
    std::vector<Task> out;
    for (const Task& t : *m_scope.tasks()->rows()) {
        // An empty filter lets every task through; a non-empty one drops tasks without an
        // employer. Example: filter {"a"} keeps a task of "a" and skips both a task of "b" and one
        // with no employer. Projects work the same way below.
        if (!clients.isEmpty() && !(t.employerUuid && clients.contains(*t.employerUuid)))
            continue;
        if (!projects.isEmpty() && !(t.projectUuid && projects.contains(*t.projectUuid)))
            continue;
        out.push_back(t);
    }
    return out;
}

BoardColumn* BoardPage::column(TaskStatus status) const
{
    for (BoardColumn* c : m_columns) {
        // Only the wide columns are searched; the narrow column is not in m_columns.
        if (c->status() == status)
            return c;
    }
    return nullptr;
}

// Both the wide and the narrow page report "board"; only loading and error are told apart.
QString BoardPage::bodyState() const
{
    if (m_body->currentWidget() == m_loading)
        return QStringLiteral("loading");
    if (m_body->currentWidget() == m_error)
        return QStringLiteral("error");
    return QStringLiteral("board");
}

QString BoardPage::errorText() const
{
    return m_error->text();
}

namespace {

// A stacked widget is as wide as its widest page; only the shown one should count.
void showOnly(QStackedWidget* stack, QWidget* page)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* w = stack->widget(i);
        w->setSizePolicy(w == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                         w == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->setCurrentWidget(page);
}

} // namespace

void BoardPage::rebuild()
{
    // The palette is set again on every pass so a theme change reaches the page background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wb().bg);
    setPalette(pal);
    m_header->setRunning(runningTask());

    // The first list without a result decides: still loading, or failed.
    const LiveQueryBase* lists[] = {m_scope.tasks(), m_scope.employers(), m_scope.projects()};
    // Lists are checked in the order tasks, employers, projects. Example: while tasks are still
    // loading and employers have failed, the busy indicator shows, not the error.
    for (const LiveQueryBase* list : lists) {
        if (list->hasError()) {
            m_error->setText(
                L10nContext::instance().t(QStringLiteral("common.error"), {{QStringLiteral("e"), list->error()}}));
            m_error->setStyleSheet(QStringLiteral("color: %1;").arg(wb().textMuted.name()));
            showOnly(m_body, m_error);
            return;
        }
        if (!list->hasValue()) {
            showOnly(m_body, m_loading);
            return;
        }
    }

    // Both maps are cleared and refilled on every pass, so an employer or project removed from its
    // list also leaves the cards' lookup.
    m_clients.clear();
    for (const Employer& e : *m_scope.employers()->rows())
        m_clients.insert(e.uuid, e);
    m_projects.clear();
    for (const Project& p : *m_scope.projects()->rows())
        m_projects.insert(p.uuid, p);

    const std::vector<Task> visible = visibleTasks();
    // Filters the already filtered snapshot by status; it runs once per tab title and once per
    // column.
    auto ofStatus = [&](TaskStatus s) {
        std::vector<Task> out;
        for (const Task& t : visible) {
            if (t.status == s)
                out.push_back(t);
        }
        return out;
    };
    if (m_narrow) {
        for (int i = 0; i < 3; ++i) {
            const QString wire = TaskStatusX::api(kOrder[i]);
            m_tabs->setTabText(i, L10nContext::instance().t(BoardColumn::titleKey(wire)) + QStringLiteral(" · ") +
                                      QString::number(ofStatus(kOrder[i]).size()));
        }
        // currentIndex is -1 when the bar has no current tab; clamping to 0 keeps kOrder indexed
        // in range.
        const int index = std::max(0, m_tabs->currentIndex());
        const TaskStatus s = kOrder[index];
        if (m_mobileColumn->status() != s) {
            // Item 0 of the narrow box is the tab bar and item 1 the inner layout holding the
            // column, so this cast depends on the order they were added in the constructor.
            auto* box = static_cast<QVBoxLayout*>(m_mobileColumn->parentWidget()->layout()->itemAt(1)->layout());
            TaskCardActions actions;
            actions.edit = [this](const Task& t) { openTaskEditor(t, std::nullopt); };
            actions.copy = [this](const Task& t) { openTaskEditor(std::nullopt, t); };
            actions.remove = [this](const Task& t) { detach(deleteTask(t)); };
            actions.archive = [this](const Task& t) { detach(archiveTask(t)); };
            actions.start = [this](const Task& t) { detach(startTask(t)); };
            actions.stop = [this](const Task& t) { detach(stopTask(t)); };
            auto* next = new BoardColumn(s, m_scope.timers(), actions, m_narrowBox);
            box->replaceWidget(m_mobileColumn, next);
            m_mobileColumn->hide();
            // The old column is hidden at once but freed by the event loop after the current
            // handler returns.
            m_mobileColumn->deleteLater();
            m_mobileColumn = next;
            m_mobileColumn->show();
        }
        // The drop handler is set again on every pass so it always targets the current tab's
        // status.
        m_mobileColumn->setOnDrop([this, s](const QString& uuid) { detach(dropTask(visibleTasks(), uuid, s)); });
        m_mobileColumn->setTasks(ofStatus(s), m_clients, m_projects);
        showOnly(m_body, m_narrowBox);
    } else {
        for (BoardColumn* c : m_columns)
            c->setTasks(ofStatus(c->status()), m_clients, m_projects);
        showOnly(m_body, m_wide);
    }
}

void BoardPage::applyWidth()
{
    // The header learns the width on every resize; the board rebuilds only when width crosses
    // kNarrowBelow.
    const bool narrow = width() < kNarrowBelow;
    m_header->setNarrow(narrow);
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

void BoardPage::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so width() already holds the new size when applyWidth reads it.
    QWidget::resizeEvent(event);
    applyWidth();
}

void BoardPage::newTask()
{
    openTaskEditor(std::nullopt, std::nullopt);
}

void BoardPage::openTaskEditor(std::optional<Task> task, std::optional<Task> cloneFrom)
{
    // Both optionals are moved into the hook: neither set means a new task, only cloneFrom means a
    // copy.
    if (openEditor)
        openEditor(m_scope, std::move(task), std::move(cloneFrom));
}

namespace {

// Every board action writes through the store and then asks the engine to push. The engine is taken before
// the first await: the page may be gone by then, the scope is not.
QCoro::Task<> thenPush(SyncEngine& engine, QCoro::Task<Task> writing)
{
    // The push starts only after the write has finished.
    co_await writing;
    auto pushing = engine.push();
    co_await pushing;
}

} // namespace

QCoro::Task<> BoardPage::startTask(Task task)
{
    // A paid task is never started; this early co_return makes the function a coroutine, so it
    // must await thenPush instead of returning it.
    if (task.paidAt)
        co_return;
    auto running = thenPush(m_scope.syncEngine(), m_scope.store().startTimer(std::move(task)));
    co_await running;
}

QCoro::Task<> BoardPage::stopTask(Task task)
{
    // Not a coroutine: the store call is made now and the combined task is returned for detach to
    // run.
    return thenPush(m_scope.syncEngine(), m_scope.store().stopTimer(std::move(task)));
}

QCoro::Task<> BoardPage::archiveTask(Task task)
{
    return thenPush(m_scope.syncEngine(), m_scope.store().archiveTask(std::move(task)));
}

QCoro::Task<> BoardPage::deleteTask(Task task)
{
    return thenPush(m_scope.syncEngine(), m_scope.store().deleteTask(std::move(task)));
}

QCoro::Task<> BoardPage::dropTask(std::vector<Task> visible, QString uuid, TaskStatus status)
{
    // The uuid is looked up in the snapshot taken at drop time; an unknown or filtered-out uuid
    // does nothing.
    const auto it = std::find_if(visible.begin(), visible.end(), [&](const Task& t) { return t.uuid == uuid; });
    if (it == visible.end())
        co_return;
    Task task = *it;
    // Dropping a paid task, or dropping onto its own column, changes nothing.
    if (task.paidAt || task.status == status)
        co_return;
    // Both references are taken before the first await, as in thenPush, so the code after the
    // awaits does not reach through the page.
    SyncEngine& engine = m_scope.syncEngine();
    Store& store = m_scope.store();
    // A drop onto in progress starts the timer; any other column only changes the status. Example:
    // dropping onto done sends {"status": TaskStatusX::api(done)} through updateTask.
    if (status == TaskStatus::inProgress) {
        auto writing = store.startTimer(task);
        co_await writing;
    } else {
        Json changes = Json::object();
        changes["status"] = TaskStatusX::api(status).toStdString();
        auto writing = store.updateTask(task, changes);
        co_await writing;
    }
    auto pushing = engine.push();
    co_await pushing;
}

} // namespace wb
