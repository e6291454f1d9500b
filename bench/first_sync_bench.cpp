// The first sign-in on a fresh data folder, the way the program runs: the board shown with its live lists
// watched, the engine started, until every task of the account is on the board; 1,000, 10,000 and 50,000 tasks
// with five time entries each. Each sign-in runs in a fresh process against a stand-in of the service in this
// one, so its peak memory is the client's alone. Next to it, in the same run, its floor: the service's answer
// read alone over loopback, plus a plain parse of that answer and plain upserts of its tasks. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/first_sync_bench [runs] [sizes...]
#include "bench_support.h"
#include "pull_floor.h"

#include "data/api.h"
#include "data/sync_engine.h"
#include "platform/async.h"
#include "platform/thread_arenas.h"
#include "state/app_scope.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/memory_secure_store.h"
#include "ui/board/board_column.h"
#include "ui/board/board_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace wb;

namespace {

long hwmKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

int cardsOn(const BoardPage& board)
{
    int n = 0;
    for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
        if (auto* c = board.column(s))
            n += c->count();
    return n;
}

// One sign-in in this process: prints ms=, cpu_s=, peak_mb= and rss_before_mb=.
int signIn(const QString& url, int count)
{
    QTemporaryDir dir;
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = url;
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);
    scope.api().setToken(QStringLiteral("tok"));
    BoardPage board(scope);
    board.resize(1280, 820);
    board.show();
    // The empty board of the fresh folder, drawn, before the engine starts; the connection to the service is made,
    // as the sign-in request has made it in the program.
    test::waitUntil([&] { return board.bodyState() == QLatin1String("board"); }, 60000);
    bench::wait(scope.api().health());
    QCoreApplication::processEvents();
    const long before = bench::rssKb();
    const double cpu = bench::cpuSeconds();
    QElapsedTimer t;
    t.start();
    detach(scope.syncEngine().start());
    test::waitUntil([&] { return cardsOn(board) == count && board.bodyState() == QLatin1String("board"); }, 600000);
    QCoreApplication::processEvents();
    board.repaint();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    std::printf("ms=%.1f\ncpu_s=%.3f\npeak_mb=%.1f\nrss_before_mb=%.1f\ncards=%d\n", ms, bench::cpuSeconds() - cpu,
                static_cast<double>(hwmKb()) / 1024.0, static_cast<double>(before) / 1024.0, cardsOn(board));
    std::fflush(stdout);
    // The process ends here: the stand-in is in the parent, and nothing of this one needs tidying.
    std::_Exit(0);
}

// The service's answer read alone, as curl reads it; returns its milliseconds and keeps the body.
double readAnswer(const QString& url, QByteArray& body)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(url + QStringLiteral("/sync/pull")));
    request.setRawHeader("Authorization", "Bearer tok");
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = nam.get(request);
    test::waitUntil([reply] { return reply->isFinished(); }, 600000);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    body = reply->readAll();
    reply->deleteLater();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--sign-in"))
        return signIn(args[2], args[3].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    std::vector<int> sizes;
    for (qsizetype i = 2; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 50000};

    for (int count : sizes) {
        test::FakeService http;
        test::FakeSyncService sync(http);
        sync.putBoardTasks(count, Instant::parse(QStringLiteral("2024-01-01T09:00:00Z")));
        std::vector<double> answers, floors, signIns, cpus, peaks, bases;
        for (int run = 0; run < runs; ++run) {
            // The floor and the sign-in alternate, so a busy moment of the machine falls on both alike.
            QByteArray body;
            answers.push_back(readAnswer(http.baseUrl(), body));
            {
                QTemporaryDir dir;
                bench::PullFloor floor(QDir(dir.path()).filePath(QStringLiteral("floor.sqlite")).toStdString());
                floors.push_back(floor.run(body.toStdString()));
            }
            const QByteArray out =
                bench::runChild({QStringLiteral("--sign-in"), http.baseUrl(), QString::number(count)});
            if (bench::childValue(out, "cards") != count) {
                std::printf("sign-in with %d tasks did not end with every task on the board\n", count);
                return 1;
            }
            signIns.push_back(bench::childValue(out, "ms"));
            cpus.push_back(bench::childValue(out, "cpu_s"));
            peaks.push_back(bench::childValue(out, "peak_mb"));
            bases.push_back(bench::childValue(out, "rss_before_mb"));
        }
        const double floor = bench::median(answers) + bench::median(floors);
        const double ms = bench::median(signIns);
        std::printf("first sign-in, %5d tasks: board usable in %7.0f ms (CPU %.2f s), peak %.0f MB (empty board "
                    "%.0f MB)\n",
                    count, ms, bench::median(cpus), bench::median(peaks), bench::median(bases));
        std::printf("  floor: answer read alone %.0f ms + plain parse and upserts %.0f ms = %.0f ms; sign-in / "
                    "floor: %.2f (goal: at most 2)\n",
                    bench::median(answers), bench::median(floors), floor, ms / floor);
        std::fflush(stdout);
    }
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
