// The documents stand-in answers the documents screen in its tests and by hand, so what it serves is checked here
// through the real client over loopback: the clients and tasks arrive through the sync endpoint as the app's
// engine sends them, and every document call is the request the documents client sends.
#include "data/api.h"
#include "data/documents_api.h"
#include "support/coro.h"
#include "support/fake_auth.h"
#include "support/fake_clients_service.h"
#include "support/fake_clock.h"
#include "support/fake_documents_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAccount;
using wb::test::FakeAuth;
using wb::test::FakeClientsService;
using wb::test::FakeDocumentsService;
using wb::test::FakeService;
using wb::test::FakeSyncService;

namespace fake_documents_service_test {

QDate isoDay(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

Instant instant(const char* text)
{
    return Instant::parse(QString::fromLatin1(text));
}

const Json kUserRu = Json::parse(R"({"legal_status":"ip","inn":"500100732259","ogrn":"304500116000157",
    "bank_name":"АО «Банк»","bik":"044525225","account":"40802810000000000001","address":"Москва"})");
const Json kClientRu = Json::parse(R"({"legal_name":"ООО «Ромашка»","inn":"7701234567","address":"Москва"})");

// The document calls with the documents client's requests, their answers kept as the stand-in wrote them: what is
// checked here is all that the stand-in serves, of which the client's records keep only what the app shows.
class DocumentCalls
{
public:
    // Holds a reference only, so the Api given here must outlive this object; the fixture declares
    // api before account for that reason.
    explicit DocumentCalls(Api& api) : m_api(api) {}

    // Sends GET /documents and returns the answer as it came, after apiwire::requireObjectList has
    // taken it under the "documents" label. No typed record sits in between, so fields that
    // BillingDocument drops can still be compared.
    QCoro::Task<Json> documents()
    {
        auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/documents"));
        auto answer = co_await std::move(pending);
        co_return apiwire::requireObjectList(std::move(answer), "documents");
    }
    QCoro::Task<Json> createDocument(DocumentsApi::NewDocument document)
    {
        // The body is the NewDocument's own toJson(), so kind, format, period, currency and
        // includePaid reach the service as the app encodes them.
        auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/documents"), {.body = document.toJson()});
        auto answer = co_await std::move(pending);
        co_return apiwire::requireObject(std::move(answer), "documents");
    }
    QCoro::Task<Json> documentRequirements(std::int64_t employerId, QString format)
    {
        // Both values go as query parameters; the format is passed through as given, so an unknown
        // one like "de" reaches the service and is answered there.
        ApiQuery query{{QStringLiteral("employer_id"), QString::number(employerId)},
                       {QStringLiteral("format"), std::move(format)}};
        auto pending =
            m_api.call(QStringLiteral("GET"), QStringLiteral("/documents/requirements"), {.query = std::move(query)});
        auto answer = co_await std::move(pending);
        co_return apiwire::requireObject(std::move(answer), "documents/requirements");
    }
    // Deletion goes through the typed DocumentsApi because there is no answer body to keep; a
    // failure comes back as the ApiException the test catches.
    QCoro::Task<> deleteDocument(std::int64_t id)
    {
        DocumentsApi client(m_api);
        auto pending = client.deleteDocument(id);
        co_await std::move(pending);
    }

private:
    Api& m_api;
};

class FakeDocumentsServiceTest : public ::testing::Test
{
protected:
    // Fixes the process time zone for the test's lifetime, so day boundaries such as the end of
    // 2026-03-31 fall where the UTC timestamps in the tests put them.
    test::ScopedTimeZone zone{"UTC0"};
    // Every "now" in these tests is this instant, which is why an issued document carries
    // issued_on 2026-04-01.
    test::FakeClock clock{instant("2026-04-01T10:00:00Z")};
    FakeService service;
    // Members are built in declaration order, so each fake is constructed after the services it
    // takes: service, then auth and sync, then clients, then documents.
    FakeAuth auth{service};
    FakeSyncService sync{service};
    FakeClientsService clients{service, sync};
    // The last argument is the user that requests act as while no token check is installed;
    // putDocument without a user also files under it.
    FakeDocumentsService documents{service, sync, clients, auth, "alice"};
    Api api{service.baseUrl()};
    DocumentCalls account{api};
    DocumentsApi typed{api};
    std::int64_t seq = 0;

