// The clients stand-in answers the settings screen, the report links dialog and the requisites dialog in their
// tests and by hand, so what it serves is checked here through the real client over loopback.
#include "data/account_api.h"
#include "data/api.h"
#include "support/coro.h"
#include "support/fake_clients_service.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/report_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeClientsService;
using wb::test::FakeRequest;
using wb::test::FakeService;
using wb::test::FakeSyncService;

namespace fake_clients_service_test {

const Json kRequisites = Json::parse(R"({"legal_name":"ООО «Ромашка»","inn":"7701234567","kpp":"770101001",
    "ogrn":"1027700000000","address":"Москва","contract":"№ 5 от 01.02.2026","country":"RU","email":"a@b.ru"})");

class FakeClientsServiceTest : public ::testing::Test
{
protected:
    test::FakeClock clock{Instant::parse(QStringLiteral("2026-12-16T10:00:00Z"))};
    FakeService service;
    FakeSyncService sync{service};
    FakeClientsService clients{service, sync};
    Api api{service.baseUrl()};
    AccountApi account{api};
    test::ReportAnswers reportLinks{api};
    std::int64_t seq = 0;

    // Every test starts with the token tok, the one the endpoints accept until a test installs a
    // token check.
    void SetUp() override { api.setToken(QStringLiteral("tok")); }

    // Pushes one change through the sync endpoint, as the app's engine does; the server copy comes back.
    Json push(const char* type, Json payload)
    {
        // Each call sends one operation with the next sequence number, starting at 1, and the fake
        // clock's time; the server copy is read from the first result, so an answer without it
        // throws from at.
        SyncOp op;
        op.seq = ++seq;
        op.type = QString::fromUtf8(type);
        op.clientTs = clock.now();
        op.payload = std::move(payload);
        const Json answer = await(api.sync(QStringLiteral("client-1"), {op}));
        return answer.at("results").at(0).at("server_value");
    }
    // A client made in the app and synced; its server id.
    std::int64_t pushClient(const std::string& uuid, const std::string& name, double rate = 1500.0,
                            const std::string& color = "#3b82f6")
    {
        // The id in the server copy is the one the endpoints use in their paths.
        const Json copy =
            push("employer.create", {{"uuid", uuid}, {"name", name}, {"hourly_rate", rate}, {"color", color}});
        return copy.at("id").get<std::int64_t>();
    }
    // After this the client is left out of the listing and its id answers 404.
    void deleteClient(const std::string& uuid) { push("employer.delete", {{"uuid", uuid}}); }

