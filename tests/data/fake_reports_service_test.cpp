// The reports stand-in is what the reports screen's tests and the developers' service stand on, so its figures
// are checked here through the real client: work is tracked through the real store and pushed by the real
// engine, and the reports are read with the real API calls.
#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_reports_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/pushed_work_test.h"
#include "support/fake_timers.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"
#include "support/report_answers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeReportsService;
using wb::test::FakeService;
using wb::test::FakeSyncService;

namespace fake_reports_service_test {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// Parses a yyyy-MM-dd day; anything else gives an invalid QDate, which load treats as not given.
QDate day(const char* text)
{
    return QDate::fromString(q(text), Qt::ISODate);
}

// The titles of the reported tasks, client by client in the answer's order.
std::vector<std::string> reportedTitles(const Json& answer)
{
    std::vector<std::string> out;
    for (const Json& report : answer.at("reports"))
        for (const Json& task : report.at("tasks"))
            out.push_back(task.at("title").get<std::string>());
    return out;
}

// Lists each report's client name in the answer's order, which the filter test compares with name
// order.
std::vector<std::string> reportedClients(const Json& answer)
{
    std::vector<std::string> out;
    for (const Json& report : answer.at("reports"))
        out.push_back(report.at("employer").at("name").get<std::string>());
    return out;
}

// Takes a call already under way and awaits it; an ApiException gives its status, a normal end
// counts as 200, and other exceptions fail the test.
int statusOf(QCoro::Task<std::optional<Json>> call)
{
    try {
        await(std::move(call));
    } catch (const ApiException& e) {
        return e.status;
    }
    return 200;
}

// Shares the base fixture's http, sync, store, engine and clock; reports answers over the tasks
// that pushes put into sync, and answers reads them through the signed-in api.
struct FakeReportsServiceTest : test::PushedWorkTest
{
    FakeReportsService reports{http, sync};
    test::ReportAnswers answers{api};

