// The idle warning over a plain page: as it opens (01:00) and in its last ten seconds (danger colour).

#include "snapshot_registry.h"

#include "data/app_db.h"
#include "data/store.h"
#include "models/clock.h"
#include "platform/async.h"
#include "platform/host_calls.h"
#include "state/idle_detector.h"
#include "app/idle_warning_host.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace idle_snapshots {

// Never written to; the detector only needs a store to exist.
Store& snapshotStore()
{
    static auto* db = new AppDb([] { return QString(); });
    static auto* store = new Store(*db);
    return *store;
}

HostCallRegistry& idleHost()
{
    // The registry is static and its handler is installed once, through the static bool
    // initialised on the first call.
    static HostCallRegistry registry;
    static const bool ready = [] {
        registry.setHandler(kIdleChannelName,
                            [](HostCall) -> QCoro::Task<HostAnswer> { co_return HostAnswer::success(300.0); });
        return true;
    }();
    (void)ready;
    return registry;
}

QWidget* plainPage()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Board"));
    QFont f = heading->font();
    f.setPixelSize(24);
    f.setWeight(QFont::Bold);
    heading->setFont(f);
    col->addWidget(heading);
    col->addWidget(new QLabel(QStringLiteral("Logo redesign — 01:12:40")));
    col->addWidget(new QLabel(QStringLiteral("Invoice March — 00:20:05")));
    auto* button = new QPushButton(QStringLiteral("New task"));
    button->setProperty("kind", QStringLiteral("filled"));
    col->addWidget(button, 0, Qt::AlignLeft);
    col->addStretch(1);
    return page;
}

// Raises a warning 5 idle minutes after 09:05 local time, then lets secondsGone of the countdown pass.
QWidget* warningOverPage(int secondsGone)
{
    // Today's date at 09:10 local time, so the rendered clock times do not depend on the machine's
    // zone.
    const QDateTime nine = QDateTime(QDate::currentDate(), QTime(9, 10), Qt::LocalTime);
    Instant now = Instant::fromDateTime(nine);
    // The lambda captures now by reference, so changing now moves the clock. The source must be
    // cleared before this function returns, because now is a local variable.
    Clock::setSource([&now] { return now; });

    auto* detector = new IdleDetector(snapshotStore(), {}, HostCalls(kIdleChannelName, idleHost()));
    Task task;
    task.uuid = QStringLiteral("snapshot");
    task.status = TaskStatus::inProgress;
    detector->setActiveTask(task);
    // The first tick runs at 09:10; the second runs secondsGone later, for example 51 seconds for
    // the danger entry. detach starts each tick without awaiting it.
    detach(detector->tick());
    if (secondsGone > 0) {
        now = now.plusSeconds(secondsGone);
        detach(detector->tick());
    }
    Clock::setSource({});

    auto* host = new IdleWarningHost(detector, plainPage());
    // Parenting the detector to the host deletes it together with the host.
    detector->setParent(host);
    return host;
}

QImage render(QWidget* widget)
{
    widget->resize(900, 600);
    widget->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return widget->grab().toImage();
}

const bool registered = [] {
    add({QStringLiteral("idle_warning"), [] { return warningOverPage(0); }, render});
    add({QStringLiteral("idle_warning_danger"), [] { return warningOverPage(51); }, render});
    return true;
}();

} // namespace idle_snapshots
} // namespace wb::snapshot
