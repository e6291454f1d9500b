/*
 * Maps route names to pages. A table from RouteScreen to page factory, filled by registerPage and
 * by registerBuiltInPages, decides which widget each screen gets, and screens with no usable
 * factory get a placeholder. onGenerateRoute resolves the name and builds the page. Gated screens
 * are wrapped in an AuthGate that builds the real screen later through a lambda. Each page is
 * tagged with its route name and, where there is one, a title key. Factories must be registered
 * before routes are generated, or those screens open the placeholder.
 */
#include "app/routes.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "state/app_scope.h"
#include "ui/auth/forgot_password_page.h"
#include "ui/auth/register_page.h"
#include "ui/auth/reset_password_page.h"
#include "ui/auth/verify_email_page.h"
#include "ui/account/profile_page.h"
#include "ui/admin/admin_page.h"
#include "ui/archive/archive_page.h"
#include "ui/auth/auth_gate.h"
#include "ui/board/board_page.h"
#include "ui/documents/documents_page.h"
#include "ui/auth/login_page.h"
#include "ui/public_report/public_report_page.h"
#include "ui/reports/reports_page.h"
#include "ui/settings/settings_page.h"
#include "ui/kit/shell.h"
#include "ui/survey/survey_page.h"
#include "ui/survey/survey_results_page.h"
#include "ui/kit/back_button.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include <map>

