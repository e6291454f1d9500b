/*
 * Tests the settings page, which lists clients in rows where the name, rate and colour can be
 * edited, offers a form to add a client, and opens the projects, report-links and requisites
 * dialogs. The fixture writes clients straight into the database, opens the page as its own
 * window, and reads back the "employer.update" and "employer.create" operations queued by edits. A
 * later change queued for the same client serves as an end marker: once it appears, every change
 * sent before it is in the queue. SQLite triggers force every client write to fail for the error
 * paths. A second fixture uses a server that accepts pushes and checks the bytes sent to /sync.
 */
#include "ui/settings/settings_page.h"

#include "data/sync_engine.h"

#include "ui/kit/error_text.h"

#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "l10n/l10n_context.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/kit/status_view.h"
#include "ui/kit/tab_order.h"
#include "ui/settings/projects_manager.h"
#include "ui/settings/report_links_dialog.h"
#include "ui/controls/color_palette.h"
#include "ui/controls/prefs_controls.h"
#include "ui/controls/wb_icon_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <optional>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::waitUntil;

namespace settings_page_test {

// Fixture shared by every test of the page; it seeds clients, opens the page and reads the queued
// changes.
class SettingsPageTest : public test::ScreenTest
{
protected:
    // With the default server refusing pushes, queued operations stay in the queue where opsOfType
    // and changesOf can read them; the sync fixture below waits for that queue to empty once its
    // pushes succeed.
    explicit SettingsPageTest(Server server = Server::refusesPushes) : ScreenTest(server) {}

    // The page as its own window, shown and active, once the list holds `expectRows` clients.
    std::unique_ptr<SettingsPage> openPage(size_t expectRows, QSize size = {900, 900})
    {
        auto page = std::make_unique<SettingsPage>(scope());
        page->resize(size);
        page->show();
        // EXPECT rather than ASSERT: gtest's fatal assertions can only be used in functions
        // returning void, and this one returns the page.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        EXPECT_TRUE(waitForRows(*page, expectRows));
        return page;
    }
    bool waitForRows(SettingsPage& page, size_t n)
    {
        // All four must hold together: the store has loaded and holds n clients, and the page has
        // caught up with n row widgets and left its loading or error state. Checking the store
        // alone would pass before the page has rebuilt its rows.
        return waitUntil([&] {
            return scope().employers()->hasValue() && scope().employers()->rows()->size() == n &&
                   static_cast<size_t>(page.rows().size()) == n && page.body()->state() == StatusView::State::content;
        });
    }

    // A client as synchronisation would bring it, with a rate and a colour.
    Employer synced(const char* uuid, const char* name, double rate, std::optional<std::int64_t> id = {},
                    const char* color = "#ef4444")
    {
        // Writes straight through the database rather than through the store, so the seeding
        // itself queues no sync operation and later counts of operations see only what the page
        // sent.
        Employer e;
        e.uuid = QString::fromLatin1(uuid);
        e.id = id;
        e.name = QString::fromUtf8(name);
        e.hourlyRate = rate;
        e.color = QString::fromLatin1(color);
        await(scope().db().upsertEmployer(e));
        return e;
    }

    // The changes queued for one client, oldest first.
    std::vector<Json> changesOf(const QString& uuid)
    {
        std::vector<Json> found;
        // Keeps only the updates whose payload names this uuid and returns each one's "changes"
        // object, which holds just the fields that operation altered.
        for (const SyncOp& op : opsOfType("employer.update")) {
            if (op.payload.value("uuid", std::string()) == uuid.toStdString())
                found.push_back(op.payload["changes"]);
        }
        return found;
    }
    // Waits until the last queued change of a client carries this name: what came before it is all there is.
    bool waitForNameSent(const QString& uuid, const QString& name)
    {
        return waitUntil([&] {
            const auto changes = changesOf(uuid);
            // An empty queue counts as not yet sent. Comparing only the last entry lets a test use
            // a rename as the marker that ends a sequence of edits.
            return !changes.empty() && changes.back().value("name", std::string()) == name.toStdString();
        });
    }

    // Makes every later write of a client row fail inside the database.
    void failEmployerWrites()
    {
        SqliteConnection db;
        // A second connection to the same database file. Triggers are stored in the file, so the
        // app's own connection also hits them on its next write.
        db.open(QString(env.dir.path() + QLatin1Char('/') + QLatin1String(AppDb::kFileName)).toStdString());
        // Both INSERT and UPDATE are blocked because an upsert may take either path. RAISE(ABORT)
        // rolls the statement back with the message 'disk full'.
        db.exec("CREATE TRIGGER fail_employer_insert BEFORE INSERT ON employers BEGIN SELECT RAISE(ABORT, 'disk "
                "full'); END;"
                "CREATE TRIGGER fail_employer_update BEFORE UPDATE ON employers BEGIN SELECT RAISE(ABORT, 'disk "
                "full'); END;");
    }
    void healEmployerWrites()
    {
        SqliteConnection db;
        db.open(QString(env.dir.path() + QLatin1Char('/') + QLatin1String(AppDb::kFileName)).toStdString());
        // DROP TRIGGER without IF EXISTS fails when the trigger is absent, so this must only
        // follow failEmployerWrites.
        db.exec("DROP TRIGGER fail_employer_insert; DROP TRIGGER fail_employer_update;");
    }

    static void typeInto(QLineEdit* field, const QString& text)
    {
        // Focus first, then select everything, so the keys replace the field's whole text instead
        // of appending to it.
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        // Only printable ASCII (0x20 to 0x7e) is typed as key clicks. For example, "12,5"
        // qualifies, while "Студия" or an emoji goes through insert, which also replaces the
        // selection.
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() >= 0x20 && ch.unicode() < 0x7f;
        // Empty text: one Backspace deletes the selected old text and leaves the field empty.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else if (ascii)
            QTest::keyClicks(field, text);
        else
            field->insert(text); // key events carry only ASCII here; the field takes the rest as input would
    }
    // Return is the commit key of the row fields; the add-form tests also use it to show that
    // Enter alone adds nothing.
    static void enter(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Return); }
};

