// The administration client: the exact request of each endpoint, and what it reads of the answer.
#include "data/admin_api.h"
#include "data/api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace admin_api_test {

// Reads the literal as UTF-8, so non-ASCII test text such as the 'é' in ad titles keeps its
// characters.
QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// Every request from this fixture carries the token set here; the fake service of
// test::ApiClientTest records what arrives.
class AdminApiTest : public test::ApiClientTest
{
protected:
    AdminApiTest() { api.setToken(qs("tok-123")); }

    // Built on the fixture's api, so it shares that token and that service.
    AdminApi admin{api};
};

// Each case sends one request and describes what it read, so a table can compare both.
using Invoke = std::function<QCoro::Task<std::string>(AdminApi&)>;

// One endpoint: the call to make, the single request it must send, the canned answer and the text
// the call's result is described as.
struct EndpointCase
{
    const char* name;
    Invoke invoke;
    std::string method;
    std::string path;
    std::string query; // raw; empty means no query at all
    std::string body;  // raw bytes as sent; empty: no body and no Content-Type
    FakeAnswer answer;
    // What invoke must return, built with the describe helpers below.
    std::string read;
};

std::string describe(const AdminUser& u)
{
    return "user " + (u.id ? std::to_string(*u.id) : std::string("-")) + " " + u.email.toStdString() +
           (u.isAdmin ? " admin" : "");
}

std::string describe(const AdminAd& ad)
{
    // An ad without a title ends in a trailing space: the answer item {"id":2} reads as 'ad 2 '.
    return "ad " + (ad.id ? std::to_string(*ad.id) : std::string("-")) + " " + ad.title.toStdString();
}

