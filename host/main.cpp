#include "command_line.h"
#include "idle_channel.h"
#include "idle_source.h"
#include "native_services.h"
#include "quit_on_signal.h"

#include "app/app_library.h"
#include "platform/app_paths.h"
#include "platform/host_calls.h"
#include "platform/single_instance.h"
#include "platform/session_bus.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMainWindow>

#include <exception>
#include <memory>

namespace {

// Everything the library relies on is in place before its entry point runs: the native services, then the
// idle channel (with or without a handler), then the library, then the window is shown.
QCoro::Task<> startHost(QMainWindow& window, QStringList arguments, wb::SingleInstance* instance)
{
    try {
        wb::registerNativeServices();
        auto opening = wb::IdleChannel::open(wb::HostCallRegistry::instance(),
                                             std::make_shared<wb::IdleSourceChain>(wb::platformIdleSources()));
        co_await opening;
        wb::HostServices services;
        services.window = &window;
        services.arguments = std::move(arguments);
        services.channels = &wb::HostCallRegistry::instance();
        services.instance = instance;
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

    // --help and --version answer on the terminal and need no display.
    if (const auto status = wb::answerInformationOptions(argc, argv))
        return *status;

    QApplication app(argc, argv);
    // The installed icon theme's when there is one (it may draw the size asked for), else the program's own copy.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.workbloom"), QIcon(QStringLiteral(":/workbloom/app.workbloom.svg"))));
    wb::quitOnTerminationSignals(&app);

    // QApplication has already taken its own options ("-platform", …) out of the arguments.
    const QStringList arguments = QApplication::arguments().mid(1);

    // Before anything opens the data folder: a second program on it would send every queued change again.
    wb::SingleInstance::Claim claim = wb::SingleInstance::claim(wb::dataDirectory(), arguments);
    switch (claim.outcome) {
    case wb::SingleInstance::Outcome::handedOver:
        qInfo().noquote() << "Workbloom already runs with this data folder and has taken over this start";
        return 0;
    case wb::SingleInstance::Outcome::unreachable:
        qCritical().noquote() << "Workbloom already runs with this data folder but does not answer:" << claim.detail;
        return 1;
    case wb::SingleInstance::Outcome::unlocked:
        qWarning().noquote() << "The data folder could not be locked; starting anyway:" << claim.detail;
        break;
    case wb::SingleInstance::Outcome::first:
        break;
    }

    QMainWindow window;
    auto starting = startHost(window, arguments, claim.instance.get());
    const int status = QApplication::exec();

    // The idle sources hold bus connections; let them go while the application still exists.
    wb::HostCallRegistry::instance().setHandler(wb::kIdleChannelName, {});
    return status;
}
