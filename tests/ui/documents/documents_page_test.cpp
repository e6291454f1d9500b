/*
 * Tests the documents page and two helpers it uses: how a document's PDF file name is built, and
 * how the server's list of missing details is read. The screen tests run the real DocumentsPage
 * against a fake HTTP service with canned or held answers, a fake clock and a printer that records
 * jobs. Each screen test registers answers with serve() or service().on(), calls open(), and then
 * drives the widgets by object name. The areas covered are loading, the form's defaults, creation
 * (a requirements GET, then a POST), the missing-details dialogs, list rows and layout, deletion,
 * and how a long list builds rows and moves focus.
 */
#include "ui/documents/documents_page.h"
#include "ui/documents/missing_requisites_dialog.h"
#include "ui/kit/date_pick_dialog.h"

#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "support/fake_clock.h"
#include "support/scoped_time_zone.h"
#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/documents/document_print.h"
#include "ui/settings/employer_requisites_dialog.h"
#include "ui/kit/format.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace documents_page_test {

// Builds the moment for a local wall-clock time, noon by default, so a test can set the fake clock
// to a local day whatever the UTC offset; under MSK-3, 00:30 on 1 March is 21:30 on 28 February in
// UTC.
Instant localAt(int y, int mo, int d, int h = 12, int mi = 0)
{
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime));
}

// Expected text of a date button or row date, made by the same shortDate call the page uses and at
// noon so no offset moves the day; "ru" matches what the page shows in tests that never call
// setLanguage.
QString day(QDate date, const char* locale = "ru")
{
    return shortDate(QDateTime(date, QTime(12, 0)), QString::fromLatin1(locale));
}

// A client with only an id, a name and null requisites, which is enough for the drop-down and for
// row titles.
Json clientJson(std::int64_t id, const char* name)
{
    return Json{{"id", id}, {"name", name}, {"requisites", nullptr}};
}

// A complete document as the server issues it: everything the PDF needs is in "data".
Json billingDocument(std::int64_t id, const char* kind, Json number, std::int64_t employerId,
                     const char* issuedOn = "2025-03-31", double total = 3000, const char* currency = "RUB")
{
    // The nested data is what printing reads, and its "kind" decides the file name. One test
    // erases "items" from it to get a document the PDF cannot draw.
    Json data = {
        {"format", "ru"},
        {"kind", kind},
        {"number", number},
        {"issued_on", issuedOn},
        {"currency", currency},
        {"executor", {{"full_name", "Иванов Иван Иванович"}, {"inn", "770000000000"}, {"legal_status", "ip"}}},
        {"customer", {{"name", "Acme"}, {"inn", "7700000001"}}},
        {"items", Json::array({{{"title", "Дизайн"}, {"hours", 2}, {"rate", 1500}, {"amount", 3000}}})},
        {"period", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}},
        {"total", total},
        {"total_words", "Три тысячи рублей 00 копеек"},
        {"vat_note", true},
    };
    // The top-level fields feed the list row (kind, number, date, total, currency), and
    // employer_id picks the client name shown in the title.
    return Json{{"id", id},
                {"kind", kind},
                {"number", number},
                {"employer_id", employerId},
                {"issued_on", issuedOn},
                {"total", total},
                {"currency", currency},
                {"data", std::move(data)}};
}

// Set as the current DocumentPrinter in SetUp, so every print the page asks for lands in jobs
// instead of a real print dialog.
class RecordingPrinter final : public DocumentPrinter
{
public:
    struct Job
    {
        QString name;
        QByteArray pdf;
    };
    // Finishes at once, so a waitUntil on jobs.size() sees the job as soon as the page's coroutine
    // reaches it.
    QCoro::Task<> print(QString name, QByteArray pdf) override
    {
        jobs.push_back({std::move(name), std::move(pdf)});
        co_return;
    }
    // Jobs in the order the page sent them; tests read the name and check that the bytes begin
    // with the PDF header.
    std::vector<Job> jobs;
};

// Shared fixture: the screen test base plus a fake clock, a recording printer, a sink for uncaught
// exceptions and the page being tested.
class DocumentsPageTest : public test::ScreenTest
{
protected:
    // The base is set up first so the environment exists before the printer and handler are
    // installed. The clock is set to local noon on 15 April 2025, so the default period is March
    // unless a test sets another day.
    void SetUp() override
    {
        ScreenTest::SetUp();
        DocumentPrinter::setCurrent(&printer);
        // Exceptions that escape the page's tasks are collected instead of ending the run, so a
        // test can count them (one test expects exactly one).
        setUncaughtHandler([this](std::exception_ptr e) { uncaught.push_back(e); });
        clock.set(localAt(2025, 4, 15));
    }
    void TearDown() override
    {
        // The page is destroyed first and posted events are delivered while the printer and
        // handler are still installed, so queued continuations and deferred deletions find them.
        // Only then are the hooks cleared and the base torn down.
        page.reset();
        deliverPosted();
        DocumentPrinter::setCurrent(nullptr);
        setUncaughtHandler({});
        ScreenTest::TearDown();
    }

    // Registers both answers the first load waits for; open() returns only once both lists have
    // loaded or one of them has failed.
    void serve(Json clients, Json documents)
    {
        service().on("GET", "/employers", FakeAnswer::json(clients));
        service().on("GET", "/documents", FakeAnswer::json(documents));
    }
    // Two clients (7 Acme, 9 Beta) and two documents: 3, act number 12 for client 7, and 4,
    // invoice "A-7" for client 9, listed in that order.
    void serveStandard()
    {
        serve(Json::array({clientJson(7, "Acme"), clientJson(9, "Beta")}),
              Json::array({billingDocument(3, "act", 12, 7), billingDocument(4, "invoice", "A-7", 9)}));
    }

    // The screen shown as the top page, once its first load has ended.
    void open()
    {
        // Built without waiting, then made the shell's top screen so dialogs and pushed screens
        // are tied to it; 900×1200 leaves room for the form and several rows.
        page = std::make_unique<DocumentsPage>(scope());
        page->resize(900, 1200);
        shell.top = page.get();
        shell.host()->show();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Also returns when errorMessage() is set, because a failed load never sets both loaded
        // flags; the ASSERT returns early from open() if neither happens.
        ASSERT_TRUE(waitUntil(
            [&] { return (page->employersLoaded() && page->documentsLoaded()) || !page->errorMessage().isEmpty(); }));
    }

