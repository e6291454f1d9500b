/*
 * Drives the reports screen against a fake service and checks what it asks for and what it shows.
 * The free helpers turn a recorded request into ordered query pairs and build report answers, from
 * a small fixed one to large generated ones. The ReportsPageTest fixture fixes the language and
 * the clock, opens the page once the client and project lists are in, and waits for loads by
 * request count together with the loading flag. BuildWatch hooks the report column so a test can
 * act while a report's cards are still being made. The tests cover the text helpers, the query
 * built from each filter, stale, failed and late answers, the rendered report, the paid-mark flows
 * and the period picker.
 */
#include "ui/reports/reports_page.h"

#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "models/json_read.h"
#include "support/scoped_time_zone.h"
#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "ui/kit/dialog_card.h"
#include "ui/kit/format.h"
#include "ui/kit/status_view.h"
#include "ui/kit/tab_order.h"
#include "ui/reports/date_range_dialog.h"
#include "ui/reports/report_block.h"
#include "ui/reports/report_text.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/wb_filter_chip.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace reports_page_test {

using Query = QList<std::pair<QString, QString>>;

// Splits the recorded query string into key and value pairs in their sent order, keeping
// duplicates, so tests can check both the values and the order of keys. Full decoding turns a
// percent-encoded comma back into a comma, so a list reads as "7,3".
Query queryOf(const FakeRequest& r)
{
    // Each pair is copied out of the structured binding so the list holds plain QString pairs.
    Query items;
    for (const auto& [k, v] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded))
        items.append({k, v});
    return items;
}

// Returns the first value for the key, or an empty string when the key is absent; an empty result
// can't tell absent from empty, so presence is checked with hasKey.
QString valueOf(const Query& q, const char* key)
{
    for (const auto& [k, v] : q)
        if (k == QLatin1String(key))
            return v;
    return {};
}

// Tells whether the key appears at all, whatever its value, which valueOf can't.
bool hasKey(const Query& q, const char* key)
{
    return std::any_of(q.begin(), q.end(), [&](const auto& item) { return item.first == QLatin1String(key); });
}

// Keeps the sent order, so a comparison with an expected list checks the order of parameters as
// well as their names.
QStringList keysOf(const Query& q)
{
    QStringList keys;
    for (const auto& item : q)
        keys << item.first;
    return keys;
}

// A report of Acme: three unpaid tasks (with, without a project code, without a number) and a paid one.
Json acmeAnswer(const char* clientName = "Acme")
{
    // Task 1 has two entries: one whose start can't be parsed and one whose end has no zone, so
    // both fallbacks of the time format show up. Task 3 has no paid_at key at all, and task 4 is
    // the only paid one. The totals are 9000 seconds and 1234.5.
    Json a = Json::parse(R"({
      "total_seconds": 9000, "total_earnings": 1234.5,
      "reports": [{
        "employer": {"name": "Acme", "color": "#ff0000"},
        "total_seconds": 9000, "total_earnings": 1234.5,
        "projects": [
          {"code": "WEB", "name": "Website", "color": null, "total_seconds": 3600, "total_earnings": 100},
          {"code": null, "name": "Mobile", "color": "#0ea5e9", "total_seconds": 60, "total_earnings": 2}
        ],
        "tasks": [
          {"id": 1, "title": "Logo", "number": 12, "project_code": "WEB", "paid_at": null,
           "total_seconds": 3600, "earnings": 50,
           "entries": [{"start": "2025-03-05T09:07:00Z", "end": "2025-03-05T10:07:00Z", "seconds": 3600},
                       {"start": "not a time", "end": "2025-03-05T10:07:00", "seconds": 60}]},
          {"id": 2, "title": "Logo", "number": 12, "project_code": null, "paid_at": null,
           "total_seconds": 60, "earnings": 1, "entries": []},
          {"id": 3, "title": "Logo", "number": null, "project_code": "WEB",
           "total_seconds": 60, "earnings": 1, "entries": []},
          {"id": 4, "title": "Banner", "number": 5, "project_code": "WEB", "paid_at": "2025-03-06T00:00:00Z",
           "total_seconds": 60, "earnings": 1, "entries": []}
        ]
      }]
    })");
    // Replaces the employer name in the parsed answer, so a test can tell which of several answers
    // reached the screen, e.g. "Older" against "Newer".
    a["reports"][0]["employer"]["name"] = clientName;
    return a;
}

Json emptyAnswer()
{
    // An answer with no clients; the screen still builds a report block, with no sections.
    return Json::parse(R"({"total_seconds": 0, "total_earnings": 0, "reports": []})");
}

// Clients of two tasks each, named "<prefix> 0", "<prefix> 1", … in the answer's order.
Json clientsAnswer(int clients, const std::string& prefix)
{
    // The top totals stay at 1 whatever the number of clients; only the per-client figures follow
    // the tasks.
    Json a = Json::parse(R"({"total_seconds": 1, "total_earnings": 1, "reports": []})");
    for (int c = 0; c < clients; ++c) {
        // Each client's 7200 seconds and 80 earnings match its two tasks of 3600 seconds and 40
        // each.
        Json r = Json::parse(R"({"employer": {"name": "", "color": "#336699"}, "total_seconds": 7200,
                                 "total_earnings": 80, "projects": [], "tasks": []})");
        r["employer"]["name"] = prefix + " " + std::to_string(c);
        for (int i = 0; i < 2; ++i) {
            Json task = Json::parse(R"({"title": "Work", "number": 1, "project_code": null, "paid_at": null,
                                        "total_seconds": 3600, "earnings": 40, "entries": []})");
            // The id c * 10 + i stays unique while i is 0 or 1: client 3 gets tasks 30 and 31.
            task["id"] = c * 10 + i;
            r["tasks"].push_back(std::move(task));
        }
        // Clients are appended in order, so section c of the report is expected to carry the name
        // "<prefix> c".
        a["reports"].push_back(std::move(r));
    }
    return a;
}

// Watches the reports made on a screen: calls `step` on the turn after one starts being made, while its client
// cards are still coming in, and notes whether any was shown before it was complete.
class BuildWatch : public QObject
{
public:
    // The column is looked up once; the watch must be made before the page is shown, so it sees
    // the first report block added to the column.
    BuildWatch(ReportsPage& page, std::function<void(reports::ReportBlock*)> step)
        : m_column(page.findChild<QWidget*>(QStringLiteral("reportsColumn"))), m_step(std::move(step))
    {
        // Only the column is filtered here; each child gets the filter when it is added.
        m_column->installEventFilter(this);
    }

    // Set when any report block gets a Show event while it is not complete; it is never reset, so
    // it records the whole life of the watch.
    bool shownIncomplete = false;

protected:
    // ChildAdded comes while the child's constructor is still running, so a cast to ReportBlock
    // can't be trusted yet; the step is queued to the next turn of the event loop instead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_column && event->type() == QEvent::ChildAdded) {
            // The child is still being constructed: it is looked at on the next turn.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // The filter on the child itself is what lets a later Show event of that block reach
            // the branch that sets shownIncomplete.
            child->installEventFilter(this);
            // The QPointer goes null if the child is deleted before the queued call runs, and the
            // cast of a null object fails, so a dropped block is skipped.
            QMetaObject::invokeMethod(
                this,
                [this, child = QPointer<QObject>(child)] {
                    if (auto* block = qobject_cast<reports::ReportBlock*>(child.data()); block && m_step)
                        m_step(block);
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::Show) {
            // Any watched object gets here, but only a report block that is not yet complete
            // counts as shown too early.
            if (auto* block = qobject_cast<reports::ReportBlock*>(watched); block && !block->isComplete())
                shownIncomplete = true;
        }
        // Returns false so every event still reaches its target and the page behaves as without
        // the watch.
        return false;
    }

private:
    // The report column of the page; its children are the report blocks the watch follows.
    QWidget* m_column;
    // Called once per report block, on the turn after the block was added; may be empty, in which
    // case nothing is called.
    std::function<void(reports::ReportBlock*)> m_step;
};

