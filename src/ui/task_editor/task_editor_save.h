#pragma once

#include "data/store.h"
#include "models/changes.h"
#include "models/records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace wb {

template <typename T> class LiveQuery;

// What the task editor's fields hold when Save is pressed, taken at once: the dialog may close while the save
// waits.
struct TaskEditorChoices
{
    QString title; // as typed; saved trimmed
    QString description;
    std::optional<QString> employerUuid;
    std::optional<QString> projectUuid;
    double urgency = 1.0;
    std::optional<TaskStatus> status; // edit mode only
};

// A blank title saves nothing.
bool canSave(const TaskEditorChoices& choices);

// The chosen client and project as the lists hold them (the project looked up in the whole list, not only the
// client's), or none.
std::optional<Employer> findEmployer(const std::vector<Employer>& employers, const std::optional<QString>& uuid);
std::optional<Project> findProject(const std::vector<Project>& projects, const std::optional<QString>& uuid);

// The fields of a new task (new and copy mode).
Store::NewTask newTaskFields(const TaskEditorChoices& choices, const std::optional<Employer>& employer,
                             const std::optional<Project>& project);

// The change of an edit. Title, description, client and project are always in it, a client or project that is
// not chosen (or has no server id yet) as cleared; urgency only when it changed, status only when it changed to
// anything but in progress (a move to in progress is the timer's start instead).
TaskChange taskEditChange(const Task& task, const TaskEditorChoices& choices, const std::optional<Employer>& employer,
                          const std::optional<Project>& project);

// Whether saving the edit moves the task to in progress, which starts its timer after the update.
bool startsTimer(const Task& task, const TaskEditorChoices& choices);

// The copy the timer starts from. The timer writes the whole row, so it must carry the save just written; the
// live list catches up with the write only later, so its copy counts only when it is newer than that one.
Task latestCopy(const Task& saved, const std::vector<Task>* liveRows);

// The editor's Store writes for these choices: a new task, or the edit and then, for a move to in progress,
// the timer's start. The lists are the ones of the open dialog (not loaded = empty).
QCoro::Task<> writeTaskEditorSave(Store& store, LiveQuery<Task>* tasks, std::optional<Task> task,
                                  TaskEditorChoices choices, std::vector<Employer> employers,
                                  std::vector<Project> projects);

// Lets one save run at a time: a second press while the first save waits would create the task twice. The
// pass ends with the save, even when the dialog has gone before it.
class SaveOnce
{
public:
    class Pass
    {
    public:
        explicit Pass(std::shared_ptr<bool> running) : m_running(std::move(running)) {}
        Pass(Pass&&) = default;
        Pass& operator=(Pass&&) = default;
        ~Pass()
        {
            if (m_running)
                *m_running = false;
        }

    private:
        std::shared_ptr<bool> m_running;
    };

    // A pass while no save runs; none while one does.
    std::optional<Pass> enter();
    bool running() const { return *m_running; }

private:
    std::shared_ptr<bool> m_running = std::make_shared<bool>(false);
};

} // namespace wb
