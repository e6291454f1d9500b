// How long a task card takes to appear and to repaint with titles from ordinary to a megabyte in one word. The
// goal: any title draws in under 50 ms. Run: QT_QPA_PLATFORM=offscreen build/test/bench/huge_text_bench
#include "support/fake_timers.h"
#include "ui/board/task_card.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

using namespace wb;

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::FakeTimerSource timers;
    constexpr double kGoalMs = 50;
    bool allMet = true;
    for (const qsizetype length : {qsizetype(60), qsizetype(10'000), qsizetype(100'000), qsizetype(300'000),
                                   qsizetype(1'000'000), qsizetype(4'000'000)}) {
        for (const bool spaced : {false, true}) {
            QString title(length, QLatin1Char('W'));
            if (spaced)
                for (qsizetype i = 7; i < length; i += 8)
                    title[i] = QLatin1Char(' ');
            Task task;
            task.uuid = QStringLiteral("t1");
            task.title = title;
            task.description = title;
            task.pending = true;

            QElapsedTimer first;
            first.start();
            TaskCard card(task, std::nullopt, std::nullopt, timers, {});
            card.resize(300, card.heightForWidth(300));
            card.show();
            QCoreApplication::processEvents();
            const QPixmap shot = card.grab();
            const double firstMs = static_cast<double>(first.nsecsElapsed()) / 1e6;

            // A repaint as hover and the timer's tick cause it.
            QElapsedTimer again;
            again.start();
            constexpr int kRepaints = 20;
            for (int i = 0; i < kRepaints; ++i) {
                card.heightForWidth(300);
                card.repaint();
            }
            const double repaintMs = static_cast<double>(again.nsecsElapsed()) / 1e6 / kRepaints;
            const bool met = firstMs < kGoalMs && repaintMs < kGoalMs;
            allMet = allMet && met;
            std::printf("title of %8lld characters%s: shown in %7.2f ms, repainted in %6.3f ms  %s\n",
                        static_cast<long long>(length), spaced ? " (words)" : " (one word)", firstMs, repaintMs,
                        met ? "ok" : "OVER THE 50 ms GOAL");
        }
    }
    return allMet ? 0 : 1;
}
