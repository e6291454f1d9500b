/*
 * Tests the shared Api client and AccountApi against a fake HTTP service. It covers the exact
 * request of each endpoint, how successful answers are parsed and how failures become
 * ApiException, FormatError or TypeError. It also covers how the sign-in token flows into
 * Authorization and the raw requests the sync engine builds. Endpoint tests are EndpointCase
 * tables run through one loop, where reading and noResult turn every call into a coroutine
 * yielding Json so a single comparison fits all. Cases whose bodies hold a time run under
 * test::FakeClock and test::ScopedTimeZone, which the test sets up before any call.
 */
#include "data/account_api.h"
#include "data/api.h"
#include "data/reports_api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <stdexcept>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace api_test {

// Reads the literal as UTF-8, so Cyrillic and accented test text keeps its characters.
QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// Built on the fixture's api, so account calls go through the same token and fake service.
class ApiTest : public test::ApiClientTest
{
protected:
    AccountApi account{api};
};

// ----- Every endpoint: the exact request and how the answer is read --------------------------------------

using Invoke = std::function<QCoro::Task<Json>(Api&, AccountApi&)>;

// One endpoint call, the single request it must produce and the Json its result is reduced to.
struct EndpointCase
{
    const char* name;
    Invoke invoke;
    std::string method;
    std::string path;
    std::string query;       // raw; empty means no query at all
    std::string body;        // raw bytes as sent
    std::string contentType; // empty: no Content-Type header
    FakeAnswer answer;
    Json expected;                   // what the operation returns; null for operations that do not read the answer
    std::string reportPassword = {}; // expected "X-Report-Password", empty: absent
};

// Wraps operations without a result so every case has the same shape.
template <typename F> Invoke noResult(F f)
{
    // Awaits the call and throws its result away, yielding null so the case compares against
    // Json().
    return [f](Api& a, AccountApi& acc) -> QCoro::Task<Json> {
        auto pending = f(a, acc);
        co_await std::move(pending);
        co_return Json();
    };
}

// Wraps operations that answer a record: the case compares what the record read, written as `read` says.
template <typename F, typename Read> Invoke reading(F f, Read read)
{
    // read reduces the record to Json; sessionRead, for example, keeps token, id, username and
    // whether a fault was set.
    return [f, read](Api& a, AccountApi& acc) -> QCoro::Task<Json> {
        auto pending = f(a, acc);
        co_return read(co_await std::move(pending));
    };
}

Json sessionRead(const AccountSession& s)
{
    // fault is reduced to a flag, and a missing username prints as an empty string.
    return Json{{"token", toStd(s.token)},
                {"id", s.userId},
                {"username", toStd(s.username.value_or(QString()))},
                {"fault", s.fault.has_value()}};
}

Json accountRead(const Account& a)
{
    // -1 marks a missing id; readable is taken from Account as it was read.
    return Json{{"id", a.id.value_or(-1)}, {"username", toStd(a.username)}, {"readable", a.readable}};
}

Json employerRead(const ServerEmployer& e)
{
    return Json{{"id", e.id.value_or(-1)}, {"name", toStd(e.name)}};
}

Json employersRead(const std::vector<ServerEmployer>& list)
{
    // Only ids are compared, in order, with -1 for a missing one; kList reads as [1,2].
    Json ids = Json::array();
    for (const ServerEmployer& e : list)
        ids.push_back(e.id.value_or(-1));
    return ids;
}

// Sets each pair in turn. The expected bodies keep these keys in the order given, with
// legal_status ahead of them when it is set.
Requisites requisitesOf(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    Requisites r;
    for (const auto& [key, value] : fields)
        r.set(QString::fromUtf8(key), QString::fromUtf8(value));
    return r;
}

// A nested answer that calls passing the body through must return unchanged.
const Json kObject = Json::parse(R"({"id":5,"name":"Ann","nested":{"a":[1,2]}})");
const Json kList = Json::parse(R"([{"id":1},{"id":2,"label":"x"}])");
const std::string kJson = "application/json";
const QDate kFrom(2024, 1, 5);
const QDate kTo(2024, 2, 29);
const char* const kCode = "a/b c'(x)*!~-_.é?#&";
const std::string kCodeEncoded = "a%2Fb%20c'(x)*!~-_.%C3%A9%3F%23%26";

