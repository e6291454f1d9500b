/*
 * Checks resolveRoute, which turns a route name (a path with an optional query and fragment) into
 * a RouteMatch. A RouteMatch holds the screen, a token and whether the screen sits behind the
 * sign-in gate. Both tests feed a table of RouteCase rows through the same EXPECT_EQ, so a new
 * route or rule needs only a new row. The PrintTo overload above lets a failed comparison show all
 * three fields.
 */
#include "app/router.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace wb {

// Found by argument lookup, so failures show the match instead of its bytes.
void PrintTo(const RouteMatch& m, std::ostream* os)
{
    *os << "{screen " << static_cast<int>(m.screen) << ", token \"" << m.token.toStdString() << "\", gated " << m.gated
        << "}";
}

namespace router_test {

// One expected resolution: the route name fed in and the three fields the resulting RouteMatch
// must hold. An empty token is written as {}.
struct RouteCase
{
    QString name;
    RouteScreen screen;
    QString token;
    bool gated;
};

// Each named route resolves to its own screen. In this table only the account pages, the survey
// and the report link are ungated, and only the report link carries a token, taken from the path
// after '/report/'.
TEST(RouterTest, ResolvesEveryNamedRoute)
{
    const std::vector<RouteCase> cases = {
        {QStringLiteral("/"), RouteScreen::board, {}, true},
        {QStringLiteral("/register"), RouteScreen::registration, {}, false},
        {QStringLiteral("/verify-email"), RouteScreen::verifyEmail, {}, false},
        {QStringLiteral("/forgot-password"), RouteScreen::forgotPassword, {}, false},
        {QStringLiteral("/reset-password"), RouteScreen::resetPassword, {}, false},
        {QStringLiteral("/survey"), RouteScreen::survey, {}, false},
        {QStringLiteral("/survey/results"), RouteScreen::surveyResults, {}, true},
        {QStringLiteral("/reports"), RouteScreen::reports, {}, true},
        {QStringLiteral("/archive"), RouteScreen::archive, {}, true},
        {QStringLiteral("/settings"), RouteScreen::settings, {}, true},
        {QStringLiteral("/profile"), RouteScreen::profile, {}, true},
        {QStringLiteral("/documents"), RouteScreen::documents, {}, true},
        {QStringLiteral("/admin"), RouteScreen::admin, {}, true},
        {QStringLiteral("/report/abc"), RouteScreen::publicReport, QStringLiteral("abc"), false},
    };
    // Streaming the route name into the message tells which row failed, since every failure in the
    // loop reports the same line.
    for (const auto& c : cases)
        EXPECT_EQ(resolveRoute(c.name), (RouteMatch{c.screen, c.token, c.gated})) << c.name.toStdString();
}

// Boundary inputs grouped by the rule they pin down; each comment in the table heads the rows
// below it.
TEST(RouterTest, EdgeCases)
{
    // Worked example: '/report/abc?token=zzz#top' yields only 'abc', because the query and
    // fragment are cut before the rest is decoded. A lone '%' without hex digits, as in '100%',
    // stays literal rather than failing the route.
    const std::vector<RouteCase> cases = {
        // The report token is the percent-decoded rest of the path.
        {QStringLiteral("/report/abc%20def"), RouteScreen::publicReport, QStringLiteral("abc def"), false},
        {QStringLiteral("/report/a%2Fb"), RouteScreen::publicReport, QStringLiteral("a/b"), false},
        {QStringLiteral("/report/"), RouteScreen::publicReport, {}, false},
        {QStringLiteral("/report/a/b"), RouteScreen::publicReport, QStringLiteral("a/b"), false},
        {QStringLiteral("/report/%D1%82%D0%B5%D1%81%D1%82"), RouteScreen::publicReport, QStringLiteral("тест"), false},
        {QStringLiteral("/report/abc?token=zzz#top"), RouteScreen::publicReport, QStringLiteral("abc"), false},
        {QStringLiteral("/report/100%"), RouteScreen::publicReport, QStringLiteral("100%"), false},
        // Paths match exactly and case-sensitively; anything else is the board behind the gate.
        {QStringLiteral("/report"), RouteScreen::board, {}, true},
        {QStringLiteral("/Reports"), RouteScreen::board, {}, true},
        {QStringLiteral("/reports/1"), RouteScreen::board, {}, true},
        {QStringLiteral("/reports/"), RouteScreen::board, {}, true},
        {QStringLiteral("/Report/abc"), RouteScreen::board, {}, true},
        {QStringLiteral("reports"), RouteScreen::board, {}, true},
        {QStringLiteral("/unknown"), RouteScreen::board, {}, true},
        {QString(), RouteScreen::board, {}, true},
        {QStringLiteral(""), RouteScreen::board, {}, true},
        // The query plays no part in choosing the screen.
        {QStringLiteral("/reports?token=x"), RouteScreen::reports, {}, true},
        {QStringLiteral("/survey?x=1"), RouteScreen::survey, {}, false},
        {QStringLiteral("/?token=x"), RouteScreen::board, {}, true},
        // The tokens of verification and reset links come from the query.
        {QStringLiteral("/verify-email?token=x&y=1"), RouteScreen::verifyEmail, QStringLiteral("x"), false},
        {QStringLiteral("/verify-email?y=1&token=x"), RouteScreen::verifyEmail, QStringLiteral("x"), false},
        {QStringLiteral("/verify-email?token="), RouteScreen::verifyEmail, {}, false},
        {QStringLiteral("/verify-email?tokens=x"), RouteScreen::verifyEmail, {}, false},
        {QStringLiteral("/reset-password?token=a%26b%3Dc"), RouteScreen::resetPassword, QStringLiteral("a&b=c"), false},
        {QStringLiteral("/reset-password?token=a+b%2B"), RouteScreen::resetPassword, QStringLiteral("a b+"), false},
        {QStringLiteral("/reset-password?token=first&token=second"), RouteScreen::resetPassword,
         QStringLiteral("first"), false},
    };
    // RouteMatch equality compares screen, token and gating at once, so one mismatch in any field
    // fails the row.
    for (const auto& c : cases)
        EXPECT_EQ(resolveRoute(c.name), (RouteMatch{c.screen, c.token, c.gated})) << c.name.toStdString();
}

} // namespace router_test
} // namespace wb