    // Two accounts make per-user separation testable; alice is the default user named in the
    // documents fake.
    void SetUp() override
    {
        auth.addAccount(FakeAccount{.id = 1, .username = "alice", .password = "pw", .locale = "en"});
        auth.addAccount(FakeAccount{.id = 2, .username = "bob", .password = "pw", .locale = "ru"});
        // With no token check installed, this fixed token is accepted; the test that installs
        // checks shows it then answering 401.
        api.setToken(QStringLiteral("tok"));
    }

    // Pushes one change through the sync endpoint, as the app's engine does; the server copy comes back.
    Json push(const char* type, Json payload)
    {
        // seq is pre-incremented, so the first op of a test carries 1 and each later op a higher
        // number, as a single client's queue would.
        SyncOp op;
        op.seq = ++seq;
        op.type = QString::fromUtf8(type);
        op.clientTs = clock.now();
        op.payload = std::move(payload);
        // Sends one op under one client id and returns server_value of the first result; a
        // rejected op would make at() throw rather than return quietly.
        const Json answer = await(api.sync(QStringLiteral("client-1"), {op}));
        return answer.at("results").at(0).at("server_value");
    }
    // A synced client with its requisites; its server id.
    std::int64_t client(const std::string& uuid, const std::string& name, double rate,
                        const Json& requisites = kClientRu)
    {
        // Clients are created through sync so they get a real server id; requisites are attached
        // afterwards directly on the clients fake, defaulting to kClientRu.
        const Json copy =
            push("employer.create", {{"uuid", uuid}, {"name", name}, {"hourly_rate", rate}, {"color", "#3b82f6"}});
        const std::int64_t id = copy.at("id").get<std::int64_t>();
        clients.putRequisites(id, requisites);
        return id;
    }
    // A synced task of the client with closed stretches of tracked time, finished unless said otherwise; its
    // server id.
    std::int64_t task(const std::string& uuid, const std::string& title, const std::string& clientUuid,
                      std::vector<std::pair<const char*, int>> stretches, Json urgency = 1.0, bool done = true)
    {
        const Json copy = push("task.create",
                               {{"uuid", uuid}, {"title", title}, {"employer_uuid", clientUuid}, {"urgency", urgency}});
        // Tracked time is added straight to the sync fake, keyed by the task's uuid, with each
        // stretch closed after its given number of seconds.
        for (const auto& [start, seconds] : stretches)
            sync.addTimeEntry(uuid, instant(start), instant(start).plusSeconds(seconds));
        // Marks the task done by a second op, so an unfinished task (done false) keeps its time
        // but is left out of billing.
        if (done)
            push("task.update", {{"uuid", uuid}, {"changes", {{"status", "done"}}}});
        return copy.at("id").get<std::int64_t>();
    }
    // Sets both the requisites and the full name, since the requirements check reads the name
    // separately; an empty name counts as missing.
    void userRequisites(const std::string& user, Json requisites, std::string fullName = "Иван Петров")
    {
        auth.setRequisites(user, std::move(requisites));
        auth.setFullName(user, std::move(fullName));
    }

    // Every document in these tests covers March 2026; the ru format bills in RUB and any other
    // format in USD.
    DocumentsApi::NewDocument march(std::int64_t clientId, const char* kind = "act", const char* format = "ru")
    {
        return {.kind = QString::fromLatin1(kind),
                .format = QString::fromLatin1(format),
                .employerId = clientId,
                .from = isoDay("2026-03-01"),
                .to = isoDay("2026-03-31"),
                .currency = QString::fromLatin1(std::string(format) == "ru" ? "RUB" : "USD")};
    }

