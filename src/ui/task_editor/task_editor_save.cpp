#include "ui/task_editor/task_editor_save.h"

#include "data/app_db.h"

#include <type_traits>

namespace wb {

namespace {

template <typename T> Json jsonOr(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

} // namespace

bool canSave(const TaskEditorChoices& choices)
{
    return !choices.title.trimmed().isEmpty();
}

std::optional<Employer> findEmployer(const std::vector<Employer>& employers, const std::optional<QString>& uuid)
{
    if (!uuid)
        return std::nullopt;
    for (const Employer& e : employers) {
        if (e.uuid == *uuid)
            return e;
    }
    return std::nullopt;
}

std::optional<Project> findProject(const std::vector<Project>& projects, const std::optional<QString>& uuid)
{
    if (!uuid)
        return std::nullopt;
    for (const Project& p : projects) {
        if (p.uuid == *uuid)
            return p;
    }
    return std::nullopt;
}

Store::NewTask newTaskFields(const TaskEditorChoices& choices, const std::optional<Employer>& employer,
                             const std::optional<Project>& project)
{
    Store::NewTask fields;
    fields.title = choices.title.trimmed();
    fields.description = choices.description;
    fields.employerId = employer ? employer->id : std::nullopt;
    fields.employerUuid = choices.employerUuid;
    if (project) {
        fields.projectId = project->id;
        fields.projectName = project->name;
        fields.projectColor = project->color;
        fields.projectCode = project->code;
    }
    fields.projectUuid = choices.projectUuid;
    fields.urgency = choices.urgency;
    return fields;
}

Json taskEditChanges(const Task& task, const TaskEditorChoices& choices, const std::optional<Employer>& employer,
                     const std::optional<Project>& project)
{
    Json changes = Json::object();
    changes["title"] = choices.title.trimmed().toStdString();
    changes["description"] = choices.description.toStdString();
    changes["employer_uuid"] = jsonOr(choices.employerUuid);
    changes["employer_id"] = employer ? jsonOr(employer->id) : Json(nullptr);
    changes["project_uuid"] = jsonOr(choices.projectUuid);
    changes["project_id"] = project ? jsonOr(project->id) : Json(nullptr);
    changes["project_name"] = project ? Json(project->name.toStdString()) : Json(nullptr);
    changes["project_color"] = project ? Json(project->color.toStdString()) : Json(nullptr);
    changes["project_code"] = project ? Json(project->code.toStdString()) : Json(nullptr);
    if (choices.urgency != task.urgency)
        changes["urgency"] = choices.urgency;
    const bool statusChanged = choices.status && *choices.status != task.status;
    if (statusChanged && *choices.status != TaskStatus::inProgress)
        changes["status"] = TaskStatusX::api(*choices.status).toStdString();
    return changes;
}

bool startsTimer(const Task& task, const TaskEditorChoices& choices)
{
    return choices.status && *choices.status != task.status && *choices.status == TaskStatus::inProgress;
}

Task latestCopy(const Task& saved, const std::vector<Task>* liveRows)
{
    Task latest = saved;
    if (liveRows) {
        for (const Task& t : *liveRows) {
            if (t.uuid == saved.uuid && t.updatedAt > saved.updatedAt)
                latest = t;
        }
    }
    return latest;
}

QCoro::Task<> writeTaskEditorSave(Store& store, LiveQuery<Task>* tasks, std::optional<Task> task,
                                  TaskEditorChoices choices, std::vector<Employer> employers,
                                  std::vector<Project> projects)
{
    const std::optional<Employer> employer = findEmployer(employers, choices.employerUuid);
    const std::optional<Project> project = findProject(projects, choices.projectUuid);
    if (!task) {
        auto created = store.createTask(newTaskFields(choices, employer, project));
        co_await created;
        co_return;
    }
    auto updating = store.updateTask(*task, taskEditChanges(*task, choices, employer, project));
    const Task saved = co_await updating;
    if (startsTimer(*task, choices)) {
        const auto rows = tasks && tasks->hasValue() ? tasks->rows() : nullptr;
        auto starting = store.startTimer(latestCopy(saved, rows ? rows.get() : nullptr));
        co_await starting;
    }
}

std::optional<SaveOnce::Pass> SaveOnce::enter()
{
    if (*m_running)
        return std::nullopt;
    *m_running = true;
    return Pass(m_running);
}

} // namespace wb
