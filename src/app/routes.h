#pragma once

#include "app/app_library.h"
#include "app/router.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace wb {

class AppScope;

// Builds the page of one screen. The match carries the route's token for the screens that take one.
using PageFactory = std::function<QWidget*(AppScope& scope, const RouteMatch& match)>;
using SimplePageFactory = std::function<QWidget*(AppScope& scope)>;

// Screens register their page here, e.g.
//     registerPage(RouteScreen::board, [](AppScope& s) { return new BoardPage(s, nullptr); });
// A screen without a registered page opens a plain placeholder page, behind the sign-in gate exactly when the
// screen itself would be.
void registerPage(RouteScreen screen, PageFactory factory);
void registerPage(RouteScreen screen, SimplePageFactory factory);
// Forgets a screen's page again (tests).
void unregisterPage(RouteScreen screen);
bool hasPage(RouteScreen screen);

// The pages of this library's own screens; called once by the root view before the first route opens.
void registerBuiltInPages();

// The name of the route a page was opened for (the dynamic property "wbRoute" of the page).
inline constexpr const char* kRouteNameProperty = "wbRoute";
QString routeNameOf(const QWidget* page);

// The page for a route name: the screen's page, given to a new AuthGate when the screen needs an account.
// The caller owns the page.
QWidget* onGenerateRoute(AppScope& scope, const QString& name);
// The pages to start with for the start route: exactly one, the page of that name.
QList<QWidget*> onGenerateInitialRoutes(AppScope& scope, const QString& name);

} // namespace wb