    // Returns the ApiException a call ends with; a call that succeeds marks the test failed and
    // yields a placeholder with status -1 so the caller's checks still run. Other exception types
    // pass through.
    ApiException failure(const std::function<QCoro::Task<>()>& call)
    {
        try {
            await(call());
        } catch (const ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "no ApiException";
        return ApiException(-1, {});
    }
    ApiException failure(const std::function<QCoro::Task<Json>()>& call)
    {
        // Adapts a call with a Json result by awaiting it inside a call with none and dropping the
        // value.
        return failure(std::function<QCoro::Task<>()>([call]() -> QCoro::Task<> { co_await call(); }));
    }
    template <typename T> ApiException failure(const std::function<QCoro::Task<T>()>& call)
    {
        // T cannot be deduced from a lambda, so callers with other result types name the
        // std::function type, as the scripted failures test does.
        return failure(std::function<QCoro::Task<>()>([call]() -> QCoro::Task<> { co_await call(); }));
    }

    // The answers as the stand-in writes them, beyond what the typed client reads of them.
    Json listed()
    {
        // api.call gives an optional; an empty answer becomes a null Json, so the size checks that
        // follow fail instead of throwing.
        std::optional<Json> answer = await(api.call(QStringLiteral("GET"), QStringLiteral("/employers")));
        return answer.value_or(Json());
    }
};

TEST_F(FakeClientsServiceTest, ListsTheSyncedClientsThatAreNotDeletedWithTheirServerIds)
{
    // Three clients are created and the middle one deleted; the listing keeps the other two in
    // creation order with the ids sync gave them, and only bob has requisites stored.
    const std::int64_t ann = pushClient("u-ann", "Ann", 1500.5, "#ef4444");
    const std::int64_t gone = pushClient("u-gone", "Gone");
    const std::int64_t bob = pushClient("u-bob", "Bob ☕", 0);
    deleteClient("u-gone");
    clients.putRequisites(bob, kRequisites);

    const Json list = listed();
    ASSERT_EQ(list.size(), 2u) << list.dump();
    EXPECT_EQ(list[0], Json::parse(R"({"id":)" + std::to_string(ann) +
                                   R"(,"uuid":"u-ann","name":"Ann","color":"#ef4444","hourly_rate":1500.5,)"
                                   R"("requisites":null})"));
    EXPECT_EQ(list[1].at("id"), bob);
    EXPECT_EQ(list[1].at("name"), "Bob ☕");
    EXPECT_EQ(list[1].at("requisites"), kRequisites);

    const std::vector<ServerEmployer> records = await(account.employers());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, ann);
    // The typed client tells a null requisites field apart from a stored set, which it reads as
    // well formed.
    EXPECT_EQ(records[0].requisitesKind, ServerEmployer::RequisitesKind::null);
    EXPECT_EQ(records[1].id, bob);
    EXPECT_EQ(records[1].name, QStringLiteral("Bob ☕"));
    EXPECT_TRUE(records[1].wellFormed);
    EXPECT_EQ(records[1].requisites.toJson(), kRequisites);
    EXPECT_EQ(sync.employers().at("u-bob").at("id"), bob) << "the id the sync server gave the client";
    // The deleted client had an id distinct from both kept ones.
    EXPECT_NE(gone, ann);
    EXPECT_NE(gone, bob);
}

TEST_F(FakeClientsServiceTest, PatchStoresTheRequisitesAndAnswersTheUpdatedClient)
{
    pushClient("u-other", "Other");
    // Ann is created second, so she is list[1] and the other client list[0].
    const std::int64_t ann = pushClient("u-ann", "Ann");
    clients.putRequisites(ann, Json::object({{"legal_name", "old"}, {"email", "old@x"}}));

    const ServerEmployer answer = await(account.updateEmployerRequisites(ann, Requisites::fromJson(kRequisites)));
    EXPECT_EQ(answer.id, ann);
    EXPECT_EQ(answer.name, QStringLiteral("Ann"));
    EXPECT_EQ(answer.requisites.toJson(), kRequisites);
    const auto sent = service.requestsTo("PATCH", "/employers/" + std::to_string(ann));
    ASSERT_EQ(sent.size(), 1u);
    // The client sends the requisites wrapped in one object and nothing else.
    EXPECT_EQ(Json::parse(sent[0].body), Json::object({{"requisites", kRequisites}}));

    // What the dialog saves is the whole set of fields, so nothing of the old set is kept.
    EXPECT_EQ(clients.requisitesOf(ann), kRequisites);
    const Json list = listed();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].at("requisites"), kRequisites);
    EXPECT_TRUE(list[0].at("requisites").is_null()) << "the other client keeps none";
}

