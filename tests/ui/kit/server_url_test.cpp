/*
 * Checks serverUrl, which joins a rooted path onto the base of an API address, using a table of
 * base, path and expected result. A base ending in exactly "/api" loses that segment; a base
 * ending in "/api/" or in any other segment is kept whole, and the path is appended as it is. A
 * path that is not rooted, brings its own authority, scheme or port, climbs or sidesteps with dot
 * segments (plain or percent encoded), or holds a space, newline or backslash must give an empty
 * string. The overload taking an Api object must give the same join on that object's base.
 */
#include "ui/kit/server_url.h"

#include "data/api.h"
#include "l10n/l10n_context.h"

#include <gtest/gtest.h>

using namespace wb;

namespace server_url_test {

// Sets the interface language to English before each test and back to Russian when it ends.
class ServerUrlTest : public ::testing::Test
{
protected:
    ServerUrlTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~ServerUrlTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

TEST_F(ServerUrlTest, ServerUrlDropsOnlyAFinalApi)
{
    // One row: the API base, the path to join, and the URL expected, which is empty where the join
    // must be refused.
    struct Case
    {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/api", "/media/a.png", "http://127.0.0.1:8080/media/a.png"},
        {"http://127.0.0.1:8080/api/", "/media/a.png", "http://127.0.0.1:8080/api//media/a.png"},
        {"http://127.0.0.1/v2/api", "/m/x", "http://127.0.0.1/v2/m/x"},
        {"http://127.0.0.1/backend", "/m/x", "http://127.0.0.1/backend/m/x"},
        {"http://127.0.0.1:18327/api", "/a?b#c", "http://127.0.0.1:18327/a?b#c"},
        {"http://127.0.0.1:18327/api", "/a/b%20c.png", "http://127.0.0.1:18327/a/b%20c.png"},
        {"https://example.org/api", "/media/x.webp", "https://example.org/media/x.webp"},
        // Whatever would leave the API's scheme, host and port, or is no rooted path, is refused.
        {"http://127.0.0.1/api", "m/x", ""},
        {"http://127.0.0.1:18327/api", "@127.0.0.1:18328/x", ""},
        {"http://127.0.0.1:18327/api", "@evil/x", ""},
        {"http://127.0.0.1:18327/api", "//evil/x", ""},
        {"http://127.0.0.1:18327/api", "/../x", ""},
        {"http://127.0.0.1:18327/v2/api", "/a/../../x", ""},
        {"http://127.0.0.1:18327/api", "/a/%2e%2e/x", ""},
        {"http://127.0.0.1:18327/api", "/./x", ""},
        {"http://127.0.0.1:18327/api", "http://other/x", ""},
        {"http://127.0.0.1:18327/api", "https://127.0.0.1:18327/x", ""},
        {"http://127.0.0.1:18327/api", "", ""},
        {"http://127.0.0.1:18327/api", ":9/x", ""},
        {"http://127.0.0.1:18327/api", "/\\evil/x", ""},
        {"http://127.0.0.1:18327/api", "/a b", ""},
        {"http://127.0.0.1:18327/api", "/a\nb", ""},
        {"http://127.0.0.1", "@evil/x", ""},
        {"http://127.0.0.1", ".evil.org/x", ""},
    };
    // The base is printed on failure so the failing row can be found, because several rows share a
    // path.
    for (const Case& c : cases)
        EXPECT_EQ(serverUrl(QString::fromLatin1(c.base), QString::fromLatin1(c.path)), QString::fromLatin1(c.expected))
            << c.base;
    // The same join made through an Api object built on a base string.
    Api api(QStringLiteral("http://127.0.0.1:9/api"));
    EXPECT_EQ(serverUrl(api, QStringLiteral("/a")), QStringLiteral("http://127.0.0.1:9/a"));
}

} // namespace server_url_test
