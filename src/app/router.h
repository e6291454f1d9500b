#pragma once

#include "app/app_library.h"

#include <QString>

namespace wb {

// The screens a route name can open; the shell maps each to its page.
enum class RouteScreen
{
    board,
    registration,
    verifyEmail,
    forgotPassword,
    resetPassword,
    survey,
    surveyResults,
    reports,
    archive,
    settings,
    profile,
    documents,
    admin,
    publicReport,
};

struct RouteMatch
{
    RouteScreen screen = RouteScreen::board;
    // The query's "token" for verifyEmail and resetPassword, the decoded rest of the path for publicReport;
    // empty for every other screen.
    QString token;
    // Whether the screen is shown only to a signed-in user.
    bool gated = true;

    bool operator==(const RouteMatch&) const = default;
};

// Which screen a route name such as "/reports" or "/verify-email?token=abc" opens. The path is compared exactly
// and case-sensitively; an empty name is "/", and every unknown path opens the board.
RouteMatch resolveRoute(const QString& name);

} // namespace wb