    // Looks a widget up by object name anywhere under the page. A miss is recorded with the name
    // but the null pointer is still returned, so callers must allow for it.
    template <typename T = QWidget> T* part(const char* name) const
    {
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Empty string when the label is missing, so the test goes on after part() has recorded the
    // failure.
    QString text(const char* name) const
    {
        auto* label = part<QLabel>(name);
        return label ? label->text() : QString();
    }
    // A real left click through QTest, so the button's clicked handling runs as it would for a
    // user.
    void click(const char* name) { QTest::mouseClick(part<QAbstractButton>(name), Qt::LeftButton); }

    // The rows of the list as shown now, top to bottom.
    std::vector<QWidget*> rows() const
    {
        // Only direct children named docRow that are not hidden count. Rows kept but hidden are
        // left out, and the sort by y gives screen order whatever order the children were made in.
        std::vector<QWidget*> shown;
        auto* list = page->findChild<QWidget*>(QStringLiteral("docsList"));
        for (QWidget* row : list->findChildren<QWidget*>(QStringLiteral("docRow"), Qt::FindDirectChildrenOnly)) {
            if (!row->isHidden())
                shown.push_back(row);
        }
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return shown;
    }
    static QString rowText(QWidget* row, const char* name)
    {
        auto* label = row->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // The page's model in its own order, which may hold rows not currently made as widgets; a
    // document without an id shows as -1.
    std::vector<std::int64_t> listedIds() const
    {
        std::vector<std::int64_t> ids;
        for (const BillingDocument& d : page->documents())
            ids.push_back(d.id.value_or(-1));
        return ids;
    }

    // Returns null if the top dialog after the click is not a date picker, which callers ASSERT
    // against.
    DatePickDialog* openPicker(const char* button)
    {
        click(button);
        return shell.topDialogAs<DatePickDialog>();
    }
    // Return on the calendar's table view accepts the selected day, as a keyboard user would; the
    // wait ensures the picker has closed before the page's dates are read.
    void pick(DatePickDialog* picker, QDate date)
    {
        picker->calendar()->setSelectedDate(date);
        QTest::keyClick(picker->calendar()->findChild<QTableView*>(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    }

    // Starts a creation and waits until it is over.
    void createAndWait()
    {
        click("docCreate");
        ASSERT_TRUE(waitUntil([&] { return !page->busy() || shell.topDialog(); }));
    }
    // Counts requests the fake service received for this method and path since the fixture
    // started, across every page built in the test.
    size_t requests(const char* method, const char* path) const { return env.service.requestsTo(method, path).size(); }

    // Fake time the page reads for "today"; it must be set before open() for the default period to
    // follow it.
    test::FakeClock clock;
    RecordingPrinter printer;
    // Filled by the handler installed in SetUp, in the order the exceptions arrived.
    std::vector<std::exception_ptr> uncaught;
    // Owned by the test; loops reset it between cases so each case builds a fresh page against the
    // routes just registered.
    std::unique_ptr<DocumentsPage> page;
};

// ----- facts of a document ----------------------------------------------------------------------------------

TEST(DocumentPrintName, FollowsTheDataKindAndTheNumber)
{
    struct Case
    {
        const char* document;
        const char* name;
    };
    // The file name is the data's kind ("act" only when data.kind is act; anything else, or no
    // data, gives "invoice"), a dash, and the number as text. Slash, backslash and newline become
    // underscores while dots stay, so "../../etc/x" gives "act-.._.._etc_x.pdf".
    const Case cases[] = {
        {R"({"kind":"act","number":12,"data":{"kind":"act"}})", "act-12.pdf"},
        {R"({"kind":"invoice","number":7,"data":{"kind":"invoice"}})", "invoice-7.pdf"},
        // The data decides, not the list's kind.
        {R"({"kind":"act","number":5,"data":{"kind":"estimate"}})", "invoice-5.pdf"},
        {R"({"kind":"act","number":5,"data":{}})", "invoice-5.pdf"},
        {R"({"kind":"act","number":5})", "invoice-5.pdf"},
        {R"({"number":"A-12","data":{"kind":"act"}})", "act-A-12.pdf"},
        {R"({"number":"12","data":{"kind":"act"}})", "act-12.pdf"},
        {R"({"number":2.5,"data":{"kind":"act"}})", "act-2.5.pdf"},
        // A number from the server never leads the file out of the folder it is saved in.
        {R"({"number":"../../etc/x","data":{"kind":"act"}})", "act-.._.._etc_x.pdf"},
        {R"({"number":"a\\b\nc","data":{"kind":"invoice"}})", "invoice-a_b_c.pdf"},
    };
    // The trace prints the JSON of a failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(documentPrintName(BillingDocument::fromJson(Json::parse(c.document))), QString::fromLatin1(c.name));
    }
}

TEST(DocumentRequirements, ReadsEachListOrNothing)
{
    struct Case
    {
        const char* body;
        QStringList user;
        QStringList employer;
    };
    // Only string entries of an array are kept, in order. Null, a missing key, a string, an
    // object, or a body that is not an object all give empty lists, so ["inn",3,null,"kpp"] reads
    // as inn and kpp.
    const Case cases[] = {
        {R"({"missing_user":["inn","account"],"missing_employer":["contract"]})",
         {QStringLiteral("inn"), QStringLiteral("account")},
         {QStringLiteral("contract")}},
        {R"({"missing_user":null})", {}, {}},
        {R"({})", {}, {}},
        {R"({"missing_user":"inn","missing_employer":{"inn":true}})", {}, {}},
        {R"({"missing_user":["inn",3,null,"kpp"]})", {QStringLiteral("inn"), QStringLiteral("kpp")}, {}},
        {R"([1,2])", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const DocumentRequirements body = DocumentRequirements::fromJson(Json::parse(c.body));
        EXPECT_EQ(body.missingUser, c.user);
        EXPECT_EQ(body.missingEmployer, c.employer);
    }
}

// ----- loading ----------------------------------------------------------------------------------------------

TEST_F(DocumentsPageTest, ShowsProgressUntilBothListsArriveThenTheFormAndTheList)
{
    // English texts so the assertions can compare literal strings.
    setLanguage("en");
    // The gate holds the employers answer, so the page can be seen while one list is still
    // loading.
    test::AnswerGate gate;
    service().on("GET", "/employers", gate.holding(FakeAnswer::json(Json::array({clientJson(7, "Acme")}))));
    service().on("GET", "/documents", FakeAnswer::json(Json::array()));
    // Built by hand rather than through open(), which would wait until the load ends and miss the
    // progress state.
    page = std::make_unique<DocumentsPage>(scope());
    page->resize(900, 1200);
    shell.top = page.get();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Waiting for the request to reach the service proves the load has started and is being held.
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/employers") == 1; }));
    EXPECT_TRUE(part("docsProgress")->isVisible());
    EXPECT_FALSE(part("docsNewSection")->isVisible());
    EXPECT_FALSE(part("docsListSection")->isVisible());
    EXPECT_EQ(page->titleLabel()->text(), u"Acts and invoices"_qs);

    // Once the clients arrive, the first one is chosen, the form shows, and the empty list shows
    // its message.
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return page->documentsLoaded(); }));
    EXPECT_FALSE(part("docsProgress")->isVisible());
    EXPECT_TRUE(part("docsForm")->isVisible());
    EXPECT_EQ(page->employerId(), 7) << "the first client is chosen";
    EXPECT_EQ(part<QComboBox>("docEmployer")->currentText(), u"Acme"_qs);
    EXPECT_TRUE(part("docsEmpty")->isVisible());
    EXPECT_EQ(text("docsEmpty"), u"No documents yet."_qs);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(part("docsError")->isVisible());
    // The documents list was fetched exactly once even though the clients answer came late.
    EXPECT_EQ(requests("GET", "/documents"), 1u);
}

TEST_F(DocumentsPageTest, ALoadThatFailsShowsTheErrorAndNoProgress)
{
    setLanguage("en");
    struct Case
    {
        const char* name;
        FakeAnswer employers;
        FakeAnswer documents;
    };
    // One case per failing side; the other side answers normally.
    const Case cases[] = {
        {"clients fail", FakeAnswer{500, R"({"detail":"clients are down"})"}, FakeAnswer::json(Json::array())},
        {"documents fail", FakeAnswer::json(Json::array({clientJson(7, "Acme")})),
         FakeAnswer{500, R"({"detail":"documents are down"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().on("GET", "/employers", c.employers);
        service().on("GET", "/documents", c.documents);
        open();
        const QString expected =
            c.employers.status == 500 ? u"Error: clients are down"_qs : u"Error: documents are down"_qs;
        EXPECT_EQ(page->errorMessage(), expected);
        EXPECT_TRUE(part("docsError")->isVisible());
        EXPECT_EQ(text("docsError"), expected);
        EXPECT_FALSE(part("docsProgress")->isVisible());
        // Both loaded flags stay false even when the other request succeeded, and both sections
        // stay hidden.
        EXPECT_FALSE(page->employersLoaded());
        EXPECT_FALSE(page->documentsLoaded());
        EXPECT_FALSE(part("docsNewSection")->isVisible());
        EXPECT_FALSE(part("docsListSection")->isVisible());
        // Dropped so the next case builds a page that loads with its own answers.
        page.reset();
    }
}

TEST_F(DocumentsPageTest, WithoutClientsTheFormSaysSoAndOffersNothing)
{
    setLanguage("en");
    // No clients: the form and the create button are hidden, no client is chosen, and the
    // empty-list message is still shown.
    serve(Json::array(), Json::array());
    open();
    EXPECT_TRUE(part("docsNoClients")->isVisible());
    EXPECT_EQ(text("docsNoClients"), u"Nothing here yet. Add your first client."_qs);
    EXPECT_FALSE(part("docsForm")->isVisible());
    EXPECT_FALSE(part("docCreate")->isVisible());
    EXPECT_EQ(page->employerId(), std::nullopt);
    EXPECT_TRUE(part("docsEmpty")->isVisible());
}

// ----- the form ---------------------------------------------------------------------------------------------

TEST_F(DocumentsPageTest, ThePeriodStartsAsTheWholePreviousMonthOfTheLocalDay)
{
    // Moscow: the first case's moment is still 28 February in UTC.
    test::ScopedTimeZone moscow("MSK-3");
    // Each case gives a clock moment and the first and last day of the month before the moment's
    // local day.
    struct Case
    {
        Instant now;
        QDate from;
        QDate to;
    };
    // The first case is 21:30 on 28 February in UTC but 1 March locally, so the period is
    // February; 2024 gives the leap day 29 February, and a January moment gives December of the
    // year before.
    const Case cases[] = {
        {localAt(2025, 3, 1, 0, 30), {2025, 2, 1}, {2025, 2, 28}},
        {localAt(2025, 3, 10), {2025, 2, 1}, {2025, 2, 28}},
        {localAt(2024, 3, 31, 23, 50), {2024, 2, 1}, {2024, 2, 29}},
        {localAt(2025, 1, 1, 0, 10), {2024, 12, 1}, {2024, 12, 31}},
        {localAt(2025, 1, 20), {2024, 12, 1}, {2024, 12, 31}},
    };
    serveStandard();
    // The clock is set before each open() and the page is dropped afterwards, so each case checks
    // a freshly built page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toDateTime().toString(Qt::ISODate).toStdString());
        clock.set(c.now);
        open();
        EXPECT_EQ(page->from(), c.from);
        EXPECT_EQ(page->to(), c.to);
        EXPECT_EQ(part<QPushButton>("docFrom")->text(), day(c.from));
        EXPECT_EQ(part<QPushButton>("docTo")->text(), day(c.to));
        page.reset();
    }
}

TEST_F(DocumentsPageTest, PickedDaysMoveTheOtherEndWhenTheyCross)
{
    // 10 March 2025, so the page starts with the period 1–28 February 2025.
    clock.set(localAt(2025, 3, 10));
    serveStandard();
    open();
    ASSERT_EQ(page->from(), QDate(2025, 2, 1));

    // The first picker is only checked here: it opens on the current start, and its range runs
    // from 1 January 2020 to 11 March 2026, a year and a day after the clock's day.
    DatePickDialog* picker = openPicker("docFrom");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2025, 2, 1));
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2026, 3, 11));

    struct Step
    {
        const char* button;
        QDate opensOn;
        QDate picked;
        QDate from;
        QDate to;
    };
    // Each picker opens on the current value of its own end. A crossing pick moves both ends to
    // the picked day; otherwise only the picked end moves: 1 December keeps the end at 20 January,
    // then 31 January keeps the start at 1 December.
    const Step steps[] = {
        // A start after the end moves the end to it.
        {"docFrom", {2025, 2, 1}, {2025, 3, 5}, {2025, 3, 5}, {2025, 3, 5}},
        // An end before the start moves the start to it.
        {"docTo", {2025, 3, 5}, {2025, 1, 20}, {2025, 1, 20}, {2025, 1, 20}},
        {"docFrom", {2025, 1, 20}, {2024, 12, 1}, {2024, 12, 1}, {2025, 1, 20}},
        {"docTo", {2025, 1, 20}, {2025, 1, 31}, {2024, 12, 1}, {2025, 1, 31}},
    };
    // The first picker is closed before the steps, so every step opens its own.
    shell.dismissTop();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.picked.toString(Qt::ISODate).toStdString());
        picker = openPicker(s.button);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->calendar()->selectedDate(), s.opensOn);
        pick(picker, s.picked);
        // Waits first because the picked day may reach the page after the dialog closes; the exact
        // checks that follow give clearer failure messages.
        EXPECT_TRUE(waitUntil([&] { return page->from() == s.from && page->to() == s.to; }));
        EXPECT_EQ(page->from(), s.from);
        EXPECT_EQ(page->to(), s.to);
        EXPECT_EQ(part<QPushButton>("docFrom")->text(), day(s.from));
        EXPECT_EQ(part<QPushButton>("docTo")->text(), day(s.to));
    }

    // Cancelling or dismissing a picker changes nothing, whatever day it showed.
    for (bool cancel : {true, false}) {
        picker = openPicker(cancel ? "docFrom" : "docTo");
        ASSERT_NE(picker, nullptr);
        picker->calendar()->setSelectedDate(QDate(2025, 2, 14));
        // Either way the day set on the calendar must not reach the page, so the period stays 1
        // December to 31 January.
        if (cancel)
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        deliverPosted();
        EXPECT_EQ(page->from(), QDate(2024, 12, 1));
        EXPECT_EQ(page->to(), QDate(2025, 1, 31));
    }
    // Moving the dates alone sends nothing to the server.
    EXPECT_EQ(requests("GET", "/documents/requirements"), 0u);
    EXPECT_EQ(requests("POST", "/documents"), 0u);
}

