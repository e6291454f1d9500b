// Small helpers the screen benchmarks share: memory and processor readings, a seeded database, one measurement
// per child process (so the memory of one size does not hide in the next) and medians.
#pragma once

#include "data/app_db.h"
#include "support/fake_timers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace wb::bench {

inline long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

template <typename T> QCoro::Task<> finish(QCoro::Task<T> step, QEventLoop& loop, bool& done)
{
    co_await std::move(step);
    done = true;
    loop.quit();
}

// Waits for a database step, running the event loop meanwhile.
template <typename T> void wait(QCoro::Task<T> step)
{
    QEventLoop loop;
    bool done = false;
    auto waiter = finish(std::move(step), loop, done);
    if (!done)
        loop.exec();
}

// Five clients, twenty projects and `count` tasks of ordinary length; every third task has a description.
// With `archived`, every task is archived (one minute apart, newest last); otherwise the first one runs.
inline void seedTasks(AppDb& db, int count, bool archived)
{
    test::spin(1);
    wait(db.transaction([count, archived](AppDbTxn& txn) {
        const Instant base = Instant::parse(QStringLiteral("2026-03-01T09:00:00Z"));
        for (int c = 0; c < 5; ++c) {
            Employer e;
            e.uuid = QStringLiteral("client-%1").arg(c);
            e.name = QStringLiteral("Client %1").arg(c);
            e.hourlyRate = 40 + 10 * c;
            e.color = QStringLiteral("#3366aa");
            e.createdAt = e.updatedAt = base;
            txn.upsertEmployer(e);
        }
        for (int p = 0; p < 20; ++p) {
            Project pr;
            pr.uuid = QStringLiteral("project-%1").arg(p);
            pr.employerUuid = QStringLiteral("client-%1").arg(p % 5);
            pr.name = QStringLiteral("Project %1").arg(p);
            pr.color = QStringLiteral("#aa6633");
            pr.code = QStringLiteral("P%1").arg(p);
            pr.createdAt = pr.updatedAt = base;
            txn.upsertProject(pr);
        }
        for (int i = 0; i < count; ++i) {
            Task t;
            t.uuid = QStringLiteral("task-%1").arg(i);
            t.id = i + 1;
            t.number = i + 1;
            t.title = QStringLiteral("Task number %1 with a title of ordinary length").arg(i);
            t.description = i % 3 ? QString() : QStringLiteral("Some notes about the work to be done.");
            t.status = i == 0 ? TaskStatus::inProgress : (i % 3 == 1 ? TaskStatus::done : TaskStatus::todo);
            t.employerUuid = QStringLiteral("client-%1").arg(i % 5);
            t.projectUuid = QStringLiteral("project-%1").arg(i % 20);
            t.projectName = QStringLiteral("Project %1").arg(i % 20);
            t.projectCode = QStringLiteral("P%1").arg(i % 20);
            t.projectColor = QStringLiteral("#aa6633");
            t.createdAt = t.updatedAt = base.plusSeconds(i);
            t.totalSeconds = 60.0 * i;
            if (archived) {
                t.status = TaskStatus::done;
                t.archivedAt = base.plusSeconds(60 * i);
                if (i % 7 == 3)
                    t.paidAt = base.plusSeconds(60 * i);
            } else if (i == 0) {
                t.activeSince = base;
            }
            txn.upsertTask(t);
        }
    }));
}

// Runs this program again with `args` and returns what it printed; a measurement that needs a fresh process
// (memory, first-time costs) runs there.
inline QByteArray runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    return child.readAllStandardOutput();
}

// Reads the "name=value" pairs a child printed, one a line.
inline double childValue(const QByteArray& output, const char* name)
{
    const QByteArray prefix = QByteArray(name) + '=';
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toDouble();
    return -1;
}

} // namespace wb::bench
