// A start with a stored session: from the process's start to the board drawn with every task, at 1,000, 10,000
// and 50,000 tasks, with the engine started against a stand-in of the service that has nothing new (the way a
// start runs); next to it, in the same run, a bare Qt window drawn by the same program as the floor, and the
// memory each task takes above the empty board once the start's pull is done. Every figure is the median of
// several runs, each in a fresh process, the sizes and the floor taking turns. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/board_start_bench [runs] [sizes...]
#include "bench_support.h"

#include "data/api.h"
#include "data/meta_keys.h"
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
#include <QTemporaryDir>

#include <ctime>
#include <map>

using namespace wb;

namespace {

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int cardsOn(const BoardPage& board)
{
    int n = 0;
    for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
        if (auto* c = board.column(s))
            n += c->count();
    return n;
}

// A bare window, drawn: prints ms= since `spawnedNs`.
int bare(std::int64_t spawnedNs)
{
    QWidget window;
    window.resize(1280, 820);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    std::printf("ms=%.1f\n", static_cast<double>(monotonicNs() - spawnedNs) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

// The board over the folder `dir` holding `count` tasks: prints ms= since `spawnedNs` at the board drawn, and
// rss_kb= once the start's pull is done.
int start(std::int64_t spawnedNs, const QString& dir, const QString& url, int count)
{
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [dir] { return dir; };
    o.apiBaseUrl = url;
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);
    scope.api().setToken(QStringLiteral("tok"));
    detach(scope.syncEngine().start());
    BoardPage board(scope);
    board.resize(1280, 820);
    board.show();
    test::waitUntil([&] { return board.bodyState() == QLatin1String("board") && cardsOn(board) == count; }, 600000);
    QCoreApplication::processEvents();
    board.repaint();
    const double ms = static_cast<double>(monotonicNs() - spawnedNs) / 1e6;
    // The engine opens the event stream once the start's push and pull are done.
    test::waitUntil([&] { return scope.syncEngine().streaming(); }, 600000);
    QCoreApplication::processEvents();
    std::printf("ms=%.1f\nrss_kb=%ld\ncards=%d\n", ms, bench::rssKb(), cardsOn(board));
    std::fflush(stdout);
    std::_Exit(0);
}

QByteArray spawn(QStringList args)
{
    args.insert(1, QString::number(monotonicNs()));
    return bench::runChild(args);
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
    if (args.size() == 3 && args[1] == QLatin1String("--bare"))
        return bare(args[2].toLongLong());
    if (args.size() == 6 && args[1] == QLatin1String("--start"))
        return start(args[2].toLongLong(), args[3], args[4], args[5].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    std::vector<int> sizes;
    for (qsizetype i = 2; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 50000};
    sizes.insert(sizes.begin(), 0);

    // The service has nothing newer than the folder: the start's pull brings nothing.
    test::FakeService http;
    test::FakeSyncService sync(http);
    QTemporaryDir root;
    std::map<int, QString> folders;
    for (int count : sizes) {
        const QString dir = QDir(root.path()).filePath(QString::number(count));
        QDir().mkpath(dir);
        AppDb db([dir] { return dir; });
        bench::seedTasks(db, count, false);
        bench::wait(db.setMeta(metakey::kBootstrapped, QStringLiteral("1")));
        folders[count] = dir;
    }
    // Every task but the running one shows; seedTasks starts the first.
    std::vector<double> bareMs;
    std::map<int, std::vector<double>> ms, kb;
    for (int run = 0; run < runs; ++run) {
        bareMs.push_back(bench::childValue(spawn({QStringLiteral("--bare")}), "ms"));
        for (int count : sizes) {
            const QByteArray out =
                spawn({QStringLiteral("--start"), folders[count], http.baseUrl(), QString::number(count)});
            if (bench::childValue(out, "cards") != count) {
                std::printf("the board of %d tasks did not show them all\n", count);
                return 1;
            }
            ms[count].push_back(bench::childValue(out, "ms"));
            kb[count].push_back(bench::childValue(out, "rss_kb"));
        }
    }
    const double floor = bench::median(bareMs);
    const double empty = bench::median(kb[0]);
    std::printf("bare window drawn (floor): %.0f ms\n", floor);
    for (int count : sizes) {
        std::printf("board with %5d tasks drawn: %5.0f ms = %.2f x the bare window; %.0f MB", count,
                    bench::median(ms[count]), bench::median(ms[count]) / floor, bench::median(kb[count]) / 1024);
        if (count > 0)
            std::printf(", %.2f KB a task above the empty board", (bench::median(kb[count]) - empty) / count);
        std::printf("\n");
    }
    std::printf("(goals: at most 2 x at 10000, 3 x at 50000; at most 1 KB a task; median of %d runs each)\n", runs);
    return 0;
}