TEST_F(DocumentsPageTest, TheCurrencyFollowsTheFormat)
{
    serveStandard();
    open();
    auto* currency = part<QComboBox>("docCurrency");
    // The ru format starts with RUB forced: the drop-down is disabled and the ru note is shown.
    EXPECT_EQ(entries(currency), (QStringList{u"RUB"_qs, u"USD"_qs, u"EUR"_qs}));
    EXPECT_EQ(page->currency(), u"RUB"_qs);
    EXPECT_FALSE(currency->isEnabled());
    EXPECT_TRUE(part("docRuNote")->isVisible());
    EXPECT_EQ(text("docRuNote"), L10nContext::instance().t(u"docs.ruNote"_qs));

    struct Step
    {
        const char* action;
        const char* currency;
        bool enabled;
    };
    // Going from ru to intl gives USD, not the last chosen currency. A currency chosen under intl
    // survives a repeated intl click, and ru forces RUB again and disables the choice.
    const Step steps[] = {
        {"docFormatIntl", "USD", true},                                 // the forced rouble gives way to dollars
        {"EUR", "EUR", true},           {"docFormatIntl", "EUR", true}, // a chosen currency stays
        {"docFormatRu", "RUB", false},  {"docFormatIntl", "USD", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        // Actions that start with "doc" are button names; the others are currency entries to
        // choose.
        if (QByteArray(s.action).startsWith("doc"))
            click(s.action);
        else
            choose(currency, QString::fromLatin1(s.action));
        EXPECT_EQ(page->currency(), QString::fromLatin1(s.currency));
        EXPECT_EQ(currency->currentText(), QString::fromLatin1(s.currency));
        EXPECT_EQ(currency->isEnabled(), s.enabled);
        // The note and the ru button's checked state are both the opposite of whether the currency
        // can be chosen.
        EXPECT_EQ(part("docRuNote")->isVisible(), !s.enabled);
        EXPECT_EQ(part<QAbstractButton>("docFormatRu")->isChecked(), !s.enabled);
        EXPECT_EQ(part<QAbstractButton>("docFormatIntl")->isChecked(), s.enabled);
    }
    EXPECT_EQ(page->format(), u"intl"_qs);
    // Switching format does not ask the server for requirements.
    EXPECT_EQ(requests("GET", "/documents/requirements"), 0u);
}

TEST_F(DocumentsPageTest, CreatingAsksForExactlyWhatTheFormShowsAndPutsTheDocumentFirst)
{
    setLanguage("en");
    // With this clock the default period is 1–28 February 2025, which the POST body must carry.
    clock.set(localAt(2025, 3, 10));
    serveStandard();
    // Empty lists mean nothing is missing, so creation goes on to the POST.
    service().on("GET", "/documents/requirements",
                 FakeAnswer::json(Json{{"missing_user", Json::array()}, {"missing_employer", nullptr}}));
    service().on("POST", "/documents",
                 FakeAnswer::json(billingDocument(11, "invoice", 7, 9, "2025-03-10", 250.5, "EUR")));
    open();
    EXPECT_EQ(entries(part<QComboBox>("docEmployer")), (QStringList{u"Acme"_qs, u"Beta"_qs}));
    choose(part<QComboBox>("docEmployer"), u"Beta"_qs);
    click("docKindInvoice");
    click("docFormatIntl");
    choose(part<QComboBox>("docCurrency"), u"EUR"_qs);
    click("docIncludePaid");
    EXPECT_TRUE(page->includePaid());
    EXPECT_EQ(page->kind(), u"invoice"_qs);

    click("docCreate");
    // Three documents and not busy means the POST answer has been added and the creation has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return page->documents().size() == 3 && !page->busy(); }));

    const auto asked = service().requestsTo("GET", "/documents/requirements");
    ASSERT_EQ(asked.size(), 1u);
    // The requirements check carries the chosen client and format as query items.
    const QUrlQuery query(QString::fromStdString(asked[0].query));
    EXPECT_EQ(query.queryItemValue(u"employer_id"_qs), u"9"_qs);
    EXPECT_EQ(query.queryItemValue(u"format"_qs), u"intl"_qs);

    const auto created = service().requestsTo("POST", "/documents");
    ASSERT_EQ(created.size(), 1u);
    const Json body = Json::parse(created[0].body);
    EXPECT_EQ(body.at("kind"), "invoice");
    EXPECT_EQ(body.at("format"), "intl");
    EXPECT_EQ(body.at("employer_id"), 9);
    EXPECT_EQ(body.at("from"), "2025-02-01");
    EXPECT_EQ(body.at("to"), "2025-02-28");
    // tz is the local offset from UTC in whole minutes; at UTC+3 it would be 180.
    ASSERT_TRUE(body.at("tz").is_number_integer());
    EXPECT_EQ(body.at("tz").get<int>(), QDateTime::currentDateTime().offsetFromUtc() / 60);
    EXPECT_EQ(body.at("currency"), "EUR");
    EXPECT_EQ(body.at("include_paid"), true);

    // At the top, without a reload.
    EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{11, 3, 4}));
    EXPECT_EQ(requests("GET", "/documents"), 1u);
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    // The title takes the client name from employer_id 9, which is Beta.
    EXPECT_EQ(rowText(shown[0], "docTitle"), u"Invoice № 7 · Beta"_qs);
    EXPECT_EQ(part<QPushButton>("docCreate")->text(), u"Create and open PDF"_qs);
    EXPECT_TRUE(part<QPushButton>("docCreate")->isEnabled());
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(DocumentsPageTest, TheNewDocumentGoesToThePrintDialogUnderItsName)
{
    serveStandard();
    // An empty object has no missing lists, so creation proceeds.
    service().on("GET", "/documents/requirements", FakeAnswer::json(Json::object()));
    service().on("POST", "/documents", FakeAnswer::json(billingDocument(11, "invoice", 7, 9)));
    open();
    click("docCreate");
    ASSERT_TRUE(waitUntil([&] { return page->documents().size() == 3 && !page->busy(); }));
    // The new document is printed at once, named from its data kind and number.
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, u"invoice-7.pdf"_qs);
    EXPECT_TRUE(printer.jobs[0].pdf.startsWith("%PDF-"));

    // The list's own print button prints the document of its row.
    QTest::mouseClick(rows()[1]->findChild<QPushButton*>(u"docPrint"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return printer.jobs.size() == 2; }));
    EXPECT_EQ(printer.jobs[1].name, u"act-12.pdf"_qs);
    EXPECT_TRUE(printer.jobs[1].pdf.startsWith("%PDF-"));
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(DocumentsPageTest, ADocumentThePdfCannotDrawShowsNothingButEndsTheCreation)
{
    serveStandard();
    service().on("GET", "/documents/requirements", FakeAnswer::json(Json::object()));
    // Without items the PDF cannot be drawn, while the document itself is still valid for the
    // list.
    Json broken = billingDocument(11, "act", 13, 7);
    broken["data"].erase("items");
    service().on("POST", "/documents", FakeAnswer::json(broken));
    open();
    click("docCreate");
    // The creation still ends: the document is listed first and the button comes back. The failure
    // goes only to the uncaught handler, with no job, message or dialog.
    ASSERT_TRUE(waitUntil([&] { return page->documents().size() == 3 && !page->busy(); }));
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_EQ(shell.shownDialogs, 0);
    EXPECT_EQ(uncaught.size(), 1u) << "the failure reaches the log";
    EXPECT_TRUE(part<QPushButton>("docCreate")->isEnabled());
    EXPECT_EQ(listedIds().front(), 11);
}

