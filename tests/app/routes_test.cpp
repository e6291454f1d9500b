/*
 * Tests the route table behind onGenerateRoute: which page factory a route name reaches, whether
 * that page is wrapped in an AuthGate, and what routeNameOf reports for it. The fixture registers
 * a QLabel factory for every RouteScreen, so a built page shows the chosen screen in its object
 * name and the resolved token in its text. The destructor removes those factories again. Some
 * tests swap one label for the real page through registerBuiltInPages. Others sign in through
 * test::ShellScope first and wait until the auth state reports loggedIn before building pages.
 */
#include "app/routes.h"

#include "state/auth_notifier.h"
#include "support/shell_scope.h"
#include "ui/auth/auth_gate.h"
#include "ui/auth/login_page.h"
#include "ui/public_report/public_report_page.h"
#include "ui/reports/reports_page.h"
#include "ui/settings/settings_page.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;
using wb::test::waitUntil;

namespace routes_test {

// Every screen gets a page that names its screen and token, so a test sees what the table chose.
class RoutesTest : public ::testing::Test
{
protected:
    // Every screen the fixture covers; the constructor and destructor walk the same list, so
    // registration and removal stay paired.
    static constexpr RouteScreen kAll[] = {
        RouteScreen::board,         RouteScreen::registration, RouteScreen::verifyEmail,   RouteScreen::forgotPassword,
        RouteScreen::resetPassword, RouteScreen::survey,       RouteScreen::surveyResults, RouteScreen::reports,
        RouteScreen::archive,       RouteScreen::settings,     RouteScreen::profile,       RouteScreen::documents,
        RouteScreen::admin,         RouteScreen::publicReport,
    };

    RoutesTest()
    {
        for (RouteScreen screen : kAll) {
            // The screen is captured by value, so each factory stamps its own screen number rather
            // than the loop variable's last value.
            registerPage(screen, [screen](AppScope&, const RouteMatch& match) {
                // The label text is the match token, which lets a test read back what the route
                // resolution decoded.
                auto* page = new QLabel(match.token);
                page->setObjectName(QStringLiteral("screen%1").arg(static_cast<int>(screen)));
                return page;
            });
        }
    }
    // registerPage and unregisterPage take no scope, so the labels are removed here to keep them
    // from outliving the test.
    ~RoutesTest() override
    {
        for (RouteScreen screen : kAll)
            unregisterPage(screen);
    }

    // Supplies each test's AppScope through make(), either with no token or with one issued by its
    // fake auth service.
    test::ShellScope env;
};

// Must build the same text as the factory's setObjectName, since tests compare the two.
QString nameOf(RouteScreen screen)
{
    return QStringLiteral("screen%1").arg(static_cast<int>(screen));
}

TEST_F(RoutesTest, EachNameReachesItsScreenBehindTheGateExactlyWhenItNeedsAnAccount)
{
    // Signing in first and waiting for loggedIn lets gated pages be checked through the gate's
    // child.
    AppScope& scope = env.make(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return scope.auth().value().loggedIn; }));

    struct Case
    {
        const char* route;
        RouteScreen screen;
        bool gated;
        const char* token;
    };
    // The empty name goes to the board like '/'. Names that match no route exactly, including ones
    // that differ only in case, fall back to the gated board.
    const Case cases[] = {
        {"/", RouteScreen::board, true, ""},
        {"", RouteScreen::board, true, ""},
        {"/register", RouteScreen::registration, false, ""},
        {"/verify-email", RouteScreen::verifyEmail, false, ""},
        {"/verify-email?token=x&y=1", RouteScreen::verifyEmail, false, "x"},
        {"/forgot-password", RouteScreen::forgotPassword, false, ""},
        {"/reset-password?token=r1", RouteScreen::resetPassword, false, "r1"},
        {"/survey", RouteScreen::survey, false, ""},
        {"/survey/results", RouteScreen::surveyResults, true, ""},
        {"/reports", RouteScreen::reports, true, ""},
        {"/archive", RouteScreen::archive, true, ""},
        {"/settings", RouteScreen::settings, true, ""},
        {"/profile", RouteScreen::profile, true, ""},
        {"/documents", RouteScreen::documents, true, ""},
        {"/admin", RouteScreen::admin, true, ""},
        {"/report/abc%20def", RouteScreen::publicReport, false, "abc def"},
        {"/report/", RouteScreen::publicReport, false, ""},
        {"/report", RouteScreen::board, true, ""},
        {"/Reports", RouteScreen::board, true, ""},
        {"/reports/1", RouteScreen::board, true, ""},
        {"/nowhere", RouteScreen::board, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // The caller owns the returned page, so the unique_ptr frees it before the next row.
        std::unique_ptr<QWidget> page(onGenerateRoute(scope, QString::fromLatin1(c.route)));
        ASSERT_NE(page, nullptr);
        // routeNameOf reports the empty name as '/', so only that row expects a substituted name.
        // Every other row expects the name exactly as given, still percent-encoded.
        const QString route = *c.route ? QString::fromLatin1(c.route) : QStringLiteral("/");
        EXPECT_EQ(routeNameOf(page.get()), route);
        // A gated route returns the AuthGate itself with the screen's page as its child; an
        // ungated route returns the page directly.
        auto* gate = qobject_cast<AuthGate*>(page.get());
        EXPECT_EQ(gate != nullptr, c.gated);
        QWidget* screen = gate ? gate->child() : page.get();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->objectName(), nameOf(c.screen));
        // Works only because the fixture's pages are QLabels; for '/report/abc%20def' the label
        // reads 'abc def'.
        EXPECT_EQ(qobject_cast<QLabel*>(screen)->text(), QString::fromUtf8(c.token));
    }
}

