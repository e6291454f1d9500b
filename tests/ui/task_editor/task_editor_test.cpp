/*
 * UI tests of the TaskEditor dialog, driven through the screen test's shell. Each test opens the
 * editor with TaskEditor::open and finds its fields by object name. It then types or picks entries
 * and saves, cancels or dismisses. The results are read from the recorded operations (task.update,
 * task.create, timer.start, timer.stop) and from the stored tasks. A parameterised suite checks
 * the opening values in new, edit and copy modes across languages. The other tests cover the
 * urgency lock, urgency entries, dropdowns that fit, long names, and the project field following
 * the client. They also cover change payloads, timer handling, double presses, failed saves, a
 * dialog closed during its save, and the keyboard shortcuts.
 */
#include "ui/task_editor/task_editor.h"

#include "l10n/l10n_context.h"
#include "support/screen_test.h"
#include "ui/kit/format.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace wb;
using wb::test::await;
using wb::test::waitUntil;

namespace task_editor_test {

// Created and updated at the same fixed instant, so later writes can be told apart by updatedAt.
Task baseTask(const char* uuid, const char* title)
{
    Task t;
    t.uuid = QString::fromLatin1(uuid);
    t.title = QString::fromUtf8(title);
    t.createdAt = Instant::fromMillis(1'700'000'000'000);
    t.updatedAt = t.createdAt;
    return t;
}

class TaskEditorTest : public test::ScreenTest
{
protected:
    // Two clients (Acme with two projects, Beta with none) with server ids, and a project of Acme.
    void seedClients()
    {
        addEmployer("e-acme", "Acme", 11);
        addEmployer("e-beta", "Beta", 12);
        addProject("p-web", "e-acme", "Website", "WEB", 21);
        addProject("p-app", "e-acme", "App", "");
        waitForLists(2, 2);
    }

    // The coroutine from open is kept in m_opening so it lives on after this returns; each call
    // replaces the one kept before. The editor must already be the shell's top dialog when open
    // returns, because it is looked up straight away.
    TaskEditor* openEditor(std::optional<Task> task, std::optional<Task> cloneFrom)
    {
        m_opening = TaskEditor::open(scope(), std::move(task), std::move(cloneFrom));
        auto* editor = shell.topDialogAs<TaskEditor>();
        EXPECT_TRUE(editor);
        return editor;
    }

    // Finds a child widget by object name; gives null when absent, as the status field is for new
    // and copied tasks.
    template <typename T> static T* field(TaskEditor* e, const char* name)
    {
        return e->findChild<T*>(QString::fromLatin1(name));
    }
    static QLineEdit* title(TaskEditor* e) { return field<QLineEdit>(e, "taskEditorTitle"); }
    static QPlainTextEdit* description(TaskEditor* e) { return field<QPlainTextEdit>(e, "taskEditorDescription"); }
    static QComboBox* employer(TaskEditor* e) { return field<QComboBox>(e, "taskEditorEmployer"); }
    static QComboBox* project(TaskEditor* e) { return field<QComboBox>(e, "taskEditorProject"); }
    static QComboBox* status(TaskEditor* e) { return field<QComboBox>(e, "taskEditorStatus"); }
    static QComboBox* urgency(TaskEditor* e) { return field<QComboBox>(e, "taskEditorUrgency"); }

