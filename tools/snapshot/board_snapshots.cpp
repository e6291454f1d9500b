// The board with a few sample tasks: wide and narrow, one task running, a paid one, a pending one.

#include "snapshot_registry.h"

#include "data/store.h"
#include "models/clock.h"
#include "state/app_scope.h"
#include "state/filter_notifier.h"
#include "state/secure_store.h"
#include "ui/board/board_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace wb::snapshot {
namespace board_snapshots {

// Fixed instant shared by seeding and rendering; the clock source points at it while data is built
// and while a page is shown, so elapsed times and relative dates come out the same on every run.
const Instant kNow = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));

// Nothing stored: the board shows a signed-out header label.
class NoSecrets final : public SecureStore
{
public:
    // read always yields no value, and write and remove finish at once without keeping anything,
    // so every later read stays empty too.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Runs the Qt event loop in slices of up to 20 ms until done returns true or 5 seconds pass; on
// timeout it returns silently, so the caller cannot tell a finished wait from an expired one.
void pump(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Each create is awaited before the next because projects need the employers' uuids and tasks need
// both. Store::NewTask carries only title, description, links and urgency, so numbers, status,
// tracked time and payment are written afterwards straight to the database.
QCoro::Task<> seed(AppScope& scope)
{
    Store& store = scope.store();
    auto e1 = store.createEmployer(QStringLiteral("Acme Studio"), 36, QStringLiteral("#2F80ED"));
    const Employer acme = co_await e1;
    auto e2 = store.createEmployer(QStringLiteral("Northwind"), 0, QStringLiteral("#27AE60"));
    const Employer north = co_await e2;
    auto p1 =
        store.createProject(QStringLiteral("Website"), QStringLiteral("#EB5757"), acme.uuid, QStringLiteral("WEB"));
    const Project web = co_await p1;
    auto p2 = store.createProject(QStringLiteral("Mobile app"), QStringLiteral("#9B51E0"), north.uuid, QString());
    const Project app = co_await p2;

    // Named, so the closure outlives every suspension of the coroutines it starts.
    auto make = [&store](QString title, QString description, const Employer* e, const Project* p,
                         double urgency) -> QCoro::Task<Task> {
        Store::NewTask n;
        n.title = std::move(title);
        n.description = std::move(description);
        // Either pointer may be null; the task then has no employer or no project, and project
        // name and code are copied only when a project is given.
        if (e)
            n.employerUuid = e->uuid;
        if (p) {
            n.projectUuid = p->uuid;
            n.projectName = p->name;
            n.projectCode = p->code;
        }
        n.urgency = urgency;
        auto creating = store.createTask(n);
        co_return co_await creating;
    };
    auto a = make(QStringLiteral("Landing page hero section"),
                  QStringLiteral("New illustration, headline variants and a call to action that stands out on "
                                 "small screens as well."),
                  &acme, &web, 1.5);
    Task hero = co_await a;
    auto b = make(QStringLiteral("Fix the sign-up form validation"), QString(), &acme, &web, 1);
    Task form = co_await b;
    auto c = make(QStringLiteral("Push notifications"), QStringLiteral("Android and iOS"), &north, &app, 1);
    Task push = co_await c;
    auto d = make(QStringLiteral("Quarterly invoice"), QString(), &acme, nullptr, 1);
    Task invoice = co_await d;
    // The fifth task, with no employer and no project, keeps the state createTask gave it and is
    // not rewritten below.
    auto f = make(QStringLiteral("Read the contract"), QString(), nullptr, nullptr, 1);
    co_await f;

    // upsertTask writes the whole Task value, so each write carries every field returned by
    // createTask plus the edits made here.
    AppDb& db = scope.db();
    hero.number = 12;
    hero.status = TaskStatus::inProgress;
    hero.totalSeconds = 5400;
    // 754 seconds before the fixed instant: with the clock pinned, the running task shows 12 min
    // 34 s of current activity on top of its 5400 stored seconds.
    hero.activeSince = kNow.plusSeconds(-754);
    hero.pending = false;
    auto w1 = db.upsertTask(hero);
    co_await w1;
    // The second task only gains a number and tracked time; its status and pending flag stay as
    // created.
    form.number = 13;
    form.totalSeconds = 1830;
    auto w2 = db.upsertTask(form);
    co_await w2;
    push.status = TaskStatus::done;
    push.totalSeconds = 12600;
    push.pending = false;
    auto w3 = db.upsertTask(push);
    co_await w3;
    invoice.status = TaskStatus::done;
    invoice.totalSeconds = 7200;
    invoice.earned = 72;
    invoice.earnedSeconds = 7200;
    // Paid 86400 seconds, one day, before the fixed instant.
    invoice.paidAt = kNow.plusSeconds(-86400);
    invoice.pending = false;
    auto w4 = db.upsertTask(invoice);
    co_await w4;
}

// A coroutine of its own rather than a lambda started as a temporary: such a closure is gone at the first
// suspension, and with it everything it captured.
QCoro::Task<> seedThenFlag(AppScope& scope, bool* done)
{
    auto work = seed(scope);
    co_await work;
    *done = true;
}

// Builds one scope on the first call and returns the same one afterwards; the temporary directory
// and the scope are allocated with new and never deleted, so the seeded data lives as long as the
// process. The clock is pinned during seeding, then the first pump waits for the seeding flag and
// the second for the task, employer and project lists to hold values, each bounded by 5 seconds.
AppScope& boardScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        const QString path = dir->path();
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        o.secureStore = [] { return std::make_unique<NoSecrets>(); };
        auto* s = new AppScope(std::move(o));
        Clock::setSource([] { return kNow; });
        bool done = false;
        auto seeding = seedThenFlag(*s, &done);
        pump([&] { return done; });
        pump([s] { return s->tasks()->hasValue() && s->employers()->hasValue() && s->projects()->hasValue(); });
        // An empty source restores the default clock; board() pins it again for each page.
        Clock::setSource({});
        return s;
    }();
    return *scope;
}

