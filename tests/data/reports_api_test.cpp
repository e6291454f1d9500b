/*
 * Tests ReportsApi against the fake service that the ApiClientTest fixture provides as `service`,
 * reached through its `api`. One table drives every endpoint: each row makes one call, turns its
 * result into text, compares that text, and then checks that exactly one request went out with the
 * expected method, path, query, body, Content-Type and report password. The other tests cover
 * answers of the wrong shape, how paid counts are read, the split between fetching a report and
 * reading it, a streaming reader that must agree with reading the whole answer, and codes made of
 * dots that are refused before anything is sent.
 */
#include "data/api.h"
#include "data/reports_api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace reports_api_test {

QString qs(const char* s)
{
    // Reads the literal as UTF-8, so the "é" in kCode becomes one character and is later
    // percent-encoded from its two UTF-8 bytes.
    return QString::fromUtf8(s);
}

class ReportsApiTest : public test::ApiClientTest
{
protected:
    // Base-class members are built before this one, so `api` already exists here, and every call
    // made through `reports` reaches the fixture's service.
    ReportsApi reports{api};
};

// What a call gave back, written out so that one table compares every endpoint's reading.
using Invoke = std::function<QCoro::Task<QString>(ReportsApi&)>;

// One row of the endpoint table: how to call the endpoint and read its result, the single request
// it must send, and the answer the service gives back.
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
    QString expected;
    std::string reportPassword = {}; // expected "X-Report-Password", empty: absent
};

// For calls that yield nothing worth comparing: it still awaits the call, so a thrown error
// reaches the test, and then yields an empty QString to match an `expected` of QString().
template <typename F> Invoke noResult(F f)
{
    return [f](ReportsApi& r) -> QCoro::Task<QString> {
        auto pending = f(r);
        co_await std::move(pending);
        co_return QString();
    };
}

// Flattens a report to space-separated text: total seconds, total earnings, then each client's
// employer name followed by "id:title" for each of its tasks, with an absent number written as -1.
// For kReport this gives "7200 80.5 Ann 4:Logo".
QString describe(const Report& report)
{
    QStringList parts{QString::number(report.totalSeconds.value_or(-1)),
                      QString::number(report.totalEarnings.value_or(-1))};
    for (const ClientReport& client : report.clients) {
        parts << client.employer.name;
        for (const ReportTask& task : client.tasks)
            parts << QString::number(task.id.value_or(-1)) + QLatin1Char(':') + task.title;
    }
    return parts.join(QLatin1Char(' '));
}

const QDate kFrom(2024, 1, 5);
const QDate kTo(2024, 2, 29);
// Holds characters that must be escaped inside a path segment. kCodeEncoded is the expected form:
// '/', space, 'é', '?', '#' and '&' are percent-encoded, while ' ( ) * ! ~ - _ . are sent as they
// are.
const char* const kCode = "a/b c'(x)*!~-_.é?#&";
const std::string kCodeEncoded = "a%2Fb%20c'(x)*!~-_.%C3%A9%3F%23%26";
const std::string kJson = "application/json";
const char* const kReport =
    R"({"total_seconds":7200,"total_earnings":80.5,"reports":[{"employer":{"name":"Ann"},"tasks":[{"id":4,"title":"Logo"}]}]})";

