// The board while a timer runs: frames painted per second and processor share of a shown, otherwise idle board
// (next to the same board with no timer running, the floor), and the time from a click on a card's start button
// to the card drawn as running, at 100, 1,000 and 10,000 tasks. Real timers and the real event loop; the
// figures are medians of several runs. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/board_live_bench [runs]
#include "bench_support.h"

#include "state/app_scope.h"
#include "support/memory_secure_store.h"
#include "ui/board/board_page.h"
#include "ui/board/board_column.h"
#include "ui/board/task_card.h"
#include "ui/controls/wb_icon_button.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace wb;

namespace {

// Counts the frames the window paints: one update request each.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~FrameCounter() override { qApp->removeEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            ++frames;
        return false;
    }

private:
    QWidget* m_window;
};

struct Board
{
    QTemporaryDir dir;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<BoardPage> page;
    // Runs when the task list is delivered, before the board hears of it.
    std::function<void()> onDelivered;

    Board(int count, bool running)
    {
        AppScope::Overrides o;
        o.dataDirectory = [this] { return dir.path(); };
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
        scope = std::make_unique<AppScope>(o);
        bench::seedTasks(scope->db(), count, false);
        if (!running) {
            bench::wait(scope->db().transaction([](AppDbTxn& txn) {
                for (Task t : txn.runningTasks())
                    txn.upsertTask(t.copyWith({.status = TaskStatus::todo, .clearActiveSince = true}));
            }));
        }
        QObject::connect(scope->tasks(), &LiveQueryBase::updated, [this] {
            if (onDelivered)
                onDelivered();
        });
        page = std::make_unique<BoardPage>(*scope);
        page->resize(1280, 820);
        page->show();
        test::waitUntil([&] { return shown() == count; }, 600000);
        QTest::qWait(500);
    }

    int shown() const
    {
        int n = 0;
        for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
            if (auto* c = page->column(s))
                n += c->count();
        return n;
    }
};

// Frames per second and percent of one core over a few seconds of a board left alone.
std::pair<double, double> idle(bool running, int seconds)
{
    Board board(100, running);
    FrameCounter counter(board.page.get());
    const double cpu = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The plain event loop, as the program idles: QTest::qWait would wake it every 10 ms.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    return {counter.frames / elapsed, (bench::cpuSeconds() - cpu) / elapsed * 100.0};
}

// Milliseconds from the click on the start button of a to-do card to that card drawn as running (which stops
// the one started before); the median of a few clicks on one board.
double startLatency(int count, int clicks)
{
    Board board(count, false);
    BoardColumn* todo = board.page->column(TaskStatus::todo);
    BoardColumn* running = board.page->column(TaskStatus::inProgress);
    std::vector<double> ms;
    int deliveries = 0;
    QElapsedTimer clock;
    std::vector<double> untilDelivered;
    board.onDelivered = [&] {
        ++deliveries;
        untilDelivered.push_back(static_cast<double>(clock.elapsed()));
    };
    for (int i = 0; i < clicks; ++i) {
        const std::vector<TaskCard*> cards = todo->cards();
        if (cards.empty())
            break;
        const QString uuid = cards.front()->task().uuid;
        clock.start();
        QTest::mouseClick(cards.front()->startButton(), Qt::LeftButton);
        test::waitUntil([&] { return running->card(uuid) && running->card(uuid)->isVisible(); }, 60000);
        board.page->repaint();
        ms.push_back(static_cast<double>(clock.elapsed()));
        // The push that follows the start settles before the next click.
        QTest::qWait(300);
    }
    // Where the time goes: the write and the list's new reading, then the board's update and drawing.
    std::printf("deliveries=%.1f\nuntil_delivered_ms=%.1f\n", static_cast<double>(deliveries) / clicks,
                bench::median(untilDelivered));
    return bench::median(ms);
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
    // --idle running|still [seconds]: one reading, longer ones for a profiler.
    if (args.size() >= 3 && args[1] == QLatin1String("--idle")) {
        const auto [fps, cpu] = idle(args[2] == QLatin1String("running"), args.size() > 3 ? args[3].toInt() : 4);
        std::printf("fps=%.2f\ncpu=%.3f\n", fps, cpu);
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--start")) {
        std::printf("ms=%.1f\n", startLatency(args[2].toInt(), args.size() > 3 ? args[3].toInt() : 5));
        return 0;
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;

    auto idleMedian = [&](const char* mode) {
        std::vector<double> fps;
        std::vector<double> cpu;
        for (int i = 0; i < runs; ++i) {
            const QByteArray out = bench::runChild({QStringLiteral("--idle"), QString::fromLatin1(mode)});
            fps.push_back(bench::childValue(out, "fps"));
            cpu.push_back(bench::childValue(out, "cpu"));
        }
        return std::pair{bench::median(fps), bench::median(cpu)};
    };
    const auto [stillFps, stillCpu] = idleMedian("still");
    const auto [liveFps, liveCpu] = idleMedian("running");
    std::printf("idle board, no timer (floor): %5.1f frames/s, %.2f %% of a core\n", stillFps, stillCpu);
    std::printf("idle board, a timer running:  %5.1f frames/s, %.2f %% of a core (x%.1f the floor; goal <= 0.5 %% "
                "with the X server's share)\n",
                liveFps, liveCpu, stillCpu > 0 ? liveCpu / stillCpu : 0.0);

    double first = 0;
    for (int count : {100, 1000, 10000}) {
        std::vector<double> ms;
        std::vector<double> delivered;
        for (int i = 0; i < runs; ++i) {
            const QByteArray out = bench::runChild({QStringLiteral("--start"), QString::number(count)});
            ms.push_back(bench::childValue(out, "ms"));
            delivered.push_back(bench::childValue(out, "until_delivered_ms"));
        }
        const double m = bench::median(ms);
        if (first == 0)
            first = m;
        std::printf("start timer, click to card drawn, %5d tasks: %6.1f ms (x%.1f the cost at 100; goal < 100 ms "
                    "at 10000)\n",
                    count, m, first > 0 ? m / first : 0.0);
        std::printf("  of which the write and the list read again: %.1f ms, the board's update and drawing: %.1f ms\n",
                    bench::median(delivered), m - bench::median(delivered));
    }
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