TEST_F(SettingsPageTest, ShowsTheSectionsAndOneFilledRowPerClientInListOrder)
{
    setLanguage("en");
    // Seeded as "Beta Foods" before "Acme Studio", yet row 0 must be Acme, so the row order
    // follows the names and not the order of insertion.
    synced("e-b", "Beta Foods", 0, std::nullopt, "#22c55e");
    synced("e-a", "Acme Studio", 1500, 5, "#ef4444");
    auto page = openPage(2);

    EXPECT_EQ(page->findChild<QLabel*>(u"settingsHeading"_qs)->text(), u"Settings"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"settingsInterfaceTitle"_qs)->text(), u"INTERFACE"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"settingsClientsTitle"_qs)->text(), u"CLIENTS"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"settingsAddHeading"_qs)->text(), u"Add client"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"settingsAddHeading"_qs)->font().weight(), QFont::DemiBold);
    ASSERT_TRUE(page->prefsControls());
    EXPECT_FALSE(page->prefsControls()->isCompact());
    EXPECT_FALSE(page->emptyLabel()->isVisible());

    const auto rows = page->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->nameField()->text(), u"Acme Studio"_qs);
    // Rates are shown with two decimals: 1500 reads "1500.00" and 0 reads "0.00".
    EXPECT_EQ(rows[0]->rateField()->text(), u"1500.00"_qs);
    EXPECT_EQ(rows[1]->nameField()->text(), u"Beta Foods"_qs);
    EXPECT_EQ(rows[1]->rateField()->text(), u"0.00"_qs);
    EXPECT_EQ(rows[0]->square()->color(), QColor(u"#ef4444"_qs));
    // Exactly one swatch is marked, the one whose colour equals the client's colour. Streaming the
    // colour names the swatch that failed.
    for (ColorSwatch* swatch : rows[0]->palette()->swatches())
        EXPECT_EQ(swatch->isChosen(), swatch->color() == u"#ef4444"_qs) << swatch->color().toStdString();
    EXPECT_EQ(rows[0]->palette()->swatches().size(), 8);

    struct Tip
    {
        WbIconButton* button;
        const char* text;
    };
    // Each of the four icon buttons of a row and the tooltip it must carry in English.
    for (const Tip& tip : {Tip{rows[0]->projectsButton(), "Projects"}, Tip{rows[0]->linksButton(), "Report links"},
                           Tip{rows[0]->requisitesButton(), "Details"}, Tip{rows[0]->deleteButton(), "Delete"}})
        EXPECT_EQ(tip.button->toolTip(), QString::fromLatin1(tip.text));
    // The name takes three parts of the room the two fields share, the rate two.
    const double ratio = double(rows[0]->nameField()->width()) / rows[0]->rateField()->width();
    // Three parts to two gives 3 / 2 = 1.5; a tolerance of 0.1 absorbs pixel rounding of the two
    // widths.
    EXPECT_NEAR(ratio, 1.5, 0.1);

    // The tooltips follow the language.
    setLanguage("ru");
    // After the switch to Russian, the expected texts come from the translation lookup rather than
    // literals; the section title is expected in capitals.
    EXPECT_EQ(rows[0]->projectsButton()->toolTip(), L10nContext::instance().t(u"filter.projects"_qs));
    EXPECT_EQ(page->findChild<QLabel*>(u"settingsClientsTitle"_qs)->text(),
              L10nContext::instance().t(u"employers.title"_qs).toUpper());
}

TEST_F(SettingsPageTest, TheColumnKeepsItsWidthInAWideWindowAndLongTextsDoNotWidenIt)
{
    // A 500-character name, one with emoji and Cyrillic, and one in Arabic script: none of them
    // may stretch the column past its maximum.
    const QString longName = QString(500, QLatin1Char('W'));
    synced("e-long", longName.toUtf8().constData(), 10);
    synced("e-emoji", "Café 🎨🚀 Студия", 10);
    synced("e-rtl", "شركة الأمل للتصميم", 10);
    auto page = openPage(3, {1600, 900});
    auto* column = page->findChild<QWidget*>(u"settingsColumn"_qs);
    ASSERT_TRUE(column);
    EXPECT_LE(column->width(), SettingsPage::kMaxWidth);
    // Within one pixel of kMaxWidth, which allows for layout rounding.
    EXPECT_GE(column->width(), SettingsPage::kMaxWidth - 1);
    const int centre = column->mapTo(page.get(), QPoint(column->width() / 2, 0)).x();
    // The window is 1600 wide, so a centred column has its middle near x = 800. Twelve pixels of
    // slack allow for frame and scroll-bar space.
    EXPECT_NEAR(centre, 800, 12);
    for (EmployerRow* row : page->rows()) {
        EXPECT_LE(row->width(), SettingsPage::kMaxWidth);
        EXPECT_LE(row->deleteButton()->geometry().right(), row->width()) << "the buttons stay inside the card";
    }
    // The row shows the whole 500-character name and does not clip it.
    EXPECT_EQ(page->rowOf(u"e-long"_qs)->nameField()->text(), longName);

    // Narrow: the rows still fit the window, the palette wraps.
    page->resize(420, 900);
    ASSERT_TRUE(waitUntil([&] { return column->width() <= 420; }));
    for (EmployerRow* row : page->rows()) {
        // The result is not asserted here; the EXPECT on the next line reports a row that never
        // shrank.
        waitUntil([&] { return row->width() <= 420; });
        EXPECT_LE(row->width(), 420);
        EXPECT_LE(row->deleteButton()->geometry().right(), row->width());
    }
}

TEST_F(SettingsPageTest, WithoutClientsTheEmptyTextStandsBetweenTheTitleAndTheAddForm)
{
    setLanguage("en");
    auto page = openPage(0);
    auto* empty = page->emptyLabel();
    // Waited for because the label may become visible only after the empty list has been laid out.
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));
    EXPECT_EQ(empty->text(), u"Nothing here yet. Add your first client."_qs);
    EXPECT_TRUE(empty->alignment() & Qt::AlignHCenter);
    auto* title = page->findChild<QLabel*>(u"settingsClientsTitle"_qs);
    auto* heading = page->findChild<QLabel*>(u"settingsAddHeading"_qs);
    const auto y = [&](QWidget* w) { return w->mapTo(page.get(), QPoint(0, 0)).y(); };
    // Compared in page coordinates, because the widgets sit in different parents and their own
    // positions are not comparable.
    EXPECT_GT(y(empty), y(title));
    EXPECT_LT(y(empty), y(heading));
    EXPECT_LT(y(heading), y(page->addForm()));

    // A client added while the page is shown replaces the text with its row.
    client(u"First"_qs, 0);
    ASSERT_TRUE(waitForRows(*page, 1));
    EXPECT_FALSE(empty->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->rows()[0]->isVisible(); }));
}

