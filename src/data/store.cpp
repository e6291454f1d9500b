/*
 * Records every local change to tasks, projects and employers as two writes committed together:
 * the updated row and an outbox operation describing it for the server. Each method builds the new
 * row from the caller's copy with copyWith, stamps it with Clock::now() and marks it pending. It
 * then runs one m_db.transaction that upserts the row and calls enqueue, and returns the row only
 * after that step has been awaited. Deletions keep the row with deletedAt set. Timer changes fold
 * elapsed time into totalSeconds locally, while payloads carry only the fields named below.
 */
#include "data/store.h"

#include "data/meta_keys.h"
#include "models/clock.h"
#include "models/errors.h"

#include <QUuid>

#include <cmath>

namespace wb {

namespace {

// Converts the count from wholeSecondsBetween into the double that totalSeconds is kept in.
double elapsedSeconds(Instant start, Instant end)
{
    return static_cast<double>(wholeSecondsBetween(start, end));
}

// Every outbox payload starts as {"uuid": ...}; updates add a "changes" object beside it.
Json uuidPayload(const QString& uuid)
{
    Json p = Json::object();
    p["uuid"] = uuid.toStdString();
    return p;
}

Json updatePayload(const QString& uuid, Json changes)
{
    Json p = uuidPayload(uuid);
    p["changes"] = std::move(changes);
    return p;
}

// A number that is not finite has no form on the wire (it would go out as null), so it is refused as a value of
// the wrong kind read from outside would be.
void requireFinite(const char* key, double value)
{
    if (!std::isfinite(value))
        throw TypeError(std::string("\"") + key + "\": " + Json(value).dump() + " is not a finite number");
}

} // namespace

Store::Store(AppDb& db, UuidGenerator uuid) : m_db(db), m_uuid(std::move(uuid))
{
    // An empty generator falls back to random lowercase UUIDs without braces.
    if (!m_uuid)
        m_uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); };
}

QString Store::normalizeCode(const QString& code)
{
    // Trims, upper-cases and keeps at most five characters, so "  ab cdefg " becomes "AB CD" with
    // the inner space kept.
    return code.trimmed().toUpper().left(5);
}

// Static, because it runs inside transaction lambdas that capture no Store. seq comes from the
// same transaction, so the op is numbered and stored together with its row. clientTs defaults to
// now; stopTimerAt passes the stop moment instead.
SyncOp Store::enqueue(AppDbTxn& txn, const QString& type, Json payload, std::optional<Instant> clientTs)
{
    SyncOp op;
    op.seq = txn.nextSeq();
    op.type = type;
    op.clientTs = clientTs.value_or(Clock::now());
    op.payload = std::move(payload);
    txn.appendOp(op);
    return op;
}

QCoro::Task<QString> Store::clientId()
{
    // The candidate id is made before the step because the lambda captures no Store. Removing the
    // dashes turns a 36-character UUID into 32 characters. A stored non-empty id wins and the
    // candidate is discarded, so once an id is saved every call returns it.
    const QString fresh = m_uuid().remove(u'-');
    auto step = m_db.transaction([fresh](AppDbTxn& t) {
        const auto stored = t.getMeta(metakey::kClientId);
        if (stored && !stored->isEmpty())
            return *stored;
        t.setMeta(metakey::kClientId, fresh);
        return fresh;
    });
    co_return co_await step;
}

QCoro::Task<Task> Store::createTask(NewTask f)
{
    const Instant now = Clock::now();
    Task t;
    t.uuid = m_uuid();
    t.title = f.title;
    t.description = f.description;
    t.status = TaskStatus::todo;
    t.employerId = f.employerId;
    t.employerUuid = f.employerUuid;
    t.projectId = f.projectId;
    t.projectUuid = f.projectUuid;
    t.projectName = f.projectName;
    t.projectColor = f.projectColor;
    t.projectCode = f.projectCode;
    t.createdAt = now;
    t.updatedAt = now;
    t.pending = true;
    t.urgency = f.urgency;

    // The payload names the employer and project by id and uuid only; the project's name, color
    // and code stay in the local row.
    Json payload = uuidPayload(t.uuid);
    payload["title"] = t.title.toStdString();
    payload["description"] = t.description.toStdString();
    payload["status"] = "todo";
    payload["employer_id"] = orNull(t.employerId);
    payload["employer_uuid"] = orNull(t.employerUuid);
    payload["project_id"] = orNull(t.projectId);
    payload["project_uuid"] = orNull(t.projectUuid);
    // Urgency is sent only when it differs from 1.0, the column's default.
    if (t.urgency != 1.0)
        payload["urgency"] = t.urgency;

    // The row and payload are captured by value, so the step owns everything it writes.
    auto step = m_db.transaction([t, payload = std::move(payload)](AppDbTxn& txn) mutable {
        txn.upsertTask(t);
        enqueue(txn, QStringLiteral("task.create"), std::move(payload));
    });
    co_await step;
    co_return t;
}