class ReportsPageTest : public test::ScreenTest
{
protected:
    // English is set so the expected texts below read in English. The clock is pinned before any
    // page exists, so "today" and the default period start are the same in every test.
    void SetUp() override
    {
        test::ScreenTest::SetUp();
        setLanguage("en");
        // 17 March 2025, 10:00 local time.
        Clock::setSource(
            [] { return Instant::fromDateTime(QDateTime(QDate(2025, 3, 17), QTime(10, 0), Qt::LocalTime)); });
    }
    // The page is destroyed first and posted events are then delivered, so deferred deletions and
    // queued calls run while the fixed clock is still in force; only then is the clock source
    // cleared and the base torn down.
    void TearDown() override
    {
        page.reset();
        deliverPosted();
        Clock::setSource({});
        test::ScreenTest::TearDown();
    }

    // The service answers every report request with `answer` and keeps the queries.
    void answerReports(Json answer) { service().on("GET", "/reports", FakeAnswer::json(answer)); }
    // A status of 200 answers with an update count; any other status answers with that status and
    // an empty object, which the page should take as a refused change.
    void answerPaid(int status = 200)
    {
        service().on("POST", "/reports/paid",
                     status == 200 ? FakeAnswer::json(Json::parse(R"({"updated": 1})")) : FakeAnswer{status, "{}"});
    }
    // Every report request the fake service has recorded so far, oldest first.
    std::vector<FakeRequest> reportRequests() const { return env.service.requestsTo("GET", "/reports"); }
    // Every paid-mark request recorded so far; its body holds the task ids and the paid flag.
    std::vector<FakeRequest> paidRequests() const { return env.service.requestsTo("POST", "/reports/paid"); }

    // Opens the screen shown, and waits for its first load to be answered.
    void open(size_t employers, size_t projects = 0)
    {
        // The page is made only after the lists are in, so its first load can already carry the
        // listed clients and projects.
        waitForLists(employers, projects);
        page = std::make_unique<ReportsPage>(scope());
        page->resize(1000, 900);
        // The shell's top is set to the page before it is shown.
        shell.top = page.get();
        showAndWait(*page);
        // An assertion in a void helper returns only from the helper; the caller goes on, so the
        // tests also check block() before they use it.
        ASSERT_TRUE(waitLoads(1));
    }
    // Waits until `n` loads have been asked for and the screen is no longer loading.
    bool waitLoads(size_t n)
    {
        // Both parts are needed: the count alone is true as soon as the request goes out, before
        // the answer is applied, and the loading flag alone is false before the request is sent.
        // The count must equal n exactly, so an extra load also fails the wait.
        return waitUntil([&] { return reportRequests().size() == n && !page->isLoading(); });
    }
    // Reads the newest report request, which is the one whose answer the screen should show.
    Query lastQuery() const { return queryOf(reportRequests().back()); }

