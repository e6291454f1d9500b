// The reports screen over sample answers: with data (one task opened), empty, a failed load, and with paid
// tasks shown. A small HTTP responder on loopback stands in for the server.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "data/app_db.h"
#include "models/clock.h"
#include "state/app_scope.h"
#include "state/secure_store.h"
#include "ui/reports/date_range_dialog.h"
#include "ui/reports/report_block.h"
#include "ui/reports/reports_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <memory>

namespace wb::snapshot {
namespace reports_snapshots {

// A fixed instant that page() installs as the clock source before each page is built. renderAt
// clears the source after its grab.
const Instant kNow = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));

enum class Mode
{
    data,
    empty,
    error
};
// A single shared mode that Responder::reply reads on every request. page() sets it before
// constructing each page, so each entry's answers follow the mode it was built with.
Mode g_mode = Mode::data;

// A secure store that holds nothing: every read yields no value, and writes and removals do
// nothing.
class NoSecrets final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Runs the event loop in 20 ms slices until done() holds or ms milliseconds pass. A timeout is not
// reported, and a condition that is always false turns the call into a fixed wait.
void pump(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Seconds and earnings come from hours: 7.5 h at a rate of 45 gives 27000 seconds and 337.5.
// Entries always last 9000 seconds and fall on every third day from the tenth, with the day
// zero-padded to two digits. A null code or an empty number becomes a JSON null.
Json task(int id, const char* title, std::optional<int> number, const char* code, double hours, double rate, bool paid,
          int entries)
{
    Json t = Json::object();
    t["id"] = id;
    t["title"] = title;
    t["number"] = number ? Json(*number) : Json(nullptr);
    t["project_code"] = code ? Json(code) : Json(nullptr);
    t["paid_at"] = paid ? Json("2026-02-27T10:00:00Z") : Json(nullptr);
    t["total_seconds"] = hours * 3600;
    t["earnings"] = hours * rate;
    t["entries"] = Json::array();
    for (int i = 0; i < entries; ++i) {
        const QString day = QStringLiteral("2026-02-%1").arg(10 + i * 3, 2, 10, QLatin1Char('0'));
        t["entries"].push_back({{"start", toStd(day + QStringLiteral("T09:15:00Z"))},
                                {"end", toStd(day + QStringLiteral("T11:45:00Z"))},
                                {"seconds", 9000}});
    }
    return t;
}

// With paid set, the first employer gains the 3 h task, taking it from 43200 to 54000 seconds and
// to 702 (567 + 135). The second employer gets 3.5 h at 30, which is 12600 seconds and 105. The
// top totals are the sums of the two: 66600 seconds and 807.
Json answer(bool paid)
{
    Json acme = Json::object();
    acme["employer"] = {{"name", "Acme Studio"}, {"color", "#2F80ED"}};
    acme["projects"] = Json::array({
        {{"code", "WEB"}, {"name", "Website"}, {"color", "#EB5757"}, {"total_seconds", 34200}, {"total_earnings", 342}},
        {{"code", nullptr}, {"name", "Branding"}, {"color", nullptr}, {"total_seconds", 9000}, {"total_earnings", 90}},
    });
    acme["tasks"] = Json::array({
        task(101, "Landing page hero section", 12, "WEB", 7.5, 45, false, 3),
        task(102, "Fix the sign-up form validation", 13, "WEB", 2, 45, false, 1),
        task(103, "Logo refresh", std::nullopt, nullptr, 2.5, 36, false, 1),
    });
    if (paid)
        acme["tasks"].push_back(task(99, "Quarterly invoice layout", 9, "WEB", 3, 45, true, 1));
    acme["total_seconds"] = paid ? 54000 : 43200;
    acme["total_earnings"] = paid ? 702.0 : 567.0;

    Json north = Json::object();
    north["employer"] = {{"name", "Northwind"}, {"color", "#27AE60"}};
    north["projects"] = Json::array();
    north["tasks"] = Json::array();
    if (paid)
        north["tasks"].push_back(task(88, "Push notifications", 4, nullptr, 3.5, 30, true, 2));
    north["total_seconds"] = paid ? 12600 : 0;
    north["total_earnings"] = paid ? 105.0 : 0.0;

    Json a = Json::object();
    a["total_seconds"] = paid ? 66600 : 43200;
    a["total_earnings"] = paid ? 807.0 : 567.0;
    a["reports"] = Json::array({acme, north});
    return a;
}

// Answers every request at once from the current mode.
class Responder : public QTcpServer
{
public:
    // Port 0 lets the system choose a free port, and baseUrl reads it back. Each connection gets
    // its own buffer, shared with its readyRead handler, so a request that arrives in several
    // chunks is collected before the reply. Sockets delete themselves once they disconnect.
    Responder()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] { reply(socket, *buffer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(serverPort()); }

private:
    // Nothing is answered until the blank line that ends the headers has arrived, and any request
    // body is ignored.
    static void reply(QTcpSocket* socket, QByteArray& buffer)
    {
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The request target is the second space-separated token of the request line, for example
        // "/api/reports?include_paid=true", and it keeps both the path and the query.
        const QByteArray target = buffer.split(' ').value(1);
        const QUrl url(QString::fromLatin1(target));
        int status = 200;
        QByteArray body;
        // Only paths ending in /reports get report data. Error mode turns them into a 500, empty
        // mode into one employer with zero totals, and data mode into the answer chosen by
        // include_paid. Every other path gets a 404 with an empty object.
        if (url.path().endsWith(QLatin1String("/reports"))) {
            if (g_mode == Mode::error) {
                status = 500;
                body = R"({"detail": "unavailable"})";
            } else if (g_mode == Mode::empty) {
                body = R"({"total_seconds": 0, "total_earnings": 0, "reports": [{"employer": {"name": "Acme Studio",
                           "color": "#2F80ED"}, "total_seconds": 0, "total_earnings": 0, "projects": [],
                           "tasks": []}]})";
            } else {
                const bool paid = QUrlQuery(url).queryItemValue(QStringLiteral("include_paid")) == u"true";
                body = QByteArray::fromStdString(answer(paid).dump());
            }
        } else {
            status = 404;
            body = "{}";
        }
        // Content-Length and Connection: close let the client read the whole body and then see the
        // connection end.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
};