TEST_F(SettingsPageTest, TheRateIsSentOnlyWhenItReadsAsANumberThatDiffers)
{
    // typed is what goes into a row seeded with rate 1500. sent is the rate expected in the queue,
    // or nullopt when nothing should be sent. notANumber marks text that must raise the warning.
    struct Case
    {
        const char* typed;
        std::optional<double> sent;
        bool notANumber = false;
    };
    // Russian writes decimals with a comma; the point is taken too.
    const Case cases[] = {
        {"1500.0", std::nullopt},
        {"1500.00", std::nullopt},
        {"1500", std::nullopt},
        {"1.5e3", std::nullopt},
        {"1600", 1600.0},
        {"  12.5  ", 12.5},
        {"12,5", 12.5},
        {"-5", -5.0},
        {"1e309", std::nullopt, true},
        {"abc", std::nullopt, true},
        {"", std::nullopt, true},
        {"2E2", 200.0},
        {"1,5,0", std::nullopt, true},
        {"1.5,0", std::nullopt, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Two-digit zero-padded index, so the 14 cases get uuids "e-00" to "e-13" and names
        // "Client 00" to "Client 13".
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        synced((u"e-"_qs + number).toLatin1().constData(), (u"Client "_qs + number).toUtf8().constData(), 1500);
    }
    auto page = openPage(std::size(cases));

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString uuid = QStringLiteral("e-%1").arg(n++, 2, 10, QLatin1Char('0'));
        EmployerRow* row = page->rowOf(uuid);
        ASSERT_TRUE(row);
        typeInto(row->rateField(), QString::fromUtf8(c.typed));
        // Counted just before Enter, and checked afterwards without waiting, so the warning has to
        // appear during the key press itself.
        const qsizetype snacks = shell.snacks.size();
        enter(row->rateField());
        if (c.notANumber) {
            ASSERT_EQ(shell.snacks.size(), snacks + 1) << "a text that is no number is said so at once";
            EXPECT_EQ(shell.snacks.back(), t(u"employers.rateNotNumber"_qs));
        } else {
            EXPECT_EQ(shell.snacks.size(), snacks);
        }
        // A name change afterwards marks the end: everything sent for the rate comes before it.
        typeInto(row->nameField(), u"Renamed"_qs);
        enter(row->nameField());
        ASSERT_TRUE(waitForNameSent(uuid, u"Renamed"_qs));
        const auto changes = changesOf(uuid);
        if (c.sent) {
            // Two entries: the rate alone first, with no other field, then the marker rename.
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].size(), 1u) << changes[0].dump();
            EXPECT_DOUBLE_EQ(changes[0].value("hourly_rate", 0.0), *c.sent);
        } else {
            // Only the marker rename: neither an equal rate nor a rejected text queued anything.
            ASSERT_EQ(changes.size(), 1u) << changes[0].dump();
        }
        EXPECT_FALSE(changes.back().contains("hourly_rate")) << changes.back().dump();
        // The field is never rewritten, so "  12.5  " keeps its spaces and "1.5e3" is not shown as
        // "1500.00".
        EXPECT_EQ(row->rateField()->text(), QString::fromUtf8(c.typed)) << "the field keeps what was typed";
    }
}

TEST_F(SettingsPageTest, ANameLongerThanAOneLineFieldHoldsIsNeverSentCut)
{
    // Beyond the 32,767 characters a plain one-line field keeps: leaving the untouched name, or changing the rate,
    // must not write a cut name over the whole one.
    const std::string long_ = std::string(40'000, 'W') + " and its end";
    synced("e-long", long_.c_str(), 1500);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(u"e-long"_qs);
    ASSERT_TRUE(row);
    // The field has to hold all 40,012 characters, so the row's field must accept more than that
    // default limit.
    EXPECT_EQ(row->nameField()->text(), QString::fromStdString(long_));
    row->nameField()->setFocus(Qt::OtherFocusReason);
    // Enter on the untouched long name must queue nothing; if the field compared a cut text
    // against the stored name, it would send a rename.
    enter(row->nameField());
    typeInto(row->rateField(), u"1600"_qs);
    enter(row->rateField());
    ASSERT_TRUE(waitUntil([&] { return !changesOf(u"e-long"_qs).empty(); }));
    // Delivers any posted events before counting, so a rename queued late would already be in the
    // list.
    deliverPosted();
    const auto changes = changesOf(u"e-long"_qs);
    ASSERT_EQ(changes.size(), 1u);
    // Exactly one change, holding only the rate. The long name does not travel along with the rate
    // change.
    EXPECT_EQ(changes[0], Json({{"hourly_rate", 1600.0}}));
}

TEST_F(SettingsPageTest, TheNameIsSentTrimmedAndAnEmptyOneToo)
{
    struct Case
    {
        const char* typed;
        std::optional<const char*> sent;
    };
    // The name is trimmed before comparing and sending. An empty or all-space name is sent as "",
    // while "  Acme  " trims to the stored "Acme" and sends nothing.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  Acme  ", std::nullopt},
        {"  Acme Studio  ", "Acme Studio"},
        {"🎨 Студия", "🎨 Студия"},
        {"شركة الأمل", "شركة الأمل"},
    };
    int n = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
        synced(QStringLiteral("e-%1").arg(n++).toLatin1().constData(), "Acme", 10);
    auto page = openPage(std::size(cases));
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString uuid = QStringLiteral("e-%1").arg(n++);
        EmployerRow* row = page->rowOf(uuid);
        typeInto(row->nameField(), QString::fromUtf8(c.typed));
        enter(row->nameField());
        // A rate change marks the end of what the name sent.
        typeInto(row->rateField(), u"77"_qs);
        enter(row->rateField());
        // Waits for the rate-only change; every name change from this case was queued before it.
        ASSERT_TRUE(waitUntil([&] {
            const auto changes = changesOf(uuid);
            return !changes.empty() && changes.back().contains("hourly_rate");
        }));
        const auto changes = changesOf(uuid);
        if (c.sent) {
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0], Json({{"name", *c.sent}}));
        } else {
            ASSERT_EQ(changes.size(), 1u);
        }
        EXPECT_EQ(changes.back(), Json({{"hourly_rate", 77.0}}));
        // The field keeps the untrimmed text the user typed; only the queued value is trimmed.
        EXPECT_EQ(row->nameField()->text(), QString::fromUtf8(c.typed));
    }
}

