#pragma once

#include "data/app_db.h"
#include "data/api.h"
#include "data/sqlite.h"
#include "data/store.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "support/answer_gate.h"
#include "support/coro.h"
#include "support/fake_shell.h"
#include "support/shell_scope.h"
#include "support/finished_replies.h"
#include "support/widget_fixture.h"
#include "ui/controls/accessible_role.h"
#include "ui/controls/button_keys.h"
#include "ui/kit/confirm_dialog.h"

#include <QPushButton>
#include <QTest>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// The fixture of every screen and dialog test: the one test scope (a real scope over a temporary database,
// the fake service on loopback, timers the test steps) and the fake shell as the window around the screen.
class ScreenTest : public WidgetTest
{
protected:
    enum class Server
    {
        // Every push is refused, so queued changes stay in the outbox for the test to read.
        refusesPushes,
        // A sync server that takes the pushes, for the session token "tok".
        syncs
    };

    explicit ScreenTest(Server server = Server::refusesPushes) : m_server(server) {}

    void SetUp() override
    {
        WidgetTest::SetUp();
        // What the root view installs for the window: screens meet the keys and readings they meet there.
        installButtonKeys(*QCoreApplication::instance());
        installAccessibleReadings();
        if (m_server == Server::syncs)
            env.answerSync();
        else
            env.refusePushes();
        env.make();
        ASSERT_TRUE(waitUntil([this] { return env.scope->auth().value().ready; }));
        if (m_server == Server::syncs)
            env.scope->api().setToken(QStringLiteral("tok"));
        m_finished = std::make_unique<FinishedReplies>(env.scope->api().networkManager());
    }
    void TearDown() override
    {
        // A request still held would keep what is closed below waiting for its answer.
        for (const auto& gate : m_gates)
            gate->open();
        // Closed rather than dismissed: a dialog may refuse a dismissal.
        while (QWidget* open = shell.topDialog())
            shell.closeDialog(open);
        deliverPosted();
        shell.top = nullptr;
        m_finished.reset();
        env.scope.reset();
        deliverPosted();
        WidgetTest::TearDown();
    }

    AppScope& scope() { return *env.scope; }
    Store& store() { return env.scope->store(); }
    FakeService& service() { return env.service; }
    FakeSyncService& sync() { return *env.sync; }
    FakeTimerSource& timers() { return env.timers; }
    // Shows the window around the screen at this size, as the dialogs under test open over it.
    void showWindow(int width, int height)
    {
        shell.host()->resize(width, height);
        showAndWait(*shell.host());
    }
    // A gate of this test for scripted answers; it opens before the dialogs close at the end of the test.
    std::shared_ptr<AnswerGate> gate()
    {
        m_gates.push_back(std::make_shared<AnswerGate>());
        return m_gates.back();
    }
    // The replies the scope's network manager has finished so far.
    const FinishedReplies& finished() const { return *m_finished; }

    // Signs in as the account with a session the server confirmed, and waits for its account document.
    void signIn(const std::string& username)
    {
        const std::string token = env.auth.issueToken(username);
        const Json document = *env.auth.documentOf(username);
        Json session{{"token", token}, {"id", document["id"]}, {"username", username}, {"locale", "en"}};
        await(scope().auth().acceptSession(std::move(session)));
        ASSERT_TRUE(waitUntil([&] {
            const AccountValue& v = scope().account().value();
            return !v.loading && v.data.has_value();
        }));
    }

    // The three ways out of a deletion's confirmation; only a yes deletes.
    enum class ConfirmAnswer
    {
        cancel,
        dismiss,
        yes
    };
    static constexpr ConfirmAnswer kConfirmAnswers[] = {ConfirmAnswer::cancel, ConfirmAnswer::dismiss,
                                                        ConfirmAnswer::yes};
    // Checks that the confirmation on top asks `question` with a Cancel and a filled Delete (in English) and answers
    // it so; the caller waits for what its screen shows once it has closed.
    void answerDeleteConfirm(const QString& question, ConfirmAnswer answer)
    {
        auto* confirm = shell.topDialogAs<ConfirmDialog>();
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->question(), question);
        auto* no = confirm->findChild<QPushButton*>(QStringLiteral("confirmNo"));
        auto* yes = confirm->findChild<QPushButton*>(QStringLiteral("confirmYes"));
        ASSERT_TRUE(no && yes);
        EXPECT_EQ(no->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(yes->text(), QStringLiteral("Delete"));
        EXPECT_EQ(yes->property("kind").toString(), QStringLiteral("filled"));
        switch (answer) {
        case ConfirmAnswer::cancel:
            QTest::mouseClick(no, Qt::LeftButton);
            break;
        case ConfirmAnswer::dismiss:
            shell.dismissTop();
            break;
        case ConfirmAnswer::yes:
            QTest::mouseClick(yes, Qt::LeftButton);
            break;
        }
    }