namespace wb {

namespace {

// A function-local static is built on first use, so registrations made from any point, tests
// included, always find a constructed table.
std::map<RouteScreen, PageFactory>& pages()
{
    static std::map<RouteScreen, PageFactory> table;
    return table;
}

// Stands in for a screen that is not part of this build yet.
QWidget* placeholderPage(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 14, 32, 32);
    column->setSpacing(16);
    // The way back to the screen it was opened from, as on every screen opened over another.
    auto* bar = new QHBoxLayout;
    bar->addWidget(new BackButton(page));
    bar->addStretch(1);
    column->addLayout(bar);
    column->addStretch(1);
    column->addWidget(new BrandLogo(32, 24), 0, Qt::AlignHCenter);
    // Shows the route name as it was asked for, query included, e.g. "/survey?x=1".
    auto* label = new QLabel(name);
    label->setObjectName(QStringLiteral("placeholderRoute"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

// The title of each screen the way back can lead to; the rest are left unnamed there.
QString screenTitleKey(RouteScreen screen)
{
    switch (screen) {
    case RouteScreen::board:
        return QStringLiteral("nav.board");
    case RouteScreen::reports:
        return QStringLiteral("nav.reports");
    case RouteScreen::archive:
        return QStringLiteral("archive.title");
    case RouteScreen::settings:
        return QStringLiteral("nav.settings");
    case RouteScreen::profile:
        return QStringLiteral("nav.profile");
    case RouteScreen::documents:
        return QStringLiteral("nav.documents");
    case RouteScreen::admin:
        return QStringLiteral("nav.admin");
    case RouteScreen::registration:
    case RouteScreen::verifyEmail:
    case RouteScreen::forgotPassword:
    case RouteScreen::resetPassword:
    case RouteScreen::survey:
    case RouteScreen::surveyResults:
    case RouteScreen::publicReport:
        break;
    }
    // An empty key makes onGenerateRoute leave the page's title property unset.
    return {};
}

QWidget* screenPage(AppScope& scope, const RouteMatch& match, const QString& name)
{
    // find() rather than operator[] so a lookup never inserts an entry; an entry holding an empty
    // factory also falls through to the placeholder.
    const auto it = pages().find(match.screen);
    if (it != pages().end() && it->second)
        return it->second(scope, match);
    return placeholderPage(name);
}

} // namespace

void registerPage(RouteScreen screen, PageFactory factory)
{
    // Replaces any earlier factory for the screen; an empty one is stored too, and hasPage then
    // counts the screen as present.
    pages()[screen] = std::move(factory);
}

void registerPage(RouteScreen screen, SimplePageFactory factory)
{
    // An empty simple factory removes the entry instead, because a wrapper around it would itself
    // be non-empty and be called as a real factory.
    if (!factory) {
        unregisterPage(screen);
        return;
    }
    registerPage(screen,
                 PageFactory([f = std::move(factory)](AppScope& scope, const RouteMatch&) { return f(scope); }));
}

void unregisterPage(RouteScreen screen)
{
    pages().erase(screen);
}

bool hasPage(RouteScreen screen)
{
    // A map holds each key at most once, so this is 0 or 1.
    return pages().count(screen) > 0;
}

void registerBuiltInPages()
{
    // Each screen of this library adds its page here once it exists; the rest open the placeholder. What was
    // registered before (tests) stays.
    if (!hasPage(RouteScreen::board))
        registerPage(RouteScreen::board, [](AppScope& scope) { return new BoardPage(scope); });
    if (!hasPage(RouteScreen::archive))
        registerPage(RouteScreen::archive, [](AppScope& scope) { return new ArchivePage(scope); });
    if (!hasPage(RouteScreen::reports))
        registerPage(RouteScreen::reports, [](AppScope& scope) { return new ReportsPage(scope); });
    if (!hasPage(RouteScreen::settings))
        registerPage(RouteScreen::settings, [](AppScope& scope) { return new SettingsPage(scope); });
    if (!hasPage(RouteScreen::documents))
        registerPage(RouteScreen::documents, [](AppScope& scope) { return new DocumentsPage(scope); });
    if (!hasPage(RouteScreen::profile))
        registerPage(RouteScreen::profile, [](AppScope& scope) { return new ProfilePage(scope); });
    if (!hasPage(RouteScreen::admin))
        registerPage(RouteScreen::admin, [](AppScope& scope) { return new AdminPage(scope); });
    // The public report page takes the token resolveRoute decoded from the path after "/report/".
    if (!hasPage(RouteScreen::publicReport))
        registerPage(RouteScreen::publicReport, PageFactory([](AppScope& scope, const RouteMatch& match) {
                         return new PublicReportPage(scope, match.token);
                     }));
    if (!hasPage(RouteScreen::registration))
        registerPage(RouteScreen::registration, [](AppScope& scope) { return new RegisterPage(scope); });
    if (!hasPage(RouteScreen::verifyEmail))
        registerPage(RouteScreen::verifyEmail, PageFactory([](AppScope& scope, const RouteMatch& match) {
                         return new VerifyEmailPage(scope, match.token);
                     }));
    if (!hasPage(RouteScreen::forgotPassword))
        registerPage(RouteScreen::forgotPassword, [](AppScope& scope) { return new ForgotPasswordPage(scope); });
    if (!hasPage(RouteScreen::resetPassword))
        registerPage(RouteScreen::resetPassword, PageFactory([](AppScope& scope, const RouteMatch& match) {
                         return new ResetPasswordPage(scope, match.token);
                     }));
    if (!hasPage(RouteScreen::survey))
        registerPage(RouteScreen::survey, [](AppScope& scope) { return new SurveyPage(scope); });
    if (!hasPage(RouteScreen::surveyResults))
        registerPage(RouteScreen::surveyResults, [](AppScope& scope) { return new SurveyResultsPage(scope); });
}

QString routeNameOf(const QWidget* page)
{
    return page ? page->property(kRouteNameProperty).toString() : QString();
}

QWidget* onGenerateRoute(AppScope& scope, const QString& name)
{
    // An empty name becomes "/" both for matching and for the stored property, so a generated page
    // never carries an empty route name.
    const QString routeName = name.isEmpty() ? QStringLiteral("/") : name;
    const RouteMatch match = resolveRoute(routeName);
    QWidget* page = nullptr;
    if (match.gated) {
        // match and routeName are copied into the lambda and scope is held by reference, so the
        // scope must outlive the gate; the screen is built only when the gate calls it.
        page = new AuthGate(scope, [&scope, match, routeName] { return screenPage(scope, match, routeName); });
    } else {
        page = screenPage(scope, match, routeName);
    }
    // Set on the outer widget, so for a gated screen routeNameOf reads the gate, not the screen
    // inside it.
    page->setProperty(kRouteNameProperty, routeName);
    // E.g. "/reports" resolves to reports and gets "nav.reports"; "/survey" gets no title
    // property.
    if (const QString title = screenTitleKey(match.screen); !title.isEmpty())
        page->setProperty(kScreenTitleKeyProperty, title);
    return page;
}

QList<QWidget*> onGenerateInitialRoutes(AppScope& scope, const QString& name)
{
    // The initial stack is always this one page, which the root view then pushes.
    return {onGenerateRoute(scope, name)};
}

} // namespace wb
