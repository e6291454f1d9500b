// The public report stand-in answers the public report page in its tests and by hand, so what it serves is checked
// here through the real clients over loopback: the owner's work is tracked in the real store and pushed and pulled
// by the real engine, the links are made with the owner's real calls, and the visitor, who is not signed in, reads
// and rejects with the requests ReportsApi sends.
#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "support/coro.h"
#include "support/fake_clients_service.h"
#include "support/fake_clock.h"
#include "support/fake_public_report_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/pushed_work_test.h"
#include "support/fake_timers.h"
#include "support/report_answers.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeClientsService;
using wb::test::FakePublicReportService;
using wb::test::FakeService;
using wb::test::FakeSyncService;

namespace fake_public_report_service_test {

// The fixture builds on PushedWorkTest, whose http, sync, api, store, engine and clock members and
// client, project, timeStretches and local helpers are used throughout; the fakes below share that
// http and sync, so what the store pushes is what the report endpoints read.
struct FakePublicReportServiceTest : test::PushedWorkTest
{
    static QString q(const char* s) { return QString::fromUtf8(s); }

    static QString q(const std::string& s) { return QString::fromStdString(s); }

    static QDate day(const char* iso) { return QDate::fromString(q(iso), Qt::ISODate); }

    // Collects the task titles in the order the server lists them, so one exact vector checks both
    // which tasks are reported and their order.
    static std::vector<std::string> titles(const Json& report)
    {
        std::vector<std::string> out;
        for (const Json& task : report.at("tasks"))
            out.push_back(task.at("title").get<std::string>());
        return out;
    }

    // Runs the call to completion and turns an ApiException into its HTTP status; a call that
    // returns normally counts as 200, and any other exception escapes and fails the test.
    static int statusOf(const std::function<QCoro::Task<>()>& call)
    {
        try {
            await(call());
        } catch (const ApiException& e) {
            return e.status;
        }
        return 200;
    }

    static std::string text(const Json& value) { return value.get<std::string>(); }

    // Flips the case of every letter and leaves other characters as they are, giving a password
    // that differs from the real one only in case.
    static std::string swappedCase(const std::string& original)
    {
        QString out = QString::fromStdString(original);
        for (QChar& c : out)
            c = c.isUpper() ? c.toLower() : c.toUpper();
        return out.toStdString();
    }

    // Members are built in declaration order, so clients exists before reports receives it; links
    // put into clients and tasks pushed into sync are what the public report endpoints answer
    // from.
    FakeClientsService clients{http, sync};
    FakePublicReportService reports{http, sync, clients};
    // owner is only another name for the base fixture's api; the links are made through it, while
    // visitorApi below is a separate client on the same base URL.
    Api& owner = api;
    test::ReportAnswers ownerLinks{owner};
    // The client who opens a link is not signed in.
    Api visitorApi{http.baseUrl()};
    test::ReportAnswers visitor{visitorApi};

