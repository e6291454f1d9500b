#include "app/app_library.h"

#include "app/root_view.h"
#include "ui/style/theme.h"
#include "l10n/l10n.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "platform/single_instance.h"
#include "platform/window_setup.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "app/qt_window_controller.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>
#include <memory>

namespace wb {

namespace {

Q_LOGGING_CATEGORY(lcApp, "wb.app")

std::terminate_handler& previousTerminate()
{
    static std::terminate_handler handler = nullptr;
    return handler;
}

// An exception thrown from a slot or event handler unwinds out of the event loop, which Qt does not survive;
// the library cannot replace QApplication::notify (the host owns the application object), so it prints such
// an error the same way before the default handling ends the process.
[[noreturn]] void terminateWithReport()
{
    if (auto current = std::current_exception())
        printUncaught(current);
    if (previousTerminate())
        previousTerminate()();
    std::abort();
}

void installLastResortHook()
{
    setUncaughtHandler(printUncaught);
    static const bool installed = [] {
        previousTerminate() = std::set_terminate(terminateWithReport);
        return true;
    }();
    (void)installed;
}

// The start route: the first argument that is not an option ("-", or one that follows "--", is not a route).
QString startRoute(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (!arg.startsWith(QLatin1Char('-')))
            return arg;
    }
    return QStringLiteral("/");
}

Brightness paletteBrightness(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

// What the host's window holds: the root view once the preferences are open, and everything the root view
// leans on, which must outlive it.
class AppRoot : public QWidget
{
public:
    AppRoot(const HostServices& services, QString route)
        : m_route(std::move(route)), m_channels(services.channels), m_system(paletteBrightness(QApplication::palette()))
    {
        setObjectName(QStringLiteral("workbloomRoot"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        if (services.window) {
            m_window = std::make_unique<QtWindowController>(services.window);
            m_screens = std::make_unique<QtScreenGeometry>();
            // The window settles in the background; nobody waits for it.
            detach(initWindow(*m_window, *m_screens, printUncaught));
        }
        detach(start());
    }

    // A later start on the same data folder handed over its arguments: the window comes to the front and opens
    // their start route, or, before the root view exists, starts with it.
    void openHandedOver(const QStringList& arguments)
    {
        QStringList withProgram = arguments;
        withProgram.prepend(QString());
        QStringList rest = AppConfig::withoutOptions(withProgram);
        rest.removeFirst();
        const QString route = startRoute(rest);
        // Only the path: a query may carry a one-time token.
        qCInfo(lcApp).noquote() << "A later start handed over the route" << route.section(QLatin1Char('?'), 0, 0);
        if (m_window) {
            m_window->show();
            m_window->focus();
        }
        // The board is the bottom of every stack, so "/" only brings the window up.
        if (route == QStringLiteral("/"))
            return;
        if (!m_app)
            m_route = route;
        else
            m_app->pushNamed(route);
    }

    ~AppRoot() override
    {
        delete m_app;
        if (AppScope::current() == m_scope.get())
            AppScope::setCurrent(nullptr);
        m_scope.reset();
    }

private:
    QCoro::Task<> start()
    {
        QPointer<AppRoot> self(this);
        auto opening = PrefsStore::open([] { return systemLanguage(); });
        PrefsStore opened = co_await std::move(opening);
        if (!self)
            co_return;
        AppScope::Overrides overrides;
        overrides.prefsStore = [opened] { return std::make_unique<PrefsStore>(opened); };
        m_scope = std::make_unique<AppScope>(std::move(overrides));
        AppScope::setCurrent(m_scope.get());

        RootView::Options options;
        options.channels = m_channels;
        options.window = m_window.get();
        options.initialRoute = m_route;
        options.systemBrightness = m_system;
        m_app = new RootView(*m_scope, options, this);
        m_layout->addWidget(m_app);
        m_app->show();
    }

    QString m_route;
    HostCallRegistry* m_channels;
    Brightness m_system;
    QVBoxLayout* m_layout;
    std::unique_ptr<QtWindowController> m_window;
    std::unique_ptr<QtScreenGeometry> m_screens;
    std::unique_ptr<AppScope> m_scope;
    QPointer<RootView> m_app;
};

} // namespace

QWidget* startApp(const HostServices& services)
{
    installLastResortHook();
    // The command line reader expects the program's name first.
    QStringList arguments = services.arguments;
    arguments.prepend(QString());
    QStringList rest = AppConfig::applyCommandLine(arguments);
    rest.removeFirst();

    auto* root = new AppRoot(services, startRoute(rest));
    if (services.window)
        services.window->setCentralWidget(root);
    if (services.instance) {
        QPointer<AppRoot> guarded(root);
        services.instance->setReceiver([guarded](const QStringList& arguments) {
            if (guarded)
                guarded->openHandedOver(arguments);
        });
    }
    return root;
}

} // namespace wb
