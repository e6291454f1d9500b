/*
 * Tests the project code rules and the dialog that lists, adds, edits, recolours and deletes one
 * employer's projects. The free functions normalizeCode, validateCode and ProjectCodeValidator are
 * checked directly against case tables. The dialog tests create employers and projects in the app
 * database, open the manager, and drive its in-place editors with focus, keys, pastes and clicks.
 * Results are read back from the outbox ops the manager queues, from the rows the live list
 * delivers, and from the snacks and error line it shows. A helper adds SQLite triggers to make
 * project writes fail, so the tests can check that typed text survives a failed write.
 */
#include "ui/settings/projects_manager.h"

#include "support/screen_test.h"
#include "l10n/l10n_context.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/style/theme.h"
#include "ui/controls/color_palette.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace wb;
using wb::test::await;
using wb::test::waitUntil;

namespace projects_manager_test {

// The text a payload holds under a key, or "<none>" when it holds none.
std::string field(const SyncOp& op, const char* key)
{
    const auto it = op.payload.find(key);
    if (it == op.payload.end())
        return "<none>";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The change map of an update, as sent.
std::string changes(const SyncOp& op)
{
    const auto it = op.payload.find("changes");
    // The whole "changes" object is dumped, so a test checks exactly which keys an update carried
    // and nothing more.
    return it == op.payload.end() ? std::string("<none>") : it->dump();
}

TEST(ProjectCode, NormalizeTrimsUpperCasesAndKeepsFive)
{
    // Trimming comes before the cut to five, and inner spaces count: "ab cd ef" trims to itself,
    // and its first five characters upper-case to "AB CD".
    const std::pair<const char*, const char*> cases[] = {
        {"ab", "AB"},   {"  web  ", "WEB"}, {"abcdefg", "ABCDE"},  {"", ""},           {"   ", ""},
        {"WeB", "WEB"}, {" a1 ", "A1"},     {"ab cd ef", "AB CD"}, {"\tmix\n", "MIX"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizeCode(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(ProjectCode, ValidateAcceptsEmptyOrTwoToFiveLatinLetters)
{
    // Validation runs on the normalised code: "abcdef" becomes "ABCDE" and passes, while "AB CD"
    // fails on its space. A valid code yields no value; an invalid one yields the key
    // "projects.codeError".
    const std::pair<const char*, bool> cases[] = {
        {"", true},      {"   ", true},    {"ab", true},   {"AB", true},   {"abcde", true},
        {" WEB ", true}, {"abcdef", true}, // normalising keeps the first five
        {"A", false},    {" a ", false},   {"A1", false},  {"AB1", false}, {"AB CD", false},
        {"ÄB", false},   {"ЖЖ", false},    {"A-B", false}, {"12", false},
    };
    for (const auto& [text, valid] : cases) {
        const std::optional<QString> result = validateCode(QString::fromUtf8(text));
        if (valid)
            EXPECT_FALSE(result) << text;
        else
            EXPECT_EQ(result.value_or(QString()), u"projects.codeError"_qs) << text;
    }
}

TEST(ProjectCode, ValidatorKeepsOnlyTheFirstFiveLatinLetters)
{
    struct Case
    {
        const char* input;
        int pos;
        const char* kept;
        int keptPos;
    };
    // The validator always answers Acceptable and repairs the text instead. It drops everything
    // but Latin letters, keeps at most five, and keeps their case. The cursor moves back by the
    // characters removed before it: "A1B" with the cursor at 2 keeps "AB" with the cursor at 1.
    // The emoji in "😀ab" takes two UTF-16 units, hence a starting position of 4.
    const Case cases[] = {
        {"AB12CD", 6, "ABCD", 4}, {"ABCDEFG", 7, "ABCDE", 5}, {"a b", 3, "ab", 2},  {"12", 2, "", 0},
        {"Ωab", 3, "ab", 2},      {"A1B", 2, "AB", 1},        {"web", 1, "web", 1}, {"", 0, "", 0},
        {"😀ab", 4, "ab", 2},      {"ЖAB", 1, "AB", 0},
    };
    ProjectCodeValidator validator;
    for (const Case& c : cases) {
        QString input = QString::fromUtf8(c.input);
        int pos = c.pos;
        EXPECT_EQ(validator.validate(input, pos), QValidator::Acceptable) << c.input;
        EXPECT_EQ(input, QString::fromUtf8(c.kept)) << c.input;
        EXPECT_EQ(pos, c.keptPos) << c.input;
    }
}

// Opens the manager for one employer on a 760×900 host and drives it the way a user would.
class ProjectsManagerTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        test::ScreenTest::SetUp();
        shell.host()->resize(760, 900);
    }

    // Acme with its client uuid; the projects are added by each test.
    Employer acme() { return addEmployer("e-acme", "Acme"); }

    // The window is shown and made active because the in-place editors commit on focus changes.
    // The rows arrive from the live list after opening, hence the wait for the expected count.
    ProjectsManager* openManager(const Employer& employer, qsizetype expectRows)
    {
        m_opening = ProjectsManager::open(scope(), employer);
        auto* manager = shell.topDialogAs<ProjectsManager>();
        EXPECT_TRUE(manager);
        if (!manager)
            return nullptr;
        shell.host()->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.host()));
        EXPECT_TRUE(waitUntil([&] { return manager->rows().size() == expectRows; }))
            << manager->rows().size() << " rows";
        return manager;
    }

    static QStringList names(ProjectsManager* m)
    {
        QStringList out;
        for (ProjectRow* row : m->rows())
            out << row->nameEditor()->text();
        return out;
    }

    // Focuses an in-place editor and replaces its text, as the user would by typing.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        // Select-all plus Delete empties the editor through key events, so the text is replaced as
        // if typed, not set directly.
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void pressEnter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }
    // A press somewhere in the dialog that takes no focus: its title.
    static void pressOutside(ProjectsManager* m) { QTest::mouseClick(m->titleLabel(), Qt::LeftButton); }

    void addThroughTheRow(ProjectsManager* m, const QString& code, const QString& name)
    {
        typeInto(m->addCodeField(), code);
        typeInto(m->addNameField(), name);
        QTest::mouseClick(m->addButton(), Qt::LeftButton);
    }

    // Lets the writes that were started reach the outbox: once a step of the database's worker posted after them
    // has come back and the live list shows what the database holds, a write that is not in the outbox never was.
    void letWritesLand() { settle(); }

    // Makes every later write of a project row fail inside the database, as a full disk would.
    void failProjectWrites(bool fail)
    {
        SqliteConnection db;
        db.open(QString(env.dir.path() + QLatin1Char('/') + QLatin1String(AppDb::kFileName)).toStdString());
        if (fail)
            db.exec("CREATE TRIGGER fail_project_insert BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'disk "
                    "full'); END;"
                    "CREATE TRIGGER fail_project_update BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'disk "
                    "full'); END;");
        else
            db.exec("DROP TRIGGER fail_project_insert; DROP TRIGGER fail_project_update;");
    }

    // The task returned by open(); the close test waits for it to become ready.
    QCoro::Task<> m_opening;
};

// Only Acme's two projects are listed. Beta's project and the project with no employer are left
// out. App comes before Website even though Website was added first.
TEST_F(ProjectsManagerTest, ListsOnlyTheClientsProjectsInTheListsOrder)
{
    setLanguage("en");
    const Employer e = acme();
    addEmployer("e-beta", "Beta");
    addProject("p-2", "e-acme", "Website", "WEB");
    addProject("p-1", "e-acme", "App", "");
    addProject("p-3", "e-beta", "Beta site", "BS");
    addProject("p-4", nullptr, "Loose", "");
    // Waits until the live lists hold the two employers and four projects, so the manager opens on
    // complete data.
    waitForLists(2, 4);

    ProjectsManager* m = openManager(e, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->titleLabel()->text(), u"Projects · Acme"_qs);
    EXPECT_EQ(names(m), (QStringList{u"App"_qs, u"Website"_qs}));
    EXPECT_EQ(m->rows()[1]->codeEditor()->text(), u"WEB"_qs);
    EXPECT_TRUE(m->rows()[0]->codeEditor()->text().isEmpty());
    EXPECT_FALSE(m->emptyLabel()->isVisible());
    EXPECT_EQ(m->rows()[0]->colorSquare()->toolTip(), u"Change color"_qs);
    EXPECT_LE(m->bodyWidget()->width(), ProjectsManager::kBodyWidth);

    // The title and texts follow the language while the dialog is open.
    setLanguage("ru");
    EXPECT_EQ(m->titleLabel()->text(), u"Проекты · Acme"_qs);
    EXPECT_EQ(m->addNameField()->placeholderText(), u"Название проекта"_qs);
    EXPECT_EQ(m->addCodeField()->placeholderText(), u"CODE"_qs);
    EXPECT_EQ(m->rows()[0]->colorSquare()->toolTip(), u"Изменить цвет"_qs);
}

TEST_F(ProjectsManagerTest, WithoutProjectsShowsTheMutedEmptyText)
{
    setLanguage("en");
    const Employer e = acme();
    addProject("p-3", "e-other", "Not ours", "");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    ASSERT_TRUE(waitUntil([&] { return m->emptyLabel()->isVisible(); }));
    EXPECT_EQ(m->emptyLabel()->text(), u"No projects yet."_qs);
    // The empty text is muted by its stylesheet carrying the theme's textMuted colour.
    EXPECT_TRUE(m->emptyLabel()->styleSheet().contains(wb::wb().textMuted.name()))
        << m->emptyLabel()->styleSheet().toStdString();
}

TEST_F(ProjectsManagerTest, AddingWithLowerCaseCodeCreatesTheUpperCaseCodeAndResetsTheRow)
{
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);