QCoro::Task<Task> Store::updateTask(Task task, TaskChange change)
{
    if (change.urgency)
        requireFinite("urgency", *change.urgency);

    const Instant now = Clock::now();
    TaskPatch patch;
    if (change.status) {
        patch.status = change.status;
        // Leaving in_progress while the timer runs folds the running time into the total and
        // clears activeSince. For example, a total of 100 with 30 seconds running becomes 130.
        // Setting in_progress touches neither field.
        if (*patch.status != TaskStatus::inProgress && task.activeSince) {
            patch.totalSeconds = task.totalSeconds + elapsedSeconds(*task.activeSince, now);
            patch.clearActiveSince = true;
        }
    }
    patch.title = change.title;
    patch.description = change.description;
    patch.employerId = change.employerId.value();
    patch.employerUuid = change.employerUuid.value();
    patch.projectId = change.projectId.value();
    patch.projectUuid = change.projectUuid.value();
    patch.projectName = change.projectName.value();
    patch.projectColor = change.projectColor.value();
    patch.projectCode = change.projectCode.value();
    patch.urgency = change.urgency;
    // Clearing travels as a separate flag, so the patch can tell removing the employer or project
    // apart from leaving it as it was.
    patch.clearEmployer = change.employerUuid.isCleared();
    patch.clearProject = change.projectUuid.isCleared();
    patch.updatedAt = now;
    patch.pending = true;
    const Task row = task.copyWith(patch);

    // The server gets change.toJson(), not the patched row, so totals folded above stay local.
    auto step = m_db.transaction([row, payload = updatePayload(row.uuid, change.toJson())](AppDbTxn& txn) mutable {
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("task.update"), std::move(payload));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::deleteTask(Task task)
{
    const Instant now = Clock::now();
    // The row stays, marked deleted and pending, beside its task.delete op.
    const Task row = task.copyWith({.updatedAt = now, .deletedAt = now, .pending = true});
    auto step = m_db.transaction([row](AppDbTxn& txn) {
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("task.delete"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::archiveTask(Task task)
{
    const Instant now = Clock::now();
    // Archiving stops a running timer: a total of 600 with 60 seconds running becomes 660, and
    // activeSince is cleared.
    const bool running = task.activeSince.has_value();
    double total = task.totalSeconds;
    if (running)
        total += elapsedSeconds(*task.activeSince, now);

    Json changes = Json::object();
    changes["archived_at"] = now.toText().toStdString();
    if (running || task.status == TaskStatus::inProgress)
        changes["status"] = "todo";

    const Task row = task.copyWith({.status = TaskStatus::todo,
                                    .updatedAt = now,
                                    .archivedAt = now,
                                    .pending = true,
                                    .totalSeconds = total,
                                    .clearActiveSince = true});
    auto step = m_db.transaction([row, changes = std::move(changes)](AppDbTxn& txn) mutable {
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("task.update"), updatePayload(row.uuid, std::move(changes)));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::unarchiveTask(Task task)
{
    const Instant now = Clock::now();
    const Task row = task.copyWith({.status = TaskStatus::todo,
                                    .updatedAt = now,
                                    .pending = true,
                                    .clearArchived = true,
                                    .clearActiveSince = true});
    Json changes = Json::object();
    changes["archived_at"] = nullptr;
    changes["status"] = "todo";
    auto step = m_db.transaction([row, changes = std::move(changes)](AppDbTxn& txn) mutable {
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("task.update"), updatePayload(row.uuid, std::move(changes)));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::startTimer(Task task)
{
    const Instant now = Clock::now();
    double total = task.totalSeconds;
    // Restarting a task that already runs banks the time so far and counts again from now, so no
    // second is lost or counted twice.
    if (task.activeSince)
        total += elapsedSeconds(*task.activeSince, now);
    const Task row = task.copyWith({.status = TaskStatus::inProgress,
                                    .updatedAt = now,
                                    .pending = true,
                                    .totalSeconds = total,
                                    .activeSince = now});

    // Reading the other running tasks inside the same step means no other write can slip in between.
    auto step = m_db.transaction([row, now](AppDbTxn& txn) {
        // Only running, undeleted rows can need a stop; selecting just those keeps a large table cheap.
        for (const Task& other : txn.runningTasks()) {
            // These checks repeat the query's filter and skip the task being started, whose row is
            // written after the loop.
            if (other.uuid == row.uuid || other.status != TaskStatus::inProgress || other.deletedAt)
                continue;
            double otherTotal = other.totalSeconds;
            if (other.activeSince)
                otherTotal += elapsedSeconds(*other.activeSince, now);
            txn.upsertTask(other.copyWith({.status = TaskStatus::todo,
                                           .updatedAt = now,
                                           .pending = true,
                                           .totalSeconds = otherTotal,
                                           .clearActiveSince = true}));
            // Each stop is enqueued before the start, so stops come first in the outbox order.
            enqueue(txn, QStringLiteral("timer.stop"), uuidPayload(other.uuid));
        }
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("timer.start"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::stopTimer(Task task)
{
    // The same as stopTimerAt with the moment set to now.
    auto step = stopTimerAt(std::move(task), Clock::now());
    co_return co_await step;
}

QCoro::Task<Task> Store::stopTimerAt(Task task, Instant moment)
{
    const Instant now = Clock::now();
    double total = task.totalSeconds;
    if (task.activeSince) {
        const double elapsed = elapsedSeconds(*task.activeSince, moment);
        // A moment before activeSince gives a negative span, which adds nothing rather than
        // reducing the total. For example, activeSince 60 seconds after the moment gives -60,
        // which is skipped.
        if (elapsed > 0)
            total += elapsed;
    }
    // updatedAt is the real time of the edit, while the op carries the stop moment as its
    // clientTs.
    const Task row = task.copyWith({.status = TaskStatus::todo,
                                    .updatedAt = now,
                                    .pending = true,
                                    .totalSeconds = total,
                                    .clearActiveSince = true});
    auto step = m_db.transaction([row, moment](AppDbTxn& txn) {
        txn.upsertTask(row);
        enqueue(txn, QStringLiteral("timer.stop"), uuidPayload(row.uuid), moment);
    });
    co_await step;
    co_return row;
}

QCoro::Task<Project> Store::createProject(QString name, QString color, std::optional<QString> employerUuid,
                                          QString code)
{
    const Instant now = Clock::now();
    Project p;
    p.uuid = m_uuid();
    p.employerUuid = employerUuid;
    p.name = name;
    p.color = color;
    // The row and the payload both get the normalized code.
    p.code = normalizeCode(code);
    p.createdAt = now;
    p.updatedAt = now;
    p.pending = true;

    Json payload = uuidPayload(p.uuid);
    payload["name"] = p.name.toStdString();
    payload["color"] = p.color.toStdString();
    payload["employer_uuid"] = orNull(p.employerUuid);
    payload["code"] = p.code.toStdString();
    auto step = m_db.transaction([p, payload = std::move(payload)](AppDbTxn& txn) mutable {
        txn.upsertProject(p);
        enqueue(txn, QStringLiteral("project.create"), std::move(payload));
    });
    co_await step;
    co_return p;
}

QCoro::Task<Project> Store::updateProject(Project project, ProjectChange change)
{
    // Normalized in place before both the row and change.toJson() below read it, so the server and
    // the local row get the same code.
    if (change.code)
        change.code = normalizeCode(*change.code);
    const Instant now = Clock::now();
    const Project row = project.copyWith({.name = change.name,
                                          .color = change.color,
                                          .code = change.code,
                                          .employerUuid = change.employerUuid.value(),
                                          .updatedAt = now,
                                          .pending = true,
                                          .clearEmployer = change.employerUuid.isCleared()});
    auto step = m_db.transaction([row, payload = updatePayload(row.uuid, change.toJson())](AppDbTxn& txn) mutable {
        txn.upsertProject(row);
        enqueue(txn, QStringLiteral("project.update"), std::move(payload));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Project> Store::deleteProject(Project project)
{
    const Instant now = Clock::now();
    const Project row = project.copyWith({.updatedAt = now, .deletedAt = now, .pending = true});
    auto step = m_db.transaction([row](AppDbTxn& txn) {
        txn.upsertProject(row);
        enqueue(txn, QStringLiteral("project.delete"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Employer> Store::createEmployer(QString name, double hourlyRate, QString color)
{
    const Instant now = Clock::now();
    Employer e;
    e.uuid = m_uuid();
    e.name = name;
    e.hourlyRate = hourlyRate;
    e.color = color;
    e.createdAt = now;
    e.updatedAt = now;
    e.pending = true;

    Json payload = uuidPayload(e.uuid);
    payload["name"] = e.name.toStdString();
    payload["hourly_rate"] = e.hourlyRate;
    payload["color"] = e.color.toStdString();
    auto step = m_db.transaction([e, payload = std::move(payload)](AppDbTxn& txn) mutable {
        txn.upsertEmployer(e);
        enqueue(txn, QStringLiteral("employer.create"), std::move(payload));
    });
    co_await step;
    co_return e;
}

QCoro::Task<Employer> Store::updateEmployer(Employer employer, EmployerChange change)
{
    // Checked before any time is read or row is built, so a bad rate throws without writing
    // anything.
    if (change.hourlyRate)
        requireFinite("hourly_rate", *change.hourlyRate);
    const Instant now = Clock::now();
    const Employer row = employer.copyWith({.name = change.name,
                                            .hourlyRate = change.hourlyRate,
                                            .color = change.color,
                                            .updatedAt = now,
                                            .pending = true});
    auto step = m_db.transaction([row, payload = updatePayload(row.uuid, change.toJson())](AppDbTxn& txn) mutable {
        txn.upsertEmployer(row);
        enqueue(txn, QStringLiteral("employer.update"), std::move(payload));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Employer> Store::deleteEmployer(Employer employer)
{
    const Instant now = Clock::now();
    // A soft delete, as in deleteTask; tasks that point at this employer are left as they are
    // here.
    const Employer row = employer.copyWith({.updatedAt = now, .deletedAt = now, .pending = true});
    auto step = m_db.transaction([row](AppDbTxn& txn) {
        txn.upsertEmployer(row);
        enqueue(txn, QStringLiteral("employer.delete"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

} // namespace wb