TEST_F(FakeClientsServiceTest, PatchRefusalsNameTheFieldAndKeepTheStoredRequisites)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    const std::int64_t gone = pushClient("u-gone", "Gone");
    deleteClient("u-gone");
    const Json before = Json::object({{"inn", "7701234567"}});
    clients.putRequisites(ann, before);

    struct Case
    {
        const char* name;
        std::string path;
        std::string body;
        int status;
        Json detail;
    };
    const std::string annPath = "/employers/" + std::to_string(ann);
    const Json badInn = Json::object({{"field", "inn"}, {"message", "invalid"}});
    // Bodies are sent raw so shapes the typed client never produces are tested. A field error
    // names the field in an object, a shape error is a plain string, and a missing, deleted or
    // non-numeric id is Not found. In the number case the empty inn passes, so kpp is the field
    // named.
    const Case cases[] = {
        {"inn of 11 digits", annPath, R"({"requisites":{"legal_name":"A","inn":"12345678901"}})", 422, badInn},
        {"inn with letters", annPath, R"({"requisites":{"inn":"12345abcde"}})", 422, badInn},
        {"inn of spaces", annPath, R"({"requisites":{"inn":"          "}})", 422, badInn},
        {"a value that is a number", annPath, R"({"requisites":{"inn":"","kpp":770101001}})", 422,
         Json::object({{"field", "kpp"}, {"message", "must be text"}})},
        {"a null value", annPath, R"({"requisites":{"email":null}})", 422,
         Json::object({{"field", "email"}, {"message", "must be text"}})},
        {"requisites a list", annPath, R"({"requisites":["x"]})", 422, "requisites must be an object"},
        {"requisites missing", annPath, R"({})", 422, "requisites must be an object"},
        {"unknown client", "/employers/999", R"({"requisites":{}})", 404, "Not found"},
        {"deleted client", "/employers/" + std::to_string(gone), R"({"requisites":{}})", 404, "Not found"},
        {"id not a number", "/employers/ann", R"({"requisites":{}})", 404, "Not found"},
    };
    // Every case is refused, and after all of them ann's stored set is unchanged and the deleted
    // client has none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiException e = failure([&]() -> QCoro::Task<> {
            ApiCallOptions o;
            o.body = Json::parse(c.body);
            co_await api.call(QStringLiteral("PATCH"), QString::fromStdString(c.path), o);
        });
        EXPECT_EQ(e.status, c.status);
        ASSERT_TRUE(e.json().has_value()) << e.body.toStdString();
        EXPECT_EQ(e.json()->at("detail"), c.detail);
    }
    EXPECT_EQ(clients.requisitesOf(ann), before);
    EXPECT_FALSE(clients.requisitesOf(gone).has_value());

    // The inn rule lets an empty inn and both lengths of digits through.
    for (const char* inn : {"", "7701234567", "770123456789"}) {
        SCOPED_TRACE(inn);
        const Json requisites = Json::object({{"inn", inn}});
        EXPECT_EQ(await(account.updateEmployerRequisites(ann, Requisites::fromJson(requisites))).requisites.toJson(),
                  requisites);
    }
}

TEST_F(FakeClientsServiceTest, LinksOfEveryClientAreListedInCreationOrderAndNeverWithAPassword)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    const std::int64_t bob = pushClient("u-bob", "Bob");

    // Bob's link comes after the 61.5 second step and ann then gets a second one, so the listing
    // must order links by creation, not by owner.
    const Json first = await(reportLinks.createReportLink(ann));
    clock.advanceSeconds(61.5);
    const Json second = await(reportLinks.createReportLink(bob));
    const Json third = await(reportLinks.createReportLink(ann));

    const auto sent = service.requestsTo("POST", "/report-links");
    ASSERT_EQ(sent.size(), 3u);
    // The client sends the employer id with an empty label.
    EXPECT_EQ(Json::parse(sent[1].body), Json::parse(R"({"employer_id":)" + std::to_string(bob) + R"(,"label":""})"));

    // Each link gets a 24 character token of letters, digits, - or _, a url path built from it and
    // a password of at least 12 characters; the sets check that no token and no password repeats
    // across the three.
    std::set<std::string> tokens, passwords;
    for (const Json* made : {&first, &second, &third}) {
        const std::string token = made->at("token").get<std::string>();
        const std::string password = made->at("password").get<std::string>();
        EXPECT_EQ(made->at("url_path"), "/report/" + token);
        EXPECT_EQ(token.size(), 24u);
        EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        })) << token;
        EXPECT_GE(password.size(), 12u);
        tokens.insert(token);
        passwords.insert(password);
    }
    EXPECT_EQ(tokens.size(), 3u);
    EXPECT_EQ(passwords.size(), 3u);
    EXPECT_EQ(first.at("created_at"), "2026-12-16T10:00:00Z");
    // The clock moved 61.5 seconds and created_at shows 61, so the fraction is dropped rather than
    // rounded.
    EXPECT_EQ(second.at("created_at"), "2026-12-16T10:01:01Z");

    // The listing keeps creation order and each link's id, owner, token and time, but shows
    // neither password nor url path, and its raw text is searched for every password as well.
    const Json list = await(reportLinks.getReportLinks());
    ASSERT_EQ(list.size(), 3u) << list.dump();
    const Json* made[] = {&first, &second, &third};
    const std::int64_t owners[] = {ann, bob, ann};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].at("id"), made[i]->at("id"));
        EXPECT_EQ(list[i].at("employer_id"), owners[i]);
        EXPECT_EQ(list[i].at("token"), made[i]->at("token"));
        EXPECT_EQ(list[i].at("created_at"), made[i]->at("created_at"));
        EXPECT_FALSE(list[i].contains("password"));
        EXPECT_FALSE(list[i].contains("url_path"));
    }
    const std::string raw = list.dump();
    for (const std::string& password : passwords)
        EXPECT_EQ(raw.find(password), std::string::npos) << "a password in the listing";
    EXPECT_TRUE(clients.passwordMatches(first.at("token").get<std::string>(), first.at("password").get<std::string>()));
}