    // Picks a swatch before adding; the create must carry this colour, and the add row returns to
    // the slate default #64748b afterwards.
    QTest::mouseClick(m->palette()->swatch(u"#10b981"_qs), Qt::LeftButton);
    EXPECT_EQ(m->chosenColor(), u"#10b981"_qs);
    EXPECT_TRUE(m->palette()->swatch(u"#10b981"_qs)->isChosen());
    EXPECT_FALSE(m->palette()->swatch(u"#64748b"_qs)->isChosen());

    addThroughTheRow(m, u"ab"_qs, u"  Website  "_qs);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.create").size() == 1; }));
    const SyncOp op = opsOfType("project.create")[0];
    // "ab" is sent as "AB"; the name is trimmed and the employer is referenced by its uuid.
    EXPECT_EQ(field(op, "code"), "AB");
    EXPECT_EQ(field(op, "name"), "Website");
    EXPECT_EQ(field(op, "color"), "#10b981");
    EXPECT_EQ(field(op, "employer_uuid"), "e-acme");

    ASSERT_TRUE(waitUntil([&] { return m->rows().size() == 1; }));
    EXPECT_EQ(m->rows()[0]->nameEditor()->text(), u"Website"_qs);
    // The row is reset once the write and the push that follows it are done.
    ASSERT_TRUE(waitUntil([&] { return m->addNameField()->text().isEmpty(); }));
    EXPECT_EQ(m->rows()[0]->codeEditor()->text(), u"AB"_qs);
    EXPECT_TRUE(m->addCodeField()->text().isEmpty());
    EXPECT_TRUE(m->addNameField()->text().isEmpty());
    EXPECT_EQ(m->chosenColor(), u"#64748b"_qs);
    EXPECT_TRUE(m->palette()->swatch(u"#64748b"_qs)->isChosen());
    EXPECT_FALSE(m->palette()->swatch(u"#10b981"_qs)->isChosen());
    EXPECT_FALSE(m->addError());
    EXPECT_FALSE(m->errorLabel()->isVisible());
    EXPECT_FALSE(m->emptyLabel()->isVisible());
}