    // A missing chip fails the test and yields null; tap then stops on the null, so a wrong label
    // fails cleanly instead of crashing.
    WbFilterChip* chip(const QList<WbFilterChip*>& chips, const QString& label)
    {
        for (WbFilterChip* c : chips)
            if (c->label() == label)
                return c;
        ADD_FAILURE() << "no chip " << label.toStdString();
        return nullptr;
    }
    static QStringList labels(const QList<WbFilterChip*>& chips)
    {
        QStringList out;
        for (WbFilterChip* c : chips)
            out << c->label();
        return out;
    }
    // Clicks the widget's centre with the left button and no modifiers.
    void tap(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    // Opens or closes a task row by a tap on its header.
    static void tapRow(reports::TaskList* list, int row)
    {
        // A click at the centre of the row's header toggles it, so a second tapRow on the same row
        // closes it again.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->headerRect(row).center());
    }
    static void openRow(reports::TaskList* list, int row)
    {
        // Asserts the row ended up open, so calling this on a row that is already open fails, as
        // the tap closes it.
        tapRow(list, row);
        ASSERT_TRUE(list->isExpanded(row));
    }
    QPushButton* dialogButton(const char* name)
    {
        // Null when no dialog is up, so the result must be checked before it is tapped.
        QWidget* top = shell.topDialog();
        return top ? top->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // The shown report; null while a load is in progress and before the first answer.
    reports::ReportBlock* block() { return page->report(); }

    // Owned by the fixture and reset in TearDown before posted events are delivered.
    std::unique_ptr<ReportsPage> page;
};

// ----- Display forms ----------------------------------------------------------------------------------------

TEST(ReportText, DatesTimesAndMoney)
{
    // Times in this zone show three hours later than UTC, as the first case reads: 09:07Z becomes
    // 12:07. The same zone makes the tz parameter 180 in the load tests.
    test::ScopedTimeZone tz("UTC-3");
    EXPECT_EQ(reports::toIsoDate(QDate(2025, 3, 5)), u"2025-03-05"_qs);
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(reports::toIsoDate(QDate(987, 11, 30)), u"0987-11-30"_qs);

    // Fractions of a second are dropped; an explicit offset is turned into local time; a time
    // without any zone is shown as written; text that can't be read, including fields out of
    // range, comes back unchanged, and empty stays empty.
    const struct
    {
        const char* in;
        const char* out;
    } times[] = {
        {"2025-03-05T09:07:00Z", "2025-03-05 12:07"},      {"2025-03-05T09:07:00.123456Z", "2025-03-05 12:07"},
        {"2025-03-05T22:30:00+00:00", "2025-03-06 01:30"}, {"2025-03-05T09:07:00+03:00", "2025-03-05 09:07"},
        {"2025-03-05T09:07:00", "2025-03-05 09:07"},       {"yesterday", "yesterday"},
        {"2025-13-45T99:00:00Z", "2025-13-45T99:00:00Z"},  {"", ""},
    };
    for (const auto& c : times)
        EXPECT_EQ(reports::fmtEntryTime(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // Always two decimals with no grouping; -0.001 rounds to "0.00" and not to "-0.00", while a
    // real negative keeps its sign.
    const struct
    {
        double in;
        const char* out;
    } amounts[] = {{1234.5, "1234.50"}, {0, "0.00"}, {-0.001, "0.00"}, {1234567.891, "1234567.89"}, {-12.5, "-12.50"}};
    for (const auto& c : amounts)
        EXPECT_EQ(reports::money(c.in), QString::fromLatin1(c.out)) << c.in;
    // An amount that is not finite gives an empty string, not a number.
    EXPECT_EQ(reports::money(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(reports::money(std::numeric_limits<double>::quiet_NaN()), QString());
}

// A title is "CODE-N: title" with a project code and a number, "#N: title" with a number but no
// code or an empty one, and the bare title without a number. A null title keeps the prefix and
// leaves the title empty.
TEST(ReportText, TaskTitlesAndColoursFromDamagedFields)
{
    const struct
    {
        const char* task;
        const char* title;
    } cases[] = {
        {R"({"title": "Logo", "number": 12, "project_code": "WEB"})", "WEB-12: Logo"},
        {R"({"title": "Logo", "number": 12, "project_code": null})", "#12: Logo"},
        {R"({"title": "Logo", "number": 12, "project_code": ""})", "#12: Logo"},
        {R"({"title": "Logo", "number": null, "project_code": "WEB"})", "Logo"},
        {R"({"title": null, "number": 12, "project_code": "WEB"})", "WEB-12: "},
        // A number of the wrong kind or with a fraction is no task number; a title of the wrong kind is no title.
        {R"({"number": "12", "title": "Logo"})", "Logo"},
        {R"({"number": 12.9, "title": "Logo"})", "Logo"},
        {R"({"number": 12.0, "title": "Logo"})", "#12: Logo"},
        {R"({"number": "twelve", "title": "Logo"})", "Logo"},
        {R"({"number": {"x": 1}, "title": ["Logo"]})", ""},
        {R"({"title": 42})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskTitle(ReportTask::fromJson(Json::parse(c.task))), QString::fromUtf8(c.title)) << c.task;

    // Only the "#rrggbb" form is read as a colour.
    EXPECT_EQ(reports::hexColor(u"#64748b"_qs), QColor(0x64, 0x74, 0x8b));
    // "red" is not of that form, so its result is the fallback that every malformed value below
    // must match.
    const QColor neutral = reports::hexColor(u"red"_qs);
    for (const char* bad : {"", "#12345", "#1234567", "rgb(1,2,3)", "64748b"})
        EXPECT_EQ(reports::hexColor(QString::fromLatin1(bad)), neutral) << bad;

    // Field a is text that reads like a number, c is an array, d is null, e is padded text, and f
    // is far beyond any integer range.
    const Json fields = Json::parse(R"({"a": "12.5", "b": 3, "c": [1], "d": null, "e": " 7 ", "f": 1e300})");
    // A text is no number, however it reads.
    EXPECT_EQ(numberOf(fields, "a").value_or(0), 0);
    // A JSON number is read as is: 3 gives 3.
    EXPECT_EQ(numberOf(fields, "b").value_or(0), 3);
    EXPECT_EQ(numberOf(fields, "c").value_or(0), 0);
    EXPECT_EQ(numberOf(fields, "d").value_or(0), 0);
    EXPECT_EQ(numberOf(fields, "missing").value_or(0), 0);
    // Padded text is no integer, however it reads.
    EXPECT_EQ(integerOf(fields, "e"), std::nullopt);
    // 1e300 is a number but too large to be an integer, so no value.
    EXPECT_EQ(integerOf(fields, "f"), std::nullopt);
    EXPECT_EQ(integerOf(fields, "c"), std::nullopt);
    // A whole JSON number reads as an integer.
    EXPECT_EQ(integerOf(fields, "b"), 3);
}

// ----- Loads ------------------------------------------------------------------------------------------------

TEST_F(ReportsPageTest, EveryControlLoadsWithTheSelectionInItsOrder)
{
    test::ScopedTimeZone tz("UTC-3");
    // The third argument is the server id; the employer_ids parameter is built from these ids, not
    // from the local keys.
    addEmployer("e-acme", "Acme", 7);
    addEmployer("e-beta", "Beta", 3);
    addProject("p-web", "e-acme", "Website", "WEB", 70);
    // A project with an empty code is labelled by its name alone, while Website's label is "WEB ·
    // Website".
    addProject("p-app", "e-acme", "App", "", 71);
    answerReports(emptyAnswer());
    open(2, 2);

    // The first load asks for every synchronised client, in the list's order, and the period so far.
    Query q = lastQuery();
    // Without projects chosen or the paid box on, only these four keys are sent, and in this
    // order.
    EXPECT_EQ(keysOf(q), (QStringList{u"employer_ids"_qs, u"from"_qs, u"to"_qs, u"tz"_qs}));
    EXPECT_EQ(valueOf(q, "employer_ids"), u"7,3"_qs);
    // The period runs from the first of the clock's month to the clock's day: 2025-03-01 to
    // 2025-03-17.
    EXPECT_EQ(valueOf(q, "from"), u"2025-03-01"_qs);
    EXPECT_EQ(valueOf(q, "to"), u"2025-03-17"_qs);
    // The offset is sent in minutes: three hours east of UTC gives 180.
    EXPECT_EQ(valueOf(q, "tz"), u"180"_qs);
    EXPECT_EQ(page->periodText()->text(), u"2025-03-01 → 2025-03-17"_qs);
    EXPECT_EQ(labels(page->clientChips()), (QStringList{u"Acme"_qs, u"Beta"_qs}));
    EXPECT_TRUE(chip(page->clientChips(), u"Acme"_qs)->isSelected());

    // One user action and the query it must produce; a null projects field means the project list
    // is not checked for that step.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList keys;
        const char* employers;
        const char* projects;
    };
    const QStringList withClients{u"employer_ids"_qs, u"from"_qs, u"to"_qs, u"tz"_qs};
    const QStringList withProjects{u"employer_ids"_qs, u"project_uuids"_qs, u"from"_qs, u"to"_qs, u"tz"_qs};
    const QStringList allOn{u"include_paid"_qs, u"employer_ids"_qs, u"project_uuids"_qs,
                            u"from"_qs,         u"to"_qs,           u"tz"_qs};
    // The ids follow the order of selection: Acme turned on again comes after Beta, so the list
    // reads "3,7". Projects are listed in the order they were chosen too.
    const Step steps[] = {
        {"Acme off", [&] { tap(chip(page->clientChips(), u"Acme"_qs)); }, withClients, "3", nullptr},
        {"Acme on again goes last", [&] { tap(chip(page->clientChips(), u"Acme"_qs)); }, withClients, "3,7", nullptr},
        {"App chosen", [&] { tap(chip(page->projectChips(), u"App"_qs)); }, withProjects, "3,7", "p-app"},
        {"Website chosen after it", [&] { tap(chip(page->projectChips(), u"WEB · Website"_qs)); }, withProjects, "3,7",
         "p-app,p-web"},
        {"show paid by the box", [&] { tap(page->showPaidBox()); }, allOn, "3,7", "p-app,p-web"},
        {"the label turns it off", [&] { tap(page->showPaidLabel()); }, withProjects, "3,7", "p-app,p-web"},
        {"Beta off", [&] { tap(chip(page->clientChips(), u"Beta"_qs)); }, withProjects, "7", "p-app,p-web"},
    };
    // The first load came from opening the screen; each step must add exactly one load.
    size_t loads = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each action alone must cause one load, which waitLoads checks before the query is read.
        s.act();
        ASSERT_TRUE(waitLoads(++loads));
        q = lastQuery();
        EXPECT_EQ(keysOf(q), s.keys);
        EXPECT_EQ(valueOf(q, "employer_ids"), QString::fromLatin1(s.employers));
        if (s.projects) {
            EXPECT_EQ(valueOf(q, "project_uuids"), QString::fromLatin1(s.projects));
        }
        EXPECT_EQ(valueOf(q, "from"), u"2025-03-01"_qs);
        EXPECT_EQ(valueOf(q, "tz"), u"180"_qs);
    }
    // The box was tapped on and the label tapped it off again, so it is enabled and off at the
    // end.
    EXPECT_TRUE(page->showPaidBox()->isEnabled());
    EXPECT_FALSE(page->showPaidBox()->isChecked());

    // Turning the last client off asks for no client at all; its projects' chips stay, as every project shows.
    tap(chip(page->clientChips(), u"Acme"_qs));
    ASSERT_TRUE(waitLoads(++loads));
    q = lastQuery();
    // With no client chosen the key is left out, rather than sent empty.
    EXPECT_FALSE(hasKey(q, "employer_ids"));
    EXPECT_EQ(valueOf(q, "project_uuids"), u"p-app,p-web"_qs);
}

TEST_F(ReportsPageTest, TheKeysReadTheFiltersInOrderAndTheShowPaidBoxIsNamedByItsWords)
{
    addEmployer("e-acme", "Acme", 7);
    addEmployer("e-beta", "Beta", 3);
    addProject("p-web", "e-acme", "Website", "WEB", 70);
    answerReports(emptyAnswer());
    open(2, 1);
    // One project belongs to Acme, which is selected, so one project chip shows.
    ASSERT_EQ(page->projectChips().size(), 1);

    // The chips came after the box was made; the order is the one read on the screen.
    const std::vector<QWidget*> stops = tabStopsIn(page.get());
    const auto from = std::find(stops.begin(), stops.end(), page->periodButton());
    ASSERT_NE(from, stops.end());
    const std::vector<QWidget*> expected{page->periodButton(), chip(page->clientChips(), u"Acme"_qs),
                                         chip(page->clientChips(), u"Beta"_qs), page->projectChips().front(),
                                         page->showPaidBox()};
    // The slice is cut at the end of the list, so a shorter chain of stops compares unequal
    // instead of reading past the end.
    EXPECT_EQ(std::vector<QWidget*>(from, from + std::min<std::ptrdiff_t>(stops.end() - from, expected.size())),
              expected);

    // A screen reader hears the box by the words beside it, in the language in force.
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        setLanguage(language);
        // The accessible name must equal the label text in each language, so the name follows a
        // change of language without reopening the screen.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(page->showPaidBox());
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(page->showPaidLabel()->text().isEmpty());
        EXPECT_EQ(read->text(QAccessible::Name), page->showPaidLabel()->text());
    }
}

TEST_F(ReportsPageTest, ProjectChipsFollowTheChosenClients)
{
    addEmployer("e-acme", "Acme", 7);
    addEmployer("e-beta", "Beta", 3);
    // Newco has no server id, so it is not selected and its project doesn't show at first.
    addEmployer("e-new", "Newco");
    addProject("p-web", "e-acme", "Website", "WEB", 70);
    addProject("p-ops", "e-beta", "Ops", "OPS", 71);
    // A project with no client shows only when no client is chosen.
    addProject("p-lone", nullptr, "Loose ends", "", 72);
    addProject("p-new", "e-new", "Fresh", "", 73);
    answerReports(emptyAnswer());
    open(3, 4);
    // Projects ordered by name; with clients chosen only theirs show.
    EXPECT_EQ(labels(page->projectChips()), (QStringList{u"OPS · Ops"_qs, u"WEB · Website"_qs}));

    tap(chip(page->projectChips(), u"OPS · Ops"_qs));
    ASSERT_TRUE(waitLoads(2));
    EXPECT_EQ(valueOf(lastQuery(), "project_uuids"), u"p-ops"_qs);
    // Beta goes off: its chip goes, and its project is no longer asked for.
    tap(chip(page->clientChips(), u"Beta"_qs));
    ASSERT_TRUE(waitLoads(3));
    EXPECT_EQ(labels(page->projectChips()), (QStringList{u"WEB · Website"_qs}));
    // The chosen project went with its chip, so the query carries no project key at all.
    EXPECT_FALSE(hasKey(lastQuery(), "project_uuids"));
    EXPECT_TRUE(page->selectedProjects().isEmpty());

    tap(chip(page->clientChips(), u"Acme"_qs));
    ASSERT_TRUE(waitLoads(4));
    // With no client chosen all four projects show, sorted by name: Fresh, Loose ends, Ops,
    // Website.
    EXPECT_EQ(labels(page->projectChips()),
              (QStringList{u"Fresh"_qs, u"Loose ends"_qs, u"OPS · Ops"_qs, u"WEB · Website"_qs}))
        << "no client chosen: every project";

    // A project added while the screen is open gets its chip.
    addProject("p-api", "e-acme", "Api", "API", 74);
    ASSERT_TRUE(waitUntil([&] { return page->projectChips().size() == 5; }));
    // "Api" sorts first by name, so the new chip leads the list.
    EXPECT_EQ(page->projectChips()[0]->label(), u"API · Api"_qs);
    // The new chip alone changes no selection, so no load is made.
    EXPECT_EQ(reportRequests().size(), 4u) << "nothing chosen changed: no load";
}

TEST_F(ReportsPageTest, AClientWithoutAServerIdNeverTurnsOnButStillReloads)
{
    addEmployer("e-acme", "Acme", 7);
    addEmployer("e-new", "Newco");
    answerReports(emptyAnswer());
    open(2);
    EXPECT_EQ(valueOf(lastQuery(), "employer_ids"), u"7"_qs);
    WbFilterChip* newco = chip(page->clientChips(), u"Newco"_qs);
    EXPECT_FALSE(newco->isSelected());
    // Each tap reloads, but the chip stays off, since a client without a server id can't be sent;
    // two taps show it doesn't toggle either.
    for (size_t loads : {2u, 3u}) {
        tap(chip(page->clientChips(), u"Newco"_qs));
        ASSERT_TRUE(waitLoads(loads));
        EXPECT_FALSE(chip(page->clientChips(), u"Newco"_qs)->isSelected());
        EXPECT_EQ(valueOf(lastQuery(), "employer_ids"), u"7"_qs);
    }
}

TEST_F(ReportsPageTest, WithNoSynchronisedClientTheRequestCarriesNoClient)
{
    addEmployer("e-new", "Newco");
    answerReports(emptyAnswer());
    open(1);
    EXPECT_FALSE(hasKey(lastQuery(), "employer_ids"));
    EXPECT_FALSE(hasKey(lastQuery(), "project_uuids"));
    EXPECT_FALSE(hasKey(lastQuery(), "include_paid"));
    // Even with no client and an empty answer a report block exists, with no sections.
    ASSERT_NE(block(), nullptr);
    EXPECT_TRUE(block()->sections().isEmpty());
}

TEST_F(ReportsPageTest, AnOlderAnswerArrivingAfterANewerOneIsIgnored)
{
    addEmployer("e-acme", "Acme", 7);
    test::AnswerGate gate;
    // Counts the requests the handler has answered; shared with the handler so it outlives this
    // scope.
    auto served = std::make_shared<std::atomic<int>>(0);
    // The load for "show paid" is slow; the others are quick.
    service().on("GET", "/reports",
                 [served, older = gate.holding(FakeAnswer::json(acmeAnswer("Older")))](const FakeRequest& r) {
                     // Only the load with the paid box on is held at the gate; the others are
                     // answered at once.
                     const bool paid = r.query.find("include_paid") != std::string::npos;
                     FakeAnswer answer = paid ? older(r) : FakeAnswer::json(acmeAnswer("Newer"));
                     ++*served;
                     return answer;
                 });
    open(1);
    // Finished report requests before the taps; two more must finish once the gate opens.
    const int before = finished().to(u"/reports"_qs);

    // Box on: this load is held and the screen stays loading.
    tap(page->showPaidBox());
    ASSERT_TRUE(waitUntil([&] { return reportRequests().size() == 2; }));
    EXPECT_TRUE(page->isLoading());
    // Box off again: this newer load is answered at once, while the older one is still held.
    tap(page->showPaidBox());
    ASSERT_TRUE(waitLoads(3));
    ASSERT_NE(block(), nullptr);
    EXPECT_EQ(block()->sections()[0]->name(), u"Newer"_qs);

    // The older answer now arrives after the newer one has been shown.
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return finished().to(u"/reports"_qs) == before + 2; }));
    // Any delivery queued for the late answer runs here, before the screen is checked.
    deliverPosted();
    EXPECT_EQ(served->load(), 3);
    ASSERT_NE(block(), nullptr);
    // The late answer changed nothing: the newer report still shows, the screen is not loading and
    // no error is set.
    EXPECT_EQ(block()->sections()[0]->name(), u"Newer"_qs);
    EXPECT_FALSE(page->isLoading());
    EXPECT_FALSE(page->errorKey());
}

TEST_F(ReportsPageTest, AFailedLoadShowsTheErrorOverThePreviousAnswer)
{
    addEmployer("e-acme", "Acme", 7);
    test::AnswerGate gate;
    // Loads without the paid box are answered with the Acme report; the load with the box on is
    // held and then fails with 500.
    service().on("GET", "/reports",
                 [failing = gate.holding(FakeAnswer{500, R"({"detail": "boom"})"})](const FakeRequest& r) {
                     if (r.query.find("include_paid") == std::string::npos)
                         return FakeAnswer::json(acmeAnswer());
                     return failing(r);
                 });
    open(1);
    ASSERT_NE(block(), nullptr);
    EXPECT_FALSE(page->loadingBar()->isVisible());

    tap(page->showPaidBox());
    ASSERT_TRUE(waitUntil([&] { return reportRequests().size() == 2; }));
    // While it loads the previous answer is hidden and the progress shows.
    EXPECT_EQ(block(), nullptr);
    EXPECT_TRUE(page->loadingBar()->isVisible());
    EXPECT_FALSE(page->errorLine()->isVisible());

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_TRUE(page->errorLine()->isVisible());
    EXPECT_EQ(page->errorLine()->text(), u"Could not load the report"_qs);
    EXPECT_FALSE(page->loadingBar()->isVisible());
    // After the failure the previous report comes back into view under the error line.
    ASSERT_NE(block(), nullptr);
    EXPECT_TRUE(block()->isVisible());
    EXPECT_EQ(block()->sections()[0]->name(), u"Acme"_qs);
    // The money title follows the box, which is on now, though its load failed.
    EXPECT_EQ(block()->totalMoneyTitle()->text(), u"Total including paid"_qs) << "the box is on now";

    // The next load clears the error.
    service().on("GET", "/reports", FakeAnswer::json(emptyAnswer()));
    tap(page->showPaidBox());
    ASSERT_TRUE(waitLoads(3));
    EXPECT_FALSE(page->errorLine()->isVisible());
    EXPECT_TRUE(block()->sections().isEmpty());
}

TEST_F(ReportsPageTest, AnAnswerAfterTheScreenClosedIsDropped)
{
    addEmployer("e-acme", "Acme", 7);
    test::AnswerGate gate;
    service().on("GET", "/reports", gate.holding(FakeAnswer::json(acmeAnswer())));
    // The page is made by hand so the test does not wait for its first load to be answered.
    waitForLists(1, 0);
    page = std::make_unique<ReportsPage>(scope());
    showAndWait(*page);
    ASSERT_TRUE(waitUntil([&] { return reportRequests().size() == 1; }));
    // The page goes while its only request is still held at the gate.
    page.reset();
    gate.open();
    // Waits until the held answer has been sent and its request has finished.
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().to(u"/reports"_qs) == 1; }));
    deliverPosted();
    // The late answer brings no snack, no dialog and no new request.
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_EQ(reportRequests().size(), 1u);
}