    // The save counts as done once every dialog has closed; landWrites then lets the recorded
    // operations be read.
    void saveAndWaitClosed(TaskEditor* e)
    {
        QTest::mouseClick(field<QPushButton>(e, "taskEditorSave"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        landWrites();
    }

    // The JSON of the newest task.update; if there is none, the expectation fails and an empty
    // string is returned, so the caller's comparison fails as well.
    std::string lastUpdatePayload()
    {
        const auto updates = opsOfType("task.update");
        EXPECT_FALSE(updates.empty());
        return updates.empty() ? std::string() : updates.back().payload.dump();
    }

    QCoro::Task<> m_opening;
};

// A null field means that value is not checked; source picks whether the task is passed as edited,
// as copied, or not at all.
struct InitialCase
{
    const char* name;
    const char* language;
    enum Source
    {
        none,
        edit,
        copy
    } source;
    const char* employerUuid;
    const char* projectUuid;
    const char* expectTitle;
    const char* expectHeading;
    const char* expectEmployer; // shown entry
    const char* expectProject;
    bool expectStatusField;
};

class TaskEditorInitial : public TaskEditorTest, public ::testing::WithParamInterface<InitialCase>
{
};

// The task has status done and urgency 1.5. The extra project of Beta gives the copy case a
// project that belongs to another client.
TEST_P(TaskEditorInitial, OpensWithTheValuesOfItsMode)
{
    const InitialCase& c = GetParam();
    setLanguage(c.language);
    seedClients();
    addProject("p-beta", "e-beta", "Beta site", "BS"); // moves the lists on: three projects now
    waitForLists(2, 3);

    Task source = baseTask("t-1", "Logo");
    source.description = QStringLiteral("  draft ");
    source.urgency = 1.5;
    source.status = TaskStatus::done;
    if (c.employerUuid)
        source.employerUuid = QString::fromLatin1(c.employerUuid);
    if (c.projectUuid)
        source.projectUuid = QString::fromLatin1(c.projectUuid);

    std::optional<Task> edited = c.source == InitialCase::edit ? std::optional(source) : std::nullopt;
    std::optional<Task> copied = c.source == InitialCase::copy ? std::optional(source) : std::nullopt;
    TaskEditor* e = openEditor(edited, copied);
    ASSERT_TRUE(e);

    EXPECT_EQ(title(e)->text(), QString::fromUtf8(c.expectTitle));
    if (c.expectHeading) {
        EXPECT_EQ(field<QLabel>(e, "taskEditorHeading")->text(), QString::fromUtf8(c.expectHeading));
    }
    EXPECT_EQ(description(e)->toPlainText(), c.source == InitialCase::none ? QString() : QStringLiteral("  draft "));
    if (c.expectEmployer) {
        EXPECT_EQ(employer(e)->currentText(), QString::fromUtf8(c.expectEmployer));
    }
    if (c.expectProject) {
        EXPECT_EQ(project(e)->currentText(), QString::fromUtf8(c.expectProject));
    }
    // A client counts as chosen exactly when the shown entry is a client's name or the
    // deleted-client entry. A null expectEmployer makes an empty QByteArray, so no client is
    // expected then.
    EXPECT_EQ(e->chosenEmployer().has_value(),
              QByteArray(c.expectEmployer).startsWith("Acme") || QByteArray(c.expectEmployer).startsWith("Deleted"));
    // New tasks start at urgency 1.0; edit and copy take the source's 1.5.
    EXPECT_EQ(e->chosenUrgency(), c.source == InitialCase::none ? 1.0 : 1.5);
    EXPECT_EQ(status(e) != nullptr, c.expectStatusField);
    // Only editing offers a status, and it opens at index 2, the source's status done.
    EXPECT_EQ(e->chosenStatus().has_value(), c.source == InitialCase::edit);
    if (status(e)) {
        EXPECT_EQ(status(e)->currentIndex(), 2);
    }
}

// A copy's title gets " copy" in every language, and the Japanese heading is left unchecked.
// Editing keeps a client that no longer exists as a deleted entry. Copying drops such a client
// with its project, and also drops a project that belongs to a different client.
INSTANTIATE_TEST_SUITE_P(
    Modes, TaskEditorInitial,
    ::testing::Values(InitialCase{"New", "ru", InitialCase::none, nullptr, nullptr, "", "Новая задача",
                                  "— без работодателя —", "— без проекта —", false},
                      InitialCase{"Edit", "en", InitialCase::edit, "e-acme", "p-web", "Logo", "Edit task", "Acme",
                                  "WEB · Website", true},
                      InitialCase{"EditKeepsAVanishedClient", "en", InitialCase::edit, "e-gone", "p-web", "Logo",
                                  "Edit task", "Deleted client", "Deleted project", true},
                      InitialCase{"CopyRu", "ru", InitialCase::copy, "e-acme", "p-app", "Logo copy", "Копия задачи",
                                  "Acme", "App", false},
                      InitialCase{"CopyEn", "en", InitialCase::copy, "e-acme", "p-web", "Logo copy", "Copy of task",
                                  "Acme", "WEB · Website", false},
                      InitialCase{"CopyJa", "ja", InitialCase::copy, nullptr, nullptr, "Logo copy", nullptr, nullptr,
                                  nullptr, false},
                      InitialCase{"CopyDropsAVanishedClientAndItsProject", "en", InitialCase::copy, "e-gone", "p-web",
                                  "Logo copy", "Copy of task", "— no client —", "— no project —", false},
                      InitialCase{"CopyDropsAProjectOfAnotherClient", "en", InitialCase::copy, "e-acme", "p-beta",
                                  "Logo copy", "Copy of task", "Acme", "— no project —", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Focus only lands in a shown window, so the host is exposed before opening; the wait's result is
// ignored and the expectation reports it.
TEST_F(TaskEditorTest, TitleFieldHasFocusWhenOpened)
{
    shell.host()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.host()));
    TaskEditor* e = openEditor({}, {});
    ASSERT_TRUE(e);
    waitUntil([&] { return title(e)->hasFocus(); });
    EXPECT_TRUE(title(e)->hasFocus());
}

// A done task locks the urgency, and a paid task also hides the status field. Each case dismisses
// its dialog and delivers posted events before the next opens, so it starts fresh.
TEST_F(TaskEditorTest, PaidAndDoneTasksLockTheUrgency)
{
    struct Case
    {
        const char* name;
        TaskStatus status;
        bool paid;
        bool statusField;
        bool urgencyEnabled;
    };
    const Case cases[] = {
        {"todo", TaskStatus::todo, false, true, true},       {"in progress", TaskStatus::inProgress, false, true, true},
        {"done", TaskStatus::done, false, true, false},      {"paid todo", TaskStatus::todo, true, false, false},
        {"paid done", TaskStatus::done, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = baseTask("t-1", "Logo");
        t.status = c.status;
        if (c.paid)
            t.paidAt = Instant::fromMillis(1'700'000'100'000);
        TaskEditor* e = openEditor(t, {});
        ASSERT_TRUE(e);
        EXPECT_EQ(status(e) != nullptr, c.statusField);
        EXPECT_EQ(urgency(e)->isEnabled(), c.urgencyEnabled);
        if (c.status == TaskStatus::done && !c.paid) {
            // The lock follows the status the task had when opened, not the current choice.
            choose(status(e), QStringLiteral("К работе"));
            EXPECT_EQ(e->chosenStatus(), TaskStatus::todo);
            EXPECT_FALSE(urgency(e)->isEnabled());
        }
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        deliverPosted();
    }
    // New and copied tasks always offer the urgency.
    for (bool copy : {false, true}) {
        Task t = baseTask("t-2", "Paid");
        t.paidAt = Instant::fromMillis(1);
        t.status = TaskStatus::done;
        TaskEditor* e = copy ? openEditor({}, t) : openEditor({}, {});
        EXPECT_TRUE(urgency(e)->isEnabled());
        EXPECT_FALSE(status(e));
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        deliverPosted();
    }
}

// The fixed entries are Normal, ×1.25, ×1.5, ×2.0 and ×3.0; a current value outside them is
// inserted in order. 1.75 goes between ×1.5 and ×2.0, 0.5 goes before Normal, 5.0 goes last, and
// 2.0 is not listed twice. The shown entry is urgencyLabel of the current value.
TEST_F(TaskEditorTest, UrgencyEntriesIncludeTheCurrentValueInOrder)
{
    setLanguage("en");
    struct Case
    {
        double current;
        QStringList expected;
    };
    const Case cases[] = {
        {1.75, {u"Normal"_qs, u"×1.25"_qs, u"×1.5"_qs, u"×1.75"_qs, u"×2.0"_qs, u"×3.0"_qs}},
        {2.0, {u"Normal"_qs, u"×1.25"_qs, u"×1.5"_qs, u"×2.0"_qs, u"×3.0"_qs}},
        {5.0, {u"Normal"_qs, u"×1.25"_qs, u"×1.5"_qs, u"×2.0"_qs, u"×3.0"_qs, u"×5.0"_qs}},
        {0.5, {u"×0.5"_qs, u"Normal"_qs, u"×1.25"_qs, u"×1.5"_qs, u"×2.0"_qs, u"×3.0"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Task t = baseTask("t-1", "Logo");
        t.urgency = c.current;
        TaskEditor* e = openEditor(t, {});
        ASSERT_TRUE(e);
        EXPECT_EQ(entries(urgency(e)), c.expected);
        EXPECT_EQ(urgency(e)->currentText(), TaskEditor::urgencyLabel(c.current));
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        deliverPosted();
    }
}

// Each popup must show all its rows with no scroll range, no row cut at the bottom and none above
// the window. Qt's QComboBoxPrivateScroller arrows must also be hidden.
TEST_F(TaskEditorTest, ItsDropDownsOpenWithEveryEntryWhole)
{
    // The application's style sheet decides the rows' height; measure with it in force, in the window's place.
    setTheme(Brightness::light);
    seedClients();
    TaskEditor* e = openEditor(std::nullopt, std::nullopt);
    ASSERT_TRUE(e);
    shell.host()->setGeometry(0, 0, 700, 900);
    shell.host()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.host()));
    settle();
    // A client with projects, so the project field has entries to show.
    employer(e)->setCurrentIndex(1);
    Q_EMIT employer(e)->activated(1);
    for (QComboBox* combo : {employer(e), urgency(e), project(e)}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        ASSERT_GE(combo->count(), 2);
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        deliverPosted();
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "the list would scroll";
        const QRect last = view->visualRect(view->model()->index(combo->count() - 1, 0));
        EXPECT_LE(last.bottom(), view->viewport()->height() - 1) << "the last entry is cut";
        EXPECT_GE(view->viewport()->mapTo(view->window(), QPoint(0, last.bottom())).y(), 0);
        for (const QWidget* child : view->window()->findChildren<QWidget*>()) {
            if (child->inherits("QComboBoxPrivateScroller")) {
                EXPECT_FALSE(child->isVisible()) << "a scroll arrow stands in for entries";
            }
        }
        combo->hidePopup();
        ASSERT_TRUE(waitUntil([&] { return !view->window()->isVisible(); }));
    }
}

TEST_F(TaskEditorTest, AHugeClientOrProjectNameIsListedCutAndChosenByItsUuid)
{
    // A name of a million characters is listed cut to kShownTextLimit - 1 characters plus an
    // ellipsis (U+2026). Choosing that entry must still pick the record by its uuid, and the saved
    // project_name is the full name, not the cut one.
    const std::string huge(1'000'000, 'W');
    addEmployer("e-huge", huge.c_str(), 11);
    addProject("p-huge", "e-huge", huge.c_str(), "", 21);
    waitForLists(1, 1);
    Task t = baseTask("t-1", "Logo");
    addTask(t);
    TaskEditor* e = openEditor(t, {});
    ASSERT_TRUE(e);
    const QString cut = QString(kShownTextLimit - 1, QLatin1Char('W')) + QChar(0x2026);
    choose(employer(e), cut);
    choose(project(e), cut);
    saveAndWaitClosed(e);
    const Json changes = Json::parse(lastUpdatePayload()).at("changes");
    EXPECT_EQ(changes.at("employer_uuid"), "e-huge");
    EXPECT_EQ(changes.at("project_uuid"), "p-huge");
    EXPECT_EQ(changes.at("project_name").get<std::string>(), huge) << "the project's own name is written whole";
}

// Project entries are the chosen client's projects after a no-project entry, each written as code
// · name, or just the name when the code is empty. Switching to a client without projects drops
// the project choice and disables the field.
TEST_F(TaskEditorTest, ProjectFieldFollowsTheChosenClient)
{
    setLanguage("en");
    seedClients();
    Task t = baseTask("t-1", "Logo");
    t.employerUuid = u"e-acme"_qs;
    t.projectUuid = u"p-web"_qs;
    TaskEditor* e = openEditor(t, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(entries(employer(e)), (QStringList{u"— no client —"_qs, u"Acme"_qs, u"Beta"_qs}));
    EXPECT_EQ(entries(project(e)), (QStringList{u"— no project —"_qs, u"App"_qs, u"WEB · Website"_qs}));
    EXPECT_TRUE(project(e)->isEnabled());

    // A client without projects: the previous client's project goes, the field stays disabled.
    choose(employer(e), u"Beta"_qs);
    EXPECT_EQ(e->chosenEmployer(), u"e-beta"_qs);
    EXPECT_FALSE(e->chosenProject());
    EXPECT_FALSE(project(e)->isEnabled());
    EXPECT_EQ(project(e)->currentText(), u"— no project —"_qs);

    choose(employer(e), u"Acme"_qs);
    EXPECT_TRUE(project(e)->isEnabled());
    choose(project(e), u"App"_qs);
    EXPECT_EQ(e->chosenProject(), u"p-app"_qs);

    choose(employer(e), u"— no client —"_qs);
    EXPECT_FALSE(e->chosenEmployer());
    EXPECT_FALSE(e->chosenProject());
    EXPECT_FALSE(project(e)->isEnabled());

    // The lists are watched: a new project of the chosen client shows up at once.
    choose(employer(e), u"Beta"_qs);
    addProject("p-new", "e-beta", "Landing", "LND");
    ASSERT_TRUE(waitUntil([&] { return project(e)->count() == 2; }));
    EXPECT_TRUE(project(e)->isEnabled());
    EXPECT_EQ(project(e)->itemText(1), u"LND · Landing"_qs);
}

// The stored project uuid matches no project, so its stored name is added as an extra entry:
// placeholder, App, Website, Old site.
TEST_F(TaskEditorTest, AStoredProjectNameNamesAProjectThatIsGone)
{
    setLanguage("en");
    seedClients();
    Task t = baseTask("t-1", "Logo");
    t.employerUuid = u"e-acme"_qs;
    t.projectUuid = u"p-old"_qs;
    t.projectName = u"Old site"_qs;
    TaskEditor* e = openEditor(t, {});
    EXPECT_EQ(project(e)->currentText(), u"Old site"_qs);
    EXPECT_EQ(project(e)->count(), 4);
}

// The change map always lists title, description, then the employer and project fields in a fixed
// order, with urgency and status after them only when changed. The title is trimmed from "  Logo
// \t" to "Logo", while the description keeps its spaces. Each case uses its own uuid so its
// payload can be told from the earlier ones.
TEST_F(TaskEditorTest, EditSavesTheFullChangeMapInOrder)
{
    seedClients();
    struct Case
    {
        const char* name;
        const char* client;  // entry to choose, or none to keep
        const char* project; // entry to choose, or none to keep
        const char* urgency; // entry to choose, or none to keep
        const char* status;  // entry to choose, or none to keep
        std::string expectedChanges;
    };
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, nullptr, nullptr,
         R"({"title":"Logo","description":" two\nlines ","employer_uuid":"e-acme","employer_id":11,)"
         R"("project_uuid":"p-web","project_id":21,"project_name":"Website","project_color":"#445566",)"
         R"("project_code":"WEB"})"},
        {"project without id, urgency and done", nullptr, "App", "×2.0", "Готово",
         R"({"title":"Logo","description":" two\nlines ","employer_uuid":"e-acme","employer_id":11,)"
         R"("project_uuid":"p-app","project_id":null,"project_name":"App","project_color":"#445566",)"
         R"("project_code":"","urgency":2.0,"status":"done"})"},
        {"no client", "— без работодателя —", nullptr, "Обычная", nullptr,
         R"({"title":"Logo","description":" two\nlines ","employer_uuid":null,"employer_id":null,)"
         R"("project_uuid":null,"project_id":null,"project_name":null,"project_color":null,)"
         R"("project_code":null,"urgency":1.0})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString uuid = QStringLiteral("t-%1").arg(++n);
        Task t = baseTask(uuid.toLatin1().constData(), "Old");
        t.employerUuid = u"e-acme"_qs;
        t.projectUuid = u"p-web"_qs;
        t.urgency = 1.5;
        addTask(t);
        TaskEditor* e = openEditor(t, {});
        ASSERT_TRUE(e);
        title(e)->setText(u"  Logo \t"_qs);
        description(e)->setPlainText(u" two\nlines "_qs);
        if (c.client)
            choose(employer(e), QString::fromUtf8(c.client));
        if (c.project)
            choose(project(e), QString::fromUtf8(c.project));
        if (c.urgency)
            choose(urgency(e), QString::fromUtf8(c.urgency));
        if (c.status)
            choose(status(e), QString::fromUtf8(c.status));
        saveAndWaitClosed(e);
        EXPECT_EQ(lastUpdatePayload(),
                  R"({"uuid":")" + uuid.toStdString() + R"(","changes":)" + c.expectedChanges + "}");
    }
    // Saving also sends requests to the service, not only local operations.
    EXPECT_GT(service().requestCount(), 0u) << "saving pushes";
}

// The check at the next lines needs the title field to hold all 40,012 characters, so the editor's
// field must allow more than the one-line default.
TEST_F(TaskEditorTest, ATitleLongerThanAOneLineFieldHoldsIsSavedWhole)
{
    // Beyond the 32,767 characters a plain one-line field keeps: saving another change must not cut the title.
    const std::string long_ = std::string(40'000, 'W') + " and its end";
    Task t = baseTask("t-long", long_.c_str());
    addTask(t);
    TaskEditor* e = openEditor(t, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(title(e)->text().size(), static_cast<qsizetype>(long_.size()));
    choose(urgency(e), u"×2.0"_qs);
    saveAndWaitClosed(e);
    const Json sent = Json::parse(lastUpdatePayload());
    EXPECT_EQ(sent.at("changes").at("title").get<std::string>(), long_);
    EXPECT_EQ(sent.at("changes").at("urgency").get<double>(), 2.0);
}

// A client and project that are gone are sent with their uuids and null ids, names, color and
// code. The stored task still keeps its project name and employer uuid afterwards.
TEST_F(TaskEditorTest, AChosenClientThatIsGoneSavesItsUuidWithNullIds)
{
    seedClients();
    Task t = baseTask("t-1", "Logo");
    t.employerUuid = u"e-gone"_qs;
    t.projectUuid = u"p-gone"_qs;
    t.projectName = u"Kept name"_qs;
    addTask(t);
    TaskEditor* e = openEditor(t, {});
    saveAndWaitClosed(e);
    EXPECT_EQ(
        lastUpdatePayload(),
        R"({"uuid":"t-1","changes":{"title":"Logo","description":"","employer_uuid":"e-gone","employer_id":null,)"
        R"("project_uuid":"p-gone","project_id":null,"project_name":null,"project_color":null,"project_code":null}})");
    const auto stored = storedTask(u"t-1"_qs);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->projectName, u"Kept name"_qs);
    EXPECT_EQ(stored->employerUuid, u"e-gone"_qs);
}

TEST_F(TaskEditorTest, NewAndCopyCreateATodoTaskWithTheChosenFields)
{
    seedClients();
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "new");
        const size_t before = opsOfType("task.create").size();
        Task source = baseTask("t-src", "Source");
        source.status = TaskStatus::done;
        source.urgency = 3.0;
        TaskEditor* e = copy ? openEditor({}, source) : openEditor({}, {});
        ASSERT_TRUE(e);
        if (!copy)
            title(e)->setText(u"  Fresh  "_qs);
        description(e)->setPlainText(u"  as typed  "_qs);
        choose(employer(e), u"Acme"_qs);
        choose(project(e), u"WEB · Website"_qs);
        saveAndWaitClosed(e);

        const auto creates = opsOfType("task.create");
        ASSERT_EQ(creates.size(), before + 1);
        const auto stored = storedTask(QString::fromStdString(creates.back().payload["uuid"].get<std::string>()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title, copy ? u"Source copy"_qs : u"Fresh"_qs);
        EXPECT_EQ(stored->description, u"  as typed  "_qs);
        EXPECT_EQ(stored->status, TaskStatus::todo);
        EXPECT_EQ(stored->employerUuid, u"e-acme"_qs);
        EXPECT_EQ(stored->employerId, 11);
        EXPECT_EQ(stored->projectUuid, u"p-web"_qs);
        EXPECT_EQ(stored->projectId, 21);
        EXPECT_EQ(stored->projectName, u"Website"_qs);
        EXPECT_EQ(stored->projectCode, u"WEB"_qs);
        EXPECT_EQ(stored->projectColor, u"#445566"_qs);
        EXPECT_EQ(stored->urgency, copy ? 3.0 : 1.0);
    }
}

// In both modes a blank title leaves the dialog on top and records no operation; the dialog is
// dismissed by hand afterwards.
TEST_F(TaskEditorTest, ABlankTitleSavesNothingAndStaysOpen)
{
    Task t = baseTask("t-1", "Logo");
    addTask(t);
    for (std::optional<Task> edited : {std::optional<Task>(), std::optional<Task>(t)}) {
        TaskEditor* e = openEditor(edited, {});
        title(e)->setText(u"   \t "_qs);
        QTest::mouseClick(field<QPushButton>(e, "taskEditorSave"), Qt::LeftButton);
        landWrites();
        EXPECT_EQ(shell.topDialog(), e);
        EXPECT_TRUE(ops().empty());
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        deliverPosted();
    }
}

// Cancel and dismiss both discard the typed title: no operation is recorded and the stored title
// is still Logo.
TEST_F(TaskEditorTest, CancelAndDismissCloseWithoutSaving)
{
    Task t = baseTask("t-1", "Logo");
    addTask(t);
    for (bool cancel : {true, false}) {
        TaskEditor* e = openEditor(t, {});
        title(e)->setText(u"Changed"_qs);
        if (cancel)
            QTest::mouseClick(field<QPushButton>(e, "taskEditorCancel"), Qt::LeftButton);
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        landWrites();
        EXPECT_TRUE(ops().empty());
        EXPECT_EQ(storedTask(u"t-1"_qs)->title, u"Logo"_qs);
    }
}

TEST_F(TaskEditorTest, MovingToInProgressStartsTheTimerAndStopsTheRunningTask)
{
    Task running = baseTask("t-run", "Running");
    running.status = TaskStatus::inProgress;
    running.activeSince = Instant::fromMillis(1'700'000'000'000);
    running.totalSeconds = 10;
    addTask(running);
    Task waiting = baseTask("t-wait", "Waiting");
    addTask(waiting);
    // Waits until the task list holds both rows, so the save knows which task is running.
    ASSERT_TRUE(waitUntil([&] { return scope().tasks()->hasValue() && scope().tasks()->rows()->size() == 2; }));

    TaskEditor* e = openEditor(waiting, {});
    title(e)->setText(u"Now running"_qs);
    choose(status(e), u"В работе"_qs);
    saveAndWaitClosed(e);

    const auto all = ops();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].type, u"task.update"_qs);
    EXPECT_FALSE(all[0].payload["changes"].contains("status"));
    EXPECT_EQ(all[1].type, u"timer.stop"_qs);
    EXPECT_EQ(all[1].payload["uuid"], "t-run");
    EXPECT_EQ(all[2].type, u"timer.start"_qs);
    EXPECT_EQ(all[2].payload["uuid"], "t-wait");

    const auto now = storedTask(u"t-wait"_qs);
    EXPECT_EQ(now->status, TaskStatus::inProgress);
    EXPECT_TRUE(now->activeSince);
    EXPECT_EQ(now->title, u"Now running"_qs) << "the timer started from the saved copy";
    const auto before = storedTask(u"t-run"_qs);
    EXPECT_EQ(before->status, TaskStatus::todo);
    EXPECT_FALSE(before->activeSince);
    EXPECT_GT(before->totalSeconds, 10);
}

TEST_F(TaskEditorTest, MovingARunningTaskToTodoSendsTheStatusAndStopsItsTimer)
{
    Task running = baseTask("t-run", "Running");
    running.status = TaskStatus::inProgress;
    running.activeSince = Instant::fromMillis(1'700'000'000'000);
    running.totalSeconds = 10;
    addTask(running);
    TaskEditor* e = openEditor(running, {});
    choose(status(e), u"К работе"_qs);
    saveAndWaitClosed(e);
    const auto all = ops();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].payload["changes"]["status"], "todo");
    const auto stored = storedTask(u"t-run"_qs);
    EXPECT_EQ(stored->status, TaskStatus::todo);
    EXPECT_FALSE(stored->activeSince);
    EXPECT_GT(stored->totalSeconds, 10);
}

// Both clicks arrive before the first save ends; only one task is created.
TEST_F(TaskEditorTest, ASecondPressWhileSavingCreatesNothingMore)
{
    TaskEditor* e = openEditor({}, {});
    ASSERT_TRUE(e);
    title(e)->setText(u"Once"_qs);
    auto* save = field<QPushButton>(e, "taskEditorSave");
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    landWrites();
    EXPECT_EQ(opsOfType("task.create").size(), 1u);
}

// With task writes failing, the snack shows the localized error.db text and the dialog stays open
// with the typed title. The stored task is unchanged, and no update is recorded.
TEST_F(TaskEditorTest, ASaveThatFailsShowsTheErrorAndStaysOpen)
{
    setLanguage("en");
    Task t;
    t.uuid = u"t-1"_qs;
    t.title = u"Before"_qs;
    addTask(t);
    TaskEditor* e = openEditor(t, {});
    ASSERT_TRUE(e);
    failTaskWrites();
    title(e)->setText(u"After"_qs);
    QTest::mouseClick(field<QPushButton>(e, "taskEditorSave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    // The database's own words go to the log; the window says in its language that the data was not written.
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("error.db")));
    landWrites();
    EXPECT_EQ(shell.topDialog(), e) << "the dialog stays open with what the user typed";
    EXPECT_EQ(title(e)->text(), u"After"_qs);
    EXPECT_EQ(storedTask(u"t-1"_qs)->title, u"Before"_qs);
    EXPECT_TRUE(opsOfType("task.update").empty());
}

// The save keeps going after the dialog is deleted: the task is created and pushed, every finished
// job completes, and no error appears.
TEST_F(TaskEditorTest, ADialogClosedWhileSavingIsLeftAlone)
{
    TaskEditor* e = openEditor({}, {});
    ASSERT_TRUE(e);
    title(e)->setText(u"Saved anyway"_qs);
    QTest::mouseClick(field<QPushButton>(e, "taskEditorSave"), Qt::LeftButton);
    // Dismissed before the write completes: the dialog is deleted while the save waits.
    shell.dismissTop();
    ASSERT_TRUE(waitUntil([&] { return opsOfType("task.create").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return service().requestCount() > 0; })) << "the save still pushes";
    ASSERT_TRUE(waitUntil([&] { return finished().count() > 0 && finished().running() == 0; }));
    deliverPosted();
    // shell.answers holds one entry, the dismissal; a second one would mean the finished save
    // tried to close the deleted dialog.
    EXPECT_EQ(shell.answers.size(), 1u) << "nothing closes the dialog a second time";
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_TRUE(shell.snacks.isEmpty());
}

// The host must be the active window for key clicks to reach the focused field. Each key sequence
// must close the dialog and create the task exactly once, with a description still equal to notes.
TEST_F(TaskEditorTest, EnterInTheTitleAndCtrlEnterAnywhereSave)
{
    seedClients();
    shell.host()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.host()));
    struct Case
    {
        const char* name;
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Enter in the title", "taskEditorTitle", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter in the title", "taskEditorTitle", Qt::Key_Enter, Qt::KeypadModifier},
        {"Ctrl+Enter in the description", "taskEditorDescription", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+Enter on the urgency", "taskEditorUrgency", Qt::Key_Return, Qt::ControlModifier},
        {"Ctrl+keypad Enter in the title", "taskEditorTitle", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = opsOfType("task.create").size();
        TaskEditor* e = openEditor({}, {});
        ASSERT_TRUE(e);
        title(e)->setText(QString::fromLatin1(c.name));
        description(e)->setPlainText(u"notes"_qs);
        QWidget* target = field<QWidget>(e, c.focus);
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, c.key, c.modifiers);
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        waitUntil([&] { return opsOfType("task.create").size() > before; });
        const auto creates = opsOfType("task.create");
        ASSERT_EQ(creates.size(), before + 1) << "saved exactly once";
        const auto stored = storedTask(QString::fromStdString(creates.back().payload["uuid"].get<std::string>()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title, QString::fromLatin1(c.name));
        EXPECT_EQ(stored->description, u"notes"_qs) << "no line break was typed into the description";
    }
    // Enter alone in the description is a new line, not a save.
    TaskEditor* e = openEditor({}, {});
    title(e)->setText(u"Stays open"_qs);
    description(e)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(description(e), Qt::Key_Return);
    landWrites();
    EXPECT_EQ(shell.topDialog(), e);
    EXPECT_EQ(description(e)->toPlainText(), u"\n"_qs);
}

} // namespace task_editor_test
