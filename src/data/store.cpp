#include "data/store.h"

#include "data/meta_keys.h"
#include "models/clock.h"
#include "models/errors.h"
#include "models/json_read.h"

#include <QUuid>

namespace wb {

namespace {

double elapsedSeconds(Instant start, Instant end)
{
    return static_cast<double>(wholeSecondsBetween(start, end));
}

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

// A change is read as strictly as the record it changes: a value of the wrong kind, or a number the field cannot
// hold, throws rather than being cut or wrapped.
std::optional<QString> textChange(const Json& changes, const char* key)
{
    return jsonread::optText(changes, key);
}

std::optional<std::int64_t> intChange(const Json& changes, const char* key)
{
    return jsonread::optInt(changes, key);
}

std::optional<double> realChange(const Json& changes, const char* key)
{
    return jsonread::optReal(changes, key);
}

void requireChangeMap(const Json& changes)
{
    if (!changes.is_object())
        throw TypeError("changes must be an object");
}

bool presentAsNull(const Json& changes, const char* key)
{
    const auto it = changes.find(key);
    return it != changes.end() && it->is_null();
}

} // namespace

Store::Store(AppDb& db, UuidGenerator uuid) : m_db(db), m_uuid(std::move(uuid))
{
    if (!m_uuid)
        m_uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); };
}

QString Store::normalizeCode(const QString& code)
{
    return code.trimmed().toUpper().left(5);
}

SyncOp Store::_enqueue(AppDbTxn& txn, const QString& type, Json payload, std::optional<Instant> clientTs)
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

    Json payload = uuidPayload(t.uuid);
    payload["title"] = t.title.toStdString();
    payload["description"] = t.description.toStdString();
    payload["status"] = "todo";
    payload["employer_id"] = orNull(t.employerId);
    payload["employer_uuid"] = orNull(t.employerUuid);
    payload["project_id"] = orNull(t.projectId);
    payload["project_uuid"] = orNull(t.projectUuid);
    if (t.urgency != 1.0)
        payload["urgency"] = t.urgency;

    auto step = m_db.transaction([t, payload = std::move(payload)](AppDbTxn& txn) mutable {
        txn.upsertTask(t);
        _enqueue(txn, QStringLiteral("task.create"), std::move(payload));
    });
    co_await step;
    co_return t;
}