// ----- The report -------------------------------------------------------------------------------------------

TEST_F(ReportsPageTest, ShowsTheServersFiguresWithRowsClosedAtFirst)
{
    test::ScopedTimeZone tz("UTC-3");
    addEmployer("e-acme", "Acme", 7);
    answerReports(acmeAnswer());
    open(1);
    ASSERT_NE(block(), nullptr);
    const L10n& l10n = L10nContext::instance().l10n();
    // The totals are the server's figures, not sums worked out from the tasks.
    EXPECT_EQ(block()->totalTime()->text(), l10n.duration(9000));
    EXPECT_EQ(block()->totalMoney()->text(), u"1234.50"_qs);
    EXPECT_EQ(block()->totalMoneyTitle()->text(), u"Amount due"_qs);

    ASSERT_EQ(block()->sections().size(), 1);
    reports::EmployerSection* acme = block()->sections()[0];
    EXPECT_EQ(acme->name(), u"Acme"_qs);
    // The stripe takes the client's colour "#ff0000".
    EXPECT_EQ(acme->stripeColor(), QColor(0xff, 0, 0));
    EXPECT_EQ(acme->totalsLabel()->text(), l10n.duration(9000) + u" · 1234.50"_qs);
    ASSERT_NE(acme->markAllButton(), nullptr);
    EXPECT_EQ(acme->markAllButton()->text(), u"Mark as paid"_qs);

    ASSERT_EQ(acme->projectPills().size(), 2);
    // A pill reads "code · name: duration · money"; a project without a code drops the "code · "
    // part.
    EXPECT_EQ(acme->projectPills()[0]->text(), u"WEB · Website: "_qs + l10n.duration(3600) + u" · 100.00"_qs);
    EXPECT_EQ(acme->projectPills()[0]->stripeColor(), QColor(u"#64748b"_qs)) << "a project without a colour";
    EXPECT_EQ(acme->projectPills()[1]->text(), u"Mobile: "_qs + l10n.duration(60) + u" · 2.00"_qs);
    EXPECT_EQ(acme->projectPills()[1]->stripeColor(), QColor(u"#0ea5e9"_qs));

    reports::TaskList* rows = acme->taskList();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 4);
    QStringList titles;
    for (int i = 0; i < rows->count(); ++i) {
        titles << rows->title(i);
        EXPECT_FALSE(rows->isExpanded(i));
        // No entries exist for any row before it is first opened.
        EXPECT_EQ(rows->entries(i), nullptr) << "entries are built on first opening";
    }
    // Rows keep the answer's order; the paid Banner row is shown too, with the box off, since the
    // answer carries it.
    EXPECT_EQ(titles, (QStringList{u"WEB-12: Logo"_qs, u"#12: Logo"_qs, u"Logo"_qs, u"WEB-5: Banner"_qs}));
    EXPECT_EQ(rows->subtitle(0), l10n.duration(3600) + u" · 50.00"_qs);
    EXPECT_FALSE(rows->isPaid(0));
    // Task 3 has no paid_at at all and counts as unpaid.
    EXPECT_FALSE(rows->isPaid(2)) << "an absent paid_at is not paid";
    EXPECT_TRUE(rows->isPaid(3));
    // The closed height and the second header are kept, to compare after the rows open and close.
    const int collapsed = rows->height();
    const QRect second = rows->headerRect(1);

    openRow(rows, 0);
    ASSERT_NE(rows->entries(0), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows->entries(0)->isVisible(); }));
    const auto& lines = rows->entries(0)->lines();
    ASSERT_EQ(lines.size(), 2);
    // The UTC times show three hours later in this zone.
    EXPECT_EQ(lines[0].span, u"2025-03-05 12:07 → 2025-03-05 13:07"_qs);
    EXPECT_EQ(lines[0].duration, l10n.duration(3600));
    // The start that can't be read is shown as sent; the end without a zone is shown as written.
    EXPECT_EQ(lines[1].span, u"not a time → 2025-03-05 10:07"_qs);
    ASSERT_NE(rows->actionButton(0), nullptr);
    // The object name tells a mark button from an unmark button, whatever the language.
    EXPECT_EQ(rows->actionButton(0)->objectName(), u"reportsMark"_qs);
    EXPECT_EQ(rows->actionButton(0)->text(), u"Mark as paid"_qs);
    // The opened row pushes the ones below it down, and the entries stand between them.
    EXPECT_TRUE(waitUntil([&] { return rows->height() > collapsed; }));
    // Opening row 0 pushes row 1's header down, and its button sits between the two headers.
    EXPECT_GT(rows->headerRect(1).top(), second.top());
    EXPECT_GE(rows->actionButton(0)->mapTo(rows, QPoint(0, 0)).y(), rows->headerRect(0).bottom());
    EXPECT_LT(rows->actionButton(0)->mapTo(rows, QPoint(0, 0)).y(), rows->headerRect(1).top());
    EXPECT_EQ(rows->rowAt(rows->headerRect(1).center()), 1);
    // A point inside the entries maps to no row, so a tap there toggles nothing.
    EXPECT_EQ(rows->rowAt(rows->entries(0)->mapTo(rows, QPoint(2, 2))), -1) << "the entries are no header";

    openRow(rows, 3);
    EXPECT_EQ(rows->actionButton(3)->objectName(), u"reportsUnmark"_qs);
    EXPECT_EQ(rows->actionButton(3)->text(), u"Remove paid mark"_qs);

    // Closed again, the row is as short as it was.
    tapRow(rows, 3);
    tapRow(rows, 0);
    EXPECT_FALSE(rows->isExpanded(0));
    ASSERT_TRUE(waitUntil([&] { return rows->height() == collapsed; }));
    // With both rows closed the list and the second header return to their first size and place.
    EXPECT_EQ(rows->headerRect(1), second);

    // The screen follows a language change while shown.
    setLanguage("ru");
    EXPECT_EQ(page->periodButton()->text(), u"Период"_qs);
    EXPECT_EQ(block()->totalMoneyTitle()->text(), u"Итого к оплате"_qs);
    EXPECT_EQ(rows->actionButton(3)->text(), u"Снять отметку об оплате"_qs);
    EXPECT_EQ(rows->subtitle(0), L10nContext::instance().l10n().duration(3600) + u" · 50.00"_qs);
}

