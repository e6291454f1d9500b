/*
 * Tests PublicReportPage, the screen where a client enters a link token and password to see a work
 * report and send tasks back for rework. The fake service answers GET /public/report/<token> from
 * a shared report, password and status. Its reject endpoint removes the named task from that
 * report, so a reload after a reject shows one card fewer. Tests drive the page as a user would,
 * by typing, tapping and pressing keys, then read the page's state and widgets. A fake clock and
 * the UTC zone set today to 2 March 2026. A gate can hold loads back so the page can be seen
 * mid-request.
 */
#include "ui/public_report/public_report_page.h"
#include "ui/kit/format.h"

#include "support/answer_gate.h"
#include "support/fake_clock.h"
#include "support/scoped_time_zone.h"
#include "support/browser_catcher.h"
#include "support/screen_test.h"
#include "platform/app_config.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/public_report/public_report_text.h"
#include "ui/public_report/public_report_widgets.h"
#include "ui/style/theme.h"
#include "ui/controls/prefs_controls.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

using namespace wb;
using wb::public_report::PublicTaskCard;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace public_report_page_test {

// The password the fake service accepts unless a test calls setExpectedPassword.
const char* const kPassword = "Pa55-secret-word";
// A token holding the characters that would end or split a path segment.
const char* const kToken = "a/b?c";
// The token as it must appear in a request path: '/' as %2F and '?' as %3F, so it stays one
// segment.
const char* const kTokenEncoded = "a%2Fb%3Fc";

// One time entry as the answer gives it: ISO start and end, and its length in seconds.
Json entry(const char* start, const char* end, double seconds)
{
    return Json{{"start", start}, {"end", end}, {"seconds", seconds}};
}

// A task with every field the page reads. The unset fields are null, the totals are one hour and
// 50, and each key in extra replaces its default.
Json task(std::int64_t id, const char* title, Json projectUuid, Json extra = Json::object())
{
    Json t{{"id", id},
           {"title", title},
           {"number", nullptr},
           {"project_code", nullptr},
           {"project_uuid", std::move(projectUuid)},
           {"description", nullptr},
           {"urgency", nullptr},
           {"total_seconds", 3600},
           {"earnings", 50},
           {"entries", Json::array()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t[it.key()] = it.value();
    return t;
}

// Two projects (one of them the work without a project) and three tasks, one of which belongs to a project the
// answer does not list.
Json sampleReport()
{
    Json projects = Json::array();
    projects.push_back({{"project_uuid", "p-web"},
                        {"code", "WEB"},
                        {"name", "Website"},
                        {"color", "#EB5757"},
                        {"total_seconds", 5400},
                        {"total_earnings", 75}});
    // The work without a project has a null uuid, code and colour and an empty name, and the page
    // must label it itself.
    projects.push_back({{"project_uuid", nullptr},
                        {"code", nullptr},
                        {"name", ""},
                        {"color", nullptr},
                        {"total_seconds", 1800},
                        {"total_earnings", 25}});
    Json tasks = Json::array();
    // Task 11 is the full one: number 12 and code WEB make its title, urgency 1.5 gives its rush
    // badge, and it has one 90-minute entry.
    tasks.push_back(task(11, "Logo", "p-web",
                         {{"number", 12},
                          {"project_code", "WEB"},
                          {"description", "A round mark"},
                          {"urgency", 1.5},
                          {"total_seconds", 5400},
                          {"earnings", 75},
                          {"entries", Json::array({entry("2026-03-01T09:00:00Z", "2026-03-01T10:30:00Z", 5400)})}}));
    tasks.push_back(task(12, "Call", nullptr, {{"urgency", 2}, {"total_seconds", 1800}, {"earnings", 25}}));
    // Task 13 names a project the answer does not list. It gets no card but still counts in the
    // task total.
    tasks.push_back(task(13, "Hidden", "p-gone", {{"urgency", 1}}));
    // The totals are 3 hours and 150 at a rate of 50 per hour.
    return Json{{"employer", {{"name", "Acme"}, {"color", "#2F80ED"}, {"hourly_rate", 50}}},
                {"total_seconds", 10800},
                {"total_earnings", 150},
                {"projects", std::move(projects)},
                {"tasks", std::move(tasks)}};
}

class PublicReportPageTest : public test::ScreenTest
{
protected:
    // Installs both handlers on the fake service. They read the fields below under m_mutex,
    // because tests change those fields while requests are being answered.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        m_report = sampleReport();
        // Answer order: wait at the gate if one is up, then 401 on a wrong password header, then
        // any status set through setLoadStatus, then the broken answer if one is set, and
        // otherwise the report as JSON.
        service().onPattern("GET", "/public/report/<token>", [this](const FakeRequest& req) {
            // Held (outside the lock, so the test can go on setting the answers) while a test has a gate up.
            test::FakeService::Handler held;
            {
                std::lock_guard lock(m_mutex);
                if (m_loadGate)
                    held = m_loadGate->holding(FakeAnswer{});
            }
            if (held)
                held(req);
            std::lock_guard lock(m_mutex);
            if (req.header("X-Report-Password") != m_expected)
                return FakeAnswer{401, R"({"detail":"bad password"})"};
            if (m_loadStatus != 200)
                return FakeAnswer{m_loadStatus, "{}"};
            if (m_brokenAnswer)
                return *m_brokenAnswer;
            return FakeAnswer::json(m_report);
        });
        // A reject returns the set status unchanged. On 204 it also removes the task whose id
        // matches the path.
        service().onPattern("POST", "/public/report/<token>/tasks/<id>/reject", [this](const FakeRequest& req) {
            std::lock_guard lock(m_mutex);
            if (m_rejectStatus != 204)
                return FakeAnswer{m_rejectStatus, "{}"};
            // The task leaves the report, as the server would drop it.
            Json& tasks = m_report["tasks"];
            for (auto it = tasks.begin(); it != tasks.end(); ++it) {
                // The id is compared as text with the path's id parameter. An id that matches no
                // task leaves the report unchanged.
                if (std::to_string((*it)["id"].get<std::int64_t>()) == req.param("id")) {
                    tasks.erase(it);
                    break;
                }
            }
            return FakeAnswer::empty();
        });
    }
    // Destroys the page first, while the base's environment it was built with still exists.
    void TearDown() override
    {
        page.reset();
        ScreenTest::TearDown();
    }

    void setLoadStatus(int status)
    {
        std::lock_guard lock(m_mutex);
        m_loadStatus = status;
    }
    void setRejectStatus(int status)
    {
        std::lock_guard lock(m_mutex);
        m_rejectStatus = status;
    }
    void setBrokenAnswer(std::optional<FakeAnswer> answer)
    {
        std::lock_guard lock(m_mutex);
        m_brokenAnswer = std::move(answer);
    }
    void setReport(Json report)
    {
        std::lock_guard lock(m_mutex);
        m_report = std::move(report);
    }
    void setExpectedPassword(std::string password)
    {
        std::lock_guard lock(m_mutex);
        m_expected = std::move(password);
    }

    // Every GET under /public/report/ so far. rfind with position 0 works as a starts-with test.
    std::vector<FakeRequest> loads() const
    {
        std::vector<FakeRequest> found;
        for (const FakeRequest& r : env.service.requests())
            if (r.method == "GET" && r.path.rfind("/public/report/", 0) == 0)
                found.push_back(r);
        return found;
    }
    // Every POST under the same prefix; here only the reject endpoint receives them.
    std::vector<FakeRequest> rejects() const
    {
        std::vector<FakeRequest> found;
        for (const FakeRequest& r : env.service.requests())
            if (r.method == "POST" && r.path.rfind("/public/report/", 0) == 0)
                found.push_back(r);
        return found;
    }

    // Builds a new page on the given token, makes it the shell's top window and shows it.
    void open(const char* token = kToken)
    {
        page = std::make_unique<PublicReportPage>(scope(), QString::fromUtf8(token));
        page->resize(1000, 900);
        shell.top = page.get();
        showAndWait(*page);
    }
    void typePassword(const char* password) { page->passwordField()->setText(QString::fromUtf8(password)); }
    // Opens the page and the report with the right password.
    void openReport()
    {
        open();
        typePassword(kPassword);
        tap(page->openButton());
        // Waits for a report and for loading to end, then delivers posted events so the widgets
        // built from the report settle.
        ASSERT_TRUE(waitUntil([&] { return page->state().report && !page->state().loading; }));
        deliverPosted();
    }
    // True once exactly n loads have arrived and loading has ended. The count covers every request
    // since the last clearRequests.
    bool waitLoads(size_t n)
    {
        return waitUntil([&] { return loads().size() == n && !page->state().loading; });
    }
    // Fails at once on a missing or hidden widget, then clicks the widget's centre.
    static void tap(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    PublicTaskCard* card(std::int64_t id) { return page->cardOf(id); }
    // Opens the card and its reject form with a press each, as a user would.
    public_report::RejectForm* openForm(std::int64_t id)
    {
        // Expands the card only if needed, because the reject button is in its open part and a
        // second press on the header would fold it again.
        PublicTaskCard* c = card(id);
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        if (!c->isExpanded())
            QTest::mouseClick(c->header(), Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_TRUE(c->isExpanded());
        deliverPosted();
        tap(c->rejectOpenButton());
        deliverPosted();
        return c->rejectForm();
    }
    // Everything a user could read: visible labels and buttons, every plain text edit, and the
    // snacks.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisibleTo(page.get()))
                texts << l->text();
        for (const QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(page.get()))
                texts << b->text();
        for (const QPlainTextEdit* e : page->findChildren<QPlainTextEdit*>())
            texts << e->toPlainText();
        texts << shell.snacks;
        return texts;
    }

    // Today is 2026-03-02 in a zone without an offset, unless a test picks another.
    test::ScopedTimeZone m_zone{"UTC"};
    test::FakeClock m_clock;
    std::unique_ptr<PublicReportPage> page;
    // Holds the loads back while set; set it through holdLoads.
    void holdLoads()
    {
        std::lock_guard lock(m_mutex);
        // A new gate for each call. The load handler picks it up on the next request.
        m_loadGate = std::make_shared<test::AnswerGate>();
    }
    test::AnswerGate& loadGate()
    {
        std::lock_guard lock(m_mutex);
        // Assumes holdLoads has been called.
        return *m_loadGate;
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<test::AnswerGate> m_loadGate;
    Json m_report;
    std::string m_expected = kPassword;
    // The status the load handler returns instead of the report. 200 means answer normally.
    int m_loadStatus = 200;
    // The reject status. 204 means success, and the task is removed.
    int m_rejectStatus = 204;
    // When set, replaces the body of a successful load.
    std::optional<FakeAnswer> m_brokenAnswer;
};

// ----- The prompt --------------------------------------------------------------------------------------------

TEST_F(PublicReportPageTest, ThePromptFocusesItsHiddenFieldAndAnEmptyPasswordAsksNothing)
{
    // Opening shows the prompt with a masked field, and the field takes focus by itself.
    open();
    ASSERT_TRUE(page->prompt()->isVisible());
    EXPECT_EQ(page->prompt()->titleLabel()->text(), QStringLiteral("Work report"));
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(waitUntil([&] { return page->passwordField()->hasFocus(); }));

    // Both a tap and Enter are tried with the field empty. Neither may start work, send a load or
    // show an error.
    tap(page->openButton());
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_TRUE(loads().empty());
    EXPECT_FALSE(page->state().loading);
    EXPECT_FALSE(page->promptError()->isVisible());
}

TEST_F(PublicReportPageTest, EnterOpensTheReportWithThePasswordAsTypedOnEveryCall)
{
    // A password with an inner space and an en dash must go out exactly as typed.
    setExpectedPassword("in ner–pw");
    open();
    typePassword("in ner–pw");
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->state().report != nullptr; }));
    EXPECT_TRUE(page->reportView()->isVisible());
    EXPECT_FALSE(page->prompt()->isVisible());
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].header("X-Report-Password"), "in ner–pw");
    // The default period runs from the day before today to today, with a zone offset of 0.
    EXPECT_EQ(loads()[0].query, "from=2026-03-01&to=2026-03-02&tz=0");
}

