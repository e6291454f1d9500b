// The reports screen with 20 clients × 200 tasks × 10 entries: time from the answer's arrival to the screen
// being ready (rows closed), and the cost of opening one row. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/reports_bench
#include "data/app_db.h"
#include "data/reports_api.h"
#include "models/clock.h"
#include "state/app_scope.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "ui/reports/report_block.h"
#include "ui/reports/reports_page.h"
#include "ui/style/theme.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace wb;

namespace {

Json bigAnswer()
{
    Json a = Json::object();
    a["total_seconds"] = 20 * 200 * 3600;
    a["total_earnings"] = 20 * 200 * 40.5;
    a["reports"] = Json::array();
    for (int c = 0; c < 20; ++c) {
        Json r = Json::object();
        r["employer"] = {{"name", "Client " + std::to_string(c)}, {"color", "#336699"}};
        r["total_seconds"] = 200 * 3600;
        r["total_earnings"] = 200 * 40.5;
        r["projects"] = Json::array();
        for (int p = 0; p < 4; ++p)
            r["projects"].push_back({{"code", "P" + std::to_string(p)},
                                     {"name", "Project " + std::to_string(p)},
                                     {"color", "#aa6633"},
                                     {"total_seconds", 50 * 3600},
                                     {"total_earnings", 50 * 40.5}});
        r["tasks"] = Json::array();
        for (int i = 0; i < 200; ++i) {
            Json task = Json::object();
            task["id"] = c * 1000 + i;
            task["title"] = "Task number " + std::to_string(i) + " with a title of ordinary length";
            task["number"] = i + 1;
            task["project_code"] = "P" + std::to_string(i % 4);
            task["paid_at"] = i % 7 ? Json(nullptr) : Json("2026-03-02T10:00:00Z");
            task["total_seconds"] = 3600;
            task["earnings"] = 40.5;
            task["entries"] = Json::array();
            for (int e = 0; e < 10; ++e)
                task["entries"].push_back(
                    {{"start", "2026-03-02T09:00:00Z"}, {"end", "2026-03-02T09:06:00Z"}, {"seconds", 360}});
            r["tasks"].push_back(std::move(task));
        }
        a["reports"].push_back(std::move(r));
    }
    return a;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The product's style sheet, so every widget is polished as in the application.
    applyTheme(app, Brightness::light);

    const std::string body = bigAnswer().dump();
    QElapsedTimer parsing;
    parsing.start();
    const Json parsed = parseJson(body);
    const double parseMs = static_cast<double>(parsing.nsecsElapsed()) / 1e6;
    QElapsedTimer recording;
    recording.start();
    const Report record = ReportsApi::readReports(QByteArray::fromStdString(body));
    const double recordMs = static_cast<double>(recording.nsecsElapsed()) / 1e6;

    test::FakeService http;
    http.on("GET", "/reports", test::FakeAnswer{200, body});
    QTemporaryDir dir;
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = http.baseUrl();
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);
    Employer e;
    e.uuid = QStringLiteral("client-0");
    e.id = 1;
    e.name = QStringLiteral("Client 0");
    e.color = QStringLiteral("#336699");
    test::await(scope.db().upsertEmployer(e));
    scope.projects();
    test::waitUntil([&] { return scope.employers()->hasValue() && scope.projects()->hasValue(); });

