/*
 * Tests DocumentsApi against the fake service inherited from the fixture. It checks that each call
 * sends exactly one expected request, that list answers become BillingDocument records, that JSON
 * of the wrong shape raises TypeError, and that a 422 refusal can be read back as lists of missing
 * requisite keys. Every test drives the shared api through the documents wrapper and inspects what
 * the fake service recorded or answered.
 */
#include "data/api.h"
#include "data/documents_api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace documents_api_test {

class DocumentsApiTest : public test::ApiClientTest
{
protected:
    // Built from the base class's api member, which is constructed before this member, so the
    // wrapper always sees a ready client.
    DocumentsApi documents{api};
};

// One record reused as the server's answer throughout. Its nested data holds only a kind, which is
// why the list test expects readData to find no usable data.
const Json kDocument = Json::parse(R"({"id":5,"kind":"invoice","number":"A-5","issued_on":"2024-02-01",
    "total":99.5,"currency":"USD","employer_id":9,"data":{"kind":"invoice"}})");

TEST_F(DocumentsApiTest, EveryCallSendsItsExactRequest)
{
    // Kept alive for the whole loop, so the createDocument body carries "tz":330 whatever the
    // machine's own zone is.
    test::ScopedTimeZone zone("UTC-05:30"); // +330 minutes
    test::FakeClock clock;
    struct Case
    {
        const char* name;
        // Wrapping each call in a coroutine lets the loop await every case the same way, whatever
        // type the call returns.
        std::function<QCoro::Task<>(DocumentsApi&)> invoke;
        std::string method;
        std::string path;
        std::string query; // raw; empty means no query at all
        std::string body;  // raw bytes as sent
        std::string contentType;
        FakeAnswer answer;
    };
    // GET /documents answers with a one-element array, while the object answer serves both create
    // and requirements.
    const auto list = FakeAnswer::json(Json::array({kDocument}));
    const auto object = FakeAnswer::json(kDocument);
    // Query and body strings are compared raw. For example, createDocument must write the dates as
    // plain yyyy-MM-dd and send include_paid even when it is false.
    const Case cases[] = {
        {"documents",
         [](DocumentsApi& d) -> QCoro::Task<> {
             auto pending = d.documents();
             co_await std::move(pending);
         },
         "GET", "/documents", "", "", "", list},
        {"createDocument",
         [](DocumentsApi& d) -> QCoro::Task<> {
             auto pending = d.createDocument({.kind = QStringLiteral("act"),
                                              .format = QStringLiteral("ru"),
                                              .employerId = 9,
                                              .from = QDate(2024, 1, 1),
                                              .to = QDate(2024, 1, 31),
                                              .currency = QStringLiteral("RUB"),
                                              .includePaid = false});
             co_await std::move(pending);
         },
         "POST", "/documents", "",
         R"({"kind":"act","format":"ru","employer_id":9,"from":"2024-01-01","to":"2024-01-31","tz":330,"currency":"RUB","include_paid":false})",
         "application/json", object},
        {"documentRequirements",
         [](DocumentsApi& d) -> QCoro::Task<> {
             auto pending = d.documentRequirements(9, QStringLiteral("en"));
             co_await std::move(pending);
         },
         "GET", "/documents/requirements", "employer_id=9&format=en", "", "", object},
        {"deleteDocument",
         [](DocumentsApi& d) -> QCoro::Task<> {
             auto pending = d.deleteDocument(5);
             co_await std::move(pending);
         },
         "DELETE", "/documents/5", "", "", "", FakeAnswer::json(Json::parse(R"({"ok":true})"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded requests are cleared first, so expectOnlyRequest sees only the request made by
        // this case.
        service.clearRequests();
        service.on(c.method, c.path, c.answer);
        // The token is set before each call, which places it on every request being checked.
        api.setToken(QStringLiteral("tok-123"));
        // A thrown call becomes a non-fatal failure, so the request check below still runs and
        // shows what was actually sent.
        try {
            await(c.invoke(documents));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }
        // A mismatch stops the loop at the first failing case instead of piling up noise from
        // later cases.
        ASSERT_NO_FATAL_FAILURE(expectOnlyRequest({c.method, c.path, c.query, c.body, c.contentType}));
    }
}

TEST_F(DocumentsApiTest, TheListIsReadAsRecordsInTheServersOrder)
{
    Json second = kDocument;
    second["id"] = 4;
    // The number arrives as a JSON number and is expected back as the text "4", while the records
    // keep the server's order: 5 first, then 4.
    second["number"] = 4;
    service.on("GET", "/documents", FakeAnswer::json(Json::array({kDocument, second})));
    const std::vector<BillingDocument> list = await(documents.documents());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 5);
    EXPECT_EQ(list[0].number, QStringLiteral("A-5"));
    EXPECT_EQ(list[0].total, 99.5);
    EXPECT_EQ(list[0].currency, QStringLiteral("USD"));
    EXPECT_EQ(list[0].employerId, 9);
    EXPECT_EQ(list[0].dataKind, QStringLiteral("invoice"));
    EXPECT_FALSE(list[0].readData().data) << "this data lacks what the PDF needs";
    EXPECT_EQ(list[1].id, 4);
    EXPECT_EQ(list[1].number, QStringLiteral("4"));
}

// Every answer here is a successful status with a body of the wrong shape, including an empty 200
// and a literal null, and each must raise TypeError rather than yield a default value.
TEST_F(DocumentsApiTest, AnswersOfTheWrongKindAreTypeErrors)
{
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<>(DocumentsApi&)> invoke;
        std::string method;
        std::string path;
        FakeAnswer answer;
    };
    auto list = [](DocumentsApi& d) -> QCoro::Task<> {
        auto pending = d.documents();
        co_await std::move(pending);
    };
    auto create = [](DocumentsApi& d) -> QCoro::Task<> {
        // An empty request is enough here, because only the shape of the answer is under test.
        auto pending = d.createDocument({});
        co_await std::move(pending);
    };
    auto requirements = [](DocumentsApi& d) -> QCoro::Task<> {
        auto pending = d.documentRequirements(1, {});
        co_await std::move(pending);
    };
    const Case cases[] = {
        {"list wanted, object given", list, "GET", "/documents", FakeAnswer::json(kDocument)},
        {"list of objects wanted, numbers given", list, "GET", "/documents", FakeAnswer::json(Json::array({1, 2}))},
        {"list wanted, empty body", list, "GET", "/documents", FakeAnswer::empty(200)},
        {"document wanted, list given", create, "POST", "/documents", FakeAnswer::json(Json::array())},
        {"document wanted, null", create, "POST", "/documents", FakeAnswer::text(200, "null", "application/json")},
        {"requirements wanted, text given", requirements, "GET", "/documents/requirements",
         FakeAnswer::json(Json("inn"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the answer is swapped per case; recorded requests are not inspected, so they are
        // never cleared.
        service.on(c.method, c.path, c.answer);
        EXPECT_THROW(await(c.invoke(documents)), TypeError);
    }
}

// missingRequisites accepts the requisites_missing code either at the top level or inside detail,
// and treats absent lists as empty. Any other code, or no code at all, gives no value.
TEST_F(DocumentsApiTest, ARequisitesRefusalNamesWhatIsMissing)
{
    struct Case
    {
        const char* name;
        const char* body;
        bool refusal;
        const char* user; // the keys, joined by commas
        const char* employer;
    };
    const Case cases[] = {
        {"the lists", R"({"code":"requisites_missing","missing_user":["inn"],"missing_employer":["kpp"]})", true, "inn",
         "kpp"},
        {"the code inside the detail", R"({"detail":{"code":"requisites_missing"},"missing_user":["bik"]})", true,
         "bik", ""},
        {"no lists", R"({"code":"requisites_missing"})", true, "", ""},
        {"another code", R"({"code":"nothing_to_bill","missing_user":["inn"]})", false, "", ""},
        {"no code", R"({"detail":"nothing to bill"})", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/documents", FakeAnswer::text(422, c.body, "application/json"));
        // The 422 answer makes createDocument fail, and the resulting ApiException is taken as a
        // value to be parsed.
        const ApiException e = failureOf(documents.createDocument({}));
        EXPECT_EQ(e.status, 422);
        const std::optional<DocumentRequirements> missing = DocumentsApi::missingRequisites(e);
        ASSERT_EQ(missing.has_value(), c.refusal);
        if (missing) {
            // Splitting with SkipEmptyParts turns "" into an empty list, so the "no lists" case
            // expects both lists to be empty.
            EXPECT_EQ(missing->missingUser, QString::fromUtf8(c.user).split(QLatin1Char(','), Qt::SkipEmptyParts));
            EXPECT_EQ(missing->missingEmployer,
                      QString::fromUtf8(c.employer).split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
    }
}

} // namespace documents_api_test