std::vector<EndpointCase> endpointCases()
{
    // Canned answers shared by several cases; ignored goes to calls that do not read the answer's
    // body.
    const auto ignored = FakeAnswer::json(Json::parse(R"({"ok":true})"));
    const auto user = FakeAnswer::json(Json::parse(R"({"id":8,"email":"a@x.test","is_admin":true})"));
    const auto ad = FakeAnswer::json(Json::parse(R"({"id":6,"title":"T"})"));
    const auto page = FakeAnswer::json(Json::parse(R"({"users":[{"id":1,"email":"a@x.test"}],"total":1})"));
    // The draft sets only some fields. The expected body shows the rest as sent: placement
    // 'banner' and empty body and cta.
    AdminAdDraft draft;
    draft.title = qs("T é");
    draft.url = qs("https://example.test");
    draft.locale = qs("ja");
    draft.weight = 3;
    draft.active = false;
    // A copy of draft with a picture and no locale. The sent body then carries "locale":null and
    // adds image_base64 and image_mime.
    AdminAdDraft picture = draft;
    picture.placement = qs("interstitial");
    picture.locale.reset();
    picture.imageBase64 = qs("iVBO");
    picture.imageMime = qs("image/png");
    // An otherwise default draft whose imageBase64 is an empty string. It sends "image_base64":""
    // with no image_mime, along with the defaults weight 1 and active true.
    AdminAdDraft removed;
    removed.imageBase64 = QString();

    std::vector<EndpointCase> cases;
    cases.push_back({"adminStats",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         // Both counts come out as text whether the answer gives a number (12) or
                         // a string ("3"), giving '12/3'.
                         const AdminStats s = co_await a.adminStats();
                         co_return s.users.toStdString() + "/" + s.newThisWeek.toStdString();
                     },
                     "GET", "/admin/stats", "", "",
                     FakeAnswer::json(Json::parse(R"({"users":12,"new_this_week":"3"})")), "12/3"});
    // Builds a reader for one users page at the given offset and search text. It reports the total
    // (-1 when absent) and the first user.
    const auto pageRead = [](std::int64_t offset, QString q) {
        return [offset, q](AdminApi& a) -> QCoro::Task<std::string> {
            const AdminUsersPage p = co_await a.adminUsers(offset, q);
            co_return std::to_string(p.total.value_or(-1)) + ": " + describe(p.users.at(0));
        };
    };
    // An empty search is still sent as 'q=' with nothing after it, and both rows ask for a limit
    // of 50.
    cases.push_back({"adminUsers empty search", pageRead(50, QString()), "GET", "/admin/users", "q=&offset=50&limit=50",
                     "", page, "1: user 1 a@x.test"});
    // Space, '+', '&', '=' and the non-ASCII letter are all percent-encoded, so none of them can
    // split the query.
    cases.push_back({"adminUsers search", pageRead(0, qs(" a+b&c=д")), "GET", "/admin/users",
                     "q=%20a%2Bb%26c%3D%D0%B4&offset=0&limit=50", "", page, "1: user 1 a@x.test"});
    cases.push_back({"adminPatchUser",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         co_return describe(co_await a.adminPatchUser(8, {.isAdmin = true}));
                     },
                     "PATCH", "/admin/users/8", "", R"({"is_admin":true})", user, "user 8 a@x.test admin"});
    // The read still ends in 'admin' because it comes from the canned answer, the same for both
    // patch cases; only the sent body differs.
    cases.push_back({"adminPatchUser revoked",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         co_return describe(co_await a.adminPatchUser(8, {.isAdmin = false}));
                     },
                     "PATCH", "/admin/users/8", "", R"({"is_admin":false})", user, "user 8 a@x.test admin"});
    cases.push_back({"adminDeleteUser",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         co_await a.adminDeleteUser(8);
                         co_return "";
                     },
                     "DELETE", "/admin/users/8", "", "", ignored, ""});
    cases.push_back({"adminAds",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         // The second ad has no title, so its entry is 'ad 2 ;'.
                         const std::vector<AdminAd> ads = co_await a.adminAds();
                         std::string out;
                         for (const AdminAd& one : ads)
                             out += describe(one) + ";";
                         co_return out;
                     },
                     "GET", "/admin/ads", "", "", FakeAnswer::json(Json::parse(R"([{"id":1,"title":"A"},{"id":2}])")),
                     "ad 1 A;ad 2 ;"});
    // No id means create: a POST to the collection. The cases with id 6 PUT to /admin/ads/6
    // instead.
    cases.push_back(
        {"adminSaveAd new",
         [draft](AdminApi& a) -> QCoro::Task<std::string> {
             co_return describe(co_await a.adminSaveAd(std::nullopt, draft));
         },
         "POST", "/admin/ads", "",
         R"({"placement":"banner","title":"T é","body":"","cta":"","url":"https://example.test","locale":"ja","weight":3,"active":false})",
         ad, "ad 6 T"});
    cases.push_back(
        {"adminSaveAd existing with a picture",
         [picture](AdminApi& a) -> QCoro::Task<std::string> { co_return describe(co_await a.adminSaveAd(6, picture)); },
         "PUT", "/admin/ads/6", "",
         R"({"placement":"interstitial","title":"T é","body":"","cta":"","url":"https://example.test","locale":null,"weight":3,"active":false,"image_base64":"iVBO","image_mime":"image/png"})",
         ad, "ad 6 T"});
    cases.push_back(
        {"adminSaveAd picture removed",
         [removed](AdminApi& a) -> QCoro::Task<std::string> { co_return describe(co_await a.adminSaveAd(6, removed)); },
         "PUT", "/admin/ads/6", "",
         R"({"placement":"banner","title":"","body":"","cta":"","url":"","locale":null,"weight":1,"active":true,"image_base64":""})",
         ad, "ad 6 T"});
    cases.push_back({"adminDeleteAd",
                     [](AdminApi& a) -> QCoro::Task<std::string> {
                         co_await a.adminDeleteAd(6);
                         co_return "";
                     },
                     "DELETE", "/admin/ads/6", "", "", FakeAnswer::empty(), ""});
    return cases;
}

TEST_F(AdminApiTest, EveryEndpointSendsItsExactRequestAndReadsItsAnswer)
{
    for (const EndpointCase& c : endpointCases()) {
        SCOPED_TRACE(c.name);
        // Cleared first, so expectOnlyRequest sees only this case's request.
        service.clearRequests();
        service.on(c.method, c.path, c.answer);
        // An exception becomes a failure, so the remaining cases and the request check still run.
        try {
            EXPECT_EQ(await(c.invoke(admin)), c.read);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }
        // A case with a body expects a JSON Content-Type; one without a body expects none.
        ASSERT_NO_FATAL_FAILURE(
            expectOnlyRequest({c.method, c.path, c.query, c.body, c.body.empty() ? "" : "application/json"}));
    }
}

