// The settings screen: with a few clients (a long name, one from the server with a colour that is no
// "#rrggbb", right-to-left text and emoji), and with none, wide and narrow.

#include "snapshot_registry.h"

#include "data/app_db.h"
#include "state/app_scope.h"
#include "ui/settings/settings_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <functional>

namespace wb::snapshot {
namespace settings_snapshots {

// Runs a coroutine task to its end on a local event loop. If the task finishes while runner() is
// first called, `done` is already true and exec() is skipped; otherwise quit() would have come
// before exec() and the loop would never return.
void runSync(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await t;
        done = true;
        loop.quit();
    };
    // Holding the returned task in `running` keeps the runner's task object alive while the loop
    // runs.
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
}

// Processes events in slices of up to 20 ms until `cond` holds or 3000 ms pass. It gives up
// silently, so the caller cannot tell a timeout from success.
void spinUntil(const std::function<bool()>& cond)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond() && timer.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The temporary directory is on the heap and nothing here owns it, so its path stays valid for as
// long as the scope's dataDirectory callback may ask for it.
AppScope* makeScope(bool withClients)
{
    auto* dir = new QTemporaryDir;
    AppScope::Overrides o;
    o.dataDirectory = [dir] { return dir->path(); };
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    auto* scope = new AppScope(o);
    if (withClients) {
        struct Sample
        {
            const char* uuid;
            const char* name;
            double rate;
            const char* color;
        };
        const Sample samples[] = {
            {"e-acme", "Acme Studio", 1500, "#3b82f6"},
            {"e-beta", "Beta Foods", 0, "#22c55e"},
            {"e-long",
             "Северо-Западная производственная компания «Долгое название» и партнёры по развитию бизнеса в регионах",
             2750.5, "#a855f7"},
            {"e-server", "Server colour", 900, "tomato"},
            {"e-rtl", "شركة الأمل للتصميم 🎨", 42, "#ec4899"},
        };
        for (const Sample& s : samples) {
            Employer e;
            e.uuid = QString::fromLatin1(s.uuid);
            e.name = QString::fromUtf8(s.name);
            e.hourlyRate = s.rate;
            e.color = QString::fromLatin1(s.color);
            // Every sample but e-beta gets id 1; e-beta keeps whatever id a default Employer
            // holds.
            if (e.uuid != u"e-beta")
                e.id = 1;
            // Each upsert finishes before the next starts, so the rows are written in array order.
            runSync(scope->db().upsertEmployer(e));
        }
    }
    // Waits, for up to 3 s, until the employer list has a value, so that a page built on this
    // scope starts from loaded data.
    spinUntil([scope] { return scope->employers()->hasValue(); });
    return scope;
}

AppScope& withClients()
{
    // Built once, on first use, and shared by settings_page and settings_narrow; it is never
    // destroyed.
    static AppScope* scope = makeScope(true);
    return *scope;
}

AppScope& withoutClients()
{
    static AppScope* scope = makeScope(false);
    return *scope;
}

// Waits 20 rounds of events after showing the widget, so that layout and painting have finished
// before the grab.
std::function<QImage(QWidget*)> sized(QSize size)
{
    return [size](QWidget* w) {
        w->resize(size);
        w->show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return w->grab().toImage();
    };
}

// Runs during static initialisation, but the scopes are made only when a build lambda first calls
// withClients() or withoutClients().
const bool registered = [] {
    add({QStringLiteral("settings_page"), [] { return static_cast<QWidget*>(new SettingsPage(withClients())); },
         sized({1600, 1000})});
    add({QStringLiteral("settings_narrow"), [] { return static_cast<QWidget*>(new SettingsPage(withClients())); },
         sized({480, 1200})});
    add({QStringLiteral("settings_empty"), [] { return static_cast<QWidget*>(new SettingsPage(withoutClients())); },
         sized({1000, 760})});
    return true;
}();

} // namespace settings_snapshots
} // namespace wb::snapshot