    // A task of the client, tracked in stretches of the given seconds one minute apart, starting now.
    Task tracked(const char* title, const Employer& owner, const std::optional<Project>& in,
                 std::initializer_list<int> stretches, double urgency = 1.0)
    {
        // Unlike a helper that finishes at once, this leaves the status alone, so tests can keep
        // work unfinished or pass it to finish.
        Store::NewTask fields{
            .title = q(title), .employerId = owner.id, .employerUuid = owner.uuid, .urgency = urgency};
        if (in) {
            fields.projectUuid = in->uuid;
            fields.projectName = in->name;
            fields.projectCode = in->code;
        }
        const Task t = timeStretches(await(store.createTask(fields)), stretches);
        // Pushed at once so the server has the tracked entries even for tasks that are never
        // finished.
        await(engine.push());
        // Re-read after the push so the task carries the id and number the push left in the store.
        return local(t.uuid);
    }
    // Re-reads the task from the store before updating, so a stale copy passed in does not undo
    // later changes such as extra stretches; then pushes the done status.
    Task finish(const Task& t)
    {
        await(store.updateTask(local(t.uuid), {.status = TaskStatus::done}));
        await(engine.push());
        return local(t.uuid);
    }
    // The filter is taken by copy; a date left invalid becomes March 2026, the month the fixture's
    // clock tracks work in, so load({}) asks for that month without paid work.
    Json load(ReportsApi::ReportFilter filter)
    {
        if (!filter.from.isValid())
            filter.from = day("2026-03-01");
        if (!filter.to.isValid())
            filter.to = day("2026-03-31");
        return await(answers.getReports(std::move(filter)));
    }
};

TEST_F(FakeReportsServiceTest, FinishedTaskIsReportedWithItsEntriesSecondsAndEarnings)
{
    const Employer acme = client("Acme", 30, "#aa3300");
    const Project web = project(acme, "Website", "WEB", "#0088ff");
    const Instant firstStart = clock.now();
    // 1800 s and 1200 s at urgency 1.5 in the Website project, then 1000 s at 1.25 without a
    // project.
    const Task logo = finish(tracked("Logo", acme, web, {1800, 1200}, 1.5));
    const Task copy = finish(tracked("Copy", acme, std::nullopt, {1000}, 1.25));

    const Json answer = load({});
    // 3000 s at 30 an hour at 1.5, and 1000 s at 30 an hour at 1.25 (10.4166... in cents).
    EXPECT_EQ(answer.at("total_seconds"), 4000);
    EXPECT_DOUBLE_EQ(answer.at("total_earnings").get<double>(), 47.92);
    ASSERT_EQ(answer.at("reports").size(), 1u);
    const Json& report = answer.at("reports")[0];
    // Here the employer carries id, name and color but no hourly rate; the whole object is
    // compared, so no other field may appear.
    EXPECT_EQ(report.at("employer"),
              Json::parse(R"({"id":)" + std::to_string(*acme.id) + R"(,"name":"Acme","color":"#aa3300"})"));
    EXPECT_EQ(report.at("total_seconds"), 4000);
    EXPECT_DOUBLE_EQ(report.at("total_earnings").get<double>(), 47.92);

    ASSERT_EQ(report.at("projects").size(), 1u) << "work without a project has no project total";
    // The single project total covers only Logo's 3000 s and 37.5; Copy's 1000 s count only in the
    // client's total.
    const Json& pill = report.at("projects")[0];
    EXPECT_EQ(pill.at("uuid"), web.uuid.toStdString());
    EXPECT_EQ(pill.at("code"), "WEB");
    EXPECT_EQ(pill.at("name"), "Website");
    EXPECT_EQ(pill.at("color"), "#0088ff");
    EXPECT_EQ(pill.at("total_seconds"), 3000);
    EXPECT_DOUBLE_EQ(pill.at("total_earnings").get<double>(), 37.5);

    ASSERT_EQ(report.at("tasks").size(), 2u);
    const Json& first = report.at("tasks")[0];
    EXPECT_EQ(first.at("id"), *logo.id);
    EXPECT_EQ(first.at("uuid"), logo.uuid.toStdString());
    EXPECT_EQ(first.at("title"), "Logo");
    EXPECT_EQ(first.at("number"), *logo.number);
    EXPECT_EQ(first.at("project_code"), "WEB");
    EXPECT_TRUE(first.at("paid_at").is_null());
    EXPECT_EQ(first.at("total_seconds"), 3000);
    EXPECT_DOUBLE_EQ(first.at("earnings").get<double>(), 37.5);
    const Json entries = Json::array({Json::object({{"start", firstStart.toText().toStdString()},
                                                    {"end", firstStart.plusSeconds(1800).toText().toStdString()},
                                                    {"seconds", 1800}}),
                                      Json::object({{"start", firstStart.plusSeconds(1860).toText().toStdString()},
                                                    {"end", firstStart.plusSeconds(3060).toText().toStdString()},
                                                    {"seconds", 1200}})});
    EXPECT_EQ(first.at("entries"), entries);
    // Starts are written in UTC with milliseconds and a Z; firstStart here is 09:00 UTC on 2 March
    // 2026.
    EXPECT_EQ(first.at("entries")[0].at("start"), "2026-03-02T09:00:00.000Z");

    const Json& second = report.at("tasks")[1];
    EXPECT_EQ(second.at("title"), "Copy");
    EXPECT_TRUE(second.at("project_code").is_null());
    EXPECT_EQ(second.at("total_seconds"), 1000);
    // 1000 / 3600 × 30 × 1.25 = 10.4166…, rounded to 10.42.
    EXPECT_DOUBLE_EQ(second.at("earnings").get<double>(), 10.42);
    // Logo was created first and has the lower number.
    EXPECT_LT(*logo.number, *copy.number);
}

TEST_F(FakeReportsServiceTest, OnlyFinishedLiveTasksAreReported)
{
    // At 60 an hour each 600 s stretch earns 10.0, so the two reported tasks give 1200 s and 20.0.
    const Employer acme = client("Acme", 60);
    const Task done = finish(tracked("done", acme, std::nullopt, {600}));
    tracked("todo", acme, std::nullopt, {600});

    // Archived without being finished, yet reported: archived work counts as finished.
    const Task archived = tracked("archived", acme, std::nullopt, {600});
    await(store.archiveTask(archived));
    await(engine.push());

    // A running task's finished stretch does not make it finished.
    Task running = tracked("running", acme, std::nullopt, {600});
    await(store.startTimer(running));
    await(engine.push());

    // Finished, then deleted: a deleted task is left out whatever its status.
    const Task gone = finish(tracked("deleted", acme, std::nullopt, {600}));
    await(store.deleteTask(gone));
    await(engine.push());

    // Finished, but without a single tracked second.
    finish(tracked("untracked", acme, std::nullopt, {}));

    const Json answer = load({});
    EXPECT_EQ(reportedTitles(answer), (std::vector<std::string>{"done", "archived"}));
    EXPECT_EQ(answer.at("total_seconds"), 1200);
    EXPECT_DOUBLE_EQ(answer.at("total_earnings").get<double>(), 20.0);
    // The copy finish returned already shows the done status the push carried.
    EXPECT_EQ(done.status, TaskStatus::done);
}

TEST_F(FakeReportsServiceTest, PaidTasksOnlyWithIncludePaidAndTheMarkCanBeRemoved)
{
    // At 36 an hour, a's 3600 s earn 36.0 and b's 1800 s earn 18.0.
    const Employer acme = client("Acme", 36);
    const Task a = finish(tracked("a", acme, std::nullopt, {3600}));
    const Task b = finish(tracked("b", acme, std::nullopt, {1800}));

    clock.advanceSeconds(100);
    const Instant markedAt = clock.now();
    // The answer counts the tasks whose mark changed.
    EXPECT_EQ(await(answers.markTasksPaid({*a.id}, true)), 1);
    clock.advanceSeconds(100);
    // 0 because a is already paid and b.id + 1000 matches no task; a keeps the instant of its
    // first mark, checked below.
    EXPECT_EQ(await(answers.markTasksPaid({*a.id, *b.id + 1000}, true)), 0) << "a paid task keeps its first mark";

    Json unpaid = load({});
    EXPECT_EQ(reportedTitles(unpaid), (std::vector<std::string>{"b"}));
    EXPECT_DOUBLE_EQ(unpaid.at("total_earnings").get<double>(), 18.0);

    // includePaid brings a back with its paid_at; the total becomes 36 + 18 = 54.0 over 5400 s.
    Json all = load({.includePaid = true});
    EXPECT_EQ(reportedTitles(all), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(all.at("reports")[0].at("tasks")[0].at("paid_at"), markedAt.toText().toStdString());
    EXPECT_TRUE(all.at("reports")[0].at("tasks")[1].at("paid_at").is_null());
    EXPECT_DOUBLE_EQ(all.at("total_earnings").get<double>(), 54.0);
    EXPECT_EQ(all.at("total_seconds"), 5400);

    // Unmarking counts only a, since b had no mark to remove; both are unpaid afterwards.
    EXPECT_EQ(await(answers.markTasksPaid({*a.id, *b.id}, false)), 1) << "only the paid one changes";
    EXPECT_EQ(reportedTitles(load({})), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(await(answers.markTasksPaid({*a.id, *b.id}, true)), 2);
    // With both paid, the default filter leaves nothing and the totals fall to zero.
    EXPECT_EQ(reportedTitles(load({})), std::vector<std::string>{});
    EXPECT_EQ(load({}).at("total_seconds"), 0);
}

TEST_F(FakeReportsServiceTest, ClientAndProjectFiltersSelectTheWork)
{
    // Made out of name order: the answer lists clients by name.
    const Employer globex = client("Globex", 10);
    // Rates are 10 and 20 an hour, so the Site task's 600 s earn 600 / 3600 × 20 = 3.33.
    const Employer acme = client("Acme", 20);
    const Project site = project(acme, "Site", "ST");
    const Project app = project(acme, "App", "");
    const Project portal = project(globex, "Portal", "PT");
    finish(tracked("acme site", acme, site, {600}));
    finish(tracked("acme app", acme, app, {600}));
    finish(tracked("acme loose", acme, std::nullopt, {600}));
    finish(tracked("globex portal", globex, portal, {600}));

    // Client and project filters must both match: a project of another client under a client
    // filter gives nothing, while projects alone may span clients; clients come back in name order
    // whatever the order of the ids, and an unknown id gives an empty answer.
    const struct
    {
        const char* name;
        std::vector<std::int64_t> clients;
        QStringList projects;
        std::vector<std::string> clientNames;
        std::vector<std::string> titles;
    } cases[] = {
        {"no filter", {}, {}, {"Acme", "Globex"}, {"acme site", "acme app", "acme loose", "globex portal"}},
        {"one client", {*globex.id}, {}, {"Globex"}, {"globex portal"}},
        {"both clients",
         {*globex.id, *acme.id},
         {},
         {"Acme", "Globex"},
         {"acme site", "acme app", "acme loose", "globex portal"}},
        {"unknown client", {*acme.id + *globex.id + 100}, {}, {}, {}},
        {"one project", {}, {site.uuid}, {"Acme"}, {"acme site"}},
        {"projects of two clients", {}, {portal.uuid, app.uuid}, {"Acme", "Globex"}, {"acme app", "globex portal"}},
        {"client and project", {*acme.id}, {site.uuid, portal.uuid}, {"Acme"}, {"acme site"}},
        {"project of another client", {*globex.id}, {site.uuid}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = load({.employerIds = c.clients, .projectUuids = c.projects});
        EXPECT_EQ(reportedClients(answer), c.clientNames);
        EXPECT_EQ(reportedTitles(answer), c.titles);
        // Each task has exactly 600 s, so the total is 600 times the number of titles.
        EXPECT_EQ(answer.at("total_seconds"), 600 * static_cast<int>(c.titles.size()));
    }

    // Projects are listed by name, each with its own totals; the project's code is the task's prefix.
    const Json acmeReport = load({.employerIds = {*acme.id}}).at("reports")[0];
    ASSERT_EQ(acmeReport.at("projects").size(), 2u);
    // App sorts before Site; its empty code stays an empty string in the project list.
    EXPECT_EQ(acmeReport.at("projects")[0].at("name"), "App");
    EXPECT_EQ(acmeReport.at("projects")[0].at("code"), "");
    EXPECT_EQ(acmeReport.at("projects")[1].at("name"), "Site");
    EXPECT_DOUBLE_EQ(acmeReport.at("projects")[1].at("total_earnings").get<double>(), 3.33);
    EXPECT_EQ(acmeReport.at("tasks")[0].at("project_code"), "ST");
    // The acme app task's project has an empty code, so its project_code is null.
    EXPECT_TRUE(acmeReport.at("tasks")[1].at("project_code").is_null()) << "an empty code is no prefix";
}

TEST_F(FakeReportsServiceTest, CallersZoneDecidesWhichDayAnEntryFallsOn)
{
    // 22:30 to 23:00 UTC on 1 March: still 1 March in London, already 2 March in Moscow, 1 March in New York.
    clock.set(Instant::parse(q("2026-03-01T22:30:00Z")));
    const Employer acme = client("Acme", 60);
    finish(tracked("late", acme, std::nullopt, {1800}));

    // As the rows show, zone names follow the POSIX sign: UTC-03 is three hours ahead, so 22:30
    // UTC is 01:30 on 2 March; UTC+05 is five hours behind, 17:30 on 1 March; UTC-01:30 starts the
    // entry at exactly 00:00 on 2 March, which counts as that day.
    const struct
    {
        const char* zone;
        const char* from;
        const char* to;
        bool reported;
    } cases[] = {
        {"UTC0", "2026-03-01", "2026-03-01", true},    {"UTC0", "2026-03-02", "2026-03-02", false},
        {"UTC-03", "2026-03-01", "2026-03-01", false}, {"UTC-03", "2026-03-02", "2026-03-02", true},
        {"UTC-03", "2026-02-20", "2026-03-01", false}, {"UTC+05", "2026-03-01", "2026-03-01", true},
        {"UTC+05", "2026-03-02", "2026-03-05", false}, {"UTC-01:30", "2026-03-02", "2026-03-02", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.from + ".." + c.to);
        // The zone set for the process here decides which local day the entry's start falls on for
        // this request.
        test::ScopedTimeZone callerZone(c.zone);
        const Json answer = load({.from = day(c.from), .to = day(c.to)});
        EXPECT_EQ(reportedTitles(answer), c.reported ? std::vector<std::string>{"late"} : std::vector<std::string>{});
        EXPECT_EQ(answer.at("total_seconds"), c.reported ? 1800 : 0);
    }
}

TEST_F(FakeReportsServiceTest, OnlyTheEntriesThatStartInThePeriodCount)
{
    clock.set(Instant::parse(q("2026-02-28T23:50:00Z")));
    // 3600 an hour is one unit of money a second, so each case's earnings equal its seconds.
    const Employer acme = client("Acme", 3600);
    // A 300 s stretch from 23:50 to 23:55 on 28 February.
    const Task t = tracked("spread", acme, std::nullopt, {300});
    // Across the end of March into April, then a stretch in April.
    clock.set(Instant::parse(q("2026-03-10T12:00:00Z")));
    // Re-read so the timer starts on the pushed version of the task.
    Task current = local(t.uuid);
    current = await(store.startTimer(current));
    clock.advanceSeconds(100);
    current = await(store.stopTimer(current));
    // This hour runs from 23:30 on 31 March to 00:30 on 1 April and counts whole in March because
    // it starts there; an hour after it ends, at 01:30, a 50 s stretch starts in April.
    clock.set(Instant::parse(q("2026-03-31T23:30:00Z")));
    current = await(store.startTimer(current));
    clock.advanceSeconds(3600);
    current = await(store.stopTimer(current));
    clock.advanceSeconds(3600);
    current = await(store.startTimer(current));
    clock.advanceSeconds(50);
    await(store.stopTimer(current));
    await(engine.push());
    // finish re-reads the task, so the stale t still finishes the current one with all four
    // entries.
    finish(t);

    // February holds 300 s; March 100 + 3600 = 3700; April 50; the whole span 300 + 3700 + 50 =
    // 4050, with entries listed by start.
    const struct
    {
        const char* from;
        const char* to;
        int seconds;
        std::vector<std::string> starts;
    } cases[] = {
        {"2026-02-01", "2026-02-28", 300, {"2026-02-28T23:50:00.000Z"}},
        {"2026-03-01", "2026-03-31", 3700, {"2026-03-10T12:00:00.000Z", "2026-03-31T23:30:00.000Z"}},
        {"2026-04-01", "2026-04-30", 50, {"2026-04-01T01:30:00.000Z"}},
        {"2026-02-01",
         "2026-04-30",
         4050,
         {"2026-02-28T23:50:00.000Z", "2026-03-10T12:00:00.000Z", "2026-03-31T23:30:00.000Z",
          "2026-04-01T01:30:00.000Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        const Json answer = load({.from = day(c.from), .to = day(c.to)});
        ASSERT_EQ(answer.at("reports").size(), 1u);
        const Json& task = answer.at("reports")[0].at("tasks")[0];
        EXPECT_EQ(task.at("total_seconds"), c.seconds);
        EXPECT_DOUBLE_EQ(task.at("earnings").get<double>(), c.seconds) << "one unit of money a second";
        std::vector<std::string> starts;
        for (const Json& e : task.at("entries")) {
            starts.push_back(e.at("start").get<std::string>());
            // Each entry's seconds equal the whole seconds between its start and end, even for the
            // one that crosses into April.
            EXPECT_EQ(e.at("seconds"), wholeSecondsBetween(Instant::parse(fromStd(e.at("start"))),
                                                           Instant::parse(fromStd(e.at("end")))));
        }
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(FakeReportsServiceTest, WorkPutStraightIntoTheServerIsReported)
{
    const Employer acme = client("Acme", 120);
    // Another installation's archived task that names its client by server id alone and its project code
    // itself.
    Json task = Json::parse(R"({"uuid":"other-1","id":900,"number":77,"title":null,"status":"todo",
        "project_code":"OPS","archived_at":"2026-03-05T00:00:00Z","deleted_at":null,"urgency":2,
        "created_at":"2026-03-01T00:00:00Z","updated_at":"2026-03-05T00:00:00Z"})");
    task["employer_id"] = *acme.id;
    sync.putTask(task);
    // The 15 minutes in March count and the April hour lies outside the default period: 900 / 3600
    // × 120 × urgency 2 = 60.0.
    sync.addTimeEntry("other-1", Instant::parse(q("2026-03-04T10:00:00Z")), Instant::parse(q("2026-03-04T10:15:00Z")));
    sync.addTimeEntry("other-1", Instant::parse(q("2026-04-04T10:00:00Z")), Instant::parse(q("2026-04-04T11:00:00Z")));

    const Json answer = load({});
    ASSERT_EQ(answer.at("reports").size(), 1u);
    const Json& reported = answer.at("reports")[0].at("tasks")[0];
    EXPECT_EQ(reported.at("id"), 900);
    EXPECT_EQ(reported.at("number"), 77);
    EXPECT_TRUE(reported.at("title").is_null());
    EXPECT_EQ(reported.at("project_code"), "OPS");
    EXPECT_EQ(reported.at("total_seconds"), 900);
    EXPECT_DOUBLE_EQ(reported.at("earnings").get<double>(), 60.0);
    // A project code alone makes no project entry, so the projects list is empty while the task
    // still shows OPS.
    EXPECT_EQ(answer.at("reports")[0].at("projects"), Json::array());
}

TEST_F(FakeReportsServiceTest, PaidMarksArriveWithTheNextPull)
{
    const Employer acme = client("Acme", 30);
    const Task t = finish(tracked("Logo", acme, std::nullopt, {900}));
    const Task other = finish(tracked("Other", acme, std::nullopt, {900}));
    // A first pull so the local copies match the server before any mark.
    await(engine.pullIncremental());
    EXPECT_FALSE(local(t.uuid).paidAt);

    clock.advanceSeconds(30);
    const Instant markedAt = clock.now();
    // Marked 30 s later; markedAt is the instant the server stamps.
    ASSERT_EQ(await(answers.markTasksPaid({*t.id}, true)), 1);
    EXPECT_FALSE(local(t.uuid).paidAt) << "nothing changes locally before the pull";
    // The pull comes 5 s after the mark, so the pulled paidAt can only be the server's instant.
    clock.advanceSeconds(5);
    await(engine.pullIncremental());
    const Task paid = local(t.uuid);
    ASSERT_TRUE(paid.paidAt);
    EXPECT_EQ(*paid.paidAt, markedAt);
    // A higher version and no pending flag show the mark came from the server.
    EXPECT_GT(paid.v, t.v);
    EXPECT_FALSE(paid.pending);
    EXPECT_FALSE(local(other.uuid).paidAt);

    clock.advanceSeconds(30);
    // Removing the mark also reaches the store only with the next pull.
    ASSERT_EQ(await(answers.markTasksPaid({*t.id}, false)), 1);
    await(engine.pullIncremental());
    EXPECT_FALSE(local(t.uuid).paidAt);
}

TEST_F(FakeReportsServiceTest, RefusesUnsignedCallsAndMalformedQueriesAndBodies)
{
    // Both helpers start the call at once and hand the running task to statusOf; the api still
    // carries its sign-in token here.
    auto get = [this](ApiQuery query) { return api.call(q("GET"), q("/reports"), {.query = std::move(query)}); };
    auto post = [this](const char* body) {
        return api.call(q("POST"), q("/reports/paid"), {.body = Json::parse(body)});
    };
    // A valid query needs from and to as plain yyyy-MM-dd days in order, may give tz as a signed
    // number and employer_ids as a comma-separated list of numbers; every other row breaks one of
    // these and gets 400.
    const struct
    {
        const char* name;
        ApiQuery query;
        int status;
    } queries[] = {
        {"valid", {{q("from"), q("2026-03-01")}, {q("to"), q("2026-03-01")}, {q("tz"), q("-300")}}, 200},
        {"no from", {{q("to"), q("2026-03-01")}, {q("tz"), q("0")}}, 400},
        {"no to", {{q("from"), q("2026-03-01")}}, 400},
        {"short date", {{q("from"), q("2026-3-01")}, {q("to"), q("2026-03-01")}}, 400},
        {"no such day", {{q("from"), q("2026-02-30")}, {q("to"), q("2026-03-01")}}, 400},
        {"date and time", {{q("from"), q("2026-03-01T00:00")}, {q("to"), q("2026-03-01")}}, 400},
        {"reversed", {{q("from"), q("2026-03-02")}, {q("to"), q("2026-03-01")}}, 400},
        {"zone not a number", {{q("from"), q("2026-03-01")}, {q("to"), q("2026-03-01")}, {q("tz"), q("3h")}}, 400},
        {"client id not a number",
         {{q("employer_ids"), q("1,x")}, {q("from"), q("2026-03-01")}, {q("to"), q("2026-03-01")}},
         400},
    };
    for (const auto& c : queries) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(get(c.query)), c.status);
    }
    // task_ids must be an array of integers, possibly empty, paid a boolean, and the body an
    // object.
    const struct
    {
        const char* body;
        int status;
    } bodies[] = {
        {R"({"task_ids":[],"paid":true})", 200},    {R"({"task_ids":"1","paid":true})", 400},
        {R"({"task_ids":[1.5],"paid":true})", 400}, {R"({"task_ids":[1]})", 400},
        {R"({"task_ids":[1],"paid":"true"})", 400}, {R"([1,2])", 400},
    };
    for (const auto& c : bodies) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(statusOf(post(c.body)), c.status);
    }

    const Employer acme = client("Acme", 30);
    const Task t = finish(tracked("Logo", acme, std::nullopt, {900}));
    // The empty text clears the token and wrong replaces it; in both cases reading and marking get
    // 401.
    for (const char* token : {"", "wrong"}) {
        SCOPED_TRACE(token);
        // *token tests the first character, so the empty text means no token at all.
        api.setToken(*token ? std::optional(q(token)) : std::nullopt);
        EXPECT_EQ(statusOf(get({{q("from"), q("2026-03-01")}, {q("to"), q("2026-03-31")}})), 401);
        EXPECT_EQ(statusOf(post(R"({"task_ids":[1],"paid":true})")), 401);
    }
    // Restores a token the server accepts, as the following load shows.
    api.setToken(q("tok"));
    EXPECT_EQ(reportedTitles(load({})), std::vector<std::string>{"Logo"}) << "a refused mark changes nothing";
    // The refused mark never reached the task: no paid_at key on the server.
    EXPECT_FALSE(sync.tasks().at(t.uuid.toStdString()).contains("paid_at"));
}

TEST_F(FakeReportsServiceTest, ScriptedFailuresAndHeldAnswers)
{
    const Employer acme = client("Acme", 30);
    const Employer globex = client("Globex", 30);
    const Task t = finish(tracked("Logo", acme, std::nullopt, {900}));
    finish(tracked("Portal", globex, std::nullopt, {900}));

    // The next two loads fail with 500, then loads work again with both clients' tasks.
    reports.failLoads(2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(statusOf(api.call(q("GET"), q("/reports"),
                                    {.query = {{q("from"), q("2026-03-01")}, {q("to"), q("2026-03-31")}}})),
                  500);
    EXPECT_EQ(reportedTitles(load({})), (std::vector<std::string>{"Logo", "Portal"}));

    // The next paid mark fails and marks nothing.
    reports.failPaidMarks();
    EXPECT_EQ(statusOf(api.call(q("POST"), q("/reports/paid"),
                                {.body = Json::parse("{\"task_ids\":[" + std::to_string(*t.id) + "],\"paid\":true}")})),
              500);
    EXPECT_EQ(reportedTitles(load({})), (std::vector<std::string>{"Logo", "Portal"}))
        << "the failed mark changed nothing";
    // Marking works again afterwards; the unmark restores the unpaid state for the rest of the
    // test.
    EXPECT_EQ(await(answers.markTasksPaid({*t.id}, true)), 1);
    await(answers.markTasksPaid({*t.id}, false));

    // An older load held back is answered after a newer one, each with the answer to its own question.
    reports.holdLoads();
    std::optional<Json> older;
    ReportsApi::ReportFilter acmeOnly{.from = day("2026-03-01"), .to = day("2026-03-31")};
    acmeOnly.employerIds = {*acme.id};
    // Captures by reference; the eagerly started coroutine sends the Acme-only load, whose answer
    // the service holds.
    auto slow = [&]() -> QCoro::Task<> { older = co_await answers.getReports(acmeOnly); };
    auto running = slow();
    ASSERT_TRUE(test::waitUntil([&] { return reports.heldLoads() == 1; }));
    // The Globex-only load is answered while the older one waits.
    const Json newer = load({.employerIds = {*globex.id}});
    EXPECT_EQ(reportedTitles(newer), std::vector<std::string>{"Portal"});
    EXPECT_FALSE(older) << "a held answer waits for its release";
    ASSERT_TRUE(reports.releaseLoad());
    ASSERT_TRUE(test::waitUntil([&] { return older.has_value(); }));
    // Released, the older load gets Acme's work, the answer to its own filter, not the newer
    // one's.
    EXPECT_EQ(reportedTitles(*older), std::vector<std::string>{"Logo"});
    EXPECT_FALSE(reports.releaseLoad()) << "nothing else was held";
    // Nothing remains held after the single release.
    EXPECT_EQ(reports.heldLoads(), 0);
}

} // namespace fake_reports_service_test