TEST_F(ReportsPageTest, AClientWithOnlyPaidTasksOffersNoMarkAllAndEmptyClientsSayWhy)
{
    addEmployer("e-acme", "Acme", 7);
    // The first client has only a paid task and no projects key; the second has a null projects
    // field and no tasks.
    Json a = Json::parse(R"({"total_seconds": 60, "total_earnings": 1, "reports": [
        {"employer": {"name": "Paid up", "color": "#00ff00"}, "total_seconds": 60, "total_earnings": 1,
         "tasks": [{"id": 9, "title": "Done", "paid_at": "2025-03-01T00:00:00Z", "total_seconds": 60,
                    "earnings": 1, "entries": []}]},
        {"employer": {"name": "Idle", "color": "#0000ff"}, "total_seconds": 0, "total_earnings": 0,
         "projects": null, "tasks": []}]})");
    answerReports(a);
    open(1);
    // With the box off the idle client's text speaks of unpaid work.
    reports::EmployerSection* idle = block()->sections()[1];
    ASSERT_NE(idle->emptyLabel(), nullptr);
    EXPECT_EQ(idle->emptyLabel()->text(), u"No unpaid finished work in this period."_qs);
    EXPECT_TRUE(idle->projectPills().isEmpty());

    tap(page->showPaidBox());
    ASSERT_TRUE(waitLoads(2));
    reports::EmployerSection* paid = block()->sections()[0];
    // Every task of this client is paid, so there is nothing for a mark-all button to do.
    EXPECT_EQ(paid->markAllButton(), nullptr);
    openRow(paid->taskList(), 0);
    EXPECT_EQ(paid->taskList()->actionButton(0)->objectName(), u"reportsUnmark"_qs);
    // With the box on, the idle client's text speaks of any finished work.
    EXPECT_EQ(block()->sections()[1]->emptyLabel()->text(), u"No finished work in this period."_qs);
    EXPECT_EQ(block()->totalMoneyTitle()->text(), u"Total including paid"_qs);
}