TEST_F(DocumentsPageTest, WhileCreatingTheButtonWaitsAndLateAnswersAreDropped)
{
    serveStandard();
    test::AnswerGate gate;
    // The gate keeps the requirements answer back so the page stays busy for as long as the test
    // needs.
    service().on("GET", "/documents/requirements",
                 gate.holding(FakeAnswer::json(Json{{"missing_user", Json::array({"inn"})}})));
    open();
    click("docCreate");
    // Busy is set by the click itself, before any answer arrives.
    EXPECT_TRUE(page->busy());
    auto* create = part<QPushButton>("docCreate");
    EXPECT_EQ(create->text(), L10nContext::instance().t(u"docs.creating"_qs));
    EXPECT_FALSE(create->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return requests("GET", "/documents/requirements") == 1; }));
    // The button is disabled, so this press must not start a second check.
    click("docCreate");
    EXPECT_EQ(finished().running(u"/documents/requirements"_qs), 1) << "the second press asks nothing more";

    // The screen closes before the answer: nothing of the answer reaches anybody.
    page.reset();
    // The shell no longer points at the destroyed page, so nothing can be shown on it.
    shell.top = nullptr;
    gate.open();
    // Waits until the held answer has been sent and its request has finished, then delivers queued
    // events so any continuation would have run.
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().to(u"/documents/requirements"_qs) == 1; }));
    deliverPosted();
    // The answer listed a missing INN, yet no dialog, message, POST or exception follows once the
    // page is gone.
    EXPECT_EQ(requests("GET", "/documents/requirements"), 1u);
    EXPECT_EQ(shell.shownDialogs, 0);
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_EQ(requests("POST", "/documents"), 0u);
    EXPECT_TRUE(uncaught.empty());
}