TEST_F(ProjectsManagerTest, AnEmptyCodeIsAcceptedAndStoresAnEmptyCode)
{
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    addThroughTheRow(m, QString(), u"No code"_qs);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.create").size() == 1; }));
    // An empty code is valid; the project is stored with an empty code and the default colour.
    EXPECT_EQ(field(opsOfType("project.create")[0], "code"), "");
    const auto stored = await(scope().db().allProjects());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].code.isEmpty());
    EXPECT_EQ(stored[0].name, u"No code"_qs);
    EXPECT_EQ(stored[0].color, u"#64748b"_qs);
}

TEST_F(ProjectsManagerTest, AOneLetterCodeIsRefusedWithTheErrorLineAndTheFieldsKept)
{
    setLanguage("en");
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    // "A" has one letter and fails the 2–5 letter rule, so nothing is created and the add row
    // keeps both fields.
    addThroughTheRow(m, u"A"_qs, u"Website"_qs);
    letWritesLand();
    EXPECT_TRUE(opsOfType("project.create").empty());
    EXPECT_EQ(m->addError().value_or(QString()), u"projects.codeError"_qs);
    EXPECT_TRUE(m->errorLabel()->isVisible());
    EXPECT_EQ(m->errorLabel()->text(), u"Code: 2–5 Latin letters (A–Z)"_qs);
    EXPECT_TRUE(m->errorLabel()->styleSheet().contains(wb::wb().danger.name()));
    EXPECT_EQ(m->addCodeField()->text(), u"A"_qs);
    EXPECT_EQ(m->addNameField()->text(), u"Website"_qs);
    EXPECT_TRUE(shell.snacks.isEmpty());

    // The line follows the language while shown, and any change of the code clears it.
    setLanguage("ru");
    EXPECT_EQ(m->errorLabel()->text(), u"Код: 2–5 латинских букв (A–Z)"_qs);
    // Appending a letter is enough to clear the error line, even though "AB" is typed without any
    // new check.
    QTest::keyClick(m->addCodeField(), Qt::Key_B);
    EXPECT_FALSE(m->addError());
    EXPECT_FALSE(m->errorLabel()->isVisible());
}

