#include "data/app_db_rows.h"

#include "data/schema.h"

namespace wb {

Q_LOGGING_CATEGORY(lcDb, "wb.db")

namespace dbrows {

namespace {

std::string columnList(const char* table)
{
    std::string out;
    for (const schema::Column& c : schema::table(table).columns) {
        if (!out.empty())
            out += ", ";
        out += std::string("\"") + c.name + "\"";
    }
    return out;
}

} // namespace

std::string selectSql(const char* table, const std::string& tail)
{
    return "SELECT " + columnList(table) + " FROM \"" + table + "\"" + tail;
}

std::string upsertSql(const char* table)
{
    const schema::Table& t = schema::table(table);
    std::string placeholders;
    std::string updates;
    for (const schema::Column& c : t.columns) {
        if (!placeholders.empty()) {
            placeholders += ", ";
            updates += ", ";
        }
        placeholders += "?";
        updates += std::string("\"") + c.name + "\" = excluded.\"" + c.name + "\"";
    }
    return "INSERT INTO \"" + std::string(table) + "\" (" + columnList(table) + ") VALUES (" + placeholders +
           ") ON CONFLICT(\"" + t.key + "\") DO UPDATE SET " + updates;
}

namespace {

std::optional<Instant> optTime(const SqliteStatement& st, int col)
{
    if (st.isNull(col))
        return std::nullopt;
    return Instant::parseStored(st.text(col));
}

Instant time(const SqliteStatement& st, int col)
{
    return Instant::parseStored(st.text(col));
}

std::optional<QString> optTimeText(const std::optional<Instant>& t)
{
    return t ? std::optional(t->toText()) : std::nullopt;
}

} // namespace

Task readTask(const SqliteStatement& st)
{
    Task t;
    t.uuid = st.text(0);
    t.id = st.optInt64(1);
    t.number = st.optInt64(2);
    t.v = st.int64(3);
    t.title = st.text(4);
    t.description = st.text(5);
    t.status = TaskStatusX::fromApi(st.utf8(6));
    t.employerId = st.optInt64(7);
    t.employerUuid = st.optText(8);
    t.projectId = st.optInt64(9);
    t.projectUuid = st.optText(10);
    t.projectName = st.optText(11);
    t.projectColor = st.optText(12);
    t.projectCode = st.optText(13);
    t.createdAt = time(st, 14);
    t.updatedAt = time(st, 15);
    t.archivedAt = optTime(st, 16);
    t.deletedAt = optTime(st, 17);
    t.pending = st.int64(18) != 0;
    t.totalSeconds = st.real(19);
    t.activeSince = optTime(st, 20);
    t.paidAt = optTime(st, 21);
    t.rejectedAt = optTime(st, 22);
    t.rejectComment = st.optText(23);
    t.urgency = st.real(24);
    t.earned = st.optReal(25);
    t.earnedSeconds = st.real(26);
    return t;
}

Project readProject(const SqliteStatement& st)
{
    Project p;
    p.uuid = st.text(0);
    p.id = st.optInt64(1);
    p.v = st.int64(2);
    p.employerUuid = st.optText(3);
    p.employerId = st.optInt64(4);
    p.name = st.text(5);
    p.color = st.text(6);
    p.code = st.text(7);
    p.createdAt = time(st, 8);
    p.updatedAt = time(st, 9);
    p.deletedAt = optTime(st, 10);
    p.pending = st.int64(11) != 0;
    return p;
}

Employer readEmployer(const SqliteStatement& st)
{
    Employer e;
    e.uuid = st.text(0);
    e.id = st.optInt64(1);
    e.v = st.int64(2);
    e.name = st.text(3);
    e.hourlyRate = st.real(4);
    e.color = st.text(5);
    e.createdAt = time(st, 6);
    e.updatedAt = time(st, 7);
    e.deletedAt = optTime(st, 8);
    e.pending = st.int64(9) != 0;
    return e;
}

// The queued change of one outbox row (seq, type, client_ts, payload_json); the payload must be a JSON object.
SyncOp readOp(const SqliteStatement& st)
{
    SyncOp op;
    op.seq = st.int64(0);
    op.type = st.text(1);
    op.clientTs = Instant::parseStored(st.text(2));
    Json payload = parseJson(st.utf8(3));
    if (payload.is_discarded())
        throw FormatError("outbox payload of seq " + std::to_string(op.seq) + " is not JSON or nested too deeply");
    if (!payload.is_object())
        throw TypeError("outbox payload of seq " + std::to_string(op.seq) + " is not an object");
    op.payload = std::move(payload);
    return op;
}

void bindTask(SqliteStatement& st, const Task& t)
{
    int i = 1;
    st.bind(i++, t.uuid);
    st.bind(i++, t.id);
    st.bind(i++, t.number);
    st.bind(i++, t.v);
    st.bind(i++, t.title);
    st.bind(i++, t.description);
    st.bind(i++, std::string(TaskStatusX::apiLatin1(t.status)));
    st.bind(i++, t.employerId);
    st.bind(i++, t.employerUuid);
    st.bind(i++, t.projectId);
    st.bind(i++, t.projectUuid);
    st.bind(i++, t.projectName);
    st.bind(i++, t.projectColor);
    st.bind(i++, t.projectCode);
    st.bind(i++, t.createdAt.toText());
    st.bind(i++, t.updatedAt.toText());
    st.bind(i++, optTimeText(t.archivedAt));
    st.bind(i++, optTimeText(t.deletedAt));
    st.bind(i++, t.pending);
    st.bind(i++, t.totalSeconds);
    st.bind(i++, optTimeText(t.activeSince));
    st.bind(i++, optTimeText(t.paidAt));
    st.bind(i++, optTimeText(t.rejectedAt));
    st.bind(i++, t.rejectComment);
    st.bind(i++, t.urgency);
    st.bind(i++, t.earned);
    st.bind(i++, t.earnedSeconds);
}

void bindProject(SqliteStatement& st, const Project& p)
{
    int i = 1;
    st.bind(i++, p.uuid);
    st.bind(i++, p.id);
    st.bind(i++, p.v);
    st.bind(i++, p.employerUuid);
    st.bind(i++, p.employerId);
    st.bind(i++, p.name);
    st.bind(i++, p.color);
    st.bind(i++, p.code);
    st.bind(i++, p.createdAt.toText());
    st.bind(i++, p.updatedAt.toText());
    st.bind(i++, optTimeText(p.deletedAt));
    st.bind(i++, p.pending);
}

void bindEmployer(SqliteStatement& st, const Employer& e)
{
    int i = 1;
    st.bind(i++, e.uuid);
    st.bind(i++, e.id);
    st.bind(i++, e.v);
    st.bind(i++, e.name);
    st.bind(i++, e.hourlyRate);
    st.bind(i++, e.color);
    st.bind(i++, e.createdAt.toText());
    st.bind(i++, e.updatedAt.toText());
    st.bind(i++, optTimeText(e.deletedAt));
    st.bind(i++, e.pending);
}

} // namespace dbrows

} // namespace wb