TEST_F(PublicReportPageTest, AWrongPasswordStaysOnThePromptWithItsTextAndTheMessage)
{
    open();
    typePassword("wrong");
    tap(page->openButton());
    // The load gets a 401. Afterwards the field keeps what was typed and the button is usable
    // again.
    ASSERT_TRUE(waitLoads(1));
    deliverPosted();
    EXPECT_TRUE(page->prompt()->isVisible());
    EXPECT_TRUE(page->promptError()->isVisible());
    EXPECT_EQ(page->promptError()->text(), QStringLiteral("Wrong password"));
    EXPECT_EQ(page->passwordField()->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(page->openButton()->isEnabled());
}

TEST_F(PublicReportPageTest, TheOpenButtonReadsCheckingAndIsDisabledWhileLoading)
{
    // Loads wait at the gate, so the page can be watched in its loading state.
    holdLoads();
    open();
    typePassword(kPassword);
    tap(page->openButton());
    ASSERT_TRUE(waitUntil([&] { return !loads().empty() || page->state().loading; }));
    EXPECT_EQ(page->openButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(page->openButton()->isEnabled());
    // Enter during the load must not start a second one. The gate counting a single arrival below
    // confirms this.
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    loadGate().open();
    ASSERT_TRUE(waitUntil([&] { return page->state().report != nullptr; }));
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_EQ(loadGate().arrived(), 1);
    EXPECT_EQ(loads().size(), 1u);
}

// ----- Status tables ---------------------------------------------------------------------------------------

TEST_F(PublicReportPageTest, LoadFailuresShowTheirMessageAndOnlyA401ReturnsToThePrompt)
{
    struct Case
    {
        int status;
        const char* message;
    };
    // Each status maps to its own message. 418 has no message of its own, so it falls back to the
    // generic one, like 500.
    const Case cases[] = {
        {400, "Check the period: the “From” date must not be later than the “To” date, and the period must not "
              "exceed two years."},
        {401, "Wrong password"},
        {404, "Link not found."},
        {410, "This link has expired. Please ask for a new one."},
        {429, "Too many attempts. Please wait 5 minutes."},
        {500, "Could not load the report."},
        {418, "Could not load the report."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each round opens the report fresh with a good load, then makes the next load fail with
        // the given status.
        setLoadStatus(200);
        env.service.clearRequests();
        openReport();
        setLoadStatus(c.status);
        // Show reloads the current period, and this second load is the one that fails.
        tap(page->showButton());
        ASSERT_TRUE(waitLoads(2));
        deliverPosted();
        ASSERT_TRUE(page->state().error);
        EXPECT_EQ(page->state().error->text(), QString::fromUtf8(c.message));
        // Only a 401 forgets the report and the shown period and returns to the prompt, with the
        // typed password still in the field.
        if (c.status == 401) {
            EXPECT_TRUE(page->prompt()->isVisible());
            EXPECT_FALSE(page->state().report);
            EXPECT_FALSE(page->state().shownPeriod);
            EXPECT_EQ(page->promptError()->text(), QString::fromUtf8(c.message));
            EXPECT_EQ(page->passwordField()->text(), QString::fromUtf8(kPassword));
        } else {
            EXPECT_TRUE(page->reportView()->isVisible());
            EXPECT_TRUE(page->reportError()->isVisible());
            EXPECT_EQ(page->reportError()->text(), QString::fromUtf8(c.message));
            // The report shown before stays under the message.
            EXPECT_EQ(page->taskCards().size(), 2);
            EXPECT_TRUE(page->state().password);
        }
        page.reset();
    }
}

TEST_F(PublicReportPageTest, ABrokenAnswerShowsTheLoadErrorAsAServerErrorDoes)
{
    const std::string report = sampleReport().dump();
    // Answers that arrive with status 200 but cannot be read as a report object.
    const struct
    {
        const char* name;
        FakeAnswer answer;
    } cases[] = {
        {"an HTML page", FakeAnswer::text(200, "<html><body>Welcome to nginx</body></html>", "text/html")},
        {"no body", FakeAnswer::text(200, "", "application/json")},
        {"broken UTF-8", FakeAnswer::text(200, "{\"client\": \"\xff\xfe\"}", "application/json")},
        {"truncated JSON", FakeAnswer::text(200, report.substr(0, report.size() / 2), "application/json")},
        {"a list", FakeAnswer::json(Json::array({sampleReport()}))},
        {"a number", FakeAnswer::json(Json(7))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first load: the prompt stays with the message under the field.
        env.service.clearRequests();
        // The broken answer is in place before the very first load.
        setBrokenAnswer(c.answer);
        open();
        typePassword(kPassword);
        tap(page->openButton());
        ASSERT_TRUE(waitLoads(1));
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
        ASSERT_TRUE(page->state().error);
        EXPECT_EQ(page->state().error->text(), u"Could not load the report."_qs);
        EXPECT_TRUE(page->prompt()->isVisible());
        EXPECT_TRUE(page->promptError()->isVisible());
        EXPECT_EQ(page->promptError()->text(), u"Could not load the report."_qs);
        EXPECT_FALSE(page->state().report);
        EXPECT_FALSE(page->state().loading);
        EXPECT_TRUE(page->openButton()->isEnabled());
        page.reset();

        // A reload: the report shown before stays under the message.
        setBrokenAnswer(std::nullopt);
        env.service.clearRequests();
        // A good first load with the broken answer cleared, then the broken answer for the reload.
        openReport();
        setBrokenAnswer(c.answer);
        tap(page->showButton());
        ASSERT_TRUE(waitLoads(2));
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading; }));
        ASSERT_TRUE(page->state().error);
        EXPECT_TRUE(page->reportError()->isVisible());
        EXPECT_EQ(page->reportError()->text(), u"Could not load the report."_qs);
        EXPECT_EQ(page->taskCards().size(), 2);
        page.reset();
    }
    // Cleared so the load handler answers normally for anything after the loop.
    setBrokenAnswer(std::nullopt);
}

TEST_F(PublicReportPageTest, NoAnswerAtAllShowsTheLoadErrorAndTheMapsCoverStatusZero)
{
    // Status 0, meaning no answer at all, must map to the generic keys and not to nothing.
    EXPECT_EQ(public_report::loadErrorKey(0), QStringLiteral("public.loadError"));
    EXPECT_EQ(public_report::rejectErrorKey(0), QStringLiteral("public.rejectError"));
    openReport();
    // With the service stopped the reload gets no answer. The wait allows 30 seconds for the
    // request to give up.
    service().stop();
    tap(page->showButton());
    ASSERT_TRUE(waitUntil([&] { return !page->state().loading && page->state().error; }, 30000));
    EXPECT_EQ(page->reportError()->text(), QStringLiteral("Could not load the report."));
    EXPECT_EQ(page->taskCards().size(), 2);
}

TEST_F(PublicReportPageTest, RejectFailuresKeepTheFormWithItsCommentAndThePage)
{
    struct Case
    {
        int status;
        const char* message;
    };
    // Each reject status has its own message. A 401 here asks the user to reopen the report
    // instead of returning to the prompt.
    const Case cases[] = {
        {409, "This task can no longer be sent back: it is paid or has already been returned."},
        {401, "Wrong password. Please reopen the report."},
        {429, "Too many attempts. Please wait 5 minutes."},
        {500, "Could not send your comments. Please try again."},
    };
    openReport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        setRejectStatus(c.status);
        // After the first round the form is still open, so it is reused instead of being opened
        // again.
        public_report::RejectForm* form = card(11)->rejectForm();
        if (!form)
            form = openForm(11);
        ASSERT_NE(form, nullptr);
        form->commentField()->setPlainText(QStringLiteral("Please fix the colours"));
        const size_t before = rejects().size();
        tap(form->submitButton());
        ASSERT_TRUE(waitUntil([&] { return rejects().size() == before + 1 && !page->state().rejecting; }));
        deliverPosted();
        EXPECT_EQ(page->reportError()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(page->reportView()->isVisible());
        ASSERT_NE(card(11)->rejectForm(), nullptr);
        EXPECT_EQ(card(11)->rejectForm()->comment(), QStringLiteral("Please fix the colours"));
        EXPECT_EQ(page->taskCards().size(), 2);
        EXPECT_TRUE(card(11)->rejectForm()->submitButton()->isEnabled());
    }
    // Failed rejects never cause a reload.
    EXPECT_EQ(loads().size(), 1u);
}

// ----- Rejecting -----------------------------------------------------------------------------------------

TEST_F(PublicReportPageTest, ABlankCommentSendsNothingAndShowsNothing)
{
    openReport();
    public_report::RejectForm* form = openForm(11);
    ASSERT_NE(form, nullptr);
    // Spaces, a newline and a tab only: this counts as blank.
    form->commentField()->setPlainText(QStringLiteral("  \n\t "));
    tap(form->submitButton());
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_TRUE(rejects().empty());
    EXPECT_FALSE(page->state().error);
    EXPECT_FALSE(page->state().notice);
    EXPECT_FALSE(page->state().rejecting);
    EXPECT_NE(card(11)->rejectForm(), nullptr);
}

TEST_F(PublicReportPageTest, ASuccessfulRejectShowsTheNoticeReloadsAndKeepsItUntilAFormOpens)
{
    openReport();
    public_report::RejectForm* form = openForm(11);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(waitUntil([&] { return form->commentField()->hasFocus(); }));
    // Typed with keys so the form's own text handling runs. The spaces at both ends are trimmed
    // before sending.
    QTest::keyClicks(form->commentField(), QStringLiteral("  Make it bigger  "));
    tap(form->submitButton());
    ASSERT_TRUE(waitLoads(2));
    deliverPosted();

    ASSERT_EQ(rejects().size(), 1u);
    // The token stays encoded in the reject path, followed by the task id.
    EXPECT_EQ(rejects()[0].path, std::string("/public/report/") + kTokenEncoded + "/tasks/11/reject");
    EXPECT_EQ(Json::parse(rejects()[0].body), Json::parse(R"({"comment":"Make it bigger"})"));
    EXPECT_EQ(rejects()[0].header("X-Report-Password"), kPassword);
    // The plain title, without the project code or number.
    const QString notice =
        QStringLiteral("The task “Logo” has been removed from the report and sent back to the contractor with your "
                       "comments.");
    EXPECT_TRUE(page->noticeLabel()->isVisible());
    EXPECT_EQ(page->noticeLabel()->text(), notice);
    // The form is closed, and card 11 has gone with its task because the fake server dropped it.
    EXPECT_FALSE(page->state().rejectTaskId);
    EXPECT_EQ(card(11), nullptr);
    EXPECT_EQ(page->taskCards().size(), 1);

    // Another reload keeps it.
    tap(page->showButton());
    ASSERT_TRUE(waitLoads(3));
    deliverPosted();
    EXPECT_EQ(page->noticeLabel()->text(), notice);
    EXPECT_TRUE(page->noticeLabel()->isVisible());

    // Opening a form puts it away.
    ASSERT_NE(openForm(12), nullptr);
    EXPECT_FALSE(page->noticeLabel()->isVisible());
    EXPECT_FALSE(page->state().notice);
}

TEST_F(PublicReportPageTest, OneFormAtATimeAndCancelOrEscapeClosesItAndEmptiesTheComment)
{
    openReport();
    public_report::RejectForm* first = openForm(11);
    ASSERT_NE(first, nullptr);
    first->commentField()->setPlainText(QStringLiteral("draft"));
    // Opening a second form closes the first, drops its draft and shows that card's open button
    // again.
    public_report::RejectForm* second = openForm(12);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(card(11)->rejectForm(), nullptr);
    EXPECT_TRUE(card(11)->rejectOpenButton()->isVisibleTo(card(11)));
    EXPECT_EQ(second->comment(), QString());
    EXPECT_EQ(page->state().rejectTaskId, 12);

    second->commentField()->setPlainText(QStringLiteral("typed"));
    // Cancel closes the form and clears the comment kept in the page state.
    tap(second->cancelButton());
    deliverPosted();
    EXPECT_FALSE(page->state().rejectTaskId);
    EXPECT_EQ(card(12)->rejectForm(), nullptr);
    EXPECT_TRUE(page->state().comment.isEmpty());

    public_report::RejectForm* again = openForm(12);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->comment(), QString());
    ASSERT_TRUE(waitUntil([&] { return again->commentField()->hasFocus(); }));
    // Escape in the field acts like Cancel.
    QTest::keyClick(again->commentField(), Qt::Key_Escape);
    deliverPosted();
    EXPECT_FALSE(page->state().rejectTaskId);
    EXPECT_EQ(card(12)->rejectForm(), nullptr);
}