TEST_F(ProjectsManagerTest, ABlankNameAddsNothingAndChecksNoCode)
{
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    // With a blank name the add is dropped before the code is checked, so the invalid "A" raises
    // no error line.
    addThroughTheRow(m, u"A"_qs, u"    "_qs);
    letWritesLand();
    EXPECT_TRUE(ops().empty());
    EXPECT_FALSE(m->addError());
    EXPECT_FALSE(m->errorLabel()->isVisible());
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ProjectsManagerTest, EnterInTheAddRowDoesNothing)
{
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    typeInto(m->addCodeField(), u"web"_qs);
    typeInto(m->addNameField(), u"Website"_qs);
    // Return in either add field neither adds nor closes the dialog.
    pressEnter(m->addNameField());
    pressEnter(m->addCodeField());
    letWritesLand();
    EXPECT_TRUE(ops().empty());
    EXPECT_EQ(m->addNameField()->text(), u"Website"_qs);
    EXPECT_EQ(shell.dialogs().size(), 1u);
}

TEST_F(ProjectsManagerTest, CodeFieldsTakeOnlyTheFirstFiveLatinLettersOfAPaste)
{
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);

    const std::pair<const char*, const char*> cases[] = {
        {"ABCDEF", "ABCDE"}, {"ABCDEFG", "ABCDE"}, {"AB12CD", "ABCD"}, {"a b c", "abc"}, {"12 34", ""},
    };
    // The same validator guards the add row's code field and each row's code editor.
    for (QLineEdit* edit : {m->addCodeField(), static_cast<QLineEdit*>(m->rows()[0]->codeEditor())}) {
        for (const auto& [pasted, kept] : cases) {
            edit->setFocus(Qt::MouseFocusReason);
            edit->clear();
            QApplication::clipboard()->setText(QString::fromUtf8(pasted));
            edit->paste();
            EXPECT_EQ(edit->text(), QString::fromUtf8(kept)) << edit->objectName().toStdString() << " " << pasted;
            // Typed characters past the fifth letter or not letters at all do not get in either.
            QTest::keyClicks(edit, u"1 Z"_qs);
            EXPECT_EQ(edit->text(), QString(QString::fromUtf8(kept) + u"Z"_qs).left(5)) << pasted;
        }
    }
}