// Every expected query ends in tz=330, which comes from the time zone the endpoint test sets. The
// parameters are compared in the exact order listed, so the client must send them in that order.
std::vector<EndpointCase> endpointCases()
{
    std::vector<EndpointCase> cases;
    const auto report = FakeAnswer::json(Json::parse(kReport));
    cases.push_back(
        {"getReports all filters",
         [](ReportsApi& r) -> QCoro::Task<QString> {
             // List filters are joined with commas, sent as %2C, so {3, 11} becomes "3%2C11", and
             // the space in "p 2" becomes %20.
             auto pending = r.getReports({.from = kFrom,
                                          .to = kTo,
                                          .includePaid = true,
                                          .employerIds = {3, 11},
                                          .projectUuids = {qs("p-1"), qs("p 2")}});
             co_return describe(co_await std::move(pending));
         },
         "GET", "/reports",
         "include_paid=true&employer_ids=3%2C11&project_uuids=p-1%2Cp%202&from=2024-01-05&to=2024-02-29&tz=330", "", "",
         report, qs("7200 80.5 Ann 4:Logo")});
    cases.push_back({"getReports plain",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.getReports({.from = kFrom, .to = kTo});
                         co_return describe(co_await std::move(pending));
                     },
                     "GET", "/reports", "from=2024-01-05&to=2024-02-29&tz=330", "", "", report,
                     qs("7200 80.5 Ann 4:Logo")});
    cases.push_back({"markTasksPaid",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.markTasksPaid({4, 5}, true);
                         co_return QString::number(co_await std::move(pending));
                     },
                     "POST", "/reports/paid", "", R"({"task_ids":[4,5],"paid":true})", kJson,
                     FakeAnswer::json(Json::parse(R"({"updated":3.0})")), qs("3")});
    // The second link has an id given as text and no other fields. It is read as absent values,
    // not as an error, which gives "-1/-1//".
    cases.push_back({"getReportLinks",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.getReportLinks();
                         QStringList out;
                         for (const ReportLink& link : co_await std::move(pending))
                             out << QString::number(link.id.value_or(-1)) + QLatin1Char('/') +
                                        QString::number(link.employerId.value_or(-1)) + QLatin1Char('/') + link.token +
                                        QLatin1Char('/') + link.createdAt;
                         co_return out.join(QLatin1Char(' '));
                     },
                     "GET", "/report-links", "", "", "",
                     FakeAnswer::json(Json::parse(
                         R"([{"id":1,"employer_id":9,"token":"k3F","created_at":"2024-05-07T09:05:12Z"},{"id":"2"}])")),
                     qs("1/9/k3F/2024-05-07T09:05:12Z -1/-1//")});
    // The request body carries an empty "label" even though the call passes only the employer id.
    cases.push_back({"createReportLink",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.createReportLink(9);
                         const NewReportLink made = co_await std::move(pending);
                         co_return made.urlPath + QLatin1Char(' ') + made.password;
                     },
                     "POST", "/report-links", "", R"({"employer_id":9,"label":""})", kJson,
                     FakeAnswer::json(Json::parse(R"({"id":3,"url_path":"/report/k3F","password":"pw"})")),
                     qs("/report/k3F pw")});
    cases.push_back({"deleteReportLink", noResult([](ReportsApi& r) { return r.deleteReportLink(12); }), "DELETE",
                     "/report-links/12", "", "", "", FakeAnswer::empty(), QString()});
    // This POST has no body, but it is still expected to carry the JSON Content-Type.
    cases.push_back({"regenerateReportLinkPassword",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.regenerateReportLinkPassword(12);
                         co_return co_await std::move(pending);
                     },
                     "POST", "/report-links/12/regenerate-password", "", "", kJson,
                     FakeAnswer::json(Json::parse(R"({"password":"new"})")), qs("new")});
    // The non-object entry 2 in "tasks" still counts, so the expected count is 2. The password
    // must arrive in the X-Report-Password header.
    cases.push_back({"publicReport",
                     [](ReportsApi& r) -> QCoro::Task<QString> {
                         auto pending = r.publicReport(qs(kCode), qs("s3cret"), kFrom, kTo);
                         const PublicReport report = co_await std::move(pending);
                         co_return (report.employer ? report.employer->name : qs("none")) + QLatin1Char(' ') +
                             QString::number(report.tasks.size());
                     },
                     "GET", "/public/report/" + kCodeEncoded, "from=2024-01-05&to=2024-02-29&tz=330", "", "",
                     FakeAnswer::json(Json::parse(R"({"employer":{"name":"Ann"},"tasks":[{"id":1},2]})")), qs("Ann 2"),
                     "s3cret"});
    cases.push_back({"rejectPublicTask", noResult([](ReportsApi& r) {
                         return r.rejectPublicTask(qs(kCode), qs("s3cret"), 77, qs("redo"));
                     }),
                     "POST", "/public/report/" + kCodeEncoded + "/tasks/77/reject", "", R"({"comment":"redo"})", kJson,
                     FakeAnswer::empty(), QString(), "s3cret"});
    return cases;
}