    // Makes every later write of a task row fail inside the database, as a full disk or a damaged file would.
    void failTaskWrites()
    {
        SqliteConnection db;
        db.open(QString(env.dir.path() + QLatin1Char('/') + QLatin1String(AppDb::kFileName)).toStdString());
        db.exec("CREATE TRIGGER fail_task_insert BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                "CREATE TRIGGER fail_task_update BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }

    // Rows through the Store, as the user's own changes.
    Employer client(const QString& name, double rate, const QString& color = QStringLiteral("#2F80ED"))
    {
        return await(store().createEmployer(name, rate, color));
    }
    Project project(const QString& name, std::optional<QString> employer, const QString& code = {})
    {
        return await(store().createProject(name, QStringLiteral("#EB5757"), std::move(employer), code));
    }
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

    // Rows straight into the database, as synchronisation would bring them.
    Employer addEmployer(const char* uuid, const char* name, std::optional<std::int64_t> id = {})
    {
        Employer e;
        e.uuid = QString::fromLatin1(uuid);
        e.id = id;
        e.name = QString::fromUtf8(name);
        e.color = QStringLiteral("#112233");
        await(scope().db().upsertEmployer(e));
        return e;
    }
    Project addProject(const char* uuid, const char* employerUuid, const char* name, const char* code,
                       std::optional<std::int64_t> id = {})
    {
        Project p;
        p.uuid = QString::fromLatin1(uuid);
        p.id = id;
        if (employerUuid)
            p.employerUuid = QString::fromLatin1(employerUuid);
        p.name = QString::fromUtf8(name);
        p.code = QString::fromLatin1(code);
        p.color = QStringLiteral("#445566");
        await(scope().db().upsertProject(p));
        return p;
    }
    Task addTask(Task t)
    {
        await(scope().db().upsertTask(t));
        return t;
    }

    // The task as the database holds it now.
    Task current(const QString& uuid)
    {
        if (std::optional<Task> t = storedTask(uuid))
            return *t;
        ADD_FAILURE() << "no task " << uuid.toStdString();
        return {};
    }
    std::optional<Task> storedTask(const QString& uuid)
    {
        for (const Task& t : await(scope().db().allTasks())) {
            if (t.uuid == uuid)
                return t;
        }
        return std::nullopt;
    }
    std::vector<SyncOp> ops() { return await(scope().db().allOps()); }
    std::vector<SyncOp> opsOfType(const char* type)
    {
        std::vector<SyncOp> found;
        for (const SyncOp& op : ops()) {
            if (op.type == QLatin1String(type))
                found.push_back(op);
        }
        return found;
    }

    // Lets the writes started so far land: what the event loop holds is delivered, then a step of the database's
    // worker posted after them comes back (the worker runs its steps in the order they were posted).
    void landWrites()
    {
        deliverPosted();
        await(scope().db().run([](AppDbTxn&) {}));
        deliverPosted();
    }

    // Lets every live list of the board deliver its latest rows: reads what the database holds through a step of its
    // worker posted after every write so far, then waits until each list shows exactly that.
    void settle()
    {
        // Work the event loop already holds may start writes of its own first.
        deliverPosted();
        ASSERT_TRUE(waitUntil([&] {
            return scope().tasks()->hasValue() && scope().employers()->hasValue() && scope().projects()->hasValue();
        }));
        struct Stored
        {
            std::vector<Task> tasks;
            std::vector<Employer> employers;
            std::vector<Project> projects;
        };
        // The database may move on meanwhile (a push's answer stores the server's copy): each round reads what it
        // holds now and gives the lists a moment to show it, until they do.
        bool same = false;
        QElapsedTimer clock;
        clock.start();
        while (!same && clock.elapsed() < 30000) {
            const Stored stored = await(scope().db().run([](AppDbTxn& t) {
                return Stored{t.activeTasks(), t.liveEmployers(), t.liveProjects()};
            }));
            same = waitUntil(
                [&] {
                    return sameRows(*scope().tasks()->rows(), stored.tasks) &&
                           sameRows(*scope().employers()->rows(), stored.employers) &&
                           sameRows(*scope().projects()->rows(), stored.projects);
                },
                1000);
        }
        ASSERT_TRUE(same) << "the live lists never showed what the database holds";
        // What the screens do with a delivery once the event loop comes round (placing cards, layouts).
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Waits until the live client and project lists hold these many rows.
    void waitForLists(size_t employers, size_t projects)
    {
        ASSERT_TRUE(waitUntil([&] {
            return scope().employers()->hasValue() && scope().employers()->rows()->size() == employers &&
                   scope().projects()->hasValue() && scope().projects()->rows()->size() == projects;
        }));
    }

    // Picks the entry of a drop-down that shows `text`, as a user would.
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    template <typename T> static bool sameRows(const std::vector<T>& shown, const std::vector<T>& stored)
    {
        if (shown.size() != stored.size())
            return false;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].toJson() != stored[i].toJson())
                return false;
        }
        return true;
    }
    static QStringList entries(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    ShellScope env;
    FakeShell shell;

private:
    Server m_server;
    std::unique_ptr<FinishedReplies> m_finished;
    std::vector<std::shared_ptr<AnswerGate>> m_gates;
};

} // namespace wb::test