    // A finished task of the client, tracked in stretches of the given seconds one minute apart, starting now.
    Task finished(const char* title, const Employer& of, const std::optional<Project>& in,
                  std::initializer_list<int> stretches, double urgency = 1.0, const char* description = "")
    {
        // Fields not named here keep their defaults; urgency multiplies the task's earnings, as
        // Logo's 1.5 in the first test shows.
        Store::NewTask fields{.title = q(title),
                              .description = q(description),
                              .employerId = of.id,
                              .employerUuid = of.uuid,
                              .urgency = urgency};
        // Project fields are copied only when a project is given, so a task without one carries no
        // project uuid, name or code and is reported under the null project.
        if (in) {
            fields.projectUuid = in->uuid;
            fields.projectName = in->name;
            fields.projectCode = in->code;
        }
        // Time is tracked first and the status set to done afterwards; the push then puts both on
        // the server, which is where the link's report reads from.
        const Task t = timeStretches(await(store.createTask(fields)), stretches);
        await(store.updateTask(local(t.uuid), {.status = TaskStatus::done}));
        await(engine.push());
        // Re-read after the push so the returned task carries what the push left in the store,
        // such as the id and number the tests compare with the report.
        return local(t.uuid);
    }
    // A link made the way the report links dialog makes it; the server's answer with token and password.
    Json link(const Employer& of) { return await(ownerLinks.createReportLink(*of.id)); }
    // Defaults span March 2026, the month the fixture's clock puts the tracked work in; every
    // visitor read goes through ReportsApi with the link's password.
    Json load(const std::string& token, const std::string& password, const char* from = "2026-03-01",
              const char* to = "2026-03-31")
    {
        return await(visitor.publicReport(q(token), q(password), day(from), day(to)));
    }
    int loadStatus(const std::string& token, const std::string& password, const char* from = "2026-03-01",
                   const char* to = "2026-03-31")
    {
        // The coroutine lambda discards the report so the call fits statusOf; its captures are
        // copies and statusOf awaits it before returning, so the strings outlive the request.
        return statusOf(
            [=, this]() -> QCoro::Task<> { co_await visitor.publicReport(q(token), q(password), day(from), day(to)); });
    }
    int rejectStatus(const std::string& token, const std::string& password, std::int64_t id,
                     const std::string& comment = "Please fix the colours")
    {
        // No co_await is needed here because the reject call's task already has the type statusOf
        // runs.
        return statusOf([=, this] { return visitor.rejectPublicTask(q(token), q(password), id, q(comment)); });
    }
};

TEST_F(FakePublicReportServiceTest, ReportHoldsTheLinksClientWorkByProjectWithEntries)
{
    const Employer acme = client("Acme", 30, "#aa3300");
    const Employer globex = client("Globex", 50);
    const Project web = project(acme, "Website", "WEB", "#0088ff");
    const Project app = project(acme, "App", "", "#00ff88");
    // Captured before tracking because the first stretch starts at the clock's current instant;
    // the entries below are checked against it.
    const Instant logoStart = clock.now();
    // Stretches of 1800 s and 1200 s one minute apart: the second starts at 1800 + 60 = 1860 s and
    // ends at 1860 + 1200 = 3060 s after logoStart.
    const Task logo = finished("Logo", acme, web, {1800, 1200}, 1.5, "Round, in the brand colours");
    const Task copy = finished("Copy", acme, std::nullopt, {1000});
    const Task icons = finished("Icons", acme, app, {600});
    finished("Portal", globex, std::nullopt, {3600});
    // Unfinished work of the client is not reported.
    Task draft = await(store.createTask({.title = q("Draft"), .employerId = acme.id, .employerUuid = acme.uuid}));
    // The draft gets 600 tracked seconds and is pushed, so its absence from the report below comes
    // from its status, not from missing time.
    draft = await(store.startTimer(draft));
    clock.advanceSeconds(600);
    await(store.stopTimer(draft));
    await(engine.push());

    const Json made = link(acme);
    const Json report = load(text(made.at("token")), text(made.at("password")));

    // The public employer carries name, color and hourly rate, compared as a whole object so any
    // extra field also fails.
    EXPECT_EQ(report.at("employer"), Json::parse(R"({"name":"Acme","color":"#aa3300","hourly_rate":30.0})"));
    EXPECT_EQ(report.at("from"), "2026-03-01");
    EXPECT_EQ(report.at("to"), "2026-03-31");
    // 3000 s at 30 an hour at 1.5, 1000 s and 600 s at 30 an hour.
    EXPECT_EQ(report.at("total_seconds"), 4600);
    // Per task: 3000 / 3600 × 30 × 1.5 = 37.5, 1000 / 3600 × 30 = 8.333… shown as 8.33, and 600 /
    // 3600 × 30 = 5.0, for a total of 50.83.
    EXPECT_DOUBLE_EQ(report.at("total_earnings").get<double>(), 37.5 + 8.33 + 5.0);
    EXPECT_EQ(titles(report), (std::vector<std::string>{"Logo", "Copy", "Icons"}))
        << "another client's work never shows";

    // Headed projects come first in name order, App before Website, and the group without a
    // project comes last.
    const Json& projects = report.at("projects");
    ASSERT_EQ(projects.size(), 3u);
    // App's code is the empty string and stays one, unlike the null code of the group without a
    // project; the whole object is compared, so no other field may appear.
    EXPECT_EQ(projects[0], Json::parse(R"({"project_uuid":")" + app.uuid.toStdString() +
                                       R"(","code":"","name":"App","color":"#00ff88","total_seconds":600,
                                          "total_earnings":5.0})"));
    EXPECT_EQ(projects[1].at("project_uuid"), web.uuid.toStdString());
    EXPECT_EQ(projects[1].at("code"), "WEB");
    EXPECT_EQ(projects[1].at("name"), "Website");
    EXPECT_EQ(projects[1].at("total_seconds"), 3000);
    EXPECT_DOUBLE_EQ(projects[1].at("total_earnings").get<double>(), 37.5);
    EXPECT_TRUE(projects[2].at("project_uuid").is_null()) << "work without a project comes last";
    EXPECT_TRUE(projects[2].at("code").is_null());
    EXPECT_EQ(projects[2].at("total_seconds"), 1000);
    EXPECT_DOUBLE_EQ(projects[2].at("total_earnings").get<double>(), 8.33);

    const Json& first = report.at("tasks")[0];
    EXPECT_EQ(first.at("id"), *logo.id);
    EXPECT_EQ(first.at("number"), *logo.number);
    EXPECT_EQ(first.at("project_code"), "WEB");
    EXPECT_EQ(first.at("project_uuid"), web.uuid.toStdString());
    EXPECT_EQ(first.at("description"), "Round, in the brand colours");
    EXPECT_EQ(first.at("urgency"), 1.5);
    EXPECT_EQ(first.at("total_seconds"), 3000);
    EXPECT_DOUBLE_EQ(first.at("earnings").get<double>(), 37.5);
    EXPECT_TRUE(first.at("paid_at").is_null());
    EXPECT_TRUE(first.at("rejected_at").is_null());
    // Each entry holds start, end and whole seconds; the instants 0 to 1800 s and 1860 to 3060 s
    // follow from the one-minute gap between stretches.
    EXPECT_EQ(first.at("entries"),
              Json::array({Json::object({{"start", logoStart.toText().toStdString()},
                                         {"end", logoStart.plusSeconds(1800).toText().toStdString()},
                                         {"seconds", 1800}}),
                           Json::object({{"start", logoStart.plusSeconds(1860).toText().toStdString()},
                                         {"end", logoStart.plusSeconds(3060).toText().toStdString()},
                                         {"seconds", 1200}})}));
    const Json& second = report.at("tasks")[1];
    EXPECT_EQ(second.at("id"), *copy.id);
    EXPECT_TRUE(second.at("project_uuid").is_null());
    EXPECT_TRUE(second.at("project_code").is_null());
    EXPECT_EQ(second.at("urgency"), 1.0);
    EXPECT_EQ(report.at("tasks")[2].at("id"), *icons.id);

    // A paid task stays in the client's report; a task of a deleted project stays counted without a heading.
    ASSERT_EQ(sync.setPaid({*copy.id}, true), 1);
    // The deletion reaches the server only with the push, before the link is read again.
    await(store.deleteProject(app));
    await(engine.push());
    const Json later = load(text(made.at("token")), text(made.at("password")));
    EXPECT_EQ(titles(later), (std::vector<std::string>{"Logo", "Copy", "Icons"}));
    // The paid task now has a paid_at text and is still listed, so the public report keeps paid
    // work.
    EXPECT_TRUE(later.at("tasks")[1].at("paid_at").is_string());
    // Icons keeps its project uuid although the project is gone; App's heading disappears from the
    // projects list while the total stays at 4600 s.
    EXPECT_EQ(later.at("tasks")[2].at("project_uuid"), app.uuid.toStdString());
    ASSERT_EQ(later.at("projects").size(), 2u);
    EXPECT_EQ(later.at("projects")[0].at("name"), "Website");
    EXPECT_TRUE(later.at("projects")[1].at("project_uuid").is_null());
    EXPECT_EQ(later.at("total_seconds"), 4600);

    // The other client's link shows only its own work.
    const Json theirs = link(globex);
    EXPECT_EQ(titles(load(text(theirs.at("token")), text(theirs.at("password")))), std::vector<std::string>{"Portal"});
    // Globex's token with Acme's password gives 401, not 404: the token finds its link and the
    // password is checked against that link alone.
    EXPECT_EQ(loadStatus(text(theirs.at("token")), text(made.at("password"))), 401)
        << "one link's password does not open another";
}

TEST_F(FakePublicReportServiceTest, LinksCurrentPasswordOpensItAndNothingElseDoes)
{
    const Employer acme = client("Acme", 30);
    const Task logo = finished("Logo", acme, std::nullopt, {900});
    const Json made = link(acme);
    const std::string token = text(made.at("token"));
    const std::string password = text(made.at("password"));

    // Each row is tried on both reads and rejections, so the two endpoints share one password
    // rule: exact match, with no prefix and no case folding.
    const struct
    {
        const char* what;
        std::string password;
        int status;
    } cases[] = {
        {"the link's password", password, 200},
        {"a wrong one", password + "x", 401},
        {"a prefix of it", password.substr(0, password.size() - 1), 401},
        {"its letters in the other case", swappedCase(password), 401},
        {"none", "", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadStatus(token, c.password), c.status);
        // Only the first row's rejection succeeds and changes Logo; the later rows still get 401
        // rather than a refusal for an already rejected task, so the password is checked before
        // the task's state.
        EXPECT_EQ(rejectStatus(token, c.password, *logo.id, c.what), c.status);
    }
    // The right password's rejection went through; no refused one changed anything.
    EXPECT_EQ(sync.tasks().at(logo.uuid.toStdString()).at("reject_comment"), "the link's password");

    // Once the password is regenerated only the new one opens the link.
    const Json fresh = await(ownerLinks.regenerateReportLinkPassword(made.at("id").get<std::int64_t>()));
    const std::string renewed = text(fresh.at("password"));
    // Guards the checks below: if the password came back unchanged, the old one still opening the
    // link would prove nothing.
    ASSERT_NE(renewed, password);
    EXPECT_EQ(loadStatus(token, password), 401);
    EXPECT_EQ(loadStatus(token, renewed), 200);

    // No sign-in is involved: the visitor sends no bearer token at all.
    const auto asked = http.requestsTo("GET", "/public/report/" + token);
    // requestsTo lists every GET to this path; the last one is the read with the renewed password.
    ASSERT_FALSE(asked.empty());
    EXPECT_FALSE(asked.back().hasHeader("Authorization"));
    // The password travels in the X-Report-Password header, not in the path or query.
    EXPECT_EQ(asked.back().header("X-Report-Password"), renewed);
}

TEST_F(FakePublicReportServiceTest, TokenIsOnePercentEncodedPathSegment)
{
    const Employer acme = client("Acme", 30);
    const Task logo = finished("Logo", acme, std::nullopt, {900});
    // Each token holds characters that would otherwise split the path, start a query or fragment,
    // climb a directory, look already percent-encoded, or fall outside ASCII; all must reach the
    // server as one literal segment.
    for (const std::string token : {"a/b?c", "x#y%z&w=1", "../admin", "p..q", "50%2F50", "a+b c", "отчёт"}) {
        SCOPED_TRACE(token);
        // putLink installs a link with a token of the test's choosing, which the owner's calls
        // cannot do; the password is the same every round.
        clients.putLink(*acme.id, {}, token, "secret");
        // Cleared so the checks below see only this round's load, not earlier rounds or the link
        // setup.
        http.clearRequests();
        EXPECT_EQ(titles(load(token, "secret")), std::vector<std::string>{"Logo"});
        const auto sent = http.requests();
        ASSERT_EQ(sent.size(), 1u);
        const std::string path = sent[0].path;
        // rfind at position 0 tests that the path starts with the prefix; the next check demands
        // no further slash after it, so any slash of the token was encoded.
        ASSERT_EQ(path.rfind("/public/report/", 0), 0u) << path;
        EXPECT_EQ(path.find('/', std::string("/public/report/").size()), std::string::npos)
            << "the token stays one segment: " << path;
        // The query must be exactly the period and tz, so a ?, #, & or = of the token cannot have
        // slipped out of the path.
        EXPECT_EQ(sent[0].query, "from=2026-03-01&to=2026-03-31&tz=0") << "nothing of the token leaks into the query";

        // 401 rather than 404 shows the rejection's path decoded to the same token and found the
        // link.
        EXPECT_EQ(rejectStatus(token, "wrong", *logo.id), 401) << "the rejection finds the same link";
        // Lookup is by the whole token: one extra character is an unknown link, 404.
        EXPECT_EQ(loadStatus(token + "x", "secret"), 404) << "a longer token is another link";
    }
}

TEST_F(FakePublicReportServiceTest, PeriodMustRunForwardAndSpanAtMostTwoYears)
{
    const Employer acme = client("Acme", 30);
    finished("Logo", acme, std::nullopt, {900});
    const Json made = link(acme);
    const std::string token = text(made.at("token"));
    const std::string password = text(made.at("password"));

    // From 2024-04-01 to 2026-03-31 is 730 days counted inclusively and is accepted; one day
    // earlier makes 731 and is refused, as is a reversed period; a single day, from equal to to,
    // is allowed.
    const struct
    {
        const char* from;
        const char* to;
        int status;
    } periods[] = {
        {"2026-03-02", "2026-03-02", 200}, {"2026-03-03", "2026-03-02", 400}, {"2024-04-01", "2026-03-31", 200},
        {"2024-03-31", "2026-03-31", 400}, {"2020-01-01", "2027-03-02", 400},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(std::string(p.from) + " .. " + p.to);
        EXPECT_EQ(loadStatus(token, password, p.from, p.to), p.status);
    }
    // The longest accepted period still finds Logo, so the limit refuses only the span, not the
    // work in it.
    EXPECT_EQ(titles(load(token, password, "2024-04-01", "2026-03-31")), std::vector<std::string>{"Logo"});
    // Logo's work lies before 3 March under the fixture's clock, so a period from that day lists
    // no tasks at all.
    EXPECT_EQ(titles(load(token, password, "2026-03-03", "2026-03-31")), std::vector<std::string>{})
        << "the work of another period is not shown";
    // A wrong password with a reversed period gives 401, not 400, so the password is checked
    // before the period.
    EXPECT_EQ(loadStatus(token, "wrong", "2026-03-03", "2026-03-02"), 401) << "the password is checked first";

    // Queries the page never sends are refused too.
    const struct
    {
        const char* what;
        ApiQuery query;
    } malformed[] = {
        {"no from", {{q("to"), q("2026-03-01")}}},
        {"no to", {{q("from"), q("2026-03-01")}}},
        {"short date", {{q("from"), q("2026-3-01")}, {q("to"), q("2026-03-31")}}},
        {"no such day", {{q("from"), q("2026-02-30")}, {q("to"), q("2026-03-31")}}},
        {"zone not a number", {{q("from"), q("2026-03-01")}, {q("to"), q("2026-03-31")}, {q("tz"), q("3h")}}},
    };
    // Dates must be full yyyy-MM-dd days that exist, so 2026-3-01 and 30 February are refused,
    // both dates are required, and tz must be a number.
    for (const auto& m : malformed) {
        SCOPED_TRACE(m.what);
        // The correct password rides along, so each 400 comes from the query alone;
        // visitorApi.call is used directly because ReportsApi builds only well-formed queries.
        const ApiCallOptions options{.query = m.query, .headers = {{q("X-Report-Password"), q(password)}}};
        const QString path = q("/public/report/" + token);
        EXPECT_EQ(
            statusOf([this, options, path]() -> QCoro::Task<> { co_await visitorApi.call(q("GET"), path, options); }),
            400);
    }
}

TEST_F(FakePublicReportServiceTest, UnknownTokenIsNotFoundAndALinkWithoutItsClientIsGone)
{
    const Employer acme = client("Acme", 30);
    const Employer globex = client("Globex", 30);
    const Task portal = finished("Portal", globex, std::nullopt, {900});
    const Json made = link(globex);
    const std::string token = text(made.at("token"));
    const std::string password = text(made.at("password"));
    // A link for a client id 1000 above Acme's, one the server never had, so the link exists but
    // its client does not.
    clients.putLink(*acme.id + 1000, {}, "nobody", "secret");

    // An unknown token is 404 even with a password, since there is no link to check it against;
    // rejection answers the same.
    EXPECT_EQ(loadStatus("no-such-link", password), 404);
    EXPECT_EQ(rejectStatus("no-such-link", password, *portal.id), 404);
    // With the right password a link without its client is 410; with a wrong one 401, so the
    // password is checked before the client.
    EXPECT_EQ(loadStatus("nobody", "secret"), 410) << "a client the server never had";
    EXPECT_EQ(loadStatus("nobody", "wrong"), 401);

    ASSERT_EQ(loadStatus(token, password), 200);
    // Deleting the client and pushing leaves the link in place but makes it gone.
    await(store.deleteEmployer(globex));
    await(engine.push());
    EXPECT_EQ(loadStatus(token, password), 410);
    EXPECT_EQ(rejectStatus(token, password, *portal.id), 410);
    EXPECT_EQ(loadStatus(token, "wrong"), 401) << "a gone link still wants its password";
    // The refused rejection left no rejected_at key on the server's task.
    EXPECT_FALSE(sync.tasks().at(portal.uuid.toStdString()).contains("rejected_at"));
}

TEST_F(FakePublicReportServiceTest, RejectedTaskLeavesTheReportAndReachesTheOwnerWithTheNextPull)
{
    const Employer acme = client("Acme", 30);
    const Employer globex = client("Globex", 30);
    const Task logo = finished("Logo", acme, std::nullopt, {3600});
    const Task copy = finished("Copy", acme, std::nullopt, {1800});
    const Task paid = finished("Paid", acme, std::nullopt, {900});
    const Task portal = finished("Portal", globex, std::nullopt, {900});
    // Paid is marked straight on the server and then pulled, so the local copies are current
    // before the rejection.
    ASSERT_EQ(sync.setPaid({*paid.id}, true), 1);
    await(engine.pullIncremental());
    const Json made = link(acme);
    const std::string token = text(made.at("token"));
    const std::string password = text(made.at("password"));

    // The 30 s step gives the rejection an instant of its own, which the pulled rejectedAt must
    // match.
    clock.advanceSeconds(30);
    const Instant rejectedAt = clock.now();
    await(visitor.rejectPublicTask(q(token), q(password), *logo.id, q("The logo must be round")));
    EXPECT_FALSE(local(logo.uuid).rejectedAt) << "nothing changes locally before the pull";

    const Json after = load(token, password);
    // Logo leaves the report while the paid task stays: 1800 + 900 = 2700 s, and 1800 / 3600 × 30
    // + 900 / 3600 × 30 = 15 + 7.5 = 22.5.
    EXPECT_EQ(titles(after), (std::vector<std::string>{"Copy", "Paid"}));
    EXPECT_EQ(after.at("total_seconds"), 2700);
    EXPECT_DOUBLE_EQ(after.at("total_earnings").get<double>(), 22.5);

    // Another 5 s before the pull so the pulled rejectedAt can only be the server's instant, not
    // the pull's.
    clock.advanceSeconds(5);
    await(engine.pullIncremental());
    const Task rejected = local(logo.uuid);
    ASSERT_TRUE(rejected.rejectedAt);
    EXPECT_EQ(*rejected.rejectedAt, rejectedAt);
    EXPECT_EQ(rejected.rejectComment, std::optional(q("The logo must be round")));
    // A higher version and no pending flag show the change arrived from the server rather than as
    // a local edit.
    EXPECT_GT(rejected.v, logo.v);
    EXPECT_FALSE(rejected.pending);
    EXPECT_FALSE(local(copy.uuid).rejectedAt);

    // Each row is refused with its own status: 409 for a task already rejected or paid, 404 for
    // another client's task or none at all, 422 for a comment that is only whitespace or longer
    // than 2000 characters.
    const struct
    {
        const char* what;
        std::int64_t id;
        std::string comment;
        int status;
    } refused[] = {
        {"already returned", *logo.id, "Again", 409},
        {"paid", *paid.id, "Too late", 409},
        {"another client's task", *portal.id, "Not mine", 404},
        {"no such task", *portal.id + 1000, "Nothing", 404},
        {"a blank comment", *copy.id, "  \n ", 422},
        {"a comment too long", *copy.id, std::string(2001, 'x'), 422},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(rejectStatus(token, password, r.id, r.comment), r.status);
    }
    EXPECT_EQ(sync.tasks().at(logo.uuid.toStdString()).at("reject_comment"), "The logo must be round")
        << "a second rejection keeps the first";
    // None of the refused rows touched its task on the server.
    for (const Task& untouched : {copy, paid, portal})
        EXPECT_FALSE(sync.tasks().at(untouched.uuid.toStdString()).contains("rejected_at"))
            << untouched.title.toStdString();
    // Run last because it does reject Copy: 2000 characters is the longest comment accepted, one
    // more was refused above.
    EXPECT_EQ(rejectStatus(token, password, *copy.id, std::string(2000, 'x')), 200);
}

TEST_F(FakePublicReportServiceTest, ScriptedFailuresAndHeldAnswers)
{
    const Employer acme = client("Acme", 30);
    const Task logo = finished("Logo", acme, std::nullopt, {900});
    const Json made = link(acme);
    const std::string token = text(made.at("token"));
    const std::string password = text(made.at("password"));

    // Scripted failures queue up and are used in order, one load each, before loads succeed again.
    reports.failLoads(1, 429);
    reports.failLoads(1, 500);
    EXPECT_EQ(loadStatus(token, password), 429);
    EXPECT_EQ(loadStatus(token, password), 500);
    EXPECT_EQ(loadStatus(token, password), 200);

    reports.failRejects(1, 429);
    EXPECT_EQ(rejectStatus(token, password, *logo.id), 429);
    // After a 429 on the rejection Logo is still listed, so the failure was answered before
    // anything changed.
    EXPECT_EQ(titles(load(token, password)), std::vector<std::string>{"Logo"}) << "a failed rejection changes nothing";

    // A held rejection is applied on arrival and answered on release.
    reports.holdNext();
    bool answered = false;
    // Captures by reference; running keeps the coroutine alive, and QCoro tasks start eagerly, so
    // the request is sent on the next line.
    auto rejecting = [&]() -> QCoro::Task<> {
        co_await visitor.rejectPublicTask(q(token), q(password), *logo.id, q("Redo"));
        answered = true;
    };
    auto running = rejecting();
    // waitUntil keeps events flowing until the service holds the request's answer.
    ASSERT_TRUE(test::waitUntil([&] { return reports.held() == 1; }));
    // While only the answer is held the report already lacks Logo, so the rejection was applied
    // before the reply.
    EXPECT_TRUE(titles(load(token, password)).empty());
    EXPECT_FALSE(answered);
    // release returns true because one answer was waiting; the coroutine then finishes and sets
    // answered.
    ASSERT_TRUE(reports.release());
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(reports.release()) << "nothing else was held";

    reports.setDelay(std::chrono::milliseconds(20));
    EXPECT_EQ(loadStatus(token, password), 200) << "a delayed answer still arrives";
}

} // namespace fake_public_report_service_test