    // From the moment the reply is complete (its bytes are in) to the report laid out and painted, five times.
    // Meanwhile a timer on the interface thread ticks every 2 ms; the longest gap between two ticks after the
    // reply is the longest time the window could not react.
    std::vector<double> readies;
    std::vector<double> stalls;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer sinceArrival;
        bool arrived = false;
        const QMetaObject::Connection onFinished =
            QObject::connect(scope.api().networkManager(), &QNetworkAccessManager::finished, &app, [&](QNetworkReply*) {
                arrived = true;
                sinceArrival.start();
            });
        QElapsedTimer sinceTick;
        sinceTick.start();
        double longestStall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
            const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
            sinceTick.restart();
            if (arrived)
                longestStall = std::max(longestStall, gap);
        });
        ticker.start(2);
        {
            ReportsPage page(scope);
            page.resize(1100, 900);
            page.show();
            test::waitUntil([&] { return page.report() != nullptr; }, 60000);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            readies.push_back(static_cast<double>(sinceArrival.nsecsElapsed()) / 1e6);
            // The tick that follows the last step counts that step too.
            const double last = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
            stalls.push_back(std::max(longestStall, last));
        }
        ticker.stop();
        QObject::disconnect(onFinished);
        QCoreApplication::processEvents();
    }
    ReportsPage page(scope);
    page.resize(1100, 900);
    page.show();
    test::waitUntil([&] { return page.report() != nullptr; }, 60000);
    QCoreApplication::processEvents();

    reports::ReportBlock* block = page.report();
    int rows = 0;
    for (reports::EmployerSection* s : block->sections())
        rows += s->taskList()->count();
    const int clients = static_cast<int>(block->sections().size());

    // The screen's own part, from the answer's records in hand: the block built, laid out in a scrolling window
    // as on the screen, and its first view painted.
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        auto shared = std::make_shared<const Report>(record);
        QScrollArea window;
        window.setWidgetResizable(true);
        window.resize(1100, 900);
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer building;
        building.start();
        auto* built = new reports::ReportBlock(shared, false);
        window.setWidget(built);
        // A large answer's client cards are made over several turns of the event loop.
        test::waitUntil([&] { return built->isComplete(); }, 60000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        builds.push_back(static_cast<double>(building.nsecsElapsed()) / 1e6);
    }

    // Opening rows spread over the report, each followed by the layout and paint it causes.
    std::vector<double> opens;
    for (int c = 0; c < 20; c += 2) {
        for (int i : {0, 99, 199}) {
            reports::TaskList* list = block->sections()[c]->taskList();
            QElapsedTimer t;
            t.start();
            list->setExpanded(i, true);
            QCoreApplication::processEvents();
            opens.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    }

    // A reload of the shown report (the show-paid box toggled): the old report is dropped and the new answer
    // made. The longest gap between two ticks of a 2 ms timer is the longest the window could not react.
    std::vector<double> reloadStalls;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        double longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
            longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        ticker.start(2);
        sinceTick.restart();
        page.showPaidBox()->click();
        test::waitUntil([&] { return page.report() != nullptr; }, 60000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        reloadStalls.push_back(std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6));
    }

    std::printf("report answer: %.1f MB, %d clients, %d task rows, %d entries\n",
                static_cast<double>(body.size()) / 1e6, clients, rows, rows * 10);
    std::printf("JSON parse of the answer alone (done on the database worker): %.1f ms\n", parseMs);
    std::printf("the answer read into its records, parse included (done on the database worker): %.1f ms\n", recordMs);
    std::printf("reply complete -> screen ready (parse on the worker, build, layout, paint): median %.1f ms, max "
                "%.1f ms over %zu (goal: below 150 ms)\n",
                median(readies), *std::max_element(readies.begin(), readies.end()), readies.size());
    std::printf("longest interface-thread stall in that time: median %.1f ms, max %.1f ms (goal: at most 50 ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::printf("answer's records -> report ready (build, layout, first paint): median %.1f ms, max %.1f ms over %zu\n",
                median(builds), *std::max_element(builds.begin(), builds.end()), builds.size());
    std::printf("opening a task row (with its layout and paint): median %.2f ms, max %.2f ms over %zu rows\n",
                median(opens), *std::max_element(opens.begin(), opens.end()), opens.size());
    std::printf("longest interface-thread stall while the shown report reloads: median %.1f ms, max %.1f ms over %zu "
                "(goal: at most 50 ms)\n",
                median(reloadStalls), *std::max_element(reloadStalls.begin(), reloadStalls.end()), reloadStalls.size());
    return 0;
}