TEST_F(SettingsPageTest, APressOutsideTheFieldCommitsOnceAndTwoQuickCommitsSendOnce)
{
    synced("e-1", "Acme", 10);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(u"e-1"_qs);
    typeInto(row->nameField(), u"Outside"_qs);
    auto* title = page->findChild<QLabel*>(u"settingsClientsTitle"_qs);
    // Pressing the title takes the focus out of the field, and that commits the name without
    // Enter.
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_TRUE(waitForNameSent(u"e-1"_qs, u"Outside"_qs));
    // Another press with nothing new, then Enter twice before the list has brought the row back.
    QTest::mouseClick(title, Qt::LeftButton);
    typeInto(row->nameField(), u"Twice"_qs);
    enter(row->nameField());
    // The second Enter comes before the store has sent the renamed row back, and it must not queue
    // "Twice" a second time.
    enter(row->nameField());
    ASSERT_TRUE(waitForNameSent(u"e-1"_qs, u"Twice"_qs));
    typeInto(row->rateField(), u"11"_qs);
    enter(row->rateField());
    ASSERT_TRUE(waitUntil([&] { return changesOf(u"e-1"_qs).size() >= 3; }));
    const auto changes = changesOf(u"e-1"_qs);
    // Exactly three: "Outside", "Twice" and the rate marker. Any duplicate from the extra press or
    // the double Enter would make it four.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], Json({{"name", "Outside"}}));
    EXPECT_EQ(changes[1], Json({{"name", "Twice"}}));
    EXPECT_EQ(changes[2], Json({{"hourly_rate", 11.0}}));
    // Even though this server refuses pushes, each queued change still makes the engine try, so at
    // least one request reaches it.
    EXPECT_TRUE(waitUntil([&] { return service().requestCount() > 0; })) << "every change pushes";
}

TEST_F(SettingsPageTest, TappingAColourQueuesItEvenWhenItIsTheCurrentOne)
{
    synced("e-1", "Acme", 10, std::nullopt, "#ef4444");
    synced("e-2", "Bad colour", 10, std::nullopt, "red");
    auto page = openPage(2);
    EmployerRow* row = page->rowOf(u"e-1"_qs);
    // The swatch clicked is the client's current colour, yet a change is still queued.
    QTest::mouseClick(row->palette()->swatch(u"#ef4444"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return changesOf(u"e-1"_qs).size() == 1; }));
    EXPECT_EQ(changesOf(u"e-1"_qs)[0], Json({{"color", "#ef4444"}}));
    QTest::mouseClick(row->palette()->swatch(u"#14b8a6"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return changesOf(u"e-1"_qs).size() == 2; }));
    EXPECT_EQ(changesOf(u"e-1"_qs)[1], Json({{"color", "#14b8a6"}}));
    // After the tap, the mark and the small square follow the new colour without waiting for the
    // list.
    EXPECT_TRUE(row->palette()->swatch(u"#14b8a6"_qs)->isChosen());
    EXPECT_FALSE(row->palette()->swatch(u"#ef4444"_qs)->isChosen());
    EXPECT_EQ(row->square()->color(), QColor(u"#14b8a6"_qs));

    // A server colour that is no "#rrggbb" is drawn slate and marks no circle.
    EmployerRow* bad = page->rowOf(u"e-2"_qs);
    // "red" is a colour name and not "#rrggbb", so the square falls back to kFallbackSlate and no
    // swatch is marked.
    EXPECT_EQ(bad->square()->color(), QColor::fromRgba(kFallbackSlate));
    for (ColorSwatch* swatch : bad->palette()->swatches())
        EXPECT_FALSE(swatch->isChosen());
}

TEST_F(SettingsPageTest, ANeverSyncedClientOpensItsProjectsButNotLinksOrRequisites)
{
    setLanguage("en");
    // Added through the fixture's client helper; the page treats it as a client without a server
    // id.
    Employer local = client(u"Local only"_qs, 0);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(local.uuid);
    ASSERT_TRUE(row);
    // Links and requisites both need the server record. Each press only warns, opens no dialog and
    // sends no request.
    for (WbIconButton* button : {row->linksButton(), row->requisitesButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const qsizetype before = shell.snacks.size();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == before + 1; }));
        EXPECT_EQ(shell.snacks.back(), u"This client has not been synced to the server yet."_qs);
        EXPECT_EQ(shell.topDialog(), nullptr);
    }
    // Neither button asked the server for its clients.
    EXPECT_TRUE(service().requestsTo("GET", "/employers").empty());

    // Projects need no server id, so the manager opens for the local client.
    QTest::mouseClick(row->projectsButton(), Qt::LeftButton);
    auto* manager = shell.topDialogAs<ProjectsManager>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->employer().uuid, local.uuid);
}

TEST_F(SettingsPageTest, ASyncedClientOpensItsReportLinks)
{
    synced("e-1", "Acme", 10, 5);
    auto page = openPage(1);
    QTest::mouseClick(page->rowOf(u"e-1"_qs)->linksButton(), Qt::LeftButton);
    auto* links = shell.topDialogAs<ReportLinksDialog>();
    ASSERT_TRUE(links);
    // The dialog gets the client's uuid and also its server id 5, the value given to synced.
    EXPECT_EQ(links->employer().uuid, u"e-1"_qs);
    EXPECT_EQ(links->employer().id, 5);
}

