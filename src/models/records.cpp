/*
 * Converts task, project and employer records between the server's JSON objects and in-memory
 * structs, and applies partial patches to them. Each fromJson reads through the strict jsonread
 * readers, so a missing required key or a value of the wrong kind throws TypeError, and a bad time
 * text throws FormatError. Each toJson writes every key in a fixed order, with an absent optional
 * written as null and times as text. Each copyWith copies the record and overwrites only what the
 * patch sets. SyncOp is only written here, never read.
 */
#include "models/records.h"

#include "models/json_read.h"

namespace wb {

namespace jr = jsonread;

namespace {

// An absent time is still written, as null, so the key is always present in the output.
Json timeOrNull(const std::optional<Instant>& t)
{
    return t ? Json(t->toText().toStdString()) : Json(nullptr);
}

Json timeText(Instant t)
{
    return t.toText().toStdString();
}

} // namespace

const char* TaskStatusX::apiLatin1(TaskStatus s)
{
    switch (s) {
    case TaskStatus::inProgress:
        return "in_progress";
    case TaskStatus::done:
        return "done";
    case TaskStatus::todo:
        break;
    }
    return "todo";
}

QString TaskStatusX::api(TaskStatus s)
{
    return QString::fromLatin1(apiLatin1(s));
}

TaskStatus TaskStatusX::fromApi(const QString& text)
{
    if (text == QLatin1String("in_progress"))
        return TaskStatus::inProgress;
    if (text == QLatin1String("done"))
        return TaskStatus::done;
    return TaskStatus::todo;
}

TaskStatus TaskStatusX::fromApi(const std::string& text)
{
    if (text == "in_progress")
        return TaskStatus::inProgress;
    if (text == "done")
        return TaskStatus::done;
    return TaskStatus::todo;
}

// Required keys are uuid, title, status and created_at; every other key may be absent or null. The
// number readers differ: "id": 3.0 throws because optInt takes only integer literals, while
// "number": 3.9 becomes 3 through optTruncated.
Task Task::fromJson(const Json& m)
{
    jr::requireObject(m, "task");
    Task t;
    t.uuid = jr::text(m, "uuid");
    t.id = jr::optInt(m, "id");
    t.number = jr::optTruncated(m, "number");
    // An absent or null version reads as 0.
    t.v = jr::optTruncated(m, "v").value_or(0);
    t.title = jr::text(m, "title");
    t.description = jr::optText(m, "description").value_or(QString());
    t.status = TaskStatusX::fromApi(jr::text(m, "status"));
    t.employerId = jr::optInt(m, "employer_id");
    t.employerUuid = jr::optText(m, "employer_uuid");
    t.projectId = jr::optInt(m, "project_id");
    t.projectUuid = jr::optText(m, "project_uuid");
    t.projectName = jr::optText(m, "project_name");
    t.projectColor = jr::optText(m, "project_color");
    t.projectCode = jr::optText(m, "project_code");
    t.createdAt = jr::time(m, "created_at");
    // This falls back to createdAt, so createdAt must be read before this line.
    t.updatedAt = jr::optTime(m, "updated_at").value_or(t.createdAt);
    t.archivedAt = jr::optTime(m, "archived_at");
    t.deletedAt = jr::optTime(m, "deleted_at");
    // A record read from the server is never marked pending.
    t.pending = false;
    t.totalSeconds = jr::optReal(m, "total_seconds").value_or(0.0);
    t.activeSince = jr::optTime(m, "active_since");
    t.paidAt = jr::optTime(m, "paid_at");
    t.rejectedAt = jr::optTime(m, "rejected_at");
    t.rejectComment = jr::optText(m, "reject_comment");
    // An absent urgency reads as 1.0, not 0.
    t.urgency = jr::optReal(m, "urgency").value_or(1.0);
    t.earned = jr::optReal(m, "earned");
    // The server fixes "earned" for the tracked total it reports, so that total is what the money covers.
    t.earnedSeconds = t.totalSeconds;
    return t;
}

// Keys come out in insertion order because Json keeps it. Absent optionals are written as null and
// description is written as "" rather than null. earnedSeconds is not written; fromJson derives it
// again from total_seconds.
Json Task::toJson() const
{
    Json j = Json::object();
    j["uuid"] = uuid.toStdString();
    j["id"] = orNull(id);
    j["number"] = orNull(number);
    j["v"] = v;
    j["title"] = title.toStdString();
    j["description"] = description.toStdString();
    j["status"] = TaskStatusX::apiLatin1(status);
    j["employer_id"] = orNull(employerId);
    j["employer_uuid"] = orNull(employerUuid);
    j["project_id"] = orNull(projectId);
    j["project_uuid"] = orNull(projectUuid);
    j["project_name"] = orNull(projectName);
    j["project_color"] = orNull(projectColor);
    j["project_code"] = orNull(projectCode);
    j["created_at"] = timeText(createdAt);
    j["updated_at"] = timeText(updatedAt);
    j["archived_at"] = timeOrNull(archivedAt);
    j["deleted_at"] = timeOrNull(deletedAt);
    j["total_seconds"] = totalSeconds;
    j["active_since"] = timeOrNull(activeSince);
    j["paid_at"] = timeOrNull(paidAt);
    j["rejected_at"] = timeOrNull(rejectedAt);
    j["reject_comment"] = orNull(rejectComment);
    j["urgency"] = urgency;
    j["earned"] = orNull(earned);
    return j;
}

// A patch member that is not set leaves the record's value unchanged. Optionals are emptied only
// through the clear flags. Those flags run after every set, so a patch that sets projectId and
// also asks clearProject ends with no project.
Task Task::copyWith(const TaskPatch& p) const
{
    Task t = *this;
    if (p.title)
        t.title = *p.title;
    if (p.description)
        t.description = *p.description;
    if (p.status)
        t.status = *p.status;
    if (p.employerId)
        t.employerId = p.employerId;
    if (p.employerUuid)
        t.employerUuid = p.employerUuid;
    if (p.projectId)
        t.projectId = p.projectId;
    if (p.projectUuid)
        t.projectUuid = p.projectUuid;
    if (p.projectName)
        t.projectName = p.projectName;
    if (p.projectColor)
        t.projectColor = p.projectColor;
    if (p.projectCode)
        t.projectCode = p.projectCode;
    if (p.updatedAt)
        t.updatedAt = *p.updatedAt;
    if (p.archivedAt)
        t.archivedAt = p.archivedAt;
    if (p.deletedAt)
        t.deletedAt = p.deletedAt;
    if (p.pending)
        t.pending = *p.pending;
    if (p.totalSeconds)
        t.totalSeconds = *p.totalSeconds;
    if (p.activeSince)
        t.activeSince = p.activeSince;
    if (p.urgency)
        t.urgency = *p.urgency;
    if (p.clearEmployer) {
        t.employerId.reset();
        t.employerUuid.reset();
    }
    if (p.clearProject) {
        t.projectId.reset();
        t.projectUuid.reset();
        t.projectName.reset();
        t.projectColor.reset();
        t.projectCode.reset();
    }
    if (p.clearArchived)
        t.archivedAt.reset();
    if (p.clearActiveSince)
        t.activeSince.reset();
    return t;
}

// Required keys are uuid, name, color and created_at. An absent code reads as empty text and is
// written back as "", not null.
Project Project::fromJson(const Json& m)
{
    jr::requireObject(m, "project");
    Project p;
    p.uuid = jr::text(m, "uuid");
    p.id = jr::optInt(m, "id");
    p.v = jr::optTruncated(m, "v").value_or(0);
    p.employerUuid = jr::optText(m, "employer_uuid");
    p.employerId = jr::optInt(m, "employer_id");
    p.name = jr::text(m, "name");
    p.color = jr::text(m, "color");
    p.code = jr::optText(m, "code").value_or(QString());
    p.createdAt = jr::time(m, "created_at");
    p.updatedAt = jr::optTime(m, "updated_at").value_or(p.createdAt);
    p.deletedAt = jr::optTime(m, "deleted_at");
    p.pending = false;
    return p;
}

Json Project::toJson() const
{
    Json j = Json::object();
    j["uuid"] = uuid.toStdString();
    j["id"] = orNull(id);
    j["v"] = v;
    j["employer_uuid"] = orNull(employerUuid);
    j["employer_id"] = orNull(employerId);
    j["name"] = name.toStdString();
    j["color"] = color.toStdString();
    j["code"] = code.toStdString();
    j["created_at"] = timeText(createdAt);
    j["updated_at"] = timeText(updatedAt);
    j["deleted_at"] = timeOrNull(deletedAt);
    return j;
}

// The same pattern as Task::copyWith: sets first, then clearEmployer resets employerUuid.
Project Project::copyWith(const ProjectPatch& p) const
{
    Project r = *this;
    if (p.name)
        r.name = *p.name;
    if (p.color)
        r.color = *p.color;
    if (p.code)
        r.code = *p.code;
    if (p.employerUuid)
        r.employerUuid = p.employerUuid;
    if (p.updatedAt)
        r.updatedAt = *p.updatedAt;
    if (p.deletedAt)
        r.deletedAt = p.deletedAt;
    if (p.pending)
        r.pending = *p.pending;
    if (p.clearEmployer)
        r.employerUuid.reset();
    return r;
}

Employer Employer::fromJson(const Json& m)
{
    jr::requireObject(m, "employer");
    Employer e;
    e.uuid = jr::text(m, "uuid");
    e.id = jr::optInt(m, "id");
    e.v = jr::optTruncated(m, "v").value_or(0);
    e.name = jr::text(m, "name");
    // The hourly rate is required and must be finite; an integer literal such as 40 is accepted
    // and read as 40.0.
    e.hourlyRate = jr::real(m, "hourly_rate");
    e.color = jr::text(m, "color");
    e.createdAt = jr::time(m, "created_at");
    e.updatedAt = jr::optTime(m, "updated_at").value_or(e.createdAt);
    e.deletedAt = jr::optTime(m, "deleted_at");
    e.pending = false;
    return e;
}

Json Employer::toJson() const
{
    Json j = Json::object();
    j["uuid"] = uuid.toStdString();
    j["id"] = orNull(id);
    j["v"] = v;
    j["name"] = name.toStdString();
    j["hourly_rate"] = hourlyRate;
    j["color"] = color.toStdString();
    j["created_at"] = timeText(createdAt);
    j["updated_at"] = timeText(updatedAt);
    j["deleted_at"] = timeOrNull(deletedAt);
    return j;
}

// This patch has no clear flags, so deletedAt can be set here but never emptied.
Employer Employer::copyWith(const EmployerPatch& p) const
{
    Employer r = *this;
    if (p.name)
        r.name = *p.name;
    if (p.hourlyRate)
        r.hourlyRate = *p.hourlyRate;
    if (p.color)
        r.color = *p.color;
    if (p.updatedAt)
        r.updatedAt = *p.updatedAt;
    if (p.deletedAt)
        r.deletedAt = p.deletedAt;
    if (p.pending)
        r.pending = *p.pending;
    return r;
}

// Writes seq, type, client_ts and payload in that order; the payload goes in as the Json value it
// already is.
Json SyncOp::toJson() const
{
    Json j = Json::object();
    j["seq"] = seq;
    j["type"] = type.toStdString();
    j["client_ts"] = timeText(clientTs);
    j["payload"] = payload;
    return j;
}

} // namespace wb