// The directory and the responder are members, so both exist before the scope is created from the
// directory's path and the responder's port. The Stand itself is never freed, so all three last
// for the run.
struct Stand
{
    QTemporaryDir dir;
    Responder responder;
    AppScope* scope = nullptr;
};

Stand& stand()
{
    // Seeds three employers and two projects of the first one. The third employer is a copy with
    // its server id cleared, and the second project is a copy with its code cleared. The coroutine
    // receives copies of the records plus a pointer to done, and seeding must stay alive until the
    // first pump returns. The second pump then waits until the scope's employer and project lists
    // have values.
    static Stand* s = [] {
        auto* st = new Stand;
        AppScope::Overrides o;
        const QString path = st->dir.path();
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = st->responder.baseUrl();
        o.secureStore = [] { return std::make_unique<NoSecrets>(); };
        st->scope = new AppScope(std::move(o));
        AppDb& db = st->scope->db();
        Employer acme;
        acme.uuid = QStringLiteral("e-acme");
        acme.id = 1;
        acme.name = QStringLiteral("Acme Studio");
        acme.color = QStringLiteral("#2F80ED");
        Employer north = acme;
        north.uuid = QStringLiteral("e-north");
        north.id = 2;
        north.name = QStringLiteral("Northwind");
        north.color = QStringLiteral("#27AE60");
        Employer fresh = acme;
        fresh.uuid = QStringLiteral("e-fresh");
        fresh.id.reset();
        fresh.name = QStringLiteral("Not synced yet");
        Project web;
        web.uuid = QStringLiteral("p-web");
        web.employerUuid = acme.uuid;
        web.name = QStringLiteral("Website");
        web.code = QStringLiteral("WEB");
        web.color = QStringLiteral("#EB5757");
        Project brand = web;
        brand.uuid = QStringLiteral("p-brand");
        brand.name = QStringLiteral("Branding");
        brand.code.clear();
        bool done = false;
        auto seed = [](AppDb& db, Employer a, Employer b, Employer c, Project p, Project q,
                       bool* flag) -> QCoro::Task<> {
            auto w1 = db.upsertEmployer(a);
            co_await w1;
            auto w2 = db.upsertEmployer(b);
            co_await w2;
            auto w3 = db.upsertEmployer(c);
            co_await w3;
            auto w4 = db.upsertProject(p);
            co_await w4;
            auto w5 = db.upsertProject(q);
            co_await w5;
            *flag = true;
        };
        auto seeding = seed(db, acme, north, fresh, web, brand, &done);
        pump([&] { return done; });
        pump([st] { return st->scope->employers()->hasValue() && st->scope->projects()->hasValue(); });
        return st;
    }();
    return *s;
}