    ApiException failure(const std::function<QCoro::Task<>()>& call)
    {
        // Returns the first ApiException the call raises; if none comes, the test is marked failed
        // and a status of -1 is returned so status checks also fail.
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
        // Wraps a Json-returning call into a void task so both kinds of call share one catching
        // path.
        return failure(std::function<QCoro::Task<>()>([call]() -> QCoro::Task<> { co_await call(); }));
    }
    std::vector<std::int64_t> numbers(const Json& list)
    {
        // Collects each document's number in list order, for checks on ordering and numbering.
        std::vector<std::int64_t> out;
        for (const Json& d : list)
            out.push_back(d.at("number").get<std::int64_t>());
        return out;
    }
};

TEST_F(FakeDocumentsServiceTest, RequirementsNameWhatEachFormatStillLacks)
{
    struct Case
    {
        const char* what;
        const char* format;
        Json user;
        std::string fullName;
        Json client;
        Json missingUser;
        Json missingClient;
    };
    // A ru document needs the user's name, inn, account, bank and BIK, and only the client's inn;
    // intl needs name, address and IBAN from the user and address and country from the client.
    const std::vector<Case> cases = {
        {"nothing filled, ru", "ru", Json::object(), "", Json::object(),
         Json{"full_name", "inn", "account", "bank_name", "bik"}, Json::array({"inn"})},
        {"a company names itself", "ru", Json{{"legal_status", "ooo"}}, "", Json::object(),
         Json{"company_name", "inn", "account", "bank_name", "bik"}, Json::array({"inn"})},
        {"everything there, ru", "ru", kUserRu, "Иван Петров", kClientRu, Json::array(), Json::array()},
        {"a company name serves for the name", "ru",
         [] {
             Json u = kUserRu;
             // With a company name present, an empty full name no longer counts as missing.
             u["company_name"] = "ООО «Вектор»";
             return u;
         }(),
         "", kClientRu, Json::array(), Json::array()},
        {"white space is not a value", "ru",
         [] {
             Json u = kUserRu;
             // Strings of spaces count as empty, for the user's inn, the full name and the
             // client's inn alike.
             u["inn"] = "   ";
             return u;
         }(),
         " ", Json{{"inn", " "}}, Json{"full_name", "inn"}, Json::array({"inn"})},
        {"nothing filled, intl", "intl", Json::object(), "", Json::object(), Json{"full_name", "address", "iban"},
         Json{"address", "country"}},
        {"an account serves for the iban", "intl", Json{{"address", "Berlin"}, {"account", "123"}}, "Ivan",
         Json{{"address", "London"}, {"country", "UK"}}, Json::array(), Json::array()},
        {"the Russian requisites do not make an international document", "intl", kUserRu, "Иван Петров", kClientRu,
         Json::array(), Json::array({"country"})},
    };
    const std::int64_t id = client("c-1", "Acme", 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same client is reused for every case, so each case overwrites both sides' requisites
        // before asking.
        userRequisites("alice", c.user, c.fullName);
        clients.putRequisites(id, c.client);
        const Json answer = await(account.documentRequirements(id, QString::fromLatin1(c.format)));
        EXPECT_EQ(answer.at("missing_user"), c.missingUser);
        EXPECT_EQ(answer.at("missing_employer"), c.missingClient);
    }

    // An unknown client answers 404 and an unknown format 422, checked after the table so the
    // client exists for the first call.
    EXPECT_EQ(failure([&] { return account.documentRequirements(id + 100, QStringLiteral("ru")); }).status, 404);
    EXPECT_EQ(failure([&] { return account.documentRequirements(id, QStringLiteral("de")); }).status, 422);
}

TEST_F(FakeDocumentsServiceTest, MissingRequisitesFailTheCreationWithTheirCodeAndBothLists)
{
    // The user has inn and BIK but no name, account or bank; the client has only an address, so it
    // lacks its inn.
    userRequisites("alice", Json{{"inn", "500100732259"}, {"bik", "044525225"}}, "");
    const std::int64_t id = client("c-1", "Acme", 1000, Json{{"address", "Москва"}});
    task("t-1", "Logo", "c-1", {{"2026-03-10T09:00:00Z", 3600}});

    // The refusal comes before any billing, even though a finished task exists in the period.
    const ApiException e = failure([&] { return account.createDocument(march(id)); });
    EXPECT_EQ(e.status, 422);
    EXPECT_EQ(e.code().value_or(QString()), QStringLiteral("requisites_missing"));
    const Json body = e.json().value_or(Json());
    // The screen reads the body as the requirements themselves.
    EXPECT_EQ(body.at("missing_user"), (Json{"full_name", "account", "bank_name"}));
    EXPECT_EQ(body.at("missing_employer"), Json::array({"inn"}));
    // The list in the error body equals what the requirements endpoint reports, so one reader
    // serves both.
    EXPECT_EQ(body.at("missing_user"),
              await(account.documentRequirements(id, QStringLiteral("ru"))).at("missing_user"));
    // A refused creation stores nothing.
    EXPECT_TRUE(await(account.documents()).empty());
}

TEST_F(FakeDocumentsServiceTest, CreatedActBillsEachFinishedTaskOfThePeriodAtTheClientsRate)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 2000);
    const std::int64_t other = client("c-2", "Other", 5000);
    // 1.5 h over two stretches at a rush of 1.5, and 10 minutes (0.17 h) of ordinary work.
    task("t-logo", "Logo", "c-1", {{"2026-03-02T09:00:00Z", 3600}, {"2026-03-03T09:00:00Z", 1800}}, 1.5);
    // 600 s is 0.1666… h, rounded to 0.17; at 2000 that is 340. The stretch ends at 23:10 on March
    // 31, still inside the period.
    task("t-copy", "Copy", "c-1", {{"2026-03-31T23:00:00Z", 600}});
    // Starts at midnight April 1, after the period, so it is not billed.
    task("t-april", "Outside", "c-1", {{"2026-04-01T00:00:00Z", 3600}});
    task("t-open", "Unfinished", "c-1", {{"2026-03-05T09:00:00Z", 3600}}, 1.0, false);
    // Finished and in the period, but belongs to the other client.
    task("t-other", "Other client", "c-2", {{"2026-03-05T09:00:00Z", 3600}});
    (void)other;

    const Json made = await(account.createDocument(march(id)));
    EXPECT_TRUE(made.at("id").is_number_integer());
    EXPECT_EQ(made.at("kind"), "act");
    EXPECT_EQ(made.at("number"), 1);
    EXPECT_EQ(made.at("employer_id"), id);
    EXPECT_EQ(made.at("issued_on"), "2026-04-01");
    // 4500 for Logo plus 340 for Copy gives 4840; only those two of the five tasks are billed.
    EXPECT_DOUBLE_EQ(made.at("total").get<double>(), 4840.0);
    EXPECT_EQ(made.at("currency"), "RUB");

    const Json& data = made.at("data");
    EXPECT_EQ(data.at("format"), "ru");
    EXPECT_EQ(data.at("kind"), "act");
    EXPECT_EQ(data.at("number"), 1);
    EXPECT_EQ(data.at("issued_on"), "2026-04-01");
    EXPECT_EQ(data.at("currency"), "RUB");
    EXPECT_EQ(data.at("period"), (Json{{"from", "2026-03-01"}, {"to", "2026-03-31"}}));
    ASSERT_EQ(data.at("items").size(), 2u);
    // Items keep the order their tasks were created in, here Logo before Copy.
    const Json& logo = data.at("items")[0];
    EXPECT_EQ(logo.at("title"), "Logo");
    EXPECT_DOUBLE_EQ(logo.at("hours").get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(logo.at("rate").get<double>(), 2000.0);
    EXPECT_DOUBLE_EQ(logo.at("urgency").get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(logo.at("amount").get<double>(), 4500.0);
    const Json& copy = data.at("items")[1];
    EXPECT_EQ(copy.at("title"), "Copy");
    EXPECT_DOUBLE_EQ(copy.at("hours").get<double>(), 0.17);
    EXPECT_DOUBLE_EQ(copy.at("urgency").get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(copy.at("amount").get<double>(), 340.0);
    EXPECT_DOUBLE_EQ(data.at("total").get<double>(), 4840.0);
    EXPECT_EQ(data.at("total_words"), "Четыре тысячи восемьсот сорок рублей 00 копеек");
    EXPECT_EQ(data.at("vat_note"), true);

    // The executor block is the user's requisites with the full name added, and the customer block
    // is the client's requisites with the client's name added.
    Json executor = kUserRu;
    executor["full_name"] = "Иван Петров";
    EXPECT_EQ(data.at("executor"), executor);
    Json customer = kClientRu;
    customer["name"] = "Acme";
    EXPECT_EQ(data.at("customer"), customer);

    // The list answers the same object the creation returned, field for field.
    EXPECT_EQ(await(account.documents()), Json::array({made}));
}

// What the stand-in issues is what the app lays out: the documents client reads it with data the PDF can use.
TEST_F(FakeDocumentsServiceTest, TheDocumentsClientReadsWhatTheStandInIssues)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 2000);
    task("t-logo", "Logo", "c-1", {{"2026-03-02T09:00:00Z", 3600}}, 1.5);

    const BillingDocument made = await(typed.createDocument(march(id)));
    // readData() must parse the stored data; its fault text is printed if it does not.
    ASSERT_TRUE(made.readData().data) << made.readData().fault.toStdString();
    EXPECT_EQ(made.employerId, id);
    // The typed record holds the number as text, so the stored integer 1 reads as "1".
    EXPECT_EQ(made.number, QStringLiteral("1"));
    // The customer name comes from the client's legal_name, not from the client's own name "Acme".
    EXPECT_EQ(made.readData().data->customerName, QStringLiteral("ООО «Ромашка»"));
    ASSERT_EQ(made.readData().data->items.size(), 1u);
    // Urgency is read as text in its written form, "1.5".
    EXPECT_EQ(made.readData().data->items[0].urgency, QStringLiteral("1.5"));
    EXPECT_EQ(made.readData().data->from, QDate(2026, 3, 1));

    const std::vector<BillingDocument> list = await(typed.documents());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, made.id);
    EXPECT_TRUE(list[0].readData().data);
    // complete() is true here since kUserRu and kClientRu satisfy every ru requirement.
    EXPECT_TRUE(await(typed.documentRequirements(id, QStringLiteral("ru"))).complete());
}

