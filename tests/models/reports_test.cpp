/*
 * Checks that the report models read server JSON leniently. A field of the wrong kind, null or out
 * of range reads as missing, a top-level value that is no object gives an empty model, and nothing
 * throws. Most tests feed table rows through fromJson and compare each field under SCOPED_TRACE,
 * so a failure names its input. Report drops list elements that are not objects, while
 * PublicReport keeps every element. A project key ties a public task to its project when both
 * carry the same project_uuid value.
 */
#include "models/reports.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace wb;

namespace reports_test {

// One million characters, to show that text fields come back at full length rather than cut or
// dropped.
const std::string kHuge(1'000'000, 'W');

// Builds an object from one member's text, so an empty member gives {}, the case where the field
// is absent.
Json objectWith(const char* member)
{
    return Json::parse(std::string("{") + member + "}");
}

TEST(ReportTaskFromJson, EveryFieldReadsLenientlyAndNothingThrows)
{
    const struct
    {
        const char* json;
        // Ids are whole 64-bit numbers. So 7.0 reads as 7 and -3 is kept, while
        // 9223372036854775808, one past INT64_MAX, reads as missing.
        std::optional<std::int64_t> id;
        std::optional<std::int64_t> number;
        const char* title;
        const char* code;
        // paid is a plain flag, not an optional, so a missing or null paid_at reads as false.
        bool paid;
        // 1e999 parses to infinity and so reads as missing, while a negative earnings of -2.5 is
        // kept as it is.
        std::optional<double> seconds;
        std::optional<double> earnings;
    } cases[] = {
        {R"({"id":4,"number":12,"title":"Logo","project_code":"WEB","paid_at":"2026-03-02T10:00:00Z",
             "total_seconds":3600,"earnings":40.5})",
         4, 12, "Logo", "WEB", true, 3600, 40.5},
        {R"({})", std::nullopt, std::nullopt, "", "", false, std::nullopt, std::nullopt},
        // null is missing; any other value under "paid_at" is a paid mark.
        {R"({"paid_at":null})", std::nullopt, std::nullopt, "", "", false, std::nullopt, std::nullopt},
        {R"({"paid_at":0})", std::nullopt, std::nullopt, "", "", true, std::nullopt, std::nullopt},
        // Wrong kinds read as missing.
        {R"({"id":"4","number":"12","title":5,"project_code":["WEB"],"total_seconds":"3600","earnings":{}})",
         std::nullopt, std::nullopt, "", "", false, std::nullopt, std::nullopt},
        // Out of range: a fraction or a number beyond 64 bits is no id, an infinite number no figure.
        {R"({"id":4.5,"number":9223372036854775808,"total_seconds":1e999,"earnings":-2.5})", std::nullopt, std::nullopt,
         "", "", false, std::nullopt, -2.5},
        {R"({"id":7.0,"number":-3})", 7, -3, "", "", false, std::nullopt, std::nullopt},
        {R"([1,2])", std::nullopt, std::nullopt, "", "", false, std::nullopt, std::nullopt},
        {R"("task")", std::nullopt, std::nullopt, "", "", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The last two rows pass a list and a bare string, and the read still returns every field
        // at its default instead of throwing.
        const ReportTask t = ReportTask::fromJson(parseJson(c.json));
        EXPECT_EQ(t.id, c.id);
        EXPECT_EQ(t.number, c.number);
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.projectCode, QString::fromUtf8(c.code));
        EXPECT_EQ(t.paid, c.paid);
        EXPECT_EQ(t.totalSeconds, c.seconds);
        EXPECT_EQ(t.earnings, c.earnings);
        // No row gives entries, so every read, the non-object ones included, must leave the list
        // empty.
        EXPECT_TRUE(t.entries.empty());
    }
}

