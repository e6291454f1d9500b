// Screens given a megabyte where a line is expected, each next to the same screen given an ordinary text (the
// floor), in the same run: the interface thread's processor time to draw an archive row with a 1 MB description,
// to open a public report's task with a 1 MB description, and the processor share of the task editor left open
// with a 1 MB title. Each figure is the median of several runs, each in a fresh process. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/huge_answers_bench [runs]
#include "bench_support.h"

#include "state/app_scope.h"
#include "support/memory_secure_store.h"
#include "ui/archive/archive_page.h"
#include "ui/public_report/public_report_widgets.h"
#include "ui/task_editor/task_editor.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace wb;

namespace {

QString textOf(const QString& kind)
{
    if (kind == QLatin1String("plain"))
        return QStringLiteral("Some notes about the work to be done.");
    QString text(1'000'000, QLatin1Char('W'));
    if (kind == QLatin1String("words"))
        for (qsizetype i = 9; i < text.size(); i += 10)
            text[i] = QLatin1Char(' ');
    return text;
}

struct Scope
{
    QTemporaryDir dir;
    test::FakeTimerSource timers;
    std::unique_ptr<AppScope> scope;

    Scope()
    {
        AppScope::Overrides o;
        o.dataDirectory = [this] { return dir.path(); };
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
        o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
        o.timers = &timers;
        scope = std::make_unique<AppScope>(o);
    }
};

Task taskWith(const QString& title, const QString& description)
{
    Task t;
    t.uuid = QStringLiteral("task-1");
    t.id = 1;
    t.number = 1;
    t.title = title;
    t.description = description;
    t.status = TaskStatus::done;
    t.createdAt = t.updatedAt = Instant::parse(QStringLiteral("2026-03-01T09:00:00Z"));
    t.archivedAt = t.createdAt;
    return t;
}

// Processor seconds of this thread's process while `work` runs and the window settles.
template <typename F> double cpuMsOf(F&& work)
{
    const double before = bench::cpuSeconds();
    work();
    QCoreApplication::processEvents();
    return (bench::cpuSeconds() - before) * 1000.0;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One measurement in this process; prints value=.
int measure(const QString& screen, const QString& kind)
{
    const QString text = textOf(kind);
    double value = 0;
    if (screen == QLatin1String("archive")) {
        // One row, drawn: the archive shows its rows this way, each in a card of the list.
        Scope s;
        value = cpuMsOf([&] {
            ArchiveRow row(*s.scope, taskWith(QStringLiteral("A task"), text));
            row.resize(900, row.sizeHint().height());
            row.show();
            QCoreApplication::processEvents();
            row.repaint();
        });
    } else if (screen == QLatin1String("report")) {
        Json task{{"id", 1},
                  {"title", "A task"},
                  {"number", 1},
                  {"project_code", "WEB"},
                  {"description", text.toStdString()},
                  {"urgency", 1},
                  {"total_seconds", 3600},
                  {"earnings", 50},
                  {"entries", Json::array()}};
        const PublicReportTask record = PublicReportTask::fromJson(task);
        public_report::PublicTaskCard card(record);
        card.resize(900, card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        // From the tap to the opened task drawn.
        value = cpuMsOf([&] {
            card.setExpanded(true);
            card.resize(900, card.sizeHint().height());
            QCoreApplication::processEvents();
            card.repaint();
        });
    } else if (screen == QLatin1String("editor")) {
        Scope s;
        TaskEditor editor(*s.scope, taskWith(text, QString()), std::nullopt);
        editor.resize(720, 760);
        editor.show();
        editor.activateWindow();
        if (auto* title = editor.findChild<QLineEdit*>(QStringLiteral("taskEditorTitle")))
            title->setFocus();
        idleFor(1000);
        // Percent of a core over a few seconds of the open editor left alone, its field's cursor blinking.
        constexpr int kIdleMs = 4000;
        value = cpuMsOf([] { idleFor(kIdleMs); }) / kIdleMs * 100.0;
    }
    std::printf("value=%.3f\n", value);
    return 0;
}

double medianOf(const QString& screen, const QString& kind, int runs)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(bench::childValue(bench::runChild({QStringLiteral("--measure"), screen, kind}), "value"));
    return bench::median(values);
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
        return measure(args[2], args[3]);
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;

    struct Row
    {
        const char* screen;
        const char* what;
        const char* unit;
        double goal;
    };
    const Row rows[] = {
        {"archive", "archive row drawn, description", "ms of processor", 200},
        {"report", "public report task opened, description", "ms of processor", 200},
        {"editor", "task editor left open, title", "% of a core", 1},
    };
    for (const Row& r : rows) {
        const double floor = medianOf(QString::fromLatin1(r.screen), QStringLiteral("plain"), runs);
        const double word = medianOf(QString::fromLatin1(r.screen), QStringLiteral("word"), runs);
        const double words = medianOf(QString::fromLatin1(r.screen), QStringLiteral("words"), runs);
        std::printf("%s: ordinary (floor) %8.2f, 1 MB in one word %8.2f, 1 MB in words %8.2f %s (goal < %.0f)\n",
                    r.what, floor, word, words, r.unit, r.goal);
    }
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