QCoro::Task<Task> Store::updateTask(Task task, Json changes)
{
    requireChangeMap(changes);
    // Reading every change first means a value of the wrong kind fails before anything is written.
    const auto status = textChange(changes, "status");
    const auto title = textChange(changes, "title");
    const auto description = textChange(changes, "description");
    const auto employerId = intChange(changes, "employer_id");
    const auto employerUuid = textChange(changes, "employer_uuid");
    const auto projectId = intChange(changes, "project_id");
    const auto projectUuid = textChange(changes, "project_uuid");
    const auto projectName = textChange(changes, "project_name");
    const auto projectColor = textChange(changes, "project_color");
    const auto projectCode = textChange(changes, "project_code");
    const auto urgency = realChange(changes, "urgency");

    const Instant now = Clock::now();
    TaskPatch patch;
    if (status) {
        patch.status = TaskStatusX::fromApi(*status);
        if (*patch.status != TaskStatus::inProgress && task.activeSince) {
            patch.totalSeconds = task.totalSeconds + elapsedSeconds(*task.activeSince, now);
            patch.clearActiveSince = true;
        }
    }
    patch.title = title;
    patch.description = description;
    patch.employerId = employerId;
    patch.employerUuid = employerUuid;
    patch.projectId = projectId;
    patch.projectUuid = projectUuid;
    patch.projectName = projectName;
    patch.projectColor = projectColor;
    patch.projectCode = projectCode;
    patch.urgency = urgency;
    patch.clearEmployer = presentAsNull(changes, "employer_uuid");
    patch.clearProject = presentAsNull(changes, "project_uuid");
    patch.updatedAt = now;
    patch.pending = true;
    const Task row = task.copyWith(patch);

    auto step = m_db.transaction([row, changes = std::move(changes)](AppDbTxn& txn) mutable {
        txn.upsertTask(row);
        _enqueue(txn, QStringLiteral("task.update"), updatePayload(row.uuid, std::move(changes)));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::deleteTask(Task task)
{
    const Instant now = Clock::now();
    const Task row = task.copyWith({.updatedAt = now, .deletedAt = now, .pending = true});
    auto step = m_db.transaction([row](AppDbTxn& txn) {
        txn.upsertTask(row);
        _enqueue(txn, QStringLiteral("task.delete"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::archiveTask(Task task)
{
    const Instant now = Clock::now();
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
        _enqueue(txn, QStringLiteral("task.update"), updatePayload(row.uuid, std::move(changes)));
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
        _enqueue(txn, QStringLiteral("task.update"), updatePayload(row.uuid, std::move(changes)));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::startTimer(Task task)
{
    const Instant now = Clock::now();
    double total = task.totalSeconds;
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
            _enqueue(txn, QStringLiteral("timer.stop"), uuidPayload(other.uuid));
        }
        txn.upsertTask(row);
        _enqueue(txn, QStringLiteral("timer.start"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Task> Store::stopTimer(Task task)
{
    auto step = stopTimerAt(std::move(task), Clock::now());
    co_return co_await step;
}

QCoro::Task<Task> Store::stopTimerAt(Task task, Instant moment)
{
    const Instant now = Clock::now();
    double total = task.totalSeconds;
    if (task.activeSince) {
        const double elapsed = elapsedSeconds(*task.activeSince, moment);
        if (elapsed > 0)
            total += elapsed;
    }
    const Task row = task.copyWith({.status = TaskStatus::todo,
                                    .updatedAt = now,
                                    .pending = true,
                                    .totalSeconds = total,
                                    .clearActiveSince = true});
    auto step = m_db.transaction([row, moment](AppDbTxn& txn) {
        txn.upsertTask(row);
        _enqueue(txn, QStringLiteral("timer.stop"), uuidPayload(row.uuid), moment);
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
        _enqueue(txn, QStringLiteral("project.create"), std::move(payload));
    });
    co_await step;
    co_return p;
}

QCoro::Task<Project> Store::updateProject(Project project, Json changes)
{
    requireChangeMap(changes);
    Json copy = changes;
    const auto code = textChange(copy, "code");
    if (code)
        copy["code"] = normalizeCode(*code).toStdString();
    const Instant now = Clock::now();
    const Project row = project.copyWith({.name = textChange(copy, "name"),
                                          .color = textChange(copy, "color"),
                                          .code = code ? std::optional(normalizeCode(*code)) : std::nullopt,
                                          .employerUuid = textChange(copy, "employer_uuid"),
                                          .updatedAt = now,
                                          .pending = true});
    auto step = m_db.transaction([row, copy = std::move(copy)](AppDbTxn& txn) mutable {
        txn.upsertProject(row);
        _enqueue(txn, QStringLiteral("project.update"), updatePayload(row.uuid, std::move(copy)));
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
        _enqueue(txn, QStringLiteral("project.delete"), uuidPayload(row.uuid));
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
        _enqueue(txn, QStringLiteral("employer.create"), std::move(payload));
    });
    co_await step;
    co_return e;
}

QCoro::Task<Employer> Store::updateEmployer(Employer employer, Json changes)
{
    requireChangeMap(changes);
    const Instant now = Clock::now();
    const Employer row = employer.copyWith({.name = textChange(changes, "name"),
                                            .hourlyRate = realChange(changes, "hourly_rate"),
                                            .color = textChange(changes, "color"),
                                            .updatedAt = now,
                                            .pending = true});
    auto step = m_db.transaction([row, changes = std::move(changes)](AppDbTxn& txn) mutable {
        txn.upsertEmployer(row);
        _enqueue(txn, QStringLiteral("employer.update"), updatePayload(row.uuid, std::move(changes)));
    });
    co_await step;
    co_return row;
}

QCoro::Task<Employer> Store::deleteEmployer(Employer employer)
{
    const Instant now = Clock::now();
    const Employer row = employer.copyWith({.updatedAt = now, .deletedAt = now, .pending = true});
    auto step = m_db.transaction([row](AppDbTxn& txn) {
        txn.upsertEmployer(row);
        _enqueue(txn, QStringLiteral("employer.delete"), uuidPayload(row.uuid));
    });
    co_await step;
    co_return row;
}

} // namespace wb