TEST(ReportTaskFromJson, KeepsTheEntriesThatAreObjectsInTheirOrder)
{
    // Of the five array elements only the two objects are kept, in array order; 3, null and [] are
    // skipped.
    const ReportTask t = ReportTask::fromJson(Json::parse(
        R"({"entries":[{"start":"2026-03-02T09:00:00Z","end":"2026-03-02T09:06:00Z","seconds":360},3,null,
            {"start":5,"seconds":"360"},[]]})"));
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].start, QStringLiteral("2026-03-02T09:00:00Z"));
    EXPECT_EQ(t.entries[0].end, QStringLiteral("2026-03-02T09:06:00Z"));
    EXPECT_EQ(t.entries[0].seconds, 360);
    // The second object is kept even though start is a number and seconds a string; its fields
    // read as missing rather than the entry being dropped.
    EXPECT_EQ(t.entries[1].start, QString());
    EXPECT_EQ(t.entries[1].seconds, std::nullopt);

    // An entries value that is an object, a string or null, or is absent, gives an empty list; the
    // empty member text builds {}.
    for (const char* entries : {R"("entries":{})", R"("entries":"x")", R"("entries":null)", ""}) {
        SCOPED_TRACE(entries);
        EXPECT_TRUE(ReportTask::fromJson(objectWith(entries)).entries.empty());
    }
}

TEST(ReportFromJson, KeepsTheClientsProjectsAndTasksThatAreObjects)
{
    // total_earnings is the string "80", so it reads as missing even though its digits form a
    // number.
    const Report r = Report::fromJson(Json::parse(R"({
        "total_seconds": 7200, "total_earnings": "80",
        "reports": [
            {"employer": {"name": "Ann", "color": "#aa3300"}, "total_seconds": 3600, "total_earnings": 40,
             "projects": [{"code": "WEB", "name": "Website", "color": "#0088ff", "total_seconds": 60,
                           "total_earnings": 1.5}, 7],
             "tasks": [{"id": 1, "title": "Logo"}, "x", {"id": 2}]},
            5,
            {"employer": "Bob", "projects": [1, 2], "tasks": {}},
            {"projects": []}
        ]})"));
    EXPECT_EQ(r.totalSeconds, 7200);
    EXPECT_EQ(r.totalEarnings, std::nullopt);
    // The bare 5 among the reports is skipped, leaving Ann, Bob and the client whose only member
    // is an empty project list.
    ASSERT_EQ(r.clients.size(), 3u);

    const ClientReport& ann = r.clients[0];
    EXPECT_EQ(ann.employer.name, QStringLiteral("Ann"));
    EXPECT_EQ(ann.employer.color, QStringLiteral("#aa3300"));
    EXPECT_EQ(ann.totalSeconds, 3600);
    EXPECT_EQ(ann.totalEarnings, 40);
    // Of Ann's two project elements the 7 is skipped, and of her three tasks the "x".
    ASSERT_EQ(ann.projects.size(), 1u);
    EXPECT_TRUE(ann.listsProjects);
    EXPECT_EQ(ann.projects[0].code, QStringLiteral("WEB"));
    EXPECT_EQ(ann.projects[0].name, QStringLiteral("Website"));
    EXPECT_EQ(ann.projects[0].color, QStringLiteral("#0088ff"));
    EXPECT_EQ(ann.projects[0].totalSeconds, 60);
    EXPECT_EQ(ann.projects[0].totalEarnings, 1.5);
    ASSERT_EQ(ann.tasks.size(), 2u);
    EXPECT_EQ(ann.tasks[0].title, QStringLiteral("Logo"));
    EXPECT_EQ(ann.tasks[1].id, 2);

    // An employer that is no object has every field missing; a list of projects none of which is an object
    // still counts as given, an empty one does not.
    const ClientReport& bob = r.clients[1];
    EXPECT_EQ(bob.employer.name, QString());
    EXPECT_TRUE(bob.projects.empty());
    EXPECT_TRUE(bob.listsProjects);
    EXPECT_TRUE(bob.tasks.empty());
    EXPECT_FALSE(r.clients[2].listsProjects);

    // Answers with no usable reports list, a top-level list or number among them, give no clients
    // and no totals.
    for (const char* answer : {"{}", R"({"reports":{}})", R"({"reports":null})", "[]", "3"}) {
        SCOPED_TRACE(answer);
        const Report empty = Report::fromJson(parseJson(answer));
        EXPECT_TRUE(empty.clients.empty());
        EXPECT_EQ(empty.totalSeconds, std::nullopt);
    }
}