TEST_F(FakeDocumentsServiceTest, InternationalInvoiceSpellsItsTotalInEnglishWithoutTheVatNote)
{
    userRequisites("alice", Json{{"address", "Berlin"}, {"iban", "DE89370400440532013000"}}, "Ivan Petrov");
    // The user has an IBAN, and the client has the country that the intl format needs.
    const std::int64_t id = client("c-1", "Acme", 45.5, Json{{"address", "London"}, {"country", "UK"}});
    task("t-1", "Audit", "c-1", {{"2026-03-10T09:00:00Z", 7200}}, 2);

    const Json made = await(account.createDocument(march(id, "invoice", "intl")));
    EXPECT_EQ(made.at("kind"), "invoice");
    EXPECT_EQ(made.at("currency"), "USD");
    // 2 h at 45.5 with urgency 2 gives 2 × 45.5 × 2 = 182.
    EXPECT_DOUBLE_EQ(made.at("total").get<double>(), 182.0);
    const Json& data = made.at("data");
    EXPECT_EQ(data.at("format"), "intl");
    EXPECT_EQ(data.at("items")[0].at("urgency"), 2) << "the urgency keeps the number's own form";
    EXPECT_EQ(data.at("total_words"), "One hundred eighty-two USD and 00/100");
    EXPECT_EQ(data.at("vat_note"), false);
    EXPECT_EQ(data.at("executor").at("full_name"), "Ivan Petrov");
}