TEST_F(PublicReportPageTest, TheCommentStopsAt2000CharactersWithACounter)
{
    openReport();
    public_report::RejectForm* form = openForm(11);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->counter()->text(), QStringLiteral("0/2000"));
    // 1999 characters set, then two keys typed: "y" brings the count to 2000 and "z" is refused.
    form->commentField()->setPlainText(QString(1999, QLatin1Char('x')));
    EXPECT_EQ(form->counter()->text(), QStringLiteral("1999/2000"));
    form->commentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->commentField(), QStringLiteral("yz"));
    EXPECT_EQ(form->comment().size(), 2000);
    EXPECT_EQ(form->counter()->text(), QStringLiteral("2000/2000"));
    // Text set in one go is cut to 2000 as well, both in the form and in the page's state.
    form->commentField()->setPlainText(QString(2500, QLatin1Char('q')));
    EXPECT_EQ(form->comment().size(), 2000);
    EXPECT_EQ(page->state().comment.size(), 2000);
}

TEST_F(PublicReportPageTest, TheSendButtonReadsSendingAndIsDisabledWhileRejecting)
{
    openReport();
    // Replaces the reject handler with a gated one that answers 409, so the sending state can be
    // seen before the answer arrives.
    auto gate = std::make_shared<test::AnswerGate>();
    service().onPattern("POST", "/public/report/<token>/tasks/<id>/reject", gate->holding(FakeAnswer{409, "{}"}));
    public_report::RejectForm* form = openForm(11);
    ASSERT_NE(form, nullptr);
    form->commentField()->setPlainText(QStringLiteral("redo"));
    tap(form->submitButton());
    // The state changes at the tap, before any answer arrives.
    EXPECT_TRUE(page->state().rejecting);
    EXPECT_EQ(form->submitButton()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(form->submitButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !page->state().rejecting; }));
    // Once the answer is in, the button shows its normal label again.
    EXPECT_EQ(form->submitButton()->text(), QStringLiteral("Send back for rework"));
}