TEST_F(FakeClientsServiceTest, CreatingForAClientTheServerDoesNotHaveMakesNothing)
{
    const std::int64_t gone = pushClient("u-gone", "Gone");
    deleteClient("u-gone");
    struct Case
    {
        const char* name;
        std::string body;
        int status;
    };
    // Not found is for an id the server lacks, a deleted one included; a text id, a missing id or
    // a non-text label is 422 even with the deleted client's id, so the shape is checked before
    // the lookup.
    const Case cases[] = {
        {"unknown client", R"({"employer_id":999,"label":""})", 404},
        {"deleted client", R"({"employer_id":)" + std::to_string(gone) + R"(,"label":""})", 404},
        {"id as text", R"({"employer_id":")" + std::to_string(gone) + R"(","label":""})", 422},
        {"no id", R"({"label":""})", 422},
        {"label not text", R"({"employer_id":)" + std::to_string(gone) + R"(,"label":5})", 422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiException e = failure([&]() -> QCoro::Task<> {
            ApiCallOptions o;
            o.body = Json::parse(c.body);
            co_await api.call(QStringLiteral("POST"), QStringLiteral("/report-links"), o);
        });
        EXPECT_EQ(e.status, c.status) << e.body.toStdString();
    }
    EXPECT_TRUE(clients.links().empty());
    EXPECT_EQ(await(reportLinks.getReportLinks()), Json::array());
}

TEST_F(FakeClientsServiceTest, RegenerateGivesANewPasswordAndTheOldOneStopsOpeningTheLink)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    const Json made = await(reportLinks.createReportLink(ann));
    // putLink stores a link directly with a chosen token and password and returns the record,
    // whose id the listing is checked against.
    const auto other = clients.putLink(ann, "by hand", "tok-other", "other-pass");
    const std::string token = made.at("token").get<std::string>();
    const std::string old = made.at("password").get<std::string>();

    // The answer carries a new password; only it opens the link from now on, and the other link's
    // password is untouched.
    const Json answer = await(reportLinks.regenerateReportLinkPassword(made.at("id").get<std::int64_t>()));
    ASSERT_TRUE(answer.at("password").is_string());
    const std::string fresh = answer.at("password").get<std::string>();
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(clients.passwordMatches(token, fresh));
    EXPECT_FALSE(clients.passwordMatches(token, old));
    EXPECT_TRUE(clients.passwordMatches("tok-other", "other-pass")) << "the other link keeps its password";
    EXPECT_FALSE(clients.passwordMatches("tok-other", fresh));

    // A link put in straight is listed like one the app made.
    const Json list = await(reportLinks.getReportLinks());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].at("id"), other.id);
    EXPECT_EQ(list[1].at("token"), "tok-other");
    EXPECT_EQ(list[1].at("label"), "by hand");
    EXPECT_FALSE(list[1].contains("password"));

    // An unknown or non-numeric id is 404, and these failed calls leave the new password working.
    for (const char* path : {"/report-links/999/regenerate-password", "/report-links/x/regenerate-password"}) {
        SCOPED_TRACE(path);
        const ApiException e =
            failure([&]() -> QCoro::Task<> { co_await api.call(QStringLiteral("POST"), QString::fromUtf8(path)); });
        EXPECT_EQ(e.status, 404);
    }
    EXPECT_TRUE(clients.passwordMatches(token, fresh));
}