TEST_F(SettingsPageTest, RequisitesOpenWithTheFirstServerRecordOfTheClientsId)
{
    setLanguage("en");
    synced("e-1", "Acme", 10, 5);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(u"e-1"_qs);

    struct Case
    {
        const char* name;
        FakeAnswer answer;
        std::optional<const char*> opens; // the "name" of the record the dialog gets
        bool snack;
    };
    // Two records carry id 5. The dialog must get the first of them, "First of 5", whose
    // requisites hold inn 7701, and not the one with id 4 or the later duplicate.
    const Json found = Json::array({Json({{"id", 4}, {"name", "Other"}, {"requisites", Json::object()}}),
                                    Json({{"id", 5}, {"name", "First of 5"}, {"requisites", {{"inn", "7701"}}}}),
                                    Json({{"id", 5}, {"name", "Second of 5"}, {"requisites", Json::object()}})});
    const Case cases[] = {
        {"found", FakeAnswer::json(found), "First of 5", false},
        {"none matches", FakeAnswer::json(Json::array({Json({{"id", 6}, {"name", "Six"}})})), std::nullopt, false},
        {"server error", FakeAnswer::json(Json({{"detail", "boom"}}), 500), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case counts its own request from zero.
        service().clearRequests();
        service().on("GET", "/employers", c.answer);
        const qsizetype snacks = shell.snacks.size();
        const int dialogs = shell.shownDialogs;
        QTest::mouseClick(row->requisitesButton(), Qt::LeftButton);
        // The request is sent in every case; the branches below check what the answer caused.
        ASSERT_TRUE(waitUntil([&] { return service().requestsTo("GET", "/employers").size() == 1; }));
        if (c.opens) {
            ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<EmployerRequisitesDialog>() != nullptr; }));
            const ServerEmployer& record = shell.topDialogAs<EmployerRequisitesDialog>()->employer();
            EXPECT_EQ(record.name.toStdString(), *c.opens);
            EXPECT_EQ(record.requisites.toJson(), Json({{"inn", "7701"}}));
            shell.dismissTop();
        } else if (c.snack) {
            ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == snacks + 1; }));
            // The server's detail is wrapped once in "Error: ", giving "Error: boom".
            EXPECT_EQ(shell.snacks.back(), u"Error: boom"_qs) << "worded once, not wrapped twice";
        } else {
            // The answer is in; a later request to the same place marks that the first one has been handled.
            QTest::mouseClick(row->requisitesButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return service().requestsTo("GET", "/employers").size() == 2; }));
            ASSERT_TRUE(waitUntil([&] { return finished().running(u"/employers"_qs) == 0; }));
            deliverPosted();
        }
        // One dialog for the found case and none for the others, the second press included.
        EXPECT_EQ(shell.shownDialogs, dialogs + (c.opens ? 1 : 0));
        if (!c.snack) {
            EXPECT_EQ(shell.snacks.size(), snacks);
        }
    }
}

TEST_F(SettingsPageTest, DeleteAsksAndOnlyYesDeletes)
{
    setLanguage("en");
    synced("e-1", "Acme", 10);
    auto page = openPage(1);
    // Each confirm answer is tried once against the same row.
    for (ConfirmAnswer answer : kConfirmAnswers) {
        ASSERT_EQ(page->rows().size(), 1);
        QTest::mouseClick(page->rows()[0]->deleteButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(
            answerDeleteConfirm(u"Delete this client? Their tasks will stay, without a client."_qs, answer));
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        if (answer != ConfirmAnswer::yes) {
            // After any answer other than yes, pending writes are allowed to land first, so an
            // empty queue proves nothing was deleted.
            landWrites();
            EXPECT_TRUE(ops().empty());
        }
    }
    ASSERT_TRUE(waitForRows(*page, 0));
    // Across all answers only one operation exists, the delete, and it left the list empty.
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(ops()[0].type, u"employer.delete"_qs);
    EXPECT_TRUE(page->emptyLabel()->isVisible());
}

TEST_F(SettingsPageTest, TheAddFormCreatesUnderTheTrimmedNameAndThenStartsAfresh)
{
    struct Case
    {
        const char* name;
        const char* rate;
        // nullptr keeps the form's first colour; any other value is a swatch to tap before adding.
        const char* color; // tapped before adding; none keeps the first colour
        const char* storedName;
        double storedRate;
    };
    const Case cases[] = {
        {"  Twelve comma five  ", "12,5", "#22c55e", "Twelve comma five", 12.5},
        {"Point", "  12.5  ", nullptr, "Point", 12.5},
        {"Empty rate", "", "#64748b", "Empty rate", 0},
        {"Negative", "-5", nullptr, "Negative", -5},
        {"🎨 Студия", "1e3", nullptr, "🎨 Студия", 1000},
    };
    auto page = openPage(0);
    AddEmployerForm* form = page->addForm();
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedName);
        typeInto(form->nameField(), QString::fromUtf8(c.name));
        typeInto(form->rateField(), QString::fromUtf8(c.rate));
        // Enter in the form's fields adds nothing.
        enter(form->rateField());
        enter(form->nameField());
        // With no tap, the colour expected in the payload is the first palette colour.
        const QString color = c.color ? QString::fromLatin1(c.color) : clientPalette().first();
        if (c.color) {
            QTest::mouseClick(form->palette()->swatch(color), Qt::LeftButton);
            EXPECT_TRUE(form->palette()->swatch(color)->isChosen());
        }
        QTest::mouseClick(form->addButton(), Qt::LeftButton);
        ++count;
        // count grows by one per click, so a second create from one add would push the size past
        // count and the wait would fail.
        ASSERT_TRUE(waitUntil([&] { return opsOfType("employer.create").size() == count; }));
        ASSERT_TRUE(waitForRows(*page, count)) << "one client per add";
        const Json payload = opsOfType("employer.create").back().payload;
        EXPECT_EQ(payload.value("name", std::string()), c.storedName);
        // The -1.0 default makes a payload with no rate fail, even for the 0 case.
        EXPECT_DOUBLE_EQ(payload.value("hourly_rate", -1.0), c.storedRate);
        EXPECT_EQ(payload.value("color", std::string()), color.toStdString());
        ASSERT_TRUE(waitUntil([&] { return form->nameField()->text().isEmpty(); }));
        EXPECT_TRUE(form->rateField()->text().isEmpty());
        // After each add the form resets: both fields empty and "#3b82f6" chosen and marked.
        EXPECT_EQ(form->chosenColor(), u"#3b82f6"_qs);
        EXPECT_TRUE(form->palette()->swatch(u"#3b82f6"_qs)->isChosen());
    }

    // A name of nothing but spaces adds nothing; the next real add is the only one.
    typeInto(form->nameField(), u"    "_qs);
    typeInto(form->rateField(), u"5"_qs);
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    typeInto(form->nameField(), u"Real"_qs);
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("employer.create").size() > count; }));
    ASSERT_TRUE(waitForRows(*page, count + 1));
    EXPECT_EQ(opsOfType("employer.create").size(), count + 1);
    EXPECT_EQ(opsOfType("employer.create").back().payload.value("name", std::string()), "Real");
    EXPECT_EQ(opsOfType("employer.create").back().payload.value("hourly_rate", -1.0), 5.0);
    // The all-space name is refused silently, with no warning.
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(SettingsPageTest, ClientsAddedOnTheShownScreenTakeTheirPlaceInTabOrderAboveTheAddForm)
{
    auto page = openPage(0);
    AddEmployerForm* form = page->addForm();
    // "Beta" first, then "Acme", which the list puts above it.
    size_t count = 0;
    // Added as "Beta" then "Acme". The list puts Acme first, so the new row lands above the older
    // one.
    for (const char* name : {"Beta", "Acme"}) {
        SCOPED_TRACE(name);
        typeInto(form->nameField(), QString::fromLatin1(name));
        typeInto(form->rateField(), u"10"_qs);
        QTest::mouseClick(form->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return opsOfType("employer.create").size() == count + 1; }));
        ASSERT_TRUE(waitForRows(*page, ++count));
        // The form starts afresh once its client is stored.
        ASSERT_TRUE(waitUntil([&] { return form->nameField()->text().isEmpty(); }));
    }
    const auto rows = page->rows();
    ASSERT_EQ(rows[0]->nameField()->text(), u"Acme"_qs);

    const std::vector<QWidget*> stops = tabStopsIn(page.get());
    // Index of a widget among the page's tab stops; a widget that is not a tab stop gets
    // stops.size().
    const auto at = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) - stops.begin(); };
    std::vector<QWidget*> expected;
    for (QWidget* w : tabStopsIn(page->prefsControls()))
        expected.push_back(w);
    for (EmployerRow* row : rows) {
        for (QWidget* w : tabStopsIn(row))
            expected.push_back(w);
    }
    expected.push_back(form->nameField());
    const auto first = at(expected.front());
    // Makes sure the expected run fits inside the stops from where it starts, and fails when the
    // first control is not a tab stop at all.
    ASSERT_LT(first + expected.size(), stops.size() + 1);
    // The expected widgets must form one unbroken run: interface controls, then each row's stops
    // in list order, then the form's name field.
    EXPECT_EQ(std::vector<QWidget*>(stops.begin() + first, stops.begin() + first + expected.size()), expected)
        << "the interface controls, then the rows in list order, then the add form";

    // And by the keys: Tab from the last row's last control goes to the form, not back to the top.
    QWidget* last = tabStopsIn(rows.back()).back();
    // Focus is put on the last stop of the bottom row, the row added first, which sits below the
    // other row in the list.
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->nameField());
}

