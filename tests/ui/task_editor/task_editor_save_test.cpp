/*
 * Tests the pure save rules behind the task editor, with no widgets involved. canSave gates on a
 * non-blank title. taskEditChange compares the editor's choices with the stored task and the
 * employer and project found by findEmployer and findProject, and builds the TaskChange to send;
 * newTaskFields does the same for a new task. startsTimer and latestCopy decide when a save starts
 * the timer and from which copy of the task. SaveOnce hands out at most one Pass at a time, so a
 * second press does not save twice.
 */
#include "ui/task_editor/task_editor_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wb;

namespace task_editor_save_test {

Task storedTask()
{
    Task t;
    t.uuid = QStringLiteral("t-1");
    t.title = QStringLiteral("Old");
    t.status = TaskStatus::todo;
    t.urgency = 1.5;
    t.updatedAt = Instant::fromMillis(1'700'000'000'000);
    return t;
}

// An employer with a server id (11), which the change copies as employerId.
Employer acme()
{
    Employer e;
    e.uuid = QStringLiteral("e-acme");
    e.id = 11;
    e.name = QStringLiteral("Acme");
    return e;
}

// A project of acme with every field set, so the change can be checked to copy each one.
Project web()
{
    Project p;
    p.uuid = QStringLiteral("p-web");
    p.id = 21;
    p.employerUuid = QStringLiteral("e-acme");
    p.name = QStringLiteral("Website");
    p.color = QStringLiteral("#445566");
    p.code = QStringLiteral("WEB");
    return p;
}

// A title of only spaces, tabs or line breaks cannot be saved; a title with one visible character
// can, even with spaces around it.
TEST(TaskEditorSave, ABlankTitleSavesNothing)
{
    for (const char* title : {"", "   ", "\t\n "}) {
        TaskEditorChoices c;
        c.title = QString::fromLatin1(title);
        EXPECT_FALSE(canSave(c)) << '"' << title << '"';
    }
    TaskEditorChoices c;
    c.title = QStringLiteral("  x ");
    EXPECT_TRUE(canSave(c));
}

// Every change carries the trimmed title, the description as typed, and all employer and project
// fields. Urgency is added only when it differs from the stored 1.5. Status is added only when it
// changes to something other than in progress.
TEST(TaskEditorSave, TheChangeHoldsEveryFieldAndUrgencyAndStatusOnlyWhenChanged)
{
    const TaskChange always{.title = QStringLiteral("New title"),
                            .description = QStringLiteral(" as typed "),
                            .employerUuid = QStringLiteral("e-acme"),
                            .employerId = 11,
                            .projectUuid = QStringLiteral("p-web"),
                            .projectId = 21,
                            .projectName = QStringLiteral("Website"),
                            .projectColor = QStringLiteral("#445566"),
                            .projectCode = QStringLiteral("WEB")};
    struct Case
    {
        const char* name;
        double urgency;
        std::optional<TaskStatus> status;
        std::optional<double> changedUrgency;
        std::optional<TaskStatus> changedStatus;
    };
    // Moving to in progress sends no status: startsTimer reports it instead, and starting the
    // timer sets the status. With no status field there is no status to compare, so none is sent.
    const Case cases[] = {
        {"nothing else changed", 1.5, TaskStatus::todo, std::nullopt, std::nullopt},
        {"no status field", 1.5, std::nullopt, std::nullopt, std::nullopt},
        {"urgency changed", 2.0, TaskStatus::todo, 2.0, std::nullopt},
        {"to done", 1.5, TaskStatus::done, std::nullopt, TaskStatus::done},
        {"to in progress is the timer's start", 1.5, TaskStatus::inProgress, std::nullopt, std::nullopt},
        {"both", 3.0, TaskStatus::done, 3.0, TaskStatus::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskEditorChoices choices;
        choices.title = QStringLiteral("  New title ");
        choices.description = QStringLiteral(" as typed ");
        choices.employerUuid = QStringLiteral("e-acme");
        choices.projectUuid = QStringLiteral("p-web");
        choices.urgency = c.urgency;
        choices.status = c.status;
        TaskChange expected = always;
        expected.urgency = c.changedUrgency;
        expected.status = c.changedStatus;
        EXPECT_EQ(taskEditChange(storedTask(), choices, acme(), web()), expected);
        EXPECT_EQ(startsTimer(storedTask(), choices), c.status == TaskStatus::inProgress);
    }
}

// A uuid with no matching record is still sent as chosen, but every id, name, color and code of
// that record is sent cleared. Clearable marks a field that is sent as cleared rather than left
// out.
TEST(TaskEditorSave, AClientOrProjectThatIsGoneOrNotChosenIsSentCleared)
{
    TaskEditorChoices choices;
    choices.title = QStringLiteral("T");
    choices.employerUuid = QStringLiteral("e-gone");
    choices.projectUuid = QStringLiteral("p-gone");
    const std::vector<Employer> employers{acme()};
    const std::vector<Project> projects{web()};
    const auto employer = findEmployer(employers, choices.employerUuid);
    const auto project = findProject(projects, choices.projectUuid);
    EXPECT_FALSE(employer);
    EXPECT_FALSE(project);
    const TaskChange gone = taskEditChange(storedTask(), choices, employer, project);
    EXPECT_EQ(gone.employerUuid, Clearable<QString>(QStringLiteral("e-gone")));
    EXPECT_EQ(gone.projectUuid, Clearable<QString>(QStringLiteral("p-gone")));
    EXPECT_TRUE(gone.employerId.isCleared());
    EXPECT_TRUE(gone.projectId.isCleared());
    EXPECT_TRUE(gone.projectName.isCleared());
    EXPECT_TRUE(gone.projectColor.isCleared());
    EXPECT_TRUE(gone.projectCode.isCleared());

    // A client and project known to the list but not yet to the server: their uuids, no ids.
    Employer fresh = acme();
    fresh.id.reset();
    Project freshProject = web();
    freshProject.id.reset();
    choices.employerUuid = fresh.uuid;
    choices.projectUuid = freshProject.uuid;
    const TaskChange unsynced = taskEditChange(storedTask(), choices, fresh, freshProject);
    EXPECT_EQ(unsynced.employerUuid, Clearable<QString>(QStringLiteral("e-acme")));
    EXPECT_TRUE(unsynced.employerId.isCleared());
    EXPECT_TRUE(unsynced.projectId.isCleared());
    EXPECT_EQ(unsynced.projectName, Clearable<QString>(QStringLiteral("Website")));

    // With nothing chosen, the uuids are cleared as well.
    choices.employerUuid.reset();
    choices.projectUuid.reset();
    const TaskChange none = taskEditChange(storedTask(), choices, std::nullopt, std::nullopt);
    EXPECT_TRUE(none.employerUuid.isCleared());
    EXPECT_TRUE(none.employerId.isCleared());
    EXPECT_TRUE(none.projectUuid.isCleared());
    EXPECT_TRUE(none.projectName.isCleared());

    // The project is looked up in the whole list, not only among the chosen client's.
    EXPECT_TRUE(findProject(projects, QStringLiteral("p-web")));
    EXPECT_FALSE(findProject(projects, std::nullopt));
}

// A new task takes the trimmed title, the untouched description, and the ids, name and code of the
// found employer and project.
TEST(TaskEditorSave, ANewTaskCarriesTheFoundClientAndProject)
{
    TaskEditorChoices choices;
    choices.title = QStringLiteral(" Fresh ");
    choices.description = QStringLiteral(" keep ");
    choices.employerUuid = QStringLiteral("e-acme");
    choices.projectUuid = QStringLiteral("p-web");
    choices.urgency = 1.25;
    const Store::NewTask fields = newTaskFields(choices, acme(), web());
    EXPECT_EQ(fields.title, QStringLiteral("Fresh"));
    EXPECT_EQ(fields.description, QStringLiteral(" keep "));
    EXPECT_EQ(fields.employerId, std::optional<std::int64_t>(11));
    EXPECT_EQ(fields.employerUuid, std::optional<QString>(QStringLiteral("e-acme")));
    EXPECT_EQ(fields.projectId, std::optional<std::int64_t>(21));
    EXPECT_EQ(fields.projectName, std::optional<QString>(QStringLiteral("Website")));
    EXPECT_EQ(fields.projectCode, std::optional<QString>(QStringLiteral("WEB")));
    EXPECT_EQ(fields.projectUuid, std::optional<QString>(QStringLiteral("p-web")));
    EXPECT_EQ(fields.urgency, 1.25);

    // Without found records the ids and names stay empty, yet the chosen employer uuid is still
    // written.
    const Store::NewTask bare = newTaskFields(choices, std::nullopt, std::nullopt);
    EXPECT_FALSE(bare.employerId);
    EXPECT_FALSE(bare.projectId);
    EXPECT_FALSE(bare.projectName);
    EXPECT_EQ(bare.employerUuid, std::optional<QString>(QStringLiteral("e-acme")));
}

// latestCopy replaces the just-saved task with the live list's copy only when that copy has the
// same uuid and a later updatedAt. An older or equal copy, another task's copy, or no list at all
// leaves the saved one.
TEST(TaskEditorSave, TheTimerStartsFromTheNewestCopy)
{
    Task saved = storedTask();
    saved.title = QStringLiteral("Saved");
    Task older = saved;
    older.title = QStringLiteral("Older");
    older.updatedAt = saved.updatedAt.plusSeconds(-1);
    Task newer = saved;
    newer.title = QStringLiteral("Newer");
    newer.updatedAt = saved.updatedAt.plusSeconds(1);
    Task other = newer;
    other.uuid = QStringLiteral("t-2");
    other.title = QStringLiteral("Other");

    struct Case
    {
        const char* name;
        std::optional<std::vector<Task>> live;
        const char* title;
    };
    const Case cases[] = {
        {"no live list", std::nullopt, "Saved"},
        {"the list has not caught up", std::vector<Task>{older, other}, "Saved"},
        {"the list holds the same write", std::vector<Task>{saved}, "Saved"},
        {"the list is newer", std::vector<Task>{other, newer}, "Newer"},
        {"the list lacks the task", std::vector<Task>{other}, "Saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latestCopy(saved, c.live ? &*c.live : nullptr).title, QString::fromLatin1(c.title));
    }
}

// The Pass ends the save: while it lives, running() is true and enter() gives nothing; once it is
// destroyed, enter() works again.
TEST(TaskEditorSave, OneSaveAtATimeAndThePassEndsEvenAfterTheDialog)
{
    SaveOnce once;
    {
        std::optional<SaveOnce::Pass> first = once.enter();
        ASSERT_TRUE(first);
        EXPECT_TRUE(once.running());
        EXPECT_FALSE(once.enter()) << "a second press while saving";
    }
    EXPECT_FALSE(once.running());
    EXPECT_TRUE(once.enter());

    // The dialog (and its SaveOnce) goes while the save still holds its pass.
    std::optional<SaveOnce::Pass> late;
    {
        auto dialog = std::make_unique<SaveOnce>();
        late = dialog->enter();
        ASSERT_TRUE(late);
    }
    late.reset();
}

} // namespace task_editor_save_test