// ----- missing requisites -----------------------------------------------------------------------------------

TEST_F(DocumentsPageTest, WithBothListsMissingOnlyTheProfileIsOfferedAndTheAccountIsReadAfterIt)
{
    setLanguage("en");
    // A token for alice, so the account reload after the profile visit returns her account.
    scope().api().setToken(QString::fromStdString(env.auth.issueToken("alice")));
    serveStandard();
    service().on("GET", "/documents/requirements",
                 FakeAnswer::json(Json{{"missing_user", Json::array({"full_name", "account"})},
                                       {"missing_employer", Json::array({"inn"})}}));
    open();
    click("docCreate");
    // Both lists are non-empty, so the dialog shows a bold heading for each, user lines first and
    // then the client's, each with a bullet.
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<MissingRequisitesDialog>() != nullptr; }));
    auto* dialog = shell.topDialogAs<MissingRequisitesDialog>();
    EXPECT_EQ(dialog->titleLabel()->text(), u"Some details are missing"_qs);
    auto* userTitle = dialog->findChild<QLabel*>(u"missingUserTitle"_qs);
    auto* employerTitle = dialog->findChild<QLabel*>(u"missingEmployerTitle"_qs);
    ASSERT_TRUE(userTitle && employerTitle);
    EXPECT_EQ(userTitle->text(), u"In your profile:"_qs);
    EXPECT_TRUE(userTitle->font().bold());
    EXPECT_EQ(employerTitle->text(), u"For employer “Acme”:"_qs);
    EXPECT_TRUE(employerTitle->font().bold());
    QStringList lines;
    for (QLabel* line : dialog->findChildren<QLabel*>(u"missingLine"_qs))
        lines << line->text();
    EXPECT_EQ(lines, (QStringList{u"• Full name"_qs, u"• " + L10nContext::instance().t(u"req.account"_qs),
                                  u"• INN (tax ID)"_qs}));
    // With both sides missing only the profile button is offered; the client's details button is
    // absent.
    EXPECT_EQ(dialog->findChild<QPushButton*>(u"missingFillEmployer"_qs), nullptr);
    auto* fill = dialog->findChild<QPushButton*>(u"missingFillProfile"_qs);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), u"Fill in profile"_qs);
    EXPECT_EQ(fill->property("kind").toString(), u"filled"_qs);
    EXPECT_EQ(dialog->cancelButton()->text(), u"Cancel"_qs);

    // The profile opens on top; the account is read again only once it has closed.
    QPointer<QWidget> profile;
    // The push hook makes a plain widget the top screen, so the test decides when the profile
    // visit ends.
    shell.onPush = [&](const QString&) {
        profile = new QWidget;
        shell.top = profile;
    };
    const size_t meBefore = requests("GET", "/auth/me");
    QTest::mouseClick(fill, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shell.pushed.isEmpty(); }));
    EXPECT_EQ(shell.pushed, QStringList{u"/profile"_qs});
    ASSERT_TRUE(profile);
    // While the profile is open, the account is not read again and the creation is still busy.
    deliverPosted();
    EXPECT_EQ(finished().running(u"/auth/me"_qs), 0);
    EXPECT_EQ(requests("GET", "/auth/me"), meBefore);
    EXPECT_TRUE(page->busy());

    // Restoring the page as top and destroying the pushed widget ends the visit; the page then
    // reads /auth/me once and stops being busy.
    shell.top = page.get();
    delete profile.data();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(requests("GET", "/auth/me"), meBefore + 1);
    const AccountValue& account = scope().account().value();
    ASSERT_TRUE(account.data);
    EXPECT_EQ(account.data->username, QStringLiteral("alice"));
    // Nothing is created after the visit; the user has to press create again.
    EXPECT_EQ(requests("POST", "/documents"), 0u) << "the user starts the creation again";
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(DocumentsPageTest, OnlyTheClientMissingLeadsToTheClientsRequisites)
{
    setLanguage("en");
    serveStandard();
    // Only the client's list is given, so the dialog has no user heading and offers the client's
    // details.
    service().on(
        "GET", "/documents/requirements",
        FakeAnswer::json(Json{{"missing_user", nullptr}, {"missing_employer", Json::array({"inn", "contract"})}}));
    open();
    choose(part<QComboBox>("docEmployer"), u"Beta"_qs);

    // Cancel ends the creation and opens nothing.
    click("docCreate");
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<MissingRequisitesDialog>() != nullptr; }));
    auto* dialog = shell.topDialogAs<MissingRequisitesDialog>();
    EXPECT_EQ(dialog->findChild<QLabel*>(u"missingUserTitle"_qs), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"missingEmployerTitle"_qs)->text(), u"For employer “Beta”:"_qs);
    EXPECT_EQ(dialog->findChildren<QLabel*>(u"missingLine"_qs).size(), 2);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(shell.shownDialogs, 1);
    EXPECT_TRUE(shell.pushed.isEmpty());

    click("docCreate");
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<MissingRequisitesDialog>() != nullptr; }));
    auto* fill = shell.topDialog()->findChild<QPushButton*>(u"missingFillEmployer"_qs);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), u"Fill in details"_qs);
    // The client's details dialog opens for the chosen client (id 9) while the creation is still
    // busy; dismissing it ends the creation without a POST.
    QTest::mouseClick(fill, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<EmployerRequisitesDialog>() != nullptr; }));
    EXPECT_EQ(shell.topDialogAs<EmployerRequisitesDialog>()->employer().id, 9);
    EXPECT_TRUE(page->busy());
    shell.dismissTop();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(requests("POST", "/documents"), 0u);
    EXPECT_TRUE(shell.pushed.isEmpty());

    // The button beside the drop-down opens the same dialog for the chosen client.
    click("docEmployerRequisites");
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<EmployerRequisitesDialog>() != nullptr; }));
    EXPECT_EQ(shell.topDialogAs<EmployerRequisitesDialog>()->employer().name, QStringLiteral("Beta"));
    shell.dismissTop();
}