TEST_F(SettingsPageTest, TheAddFormSaysARateIsNoNumberAndAddsNothing)
{
    auto page = openPage(0);
    AddEmployerForm* form = page->addForm();
    // Letters, an overflowing exponent and two commas must each be refused.
    for (const char* rate : {"abc", "1e309", "12,5,0"}) {
        SCOPED_TRACE(rate);
        typeInto(form->nameField(), u"Client"_qs);
        typeInto(form->rateField(), QString::fromLatin1(rate));
        const qsizetype snacks = shell.snacks.size();
        QTest::mouseClick(form->addButton(), Qt::LeftButton);
        // Checked right after the click without waiting: the warning is shown during the click.
        ASSERT_EQ(shell.snacks.size(), snacks + 1);
        EXPECT_EQ(shell.snacks.back(), t(u"employers.rateNotNumber"_qs));
        // Still empty after all three attempts, so none of them created a client.
        EXPECT_TRUE(opsOfType("employer.create").empty());
        EXPECT_EQ(form->nameField()->text(), u"Client"_qs) << "nothing typed is lost";
        EXPECT_EQ(form->rateField()->text(), QString::fromLatin1(rate));
    }
}

TEST_F(SettingsPageTest, AWriteThatFailsShowsTheErrorAndKeepsWhatWasTyped)
{
    setLanguage("en");
    synced("e-1", "Acme", 10, std::nullopt, "#ef4444");
    auto page = openPage(1);
    // From here every insert or update of a client row fails in the database.
    failEmployerWrites();

    AddEmployerForm* form = page->addForm();
    typeInto(form->nameField(), u"New one"_qs);
    typeInto(form->rateField(), u"42"_qs);
    QTest::mouseClick(form->palette()->swatch(u"#a855f7"_qs), Qt::LeftButton);
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    // The failed add shows the first warning; its name, rate and colour stay in the form.
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 1; }));
    // The database's own words go to the log; the window says in its language that the data was not written.
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("error.db")));
    EXPECT_EQ(form->nameField()->text(), u"New one"_qs);
    EXPECT_EQ(form->rateField()->text(), u"42"_qs);
    EXPECT_EQ(form->chosenColor(), u"#a855f7"_qs);

    EmployerRow* row = page->rowOf(u"e-1"_qs);
    typeInto(row->nameField(), u"Renamed"_qs);
    enter(row->nameField());
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 2; }));
    // The failed rename shows the second warning and leaves the typed name in the field.
    EXPECT_EQ(shell.snacks[1], L10nContext::instance().t(QStringLiteral("error.db")));
    // Away from the row's field first, or the press on the circle would commit the name again.
    form->nameField()->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(row->palette()->swatch(u"#14b8a6"_qs), Qt::LeftButton);
    // The failed colour change shows the third warning, and the mark returns to "#ef4444".
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return row->palette()->swatch(u"#ef4444"_qs)->isChosen(); }))
        << "the mark stays on the colour the client has";
    EXPECT_EQ(row->nameField()->text(), u"Renamed"_qs);
    // No operation was queued for any of the three failed writes.
    EXPECT_TRUE(ops().empty());

    // Once writes work again the same commit and the same add go through: nothing was taken as saved.
    healEmployerWrites();
    row->nameField()->setFocus(Qt::OtherFocusReason);
    // The same name committed again now goes through, so the failure was not recorded as sent.
    enter(row->nameField());
    ASSERT_TRUE(waitForNameSent(u"e-1"_qs, u"Renamed"_qs));
    // The form kept its fields, so the same click creates "New one" in "#a855f7".
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opsOfType("employer.create").size() == 1; }));
    EXPECT_EQ(opsOfType("employer.create")[0].payload.value("name", std::string()), "New one");
    EXPECT_EQ(opsOfType("employer.create")[0].payload.value("color", std::string()), "#a855f7");
}