TEST_F(ReportsPageTest, DamagedAnswersShowWhatCanBeRead)
{
    addEmployer("e-acme", "Acme", 7);
    // Numbers sent as text, nulls, wrong kinds and junk items in the first answer; a reports
    // object in the second; an empty object in the third; huge totals and an empty employer array
    // in the fourth.
    const char* answers[] = {
        R"({"total_seconds": "90", "total_earnings": "12.5", "reports": [
            {"employer": {"name": null, "color": "red"}, "total_seconds": "60", "total_earnings": "x",
             "projects": [{"code": 5, "name": null, "color": "blue"}, 7, null],
             "tasks": [{"id": "11", "title": null, "number": "3", "project_code": null, "earnings": "2.5",
                        "entries": [{"start": 12, "end": null}, "junk", {"start": "2025-03-05T09:07:00Z"}]},
                       {"title": "No id", "entries": null}, 42, null]},
            "not a report", {"tasks": {"x": 1}}]})",
        R"({"reports": {"x": 1}})",
        R"({})",
        R"({"total_seconds": 1e308, "total_earnings": -1e308, "reports": [{"employer": [], "tasks": [{}]}]})",
    };
    size_t loads = 0;
    // The first answer opens the screen; each later one is loaded by a tap of the paid box, which
    // toggles it and forces a new load.
    for (const char* text : answers) {
        SCOPED_TRACE(text);
        answerReports(Json::parse(text));
        if (!page) {
            open(1);
            ++loads;
        } else {
            tap(page->showPaidBox());
            ASSERT_TRUE(waitLoads(++loads));
        }
        ASSERT_NE(block(), nullptr);
        EXPECT_FALSE(page->errorKey());
        // Every row is opened, so the entries of each damaged task are built too.
        for (reports::EmployerSection* s : block()->sections())
            if (reports::TaskList* list = s->taskList())
                for (int i = 0; i < list->count(); ++i)
                    openRow(list, i);
        deliverPosted();
    }

    // The first answer once more, read closely. Numbers sent as texts and texts sent as numbers read as missing.
    answerReports(Json::parse(answers[0]));
    tap(page->showPaidBox());
    ASSERT_TRUE(waitLoads(++loads));
    // "12.5" sent as text is no number, so the total reads as zero.
    EXPECT_EQ(block()->totalMoney()->text(), u"0.00"_qs);
    // The item "not a report" is dropped; the item with a tasks object remains as a second
    // section.
    ASSERT_EQ(block()->sections().size(), 2);
    reports::EmployerSection* s = block()->sections()[0];
    EXPECT_EQ(s->name(), QString());
    // A null name shows empty, and "red" gets the same fallback as no colour.
    EXPECT_EQ(s->stripeColor(), reports::hexColor(QString()));
    EXPECT_EQ(s->totalsLabel()->text().right(7), u" · 0.00"_qs);
    // The items 7 and null are dropped from the projects, leaving one pill; its "blue" colour
    // falls back as well.
    ASSERT_EQ(s->projectPills().size(), 1);
    EXPECT_EQ(s->projectPills()[0]->stripeColor(), reports::hexColor(u"blue"_qs));
    // The tasks 42 and null are dropped, leaving two rows.
    ASSERT_EQ(s->taskList()->count(), 2);
    EXPECT_EQ(s->taskList()->title(0), QString());
    // The id "11" is text, so neither task has an id.
    EXPECT_EQ(s->taskList()->taskId(0), std::nullopt);
    EXPECT_EQ(s->taskList()->taskId(1), std::nullopt);
    // No task has an id, so there is nothing for mark-all to send.
    EXPECT_EQ(s->unpaidIds(), QList<qint64>());
    openRow(s->taskList(), 0);
    const auto& lines = s->taskList()->entries(0)->lines();
    // The "junk" entry is dropped; the entry with a numeric start and a null end shows both sides
    // empty.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].span, u" → "_qs);
    EXPECT_EQ(block()->sections()[1]->taskList(), nullptr);
    // A task without an id offers its action, which sends nothing.
    openRow(s->taskList(), 1);
    // The action of a task without an id is offered, but sends nothing: no busy state, no request
    // and no dialog.
    tap(s->taskList()->actionButton(1));
    deliverPosted();
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(finished().running(u"/reports/paid"_qs), 0);
    EXPECT_EQ(shell.topDialog(), nullptr);
    EXPECT_TRUE(paidRequests().empty());
}

TEST_F(ReportsPageTest, ALargeAnswerIsShownWithItsRowsClosed)
{
    addEmployer("e-acme", "Acme", 7);
    Json a = Json::parse(R"({"total_seconds": 1, "total_earnings": 1, "reports": []})");
    // Twenty clients of 200 tasks with ten entries each make well over five megabytes of JSON.
    for (int c = 0; c < 20; ++c) {
        Json r = Json::parse(R"({"employer": {"name": "", "color": "#336699"}, "total_seconds": 1,
                                 "total_earnings": 1, "projects": [], "tasks": []})");
        r["employer"]["name"] = "Client " + std::to_string(c);
        for (int i = 0; i < 200; ++i) {
            Json task = Json::parse(R"({"title": "A task with a title of ordinary length", "number": 1,
                                        "project_code": "WEB", "paid_at": null, "total_seconds": 3600,
                                        "earnings": 40, "entries": []})");
            // The id c * 1000 + i stays unique while i is below 1000: client 19's last task gets
            // 19199.
            task["id"] = c * 1000 + i;
            for (int e = 0; e < 10; ++e)
                task["entries"].push_back(Json::parse(R"({"start": "2025-03-05T09:07:00Z",
                                                         "end": "2025-03-05T10:07:00Z", "seconds": 3600,
                                                         "note": "fields the screen does not read"})"));
            r["tasks"].push_back(std::move(task));
        }
        a["reports"].push_back(std::move(r));
    }
    const std::string body = a.dump();
    ASSERT_GT(body.size(), 5u * 1000 * 1000) << "the answer should be some megabytes";
    // The serialised text is sent as the raw body at status 200.
    service().on("GET", "/reports", FakeAnswer{200, body});
    open(1);
    ASSERT_NE(block(), nullptr);
    ASSERT_EQ(block()->sections().size(), 20);
    int rows = 0;
    for (reports::EmployerSection* s : block()->sections()) {
        rows += s->taskList()->count();
        for (int i = 0; i < s->taskList()->count(); ++i)
            EXPECT_EQ(s->taskList()->entries(i), nullptr);
    }
    // Twenty clients of 200 rows make 4000 rows, none with entries built.
    EXPECT_EQ(rows, 4000);
    reports::TaskList* last = block()->sections()[19]->taskList();
    // Opening the very last row builds its ten entry lines on demand.
    openRow(last, 199);
    EXPECT_EQ(last->entries(199)->lines().size(), 10);
}

TEST_F(ReportsPageTest, AReportOfManyClientsShowsOnlyOnceEveryCardIsMade)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(clientsAnswer(20, "Client"));
    waitForLists(1, 0);
    page = std::make_unique<ReportsPage>(scope());
    page->resize(1000, 900);
    shell.top = page.get();
    bool sawMidway = false;
    // Made before the page is shown, so the first report block's arrival is seen. The step runs on
    // the turn after the block is added, while its cards are still being made.
    BuildWatch watch(*page, [&](reports::ReportBlock* building) {
        sawMidway = !building->isComplete();
        // Meanwhile the screen looks as it does while the answer is awaited.
        EXPECT_TRUE(page->isLoading());
        EXPECT_EQ(page->report(), nullptr);
        EXPECT_TRUE(page->loadingBar()->isVisible());
        EXPECT_FALSE(building->isVisible());
    });
    showAndWait(*page);
    ASSERT_TRUE(waitLoads(1));
    // If every card were made within one turn, the step would see a complete block and this check
    // fails.
    EXPECT_TRUE(sawMidway) << "twenty clients are made over several turns";
    // No block was shown before it was complete.
    EXPECT_FALSE(watch.shownIncomplete);
    ASSERT_NE(block(), nullptr);
    EXPECT_TRUE(block()->isComplete());
    EXPECT_FALSE(page->loadingBar()->isVisible());
    ASSERT_EQ(block()->sections().size(), 20);
    for (int c = 0; c < 20; ++c) {
        reports::EmployerSection* s = block()->sections()[c];
        EXPECT_EQ(s->name(), u"Client "_qs + QString::number(c));
        EXPECT_TRUE(s->isVisible());
        ASSERT_NE(s->taskList(), nullptr);
        EXPECT_EQ(s->taskList()->count(), 2);
        EXPECT_EQ(s->taskList()->subtitle(1), L10nContext::instance().l10n().duration(3600) + u" · 40.00"_qs);
    }
}