std::vector<EndpointCase> endpointCases()
{
    std::vector<EndpointCase> cases;
    const auto obj = FakeAnswer::json(kObject);
    const auto list = FakeAnswer::json(kList);
    // Answer for calls that read nothing of the body.
    const auto ignored = FakeAnswer::json(Json::parse(R"({"ok":true})"));
    const auto session = FakeAnswer::json(Json::parse(R"({"token":"t-1","id":5,"username":"ann"})"));
    const Json sessionExpected = Json::parse(R"({"token":"t-1","id":5,"username":"ann","fault":false})");
    const auto account = FakeAnswer::json(Json::parse(R"({"id":5,"username":"ann","full_name":"Анна"})"));
    const Json accountExpected = Json::parse(R"({"id":5,"username":"ann","readable":true})");

    // The quote in the password is escaped in the JSON body; login's result is the answer itself.
    cases.push_back({"login", [](Api& a, AccountApi&) { return a.login(qs("ann"), qs("p\"w é")); }, "POST",
                     "/auth/login", "", R"({"username":"ann","password":"p\"w é"})", kJson, obj, kObject});
    cases.push_back({"logout", noResult([](Api& a, AccountApi&) { return a.logout(); }), "POST", "/auth/logout", "", "",
                     kJson, ignored, Json()});
    cases.push_back({"me", [](Api& a, AccountApi&) { return a.me(); }, "GET", "/auth/me", "", "", "", obj, kObject});
    cases.push_back({"setLocale", noResult([](Api& a, AccountApi&) { return a.setLocale(qs("en")); }), "PATCH",
                     "/auth/me", "", R"({"locale":"en"})", kJson, ignored, Json()});
    // sent_at is not the op's time: its expected value follows from the test::FakeClock the test
    // installs. It is written in UTC with milliseconds, while client_ts keeps the six fraction
    // digits it was parsed with.
    cases.push_back(
        {"sync",
         [](Api& a, AccountApi&) {
             SyncOp op;
             op.seq = 7;
             op.type = qs("task.update");
             op.clientTs = Instant::parse(qs("2026-03-01T08:00:00.123456Z"));
             op.payload = Json::parse(R"({"uuid":"u-1","title":"T"})");
             return a.sync(qs("client-1"), {op});
         },
         "POST", "/sync", "",
         R"({"client_id":"client-1","sent_at":"2026-03-02T09:00:00.000Z","ops":[{"seq":7,"type":"task.update","client_ts":"2026-03-01T08:00:00.123456Z","payload":{"uuid":"u-1","title":"T"}}]})",
         kJson, obj, kObject});

    // register, forgotPassword and resendVerification each send the given locale next to the
    // email.
    cases.push_back(
        {"register",
         noResult([](Api&, AccountApi& acc) { return acc.registerAccount(qs("a@b.c"), qs("pw"), qs("ru")); }), "POST",
         "/auth/register", "", R"({"email":"a@b.c","password":"pw","locale":"ru"})", kJson, ignored, Json()});
    cases.push_back({"verifyEmail",
                     reading([](Api&, AccountApi& acc) { return acc.verifyEmail(qs("vt")); }, sessionRead), "POST",
                     "/auth/verify-email", "", R"({"token":"vt"})", kJson, session, sessionExpected});
    // forgotPassword answers with an empty body and reads nothing, so an empty answer must not
    // fail it.
    cases.push_back({"forgotPassword",
                     noResult([](Api&, AccountApi& acc) { return acc.forgotPassword(qs("a@b.c"), qs("fr")); }), "POST",
                     "/auth/password/forgot", "", R"({"email":"a@b.c","locale":"fr"})", kJson, FakeAnswer::empty(),
                     Json()});
    cases.push_back({"resetPassword",
                     reading([](Api&, AccountApi& acc) { return acc.resetPassword(qs("rt"), qs("new")); }, sessionRead),
                     "POST", "/auth/password/reset", "", R"({"token":"rt","password":"new"})", kJson, session,
                     sessionExpected});
    cases.push_back({"resendVerification",
                     noResult([](Api&, AccountApi& acc) { return acc.resendVerification(qs("a@b.c"), qs("it")); }),
                     "POST", "/auth/resend-verification", "", R"({"email":"a@b.c","locale":"it"})", kJson, ignored,
                     Json()});
    // Profile changes PATCH /auth/me, the same path setLocale patches, with full_name and
    // requisites together.
    cases.push_back(
        {"updateProfile",
         reading(
             [](Api&, AccountApi& acc) {
                 return acc.updateProfile(qs("Анна Ш."), requisitesOf({{"inn", "77"}, {"bank_name", "Банк"}}));
             },
             accountRead),
         "PATCH", "/auth/me", "", R"({"full_name":"Анна Ш.","requisites":{"inn":"77","bank_name":"Банк"}})", kJson,
         account, accountExpected});
    // An empty full_name and an empty phone are still sent, as empty strings, not left out.
    cases.push_back({"updateProfile with a status",
                     reading(
                         [](Api&, AccountApi& acc) {
                             Requisites r = requisitesOf({{"inn", "77"}, {"phone", ""}});
                             r.legalStatus = qs("ip");
                             return acc.updateProfile(qs(""), std::move(r));
                         },
                         accountRead),
                     "PATCH", "/auth/me", "",
                     R"({"full_name":"","requisites":{"legal_status":"ip","inn":"77","phone":""}})", kJson, account,
                     accountExpected});
    // The avatar goes out as raw bytes with the given MIME type as Content-Type. The explicit
    // length keeps the embedded zero byte in both the argument and the expected body.
    cases.push_back({"uploadAvatar",
                     reading(
                         [](Api&, AccountApi& acc) {
                             return acc.uploadAvatar(QByteArray("\x89PNG\r\n\x00\x01", 8), qs("image/png"));
                         },
                         accountRead),
                     "PUT", "/auth/me/avatar", "", std::string("\x89PNG\r\n\x00\x01", 8), "image/png", account,
                     accountExpected});
    // Calls without a body, GET or DELETE, expect no Content-Type at all.
    cases.push_back({"deleteAvatar", reading([](Api&, AccountApi& acc) { return acc.deleteAvatar(); }, accountRead),
                     "DELETE", "/auth/me/avatar", "", "", "", account, accountExpected});
    cases.push_back({"deleteAccount", noResult([](Api&, AccountApi& acc) { return acc.deleteAccount(qs("pw")); }),
                     "POST", "/auth/me/delete", "", R"({"password":"pw"})", kJson, FakeAnswer::empty(), Json()});
    cases.push_back({"employers", reading([](Api&, AccountApi& acc) { return acc.employers(); }, employersRead), "GET",
                     "/employers", "", "", "", list, Json::array({1, 2})});
    // employerRead keeps only id and name, so kObject's nested key is not compared.
    cases.push_back({"updateEmployerRequisites",
                     reading(
                         [](Api&, AccountApi& acc) {
                             return acc.updateEmployerRequisites(9, requisitesOf({{"inn", "1"}, {"kpp", "2"}}));
                         },
                         employerRead),
                     "PATCH", "/employers/9", "", R"({"requisites":{"inn":"1","kpp":"2"}})", kJson, obj,
                     Json::parse(R"({"id":5,"name":"Ann"})")});
    return cases;
}