TEST(ReportFromJson, AHugeTitleOrDescriptionIsReadWholeOrPassedOver)
{
    // One task object feeds both readers, so ReportTask and PublicReportTask are held to the same
    // rule: the million-character title, and for the public task the description, come back whole.
    Json task = Json::object({{"id", 1}, {"title", kHuge}, {"description", kHuge}});
    const ReportTask t = ReportTask::fromJson(task);
    EXPECT_EQ(t.title.size(), static_cast<qsizetype>(kHuge.size()));

    const PublicReportTask p = PublicReportTask::fromJson(task);
    EXPECT_EQ(p.title.size(), static_cast<qsizetype>(kHuge.size()));
    EXPECT_EQ(p.description.size(), static_cast<qsizetype>(kHuge.size()));
}

TEST(ReportLinkFromJson, ReadsItsFieldsLeniently)
{
    const struct
    {
        const char* json;
        std::optional<std::int64_t> id;
        std::optional<std::int64_t> employerId;
        const char* token;
        const char* createdAt;
    } cases[] = {
        {R"({"id":3,"employer_id":9,"token":"k3F","created_at":"2024-05-07T09:05:12Z","password":"x"})", 3, 9, "k3F",
         "2024-05-07T09:05:12Z"},
        {R"({})", std::nullopt, std::nullopt, "", ""},
        {R"({"id":"3","employer_id":9.5,"token":12,"created_at":null})", std::nullopt, std::nullopt, "", ""},
        {R"({"id":1e300,"employer_id":-1})", std::nullopt, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Wrong kinds read as missing: "3" as a string, 9.5 as a fraction, 12 for the token and
        // null for the date. 1e300 lies past the 64-bit range, so it is no id, while -1 is kept as
        // an employer id.
        const ReportLink l = ReportLink::fromJson(Json::parse(c.json));
        EXPECT_EQ(l.id, c.id);
        EXPECT_EQ(l.employerId, c.employerId);
        EXPECT_EQ(l.token, QString::fromUtf8(c.token));
        EXPECT_EQ(l.createdAt, QString::fromUtf8(c.createdAt));
    }
}

TEST(NewReportLinkFromJson, WantsBothTexts)
{
    const struct
    {
        const char* json;
        bool read;
    } cases[] = {
        {R"({"url_path":"/report/k","password":"pw"})", true},
        {R"({"url_path":"/report/k","password":""})", true},
        {R"({"url_path":"/report/k"})", false},
        {R"({"password":"pw"})", false},
        {R"({"url_path":null,"password":"pw"})", false},
        {R"({"url_path":5,"password":"pw"})", false},
        {R"({"url_path":"/report/k","password":["pw"]})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The result exists only when url_path and password are both texts, an empty password
        // included. Null, a number, a list or a missing member on either side gives none, and so
        // does an answer that is no object.
        const std::optional<NewReportLink> made = NewReportLink::fromJson(Json::parse(c.json));
        EXPECT_EQ(made.has_value(), c.read);
    }
    // Dereferenced without a check, since the first case above already showed that this input
    // reads.
    const NewReportLink made = *NewReportLink::fromJson(Json::parse(R"({"url_path":"/report/k","password":"pw"})"));
    EXPECT_EQ(made.urlPath, QStringLiteral("/report/k"));
    EXPECT_EQ(made.password, QStringLiteral("pw"));
}

TEST(PublicReportFromJson, KeepsEveryElementOfItsListsAndTheProjectKeys)
{
    // Unlike Report, every element of projects and tasks is kept, even the bare 4 and "x", with
    // their fields missing.
    const PublicReport r = PublicReport::fromJson(Json::parse(R"({
        "employer": {"name": "Acme", "color": "#aa3300", "hourly_rate": 30},
        "total_seconds": 5400, "total_earnings": 45,
        "projects": [{"project_uuid": "p-1", "code": "WEB", "name": "Website", "color": "#0088ff",
                      "total_seconds": 3600, "total_earnings": 30},
                     {"project_uuid": null, "name": "ignored"}, 4],
        "tasks": [{"id": 1, "number": 2, "project_code": "WEB", "title": "Logo", "description": "Round",
                   "urgency": 1.5, "total_seconds": 3600, "earnings": 30, "project_uuid": "p-1",
                   "entries": [{"start": "a", "end": "b", "seconds": 60}, 3]},
                  {"project_uuid": 7}, "x"]})"));
    // employer is optional here; an object makes it present, and its hourly_rate is read as a
    // number.
    ASSERT_TRUE(r.employer);
    EXPECT_EQ(r.employer->name, QStringLiteral("Acme"));
    EXPECT_EQ(r.employer->hourlyRate, 30);
    EXPECT_EQ(r.totalSeconds, 5400);
    EXPECT_EQ(r.totalEarnings, 45);

    // hasProject is false for the null-uuid project and for the bare 4.
    ASSERT_EQ(r.projects.size(), 3u);
    EXPECT_TRUE(r.projects[0].hasProject);
    EXPECT_EQ(r.projects[0].code, QStringLiteral("WEB"));
    EXPECT_EQ(r.projects[0].totalSeconds, 3600);
    EXPECT_FALSE(r.projects[1].hasProject);
    EXPECT_FALSE(r.projects[2].hasProject);
    EXPECT_EQ(r.projects[1].projectKey, r.projects[2].projectKey) << "null and missing are alike";

    // The tasks are the full one, one whose project_uuid is the number 7, and the bare "x".
    ASSERT_EQ(r.tasks.size(), 3u);
    const PublicReportTask& logo = r.tasks[0];
    EXPECT_EQ(logo.id, 1);
    EXPECT_EQ(logo.number, 2);
    EXPECT_EQ(logo.description, QStringLiteral("Round"));
    EXPECT_EQ(logo.urgency, 1.5);
    EXPECT_EQ(logo.earnings, 30);
    // The task and the project share a key because both carry the text "p-1".
    EXPECT_EQ(logo.projectKey, r.projects[0].projectKey);
    // Every entry is kept, one that is no object with its fields missing.
    ASSERT_EQ(logo.entries.size(), 2u);
    EXPECT_EQ(logo.entries[0].seconds, 60);
    EXPECT_EQ(logo.entries[1].start, QString());
    // A key of another kind is its own key: a number is no text, and neither is the project-less one.
    EXPECT_NE(r.tasks[1].projectKey, r.projects[0].projectKey);
    EXPECT_NE(r.tasks[1].projectKey, r.projects[1].projectKey);
    // The text "7" and the number 7 give different keys, so a key keeps the JSON kind of the uuid
    // and not only its printed form.
    EXPECT_NE(PublicReportTask::fromJson(Json::parse(R"({"project_uuid":"7"})")).projectKey, r.tasks[1].projectKey);
    // The bare "x" task has no uuid at all and so shares the project-less key of the null-uuid
    // project.
    EXPECT_EQ(r.tasks[2].projectKey, r.projects[1].projectKey);
    EXPECT_EQ(r.tasks[2].id, std::nullopt);
}

TEST(PublicReportFromJson, AnEmployerOfAnotherKindIsNoneAndListsOfAnotherKindAreEmpty)
{
    for (const char* answer :
         {R"({"employer":"Acme","tasks":{},"projects":"p"})", R"({"employer":null})", "{}", "[]"}) {
        SCOPED_TRACE(answer);
        const PublicReport r = PublicReport::fromJson(Json::parse(answer));
        EXPECT_FALSE(r.employer.has_value());
        EXPECT_TRUE(r.tasks.empty());
        EXPECT_TRUE(r.projects.empty());
    }
    // An empty employer object still counts as an employer, only with its fields missing.
    const PublicReport bare = PublicReport::fromJson(Json::parse(R"({"employer":{}})"));
    ASSERT_TRUE(bare.employer);
    EXPECT_EQ(bare.employer->hourlyRate, std::nullopt);
    // Urgency is read only from a number, so the string "2" reads as none.
    EXPECT_EQ(PublicReportTask::fromJson(Json::parse(R"({"urgency":"2"})")).urgency, std::nullopt);
}

} // namespace reports_test