TEST_F(ProjectsManagerTest, RenameCommitsTheTrimmedTextOnceAndIgnoresBlanksAndTheSameName)
{
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);
    NameInline* name = m->rows()[0]->nameEditor();
    EXPECT_FALSE(name->hasFrame());
    EXPECT_EQ(name->placeholderText(), u"Название проекта"_qs);

    // Blanks and the same name after trimming send nothing and keep the name, on Enter and on a press outside.
    for (const char* text : {"   ", "  Website  ", "Website"}) {
        // Each text is committed once with Enter and once with a press outside. "  Website  "
        // trims to the current name, so it counts as unchanged.
        typeInto(name, QString::fromUtf8(text));
        pressEnter(name);
        typeInto(name, QString::fromUtf8(text));
        pressOutside(m);
    }
    letWritesLand();
    EXPECT_TRUE(opsOfType("project.update").empty());
    EXPECT_EQ(await(scope().db().allProjects())[0].name, u"Website"_qs);
    EXPECT_TRUE(shell.snacks.isEmpty());

    // A new name goes once, though Enter and a press outside both commit it before the list delivers it.
    typeInto(name, u"  Web site  "_qs);
    // Both commits happen before the list redelivers the row; the second must see the name as
    // already sent rather than queue a second update.
    pressEnter(name);
    pressOutside(m);
    ASSERT_TRUE(waitUntil([&] { return m->rows()[0]->project().name == u"Web site"_qs; }));
    ASSERT_TRUE(waitUntil([&] { return name->text() == u"Web site"_qs; }));
    letWritesLand();
    const auto updates = opsOfType("project.update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(field(updates[0], "uuid"), "p-1");
    EXPECT_EQ(changes(updates[0]), R"({"name":"Web site"})");
}

TEST_F(ProjectsManagerTest, APressOutsideCommitsTheFocusedName)
{
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);
    typeInto(m->rows()[0]->nameEditor(), u"Shop"_qs);
    // A press on a control that takes the focus counts too.
    QTest::mouseClick(m->addNameField(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.update").size() == 1; }));
    EXPECT_EQ(changes(opsOfType("project.update")[0]), R"({"name":"Shop"})");
}

TEST_F(ProjectsManagerTest, CodeCommitsFollowTheCodeRules)
{
    setLanguage("en");
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);
    CodeInline* code = m->rows()[0]->codeEditor();
    // Code editors have a fixed width of CodeInline::kWidth and no frame, like the name editors.
    EXPECT_EQ(code->width(), CodeInline::kWidth);
    EXPECT_FALSE(code->hasFrame());

    // The same letters in lower case send nothing, and the field keeps them as typed, also through later
    // deliveries of the list.
    typeInto(code, u"web"_qs);
    // "web" normalises to the current "WEB", so nothing is sent. Adding p-0 forces a new delivery
    // of the list, which still must not overwrite the lower-case text.
    pressEnter(code);
    addProject("p-0", "e-acme", "Aaa", "");
    ASSERT_TRUE(waitUntil([&] { return m->rows().size() == 2; }));
    letWritesLand();
    EXPECT_TRUE(opsOfType("project.update").empty());
    EXPECT_EQ(code->text(), u"web"_qs);
    EXPECT_TRUE(shell.snacks.isEmpty());

    // One letter: the message, the project keeps its code and the field the typed text.
    typeInto(code, u"a"_qs);
    // An invalid code in a row is reported by a snack, not by the add row's error line; the stored
    // code stays "WEB".
    pressEnter(code);
    ASSERT_EQ(shell.snacks, QStringList{u"Code: 2–5 Latin letters (A–Z)"_qs});
    letWritesLand();
    EXPECT_TRUE(opsOfType("project.update").empty());
    EXPECT_EQ(code->text(), u"a"_qs);
    EXPECT_EQ(m->row(u"p-1"_qs)->project().code, u"WEB"_qs);

    // Lower case is saved upper-cased and shown so once the list delivers it.
    typeInto(code, u"shop"_qs);
    // "shop" is sent as "SHOP", and the editor shows the upper-case form only after the list
    // delivers the update.
    pressEnter(code);
    ASSERT_TRUE(waitUntil([&] { return code->text() == u"SHOP"_qs; }));
    ASSERT_EQ(opsOfType("project.update").size(), 1u);
    EXPECT_EQ(changes(opsOfType("project.update")[0]), R"({"code":"SHOP"})");

    // Emptied: valid, removes the code.
    typeInto(code, QString());
    // An emptied code is valid and is sent as "", which removes the code.
    pressOutside(m);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.update").size() == 2; }));
    EXPECT_EQ(changes(opsOfType("project.update")[1]), R"({"code":""})");
    ASSERT_TRUE(waitUntil([&] { return m->row(u"p-1"_qs)->project().code.isEmpty(); }));
    for (const Project& p : await(scope().db().allProjects())) {
        if (p.uuid == u"p-1"_qs) {
            EXPECT_TRUE(p.code.isEmpty());
        }
    }
}