ReportsPage* page(Mode mode)
{
    // The mode and the clock are set before the page is constructed, so any request it makes and
    // any clock reading it takes from then on see them.
    g_mode = mode;
    Clock::setSource([] { return kNow; });
    return new ReportsPage(*stand().scope);
}

// Shows the page in a window of its own size and waits until its load has ended.
QImage renderAt(QWidget* widget, QSize size, const std::function<void(ReportsPage*)>& before = {})
{
    // The page is placed in a bare window of the capture size and shown. The first pump waits up
    // to five seconds for either an error key or a report block; then before runs, and a fixed 250
    // ms lets the layout and repaints settle.
    auto* reports = static_cast<ReportsPage*>(widget);
    auto* window = new QWidget;
    widget->setParent(window);
    widget->setGeometry(QRect(QPoint(0, 0), size));
    window->resize(size);
    window->show();
    widget->show();
    pump([&] { return reports->errorKey() || reports->report(); });
    if (before)
        before(reports);
    pump([] { return false; }, 250);
    const QImage image = widget->grab().toImage();
    // The page is detached before its window is deleted, so it outlives the window and is freed by
    // whoever owns it after the render step.
    Clock::setSource({});
    widget->setParent(nullptr);
    delete window;
    return image;
}

const bool registered = [] {
    add({QStringLiteral("reports"), [] { return page(Mode::data); },
         [](QWidget* w) {
             return renderAt(w, {1100, 1000}, [](ReportsPage* p) {
                 // Opens the first task of the first employer section.
                 if (reports::ReportBlock* block = p->report())
                     block->sections()[0]->taskList()->setExpanded(0, true);
             });
         }});
    add({QStringLiteral("reports_narrow"), [] { return page(Mode::data); },
         [](QWidget* w) {
             return renderAt(w, {460, 1000});
         }});
    add({QStringLiteral("reports_empty"), [] { return page(Mode::empty); },
         [](QWidget* w) {
             return renderAt(w, {1100, 700});
         }});
    add({QStringLiteral("reports_error"), [] { return page(Mode::error); },
         [](QWidget* w) {
             return renderAt(w, {1100, 600});
         }});
    // The period picker over March 2025 with today on the 17th: the days after it cannot be picked.
    add({QStringLiteral("reports_range_picker"),
         [] {
             return static_cast<QWidget*>(new Backdrop(new reports::DateRangeDialog(
                 QDate(2025, 3, 3), QDate(2025, 3, 12), QDate(2020, 1, 1), QDate(2025, 3, 17))));
         },
         [](QWidget* w) {
             return renderSized(w, {520, 620});
         }});
    add({QStringLiteral("reports_paid"), [] { return page(Mode::data); },
         [](QWidget* w) {
             return renderAt(w, {1100, 1000}, [](ReportsPage* p) {
                 // The click starts a new load that asks for paid tasks. The wait is on isLoading
                 // rather than report(), because the report block from the first load already
                 // exists.
                 p->showPaidBox()->click();
                 pump([p] { return !p->isLoading(); });
                 // Section 1 is the second employer, which has tasks only when paid tasks are
                 // included. Its first task is opened.
                 if (reports::ReportBlock* block = p->report())
                     block->sections()[1]->taskList()->setExpanded(0, true);
             });
         }});
    return true;
}();

} // namespace reports_snapshots
} // namespace wb::snapshot