TEST_F(DocumentsPageTest, TheServersRequisitesRefusalCreatesNothing)
{
    setLanguage("en");
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        bool dialog;
    };
    // The POST is refused with code requisites_missing, either at the top level or under detail,
    // whatever the status. With no names listed the creation just ends; with names the
    // missing-details dialog is shown.
    const Case cases[] = {
        {"nothing listed", 422, R"({"code":"requisites_missing","missing_user":[],"missing_employer":null})", false},
        {"nothing listed, conflict status", 409, R"({"code":"requisites_missing"})", false},
        {"the client's keys", 422, R"({"code":"requisites_missing","missing_employer":["inn"]})", true},
        {"code under detail", 400, R"({"detail":{"code":"requisites_missing"},"missing_user":["inn"]})", true},
    };
    serveStandard();
    service().on("GET", "/documents/requirements", FakeAnswer::json(Json::object()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().on("POST", "/documents", FakeAnswer{c.status, c.body});
        open();
        // The shell's dialog count carries over from earlier cases, so only the difference is
        // checked.
        const int dialogsBefore = shell.shownDialogs;
        click("docCreate");
        // Returns when the creation ends or a dialog appears, whichever comes first.
        ASSERT_TRUE(waitUntil([&] { return !page->busy() || shell.topDialog(); }));
        if (c.dialog) {
            auto* dialog = shell.topDialogAs<MissingRequisitesDialog>();
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        EXPECT_EQ(shell.shownDialogs - dialogsBefore, c.dialog ? 1 : 0);
        EXPECT_TRUE(shell.snacks.isEmpty());
        // A refusal adds nothing, prints nothing, shows no message and enables the button again.
        EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{3, 4}));
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_TRUE(part<QPushButton>("docCreate")->isEnabled());
        page.reset();
    }
}

TEST_F(DocumentsPageTest, CreationFailuresEndInAMessageAndCreateNothing)
{
    setLanguage("en");
    struct Case
    {
        const char* name;
        FakeAnswer requirements;
        FakeAnswer creation;
        QString snack;
    };
    // A 409 without the requisites code gives the no-unpaid-time message, unlike the 409 refusal
    // above. Other failures show "Error: " plus the detail, and a failed requirements check stops
    // before the POST.
    const Case cases[] = {
        {"nothing unpaid", FakeAnswer::json(Json::object()), FakeAnswer{409, R"({"detail":"no time"})"},
         u"There is no unpaid time in this period."_qs},
        {"creation fails", FakeAnswer::json(Json::object()), FakeAnswer{500, R"({"detail":"boom"})"},
         u"Error: boom"_qs},
        {"requirements fail", FakeAnswer{503, R"({"detail":"busy"})"}, FakeAnswer::json(Json::object()),
         u"Error: busy"_qs},
    };
    serveStandard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().on("GET", "/documents/requirements", c.requirements);
        service().on("POST", "/documents", c.creation);
        // Cleared per case because the shell keeps messages across pages.
        shell.snacks.clear();
        open();
        createAndWait();
        // createAndWait() also returns on a dialog, so this wait makes sure the creation has
        // really ended.
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        EXPECT_EQ(shell.snacks, QStringList{c.snack});
        EXPECT_EQ(shell.shownDialogs, 0);
        EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{3, 4}));
        EXPECT_EQ(rows().size(), 2u);
        EXPECT_TRUE(printer.jobs.empty());
        EXPECT_EQ(part<QPushButton>("docCreate")->text(), u"Create and open PDF"_qs);
        EXPECT_TRUE(part<QPushButton>("docCreate")->isEnabled());
        page.reset();
    }
    // Two POSTs for three cases: the failed requirements check never sends one.
    EXPECT_EQ(requests("POST", "/documents"), 2u);
}

// ----- the list ---------------------------------------------------------------------------------------------

TEST_F(DocumentsPageTest, EachRowNamesTheKindNumberClientDateAndTotal)
{
    setLanguage("en");
    // Document 5's kind is neither act nor invoice, and client 404 is not in the loaded list.
    serve(Json::array({clientJson(7, "Acme"), clientJson(9, "Beta")}),
          Json::array({billingDocument(3, "act", 12, 7, "2025-03-31", 1500.5, "RUB"),
                       billingDocument(4, "invoice", "A-7", 9, "2025-04-02", 1234567.891, "USD"),
                       billingDocument(5, "estimate", 3, 404, "2025-01-05", 0, "EUR")}));
    open();
    struct Expected
    {
        QString title;
        QDate issued;
        double total;
        const char* currency;
        const char* icon;
    };
    // A title is the kind's word, "№", the number, " · " and the client name. The subtitle is the
    // date, " · ", the total formatted for the language, and the currency code.
    const Expected expected[] = {
        {u"Act № 12 · Acme"_qs, {2025, 3, 31}, 1500.5, "RUB", "docIconAct"},
        {u"Invoice № A-7 · Beta"_qs, {2025, 4, 2}, 1234567.891, "USD", "docIconInvoice"},
        // No loaded client has this id: the title ends in the separator.
        {u"Invoice № 3 · "_qs, {2025, 1, 5}, 0, "EUR", "docIconInvoice"},
    };
    auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        EXPECT_EQ(rowText(shown[i], "docTitle"), e.title);
        EXPECT_EQ(rowText(shown[i], "docSubtitle"), day(e.issued, "en") + u" · "_qs + money(e.total, u"en"_qs) +
                                                        u" "_qs + QString::fromLatin1(e.currency));
        EXPECT_NE(shown[i]->findChild<QLabel*>(QString::fromLatin1(e.icon)), nullptr);
        EXPECT_EQ(shown[i]->findChild<QPushButton*>(u"docPrint"_qs)->toolTip(), u"Print or save PDF"_qs);
        EXPECT_EQ(shown[i]->findChild<QPushButton*>(u"docDelete"_qs)->toolTip(), u"Delete"_qs);
        EXPECT_TRUE(shown[i]->isVisible());
    }
    EXPECT_FALSE(part("docsEmpty")->isVisible());

    // The shown screen follows the interface language.
    setLanguage("ru");
    shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(rowText(shown[0], "docTitle"), u"Акт № 12 · Acme"_qs);
    EXPECT_EQ(rowText(shown[0], "docSubtitle"),
              day({2025, 3, 31}, "ru") + u" · "_qs + money(1500.5, u"ru"_qs) + u" RUB"_qs);
    EXPECT_EQ(page->titleLabel()->text(), u"Акты и счета"_qs);
    EXPECT_EQ(part<QPushButton>("docCreate")->text(), u"Создать и открыть PDF"_qs);

    // And the theme: the texts' colours and the kind's badge follow it.
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        setTheme(brightness);
        const WbColors& c = brightness == Brightness::dark ? WbColors::dark() : WbColors::light();
        shown = rows();
        ASSERT_EQ(shown.size(), 3u);
        const auto* subtitle = shown[0]->findChild<QLabel*>(u"docSubtitle"_qs);
        EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), c.textMuted);
        EXPECT_EQ(shown[0]->findChild<QLabel*>(u"docTitle"_qs)->palette().color(QPalette::WindowText), c.text);
        const QImage badge = shown[0]->findChild<QLabel*>(u"docIconAct"_qs)->pixmap().toImage();
        // (width/2, 3) is a pixel near the top middle of the badge image, inside its circle, which
        // must carry the theme's accent background.
        EXPECT_EQ(badge.pixelColor(badge.width() / 2, 3).rgb(), c.accentBg.rgb()) << "the badge's circle";
    }
}