TEST_F(FakeDocumentsServiceTest, NothingUnbilledInThePeriodAnswersConflict)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 1000);
    const std::int64_t other = client("c-2", "Other", 1000);
    // Four tasks, each excluded for a different reason: unfinished, in February, paid, or another
    // client's.
    task("t-open", "Open", "c-1", {{"2026-03-05T09:00:00Z", 3600}}, 1.0, false);
    task("t-feb", "February", "c-1", {{"2026-02-27T09:00:00Z", 3600}});
    const std::int64_t paid = task("t-paid", "Paid", "c-1", {{"2026-03-05T09:00:00Z", 3600}});
    task("t-other", "Other", "c-2", {{"2026-03-05T09:00:00Z", 3600}});
    (void)other;
    // Once paid, a task is left out of billing unless includePaid is set.
    sync.setPaid({paid}, true);

    const ApiException e = failure([&] { return account.createDocument(march(id)); });
    EXPECT_EQ(e.status, 409);
    // With nothing left to bill the answer is 409 with detail "nothing to bill", and no document
    // is stored.
    EXPECT_EQ(e.json().value_or(Json()).value("detail", Json()), "nothing to bill");
    EXPECT_TRUE(await(account.documents()).empty());

    DocumentsApi::NewDocument withPaid = march(id);
    withPaid.includePaid = true;
    // includePaid brings back only the paid task; the others stay excluded.
    const Json made = await(account.createDocument(withPaid));
    ASSERT_EQ(made.at("data").at("items").size(), 1u);
    EXPECT_EQ(made.at("data").at("items")[0].at("title"), "Paid");
}

