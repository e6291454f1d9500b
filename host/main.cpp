#include "idle_channel.h"
#include "idle_source.h"
#include "native_services.h"
#include "quit_on_signal.h"

#include "app/app_library.h"
#include "platform/method_channel.h"
#include "platform/session_bus.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>

#include <exception>
#include <memory>

namespace {

// Everything the library relies on is in place before its entry point runs: the native services, then the
// idle channel (with or without a handler), then the library, then the window is shown.
QCoro::Task<> startHost(QMainWindow& window, QStringList arguments)
{
    try {
        wb::registerNativeServices();
        auto opening = wb::IdleChannel::open(wb::MethodChannelRegistry::instance(),
                                             std::make_shared<wb::IdleSourceChain>(wb::platformIdleSources()));
        co_await opening;
        wb::HostServices services;
        services.window = &window;
        services.arguments = std::move(arguments);
        services.channels = &wb::MethodChannelRegistry::instance();
        wb::startApp(services);
        window.show();
    } catch (const std::exception& e) {
        qCritical().noquote() << "Workbloom could not start:" << e.what();
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt or anything else starts a thread.
    wb::shareThreadArenas();
    // Before Qt's own D-Bus users (accessibility, the platform theme) look for a bus.
    wb::neverLaunchASessionBus();

    // The organisation and name place the data under ~/.local/share/workbloom/workbloom and the settings under
    // ~/.config/workbloom/workbloom.conf; the desktop file name is the id Wayland compositors and docks match.
    QApplication::setOrganizationName(QStringLiteral("workbloom"));
    QApplication::setOrganizationDomain(QStringLiteral("workbloom.app"));
    QApplication::setApplicationName(QStringLiteral("workbloom"));
    QApplication::setApplicationDisplayName(QStringLiteral("Workbloom"));
    QApplication::setApplicationVersion(QString::fromLatin1(wb::appLibraryVersion()));
    QApplication::setDesktopFileName(QStringLiteral("app.workbloom"));

    QApplication app(argc, argv);
    wb::quitOnTerminationSignals(&app);

    QMainWindow window;
    // QApplication has already taken its own options ("-platform", …) out of the arguments.
    auto starting = startHost(window, QApplication::arguments().mid(1));
    const int status = QApplication::exec();

    // The idle sources hold bus connections; let them go while the application still exists.
    wb::MethodChannelRegistry::instance().setHandler(wb::kIdleChannelName, {});
    return status;
}