TEST_F(ApiTest, EveryEndpointSendsItsExactRequestAndReadsItsAnswer)
{
    // Set for the whole loop, so any time written into a body is checked under a local zone that
    // is not UTC.
    test::ScopedTimeZone zone("UTC-05:30"); // +330 minutes
    test::FakeClock clock;
    for (const EndpointCase& c : endpointCases()) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        service.on(c.method, c.path, c.answer);
        // Set again each round because logout clears the token.
        api.setToken(qs("tok-123"));

        // A thrown call becomes a failure, so the request check below still runs for this case.
        try {
            const Json result = await(c.invoke(api, account));
            EXPECT_EQ(result, c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }

        // No row sets reportPassword, so each request is also checked to carry no
        // X-Report-Password.
        ASSERT_NO_FATAL_FAILURE(
            expectOnlyRequest({c.method, c.path, c.query, c.body, c.contentType, c.reportPassword}));
    }
}

TEST_F(ApiTest, AnAnswerOfTheWrongKindIsATypeError)
{
    struct KindCase
    {
        const char* name;
        Invoke invoke;
        std::string method;
        std::string path;
        FakeAnswer answer;
    };
    const auto listAnswer = FakeAnswer::json(Json::array({Json::object()}));
    // A login answer whose token is the number 42 is a TypeError, not an absent token.
    const std::vector<KindCase> cases = {
        {"object wanted, list given", [](Api& a, AccountApi&) { return a.me(); }, "GET", "/auth/me", listAnswer},
        {"object wanted, text given", [](Api& a, AccountApi&) { return a.sync(qs("c"), {}); }, "POST", "/sync",
         FakeAnswer::json(Json("ok"))},
        {"session wanted, list given", [](Api& a, AccountApi&) { return a.login(qs("u"), qs("p")); }, "POST",
         "/auth/login", listAnswer},
        {"token of the wrong kind", [](Api& a, AccountApi&) { return a.login(qs("u"), qs("p")); }, "POST",
         "/auth/login", FakeAnswer::json(Json::parse(R"({"token":42})"))},
        {"list wanted, object given", reading([](Api&, AccountApi& acc) { return acc.employers(); }, employersRead),
         "GET", "/employers", FakeAnswer::json(Json::object())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on(c.method, c.path, c.answer);
        EXPECT_THROW(await(c.invoke(api, account)), TypeError);
    }
}

// POSIX zone names count west as positive, so 'UTC-03' is 180 minutes east of UTC. Seconds are
// dropped toward zero: 5h45m30s east gives 345, and 3h30m30s west gives -210.
TEST_F(ApiTest, LocalOffsetIsInWholeMinutesTruncatedTowardZero)
{
    const struct
    {
        const char* zone;
        int minutes;
    } cases[] = {{"UTC0", 0}, {"UTC-03", 180}, {"UTC+05", -300}, {"UTC-05:45:30", 345}, {"UTC+03:30:30", -210}};
    for (const auto& c : cases) {
        test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(apiwire::localUtcOffsetMinutes(), c.minutes) << c.zone;
    }
}

// ----- Sign-in token ---------------------------------------------------------------------------------------

TEST_F(ApiTest, LoginTakesTheTokenOfTheAnswerAtOnce)
{
    // login stores the answer's token at once. An answer without a token, or with a null one,
    // clears the old token instead of keeping it.
    const struct
    {
        const char* answer;
        std::optional<QString> token;
    } cases[] = {{R"({"token":"T2","id":1,"username":"ann","locale":null})", qs("T2")},
                 {R"({"id":1,"username":"ann"})", std::nullopt},
                 {R"({"token":null,"id":1})", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        api.setToken(qs("old"));
        service.on("POST", "/auth/login", FakeAnswer::json(Json::parse(c.answer)));
        const Json session = await(api.login(qs("ann"), qs("pw")));
        // The returned session is the answer as received.
        EXPECT_EQ(session, Json::parse(c.answer));
        EXPECT_EQ(api.token(), c.token);
    }
    // The next request already carries the new token.
    api.setToken(std::nullopt);
    service.on("POST", "/auth/login", FakeAnswer::json(Json::parse(R"({"token":"T3"})")));
    service.on("GET", "/auth/me", FakeAnswer::json(kObject));
    await(api.login(qs("ann"), qs("pw")));
    await(api.me());
    // The request after the login already carries T3.
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer T3");
}

// The token is cleared whether logout succeeds or fails, yet the logout request itself still went
// out with the old token.
TEST_F(ApiTest, LogoutClearsTheTokenEvenWhenItFails)
{
    api.setToken(qs("tok"));
    service.on("POST", "/auth/logout", FakeAnswer::text(500, "boom"));
    try {
        await(api.logout());
        FAIL() << "logout should pass the failure on";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status, 500);
    }
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer tok");

    api.setToken(qs("tok"));
    service.on("POST", "/auth/logout", FakeAnswer::empty());
    await(api.logout());
    EXPECT_EQ(api.token(), std::nullopt);
}

TEST_F(ApiTest, NoAuthorizationWithoutANonEmptyToken)
{
    service.on("GET", "/auth/me", FakeAnswer::json(kObject));
    // An absent token and an empty one both mean no Authorization; baseHeaders(true) then holds
    // only the JSON Content-Type.
    for (const std::optional<QString>& token : {std::optional<QString>(), std::optional<QString>(QString())}) {
        service.clearRequests();
        api.setToken(token);
        await(api.me());
        EXPECT_FALSE(onlyRequest().hasHeader("Authorization"));
        EXPECT_TRUE(api.baseHeaders(false).isEmpty());
    }
    EXPECT_EQ(api.baseHeaders(true), (ApiHeaders{{qs("Content-Type"), qs("application/json")}}));
}

// ----- The request routine --------------------------------------------------------------------------------

TEST_F(ApiTest, DeleteSendsOnlyTheAuthorization)
{
    api.setToken(qs("tok"));
    service.on("DELETE", "/things/1", FakeAnswer::empty());
    // A DELETE drops the JSON body and every extra header, X-Report-Password included, and sends
    // only Authorization; its empty answer reads as nullopt.
    const auto answer = await(api.call(qs("DELETE"), qs("/things/1"),
                                       {.body = Json::object({{"a", 1}}),
                                        .headers = {{qs("X-Report-Password"), qs("pw")}, {qs("X-Other"), qs("1")}}}));
    EXPECT_EQ(answer, std::nullopt);
    const FakeRequest r = onlyRequest();
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_FALSE(r.hasHeader("X-Report-Password"));
    EXPECT_FALSE(r.hasHeader("X-Other"));
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_EQ(r.body, "");
}

TEST_F(ApiTest, ExtraHeadersGoOverTheBaseHeaders)
{
    api.setToken(qs("tok"));
    service.on("PUT", "/x", FakeAnswer::empty());
    // Header names match regardless of case: the lowercase 'content-type' replaces the base
    // Content-Type rather than adding a second one.
    await(api.call(qs("PUT"), qs("/x"),
                   {.body = Json::object({{"a", 1}}),
                    .headers = {{qs("content-type"), qs("text/plain")}, {qs("X-Extra"), qs("e")}}}));
    const FakeRequest r = onlyRequest();
    EXPECT_EQ(r.headers.count("Content-Type"), 1u);
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.header("X-Extra"), "e");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_EQ(r.body, R"({"a":1})");

    // Raw bytes: no JSON content type, the given one instead, and the bytes win over a JSON body.
    service.clearRequests();
    service.on("POST", "/raw", FakeAnswer::empty());
    // Given bytes, the body is those bytes with contentType as Content-Type, and the JSON body is
    // not sent.
    await(api.call(
        qs("POST"), qs("/raw"),
        {.body = Json::object({{"ignored", true}}), .bytes = QByteArray("abc"), .contentType = qs("text/csv")}));
    const FakeRequest raw = onlyRequest();
    EXPECT_EQ(raw.header("Content-Type"), "text/csv");
    EXPECT_EQ(raw.body, "abc");
}

