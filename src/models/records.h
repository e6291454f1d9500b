/*
 * Declares the board's stored records and the queued outbox change. The records are tasks, their
 * projects and the clients who pay for them, and each is read from and written to Json. A record
 * is never edited in place: copyWith takes the matching patch and returns a new record, so each
 * patch type is forward-declared before the record that names it. The task's totalSeconds,
 * activeSince, earned, earnedSeconds and urgency feed taskvalues, which turns them into a running
 * time and an amount.
 */
#pragma once

#include "models/instant.h"
#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace wb {

// Only inProgress, together with a set activeSince, makes taskvalues count a running timer.
enum class TaskStatus
{
    todo,
    inProgress,
    done
};

// The status's text form on the wire, in the database and in the board's column keys.
struct TaskStatusX
{
    static QString api(TaskStatus s);
    static const char* apiLatin1(TaskStatus s);
    // "in_progress" and "done" read as such; every other text reads as todo.
    static TaskStatus fromApi(const QString& text);
    static TaskStatus fromApi(const std::string& text);
};

struct TaskPatch;

// One unit of tracked work. Immutable: changes are new copies made by copyWith.
struct Task
{
    QString uuid;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> number;
    std::int64_t v = 0;
    QString title;
    QString description;
    TaskStatus status = TaskStatus::todo;
    std::optional<std::int64_t> employerId;
    std::optional<QString> employerUuid;
    std::optional<std::int64_t> projectId;
    std::optional<QString> projectUuid;
    std::optional<QString> projectName;
    std::optional<QString> projectColor;
    std::optional<QString> projectCode;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> archivedAt;
    std::optional<Instant> deletedAt;
    bool pending = false;
    double totalSeconds = 0;
    std::optional<Instant> activeSince;
    std::optional<Instant> paidAt;
    std::optional<Instant> rejectedAt;
    std::optional<QString> rejectComment;
    // Multiplies the client's hourly rate in taskvalues::money; the default 1.0 leaves the rate as
    // it is. Example: 1800 unpriced seconds at a rate of 40 and an urgency of 1.5 give 0.5 × 40 ×
    // 1.5 = 30.
    double urgency = 1.0;
    // The fixed amount money starts from, or 0 when missing; only when it is set are earnedSeconds
    // treated as already priced.
    std::optional<double> earned;
    // The seconds that earned already covers; money prices only the elapsed time beyond them. With
    // 5400 elapsed, 3600 covered, a rate of 20 and an urgency of 1, it adds 1800 / 3600 × 20 = 10.
    double earnedSeconds = 0;

    static Task fromJson(const Json& map);
    Json toJson() const;
    Task copyWith(const TaskPatch& patch) const;
};

// The fields copyWith may replace; a field can only be emptied through its clear flag.
struct TaskPatch
{
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<TaskStatus> status;
    std::optional<std::int64_t> employerId;
    std::optional<QString> employerUuid;
    std::optional<std::int64_t> projectId;
    std::optional<QString> projectUuid;
    std::optional<QString> projectName;
    std::optional<QString> projectColor;
    std::optional<QString> projectCode;
    std::optional<Instant> updatedAt;
    std::optional<Instant> archivedAt;
    std::optional<Instant> deletedAt;
    std::optional<bool> pending;
    std::optional<double> totalSeconds;
    std::optional<Instant> activeSince;
    std::optional<double> urgency;
    bool clearEmployer = false;
    bool clearProject = false;
    bool clearArchived = false;
    bool clearActiveSince = false;
};

struct ProjectPatch;

// A project of one client.
struct Project
{
    QString uuid;
    std::optional<std::int64_t> id;
    std::int64_t v = 0;
    std::optional<QString> employerUuid;
    std::optional<std::int64_t> employerId;
    QString name;
    QString color;
    QString code;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> deletedAt;
    bool pending = false;

    static Project fromJson(const Json& map);
    Json toJson() const;
    Project copyWith(const ProjectPatch& patch) const;
};

struct ProjectPatch
{
    std::optional<QString> name;
    std::optional<QString> color;
    std::optional<QString> code;
    std::optional<QString> employerUuid;
    std::optional<Instant> updatedAt;
    std::optional<Instant> deletedAt;
    std::optional<bool> pending;
    bool clearEmployer = false;
};

struct EmployerPatch;

// A client who pays.
struct Employer
{
    QString uuid;
    std::optional<std::int64_t> id;
    std::int64_t v = 0;
    QString name;
    // Priced per hour in taskvalues::money; with no client, or with the default 0, nothing is
    // added beyond earned.
    double hourlyRate = 0;
    QString color;
    Instant createdAt;
    Instant updatedAt;
    std::optional<Instant> deletedAt;
    bool pending = false;

    static Employer fromJson(const Json& map);
    Json toJson() const;
    Employer copyWith(const EmployerPatch& patch) const;
};

struct EmployerPatch
{
    std::optional<QString> name;
    std::optional<double> hourlyRate;
    std::optional<QString> color;
    std::optional<Instant> updatedAt;
    std::optional<Instant> deletedAt;
    std::optional<bool> pending;
};

// One queued local change, a row of the outbox.
struct SyncOp
{
    std::int64_t seq = 0;
    QString type;
    Instant clientTs;
    // Starts as an empty object rather than null, so a change given no payload still holds an
    // object.
    Json payload = Json::object();

    Json toJson() const;
};

} // namespace wb