TEST_F(DocumentsPageTest, ALongTitleWrapsWithinItsRowAtEveryWidthTheShownScreenIsGiven)
{
    setLanguage("en");
    std::string longName;
    // Thirty words, far too long for one line at any width the loop uses.
    for (int i = 0; i < 30; ++i)
        longName += "Department" + std::to_string(i) + " ";
    // The short one mixes scripts: its line is as tall as the fallback font's, not the label's own.
    serve(Json::array({clientJson(7, longName.c_str()), clientJson(9, "ベータ Beta")}),
          Json::array({billingDocument(3, "act", 12, 7), billingDocument(4, "invoice", "A-7", 9)}));
    open();
    // The height a plain wrapping label of the same font and text needs at a width.
    const auto needed = [](const QLabel* label, int width) {
        QLabel plain;
        plain.setWordWrap(true);
        plain.setFont(label->font());
        plain.setText(label->text());
        return plain.heightForWidth(width);
    };
    // Going back to 900 after 1400 checks that the rows shrink again after being widened.
    for (const int width : {900, 520, 1400, 900}) {
        SCOPED_TRACE(width);
        page->resize(width, 1200);
        // Delivers the posted layout events so the rows are resized before being measured.
        deliverPosted();
        const auto shown = rows();
        ASSERT_EQ(shown.size(), 2u);
        const auto* wrapped = shown[0]->findChild<QLabel*>(u"docTitle"_qs);
        const auto* oneLine = shown[1]->findChild<QLabel*>(u"docTitle"_qs);
        EXPECT_EQ(wrapped->height(), needed(wrapped, wrapped->width()));
        // More than twice a one-line title means the long title wraps over several lines.
        EXPECT_GT(wrapped->height(), 2 * oneLine->height()) << "the long title takes several lines";
        EXPECT_EQ(oneLine->height(), needed(oneLine, oneLine->width()));
        EXPECT_LE(wrapped->geometry().right(), shown[0]->width()) << "nothing runs past the row";
        EXPECT_LT(shown[0]->geometry().bottom(), shown[1]->y()) << "the next row starts below it";
    }
}

TEST_F(DocumentsPageTest, AHugeTextFromTheServerIsShownCutAndBrokenWithinItsRow)
{
    setLanguage("en");
    // A megabyte in one word, and the same in words: each is cut; the word is broken where the line ends.
    const std::string word(1'000'000, 'W');
    std::string words;
    while (words.size() < 1'000'000)
        words += "Department ";
    serve(Json::array({clientJson(7, word.c_str()), clientJson(9, "Beta")}),
          Json::array({billingDocument(3, "act", word, 7, word.c_str(), 1500, words.c_str()),
                       billingDocument(4, "invoice", "A-7", 9)}));
    open();
    // The page inserts zero-width spaces (U+200B) as break points; they are removed before texts
    // are compared.
    const auto withoutBreaks = [](QString text) { return text.remove(QChar(0x200B)); };
    for (const int width : {900, 640, 1400}) {
        SCOPED_TRACE(width);
        page->resize(width, 1200);
        deliverPosted();
        const auto shown = rows();
        ASSERT_EQ(shown.size(), 2u);
        const auto* title = shown[0]->findChild<QLabel*>(u"docTitle"_qs);
        // A cut text is kShownTextLimit − 1 characters plus an ellipsis (U+2026), so it is exactly
        // kShownTextLimit long.
        const QString cutWord = QString(kShownTextLimit - 1, QLatin1Char('W')) + QChar(0x2026);
        EXPECT_EQ(withoutBreaks(title->text()), u"Act № "_qs + cutWord + u" · "_qs + cutWord);
        const QString subtitle = withoutBreaks(rowText(shown[0], "docSubtitle"));
        // The date is not a valid date, so it is shown as received and cut; the cut currency makes
        // the subtitle end with an ellipsis.
        EXPECT_TRUE(subtitle.startsWith(cutWord + u" · "_qs)) << "a day that is no date is shown as sent, cut";
        EXPECT_TRUE(subtitle.endsWith(QChar(0x2026)));
        EXPECT_LE(subtitle.size(), 2 * kShownTextLimit + 40);
        EXPECT_LE(title->mapTo(page.get(), QPoint(title->width(), 0)).x(), width) << "nothing runs past the screen";
        // Only line breaks inside the word can make the title eight times taller than a one-line
        // title.
        EXPECT_GT(title->height(), 8 * shown[1]->findChild<QLabel*>(u"docTitle"_qs)->height())
            << "each long word is broken over lines";
        EXPECT_LT(shown[0]->geometry().bottom(), shown[1]->y()) << "the next row starts below it";
    }
    auto* clients = part<QComboBox>("docEmployer");
    ASSERT_EQ(clients->count(), 2);
    // Drop-down entries are cut to the same length.
    EXPECT_EQ(clients->itemText(0).size(), kShownTextLimit);
    EXPECT_EQ(clients->itemText(1), u"Beta"_qs);
}