TEST_F(FakeClientsServiceTest, DeleteRemovesOnlyThatLink)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    const Json keep = await(reportLinks.createReportLink(ann));
    const Json drop = await(reportLinks.createReportLink(ann));
    const std::int64_t dropId = drop.at("id").get<std::int64_t>();

    // Exactly one DELETE goes out for the dropped id; the kept link stays listed and the dropped
    // link's password no longer opens it.
    await(reportLinks.deleteReportLink(dropId));
    const auto sent = service.requestsTo("DELETE", "/report-links/" + std::to_string(dropId));
    ASSERT_EQ(sent.size(), 1u);
    const Json list = await(reportLinks.getReportLinks());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("id"), keep.at("id"));
    EXPECT_FALSE(clients.passwordMatches(drop.at("token").get<std::string>(), drop.at("password").get<std::string>()));

    EXPECT_EQ(failure([&] { return reportLinks.deleteReportLink(dropId); }).status, 404) << "deleted twice";
    EXPECT_EQ(failure([&] { return reportLinks.regenerateReportLinkPassword(dropId); }).status, 404);
    EXPECT_EQ(clients.links().size(), 1u);
}

TEST_F(FakeClientsServiceTest, EveryEndpointWantsAValidToken)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    const Json made = await(reportLinks.createReportLink(ann));
    const std::int64_t link = made.at("id").get<std::int64_t>();
    const std::string password = made.at("password").get<std::string>();

    struct Case
    {
        const char* name;
        std::function<QCoro::Task<>()> call;
    };
    // Takes any task by value and awaits it, dropping its result, so every call fits one table of
    // std::function returning a task without a result.
    const auto drop = []<typename T>(QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); };
    const Case cases[] = {
        {"list clients", [&] { return drop(account.employers()); }},
        {"patch client",
         [&] { return drop(account.updateEmployerRequisites(ann, Requisites::fromJson(kRequisites))); }},
        {"list links", [&] { return drop(reportLinks.getReportLinks()); }},
        {"create link", [&] { return drop(reportLinks.createReportLink(ann)); }},
        {"regenerate", [&] { return drop(reportLinks.regenerateReportLinkPassword(link)); }},
        {"delete link", [&] { return reportLinks.deleteReportLink(link); }},
    };
    // First with no token at all, then with the wrong token bad; each endpoint answers 401 with a
    // text detail both times.
    for (const std::optional<QString>& token :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("bad"))}) {
        api.setToken(token);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (token ? " with a wrong token" : " without a token"));
            const ApiException e = failure(c.call);
            EXPECT_EQ(e.status, 401);
            ASSERT_TRUE(e.json().has_value());
            EXPECT_TRUE(e.json()->at("detail").is_string());
        }
    }
    // The refused calls changed nothing: one link, its password and no requisites.
    EXPECT_EQ(clients.links().size(), 1u);
    EXPECT_TRUE(clients.passwordMatches(made.at("token").get<std::string>(), password));
    EXPECT_FALSE(clients.requisitesOf(ann).has_value());

    // A check function replaces the fixed token.
    clients.setTokenCheck([](const std::string& t) { return t == "bad"; });
    // With the check accepting only bad, the token bad is served and tok, accepted before, is
    // refused.
    EXPECT_EQ(await(reportLinks.getReportLinks()).size(), 1u);
    api.setToken(QStringLiteral("tok"));
    EXPECT_EQ(failure([&] { return reportLinks.getReportLinks(); }).status, 401);
}