TEST_F(ApiTest, AHeaderValueWithALineBreakIsRefusedUnsent)
{
    service.on("GET", "/public/report/c", FakeAnswer::json(kObject));
    // CR LF, LF alone and CR alone are each refused before anything is sent, so requestCount stays
    // 0.
    for (const char* password : {"a\r\nX-Evil: 1", "a\nb", "a\rb"}) {
        SCOPED_TRACE(password);
        try {
            await(ReportsApi(api).publicReport(qs("c"), qs(password), kFrom, kTo));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            // Screens treat status 0 as "no connection"; the text names the header but not its value.
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.body, qs("Network error: the value of the header X-Report-Password holds a line break"));
            EXPECT_EQ(e.body.indexOf(qs(password)), -1);
        }
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ApiTest, AnEmptyQueryLeavesTheAddressWithoutOne)
{
    service.on("GET", "/q", FakeAnswer::empty());
    // An empty query map adds no '?' at all; the target also shows the '/api' ahead of the path.
    await(api.call(qs("GET"), qs("/q"), {.query = {}}));
    const FakeRequest r = onlyRequest();
    EXPECT_FALSE(r.hasQuery);
    EXPECT_EQ(r.target, "/api/q");
}

TEST_F(ApiTest, AnUnsupportedMethodIsAnArgumentError)
{
    try {
        // An unsupported method throws std::invalid_argument before any request is made.
        await(api.call(qs("HEAD"), qs("/x")));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported method HEAD");
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

// An empty body reads as nullopt whatever the success status; any JSON value, scalars included,
// reads as itself.
TEST_F(ApiTest, SuccessfulAnswersAreReadAsJsonOrNone)
{
    const struct
    {
        const char* name;
        FakeAnswer answer;
        std::optional<Json> expected;
    } cases[] = {
        {"204", FakeAnswer::empty(204), std::nullopt},
        {"empty 200", FakeAnswer::empty(200), std::nullopt},
        {"object", FakeAnswer::json(kObject), kObject},
        {"list", FakeAnswer::json(kList), kList},
        {"text", FakeAnswer::text(200, "\"héllo\""), Json("héllo")},
        {"number", FakeAnswer::text(201, "2.5"), Json(2.5)},
        {"null", FakeAnswer::text(200, "null"), Json(nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/r", c.answer);
        EXPECT_EQ(await(api.call(qs("GET"), qs("/r"))), c.expected);
    }
}

// Parse failures name their cause in what(). The depth limit is 64, so 100 nested lists fail.
TEST_F(ApiTest, ASuccessfulAnswerThatIsNotJsonIsAFormatError)
{
    const struct
    {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"html", "<html>ok</html>", "not JSON"},
        {"truncated json", "{\"a\":", "not JSON"},
        {"invalid utf-8", "\"\xff\xfe\"", "not valid UTF-8"},
        {"an encoded surrogate", "\"\xed\xa0\x80\"", "not valid UTF-8"},
        {"an overlong encoding", "\"\xc0\xaf\"", "not valid UTF-8"},
        {"a cut sequence", "{\"a\":\"\xe2\x82\"}", "not valid UTF-8"},
        {"too deep", std::string(100, '[') + std::string(100, ']'), "nested deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/r", FakeAnswer::text(200, c.body, "application/json"));
        try {
            await(api.call(qs("GET"), qs("/r")));
            ADD_FAILURE() << "read without a failure";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Valid multi-byte text and a number beyond a double's range still read.
    service.on(
        "GET", "/r",
        FakeAnswer::text(200, "{\"name\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\",\"n\":1e309}", "application/json"));
    const std::optional<Json> read = await(api.call(qs("GET"), qs("/r")));
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["name"], "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_TRUE(std::isinf((*read)["n"].get<double>()));
}

// code is the top-level 'code' when it is a string, else detail.code. A body that is not an object
// gives neither json() nor code, yet status and body are kept.
TEST_F(ApiTest, ErrorAnswersCarryStatusBodyJsonAndCode)
{
    const struct
    {
        const char* name;
        int status;
        std::string body;
        bool isObject;
        std::optional<QString> code;
    } cases[] = {
        {"html 500", 500, "<html><body>Internal Server Error</body></html>", false, std::nullopt},
        {"code at the top", 409, R"({"code":"email_taken"})", true, qs("email_taken")},
        {"code inside detail", 400, R"({"detail":{"code":"requisites_missing","missing_user":["inn"]}})", true,
         qs("requisites_missing")},
        {"top code wins over detail", 400, R"({"code":"a","detail":{"code":"b"}})", true, qs("a")},
        {"number code falls back to detail", 400, R"({"code":5,"detail":{"code":"b"}})", true, qs("b")},
        {"detail is text", 401, R"({"detail":"Invalid credentials"})", true, std::nullopt},
        {"code is a number", 429, R"({"code":42})", true, std::nullopt},
        {"json list", 422, R"([{"code":"x"}])", false, std::nullopt},
        {"empty body", 404, "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/e", FakeAnswer::text(c.status, c.body, "application/json"));
        const ApiException e = failureOf(api.call(qs("GET"), qs("/e")));
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.body, QString::fromStdString(c.body));
        EXPECT_EQ(e.json().has_value(), c.isObject);
        if (c.isObject) {
            EXPECT_EQ(*e.json(), Json::parse(c.body));
        }
        EXPECT_EQ(e.code(), c.code);
        // what() has the form 'ApiException(<status>): <body>', and text() is that same string.
        EXPECT_EQ(std::string(e.what()), "ApiException(" + std::to_string(c.status) + "): " + c.body);
        EXPECT_EQ(e.text(), QString::fromUtf8(e.what()));
    }
}

// detail() is set only when detail is a string, even an empty one. refusedField() is set only when
// detail is an object whose field is a string, so a top-level field does not count.
TEST_F(ApiTest, ErrorAnswersNameTheServicesWordsAndTheRefusedField)
{
    const struct
    {
        const char* name;
        std::string body;
        std::optional<QString> detail;
        std::optional<QString> field;
    } cases[] = {
        {"detail as text", R"({"detail":"Invalid credentials"})", qs("Invalid credentials"), std::nullopt},
        {"empty detail", R"({"detail":""})", qs(""), std::nullopt},
        {"field named", R"({"detail":{"field":"inn","message":"invalid"}})", std::nullopt, qs("inn")},
        {"field a number", R"({"detail":{"field":7}})", std::nullopt, std::nullopt},
        {"field null", R"({"detail":{"field":null}})", std::nullopt, std::nullopt},
        {"field at the top", R"({"field":"inn"})", std::nullopt, std::nullopt},
        {"detail a number", R"({"detail":5})", std::nullopt, std::nullopt},
        {"detail a list", R"({"detail":[{"field":"inn"}]})", std::nullopt, std::nullopt},
        {"detail null", R"({"detail":null})", std::nullopt, std::nullopt},
        {"a list", R"([{"detail":"x"}])", std::nullopt, std::nullopt},
        {"no json", "<html>Bad Gateway</html>", std::nullopt, std::nullopt},
        {"empty body", "", std::nullopt, std::nullopt},
        {"huge detail", R"({"detail":")" + std::string(1 << 20, 'x') + R"("})", QString(1 << 20, QLatin1Char('x')),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly without a request, since the reading is done by ApiException itself.
        const ApiException e(422, QString::fromStdString(c.body));
        EXPECT_EQ(e.detail(), c.detail);
        EXPECT_EQ(e.refusedField(), c.field);
    }
}

// ----- No answer ------------------------------------------------------------------------------------------

TEST_F(ApiTest, AnUnreachableServerIsStatusZero)
{
    QString deadUrl;
    {
        // The service ends with this block, leaving an address with nothing listening.
        FakeService gone;
        deadUrl = gone.baseUrl();
    }
    Api dead(deadUrl);
    dead.setToken(qs("secret-token"));
    const ApiException e = failureOf(dead.call(qs("GET"), qs("/auth/me")));
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.body.startsWith(qs("Network error: "))) << e.body.toStdString();
    EXPECT_GT(e.body.size(), qs("Network error: ").size());
    // The error text must not reveal the token.
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(qs("secret-token")));
    // health() answers false instead of throwing when the server cannot be reached.
    EXPECT_FALSE(await(dead.health()));
}

TEST_F(ApiTest, AConnectionDroppedMidBodyIsStatusZero)
{
    FakeAnswer cut = FakeAnswer::json(kObject);
    // The fake answer is cut off partway through its body.
    cut.dropAfter = 5;
    service.on("GET", "/cut", cut);
    const ApiException e = failureOf(api.call(qs("GET"), qs("/cut")));
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.body.startsWith(qs("Network error: "))) << e.body.toStdString();
}

TEST_F(ApiTest, AnAnswerCutBeforeItsWholeBodyIsALostConnectionEveryTime)
{
    // Qt finishes a few such replies in a thousand without an error, with the part of the body that arrived; the
    // rounds give that path its chance to show.
    const std::pair<const char*, FakeAnswer> cases[] = {
        {"after the head", FakeAnswer::cut(kObject)},
        {"mid-body",
         [] {
             FakeAnswer a = FakeAnswer::json(kObject);
             a.dropAfter = 5;
             return a;
         }()},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        service.on("POST", "/cut", answer);
        for (int round = 0; round < 150; ++round) {
            const ApiException e = failureOf(api.call(qs("POST"), qs("/cut"), {.body = Json::object()}));
            // ASSERT stops at the first round that does not read as a lost connection and names
            // that round.
            ASSERT_EQ(e.status, 0) << "round " << round;
            ASSERT_TRUE(e.body.startsWith(qs("Network error: "))) << e.body.toStdString();
        }
    }
}

TEST_F(ApiTest, AStalledServerFailsAfterTheTransferTimeout)
{
    // The timeout starts at kDefaultTransferTimeoutMs and is lowered to 200 ms, so the stalled
    // answer fails quickly.
    EXPECT_EQ(api.transferTimeout(), Api::kDefaultTransferTimeoutMs);
    api.setTransferTimeout(200);
    FakeAnswer stall;
    stall.stall = true;
    service.on("POST", "/sync", stall);
    const ApiException e = failureOf(api.call(qs("POST"), qs("/sync"), {.body = Json::object()}));
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.body.startsWith(qs("Network error: "))) << e.body.toStdString();
}

// A success with an empty or JSON body is healthy; a failing status or a body that is not JSON is
// not.
TEST_F(ApiTest, HealthIsTrueOnlyForAReadableSuccess)
{
    const struct
    {
        const char* name;
        FakeAnswer answer;
        bool healthy;
    } cases[] = {
        {"empty 200", FakeAnswer::empty(200), true},
        {"json 200", FakeAnswer::json(Json::parse(R"({"status":"ok"})")), true},
        {"503", FakeAnswer::text(503, "down"), false},
        {"not json", FakeAnswer::text(200, "OK"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/health", c.answer);
        EXPECT_EQ(await(api.health()), c.healthy);
    }
    EXPECT_EQ(service.lastRequest()->method, "GET");
}

// ----- What the sync engine builds itself ----------------------------------------------------------------

TEST_F(ApiTest, AuthorizedRequestCarriesOnlyTheAuthorization)
{
    api.setToken(qs("tok"));
    // The query is percent-encoded into the URL, and Authorization is the only header; with an
    // empty token no header is set at all.
    const QNetworkRequest request =
        api.authorizedRequest(qs("/sync/pull"), {{qs("since"), qs("2026-01-01T00:00:00.000Z")}});
    EXPECT_EQ(request.url().toString(QUrl::FullyEncoded),
              service.baseUrl() + qs("/sync/pull?since=2026-01-01T00%3A00%3A00.000Z"));
    EXPECT_EQ(request.rawHeaderList(), (QList<QByteArray>{"Authorization"}));
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer tok");
    api.setToken(QString());
    EXPECT_TRUE(api.authorizedRequest(qs("/sync/events")).rawHeaderList().isEmpty());
    EXPECT_NE(api.networkManager(), nullptr);
}

// fetchPull hands back status and body unparsed, even for refusals, failures and text that is not
// JSON, leaving their meaning to the caller. An absent since sends no query.
TEST_F(ApiTest, FetchPullSendsOnlyTheAuthorizationAndHandsBackAnyStatusUnread)
{
    struct Case
    {
        const char* name;
        std::optional<QString> since;
        FakeAnswer answer;
        std::string query;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"incremental", qs("2026-01-01T00:00:00.000Z"), FakeAnswer::text(200, R"({"tasks":[]})", "application/json"),
         "since=2026-01-01T00%3A00%3A00.000Z", 200, R"({"tasks":[]})"},
        {"full download", std::nullopt, FakeAnswer::text(200, "not json", "application/json"), "", 200, "not json"},
        {"refused", std::nullopt, FakeAnswer::text(401, "no"), "", 401, "no"},
        {"server failure", qs("x"), FakeAnswer::text(503, "down"), "since=x", 503, "down"},
    };
    api.setToken(qs("tok"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        service.on("GET", "/sync/pull", c.answer);
        // 1024 is the size limit in bytes; every answer in this table is smaller.
        const ApiRawAnswer answer = await(api.fetchPull(c.since, 1024));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        const FakeRequest r = onlyRequest();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/sync/pull");
        EXPECT_EQ(r.hasQuery, !c.query.empty());
        EXPECT_EQ(r.query, c.query);
        EXPECT_EQ(r.header("Authorization"), "Bearer tok");
        EXPECT_FALSE(r.hasHeader("Content-Type"));
    }
}

TEST_F(ApiTest, FetchPullGivesUpAnAnswerLargerThanTheLimit)
{
    const qint64 limit = 1024 * 1024;
    // An answer twice the 1 MiB limit fails as a status-0 network error whose text gives the limit
    // in MiB.
    service.on("GET", "/sync/pull", FakeAnswer::text(200, std::string(2 * limit, 'x'), "application/json"));
    try {
        await(api.fetchPull(std::nullopt, limit));
        ADD_FAILURE() << "no ApiException";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.text(), qs("ApiException(0): Network error: the answer is larger than 1 MiB"));
    }
}

} // namespace api_test
