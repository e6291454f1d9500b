// The task editor in its modes, the delete confirmation and the archive screen, over sample data in a
// temporary database.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "ui/style/theme.h"
#include "data/app_db.h"
#include "data/store.h"
#include "state/app_scope.h"
#include "ui/archive/archive_page.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/task_editor/task_editor.h"
#include "l10n/l10n_context.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace editor_snapshots {

// Drives a coroutine to completion from plain code. A nested event loop runs until a wrapper
// coroutine has awaited the task and quit the loop.
void runSync(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    // done and loop are captured by reference; both outlive the wrapper because runSync does not
    // return before done is set.
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await t;
        done = true;
        loop.quit();
    };
    // running owns the wrapper's coroutine frame, keeping it alive until runSync returns.
    auto running = runner(std::move(task));
    // If the task finished during runner(), quit() was called before exec() and would not stop it,
    // so exec() would block forever. Checking done first skips the loop in that case.
    if (!done)
        loop.exec();
}

void spinUntil(const std::function<bool()>& cond)
{
    QElapsedTimer timer;
    timer.start();
    // Gives up silently after 3000 ms; callers carry on whether or not cond became true.
    while (!cond() && timer.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

Instant localAt(int y, int mo, int d, int h, int mi)
{
    // Local wall-clock fields, so rendered times do not depend on the machine's zone.
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime));
}

// uuid is read as Latin-1 and title as UTF-8. Both timestamps are the same fixed instant.
Task sampleTask(const char* uuid, const char* title)
{
    Task t;
    t.uuid = QString::fromLatin1(uuid);
    t.title = QString::fromUtf8(title);
    t.createdAt = localAt(2024, 5, 1, 9, 0);
    t.updatedAt = t.createdAt;
    return t;
}

Task editedTask()
{
    Task t = sampleTask("t-edit", "Logo redesign");
    t.description = QStringLiteral("Three variants of the mark, then the final files for print and web.");
    t.employerUuid = QStringLiteral("e-acme");
    t.projectUuid = QStringLiteral("p-web");
    t.projectCode = QStringLiteral("WEB");
    t.number = 12;
    t.urgency = 1.75;
    return t;
}

AppScope& sampleScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return dir->path(); };
        // Loopback base URL; no entry in this file waits on a reply from it.
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        auto* s = new AppScope(o);
        AppDb& db = s->db();
        Employer acme;
        acme.uuid = QStringLiteral("e-acme");
        acme.name = QStringLiteral("Acme Studio");
        acme.color = QStringLiteral("#6A48F0");
        runSync(db.upsertEmployer(acme));
        // beta starts as a copy of acme, so it keeps acme's colour; only uuid and name change.
        Employer beta = acme;
        beta.uuid = QStringLiteral("e-beta");
        beta.name = QStringLiteral("Beta Foods");
        runSync(db.upsertEmployer(beta));
        Project web;
        web.uuid = QStringLiteral("p-web");
        web.employerUuid = acme.uuid;
        web.name = QStringLiteral("Website");
        web.code = QStringLiteral("WEB");
        web.color = QStringLiteral("#3DDC97");
        runSync(db.upsertProject(web));

        Task paid = sampleTask("a-paid", "Quarterly report");
        paid.number = 7;
        paid.projectCode = QStringLiteral("WEB");
        // 3 * 3600 + 25 * 60 = 12300 seconds, that is 3 h 25 min. This task is both paid and
        // archived.
        paid.totalSeconds = 3 * 3600 + 25 * 60;
        paid.paidAt = localAt(2024, 4, 30, 12, 0);
        paid.archivedAt = localAt(2024, 5, 2, 18, 40);
        runSync(db.upsertTask(paid));
        Task rejected = sampleTask("a-rej", "Landing page copy");
        rejected.description = QStringLiteral("Hero text and three feature blocks.");
        rejected.number = 15;
        // 5400 s is 1 h 30 min; the plain task's 65 s is 1 min 5 s.
        rejected.totalSeconds = 5400;
        rejected.rejectedAt = localAt(2024, 5, 6, 10, 0);
        rejected.rejectComment = QStringLiteral("Please shorten the hero text.");
        rejected.archivedAt = localAt(2024, 5, 7, 9, 5);
        runSync(db.upsertTask(rejected));
        Task plain = sampleTask("a-plain", "Call with the printer");
        plain.totalSeconds = 65;
        plain.archivedAt = localAt(2024, 5, 3, 8, 15);
        runSync(db.upsertTask(plain));

        // Waits, up to 3000 ms each, until every live list has its first value. The editors and
        // the archive page built later then see the seeded rows.
        for (LiveQueryBase* list :
             std::initializer_list<LiveQueryBase*>{s->employers(), s->projects(), s->archivedTasks(), s->tasks()})
            spinUntil([list] { return list->hasValue(); });
        return s;
    }();
    return *scope;
}

// The first optional is a task to edit and the second a task to copy from; both empty opens the
// editor for a new task.
QWidget* editor(std::optional<Task> task, std::optional<Task> cloneFrom)
{
    AppScope& scope = sampleScope();
    return new Backdrop(new TaskEditor(scope, std::move(task), std::move(cloneFrom)));
}

const bool registered = [] {
    // One shared 560×860 renderer for all four editor entries.
    auto dialogRender = [](QWidget* w) { return renderSized(w, {560, 860}); };
    add({QStringLiteral("task_editor_new"), [] { return editor({}, {}); }, dialogRender});
    add({QStringLiteral("task_editor_edit"), [] { return editor(editedTask(), {}); }, dialogRender});
    add({QStringLiteral("task_editor_copy"),
         [] {
             Task paid = editedTask();
             // The copy source is the edited task marked done.
             paid.status = TaskStatus::done;
             return editor({}, paid);
         },
         dialogRender});
    add({QStringLiteral("task_editor_paid"),
         [] {
             Task paid = editedTask();
             paid.paidAt = localAt(2024, 5, 2, 12, 0);
             // e-gone matches neither seeded employer, so the paid task refers to a client that is
             // absent from the database.
             paid.employerUuid = QStringLiteral("e-gone");
             return editor(paid, {});
         },
         dialogRender});
    add({QStringLiteral("archive_page"), [] { return static_cast<QWidget*>(new ArchivePage(sampleScope())); },
         [](QWidget* w) {
             return renderSized(w, {900, 560});
         }});
    add({QStringLiteral("archive_confirm"),
         [] {
             // The message comes from the deleteConfirm key with its title placeholder filled, and
             // the button text from common.delete.
             return static_cast<QWidget*>(new Backdrop(new ConfirmDialog(
                 L10nContext::instance().t(QStringLiteral("task.deleteConfirm"),
                                           {{QStringLiteral("title"), QStringLiteral("Landing page copy")}}),
                 L10nContext::instance().t(QStringLiteral("common.delete")))));
         },
         [](QWidget* w) {
             return renderSized(w, {560, 300});
         }});
    return true;
}();

} // namespace editor_snapshots
} // namespace wb::snapshot