TEST_F(SettingsPageTest, ARowKeepsWhatIsTypedAndTheFocusWhileTheListChangesAroundIt)
{
    synced("e-b", "Bravo", 10);
    synced("e-c", "Charlie", 20);
    synced("e-d", "Delta", 30);
    auto page = openPage(3);
    EmployerRow* row = page->rowOf(u"e-c"_qs);
    QLineEdit* field = row->nameField();
    // Half a rename typed and focused but not committed; it has to survive every list change
    // below.
    typeInto(field, u"Half typed"_qs);
    ASSERT_EQ(QApplication::focusWidget(), field);

    const auto order = [&] {
        QStringList uuids;
        for (EmployerRow* r : page->rows())
            uuids << r->employer().uuid;
        return uuids;
    };
    // Each step makes one change elsewhere, states the expected row count and order, and
    // optionally gives an extra condition for when the change has arrived.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        size_t rows;
        QStringList order;
        // Most steps are done once the order matches; the last one also waits for the row's client
        // to carry the new name.
        std::function<bool()> arrived = [] { return true; };
    };
    const Step steps[] = {
        {"a client added before it",
         [&] { synced("e-a", "Alpha", 1); },
         4,
         {u"e-a"_qs, u"e-b"_qs, u"e-c"_qs, u"e-d"_qs}},
        {"another renamed past it",
         [&] { synced("e-b", "Zulu", 10); },
         4,
         {u"e-a"_qs, u"e-c"_qs, u"e-d"_qs, u"e-b"_qs}},
        {"another deleted",
         [&] { await(store().deleteEmployer(page->rowOf(u"e-d"_qs)->employer())); },
         3,
         {u"e-a"_qs, u"e-c"_qs, u"e-b"_qs}},
        {"the client itself renamed elsewhere",
         [&] { synced("e-c", "Bought", 99); },
         3,
         {u"e-a"_qs, u"e-c"_qs, u"e-b"_qs},
         [&] { return row->employer().name == u"Bought"_qs; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(waitUntil([&] { return order() == step.order && step.arrived(); }))
            << order().join(u',').toStdString();
        // The same widget pointer after every change, so typed text and focus were kept and not
        // copied to a new row.
        EXPECT_EQ(page->rowOf(u"e-c"_qs), row) << "the same row widget";
        EXPECT_EQ(field->text(), u"Half typed"_qs);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(page->rows().size(), static_cast<qsizetype>(step.rows));
        for (EmployerRow* r : page->rows())
            EXPECT_TRUE(waitUntil([&] { return r->isVisible(); }));
    }
    // The row compares against the newest client, yet its fields were filled only once.
    EXPECT_EQ(row->employer().name, u"Bought"_qs);
    // The row's client now has rate 99, but the field still shows the 20.00 it was filled with.
    EXPECT_EQ(row->rateField()->text(), u"20.00"_qs);
    // The "e-b" row still reads "Bravo" although its client is now "Zulu": the fields are not
    // refilled from later copies.
    EXPECT_EQ(page->rowOf(u"e-b"_qs)->nameField()->text(), u"Bravo"_qs);
    // None of the list changes made the page queue an update.
    EXPECT_TRUE(opsOfType("employer.update").empty());
    enter(field);
    ASSERT_TRUE(waitForNameSent(u"e-c"_qs, u"Half typed"_qs));
    // Only the name is sent. The rate field was never edited, so the 99 is not overwritten with
    // 20.
    EXPECT_EQ(changesOf(u"e-c"_qs).back(), Json({{"name", "Half typed"}}))
        << "the rate field was never touched: the 99 the client has now is not taken back to 20";
}

TEST_F(SettingsPageTest, LeavingThePageSavesTheFocusedFieldAndNothingElse)
{
    synced("e-1", "Acme", 10);
    synced("e-2", "Beta", 10);
    // The page in a stack with the screen beneath it, as the window holds its routes.
    QStackedWidget window;
    // Both widgets are handed to the stack with addWidget, which parents them; the page is later
    // destroyed with delete.
    auto* below = new QWidget;
    auto* focusBelow = new QLineEdit(below);
    window.addWidget(below);
    auto* page = new SettingsPage(scope());
    window.addWidget(page);
    window.setCurrentWidget(page);
    window.resize(900, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitForRows(*page, 2));

    // Typed in one row without a commit, then moved on to a field of the other row.
    typeInto(page->rowOf(u"e-2"_qs)->nameField(), u"Not committed"_qs);
    // Typing here moves the focus from the e-2 name field to the e-1 rate field; e-2 must end with
    // no change at all.
    typeInto(page->rowOf(u"e-1"_qs)->rateField(), u"55"_qs);
    // Hiding the page behind the other screen commits the focused rate, 55; the e-2 text is not
    // sent.
    window.setCurrentWidget(below);
    ASSERT_TRUE(waitUntil([&] { return !changesOf(u"e-1"_qs).empty(); }));
    EXPECT_EQ(changesOf(u"e-1"_qs)[0], Json({{"hourly_rate", 55.0}}));
    // The focus goes to the screen below, so the rate field is no longer focused when the page
    // shows again.
    focusBelow->setFocus(Qt::OtherFocusReason);

    // Shown again; the text in the add form is no row of a client and is not saved by leaving.
    window.setCurrentWidget(page);
    typeInto(page->addForm()->nameField(), u"Draft"_qs);
    window.setCurrentWidget(below);
    focusBelow->setFocus(Qt::OtherFocusReason);

    // Closed for good while a row field holds the focus.
    window.setCurrentWidget(page);
    typeInto(page->rowOf(u"e-1"_qs)->nameField(), u"On close"_qs);
    // Destroying the page while the e-1 name field has focus commits that name.
    delete page;
    ASSERT_TRUE(waitForNameSent(u"e-1"_qs, u"On close"_qs));
    EXPECT_TRUE(changesOf(u"e-2"_qs).empty());
    EXPECT_TRUE(opsOfType("employer.create").empty());
    // Two changes for e-1, the rate 55 and "On close"; hiding the page twice without a row field
    // in focus added none.
    EXPECT_EQ(changesOf(u"e-1"_qs).size(), 2u);
}

// A server that takes the pushes, so what the row sends can be read in the bytes that reached it.
class SettingsPageSyncTest : public SettingsPageTest
{
protected:
    // This server accepts pushes, so sent operations leave the queue and are checked in the
    // request bodies.
    SettingsPageSyncTest() : SettingsPageTest(Server::syncs) {}

    // The bodies of every push so far, as they went over the wire.
    std::string pushedBytes() const
    {
        std::string all;
        // Every POST to /sync so far, joined with newlines, so one search covers all pushes.
        for (const test::FakeRequest& r : env.service.requestsTo("POST", "/sync"))
            all += r.body + "\n";
        return all;
    }
    // Waits until a push carried `needle` and the engine has nothing left to send: a change written while a push
    // is on its way would wait for the engine's next round instead of its own push.
    bool waitPushed(const std::string& needle)
    {
        return waitUntil([&] {
            // All three are needed: the text has been pushed, no push is running, and no update
            // waits in the queue.
            return pushedBytes().find(needle) != std::string::npos && !scope().syncEngine().pushing() &&
                   opsOfType("employer.update").empty();
        });
    }
    std::optional<double> storedRate(const QString& uuid)
    {
        // The rate as the store holds it now, or nullopt when no client has that uuid.
        for (const Employer& e : *scope().employers()->rows()) {
            if (e.uuid == uuid)
                return e.hourlyRate;
        }
        return std::nullopt;
    }
};

TEST_F(SettingsPageSyncTest, ARenameSendsOnlyTheNameWhileTheRateShownRoundedIsUntouched)
{
    // 1234.625 and 12.125 are exact in binary, so their display rounds away from a true tie:
    // "1234.63" and "12.13", not the round-half-even "1234.62" and "12.12".
    synced("e-1", "Large", 1234.625, 7);
    synced("e-2", "Small", 12.125, 8);
    auto page = openPage(2);
    const std::pair<const char*, QString> rows[] = {{"e-1", u"1234.63"_qs}, {"e-2", u"12.13"_qs}};
    for (const auto& [uuid, shown] : rows) {
        SCOPED_TRACE(uuid);
        EmployerRow* row = page->rowOf(QString::fromLatin1(uuid));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->rateField()->text(), shown);
        const std::string name = std::string("Renamed ") + uuid;
        typeInto(row->nameField(), QString::fromStdString(name));
        enter(row->nameField());
        // The needle is the whole changes object, so a push carrying the name plus any other field
        // would not match.
        ASSERT_TRUE(waitPushed("\"changes\":{\"name\":\"" + name + "\"}")) << pushedBytes();
        // Enter in the rate field that still holds what it was filled with sends nothing either; a second
        // rename marks the end of what it could have sent.
        row->rateField()->setFocus(Qt::OtherFocusReason);
        // Enter in the rate field that still reads "1234.63" must not send that rounded value as a
        // change.
        enter(row->rateField());
        typeInto(row->nameField(), QString::fromStdString(name + " again"));
        enter(row->nameField());
        ASSERT_TRUE(waitPushed(name + " again")) << pushedBytes();
    }
    EXPECT_EQ(pushedBytes().find("hourly_rate"), std::string::npos) << pushedBytes();
    // The stored rates keep their three decimals, untouched by the rounded text shown.
    EXPECT_EQ(storedRate(u"e-1"_qs), 1234.625);
    EXPECT_EQ(storedRate(u"e-2"_qs), 12.125);
}

