/*
 * Checks how AppConfig settles the API address: from the build default, then the WORKBLOOM_API_URL
 * environment variable, then a --api-url command-line option, with trailing slashes dropped. The
 * web app address is derived from that result. The command-line override persists across calls, so
 * each test guards the variable with EnvGuard, which restores it and clears the override when the
 * test ends.
 */
#include "platform/app_config.h"

#include "wb_build_config.h"

#include <gtest/gtest.h>

using namespace wb;

namespace app_config_test {

// Records on construction whether the variable was set and its value. The destructor puts the
// value back or unsets it, then calls resetOverride so the next test starts from the build or
// environment value.
struct EnvGuard
{
    explicit EnvGuard(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
        AppConfig::resetOverride();
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(AppConfigTest, WebAppUrlKeepsSchemeHostAndOnlyANonDefaultPort)
{
    // Only the scheme, the host and a port other than the scheme's default are kept: 443 under
    // https and 80 under http are dropped, while 8080 and 8443 stay. Path, query and fragment all
    // go.
    const struct
    {
        const char* api;
        const char* web;
    } cases[] = {
        {"https://workbloom.app/api", "https://workbloom.app"},
        {"https://workbloom.app:443/api", "https://workbloom.app"},
        {"http://127.0.0.1:8080/api", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:80/deep/api/path", "http://127.0.0.1"},
        {"https://workbloom.app:8443/api?x=1#f", "https://workbloom.app:8443"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppConfig::webAppUrlOf(QString::fromUtf8(c.api)), QString::fromUtf8(c.web)) << c.api;
}

TEST(AppConfigTest, DefaultComesFromTheBuildWithoutTrailingSlash)
{
    EnvGuard env("WORKBLOOM_API_URL");
    // Unset after the guard has saved it, so apiBaseUrl falls back to the build's
    // WB_DEFAULT_API_URL.
    qunsetenv("WORKBLOOM_API_URL");
    QString expected = QString::fromUtf8(WB_DEFAULT_API_URL);
    // Every trailing slash is stripped, to match what apiBaseUrl returns.
    while (expected.endsWith(QLatin1Char('/')))
        expected.chop(1);
    EXPECT_EQ(AppConfig::apiBaseUrl(), expected);
    EXPECT_FALSE(AppConfig::webAppUrl().endsWith(QLatin1Char('/')));
    EXPECT_EQ(AppConfig::privacyPolicyUrl(), QString::fromUtf8(WB_PRIVACY_POLICY_URL));
    EXPECT_EQ(AppConfig::supportEmail(), QString::fromUtf8(WB_SUPPORT_EMAIL));
    EXPECT_EQ(AppConfig::productSiteUrl(), QString::fromUtf8(WB_PRODUCT_SITE_URL));
}

TEST(AppConfigTest, EnvironmentOverridesTheBuildAndCommandLineOverridesBoth)
{
    EnvGuard env("WORKBLOOM_API_URL");
    qputenv("WORKBLOOM_API_URL", "http://127.0.0.1:7000/api//");
    // Both trailing slashes are dropped from the environment value.
    EXPECT_EQ(AppConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:7000/api"));
    EXPECT_EQ(AppConfig::webAppUrl(), QStringLiteral("http://127.0.0.1:7000"));

    // The option and its value are taken out of the list, while the program name and the route
    // stay for the caller.
    const QStringList rest =
        AppConfig::applyCommandLine({QStringLiteral("workbloom"), QStringLiteral("--api-url"),
                                     QStringLiteral("http://127.0.0.1:7001/api/"), QStringLiteral("/report/abc")});
    EXPECT_EQ(rest, (QStringList{QStringLiteral("workbloom"), QStringLiteral("/report/abc")}));
    EXPECT_EQ(AppConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:7001/api"));

    const QStringList rest2 =
        AppConfig::applyCommandLine({QStringLiteral("workbloom"), QStringLiteral("/verify-email?token=t"),
                                     QStringLiteral("--api-url=http://127.0.0.1:7002/v2/")});
    EXPECT_EQ(rest2, (QStringList{QStringLiteral("workbloom"), QStringLiteral("/verify-email?token=t")}));
    EXPECT_EQ(AppConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:7002/v2"));
    EXPECT_EQ(AppConfig::webAppUrl(), QStringLiteral("http://127.0.0.1:7002"));
}

TEST(AppConfigTest, OptionsItDoesNotKnowLeaveTheRouteAndTheAddress)
{
    EnvGuard env("WORKBLOOM_API_URL");
    qunsetenv("WORKBLOOM_API_URL");
    struct Case
    {
        const char* name;
        QStringList arguments;
        QStringList rest;
        const char* base; // nullptr: the address stays as it was
    };
    const QString p = QStringLiteral("workbloom");
    // Unknown options, with or without a value and with one dash or two, are dropped from the
    // rest, and so is a bare --. A value after --api-url is taken whatever it looks like, and the
    // last one wins. A trailing --api-url with nothing after it leaves the address unchanged.
    const Case cases[] = {
        {"unknown long option", {p, u"--verbose"_qs, u"/archive"_qs}, {p, u"/archive"_qs}, nullptr},
        {"unknown option with a value",
         {p, u"--lang=ru"_qs, u"-x"_qs, u"/a"_qs, u"--api-url"_qs, u"http://h/api/"_qs},
         {p, u"/a"_qs},
         "http://h/api"},
        {"last address wins",
         {p, u"--api-url=http://one/api"_qs, u"/b"_qs, u"--api-url"_qs, u"http://two/api"_qs},
         {p, u"/b"_qs},
         "http://two/api"},
        {"value that looks like an option", {p, u"--api-url"_qs, u"-odd"_qs}, {p}, "-odd"},
        {"option without its value", {p, u"/c"_qs, u"--api-url"_qs}, {p, u"/c"_qs}, nullptr},
        {"after a double dash", {p, u"--"_qs, u"/d"_qs}, {p, u"/d"_qs}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case so that an override left by the previous case does not become the
        // expected base.
        AppConfig::resetOverride();
        const QString before = AppConfig::apiBaseUrl();
        EXPECT_EQ(AppConfig::applyCommandLine(c.arguments), c.rest);
        EXPECT_EQ(AppConfig::apiBaseUrl(), c.base ? QString::fromUtf8(c.base) : before);
    }
    AppConfig::resetOverride();
}

TEST(AppConfigTest, ArgumentsWithoutTheOptionChangeNothing)
{
    EnvGuard env("WORKBLOOM_API_URL");
    qunsetenv("WORKBLOOM_API_URL");
    // The base is read first, to show that arguments without --api-url pass through unchanged and
    // leave the address alone.
    const QString before = AppConfig::apiBaseUrl();
    const QStringList args{QStringLiteral("workbloom"), QStringLiteral("/settings")};
    EXPECT_EQ(AppConfig::applyCommandLine(args), args);
    EXPECT_EQ(AppConfig::apiBaseUrl(), before);
}

} // namespace app_config_test