// Whether the load that replaces a report still being made fails.
class ReportsReloadMidBuildTest : public ReportsPageTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ReportsReloadMidBuildTest, DropsTheReportBeingMadeAndShowsOnlyTheNewOutcome)
{
    const bool newFails = GetParam();
    addEmployer("e-acme", "Acme", 7);
    test::AnswerGate gate;
    // The first load, without the paid box, is answered at once with twenty "Old" clients; the
    // load with the box on is held and then either fails or answers with "New".
    service().on("GET", "/reports",
                 [newer = gate.holding(newFails ? FakeAnswer{500, R"({"detail": "boom"})"}
                                                : FakeAnswer::json(acmeAnswer("New")))](const FakeRequest& r) {
                     if (r.query.find("include_paid") == std::string::npos)
                         return FakeAnswer::json(clientsAnswer(20, "Old"));
                     return newer(r);
                 });
    waitForLists(1, 0);
    page = std::make_unique<ReportsPage>(scope());
    page->resize(1000, 900);
    shell.top = page.get();
    QPointer<reports::ReportBlock> old;
    bool tapped = false;
    // The step acts only once: it records the block still being made and taps the paid box, so a
    // new load starts mid-build.
    BuildWatch watch(*page, [&](reports::ReportBlock* building) {
        if (tapped)
            return;
        tapped = true;
        old = building;
        ASSERT_FALSE(building->isComplete());
        // A new filter while the first answer's cards are still being made.
        tap(page->showPaidBox());
    });
    showAndWait(*page);
    // The second request proves the tap started a new load.
    ASSERT_TRUE(waitUntil([&] { return reportRequests().size() == 2; }));
    ASSERT_TRUE(tapped) << "the first answer was being made";
    deliverPosted();
    // After posted events run the half-made block has been deleted, so the guarded pointer is
    // null.
    EXPECT_TRUE(old.isNull()) << "the first answer's report is dropped";
    EXPECT_TRUE(page->isLoading());
    EXPECT_EQ(page->report(), nullptr);
    EXPECT_TRUE(page->loadingBar()->isVisible());

    gate.open();
    ASSERT_TRUE(waitLoads(2));
    deliverPosted();
    EXPECT_FALSE(watch.shownIncomplete);
    EXPECT_FALSE(page->loadingBar()->isVisible());
    // Any "Old" section still around must be hidden.
    for (reports::EmployerSection* s : page->findChildren<reports::EmployerSection*>())
        EXPECT_FALSE(s->name().startsWith(u"Old"_qs) && s->isVisible()) << s->name().toStdString();
    // A failed new load leaves no report, since the old one was never complete; a good one shows
    // the single "New" client.
    if (newFails) {
        EXPECT_EQ(block(), nullptr);
        EXPECT_TRUE(page->errorLine()->isVisible());
        EXPECT_EQ(page->errorLine()->text(), u"Could not load the report"_qs);
    } else {
        ASSERT_NE(block(), nullptr);
        ASSERT_EQ(block()->sections().size(), 1);
        EXPECT_EQ(block()->sections()[0]->name(), u"New"_qs);
        EXPECT_FALSE(page->errorLine()->isVisible());
    }
}

// Names each case after whether the new load fails or answers.
INSTANTIATE_TEST_SUITE_P(Outcomes, ReportsReloadMidBuildTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NewLoadFails") : std::string("NewLoadAnswers");
                         });

// ----- Paid marks -------------------------------------------------------------------------------------------

TEST_F(ReportsPageTest, MarkAllAsksInTheLanguageAndOnlyYesSends)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(acmeAnswer());
    answerPaid();
    open(1);
    reports::EmployerSection* acme = block()->sections()[0];
    // Tasks 1 to 3 are unpaid; task 3 counts though it has no paid_at key, and the paid task 4 is
    // left out.
    EXPECT_EQ(acme->unpaidIds(), (QList<qint64>{1, 2, 3}));

    // Both ways of closing the question send nothing and leave the page idle.
    for (const char* how : {"cancel", "dismiss"}) {
        SCOPED_TRACE(how);
        tap(block()->sections()[0]->markAllButton());
        ASSERT_NE(shell.topDialog(), nullptr);
        auto* card = shell.topDialogAs<DialogCard>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->titleLabel()->text(), u"Mark as paid"_qs);
        auto* text = card->findChild<QLabel*>(u"reportsConfirmText"_qs);
        ASSERT_NE(text, nullptr);
        // The question gives the number of unpaid tasks, 3, and the client's name.
        EXPECT_EQ(text->text(), u"Mark 3 tasks for Acme as paid?\nThey will disappear from new reports and can no "
                                u"longer be reopened."_qs);
        EXPECT_EQ(dialogButton("reportsConfirmNo")->text(), u"Cancel"_qs);
        EXPECT_EQ(dialogButton("reportsConfirmYes")->text(), u"Mark as paid"_qs);
        if (std::string(how) == "cancel")
            tap(dialogButton("reportsConfirmNo"));
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
        EXPECT_EQ(finished().running(u"/reports/paid"_qs), 0);
        EXPECT_TRUE(paidRequests().empty());
        EXPECT_EQ(reportRequests().size(), 1u);
        EXPECT_FALSE(page->isBusy());
    }

    // Yes sends one change and then reloads the report, so the second load is awaited.
    tap(block()->sections()[0]->markAllButton());
    tap(dialogButton("reportsConfirmYes"));
    ASSERT_TRUE(waitLoads(2));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    ASSERT_EQ(paidRequests().size(), 1u);
    // All three unpaid ids go in one request with paid set to true.
    EXPECT_EQ(Json::parse(paidRequests()[0].body), Json::parse(R"({"task_ids": [1, 2, 3], "paid": true})"));
    EXPECT_FALSE(page->errorKey());
}

TEST_F(ReportsPageTest, MarkAndUnmarkOneTaskAreBusyUntilTheReloadAndAskWithTheTitle)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(acmeAnswer());
    // A gate of its own for each change.
    auto gate = std::make_unique<test::AnswerGate>();
    service().on("POST", "/reports/paid", gate->holding(FakeAnswer::json(Json::parse(R"({"updated": 1})"))));
    open(1);
    struct Case
    {
        int row;
        const char* title;
        const char* question;
        const char* body;
    };
    // Row 0 is unpaid task 1, which is marked; row 3 is paid task 4, whose mark is removed.
    const Case cases[] = {
        {0, "Mark as paid", "Mark “Logo” as paid?", R"({"task_ids": [1], "paid": true})"},
        {3, "Remove paid mark", "Remove the paid mark from “Banner”?", R"({"task_ids": [4], "paid": false})"},
    };
    size_t loads = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        reports::TaskList* rows = block()->sections()[0]->taskList();
        openRow(rows, c.row);
        tap(rows->actionButton(c.row));
        auto* card = shell.topDialogAs<DialogCard>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->titleLabel()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(card->findChild<QLabel*>(u"reportsConfirmText"_qs)->text(), QString::fromUtf8(c.question));
        EXPECT_EQ(dialogButton("reportsConfirmYes")->text(), QString::fromUtf8(c.title));
        tap(dialogButton("reportsConfirmYes"));
        // Each case adds one paid request, so the running load count also gives the expected
        // number of paid requests: 1, then 2.
        ASSERT_TRUE(waitUntil([&] { return paidRequests().size() == loads; }));
        // While the change runs every paid-mark button is disabled.
        EXPECT_TRUE(page->isBusy());
        EXPECT_FALSE(rows->actionButton(c.row)->isEnabled());
        EXPECT_FALSE(block()->sections()[0]->markAllButton()->isEnabled());
        // The first case opens row 1 here while busy; in the second case it is still open.
        if (!rows->isExpanded(1))
            openRow(rows, 1);
        // A row opened while busy gets a disabled button too.
        EXPECT_FALSE(rows->actionButton(1)->isEnabled()) << "a row opened while busy";
        gate->open();
        // The change ends with a reload of the report, after which the buttons are enabled again.
        ASSERT_TRUE(waitLoads(++loads));
        ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
        EXPECT_EQ(Json::parse(paidRequests().back().body), Json::parse(c.body));
        EXPECT_TRUE(block()->sections()[0]->markAllButton()->isEnabled());
        // The next case gets a fresh gate, so its request is held as well.
        gate = std::make_unique<test::AnswerGate>();
        service().on("POST", "/reports/paid", gate->holding(FakeAnswer::json(Json::parse(R"({"updated": 1})"))));
    }
}