TEST_F(ProjectsManagerTest, TheColourDialogSendsOnlyAnotherColour)
{
    setLanguage("en");
    const Employer e = acme();
    await(store().createProject(u"Website"_qs, u"#0ea5e9"_qs, e.uuid, u"WEB"_qs));
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);
    // Counts the ops already queued, including the create from createProject, so each answer below
    // can be checked for adding nothing.
    const auto creates = ops().size();

    enum class Answer
    {
        current,
        cancel,
        dismiss,
        other
    };
    // The picker opens four times. Re-choosing the current colour, Cancel and dismissal must each
    // send nothing; only a different swatch sends an update.
    for (Answer answer : {Answer::current, Answer::cancel, Answer::dismiss, Answer::other}) {
        QTest::mouseClick(m->rows()[0]->colorSquare(), Qt::LeftButton);
        auto* picker = shell.topDialogAs<ProjectColorDialog>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->titleLabel()->text(), u"Color"_qs);
        const auto swatches = picker->palette()->swatches();
        // The picker shows six swatches at least 36 wide, with only the project's current colour
        // marked chosen.
        ASSERT_EQ(swatches.size(), 6);
        for (ColorSwatch* s : swatches) {
            EXPECT_GE(s->sizeHint().width(), 36);
            EXPECT_EQ(s->isChosen(), s->color() == u"#0ea5e9"_qs) << s->color().toStdString();
        }
        auto* cancel = picker->findChild<QPushButton*>(u"projectColorCancel"_qs);
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), u"Cancel"_qs);
        switch (answer) {
        case Answer::current:
            QTest::mouseClick(picker->palette()->swatch(u"#0ea5e9"_qs), Qt::LeftButton);
            break;
        case Answer::cancel:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case Answer::dismiss:
            shell.dismissTop();
            break;
        case Answer::other:
            QTest::mouseClick(picker->palette()->swatch(u"#ef4444"_qs), Qt::LeftButton);
            break;
        }
        // Each answer closes the picker and returns to the manager before its ops are checked.
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == m; }));
        letWritesLand();
        if (answer != Answer::other) {
            EXPECT_EQ(ops().size(), creates);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.update").size() == 1; }));
    const SyncOp op = opsOfType("project.update")[0];
    EXPECT_EQ(changes(op), R"({"color":"#ef4444"})");
    ASSERT_TRUE(waitUntil([&] { return m->rows()[0]->colorSquare()->color() == u"#ef4444"_qs; }));
}

TEST_F(ProjectsManagerTest, DeleteAsksWithTheProjectsNameAndOnlyYesDeletes)
{
    setLanguage("en");
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);

    // The confirmation quotes the project's name. Every answer other than yes leaves the row and
    // queues nothing; only yes deletes, sending one delete for p-1.
    for (ConfirmAnswer answer : kConfirmAnswers) {
        QTest::mouseClick(m->rows()[0]->deleteButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(
            answerDeleteConfirm(u"Delete project “Website”? Its tasks will stay, without a project."_qs, answer));
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == m; }));
        letWritesLand();
        if (answer != ConfirmAnswer::yes) {
            EXPECT_TRUE(ops().empty());
            EXPECT_EQ(m->rows().size(), 1);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return m->rows().isEmpty(); }));
    EXPECT_TRUE(m->emptyLabel()->isVisible());
    ASSERT_EQ(opsOfType("project.delete").size(), 1u);
    EXPECT_EQ(field(opsOfType("project.delete")[0], "uuid"), "p-1");
}

