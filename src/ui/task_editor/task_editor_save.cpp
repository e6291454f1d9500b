/*
 * Turns the editor's choices into a store write: a new task through createTask, or an edit through
 * updateTask with a TaskChange. When the edit moves the status to in progress, a timer is then
 * started on the task. Employer and project are looked up by uuid in the lists the editor passed
 * in, to fill in their ids and the project's display fields. SaveOnce turns away a save that
 * starts while another is running.
 */
#include "ui/task_editor/task_editor_save.h"

#include "data/app_db.h"

namespace wb {

bool canSave(const TaskEditorChoices& choices)
{
    // A title of only whitespace counts as blank.
    return !choices.title.trimmed().isEmpty();
}

// A linear search by uuid; no uuid or no match gives nullopt.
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

// The uuids are copied from the choices even when no employer or project was found, and then the
// ids and project fields stay empty. The title is trimmed; the description is kept as typed.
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

TaskChange taskEditChange(const Task& task, const TaskEditorChoices& choices, const std::optional<Employer>& employer,
                          const std::optional<Project>& project)
{
    TaskChange change;
    change.title = choices.title.trimmed();
    change.description = choices.description;
    change.employerUuid = Clearable<QString>::setOrCleared(choices.employerUuid);
    change.employerId = Clearable<std::int64_t>::setOrCleared(employer ? employer->id : std::nullopt);
    change.projectUuid = Clearable<QString>::setOrCleared(choices.projectUuid);
    change.projectId = Clearable<std::int64_t>::setOrCleared(project ? project->id : std::nullopt);
    change.projectName = Clearable<QString>::setOrCleared(project ? std::optional(project->name) : std::nullopt);
    change.projectColor = Clearable<QString>::setOrCleared(project ? std::optional(project->color) : std::nullopt);
    change.projectCode = Clearable<QString>::setOrCleared(project ? std::optional(project->code) : std::nullopt);
    if (choices.urgency != task.urgency)
        change.urgency = choices.urgency;
    const bool statusChanged = choices.status && *choices.status != task.status;
    if (statusChanged && *choices.status != TaskStatus::inProgress)
        change.status = choices.status;
    return change;
}

bool startsTimer(const Task& task, const TaskEditorChoices& choices)
{
    return choices.status && *choices.status != task.status && *choices.status == TaskStatus::inProgress;
}

// Uses a live row with the same uuid and a newer updatedAt than the saved copy when there is one,
// so the timer starts from the freshest version; otherwise the saved copy.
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
    // A new task ends after its creation; no timer is started for it.
    if (!task) {
        auto created = store.createTask(newTaskFields(choices, employer, project));
        co_await created;
        co_return;
    }
    auto updating = store.updateTask(*task, taskEditChange(*task, choices, employer, project));
    const Task saved = co_await updating;
    if (startsTimer(*task, choices)) {
        // Rows are read only when the live query has a value; otherwise the saved copy is used
        // alone.
        const auto rows = tasks && tasks->hasValue() ? tasks->rows() : nullptr;
        auto starting = store.startTimer(latestCopy(saved, rows ? rows.get() : nullptr));
        co_await starting;
    }
}

// Returns nothing while the shared flag is set; otherwise it sets the flag and returns a Pass that
// holds the same flag.
std::optional<SaveOnce::Pass> SaveOnce::enter()
{
    if (*m_running)
        return std::nullopt;
    *m_running = true;
    return Pass(m_running);
}

} // namespace wb
