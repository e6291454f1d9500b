/*
 * Checks startApp end to end: the root widget becomes the window's central widget, and the
 * --api-url argument sets the API base URL. The remaining argument becomes the start route, and
 * the window title is set. It then checks that reportUncaught writes a single log message,
 * starting with "Uncaught: " and the exception text, with a trace after the line break. Messages
 * are caught by temporarily installing capture as Qt's message handler.
 */
#include "app/app_library.h"

#include "app/root_view.h"
#include "app/routes.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace wb;
using wb::test::waitUntil;

namespace app_main_test {

// Messages are collected only while this points at a vector, so anything logged outside that
// window is dropped.
std::vector<QString>* g_lines = nullptr;
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_lines)
        g_lines->push_back(text);
}

class EnvVar
{
public:
    // The variable is set for the object's lifetime and unset on destruction, not restored to any
    // earlier value.
    EnvVar(const char* name, const QString& value) : m_name(name) { qputenv(name, value.toUtf8()); }
    ~EnvVar() { qunsetenv(m_name); }

private:
    const char* m_name;
};

TEST(AppMainTest, StartsTheRootViewAtTheStartRouteAndInstallsTheLastResortHook)
{
    test::TempDir dir;
    // The app's data directory points into a temporary directory, so the start writes nothing
    // outside it.
    EnvVar data("WORKBLOOM_DATA_DIR", dir.path());
    QMainWindow window;
    HostServices services;
    services.window = &window;
    // The last argument is kept percent-encoded: the route name must come back exactly as given.
    services.arguments = {QStringLiteral("--api-url"), QStringLiteral("http://127.0.0.1:9/api"),
                          QStringLiteral("/report/abc%20def")};
    QWidget* root = startApp(services);
    EXPECT_EQ(window.centralWidget(), root);
    EXPECT_EQ(AppConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:9/api"));

    ASSERT_TRUE(waitUntil([&] { return root->findChild<RootView*>() != nullptr; }));
    RootView* app = root->findChild<RootView*>();
    EXPECT_EQ(AppScope::current() != nullptr, true);
    ASSERT_EQ(app->routeDepth(), 1);
    EXPECT_EQ(routeNameOf(app->topPage()), QStringLiteral("/report/abc%20def"));
    ASSERT_TRUE(waitUntil([&] { return window.windowTitle() == QStringLiteral("Workbloom"); }));

    std::vector<QString> lines;
    g_lines = &lines;
    // The handler is swapped only around reportUncaught, and the previous one is put back right
    // after.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    reportUncaught(std::make_exception_ptr(std::runtime_error("boom")));
    qInstallMessageHandler(previous);
    g_lines = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Uncaught: boom\n"))) << lines[0].toStdString();
    // A trace follows the line break.
    EXPECT_GT(lines[0].size(), QStringLiteral("Uncaught: boom\n").size());

    // Undoes the global state the start left behind: the central widget, the uncaught handler and
    // the API URL override.
    window.setCentralWidget(nullptr);
    setUncaughtHandler({});
    AppConfig::resetOverride();
}

} // namespace app_main_test