TEST_F(SettingsPageSyncTest, ARateWithTheLanguagesDecimalCommaIsStoredAndSent)
{
    synced("e-1", "Client", 41, 7);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(u"e-1"_qs);
    ASSERT_TRUE(row);
    typeInto(row->rateField(), u"41,5"_qs);
    enter(row->rateField());
    // "41,5" is read as 41.5 and pushed as a JSON number.
    ASSERT_TRUE(waitPushed("\"changes\":{\"hourly_rate\":41.5}")) << pushedBytes();
    ASSERT_TRUE(waitUntil([&] { return storedRate(u"e-1"_qs) == 41.5; }));
    // The field keeps the comma as typed; the check after it shows no warning was raised.
    EXPECT_EQ(row->rateField()->text(), u"41,5"_qs);
    EXPECT_TRUE(shell.snacks.isEmpty()) << shell.snacks.join(u'\n').toStdString();
}

TEST_F(SettingsPageSyncTest, ARateOnceStoredIsNoChangeWhenAnotherInstallationSetsANewOne)
{
    synced("e-1", "Client", 41, 7);
    auto page = openPage(1);
    EmployerRow* row = page->rowOf(u"e-1"_qs);
    ASSERT_TRUE(row);
    typeInto(row->rateField(), u"41,5"_qs);
    enter(row->rateField());
    ASSERT_TRUE(waitPushed("\"changes\":{\"hourly_rate\":41.5}")) << pushedBytes();
    // Another installation's rate, as a pull leaves it: a later copy than the one this push brought back, so the
    // pull that follows the push (still under way, or not) keeps it instead of writing the 41.5 back over it.
    Employer elsewhere = synced("e-1", "Client", 50, 7);
    elsewhere.v = 1000;
    elsewhere.updatedAt = Instant::parse(QStringLiteral("2100-01-01T00:00:00Z"));
    await(scope().db().upsertEmployer(elsewhere));
    // The row's client now reports rate 50 while its field still reads "41,5".
    ASSERT_TRUE(waitUntil([&] { return row->employer().hourlyRate == 50; }));

    // Leaving the rate field as it was, then renaming.
    row->rateField()->setFocus(Qt::OtherFocusReason);
    enter(row->rateField());
    typeInto(row->nameField(), u"Renamed"_qs);
    enter(row->nameField());
    ASSERT_TRUE(waitPushed("\"changes\":{\"name\":\"Renamed\"}")) << pushedBytes();
    // The search starts just past the first "41.5" (its position plus its 4 characters), so any
    // hourly_rate pushed after it fails the check.
    EXPECT_EQ(pushedBytes().find("hourly_rate", pushedBytes().find("41.5") + 4), std::string::npos)
        << "the 41.5 typed before was sent once, never again over the 50 set elsewhere\n"
        << pushedBytes();
    // The rate set elsewhere survived the later rename and its push.
    EXPECT_EQ(storedRate(u"e-1"_qs), 50);
}

TEST_F(SettingsPageTest, ShowsLoadingUntilTheListArrives)
{
    SettingsPage page(scope());
    // The list may have loaded already during construction, so the loading state is only checked
    // when it has not.
    if (!scope().employers()->hasValue()) {
        EXPECT_EQ(page.body()->state(), StatusView::State::loading);
    }
    ASSERT_TRUE(waitUntil([&] { return page.body()->state() == StatusView::State::content; }));
}

TEST(SettingsPageErrors, AListThatFailsShowsTheErrorInItsPlace)
{
    test::ShellScope env;
    // The blocked data directory keeps the database from opening, so the client list fails to
    // load.
    ASSERT_TRUE(env.blockDataDirectory());
    AppScope& scope = env.make();
    L10nContext::instance().setLanguage(u"en"_qs);
    SettingsPage page(scope);
    // The store reports the failure first; the page then has to switch its body to the error
    // state.
    ASSERT_TRUE(waitUntil([&] { return scope.employers()->hasError(); }));
    ASSERT_TRUE(waitUntil([&] { return page.body()->state() == StatusView::State::error; }));
    // Said in the interface language, never in the database's own words.
    EXPECT_EQ(page.body()->errorText(), L10nContext::instance().t(u"error.dbOpen"_qs));
    // L10nContext::instance() is shared by the whole process, so this language setting outlives
    // the test.
    L10nContext::instance().setLanguage(u"ru"_qs);
}

} // namespace settings_page_test