TEST_F(ReportsApiTest, EveryEndpointSendsItsExactRequestAndReadsItsAnswer)
{
    test::ScopedTimeZone zone("UTC-05:30"); // +330 minutes
    for (const EndpointCase& c : endpointCases()) {
        SCOPED_TRACE(c.name);
        // Clears the log so that expectOnlyRequest sees only this case's request.
        service.clearRequests();
        service.on(c.method, c.path, c.answer);
        api.setToken(qs("tok-123"));

        // An exception from the call is caught and recorded, so a failing case still has its
        // request checked and the loop goes on to the next case.
        try {
            EXPECT_EQ(await(c.invoke(reports)), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }

        ASSERT_NO_FATAL_FAILURE(
            expectOnlyRequest({c.method, c.path, c.query, c.body, c.contentType, c.reportPassword}));
    }
}

TEST_F(ReportsApiTest, AnAnswerOfTheWrongKindOrWithoutWhatTheLinkNeedsIsATypeError)
{
    struct KindCase
    {
        const char* name;
        std::function<QCoro::Task<>(ReportsApi&)> invoke;
        std::string method;
        std::string path;
        FakeAnswer answer;
    };
    // Wraps any call's task into a plain QCoro::Task<>, so cases with different result types fit
    // the one `invoke` signature.
    const auto drop = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    const std::vector<KindCase> cases = {
        {"list of objects wanted, numbers given", [&](ReportsApi& r) { return drop(r.getReportLinks()); }, "GET",
         "/report-links", FakeAnswer::json(Json::parse("[{\"id\":1},2]"))},
        {"count wanted, text given", [&](ReportsApi& r) { return drop(r.markTasksPaid({1}, false)); }, "POST",
         "/reports/paid", FakeAnswer::json(Json::parse(R"({"updated":"3"})"))},
        {"new link without its password", [&](ReportsApi& r) { return drop(r.createReportLink(9)); }, "POST",
         "/report-links", FakeAnswer::json(Json::parse(R"({"url_path":"/report/x"})"))},
        {"new link with a path of the wrong kind", [&](ReportsApi& r) { return drop(r.createReportLink(9)); }, "POST",
         "/report-links", FakeAnswer::json(Json::parse(R"({"url_path":5,"password":"pw"})"))},
        {"new link, a list", [&](ReportsApi& r) { return drop(r.createReportLink(9)); }, "POST", "/report-links",
         FakeAnswer::json(Json::array())},
        {"new password missing", [&](ReportsApi& r) { return drop(r.regenerateReportLinkPassword(3)); }, "POST",
         "/report-links/3/regenerate-password", FakeAnswer::json(Json::parse(R"({"password":null})"))},
        {"public report, a list", [&](ReportsApi& r) { return drop(r.publicReport(qs("c"), qs("p"), kFrom, kTo)); },
         "GET", "/public/report/c", FakeAnswer::json(Json::array())},
        {"report, empty body", [&](ReportsApi& r) { return drop(r.getReports({.from = kFrom, .to = kTo})); }, "GET",
         "/reports", FakeAnswer::empty(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on(c.method, c.path, c.answer);
        EXPECT_THROW(await(c.invoke(reports)), TypeError);
    }
}

// 3.9 becomes 3 (cut off, not rounded), and both a missing "updated" and a null one read as 0.
TEST_F(ReportsApiTest, MarkTasksPaidTruncatesTheCountAndReadsAMissingOneAsZero)
{
    const struct
    {
        const char* answer;
        std::int64_t count;
    } cases[] = {{"{}", 0},
                 {R"({"updated":null})", 0},
                 {R"({"updated":3.0})", 3},
                 {R"({"updated":3.9})", 3},
                 {R"({"updated":12})", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        service.on("POST", "/reports/paid", FakeAnswer::json(Json::parse(c.answer)));
        EXPECT_EQ(await(reports.markTasksPaid({1, 2}, false)), c.count);
    }
    // Only the last round's request is checked. Every round sends the same ids and flag, so its
    // body stands for all of them.
    EXPECT_EQ(service.lastRequest()->body, R"({"task_ids":[1,2],"paid":false})");
}

TEST_F(ReportsApiTest, TheReportsAnswerCanBeFetchedAndReadApart)
{
    service.on("GET", "/reports", FakeAnswer::text(200, R"({"reports":[],"total_seconds":5})", "application/json"));
    // fetchReports returns the raw body without reading it. readReports then parses it on its own:
    // a top-level list or an empty body gives TypeError, broken syntax gives FormatError, and a
    // 500 answer makes the fetch itself throw ApiException.
    const QByteArray raw = await(reports.fetchReports({.from = QDate(2026, 3, 1), .to = QDate(2026, 3, 31)}));
    EXPECT_EQ(ReportsApi::readReports(raw).totalSeconds, 5);
    EXPECT_THROW(ReportsApi::readReports(QByteArrayLiteral("[1]")), TypeError);
    EXPECT_THROW(ReportsApi::readReports(QByteArrayLiteral("")), TypeError);
    EXPECT_THROW(ReportsApi::readReports(QByteArrayLiteral("{")), FormatError);
    service.on("GET", "/reports", FakeAnswer::text(500, "down"));
    EXPECT_THROW(await(reports.fetchReports({.from = QDate(2026, 3, 1), .to = QDate(2026, 3, 31)})), ApiException);
}

// The answer is read client by client as it is parsed; whatever its shape, the records are those of the answer
// read whole.
TEST(ReadReports, ReadsWhatTheWholeAnswerReadsWhateverItsShape)
{
    // Each answer tests an edge of the streaming reader: repeated keys, "reports" given as a list
    // and then as a number, non-object clients, totals of the wrong kind, a number too large for a
    // double, and an empty object. Whatever Report::fromJson makes of the whole answer, the
    // streamed reading must produce the same totals and clients.
    const char* const answers[] = {
        R"({"total_seconds":7200,"total_earnings":80.5,"reports":[{"employer":{"name":"Ann"},"tasks":[{"id":4}]}]})",
        R"({"reports":[{"employer":{"name":"Ann"}}],"reports":[{"employer":{"name":"Bob"}},{"employer":{"name":"Cy"}}]})",
        R"({"reports":[{"employer":{"name":"Ann"}}],"reports":5})",
        R"({"reports":[1,"x",null,{"employer":{"name":"Ann"}},[]]})",
        R"({"total_seconds":[1],"total_earnings":{"a":1},"reports":{}})",
        R"({"total_seconds":5,"total_seconds":"6","total_earnings":1e999})",
        R"({"total_seconds":[5],"total_seconds":6})",
        R"({})",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        const Report streamed = ReportsApi::readReports(QByteArray(answer));
        const Report whole = Report::fromJson(parseJson(answer));
        EXPECT_EQ(streamed.totalSeconds, whole.totalSeconds);
        EXPECT_EQ(streamed.totalEarnings, whole.totalEarnings);
        ASSERT_EQ(streamed.clients.size(), whole.clients.size());
        for (std::size_t i = 0; i < whole.clients.size(); ++i) {
            EXPECT_EQ(streamed.clients[i].employer.name, whole.clients[i].employer.name);
            EXPECT_EQ(streamed.clients[i].tasks.size(), whole.clients[i].tasks.size());
        }
    }

    // A top-level value that is not an object, including an empty body, must give TypeError. Text
    // that is cut short, bytes that are not valid UTF-8, or 70 levels of nested lists must give
    // FormatError.
    const struct
    {
        const char* name;
        QByteArray raw;
        bool typeError;
    } failures[] = {
        {"a list", "[{}]", true},
        {"a text", "\"reports\"", true},
        {"empty", "", true},
        {"cut short", R"({"reports":[{"employer":)", false},
        {"not UTF-8", "{\"reports\":[{\"employer\":{\"name\":\"\xff\"}}]}", false},
        {"too deep", QByteArray("{\"reports\":") + QByteArray(70, '[') + QByteArray(70, ']') + "}", false},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        if (f.typeError)
            EXPECT_THROW(ReportsApi::readReports(f.raw), TypeError);
        else
            EXPECT_THROW(ReportsApi::readReports(f.raw), FormatError);
    }
}

// URL resolution reads a path segment of one or two dots as the current or parent directory. Such
// a code must therefore fail as a 404 ApiException on the client side.
TEST_F(ReportsApiTest, ACodeOfDotsIsNotFoundAndNeverSent)
{
    for (const char* code : {".", ".."}) {
        SCOPED_TRACE(code);
        service.clearRequests();
        try {
            await(reports.publicReport(qs(code), qs("pw"), kFrom, kTo));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status, 404);
        }
        try {
            await(reports.rejectPublicTask(qs(code), qs("pw"), 1, qs("redo")));
            ADD_FAILURE() << "no error";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status, 404);
        }
        // Confirms that neither of the two calls sent any request to the service.
        EXPECT_TRUE(service.requests().empty());
    }
}

} // namespace reports_api_test