// ----- The report --------------------------------------------------------------------------------------

TEST_F(PublicReportPageTest, ShowsTheClientTotalsProjectsAndTasksInTheAnswersOrder)
{
    // Under this zone the entry below moves from 09:00 UTC to 12:00, three hours later.
    test::ScopedTimeZone tz("UTC-3");
    openReport();
    EXPECT_EQ(page->clientName()->text(), QStringLiteral("Acme"));
    EXPECT_EQ(page->periodLabel()->text(), QStringLiteral("Period: Mar 1, 2026 — Mar 2, 2026"));
    EXPECT_EQ(page->rateLabel()->text(), QStringLiteral("Rate: 50.00/hour"));
    EXPECT_EQ(page->clientCard()->edgeColor(), QColor(0x2F, 0x80, 0xED));
    EXPECT_EQ(page->fromButton()->text(), QStringLiteral("From: Mar 1, 2026"));
    EXPECT_EQ(page->toButton()->text(), QStringLiteral("To: Mar 2, 2026"));

    // Three totals: time, money and the task count.
    ASSERT_EQ(page->totals().size(), 3);
    EXPECT_EQ(page->totals()[0]->label()->text(), QStringLiteral("Total time"));
    EXPECT_EQ(page->totals()[0]->value()->text(), L10nContext::instance().l10n().duration(10800));
    EXPECT_EQ(page->totals()[1]->value()->text(), QStringLiteral("150.00"));
    // Every task of the answer counts, also the one whose project is not listed.
    EXPECT_EQ(page->totals()[2]->label()->text(), QStringLiteral("Tasks"));
    EXPECT_EQ(page->totals()[2]->value()->text(), QStringLiteral("3"));

    ASSERT_EQ(page->headings().size(), 2);
    // A project title joins its code and name with a middle dot. The no project row takes the
    // theme's border colour.
    EXPECT_EQ(page->headings()[0]->title(), QStringLiteral("WEB · Website"));
    EXPECT_EQ(page->headings()[0]->figures(), L10nContext::instance().l10n().duration(5400) + u" · 75.00"_qs);
    EXPECT_EQ(page->headings()[0]->edgeColor(), QColor(0xEB, 0x57, 0x57));
    EXPECT_EQ(page->headings()[1]->title(), QStringLiteral("No project"));
    EXPECT_EQ(page->headings()[1]->edgeColor(), wb::wb().border);

    ASSERT_EQ(page->taskCards().size(), 2);
    EXPECT_EQ(page->taskCards()[0]->taskId(), 11);
    EXPECT_EQ(page->taskCards()[1]->taskId(), 12);
    // Task 13 has no listed project, so it has no card.
    EXPECT_EQ(card(13), nullptr);
    // The cards stand under their headings.
    EXPECT_GT(page->taskCards()[0]->y(), page->headings()[0]->y());
    EXPECT_LT(page->taskCards()[0]->y(), page->headings()[1]->y());
    EXPECT_GT(page->taskCards()[1]->y(), page->headings()[1]->y());
    EXPECT_EQ(page->noWorkLabel(), nullptr);

    PublicTaskCard* logo = card(11);
    // The card title puts the code and number before the title. The subtitle ends with "rush ×"
    // and the urgency to one decimal.
    EXPECT_EQ(logo->title(), QStringLiteral("WEB-12: Logo"));
    EXPECT_EQ(logo->subtitle(), L10nContext::instance().l10n().duration(5400) + u" · 75.00 · rush ×1.5"_qs);
    EXPECT_EQ(card(12)->subtitle(), L10nContext::instance().l10n().duration(1800) + u" · 25.00 · rush ×2.0"_qs);
    EXPECT_FALSE(logo->isExpanded());
    EXPECT_FALSE(logo->description()->isVisible());

    QTest::mouseClick(logo->header(), Qt::LeftButton, {}, QPoint(20, 10));
    deliverPosted();
    EXPECT_TRUE(logo->isExpanded());
    EXPECT_TRUE(logo->description()->isVisible());
    EXPECT_EQ(logo->description()->text(), QStringLiteral("A round mark"));
    // One line per entry: the local start and end, then the duration in brackets.
    EXPECT_EQ(logo->entryLines(), QStringList{u"3/1/2026 12:00 → 3/1/2026 13:30 ("_qs +
                                              L10nContext::instance().l10n().duration(5400) + u")"_qs});
    EXPECT_TRUE(logo->rejectOpenButton()->isVisible());
    EXPECT_EQ(logo->rejectOpenButton()->text(), QStringLiteral("I don’t accept this task"));
    // A second press on the header folds the card again.
    QTest::mouseClick(logo->header(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(logo->isExpanded());
}

TEST_F(PublicReportPageTest, ARateAndAmountsOnAnExactHalfCentRoundUp)
{
    setLanguage("ru");
    Json report = sampleReport();
    // Amounts on exact half cents, in Russian format: 12.125 shows as 12,13, 1234.625 as 1 234,63
    // with a no-break space, and 0.005 as 0,01.
    report["employer"]["hourly_rate"] = 12.125;
    report["total_earnings"] = 1234.625;
    report["tasks"][0]["earnings"] = 0.005;
    setReport(report);
    openReport();
    EXPECT_EQ(page->rateLabel()->text(), QStringLiteral("Ставка: 12,13/час"));
    EXPECT_EQ(page->totals()[1]->value()->text(), u"1\u00a0234,63"_qs);
    EXPECT_TRUE(card(11)->subtitle().contains(u" · 0,01 · "_qs)) << card(11)->subtitle().toStdString();
    // Back to English for the rest of the test.
    setLanguage("en");
}

TEST_F(PublicReportPageTest, AHugeDescriptionIsShownCutAndBrokenWhenTheTaskOpens)
{
    // A megabyte in one word, and the same in words.
    const std::string word(1'000'000, 'W');
    // Repeated until it reaches a million characters, so this description has spaces to break at,
    // unlike the single word.
    std::string words;
    while (words.size() < 1'000'000)
        words += "Department ";
    Json report = sampleReport();
    report["tasks"][0]["description"] = word;
    report["tasks"][1]["description"] = words;
    setReport(report);
    openReport();
    for (const std::int64_t id : {11, 12}) {
        SCOPED_TRACE(id);
        PublicTaskCard* task = card(id);
        ASSERT_NE(task, nullptr);
        QTest::mouseClick(task->header(), Qt::LeftButton, {}, QPoint(20, 10));
        deliverPosted();
        ASSERT_TRUE(task->description()->isVisible());
        const QString full = QString::fromStdString(id == 11 ? word : words);
        // The zero-width spaces found in the label are removed before comparing with shownText cut
        // at kShownLongTextLimit.
        EXPECT_EQ(QString(task->description()->text()).remove(QChar(0x200B)), shownText(full, kShownLongTextLimit));
        // The label's right edge, mapped onto the page, must not pass the page's width.
        EXPECT_LE(task->description()->mapTo(page.get(), QPoint(task->description()->width(), 0)).x(), page->width())
            << "nothing runs past the page";
        EXPECT_TRUE(task->rejectOpenButton()->isVisible()) << "the rest of the task follows the text";
    }
}

TEST_F(PublicReportPageTest, UrgencyOneOrNoneShowsNoBadge)
{
    Json report = sampleReport();
    report["tasks"][0]["urgency"] = 1;
    report["tasks"][1]["urgency"] = nullptr;
    setReport(report);
    openReport();
    EXPECT_FALSE(card(11)->subtitle().contains(u"rush"_qs));
    EXPECT_FALSE(card(12)->subtitle().contains(u"rush"_qs));
    // urgencyFactor keeps up to two decimals and at least one: 1.25 stays as it is, and 3 becomes
    // 3.0.
    EXPECT_EQ(public_report::urgencyFactor(1.25), QStringLiteral("1.25"));
    EXPECT_EQ(public_report::urgencyFactor(3), QStringLiteral("3.0"));
}

TEST_F(PublicReportPageTest, WithoutAClientOrTasksTheCardAndBodySayWhatTheyHave)
{
    Json report = sampleReport();
    // Without the employer object the card falls back to the title "Report", a dash for the rate,
    // and the accent colour.
    report.erase("employer");
    report["tasks"] = Json::array();
    setReport(report);
    openReport();
    EXPECT_EQ(page->clientName()->text(), QStringLiteral("Report"));
    EXPECT_EQ(page->rateLabel()->text(), QStringLiteral("Rate: —"));
    EXPECT_EQ(page->clientCard()->edgeColor(), wb::wb().accent);
    ASSERT_NE(page->noWorkLabel(), nullptr);
    EXPECT_TRUE(page->noWorkLabel()->isVisible());
    EXPECT_EQ(page->noWorkLabel()->text(), QStringLiteral("No finished work in the selected period."));
    EXPECT_EQ(page->totals()[2]->value()->text(), QStringLiteral("0"));
    EXPECT_TRUE(page->taskCards().isEmpty());
}

TEST_F(PublicReportPageTest, ColourTextsOutsideTheFormGiveTheFallback)
{
    struct Case
    {
        Json text;
        std::optional<QColor> color;
    };
    // Six hex digits after a leading # pass, and so do six after an x, as the second row shows.
    // Any other length, a non-hex digit, a sign, a 0x prefix, a space, an empty text, null or a
    // number gives no colour.
    const Case cases[] = {
        {"#1a2B3c", QColor(0x1A, 0x2B, 0x3C)},
        {"x00FF00", QColor(0, 0xFF, 0)},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#-12345", std::nullopt},
        {"#+12345", std::nullopt},
        {"#0x1234", std::nullopt},
        {"# 12345", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {12345, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.dump());
        // Parsed through the project's fromJson, so the check covers what the page reads from an
        // answer.
        EXPECT_EQ(public_report::colorOf(PublicReportProject::fromJson(Json::object({{"color", c.text}})).color),
                  c.color);
    }

    Json report = sampleReport();
    // Invalid colours on the client card and on a heading fall back to accent and border.
    report["employer"]["color"] = "#12345";
    report["projects"][0]["color"] = "#GGHHII";
    setReport(report);
    openReport();
    EXPECT_EQ(page->clientCard()->edgeColor(), wb::wb().accent);
    EXPECT_EQ(page->headings()[0]->edgeColor(), wb::wb().border);
}

TEST_F(PublicReportPageTest, ATokenWithSlashAndQuestionMarkStaysOneEncodedSegment)
{
    openReport();
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].path, std::string("/public/report/") + kTokenEncoded);
    EXPECT_EQ(loads()[0].param("token"), kTokenEncoded);
    EXPECT_EQ(loads()[0].query, "from=2026-03-01&to=2026-03-02&tz=0");
}

TEST_F(PublicReportPageTest, TokensWithPercentHashAndDotsStayInTheirSegment)
{
    struct Case
    {
        const char* token;
        const char* encoded;
    };
    // % and # are encoded and dots are kept, but the slash in "../x" is still encoded, so the
    // segment is not made of dots alone.
    const Case cases[] = {{"50%#x", "50%25%23x"}, {"a..b", "a..b"}, {"../x", "..%2Fx"}, {"...", "..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        env.service.clearRequests();
        open(c.token);
        typePassword(kPassword);
        tap(page->openButton());
        ASSERT_TRUE(waitLoads(1));
        EXPECT_EQ(loads()[0].path, std::string("/public/report/") + c.encoded);
        EXPECT_EQ(loads()[0].param("token"), c.encoded);
        page.reset();
    }
}

TEST_F(PublicReportPageTest, ATokenOfOnlyDotsIsNotFoundWithoutReachingAnotherEndpoint)
{
    // A token of only dots gets "Link not found." without any request being sent.
    for (const char* token : {".", ".."}) {
        SCOPED_TRACE(token);
        env.service.clearRequests();
        open(token);
        typePassword(kPassword);
        tap(page->openButton());
        ASSERT_TRUE(waitUntil([&] { return page->state().error.has_value() && !page->state().loading; }));
        EXPECT_EQ(page->promptError()->text(), QStringLiteral("Link not found."));
        EXPECT_EQ(env.service.requestCount(), 0u);
        page.reset();
    }
}

TEST_F(PublicReportPageTest, ThePasswordIsNeverShownInAnyTextOrSnack)
{
    open();
    typePassword(kPassword);
    // The server now expects another password, so the typed one is refused and error texts appear.
    setExpectedPassword("other");
    tap(page->openButton());
    ASSERT_TRUE(waitLoads(1));
    deliverPosted();
    for (const QString& text : shownTexts())
        EXPECT_FALSE(text.contains(QString::fromUtf8(kPassword))) << text.toStdString();

    setExpectedPassword(kPassword);
    tap(page->openButton());
    ASSERT_TRUE(waitLoads(2));
    setRejectStatus(500);
    public_report::RejectForm* form = openForm(11);
    ASSERT_NE(form, nullptr);
    form->commentField()->setPlainText(QStringLiteral("redo"));
    tap(form->submitButton());
    ASSERT_TRUE(waitUntil([&] { return rejects().size() == 1 && !page->state().rejecting; }));
    // After a failed reject, a 429 on the reload adds more error texts to search.
    setLoadStatus(429);
    tap(page->showButton());
    ASSERT_TRUE(waitLoads(3));
    deliverPosted();
    for (const QString& text : shownTexts())
        EXPECT_FALSE(text.contains(QString::fromUtf8(kPassword))) << text.toStdString();
    // Every request carries the password header, and none has the password in its target.
    for (const FakeRequest& r : env.service.requests()) {
        EXPECT_EQ(r.header("X-Report-Password").empty(), false) << r.target;
        EXPECT_EQ(r.target.find(kPassword), std::string::npos) << r.target;
    }
}

TEST_F(PublicReportPageTest, SignOutForgetsTheReportAndEmptiesTheFieldButKeepsThePeriod)
{
    openReport();
    // Signing out keeps the chosen period; here the start date is checked.
    const QDate from = page->state().from;
    tap(page->logoutButton());
    deliverPosted();
    EXPECT_TRUE(page->prompt()->isVisible());
    EXPECT_FALSE(page->state().password);
    EXPECT_FALSE(page->state().report);
    EXPECT_FALSE(page->state().shownPeriod);
    EXPECT_TRUE(page->passwordField()->text().isEmpty());
    EXPECT_EQ(page->state().from, from);
    EXPECT_TRUE(page->taskCards().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return page->passwordField()->hasFocus(); }));
    EXPECT_EQ(page->logoutButton()->text(), QStringLiteral("Sign out"));
}