TEST_F(FakeDocumentsServiceTest, ListIsNewestFirstAndADeletedNumberIsIssuedAgain)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 1000);
    task("t-1", "Logo", "c-1", {{"2026-03-10T09:00:00Z", 3600}});

    // The same task is billed four times, so issuing a document does not stop its time being
    // billed again.
    const Json act1 = await(account.createDocument(march(id)));
    const Json act2 = await(account.createDocument(march(id)));
    const Json invoice1 = await(account.createDocument(march(id, "invoice")));
    const Json act3 = await(account.createDocument(march(id)));
    // Newest first: act3 (3), invoice1 (1), act2 (2), act1 (1). Acts and invoices keep separate
    // number sequences.
    EXPECT_EQ(numbers(await(account.documents())), (std::vector<std::int64_t>{3, 1, 2, 1}));
    EXPECT_EQ(await(account.documents())[1].at("kind"), "invoice");

    await(account.deleteDocument(act2.at("id").get<std::int64_t>()));
    const Json list = await(account.documents());
    // Deleting act2 leaves the other three in the same newest-first order.
    EXPECT_EQ(list, Json::array({act3, invoice1, act1}));

    // With acts 1 and 3 left, the next act takes the free 2; the one after that takes 4, since 1
    // to 3 are then in use.
    const Json again = await(account.createDocument(march(id)));
    EXPECT_EQ(again.at("number"), 2) << "the freed number";
    EXPECT_EQ(again.at("data").at("number"), 2);
    EXPECT_NE(again.at("id"), act2.at("id")) << "ids are never reused";
    EXPECT_EQ(await(account.createDocument(march(id))).at("number"), 4);

    // Deleting an already deleted id, or one that never existed, answers 404.
    EXPECT_EQ(failure([&] { return account.deleteDocument(act2.at("id").get<std::int64_t>()); }).status, 404);
    EXPECT_EQ(failure([&] { return account.deleteDocument(9999); }).status, 404);
}

