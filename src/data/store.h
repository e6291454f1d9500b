#pragma once

#include "data/app_db.h"
#include "models/changes.h"
#include "models/records.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wb {

// The only writer of local tasks, clients and projects. Each operation writes its rows, marked pending, and
// queues its changes in the outbox as one all-or-nothing step, so a written change always reaches the server.
class Store
{
public:
    using UuidGenerator = std::function<QString()>;

    explicit Store(AppDb& db, UuidGenerator uuid = {});

    QCoro::Task<QString> clientId();

    struct NewTask
    {
        QString title;
        QString description;
        std::optional<std::int64_t> employerId;
        std::optional<QString> employerUuid;
        std::optional<std::int64_t> projectId;
        std::optional<QString> projectUuid;
        std::optional<QString> projectName;
        std::optional<QString> projectColor;
        std::optional<QString> projectCode;
        double urgency = 1.0;
    };
    QCoro::Task<Task> createTask(NewTask fields);
    // Throws TypeError, writing nothing, for an urgency that is not a finite number.
    QCoro::Task<Task> updateTask(Task task, TaskChange change);
    QCoro::Task<Task> deleteTask(Task task);
    QCoro::Task<Task> archiveTask(Task task);
    QCoro::Task<Task> unarchiveTask(Task task);
    QCoro::Task<Task> startTimer(Task task);
    QCoro::Task<Task> stopTimer(Task task);
    QCoro::Task<Task> stopTimerAt(Task task, Instant moment);

    QCoro::Task<Project> createProject(QString name, QString color, std::optional<QString> employerUuid, QString code);
    // A new code is stored and sent normalised.
    QCoro::Task<Project> updateProject(Project project, ProjectChange change);
    QCoro::Task<Project> deleteProject(Project project);

    QCoro::Task<Employer> createEmployer(QString name, double hourlyRate, QString color);
    // Throws TypeError, writing nothing, for a rate that is not a finite number.
    QCoro::Task<Employer> updateEmployer(Employer employer, EmployerChange change);
    QCoro::Task<Employer> deleteEmployer(Employer employer);

    // Trimmed, upper case, at most five characters.
    static QString normalizeCode(const QString& code);

private:
    // Queues one change inside an open step of the database worker; clientTs defaults to now.
    static SyncOp enqueue(AppDbTxn& txn, const QString& type, Json payload, std::optional<Instant> clientTs = {});

    AppDb& m_db;
    UuidGenerator m_uuid;
};

} // namespace wb
