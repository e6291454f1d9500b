/*
 * Checks how `Task`, `Project`, `Employer` and `SyncOp` move between records and JSON. `fromJson`
 * fills defaults and derived fields, throws `TypeError` for a wrong kind or an out-of-range
 * number, and throws `FormatError` for time text it cannot read. `toJson` keeps a fixed key order
 * and reads back to the same value. `copyWith` lets clear flags override values passed alongside.
 * `baseTask` and `taskText` give a minimal task that each case changes by one member, and
 * `taskText` reads it through `parseJson` so that its depth limit and overlarge literals apply.
 */
#include "models/errors.h"
#include "models/records.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wb;

namespace records_test {

// Holds the four members `Task::fromJson` needs. It is read with `Json::parse`, and the time has
// no zone, which is read as UTC.
Json baseTask()
{
    return Json::parse(R"({"uuid":"t1","title":"Logo","status":"todo","created_at":"2026-01-05T10:00:00"})");
}

TEST(TaskStatusText, OnlyExactKnownWordsAreRead)
{
    const std::pair<const char*, TaskStatus> cases[] = {
        {"in_progress", TaskStatus::inProgress},
        {"done", TaskStatus::done},
        {"todo", TaskStatus::todo},
        {"IN_PROGRESS", TaskStatus::todo},
        {"Done", TaskStatus::todo},
        {"", TaskStatus::todo},
        {"paused", TaskStatus::todo},
    };
    for (const auto& [text, status] : cases) {
        EXPECT_EQ(TaskStatusX::fromApi(QString::fromLatin1(text)), status) << text;
        Json j = baseTask();
        j["status"] = text;
        EXPECT_EQ(Task::fromJson(j).status, status) << text;
    }
    EXPECT_EQ(TaskStatusX::api(TaskStatus::inProgress), QStringLiteral("in_progress"));
}

TEST(TaskFromJson, DefaultsAndDerivedFields)
{
    const Task t = Task::fromJson(baseTask());
    // With no `updated_at`, `updatedAt` takes `createdAt`; the zoneless time equals the same time
    // with `Z`.
    EXPECT_EQ(t.updatedAt, t.createdAt);
    EXPECT_EQ(t.createdAt, Instant::parse(QStringLiteral("2026-01-05T10:00:00Z")));
    EXPECT_EQ(t.v, 0);
    EXPECT_EQ(t.totalSeconds, 0.0);
    EXPECT_EQ(t.earnedSeconds, 0.0);
    // Urgency defaults to 1.0, while the other numbers default to zero.
    EXPECT_EQ(t.urgency, 1.0);
    EXPECT_EQ(t.description, QString());
    EXPECT_FALSE(t.pending);
    EXPECT_FALSE(t.id);

    Json j = baseTask();
    j["total_seconds"] = 5400;
    j["earned"] = 30;
    j["earned_seconds"] = 60;
    j["number"] = 7.9;
    j["v"] = 3.7;
    j["id"] = 12;
    j["deleted_at"] = nullptr;
    const Task e = Task::fromJson(j);
    EXPECT_EQ(e.totalSeconds, 5400.0);
    // `earnedSeconds` takes the `total_seconds` value, 5400, not the 60 given.
    EXPECT_EQ(e.earnedSeconds, 5400.0) << "\"earned_seconds\" is never read";
    EXPECT_EQ(e.earned, 30.0);
    // `number` 7.9 and `v` 3.7 are truncated toward zero, while `id` must already be an integer
    // (see the next test).
    EXPECT_EQ(e.number, 7);
    EXPECT_EQ(e.v, 3);
    EXPECT_EQ(e.id, 12);
    // A null `deleted_at` reads as absent.
    EXPECT_FALSE(e.deletedAt);
}

TEST(RecordReaders, FailAsAWholeOnWrongKinds)
{
    struct Case
    {
        const char* key;
        Json value;
        bool typeError; // otherwise a format error
    } cases[] = {
        {"uuid", nullptr, true},
        {"title", 5, true},
        {"status", nullptr, true},
        {"id", 12.5, true},
        {"id", 1e3, true},
        {"id", "12", true},
        {"employer_id", 3.0, true},
        {"project_id", 2.5, true},
        {"number", "7", true},
        {"total_seconds", "60", true},
        {"created_at", 1700000000, true},
        {"created_at", nullptr, true},
        {"description", false, true},
        {"created_at", "2026-01-05", false},
        {"created_at", "2026-01-05T10:00:00+02:00", false},
        {"active_since", "soon", false},
    };
    // Wrong kinds throw `TypeError`, including a whole float such as 1e3 or 3.0 for an id, which
    // unlike `number` is not truncated. Text of the right kind that is no accepted time, such as a
    // bare date, an offset form or "soon", throws `FormatError`.
    for (const auto& c : cases) {
        Json j = baseTask();
        j[c.key] = c.value;
        if (c.typeError) {
            EXPECT_THROW(Task::fromJson(j), TypeError) << c.key << " = " << c.value.dump();
        } else {
            EXPECT_THROW(Task::fromJson(j), FormatError) << c.key << " = " << c.value.dump();
        }
    }
    // A record that is not an object is a wrong kind too.
    EXPECT_THROW(Task::fromJson(Json::array()), TypeError);

    const Json project =
        Json::parse(R"({"uuid":"p","name":"Site","color":"#112233","created_at":"2026-01-01T00:00:00Z"})");
    const Project p = Project::fromJson(project);
    // A project without `code` gets a null string, and `updatedAt` defaults as it does for a task.
    EXPECT_EQ(p.code, QString());
    EXPECT_EQ(p.updatedAt, p.createdAt);
    // Each of these four members is required; removing any one throws.
    for (const char* key : {"name", "color", "uuid", "created_at"}) {
        Json j = project;
        j.erase(key);
        EXPECT_THROW(Project::fromJson(j), TypeError) << key;
    }

    const Json employer = Json::parse(
        R"({"uuid":"e","name":"Acme","hourly_rate":50,"color":"#112233","created_at":"2026-01-01T00:00:00Z"})");
    // An integer rate reads as the double 50.0, while a missing rate or a text rate throws.
    EXPECT_EQ(Employer::fromJson(employer).hourlyRate, 50.0);
    Json noRate = employer;
    noRate.erase("hourly_rate");
    EXPECT_THROW(Employer::fromJson(noRate), TypeError);
    Json textRate = employer;
    textRate["hourly_rate"] = "50";
    EXPECT_THROW(Employer::fromJson(textRate), TypeError);
}

TEST(TaskToJson, KeyOrderAndRoundTrip)
{
    Task t = Task::fromJson(baseTask());
    t.totalSeconds = 90;
    // 1767261600123456 microseconds is 2026-01-01T10:00:00.123456Z, which `toJson` writes with all
    // six fractional digits.
    t.activeSince = Instant::fromMicros(1767261600123456);
    // `pending` and `earnedSeconds` are set but are not among the keys written. After reading
    // back, `pending` is false and `earnedSeconds` again equals `total_seconds`, 90.
    t.pending = true;
    t.earnedSeconds = 12;
    t.earned = 4.5;
    const Json j = t.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    // The key order is fixed; comparing whole vectors fails on any reordering, added key or
    // missing key.
    EXPECT_EQ(keys, (std::vector<std::string>{"uuid",          "id",           "number",         "v",
                                              "title",         "description",  "status",         "employer_id",
                                              "employer_uuid", "project_id",   "project_uuid",   "project_name",
                                              "project_color", "project_code", "created_at",     "updated_at",
                                              "archived_at",   "deleted_at",   "total_seconds",  "active_since",
                                              "paid_at",       "rejected_at",  "reject_comment", "urgency",
                                              "earned"}));
    EXPECT_EQ(j["active_since"], "2026-01-01T10:00:00.123456Z");
    // Written as a double ("90.0") even though it was set from the integer 90.
    EXPECT_EQ(j["total_seconds"].dump(), "90.0");
    // An absent id is written as null, not left out.
    EXPECT_TRUE(j["id"].is_null());

    const Task back = Task::fromJson(j);
    EXPECT_EQ(back.toJson(), j);
    EXPECT_FALSE(back.pending);
    EXPECT_EQ(back.earnedSeconds, 90.0);
}

TEST(TaskCopyWith, ClearFlagsWinAndFixedFieldsStay)
{
    Json j = baseTask();
    j["id"] = 4;
    j["earned"] = 10;
    j["total_seconds"] = 100;
    j["paid_at"] = "2026-01-06T00:00:00Z";
    j["employer_id"] = 2;
    j["employer_uuid"] = "e";
    j["project_uuid"] = "p";
    j["project_name"] = "Site";
    j["project_color"] = "#000000";
    j["project_code"] = "WEB";
    j["project_id"] = 5;
    // Gives the base task an `activeSince`, so the stop case below has something to clear.
    const Task t = Task::fromJson(j).copyWith({.activeSince = Instant::fromMicros(5)});

    // `clearProject` beats the `projectUuid` passed in the same call and empties all five project
    // fields, while employer fields stay.
    const Task cleared = t.copyWith({.projectUuid = QStringLiteral("other"), .clearProject = true});
    EXPECT_FALSE(cleared.projectId || cleared.projectUuid || cleared.projectName || cleared.projectColor ||
                 cleared.projectCode);
    EXPECT_EQ(cleared.employerUuid, QStringLiteral("e"));

    // `clearActiveSince` wins over the `Instant()` given. `totalSeconds` takes the new 160, while
    // `earned`, `earnedSeconds` (100, from reading), `id` and `paidAt` keep their values.
    const Task stopped = t.copyWith(
        {.status = TaskStatus::todo, .totalSeconds = 160, .activeSince = Instant(), .clearActiveSince = true});
    EXPECT_FALSE(stopped.activeSince);
    EXPECT_EQ(stopped.totalSeconds, 160.0);
    EXPECT_EQ(stopped.earned, 10.0);
    EXPECT_EQ(stopped.earnedSeconds, 100.0);
    EXPECT_EQ(stopped.id, 4);
    EXPECT_EQ(stopped.paidAt, t.paidAt);

    // `clearEmployer` beats `employerId` 9 and clears both employer fields; `clearArchived` works
    // the same way.
    const Task noEmployer = t.copyWith({.employerId = 9, .clearEmployer = true});
    EXPECT_FALSE(noEmployer.employerId || noEmployer.employerUuid);
    EXPECT_EQ(t.copyWith({.archivedAt = Instant(), .clearArchived = true}).archivedAt, std::nullopt);
}

TEST(SyncOpToJson, WireForm)
{
    // Expects `seq`, `type`, `client_ts`, `payload` in that order. 12:00:00.5+02:00 becomes
    // 10:00:00.500Z, shifted to UTC with three fractional digits, and the payload keeps its own
    // key order, "z" before "a".
    SyncOp op;
    op.seq = 3;
    op.type = QStringLiteral("timer.stop");
    op.clientTs = Instant::parse(QStringLiteral("2026-01-05T12:00:00.5+02:00"));
    op.payload = Json::parse(R"({"uuid":"t1","z":1,"a":2})");
    EXPECT_EQ(
        compact(op.toJson()),
        R"({"seq":3,"type":"timer.stop","client_ts":"2026-01-05T10:00:00.500Z","payload":{"uuid":"t1","z":1,"a":2}})");
}

// A task object as text with one more member, read as outside text is read.
Json taskText(const std::string& extraMember)
{
    // Read with `parseJson`, so the depth limit applies and a literal beyond a double reads as
    // infinity instead of failing the text.
    return parseJson(R"({"uuid":"t1","title":"Logo","status":"todo","created_at":"2026-01-05T10:00:00",)" +
                     extraMember + "}");
}

std::string nestedArray(int levels)
{
    return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

TEST(RecordReaders, OutOfRangeNumbersAndTimesMakeTheRecordUnreadable)
{
    struct Case
    {
        // A raw `"key":value` fragment appended after the four base members.
        std::string member;
        bool typeError; // otherwise a format error
    } cases[] = {
        {R"("v":1e300)", true},
        {R"("v":-1e300)", true},
        {R"("v":9223372036854775808.0)", true},
        {R"("v":18446744073709551615)", true},
        {R"("number":1e19)", true},
        {R"("id":18446744073709551615)", true},
        {R"("id":9223372036854775808)", true},
        {R"("employer_id":18446744073709551615)", true},
        {R"("project_id":18446744073709551615)", true},
        // Literals beyond a double: the text still reads, the record does not.
        {R"("earned":1e309)", true},
        {R"("urgency":-1e309)", true},
        {R"("total_seconds":1e5000)", true},
        {R"("id":1e309)", true},
        {R"("number":1e309)", true},
        {R"("v":1e309)", true},
        {R"("title":1e309)", true},
        {R"("description":1e309)", true},
        {R"("created_at":"10000-01-01T00:00:00Z")", false},
        {R"("created_at":"0000-01-01T00:00:00Z")", false},
        {R"("created_at":"+169110-11-25T00:00:00")", false},
        {R"("active_since":"99999-01-01T00:00:00")", false},
    };
    // Integers past 64-bit signed range, whether 2^63 or 2^64-1, throw instead of wrapping, and so
    // does `number` 1e19, past truncation range. Infinities from 1e309 are refused for number
    // fields, and for text fields as a wrong kind. Year 0000 and years past 9999 are
    // `FormatError`s.
    for (const Case& c : cases) {
        const Json j = taskText(c.member);
        ASSERT_TRUE(j.is_object()) << c.member;
        if (c.typeError)
            EXPECT_THROW(Task::fromJson(j), TypeError) << c.member;
        else
            EXPECT_THROW(Task::fromJson(j), FormatError) << c.member;
    }

    // The largest values that fit are still read as they are.
    const Task edge = Task::fromJson(taskText(
        R"("id":9223372036854775807,"v":-9223372036854775808,"number":9.2e18,"created_at":"9999-12-31T23:59:59.999999")"));
    // The extremes still read exactly: `INT64_MAX`, `INT64_MIN`, 9.2e18 truncated to
    // 9200000000000000000, and the last microsecond of year 9999 written back with `Z`.
    EXPECT_EQ(edge.id, INT64_MAX);
    EXPECT_EQ(edge.v, INT64_MIN);
    EXPECT_EQ(edge.number, 9200000000000000000);
    EXPECT_EQ(edge.createdAt.toText(), QStringLiteral("9999-12-31T23:59:59.999999Z"));

    const Json project = parseJson(
        R"({"uuid":"p","id":18446744073709551615,"name":"Site","color":"#112233","created_at":"2026-01-01T00:00:00Z"})");
    // Projects and employers keep the same ranges, and an infinite rate set in code is refused as
    // well.
    EXPECT_THROW(Project::fromJson(project), TypeError);
    const Json employer = parseJson(
        R"({"uuid":"e","v":1e300,"name":"Acme","hourly_rate":50,"color":"#112233","created_at":"2026-01-01T00:00:00Z"})");
    EXPECT_THROW(Employer::fromJson(employer), TypeError);
    Json infiniteRate = Json::parse(
        R"({"uuid":"e","name":"Acme","hourly_rate":50,"color":"#112233","created_at":"2026-01-01T00:00:00Z"})");
    infiniteRate["hourly_rate"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(Employer::fromJson(infiniteRate), TypeError);
}

TEST(RecordReaders, NestingAtTheLimitReadsOneBeyondIsRefused)
{
    // The task object itself is the first level.
    struct Case
    {
        int memberLevels;
        bool readable;
    } cases[] = {{kMaxJsonDepth - 1, true}, {kMaxJsonDepth, false}, {60000, false}};
    // With the object as one level, `kMaxJsonDepth - 1` nested arrays reach exactly the limit and
    // read. One more makes `parseJson` discard the text, and `Task::fromJson` then throws
    // `TypeError` on the discarded value.
    for (const Case& c : cases) {
        const Json j = taskText(R"("extra":)" + nestedArray(c.memberLevels));
        if (c.readable) {
            EXPECT_EQ(Task::fromJson(j).uuid, QStringLiteral("t1")) << c.memberLevels;
        } else {
            EXPECT_TRUE(j.is_discarded()) << c.memberLevels;
            EXPECT_THROW(Task::fromJson(j), TypeError) << c.memberLevels;
        }
    }
}

} // namespace records_test