TEST_F(PublicReportPageTest, PickedDatesWaitForShowAndTheCalendarSpansFrom2020ToAYearAhead)
{
    openReport();
    tap(page->fromButton());
    auto* dialog = shell.topDialogAs<DatePickDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
    // The calendar runs from 1 January 2020 to 3 March 2027.
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2027, 3, 3));
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 3, 1));
    // Choosing a date only updates the state and the button. No load starts until Show is pressed.
    dialog->choose(QDate(2026, 4, 10));
    ASSERT_TRUE(waitUntil([&] { return page->state().from == QDate(2026, 4, 10); }));
    EXPECT_EQ(page->fromButton()->text(), QStringLiteral("From: Apr 10, 2026"));
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_EQ(loads().size(), 1u);

    tap(page->toButton());
    ASSERT_NE(shell.topDialog(), nullptr);
    // Dismissing the dialog leaves the end date unchanged.
    shell.dismissTop();
    deliverPosted();
    EXPECT_EQ(page->state().to, QDate(2026, 3, 2));

    // A reversed period goes to the server as it is; its 400 shows above the report.
    setLoadStatus(400);
    tap(page->showButton());
    ASSERT_TRUE(waitLoads(2));
    EXPECT_EQ(loads()[1].query, "from=2026-04-10&to=2026-03-02&tz=0");
    EXPECT_EQ(page->state().error->key, QStringLiteral("public.badPeriod"));
    EXPECT_EQ(page->taskCards().size(), 2);
    // The shown period stays the one the report was loaded for.
    EXPECT_EQ(page->state().shownPeriod->first, QDate(2026, 3, 1));
}