TEST_F(FakeClientsServiceTest, ScriptedFailuresAnswerTheStatusAndChangeNothing)
{
    const std::int64_t ann = pushClient("u-ann", "Ann");
    // Scripted failures queue in order: the next two requests answer 500, the status used when
    // none is given, and the third answers 503. The client was pushed before, so the sync call is
    // not among them.
    clients.failNext(2);
    clients.failNext(1, 503);
    EXPECT_EQ(failure([&] { return reportLinks.createReportLink(ann); }).status, 500);
    EXPECT_EQ(failure(std::function<QCoro::Task<ServerEmployer>()>([&] {
                  return account.updateEmployerRequisites(ann, Requisites::fromJson(kRequisites));
              })).status,
              500);
    EXPECT_EQ(
        failure(std::function<QCoro::Task<std::vector<ServerEmployer>>()>([&] { return account.employers(); })).status,
        503);
    // The failed create and patch stored nothing.
    EXPECT_TRUE(clients.links().empty());
    EXPECT_FALSE(clients.requisitesOf(ann).has_value());

    // With the queue used up the endpoints answer normally.
    EXPECT_EQ(await(reportLinks.createReportLink(ann)).at("employer_id"), ann) << "answers normally again";
    EXPECT_EQ(await(account.employers()).size(), 1u);
}

// ----- Pattern routes of the fake service, which these endpoints stand on ------------------------------

TEST(FakeServicePatternTest, APatternMatchesOneNonEmptySegmentPerPlaceholderAndExactRoutesWin)
{
    // Pattern routes are registered on a bare service; each echo handler answers its route name
    // and the id and sub parameters, which come back empty when the route has no such placeholder.
    FakeService service;
    Api api(service.baseUrl());
    const auto echo = [](const char* route) {
        return [route](const FakeRequest& r) {
            return FakeAnswer::json(Json::object({{"route", route}, {"id", r.param("id")}, {"sub", r.param("sub")}}));
        };
    };
    service.onPattern("POST", "/items/<id>", echo("item"));
    service.onPattern("POST", "/items/<id>/<sub>/x", echo("sub"));
    // The exact route for special is taken over the matching pattern, and the second DELETE
    // pattern replaces the first for the same path.
    service.on("POST", "/items/special", echo("exact"));
    service.onPattern("DELETE", "/items/<id>", echo("first"));
    service.onPattern("DELETE", "/items/<id>", echo("replaced"));

    struct Case
    {
        const char* method;
        const char* path;
        int status;
        Json answer;
    };
    // A placeholder takes one non-empty segment, with a percent-encoded slash kept raw inside it;
    // empty segments, a trailing slash, too few segments or another method find no route and get
    // 404.
    const Case cases[] = {
        {"POST", "/items/12", 200, Json::parse(R"({"route":"item","id":"12","sub":""})")},
        {"POST", "/items/a%2Fb", 200, Json::parse(R"({"route":"item","id":"a%2Fb","sub":""})")},
        {"POST", "/items/7/q/x", 200, Json::parse(R"({"route":"sub","id":"7","sub":"q"})")},
        {"POST", "/items/special", 200, Json::parse(R"({"route":"exact","id":"","sub":""})")},
        {"DELETE", "/items/3", 200, Json::parse(R"({"route":"replaced","id":"3","sub":""})")},
        {"POST", "/items/", 404, Json()},
        {"POST", "/items", 404, Json()},
        {"POST", "/items/12/", 404, Json()},
        {"POST", "/items/7/q", 404, Json()},
        {"POST", "/items//q/x", 404, Json()},
        {"GET", "/items/12", 404, Json()},
    };
    // A success must belong to a 200 case and match its answer; a failure must carry the case's
    // status.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        try {
            const auto answer = await(api.call(QString::fromUtf8(c.method), QString::fromUtf8(c.path)));
            EXPECT_EQ(c.status, 200);
            EXPECT_EQ(answer, std::optional<Json>(c.answer));
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status, c.status) << e.body.toStdString();
        }
    }
    // Requests are recorded by their raw path whichever route served them.
    EXPECT_EQ(service.requestsTo("POST", "/items/a%2Fb").size(), 1u);
}

} // namespace fake_clients_service_test