TEST_F(FakeDocumentsServiceTest, EachSignedInUserHasOwnDocumentsNumbersAndRequisites)
{
    // All three fakes must check tokens, since clients and tasks arrive through sync and clients
    // before the document is made.
    documents.setTokenCheck([this](const std::string& token) { return auth.tokenValid(token); });
    sync.setTokenCheck([this](const std::string& token) { return auth.tokenValid(token); });
    clients.setTokenCheck([this](const std::string& token) { return auth.tokenValid(token); });
    const QString alice = QString::fromStdString(auth.issueToken("alice"));
    const QString bob = QString::fromStdString(auth.issueToken("bob"));
    userRequisites("alice", kUserRu, "Алиса");
    userRequisites("bob", kUserRu, "Борис");
    api.setToken(alice);
    const std::int64_t id = client("c-1", "Acme", 1000);
    task("t-1", "Logo", "c-1", {{"2026-03-10T09:00:00Z", 3600}});

    // Both users bill alice's client; each document takes its executor from the signed-in user's
    // requisites.
    const Json ofAlice = await(account.createDocument(march(id)));
    api.setToken(bob);
    const Json ofBob = await(account.createDocument(march(id)));
    EXPECT_EQ(ofBob.at("number"), 1) << "numbers run per user";
    EXPECT_EQ(ofBob.at("data").at("executor").at("full_name"), "Борис");
    EXPECT_EQ(await(account.documents()), Json::array({ofBob}));
    // Another user's document answers 404 rather than a refusal, so its existence is not revealed.
    EXPECT_EQ(failure([&] { return account.deleteDocument(ofAlice.at("id").get<std::int64_t>()); }).status, 404);

    api.setToken(alice);
    EXPECT_EQ(ofAlice.at("data").at("executor").at("full_name"), "Алиса");
    EXPECT_EQ(await(account.documents()), Json::array({ofAlice}));

    api.setToken(QStringLiteral("tok"));
    // Once token checks are on, only issued tokens open, so the default token answers 401.
    EXPECT_EQ(failure([&] { return account.documents(); }).status, 401) << "the fixed token no longer opens";
}

TEST_F(FakeDocumentsServiceTest, DocumentPutStraightInIsListedAndCanBeDeleted)
{
    // putDocument stores the given JSON and adds an id, without any checks; the number may even be
    // text like "7-A". With no user named it files under alice.
    const Json put = documents.putDocument(Json::parse(
        R"({"kind":"invoice","number":"7-A","employer_id":5,"issued_on":"2026-03-31","total":10,"currency":"EUR",
            "data":{"kind":"invoice"}})"));
    const Json other = documents.putDocument(Json::parse(R"({"kind":"act","number":1})"), "bob");
    EXPECT_TRUE(put.at("id").is_number_integer());
    // Ids are distinct across users.
    EXPECT_NE(put.at("id"), other.at("id"));
    EXPECT_EQ(await(account.documents()), Json::array({put}));
    EXPECT_EQ(documents.documentsOf("bob"), Json::array({other}));

    await(account.deleteDocument(put.at("id").get<std::int64_t>()));
    EXPECT_TRUE(await(account.documents()).empty());
    // Deleting alice's document leaves bob's in place.
    EXPECT_EQ(documents.documentsOf("bob").size(), 1u);
}

TEST_F(FakeDocumentsServiceTest, CreationRefusesABadBodyAndAnUnknownClient)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 1000);
    task("t-1", "Logo", "c-1", {{"2026-03-10T09:00:00Z", 3600}});
    // The deleted client's id is read from the sync fake before deletion, to show that a
    // once-valid id answers 404.
    push("employer.create", {{"uuid", "c-gone"}, {"name", "Gone"}, {"hourly_rate", 1}, {"color", "#000000"}});
    const std::int64_t gone = sync.employers().at("c-gone").at("id").get<std::int64_t>();
    push("employer.delete", {{"uuid", "c-gone"}});

    struct Case
    {
        const char* what;
        std::function<void(DocumentsApi::NewDocument&)> change;
        int status;
        const char* field;
    };
    // Bad fields answer 422 naming the field in detail.field; a missing client answers 404 with no
    // field.
    const std::vector<Case> cases = {
        {"kind", [](auto& d) { d.kind = QStringLiteral("receipt"); }, 422, "kind"},
        {"format", [](auto& d) { d.format = QStringLiteral("de"); }, 422, "format"},
        {"period backwards", [](auto& d) { d.to = isoDay("2026-02-01"); }, 422, "to"},
        {"currency", [](auto& d) { d.currency.clear(); }, 422, "currency"},
        {"unknown client", [&](auto& d) { d.employerId = id + 100; }, 404, nullptr},
        {"deleted client", [&](auto& d) { d.employerId = gone; }, 404, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a valid March act and changes one thing.
        DocumentsApi::NewDocument d = march(id);
        c.change(d);
        const ApiException e = failure([&] { return account.createDocument(d); });
        EXPECT_EQ(e.status, c.status);
        if (c.field) {
            EXPECT_EQ(e.json().value_or(Json()).at("detail").at("field"), c.field);
        }
    }
    EXPECT_TRUE(await(account.documents()).empty());
}