// Returns a new page the caller owns. The clock stays pinned to the fixed instant until renderAt
// resets it after grabbing, so the page reads the same time while it lays out and paints.
QWidget* board()
{
    AppScope& scope = boardScope();
    Clock::setSource([] { return kNow; });
    return new BoardPage(scope);
}

// The host window is at least 800 px wide while the page keeps the requested size: for 420×820 the
// window is 800×820 and the page 420×820. Events run for a fixed 300 ms so layout and asynchronous
// loads settle before the grab, and only the page is grabbed.
QImage renderAt(QWidget* widget, QSize size)
{
    // A top-level window here is never narrower than the platform allows; render the page inside one
    // instead, at its own size.
    auto* window = new QWidget;
    widget->setParent(window);
    widget->setGeometry(QRect(QPoint(0, 0), size));
    window->resize(std::max(size.width(), 800), size.height());
    window->show();
    widget->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage image = widget->grab().toImage();
    Clock::setSource({});
    // Detached first, since deleting the window would otherwise delete the page with it; the
    // widget goes back to the caller unparented.
    widget->setParent(nullptr);
    delete window;
    return image;
}

// Only Acme's tasks, with one of its projects chosen: the removable chips and an empty column.
QWidget* filteredBoard()
{
    AppScope& scope = boardScope();
    // rows() is dereferenced without a check, relying on boardScope having waited for the lists to
    // load. Toggling only when the uuid is absent keeps repeated calls from switching a filter
    // back off.
    for (const Employer& e : *scope.employers()->rows())
        if (e.name == QStringLiteral("Acme Studio") && !scope.employerFilter().contains(e.uuid))
            scope.employerFilter().toggle(e.uuid);
    for (const Project& p : *scope.projects()->rows())
        if (p.code == QStringLiteral("WEB") && !scope.projectFilter().contains(p.uuid))
            scope.projectFilter().toggle(p.uuid);
    return board();
}

// Runs during dynamic initialization of this file's globals, adding three entries. The filtered
// entry clears both filters after its grab so snapshots rendered later from the shared scope are
// unfiltered.
const bool registered = [] {
    add({QStringLiteral("board"), board, [](QWidget* w) { return renderAt(w, {1280, 820}); }});
    add({QStringLiteral("board_narrow"), board, [](QWidget* w) { return renderAt(w, {420, 820}); }});
    add({QStringLiteral("board_filtered"), filteredBoard, [](QWidget* w) {
             const QImage image = renderAt(w, {1100, 700});
             boardScope().employerFilter().clear();
             boardScope().projectFilter().clear();
             return image;
         }});
    return true;
}();

} // namespace board_snapshots
} // namespace wb::snapshot
