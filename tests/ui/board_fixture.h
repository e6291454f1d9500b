/*
 * Test fixtures for board screens. BoardShell stands in for the app's shell: it is registered as
 * the current shell for as long as it lives, and it records pushed routes and snacks. BoardTest
 * builds a real AppScope whose data directory, API base URL, secure store and timers are replaced
 * by a temp directory, the fake service, a MemorySecureStore and fake timers. Its helpers create
 * clients, projects and tasks through the store and block on each result with await. current reads
 * a task back from the database, and settle waits until the tasks, employers and projects lists
 * all hold a value.
 */
#pragma once

#include "data/api.h"
#include "data/store.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"
#include "ui/shell.h"
#include "widgets/widget_fixture.h"

#include <QStringList>

#include <memory>

namespace wb::test {

// A route stack of one page, recording what the screens ask of it.
class BoardShell : public Shell
{
public:
    // The destructor sets the current shell to null whatever it then is, so two overlapping
    // BoardShells would leave none registered.
    BoardShell() { Shell::setCurrent(this); }
    ~BoardShell() override { Shell::setCurrent(nullptr); }

    // Routes are only appended to pushed, in order, and the top page never changes.
    void pushNamed(const QString& route) override { pushed << route; }
    void pop() override {}
    QWidget* topPage() const override { return top; }
    QCoro::Task<QVariant> showDialog(QWidget* card) override
    {
        // The card is deleted at once and an empty QVariant is returned, so an awaited dialog
        // yields no choice.
        delete card;
        co_return QVariant();
    }
    void closeDialog(QWidget*, const QVariant&) override {}
    void showSnack(const QString& text) override { snacks << text; }

    // topPage reports this pointer, which is null until a test sets it.
    QWidget* top = nullptr;
    QStringList pushed;
    QStringList snacks;
};

// A real scope over a database in a temp directory, talking to a fake service on loopback, with timers the
// test steps.
class BoardTest : public WidgetTest
{
protected:
    // m_sync wraps m_http, which is declared and so constructed before it.
    BoardTest() : m_sync(m_http)
    {
        AppScope::Overrides o;
        const QString dir = m_dir.path();
        // The path is captured by value because the lambda outlives this local.
        o.dataDirectory = [dir] { return dir; };
        o.apiBaseUrl = m_http.baseUrl();
        // A factory: each call makes a new MemorySecureStore.
        o.secureStore = [] { return std::make_unique<MemorySecureStore>(); };
        // m_scope is declared last, so it is destroyed before the timers and directory it uses.
        o.timers = &m_timers;
        m_scope = std::make_unique<AppScope>(std::move(o));
        m_scope->api().setToken(QStringLiteral("tok"));
    }

    Store& store() { return m_scope->store(); }
    AppScope& scope() { return *m_scope; }

    Employer client(const QString& name, double rate, const QString& color = QStringLiteral("#2F80ED"))
    {
        return await(store().createEmployer(name, rate, color));
    }
    Project project(const QString& name, std::optional<QString> employer, const QString& code = {})
    {
        return await(store().createProject(name, QStringLiteral("#EB5757"), std::move(employer), code));
    }
    // With no employer or project the task has only its title; a project also copies its name and
    // code onto the task.
    Task task(const QString& title, std::optional<Employer> e = {}, std::optional<Project> p = {})
    {
        Store::NewTask n;
        n.title = title;
        if (e)
            n.employerUuid = e->uuid;
        if (p) {
            n.projectUuid = p->uuid;
            n.projectName = p->name;
            n.projectCode = p->code;
        }
        return await(store().createTask(n));
    }
    // The task as the board's list holds it now.
    Task current(const QString& uuid)
    {
        // This is a linear scan of every task. A missing uuid records a non-fatal failure and
        // returns a default Task, so the test continues.
        for (const Task& t : await(m_scope->db().allTasks()))
            if (t.uuid == uuid)
                return t;
        ADD_FAILURE() << "no task " << uuid.toStdString();
        return {};
    }
    // Lets every live list deliver its latest rows.
    void settle()
    {
        // waitUntil returns on the first value; spin(80) then gives later deliveries time to land.
        waitUntil([&] {
            return m_scope->tasks()->hasValue() && m_scope->employers()->hasValue() && m_scope->projects()->hasValue();
        });
        spin(80);
    }

    TempDir m_dir;
    FakeService m_http;
    FakeSyncService m_sync;
    FakeTimerSource m_timers;
    std::unique_ptr<AppScope> m_scope;
};

} // namespace wb::test