TEST_F(DocumentsPageTest, DeletingAsksFirstAndRemovesEveryCopyOfTheDocument)
{
    setLanguage("en");
    // Document 5 is listed twice, so deleting it must remove both rows.
    serve(Json::array({clientJson(7, "Acme")}),
          Json::array(
              {billingDocument(5, "act", 12, 7), billingDocument(6, "act", 13, 7), billingDocument(5, "act", 12, 7)}));
    // Counted on the service's thread, read by the test.
    auto deletes = std::make_shared<std::atomic<int>>(0);
    service().onPattern("DELETE", "/documents/<id>", [deletes](const FakeRequest& r) {
        ++*deletes;
        // Only id 5 can be deleted; any other id is refused with detail "locked".
        return r.param("id") == "5" ? FakeAnswer::empty(204) : FakeAnswer{500, R"({"detail":"locked"})"};
    });
    open();
    ASSERT_EQ(rows().size(), 3u);

    // Cancelling with the no button and dismissing the dialog must both send no request.
    for (bool cancel : {true, false}) {
        QTest::mouseClick(rows()[0]->findChild<QPushButton*>(u"docDelete"_qs), Qt::LeftButton);
        auto* confirm = shell.topDialogAs<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->question(), u"Delete document No. 12? The number will be freed."_qs);
        EXPECT_EQ(confirm->findChild<QPushButton*>(u"confirmYes"_qs)->text(), u"Delete"_qs);
        if (cancel)
            QTest::mouseClick(confirm->findChild<QPushButton*>(u"confirmNo"_qs), Qt::LeftButton);
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    }
    deliverPosted();
    EXPECT_EQ(finished().running(u"/documents/5"_qs), 0);
    EXPECT_EQ(*deletes, 0) << "no answer but yes deletes";
    EXPECT_EQ(rows().size(), 3u);

    QTest::mouseClick(rows()[0]->findChild<QPushButton*>(u"docDelete"_qs), Qt::LeftButton);
    QTest::mouseClick(shell.topDialog()->findChild<QPushButton*>(u"confirmYes"_qs), Qt::LeftButton);
    // One DELETE removes both copies of document 5 from the model and the rows, leaving only 6,
    // without reloading.
    ASSERT_TRUE(waitUntil([&] { return page->documents().size() == 1; }));
    EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(requests("GET", "/documents"), 1u) << "no reload";

    // A refused deletion keeps the list and says why.
    QTest::mouseClick(rows()[0]->findChild<QPushButton*>(u"docDelete"_qs), Qt::LeftButton);
    QTest::mouseClick(shell.topDialog()->findChild<QPushButton*>(u"confirmYes"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    EXPECT_EQ(shell.snacks, QStringList{u"Error: locked"_qs});
    EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(rows().size(), 1u);
    // Two DELETE requests in total: one for 5, although it was listed twice, and one for the
    // refused 6.
    EXPECT_EQ(*deletes, 2);
}

// Documents numbered from `count` down to 1, as the server lists the newest first; the odd ones are acts.
Json manyDocuments(int count)
{
    // For 400 documents the first is number 400, an invoice, and the last is number 1, an act, all
    // for client 7.
    Json list = Json::array();
    for (int n = count; n >= 1; --n)
        list.push_back(billingDocument(n, n % 2 ? "act" : "invoice", n, 7));
    return list;
}

// The number a row's title shows ("Act № 12 · Acme" gives 12).
int rowNumber(QWidget* row)
{
    // The third space-separated field of the title: "Act № 12 · Acme" gives 12. A null row or
    // missing label gives -1, and a field that is not a number gives 0.
    auto* label = row ? row->findChild<QLabel*>(u"docTitle"_qs) : nullptr;
    return label ? label->text().section(u' ', 2, 2).toInt() : -1;
}

TEST_F(DocumentsPageTest, ALongListMakesTheRowsInViewAndTheOthersAsItScrolls)
{
    setLanguage("en");
    // With 400 rows the list is far taller than the view, so most rows exist only in the model.
    constexpr int count = 400;
    serve(Json::array({clientJson(7, "Acme")}), manyDocuments(count));
    open();
    deliverPosted();
    auto* scroll = part<QScrollArea>("accountScroll");
    auto* list = part("docsList");

    const auto atTop = rows();
    ASSERT_FALSE(atTop.empty());
    // Fewer than 100 row widgets exist at the top, yet the last one reaches the bottom of the
    // viewport, measured in the list's coordinates.
    EXPECT_LT(atTop.size(), static_cast<size_t>(count) / 4) << "rows far below the view are not made";
    EXPECT_GE(atTop.back()->geometry().bottom(),
              list->mapFrom(scroll->viewport(), QPoint(0, scroll->viewport()->height())).y())
        << "the view is filled";
    const int rowHeight = atTop[0]->height();
    // Rows sit at fixed steps of one row height from y 0, span the list's full width, and show
    // documents newest first.
    for (size_t i = 0; i < atTop.size(); ++i) {
        EXPECT_EQ(rowNumber(atTop[i]), count - static_cast<int>(i));
        EXPECT_EQ(atTop[i]->y(), static_cast<int>(i) * rowHeight);
        EXPECT_EQ(atTop[i]->width(), list->width());
    }
    EXPECT_EQ(rowText(atTop[0], "docTitle"), u"Invoice № 400 · Acme"_qs);
    // The list is as high as every row together, so the scroll bar tells the whole length.
    ASSERT_TRUE(waitUntil([&] { return list->height() == count * rowHeight; })) << list->height();

    // At the end, the last row is document 1 at y 399 × row height, and the row for 400 has been
    // removed.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    deliverPosted();
    const auto atEnd = rows();
    ASSERT_FALSE(atEnd.empty());
    EXPECT_LT(atEnd.size(), static_cast<size_t>(count) / 4);
    EXPECT_EQ(rowNumber(atEnd.back()), 1);
    EXPECT_EQ(atEnd.back()->y(), (count - 1) * rowHeight);
    EXPECT_EQ(rowText(atEnd.back(), "docTitle"), u"Act № 1 · Acme"_qs);
    EXPECT_TRUE(std::none_of(atEnd.begin(), atEnd.end(), [](QWidget* row) { return rowNumber(row) == count; }))
        << "the rows scrolled away are gone";

    // A row made by scrolling acts for its own document.
    QTest::mouseClick(atEnd.back()->findChild<QPushButton*>(u"docPrint"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return printer.jobs.size() == 1; }));
    EXPECT_EQ(printer.jobs[0].name, u"act-1.pdf"_qs);
    QTest::mouseClick(atEnd.back()->findChild<QPushButton*>(u"docDelete"_qs), Qt::LeftButton);
    auto* confirm = shell.topDialogAs<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->question(), u"Delete document No. 1? The number will be freed."_qs);
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(DocumentsPageTest, TabGoesThroughEveryRowOfALongListInOrderAndBack)
{
    setLanguage("en");
    // With 60 documents the list is longer than the view, so tabbing has to reach rows that have
    // not been made yet.
    constexpr int count = 60;
    serve(Json::array({clientJson(7, "Acme")}), manyDocuments(count));
    open();
    deliverPosted();
    ASSERT_LT(rows().size(), static_cast<size_t>(count)) << "the list is longer than the view";
    ASSERT_TRUE(waitUntil([&] { return part("docsList")->height() == count * rows()[0]->height(); }));
    auto* create = part<QPushButton>("docCreate");
    // Focus starts on the create button, so the first Tab goes into the list.
    create->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(create->hasFocus());

    // Sends the key to whichever widget has focus now, since focus moves with every press.
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
    };
    // Where the focus is: the row's number and the button's name.
    auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        return std::make_pair(widget ? rowNumber(widget->parentWidget()) : -1,
                              widget ? widget->objectName() : QString());
    };
    // Each Tab moves to the print and then the delete button of rows 60 down to 1, and each
    // focused button lies wholly inside the viewport.
    for (int n = count; n >= 1; --n) {
        for (const QString& button : {u"docPrint"_qs, u"docDelete"_qs}) {
            press(Qt::Key_Tab);
            ASSERT_EQ(focused(), std::make_pair(n, button)) << n;
            QWidget* widget = QApplication::focusWidget();
            const QRect inView(widget->mapTo(part<QScrollArea>("accountScroll")->viewport(), QPoint(0, 0)),
                               widget->size());
            EXPECT_TRUE(part<QScrollArea>("accountScroll")->viewport()->rect().contains(inView)) << n;
        }
    }
    const auto atEnd = rows();
    EXPECT_TRUE(std::none_of(atEnd.begin(), atEnd.end(), [](QWidget* row) { return rowNumber(row) == count; }))
        << "the rows tabbed past and scrolled away are gone";
    // Backtab from row 1's delete goes back through row 1's print, then row 2's delete and print,
    // and then row 3's delete.
    for (const auto& expected : {std::make_pair(1, u"docPrint"_qs), std::make_pair(2, u"docDelete"_qs),
                                 std::make_pair(2, u"docPrint"_qs), std::make_pair(3, u"docDelete"_qs)}) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), expected);
    }
    // Enter on a focused row's button acts for that row.
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), std::make_pair(2, u"docPrint"_qs));
    // Space clicks a focused push button, so row 2 (even, an invoice) prints invoice-2.pdf.
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return printer.jobs.size() == 1; }));
    EXPECT_EQ(printer.jobs[0].name, u"invoice-2.pdf"_qs);
}

} // namespace documents_page_test