TEST_F(PublicReportPageTest, MadeWithOpensTheProductSite)
{
    // Catches the URLs the page would open in a browser.
    test::BrowserCatcher catcher;
    openReport();
    EXPECT_EQ(page->madeInButton()->text(), QStringLiteral("Made with Workbloom"));
    tap(page->madeInButton());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(AppConfig::productSiteUrl()));
    // The preference controls on this page are in their compact form.
    EXPECT_TRUE(page->prefsControls()->isCompact());
}

TEST_F(PublicReportPageTest, AnAnswerAfterThePageClosedIsDropped)
{
    holdLoads();
    open();
    typePassword(kPassword);
    tap(page->openButton());
    // The page is destroyed while its load is held. Once the gate opens, the answer must arrive
    // without touching anything.
    page.reset();
    shell.top = nullptr;
    loadGate().open();
    ASSERT_TRUE(waitUntil([&] { return loads().size() == 1; }));
    // The request is answered and the work counted as finished, yet no snack or dialog appears.
    ASSERT_TRUE(waitUntil([&] { return loadGate().answered() == 1 && finished().count() == 1; }));
    deliverPosted();
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_EQ(loads().size(), 1u);
    EXPECT_TRUE(rejects().empty());
}

TEST_F(PublicReportPageTest, TheTextsFollowALanguageSwitch)
{
    openReport();
    // A language switch after loading retranslates the shown texts in place, without a reload.
    setLanguage("ru");
    deliverPosted();
    EXPECT_EQ(page->showButton()->text(), QStringLiteral("Показать"));
    EXPECT_EQ(page->headings()[1]->title(), QStringLiteral("Без проекта"));
    EXPECT_EQ(page->totals()[0]->label()->text(), QStringLiteral("Итого время"));
    EXPECT_EQ(card(11)->rejectOpenButton()->text(), QStringLiteral("Не согласен с задачей"));
}

} // namespace public_report_page_test
