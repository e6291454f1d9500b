// The archive of 100, 1,000 and 10,000 archived tasks, from the loaded list to the drawn screen, with the
// memory it takes; next to it the board with 10,000 tasks opened the same way, as the floor. Every figure is
// the median of several runs, each in a fresh process. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/archive_bench [runs]
#include "bench_support.h"

#include "state/app_scope.h"
#include "support/memory_secure_store.h"
#include "ui/archive/archive_page.h"
#include "ui/board/board_page.h"
#include "ui/board/board_column.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace wb;

namespace {

// One measurement in this process: prints open_ms= and mb= (memory above the loaded lists).
int measure(const QString& screen, int count)
{
    QTemporaryDir dir;
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);
    const bool archive = screen == QLatin1String("archive");
    bench::seedTasks(scope.db(), count, archive);
    // The lists are loaded before the screen opens, as they are when the user goes to it from the board.
    scope.tasks();
    scope.archivedTasks();
    scope.projects();
    scope.employers();
    test::waitUntil([&] {
        return scope.tasks()->hasValue() && scope.archivedTasks()->hasValue() && scope.projects()->hasValue() &&
               scope.employers()->hasValue();
    });

    const long before = bench::rssKb();
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<QWidget> page;
    std::function<bool()> filled;
    if (archive) {
        auto* p = new ArchivePage(scope);
        page.reset(p);
        filled = [p] { return !p->rows().isEmpty(); };
    } else {
        auto* b = new BoardPage(scope);
        page.reset(b);
        filled = [b, count] {
            int n = 0;
            for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
                if (auto* c = b->column(s))
                    n += c->count();
            return n == count;
        };
    }
    page->resize(1280, 820);
    page->show();
    test::waitUntil(filled, 600000);
    QCoreApplication::processEvents();
    page->repaint();
    const qint64 openMs = opening.elapsed();
    const long after = bench::rssKb();
    std::printf("open_ms=%lld\nmb=%.1f\n", static_cast<long long>(openMs),
                static_cast<double>(after - before) / 1024.0);
    return 0;
}

struct Figure
{
    double ms;
    double mb;
};

Figure medianOf(const QString& screen, int count, int runs)
{
    std::vector<double> ms;
    std::vector<double> mb;
    for (int i = 0; i < runs; ++i) {
        const QByteArray out = bench::runChild({QStringLiteral("--measure"), screen, QString::number(count)});
        ms.push_back(bench::childValue(out, "open_ms"));
        mb.push_back(bench::childValue(out, "mb"));
    }
    return {bench::median(ms), bench::median(mb)};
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
    if (args.size() == 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;

    const Figure board = medianOf(QStringLiteral("board"), 10000, runs);
    std::printf("board, 10000 tasks (floor): drawn in %.0f ms, %.1f MB\n", board.ms, board.mb);
    Figure previous{0, 0};
    for (int count : {100, 1000, 10000}) {
        const Figure f = medianOf(QStringLiteral("archive"), count, runs);
        std::printf("archive, %5d archived: drawn in %6.0f ms, %6.1f MB", count, f.ms, f.mb);
        if (previous.ms > 0)
            std::printf(" (x%.1f the time of a tenth as many)", f.ms / previous.ms);
        std::printf("\n");
        previous = f;
        if (count == 10000)
            std::printf("archive / board at 10000: time x%.2f, memory %+.1f MB (goal: < 300 ms, < +100 MB)\n",
                        f.ms / board.ms, f.mb - board.mb);
    }
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
