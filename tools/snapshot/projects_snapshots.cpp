// The projects dialog of a client (with projects and an add row that refused its code, and without projects)
// and its colour choice, over sample data in a temporary database.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "data/app_db.h"
#include "state/app_scope.h"
#include "ui/settings/projects_manager.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace projects_snapshots {

// Drives a coroutine to completion on a nested event loop. QCoro tasks start eagerly, so a task
// that finishes inside the runner(...) call sets done before exec. The done check skips exec in
// that case; otherwise an early quit() would be lost and the loop would wait forever. The running
// task must stay alive until the loop returns.
void runSync(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await t;
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
}

// Polls in 20 ms slices and gives up silently after three seconds, so a condition that is never
// met still leads to a capture of whatever state was reached.
void spinUntil(const std::function<bool()>& cond)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond() && timer.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

Employer sampleClient(const char* uuid, const char* name)
{
    Employer e;
    e.uuid = QString::fromLatin1(uuid);
    e.name = QString::fromUtf8(name);
    e.color = QStringLiteral("#3b82f6");
    return e;
}

// Built on first use and kept for the rest of the run. Because the temporary directory object is
// never destroyed, the database path stays valid across every entry and theme pass.
AppScope& projectsScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return dir->path(); };
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        auto* s = new AppScope(o);
        AppDb& db = s->db();
        const Employer acme = sampleClient("e-acme", "Acme Studio");
        // The client is written before its projects, which refer to it by uuid.
        runSync(db.upsertEmployer(acme));
        struct Sample
        {
            const char* uuid;
            const char* name;
            const char* code;
            const char* color;
        };
        // The last sample has an empty code and a colour name instead of a hex value, and the
        // third has a very long name.
        const Sample samples[] = {
            {"p-web", "Website", "WEB", "#0ea5e9"},
            {"p-app", "Mobile app", "APP", "#8b5cf6"},
            {"p-long",
             "Brand book and the complete visual identity for the spring campaign across print, outdoor, social "
             "media and the new online shop, with every variant the printer asked for",
             "BRAND", "#10b981"},
            {"p-odd", "Support 🚀", "", "teal"},
        };
        for (const Sample& sample : samples) {
            Project p;
            p.uuid = QString::fromLatin1(sample.uuid);
            p.employerUuid = acme.uuid;
            p.name = QString::fromUtf8(sample.name);
            p.code = QString::fromLatin1(sample.code);
            p.color = QString::fromLatin1(sample.color);
            runSync(db.upsertProject(p));
        }
        // Waits until the scope's project list has a value with all four rows, so each dialog
        // opens on the seeded data.
        spinUntil([s] { return s->projects()->hasValue() && s->projects()->rows()->size() == 4; });
        return s;
    }();
    return *scope;
}

const bool registered = [] {
    add({QStringLiteral("projects_manager"),
         [] {
             // The add row is filled and submitted inside the builder, so whatever the manager
             // shows for the one-letter code is already there when renderSized captures it.
             auto* manager = new ProjectsManager(projectsScope(), sampleClient("e-acme", "Acme Studio"));
             // The add row after a tap on "+" with a one-letter code.
             manager->addCodeField()->setText(QStringLiteral("A"));
             manager->addNameField()->setText(QStringLiteral("Landing page"));
             manager->addButton()->click();
             return static_cast<QWidget*>(new Backdrop(manager));
         },
         [](QWidget* w) {
             return renderSized(w, {680, 760});
         }});
    add({QStringLiteral("projects_manager_empty"),
         [] {
             // This client has no seeded projects, so its list starts empty.
             return static_cast<QWidget*>(
                 new Backdrop(new ProjectsManager(projectsScope(), sampleClient("e-beta", "Beta Foods"))));
         },
         [](QWidget* w) {
             return renderSized(w, {680, 420});
         }});
    add({QStringLiteral("projects_color"),
         [] { return static_cast<QWidget*>(new Backdrop(new ProjectColorDialog(QStringLiteral("#0ea5e9")))); },
         [](QWidget* w) {
             return renderSized(w, {520, 300});
         }});
    return true;
}();

} // namespace projects_snapshots
} // namespace wb::snapshot
