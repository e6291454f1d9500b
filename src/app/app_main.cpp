#include "app/app_library.h"

#include "platform/app_config.h"

#include <QLabel>
#include <QMainWindow>

namespace wb {

QWidget* startApp(const HostServices& services)
{
    // Placeholder root until the shell lands: keeps the host program buildable and runnable.
    AppConfig::applyCommandLine(services.arguments);
    auto* root = new QLabel(QStringLiteral("Workbloom"));
    if (services.window)
        services.window->setCentralWidget(root);
    return root;
}

} // namespace wb