// Each read checks the JSON kind it needs: an object for stats, a changed user or a saved ad, and
// a list of objects for ads. Anything else, including an empty body, throws TypeError rather than
// yielding empty fields.
TEST_F(AdminApiTest, AnAnswerOfTheWrongKindIsATypeError)
{
    const struct
    {
        const char* name;
        std::function<QCoro::Task<>(AdminApi&)> invoke;
        std::string method;
        std::string path;
        FakeAnswer answer;
    } cases[] = {
        {"figures: null", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminStats(); }, "GET", "/admin/stats",
         FakeAnswer::json(Json(nullptr))},
        {"figures: a list", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminStats(); }, "GET", "/admin/stats",
         FakeAnswer::json(Json::array({Json::object()}))},
        {"ads: an empty body", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminAds(); }, "GET", "/admin/ads",
         FakeAnswer::empty(200)},
        {"ads: an object", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminAds(); }, "GET", "/admin/ads",
         FakeAnswer::json(Json::object())},
        {"ads: a number among them", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminAds(); }, "GET", "/admin/ads",
         FakeAnswer::json(Json::parse(R"([{"id":1},2])"))},
        {"changed user: a text", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminPatchUser(1, {.isAdmin = true}); },
         "PATCH", "/admin/users/1", FakeAnswer::json(Json("ok"))},
        {"saved ad: empty", [](AdminApi& a) -> QCoro::Task<> { co_await a.adminSaveAd(std::nullopt, {}); }, "POST",
         "/admin/ads", FakeAnswer::empty(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on(c.method, c.path, c.answer);
        EXPECT_THROW(await(c.invoke(admin)), TypeError);
    }
}

// The reader keeps at most kAdminUsersPage users and skips keys it does not know, such as note.
// With 120 users in the answer, ids 1 to 50 are kept and total stays 120.
TEST_F(AdminApiTest, TheUsersListReadsOnePageOfAnAnswerThatHoldsMore)
{
    Json users = Json::array();
    for (int i = 1; i <= 120; ++i)
        users.push_back(Json{{"id", i}, {"email", "u" + std::to_string(i)}});
    service.on("GET", "/admin/users",
               FakeAnswer::json(Json{{"users", users}, {"total", 120}, {"note", {{"a", Json::array({1, 2})}}}}));
    const AdminUsersPage page = await(admin.adminUsers(0, QString()));
    EXPECT_TRUE(page.readable());
    ASSERT_EQ(page.users.size(), static_cast<std::size_t>(AdminApi::kAdminUsersPage));
    EXPECT_EQ(page.users.front().id, 1);
    EXPECT_EQ(page.users.back().id, AdminApi::kAdminUsersPage);
    EXPECT_EQ(page.users.back().email, qs("u50"));
    EXPECT_EQ(page.total, 120);

    // What is not a readable object fails as every endpoint's answer does.
    const struct
    {
        const char* name;
        std::string body;
        bool typeError;
    } cases[] = {
        {"a list", "[1]", true},
        {"a text", "\"ok\"", true},
        {"an empty body", "", true},
        {"cut short", "{\"users\":[{\"id\":1},", false},
        {"not UTF-8", "{\"users\":[\"\xff\"]}", false},
        {"too deep", "{\"users\":[" + std::string(100, '[') + std::string(100, ']') + "]}", false},
    };
    // Well-formed JSON of the wrong kind is a TypeError. A body that cannot be parsed at all (cut
    // short, not UTF-8 or nested too deep) is a FormatError, raised before any kind check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/admin/users", FakeAnswer::text(200, c.body, "application/json"));
        if (c.typeError)
            EXPECT_THROW(await(admin.adminUsers(0, QString())), TypeError);
        else
            EXPECT_THROW(await(admin.adminUsers(0, QString())), FormatError);
    }
}

} // namespace admin_api_test