TEST_F(RoutesTest, GuardedScreensShowTheLoginWhileNobodyIsSignedIn)
{
    // No token: the gate learns nobody is signed in only after the auth state settles, hence the
    // wait before checking for the login page.
    AppScope& scope = env.make();
    std::unique_ptr<QWidget> reports(onGenerateRoute(scope, QStringLiteral("/reports")));
    std::unique_ptr<QWidget> report(onGenerateRoute(scope, QStringLiteral("/report/abc")));
    auto* gate = qobject_cast<AuthGate*>(reports.get());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    EXPECT_NE(qobject_cast<LoginPage*>(gate->current()), nullptr);
    // The public report never asks anybody to sign in.
    EXPECT_EQ(report->objectName(), nameOf(RouteScreen::publicReport));
}

TEST_F(RoutesTest, TheBuiltInReportsRouteBuildsTheReportsScreen)
{
    AppScope& scope = env.make(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return scope.auth().value().loggedIn; }));
    // The fixture's label is removed first, so '/reports' resolves to the built-in page once
    // registerBuiltInPages runs.
    unregisterPage(RouteScreen::reports);
    registerBuiltInPages();
    std::unique_ptr<QWidget> page(onGenerateRoute(scope, QStringLiteral("/reports")));
    auto* gate = qobject_cast<AuthGate*>(page.get());
    ASSERT_NE(gate, nullptr);
    // The gate shows its child only after the signed-in state reaches it, so the test waits for
    // Showing::child before inspecting it.
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    EXPECT_NE(qobject_cast<ReportsPage*>(gate->child()), nullptr);
    EXPECT_EQ(routeNameOf(page.get()), QStringLiteral("/reports"));
}

TEST_F(RoutesTest, InitialRoutesAreExactlyThePageOfTheName)
{
    AppScope& scope = env.make();
    // The list holds exactly one page for a single route name, and the test owns it, hence
    // qDeleteAll.
    QList<QWidget*> pages = onGenerateInitialRoutes(scope, QStringLiteral("/reports"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(routeNameOf(pages[0]), QStringLiteral("/reports"));
    qDeleteAll(pages);
}

TEST_F(RoutesTest, UnregisteredScreensOpenAPlaceholderWithTheirOwnGating)
{
    AppScope& scope = env.make(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return scope.auth().value().loggedIn; }));
    // With no factory, a route still builds a page named placeholderPage. The gate around it
    // follows the route's own gating: survey stays ungated and settings stays behind the AuthGate.
    unregisterPage(RouteScreen::survey);
    unregisterPage(RouteScreen::settings);
    std::unique_ptr<QWidget> survey(onGenerateRoute(scope, QStringLiteral("/survey")));
    EXPECT_EQ(survey->objectName(), QStringLiteral("placeholderPage"));
    std::unique_ptr<QWidget> settings(onGenerateRoute(scope, QStringLiteral("/settings")));
    auto* gate = qobject_cast<AuthGate*>(settings.get());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->child()->objectName(), QStringLiteral("placeholderPage"));
}

TEST_F(RoutesTest, SettingsOpensTheSettingsScreenBehindTheGate)
{
    AppScope& scope = env.make(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return scope.auth().value().loggedIn; }));
    unregisterPage(RouteScreen::settings);
    registerBuiltInPages();
    std::unique_ptr<QWidget> page(onGenerateRoute(scope, QStringLiteral("/settings")));
    auto* gate = qobject_cast<AuthGate*>(page.get());
    ASSERT_NE(gate, nullptr);
    // Here the test waits only for the gate to have a child before checking its type.
    ASSERT_TRUE(waitUntil([&] { return gate->child() != nullptr; }));
    EXPECT_NE(qobject_cast<SettingsPage*>(gate->child()), nullptr);
}

TEST_F(RoutesTest, AReportLinkOpensThePublicReportPageWithItsDecodedTokenWithoutSignIn)
{
    // Nobody is signed in.
    AppScope& scope = env.make();
    unregisterPage(RouteScreen::publicReport);
    registerBuiltInPages();
    // The page receives the decoded token 'a/b', while routeNameOf keeps the name as it arrived,
    // still encoded.
    std::unique_ptr<QWidget> page(onGenerateRoute(scope, QStringLiteral("/report/a%2Fb")));
    EXPECT_EQ(qobject_cast<AuthGate*>(page.get()), nullptr);
    auto* report = qobject_cast<PublicReportPage*>(page.get());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->token(), QStringLiteral("a/b"));
    EXPECT_EQ(routeNameOf(page.get()), QStringLiteral("/report/a%2Fb"));
}

} // namespace routes_test