TEST_F(ReportsPageTest, AMarkWhileTheServerIsUnreachableShowsThePaidErrorAndFreesTheButtons)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(acmeAnswer());
    open(1);
    reports::TaskList* rows = block()->sections()[0]->taskList();
    openRow(rows, 0);
    // The service is stopped, so the change can't reach it.
    service().stop();
    tap(rows->actionButton(0));
    tap(dialogButton("reportsConfirmYes"));
    ASSERT_TRUE(waitUntil([&] { return page->errorKey().has_value() && !page->isBusy(); }));
    // The error key names the paid-mark failure, not a load failure.
    EXPECT_EQ(*page->errorKey(), u"reports.paidError"_qs);
    EXPECT_TRUE(page->errorLine()->isVisible());
    EXPECT_EQ(page->errorLine()->text(), u"Could not change the payment status"_qs);
    EXPECT_TRUE(rows->actionButton(0)->isEnabled());
    EXPECT_TRUE(block()->sections()[0]->markAllButton()->isEnabled());
    // The row keeps its mark, as no reload follows.
    EXPECT_FALSE(rows->isPaid(0)) << "the marks stay until the next load";
    EXPECT_EQ(reportRequests().size(), 1u) << "no load follows a failed change";
}

TEST_F(ReportsPageTest, ARefusedMarkShowsThePaidError)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(acmeAnswer());
    answerPaid(500);
    open(1);
    tap(block()->sections()[0]->markAllButton());
    tap(dialogButton("reportsConfirmYes"));
    ASSERT_TRUE(waitUntil([&] { return page->errorKey().has_value() && !page->isBusy(); }));
    EXPECT_EQ(page->errorLine()->text(), u"Could not change the payment status"_qs);
    EXPECT_EQ(reportRequests().size(), 1u);
    // The report stays in view under the error.
    EXPECT_NE(block(), nullptr);
}

// ----- Period -----------------------------------------------------------------------------------------------

// Clicks the cell of a day of the month the calendar shows.
void clickDay(QCalendarWidget* calendar, int day)
{
    // The day cells are found through the calendar's inner table view.
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QModelIndex found;
    QAbstractItemModel* model = view->model();
    // Days of the neighbouring months share the grid: early numbers of the next month come last, late numbers
    // of the previous month first.
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            // For days from 15 on the last match is kept, since the previous month's late days
            // come first in the grid; below 15 the first match is kept, since the next month's
            // early days come last. Day 3 may show in a March row and in an April row; the March
            // cell comes first.
            if (model->data(i).toString() == QString::number(day) && (day >= 15 || !found.isValid()))
                found = i;
        }
    ASSERT_TRUE(found.isValid());
    // The click goes to the viewport at the centre of the found cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found).center());
}

TEST_F(ReportsPageTest, ThePeriodPickerChangesThePeriodOnlyWhenSaved)
{
    addEmployer("e-acme", "Acme", 7);
    answerReports(emptyAnswer());
    open(1);
    // The window and the shell host are sized so the dialog has room.
    page->window()->resize(1000, 900);
    shell.host()->resize(800, 900);
    shell.host()->show();

    for (const char* how : {"cancel", "dismiss"}) {
        SCOPED_TRACE(how);
        tap(page->periodButton());
        auto* dialog = shell.topDialogAs<reports::DateRangeDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), u"Period"_qs);
        // Days can be picked from 2020-01-01 up to today, the clock's 2025-03-17.
        EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2025, 3, 17));
        EXPECT_EQ(dialog->rangeLabel()->text(), u"2025-03-01 → 2025-03-17"_qs);
        // A day is tapped, then the dialog is closed without saving, so the period must stay as it
        // was.
        dialog->tapDay(QDate(2025, 2, 1));
        if (std::string(how) == "cancel")
            tap(dialog->findChild<QPushButton*>(u"reportsRangeCancel"_qs));
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
        EXPECT_EQ(finished().running(u"/reports"_qs), 0);
        // Neither way of closing made a load.
        EXPECT_EQ(reportRequests().size(), 1u);
        EXPECT_EQ(page->periodText()->text(), u"2025-03-01 → 2025-03-17"_qs);
    }

    tap(page->periodButton());
    auto* dialog = shell.topDialogAs<reports::DateRangeDialog>();
    ASSERT_NE(dialog, nullptr);
    // The first day becomes the start, and saving waits for an end.
    clickDay(dialog->calendar(), 10);
    EXPECT_EQ(dialog->start(), QDate(2025, 3, 10));
    EXPECT_FALSE(dialog->saveButton()->isEnabled()) << "the end is still to be picked";
    clickDay(dialog->calendar(), 3);
    // A day before the start begins the range again from that day.
    EXPECT_EQ(dialog->start(), QDate(2025, 3, 3)) << "a day before the start starts over";
    clickDay(dialog->calendar(), 12);
    EXPECT_EQ(dialog->end(), QDate(2025, 3, 12));
    EXPECT_EQ(dialog->rangeLabel()->text(), u"2025-03-03 → 2025-03-12"_qs);
    clickDay(dialog->calendar(), 16);
    clickDay(dialog->calendar(), 16);
    // Tapping the same day twice makes a range of one day.
    EXPECT_EQ(dialog->rangeLabel()->text(), u"2025-03-16 → 2025-03-16"_qs) << "one day is a range";
    dialog->tapDay(QDate(2025, 3, 18));
    // A day after today is ignored and leaves the start as it was.
    EXPECT_EQ(dialog->start(), QDate(2025, 3, 16)) << "no day after today";
    dialog->tapDay(QDate(2025, 3, 3));
    dialog->tapDay(QDate(2025, 3, 12));
    tap(dialog->saveButton());
    ASSERT_TRUE(waitLoads(2));
    // Saving loads at once with the new from and to.
    EXPECT_EQ(valueOf(lastQuery(), "from"), u"2025-03-03"_qs);
    EXPECT_EQ(valueOf(lastQuery(), "to"), u"2025-03-12"_qs);
    EXPECT_EQ(page->periodText()->text(), u"2025-03-03 → 2025-03-12"_qs);
    // The period runs from local midnight of the first day to local midnight of the last.
    EXPECT_EQ(page->periodStart(), QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(page->periodEnd(), QDateTime(QDate(2025, 3, 12), QTime(0, 0), Qt::LocalTime));
}

TEST_F(ReportsPageTest, ShowsLoadingUntilTheClientListArrives)
{
    answerReports(emptyAnswer());
    page = std::make_unique<ReportsPage>(scope());
    showAndWait(*page);
    // If the client list is already in, the loading state may have passed, so it is checked only
    // while the list is awaited.
    if (!scope().employers()->hasValue()) {
        EXPECT_EQ(page->body()->state(), StatusView::State::loading);
    }
    // The body shows content once the list is in, even with no clients.
    ASSERT_TRUE(waitUntil([&] { return page->body()->state() == StatusView::State::content; }));
    EXPECT_EQ(page->hint()->text(), L10nContext::instance().t(u"reports.hint"_qs));
    EXPECT_EQ(page->showPaidLabel()->text(), u"Show paid tasks"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"reportsHeading"_qs)->text(), u"Reports"_qs);
}

} // namespace reports_page_test