TEST_F(ProjectsManagerTest, ChangesFromElsewhereShowAtOnceAndTypedTextSurvives)
{
    const Employer e = acme();
    addProject("p-1", "e-acme", "Mobile", "MOB");
    addProject("p-2", "e-acme", "Website", "WEB");
    waitForLists(1, 2);
    ProjectsManager* m = openManager(e, 2);
    ASSERT_TRUE(m);

    // The editor object is held across the deliveries below: the row being edited must keep the
    // same widget, its focus and the typed text.
    NameInline* website = m->row(u"p-2"_qs)->nameEditor();
    typeInto(website, u"Webs"_qs);
    ASSERT_TRUE(website->hasFocus());

    // A project added elsewhere lands in the list's place, ahead of the row being edited.
    addProject("p-0", "e-acme", "Analytics", "AN");
    ASSERT_TRUE(waitUntil([&] { return m->rows().size() == 3; }));
    // "Analytics" lands first and the edited row shows its typed "Webs", while ordering still
    // follows the stored names.
    EXPECT_EQ(names(m), (QStringList{u"Analytics"_qs, u"Mobile"_qs, u"Webs"_qs}));
    EXPECT_EQ(m->row(u"p-2"_qs)->nameEditor(), website);
    EXPECT_EQ(website->text(), u"Webs"_qs);
    EXPECT_TRUE(website->hasFocus());

    // A rename elsewhere of another row shows at once; it moves that row to its new place.
    Project mobile = m->row(u"p-1"_qs)->project();
    mobile.name = u"Zeta app"_qs;
    // Written straight to the database, bypassing the manager; the list delivers it, and "Zeta
    // app" moves to the end.
    await(scope().db().upsertProject(mobile));
    ASSERT_TRUE(waitUntil([&] {
        return names(m) == QStringList({u"Analytics"_qs, u"Webs"_qs, u"Zeta app"_qs});
    })) << names(m).join(u", "_qs).toStdString();
    EXPECT_EQ(website->text(), u"Webs"_qs);
    EXPECT_TRUE(website->hasFocus());

    // The edited row's own value changing elsewhere replaces what was typed.
    Project site = m->row(u"p-2"_qs)->project();
    site.name = u"Site"_qs;
    site.code = u"SITE"_qs;
    await(scope().db().upsertProject(site));
    // A change to the edited row's own project replaces the typed text in both of its editors.
    ASSERT_TRUE(waitUntil([&] { return website->text() == u"Site"_qs; }));
    EXPECT_EQ(m->row(u"p-2"_qs)->codeEditor()->text(), u"SITE"_qs);

    // Deleted elsewhere: the row goes.
    Project gone = m->row(u"p-0"_qs)->project();
    // Setting deletedAt marks the project deleted, and the live list then drops its row.
    gone.deletedAt = Instant::fromMillis(1'700'000'000'000);
    await(scope().db().upsertProject(gone));
    ASSERT_TRUE(waitUntil([&] { return m->rows().size() == 2; }));
    EXPECT_FALSE(m->row(u"p-0"_qs));
    // None of these outside changes made the manager queue an update of its own.
    EXPECT_TRUE(opsOfType("project.update").empty());
}

TEST_F(ProjectsManagerTest, AFailedWriteShowsTheErrorAndKeepsWhatWasTyped)
{
    setLanguage("en");
    const Employer e = acme();
    addProject("p-1", "e-acme", "Website", "WEB");
    waitForLists(1, 1);
    ProjectsManager* m = openManager(e, 1);
    ASSERT_TRUE(m);
    // From here every insert or update of a project aborts inside the database.
    failProjectWrites(true);

    addThroughTheRow(m, u"new"_qs, u"Shop"_qs);
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 1; }));
    // The database's own words go to the log; the window says in its language that the data was not written.
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("error.db")));
    EXPECT_EQ(m->addCodeField()->text(), u"new"_qs);
    EXPECT_EQ(m->addNameField()->text(), u"Shop"_qs);

    NameInline* name = m->rows()[0]->nameEditor();
    typeInto(name, u"Web site"_qs);
    pressEnter(name);
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 2; }));
    letWritesLand();
    EXPECT_EQ(name->text(), u"Web site"_qs);
    // After the failed rename the row still holds the stored name while the editor keeps the typed
    // one. Nothing reached the outbox.
    EXPECT_EQ(m->rows()[0]->project().name, u"Website"_qs) << "the row does not hold a name that was never written";
    EXPECT_TRUE(ops().empty());

    // Once writes work again the same commit goes through: nothing was taken as sent.
    failProjectWrites(false);
    // With writes working again, Enter on the unchanged text commits it, which shows the failed
    // attempt was not recorded as sent.
    pressEnter(name);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.update").size() == 1; }));
    EXPECT_EQ(changes(opsOfType("project.update")[0]), R"({"name":"Web site"})");
    // The add fields still hold "new" and "Shop" from the failed add, so one click creates the
    // project with code "NEW".
    QTest::mouseClick(m->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.create").size() == 1; }));
    EXPECT_EQ(field(opsOfType("project.create")[0], "code"), "NEW");
}