TEST_F(FakeDocumentsServiceTest, EveryEndpointWantsTheToken)
{
    const std::int64_t id = client("c-1", "Acme", 1000);
    // An empty token and an unknown token both answer 401 from all four endpoints, before any
    // lookup: delete uses id 1, which does not exist.
    for (const QString& token : {QString(), QStringLiteral("wrong")}) {
        SCOPED_TRACE(token.toStdString());
        api.setToken(token);
        EXPECT_EQ(failure([&] { return account.documents(); }).status, 401);
        EXPECT_EQ(failure([&] { return account.documentRequirements(id, QStringLiteral("ru")); }).status, 401);
        EXPECT_EQ(failure([&] { return account.createDocument(march(id)); }).status, 401);
        EXPECT_EQ(failure([&] { return account.deleteDocument(1); }).status, 401);
    }
}

TEST_F(FakeDocumentsServiceTest, ScriptedFailuresAnswerTheirStatusThenTheServiceAnswersAgain)
{
    userRequisites("alice", kUserRu);
    const std::int64_t id = client("c-1", "Acme", 1000);
    task("t-1", "Logo", "c-1", {{"2026-03-10T09:00:00Z", 3600}});
    // The next two requests answer 503, whatever their endpoint, and the third is served normally.
    documents.failNext(2, 503);

    EXPECT_EQ(failure([&] { return account.createDocument(march(id)); }).status, 503);
    EXPECT_EQ(failure([&] { return account.documents(); }).status, 503);
    // The failed creation stored nothing, so the first real document still gets number 1.
    EXPECT_TRUE(await(account.documents()).empty()) << "the failed creation made nothing";
    EXPECT_EQ(await(account.createDocument(march(id))).at("number"), 1);
}

TEST(FakeDocumentsAmountInWords, SpellsTheTotalInTheDocumentsLanguage)
{
    struct Case
    {
        double total;
        const char* currency;
        const char* format;
        const char* words;
    };
    // Russian wording follows number agreement: 1 and 21 take рубль, 2 to 4 take рубля, and 0, 5
    // and up, and 11 to 14 take рублей; thousands take the feminine одна and две. Fractions always
    // show two digits, and intl writes them as n/100.
    const std::vector<Case> cases = {
        {0, "RUB", "ru", "Ноль рублей 00 копеек"},
        {1, "RUB", "ru", "Один рубль 00 копеек"},
        {21.01, "RUB", "ru", "Двадцать один рубль 01 копейка"},
        {2.5, "RUB", "ru", "Два рубля 50 копеек"},
        {12.22, "RUB", "ru", "Двенадцать рублей 22 копейки"},
        {1234.5, "RUB", "ru", "Одна тысяча двести тридцать четыре рубля 50 копеек"},
        {2000, "RUB", "ru", "Две тысячи рублей 00 копеек"},
        {11000, "RUB", "ru", "Одиннадцать тысяч рублей 00 копеек"},
        {1002003, "RUB", "ru", "Один миллион две тысячи три рубля 00 копеек"},
        {315, "USD", "ru", "Триста пятнадцать долларов США 00 центов"},
        {5.99, "EUR", "ru", "Пять евро 99 центов"},
        {0.1, "USD", "intl", "Zero USD and 10/100"},
        {1234.5, "USD", "intl", "One thousand two hundred thirty-four USD and 50/100"},
        {1000019, "EUR", "intl", "One million nineteen EUR and 00/100"},
    };
    // amountInWords is static, so it is called without any fixture.
    for (const Case& c : cases)
        EXPECT_EQ(FakeDocumentsService::amountInWords(c.total, c.currency, c.format), c.words)
            << c.total << " " << c.currency << " " << c.format;
}

} // namespace fake_documents_service_test
