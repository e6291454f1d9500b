/*
 * Gives widget tests a real application scope wired to fakes, plus helpers that seed the database
 * and read it back. SetUp builds the scope over a temporary directory, the fake service and fake
 * timers, then makes the fake shell current. TearDown undoes this in reverse: it closes dialogs,
 * clears the shell, then destroys the scope. The add helpers await each upsert, so rows exist
 * before the test goes on. The read helpers fetch fresh copies on every call.
 */
#pragma once

#include "data/app_db.h"
#include "data/store.h"
#include "models/clock.h"
#include "state/app_scope.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_shell.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"
#include "ui/widgets/widget_fixture.h"

#include <QComboBox>

#include <memory>

namespace wb::test {

// A real scope over a temporary database, a loopback service that refuses every push (so queued changes stay
// in the outbox for the test to read), fake timers and a fake shell.
class ScopeWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Every request reaches this 503 answer with a JSON detail, so the scope never gets a
        // successful reply.
        service.setFallback([](const FakeRequest&) { return FakeAnswer{503, R"({"detail":"down"})"}; });
        AppScope::Overrides o;
        // The lambda reads dir's path each time the scope asks, and dir lives as long as the
        // fixture.
        o.dataDirectory = [this] { return dir.path(); };
        o.apiBaseUrl = service.baseUrl();
        o.secureStore = [] { return std::make_unique<MemorySecureStore>(); };
        // The scope keeps a raw pointer to these timers, so the scope must be destroyed before
        // them; TearDown resets it explicitly for that reason.
        o.timers = &timers;
        scope = std::make_unique<AppScope>(o);
        Shell::setCurrent(&shell);
    }
    void TearDown() override
    {
        // Dialogs are closed while the shell is still current, so their awaiting coroutines finish
        // before the scope they use goes away.
        while (shell.topDialog())
            shell.dismissTop();
        spin();
        Shell::setCurrent(nullptr);
        scope.reset();
        spin();
        WidgetTest::TearDown();
    }

    // Leaving id empty stores an employer with no server id; color is fixed because tests never
    // check it.
    Employer addEmployer(const char* uuid, const char* name, std::optional<std::int64_t> id = {})
    {
        Employer e;
        e.uuid = QString::fromLatin1(uuid);
        e.id = id;
        e.name = QString::fromUtf8(name);
        e.color = QStringLiteral("#112233");
        await(scope->db().upsertEmployer(e));
        return e;
    }
    Project addProject(const char* uuid, const char* employerUuid, const char* name, const char* code,
                       std::optional<std::int64_t> id = {})
    {
        Project p;
        p.uuid = QString::fromLatin1(uuid);
        p.id = id;
        // Passing nullptr gives a project with no employer.
        if (employerUuid)
            p.employerUuid = QString::fromLatin1(employerUuid);
        p.name = QString::fromUtf8(name);
        p.code = QString::fromLatin1(code);
        p.color = QStringLiteral("#445566");
        await(scope->db().upsertProject(p));
        return p;
    }
    Task addTask(Task t)
    {
        await(scope->db().upsertTask(t));
        return t;
    }

    // Waits until the live client and project lists hold these many rows.
    void waitForLists(size_t employers, size_t projects)
    {
        // On timeout this ASSERT ends only this helper; the calling test keeps running unless it
        // checks for a fatal failure.
        ASSERT_TRUE(waitUntil([&] {
            // hasValue is checked first, so rows() is read only once a list has loaded.
            return scope->employers()->hasValue() && scope->employers()->rows()->size() == employers &&
                   scope->projects()->hasValue() && scope->projects()->rows()->size() == projects;
        }));
    }

    std::vector<SyncOp> ops() { return await(scope->db().allOps()); }
    // Keeps outbox order and matches the type exactly.
    std::vector<SyncOp> opsOfType(const char* type)
    {
        std::vector<SyncOp> found;
        for (const SyncOp& op : ops()) {
            if (op.type == QLatin1String(type))
                found.push_back(op);
        }
        return found;
    }
    // Scans every stored task and returns nullopt when none has this uuid.
    std::optional<Task> storedTask(const QString& uuid)
    {
        for (const Task& t : await(scope->db().allTasks())) {
            if (t.uuid == uuid)
                return t;
        }
        return std::nullopt;
    }

    // Picks the entry of a drop-down that shows `text`, as a user would.
    static void choose(QComboBox* box, const QString& text)
    {
        // findText matches exactly and case-sensitively by default, and returns -1 when nothing
        // matches, which fails here with the missing text.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so it is emitted by hand to reach handlers that
        // listen only for user choices.
        Q_EMIT box->activated(index);
    }
    static QStringList entries(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    TempDir dir;
    FakeService service;
    FakeTimerSource timers;
    FakeShell shell;
    std::unique_ptr<AppScope> scope;
};

} // namespace wb::test