TEST_F(ProjectsManagerTest, CloseEndsTheDialogAndWorkStillRunningLeavesItAlone)
{
    setLanguage("en");
    const Employer e = acme();
    waitForLists(1, 0);
    ProjectsManager* m = openManager(e, 0);
    ASSERT_TRUE(m);
    auto* close = m->findChild<QPushButton*>(u"projectsClose"_qs);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), u"Close"_qs);

    addThroughTheRow(m, u"ab"_qs, u"Website"_qs);
    // Close is pressed straight after Add, before the create has been written.
    QTest::mouseClick(close, Qt::LeftButton);
    // The dialog closes at once, without waiting for the write.
    EXPECT_TRUE(shell.dialogs().empty());
    ASSERT_TRUE(waitUntil([&] { return m_opening.isReady(); }));
    // The write the user asked for before closing is kept.
    ASSERT_TRUE(waitUntil([&] { return opsOfType("project.create").size() == 1; }));
    // The action is done once its push has come back too.
    letWritesLand();
    ASSERT_TRUE(waitUntil([&] { return finished().running() == 0; }));
    deliverPosted();
    // The write started before closing still completes, and no snack is raised afterwards.
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ProjectsManagerTest, LongNamesEmojiRtlAndBadColoursKeepTheLayout)
{
    const Employer e = acme();
    const QByteArray longName = QByteArray(500, 'W');
    // A 500-character name, emoji, an Arabic right-to-left name, and a colour stored as "red",
    // which the check below expects to be drawn as kFallbackSlate.
    addProject("p-1", "e-acme", longName.constData(), "LONG");
    addProject("p-2", "e-acme", "Проект 🚀🎨 ✨", "");
    addProject("p-3", "e-acme", "مشروع الموقع", "");
    Project odd = addProject("p-4", "e-acme", "Odd colour", "");
    odd.color = u"red"_qs;
    await(scope().db().upsertProject(odd));
    waitForLists(1, 4);
    ProjectsManager* m = openManager(e, 4);
    ASSERT_TRUE(m);
    deliverPosted();

    // Right edge of the scroll area in the manager's coordinates; no row's delete button may reach
    // past it.
    const int bodyRight = m->scrollArea()->mapTo(m, QPoint(m->scrollArea()->width(), 0)).x();
    for (ProjectRow* row : m->rows()) {
        const int right = row->deleteButton()->mapTo(m, QPoint(row->deleteButton()->width(), 0)).x();
        EXPECT_LE(right, bodyRight) << row->project().uuid.toStdString();
        EXPECT_TRUE(row->deleteButton()->isVisible());
        EXPECT_GE(row->nameEditor()->width(), 100);
    }
    EXPECT_EQ(m->row(u"p-1"_qs)->nameEditor()->text().size(), 500);
    EXPECT_LE(m->width(), ProjectsManager::kBodyWidth + 100);

    ProjectColorSquare* square = m->row(u"p-4"_qs)->colorSquare();
    // Samples the centre pixel of the colour square drawn for p-4's stored colour "red", which
    // must be the fallback slate.
    const QImage image = square->grab().toImage();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(centre.rgb(), QColor::fromRgba(kFallbackSlate).rgb()) << centre.name().toStdString();
}

} // namespace projects_manager_test
