/*
 * Tests the survey results page: three free helpers (percentOf, answerText, surveyMoment) through
 * case tables, and the page itself against a fake survey service. The fixture gives the API a
 * token and builds a FakeSurveyService over the screen test's service. Exceptions reaching the
 * uncaught handler are collected so TearDown can fail on any of them. Page tests follow one path:
 * show or open the page and wait for the first GET /survey/results. Then they click a delete
 * button, answer the ConfirmDialog, and check the DELETE /survey/responses/<id> request, the
 * reload that follows a success, and the message shown for each failure.
 */
#include "ui/survey/survey_results_page.h"

#include "platform/app_config.h"
#include "platform/async.h"
#include "support/fake_survey_service.h"
#include "support/scoped_time_zone.h"
#include "support/browser_catcher.h"
#include "support/screen_test.h"
#include "support/answer_gate.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/survey/survey_parts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace survey_results_page_test {

// Collects the text of every QLabel below root, in findChildren order; with the default empty name
// every label matches, otherwise only labels with that object name.
QStringList surveyLabelTexts(const QWidget* root, const QString& name = {})
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        texts << label->text();
    return texts;
}

class SurveyResultsPageTest : public test::ScreenTest
{
protected:
    // The token set here is the one the CSV test checks never appears in the export URL; the fake
    // survey is built after the base SetUp because it needs the service that SetUp provides.
    void SetUp() override
    {
        ScreenTest::SetUp();
        // An exception escaping an asynchronous step lands here instead of ending the run, and
        // TearDown then fails the test.
        setUncaughtHandler([this](std::exception_ptr e) { uncaught.push_back(e); });
        scope().api().setToken(QStringLiteral("tok"));
        survey.emplace(service());
    }
    // The page goes first so no late answer can reach a live page, posted events are delivered
    // before the service stops, and the fake survey is destroyed only after the service it was
    // built on has stopped.
    void TearDown() override
    {
        page.reset();
        deliverPosted();
        service().stop();
        survey.reset();
        setUncaughtHandler({});
        EXPECT_TRUE(uncaught.empty());
        ScreenTest::TearDown();
    }

    // Two responses: the first has a contact and the earlier time, the second has no contact and
    // the later time, so the page lists the second first; the tests address them as responses 1
    // and 2.
    void addSamples()
    {
        survey->addResponse({{"tracking", "В таблице"}, {"team", "solo"}, {"needs", {"timer", "invoices"}}},
                            "anna@example.com", true, "2024-03-05T11:07:09.250000Z");
        survey->addResponse({{"tracking", "Никак"}, {"team", "small"}, {"needs", {"reports"}}, {"platforms", {"mac"}}},
                            std::nullopt, false, "2024-03-06T08:30:00.000125Z");
    }
    // Every GET of the results so far; its size is how the tests count loads and reloads.
    std::vector<FakeRequest> loads() const { return env.service.requestsTo("GET", "/survey/results"); }

    // Builds a fresh page, makes it the shell's top screen and waits until it is exposed; the
    // page's first load starts from here.
    void show()
    {
        page = std::make_unique<SurveyResultsPage>(scope());
        page->resize(820, 2400);
        shell.top = page.get();
        shell.host()->show();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Shown, once the first load ended either way.
    void open()
    {
        show();
        ASSERT_TRUE(waitUntil([&] { return page->loaded() || page->message().has_value(); }));
    }
    // The ASSERTs here only return from this helper, so a missing or disabled button shows as a
    // failure and the caller's next step then fails too.
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        // A card put into the shown list is shown by the layout a turn of the event loop later.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Returns null, with a failed expectation, when no ConfirmDialog becomes the top dialog in
    // time.
    ConfirmDialog* confirmation()
    {
        EXPECT_TRUE(waitUntil([&] { return shell.topDialogAs<ConfirmDialog>() != nullptr; }));
        return shell.topDialogAs<ConfirmDialog>();
    }
    // Presses the dialog's yes or no button, found by the object names confirmYes and confirmNo.
    void answer(bool yes)
    {
        ConfirmDialog* dialog = confirmation();
        ASSERT_NE(dialog, nullptr);
        click(dialog->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo")));
    }

    // Optional so TearDown and the failure-table test can destroy it and build it again over the
    // same service.
    std::optional<test::FakeSurveyService> survey;
    // Owned here rather than by the shell, so a test can destroy the page while a request is still
    // open.
    std::unique_ptr<SurveyResultsPage> page;
    std::vector<std::exception_ptr> uncaught;
};

TEST(SurveyPercentTest, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        std::int64_t count;
        std::int64_t answered;
        int percent;
    };
    const std::vector<Case> cases = {
        {1, 8, 13},   // 12.5
        {3, 8, 38},   // 37.5
        {1, 200, 1},  // 0.5
        {1, 400, 0},  // 0.25
        {1, 3, 33},   // 33.33…
        {2, 3, 67},   // 66.66…
        {8, 8, 100},  //
        {0, 8, 0},    //
        {0, 0, 0},    // nobody answered
        {5, 0, 0},    //
        {-1, 8, -13}, // -12.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentOf(c.count, c.answered), c.percent) << c.count << " of " << c.answered;
}

// answerText maps a stored answer to the shown text by the question's type. It needs the
// question's options to turn ids into labels, and an id with no matching option is shown as the
// raw id.
TEST(SurveyAnswerTest, WritesEachKindOfAnswer)
{
    const Json text = Json::parse(R"({"id": "t", "title": "T", "type": "text"})");
    const Json single = Json::parse(
        R"({"id": "s", "title": "S", "type": "single", "options": [{"id": "solo", "label": "Один"}, {"id": "team", "label": "Команда"}]})");
    const Json multi = Json::parse(
        R"({"id": "m", "title": "M", "type": "multi", "options": [{"id": "a", "label": "Альфа"}, {"id": "b", "label": "Бета"}]})");
    // An option without a text id names no answer, not even an empty one.
    const Json noId = Json::parse(
        R"({"id": "n", "title": "N", "type": "multi", "options": [{"label": "Без id"}, {"id": 0, "label": "Ноль"}]})");
    struct Case
    {
        const char* name;
        // A reference to the question objects above, which outlive the case table.
        const Json& question;
        Json value;
        QString shown;
    };
    // Worked cases: no value gives "—", but an empty list gives an empty string. A text answer
    // keeps its spaces and line breaks. The list ["b","gone","a"] is joined with "; " in the
    // answer's own order, so the result is "Бета; gone; Альфа". A single string where a list is
    // expected counts as a one-item list. "0" does not match the option whose id is the number 0,
    // so "0" is shown as it is.
    const std::vector<Case> cases = {
        {"no text", text, Json(), QStringLiteral("—")},
        {"no choice", multi, Json(), QStringLiteral("—")},
        {"a text as it is", text, "  две строки\nвторая ", QStringLiteral("  две строки\nвторая ")},
        {"a number as text", text, 42, QStringLiteral("42")},
        {"a single id", single, "team", QStringLiteral("Команда")},
        {"an unknown id", single, "gone", QStringLiteral("gone")},
        {"a list", multi, Json::array({"b", "gone", "a"}), QStringLiteral("Бета; gone; Альфа")},
        {"an empty list", multi, Json::array(), QString()},
        {"one value where a list was", multi, "a", QStringLiteral("Альфа")},
        {"an empty id", noId, Json::array({""}), QString()},
        {"a number id", noId, Json::array({"0"}), QStringLiteral("0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurveyResultsPage::answerText(SurveyResults::Question::fromJson(c.question),
                                                SurveyResults::Answer::fromJson(c.value)),
                  c.shown)
            << c.name;
}

// surveyMoment turns a timestamp into local time as yyyy-MM-dd HH:mm:ss plus a fraction.
TEST(SurveyMomentTest, WritesLocalTimeWithItsFraction)
{
    // Three hours east of UTC all year.
    const test::ScopedTimeZone zone("XST-3");
    struct Case
    {
        const char* at;
        const char* shown;
    };
    // The fraction has at least three digits, and six when microseconds are present: .25 becomes
    // .250, and .120000 becomes .120. A seventh digit is cut off, not rounded. An explicit offset
    // is applied before the shift to local time: 23:30+01:00 is 22:30 UTC, shown as 01:30 on the
    // next day. Text that does not parse, and an impossible date such as 30 February, come back
    // unchanged.
    const std::vector<Case> cases = {
        {"2024-03-05T11:07:09Z", "2024-03-05 14:07:09.000"},
        {"2024-03-05T11:07:09.250Z", "2024-03-05 14:07:09.250"},
        {"2024-03-05T11:07:09.123456Z", "2024-03-05 14:07:09.123456"},
        {"2024-03-05T11:07:09.120000Z", "2024-03-05 14:07:09.120"},
        {"2024-03-05T11:07:09.000001Z", "2024-03-05 14:07:09.000001"},
        {"2024-03-05T11:07:09.1234567Z", "2024-03-05 14:07:09.123456"},
        {"2024-03-05T23:30:00.5+01:00", "2024-03-06 01:30:00.500"},
        {"2024-03-05T14:07:09-0230", "2024-03-05 19:37:09.000"},
        {"2024-12-31T22:00:00+00:00", "2025-01-01 01:00:00.000"},
        // Without a zone the moment is shown as it reads.
        {"2024-03-05T14:07:09.000250", "2024-03-05 14:07:09.000250"},
        {"2024-03-05 14:07", "2024-03-05 14:07:00.000"},
        {"yesterday", "yesterday"},
        {"2024-02-30T10:00:00Z", "2024-02-30T10:00:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surveyMoment(QString::fromUtf8(c.at)), QString::fromUtf8(c.shown)) << c.at;
}

// The gate holds the first answer so the page can be checked while its load is still open. The
// answer is built from the fake's results at the moment the gate opens.
TEST_F(SurveyResultsPageTest, ShowsTheSummaryAndEveryResponse)
{
    test::AnswerGate gate;
    addSamples();
    service().on("GET", "/survey/results",
                 gate.holding([this](const FakeRequest&) { return FakeAnswer::json(survey->results()); }));
    show();
    ASSERT_TRUE(waitUntil([&] { return loads().size() == 1; }));
    // Before the answer: the heading alone.
    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос"));
    EXPECT_FALSE(page->csvButton()->isVisible());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return page->loaded(); }));

    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос: 2"));
    EXPECT_TRUE(page->csvButton()->isVisible());
    EXPECT_EQ(page->csvButton()->text(), QStringLiteral("Скачать CSV"));
    EXPECT_FALSE(page->messageLabel()->isVisible());

    // Five summary cards, one per question. Card 1 shows its title, the number answered, and one
    // share per option as count · percent, where 1 of 2 answers gives 50%. Card 0 shows no shares.
    const QList<SurveyCard*> summary = page->summaryCards();
    ASSERT_EQ(summary.size(), 5);
    const QStringList team = surveyLabelTexts(summary[1]);
    EXPECT_EQ(team.mid(0, 2),
              (QStringList{QStringLiteral("Сколько человек в вашей команде?"), QStringLiteral("Ответили: 2")}));
    EXPECT_EQ(surveyLabelTexts(summary[1], QStringLiteral("surveySummaryShare")),
              (QStringList{QStringLiteral("1 · 50%"), QStringLiteral("1 · 50%"), QStringLiteral("0 · 0%"),
                           QStringLiteral("0 · 0%")}));
    // Only one response answered where it works, so its one choice has the whole share.
    EXPECT_EQ(surveyLabelTexts(summary[3], QStringLiteral("surveySummaryShare")).first(), QStringLiteral("1 · 100%"));
    EXPECT_TRUE(surveyLabelTexts(summary[0], QStringLiteral("surveySummaryShare")).isEmpty());

    // Responses are addressed by id, not position: deleteButton(1) belongs to the older response,
    // which is listed second.
    const QList<SurveyCard*> responses = page->responseCards();
    ASSERT_EQ(responses.size(), 2);
    // Newest first; the contact only where there is one.
    EXPECT_EQ(surveyLabelTexts(responses[0], QStringLiteral("surveyResponseHead")),
              QStringList{surveyMoment(QStringLiteral("2024-03-06T08:30:00.000125Z"))});
    EXPECT_EQ(surveyLabelTexts(responses[1], QStringLiteral("surveyResponseHead")),
              QStringList{surveyMoment(QStringLiteral("2024-03-05T11:07:09.250000Z")) +
                          QStringLiteral(" · anna@example.com")});
    // Questions a response did not answer show "—", and a multi answer joins the labels of its
    // choices.
    EXPECT_EQ(
        surveyLabelTexts(responses[1], QStringLiteral("surveyResponseAnswer")),
        (QStringList{QStringLiteral("В таблице"), QStringLiteral("Работаю один"),
                     QStringLiteral("Таймер в один клик; Счета и акты"), QStringLiteral("—"), QStringLiteral("—")}));
    EXPECT_NE(page->deleteButton(1), nullptr);
    EXPECT_NE(page->deleteButton(2), nullptr);
}

// No samples are added, so the fake returns zero responses; summary cards still come, and each of
// their shares is 0 · 0%.
TEST_F(SurveyResultsPageTest, NoResponsesShowsZeroWithoutTheCsvButton)
{
    open();
    ASSERT_TRUE(page->loaded());
    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос: 0"));
    EXPECT_FALSE(page->csvButton()->isVisible());
    EXPECT_TRUE(page->responseCards().isEmpty());
    // Nobody answered: every option has 0 %.
    for (SurveyCard* card : page->summaryCards()) {
        for (const QString& share : surveyLabelTexts(card, QStringLiteral("surveySummaryShare")))
            EXPECT_EQ(share, QStringLiteral("0 · 0%"));
    }
}

// Counts sent as 8.0 are taken as whole numbers: 1 of 8 is 12.5 and shows 13%, 7 of 8 is 87.5 and
// shows 88%.
TEST_F(SurveyResultsPageTest, CountsMayComeAsNumbersWithAFraction)
{
    service().on("GET", "/survey/results", FakeAnswer::json(Json::parse(R"({
        "total": 8.0,
        "summary": [{"title": "Q", "answered": 8.0, "options": [{"label": "A", "count": 1.0}, {"label": "B", "count": 7}]}],
        "questions": [], "responses": []})")));
    open();
    ASSERT_TRUE(page->loaded());
    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос: 8"));
    ASSERT_EQ(page->summaryCards().size(), 1);
    EXPECT_EQ(surveyLabelTexts(page->summaryCards()[0], QStringLiteral("surveySummaryShare")),
              (QStringList{QStringLiteral("1 · 13%"), QStringLiteral("7 · 88%")}));
}

// Each failure keeps the bare heading, hides the CSV button and shows its own message. Statuses
// without their own text get a generic message that ends with the status code.
TEST_F(SurveyResultsPageTest, EachFailedLoadHasItsMessage)
{
    struct Case
    {
        const char* name;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"not an administrator", 403, "Ответы видит только администратор."},
        {"not on this site", 404, "На этом сайте ответов нет: они хранятся в основном трекере."},
        {"no connection", 0, "Запрос не дошёл до сервера. Проверьте интернет и блокировщик рекламы."},
        {"server error", 500, "Не удалось загрузить ответы: сервер вернул ошибку 500."},
        {"bad gateway", 502, "Не удалось загрузить ответы: сервер вернул ошибку 502."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 403 case comes from the fake's admin check refusing the request, not from a route
        // returning 403.
        if (c.status == 403) {
            survey->setAdminCheck([](const std::string&) { return false; });
        } else if (c.status == 0) {
            // dropAfter = 0 cuts the connection before any answer, which the page reports as no
            // connection (status 0).
            FakeAnswer cut = FakeAnswer::json(Json::object());
            cut.dropAfter = 0;
            service().on("GET", "/survey/results", cut);
        } else {
            service().on("GET", "/survey/results", FakeAnswer::json(Json::object({{"detail", "x"}}), c.status));
        }
        open();
        EXPECT_FALSE(page->loaded());
        EXPECT_EQ(page->message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(page->messageLabel()->isVisible());
        EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос"));
        EXPECT_FALSE(page->csvButton()->isVisible());
        // The page and the fake survey are rebuilt for each case, so the admin check set for 403
        // does not carry over into the later cases.
        page.reset();
        survey.emplace(service());
    }
}

// Saying no sends no DELETE and does not reload. Saying yes sends one DELETE for response 1 and
// then one reload, after which response 1 has no card and the heading counts one.
TEST_F(SurveyResultsPageTest, DeletingAsksThenLoadsAgain)
{
    addSamples();
    open();
    ASSERT_EQ(page->responseCards().size(), 2);
    click(page->deleteButton(1));
    ConfirmDialog* dialog = confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->question(), QStringLiteral("Удалить этот ответ вместе с контактом?"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirmYes"))->text(), QStringLiteral("Удалить"));
    answer(false);
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    EXPECT_TRUE(service().requestsTo("DELETE", "/survey/responses/1").empty());
    EXPECT_EQ(loads().size(), 1u);

    click(page->deleteButton(1));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return loads().size() == 2 && page->responseCards().size() == 1; }));
    EXPECT_EQ(service().requestsTo("DELETE", "/survey/responses/1").size(), 1u);
    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос: 1"));
    EXPECT_EQ(page->deleteButton(1), nullptr);
    EXPECT_NE(page->deleteButton(2), nullptr);
    EXPECT_EQ(survey->responses().size(), 1u);
}

// The fake is set up so the next deletion fails with status 500. The page then shows its delete
// message, does not reload, and keeps both cards.
TEST_F(SurveyResultsPageTest, AFailedDeletionSaysSoAndDoesNotLoadAgain)
{
    addSamples();
    open();
    survey->failNext(1, 500);
    click(page->deleteButton(2));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return page->message().has_value(); }));
    EXPECT_EQ(page->message(), QStringLiteral("Не удалось удалить ответ."));
    EXPECT_TRUE(page->messageLabel()->isVisible());
    EXPECT_EQ(loads().size(), 1u);
    EXPECT_EQ(page->responseCards().size(), 2);

    // A deletion that works clears the message with the load after it.
    click(page->deleteButton(2));
    answer(true);
    // The reload after a deletion that works also clears the earlier message, so all three
    // conditions must hold together.
    ASSERT_TRUE(waitUntil([&] { return loads().size() == 2 && page->loaded() && !page->message(); }));
    EXPECT_FALSE(page->messageLabel()->isVisible());
    EXPECT_EQ(page->responseCards().size(), 1);
    // The failed deletion loaded nothing: the one load after the first is the working deletion's.
    EXPECT_EQ(service().requestsTo("DELETE", "/survey/responses/2").size(), 2u);
    EXPECT_EQ(loads().size(), 2u);
}

// The deletion itself works, but the 503 route makes the reload after it fail. The page keeps the
// count, cards and CSV button of the earlier load and only adds the message.
TEST_F(SurveyResultsPageTest, AFailedLoadKeepsTheResultsShownBefore)
{
    addSamples();
    open();
    ASSERT_TRUE(page->loaded());
    service().on("GET", "/survey/results", FakeAnswer::json(Json::object({{"detail", "down"}}), 503));
    click(page->deleteButton(1));
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return page->message().has_value(); }));
    EXPECT_EQ(page->message(), QStringLiteral("Не удалось загрузить ответы: сервер вернул ошибку 503."));
    EXPECT_EQ(page->heading()->text(), QStringLiteral("Ответы на опрос: 2"));
    EXPECT_EQ(page->responseCards().size(), 2);
    EXPECT_EQ(page->summaryCards().size(), 5);
    EXPECT_TRUE(page->csvButton()->isVisible());
}

// The CSV export opens in the system browser at the web app's URL. BrowserCatcher records the URL
// instead of opening it, and the check shows the API token is not put into it.
TEST_F(SurveyResultsPageTest, TheCsvButtonOpensTheExportWithTheSystemOpener)
{
    addSamples();
    open();
    test::BrowserCatcher catcher;
    click(page->csvButton());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(AppConfig::webAppUrl() + QStringLiteral("/api/survey/results.csv")));
    EXPECT_FALSE(catcher.urls[0].toString().contains(QStringLiteral("tok")));
}

// The page is destroyed while its GET is held. The answer that arrives afterwards must raise no
// exception, snack or dialog, and must start no further load.
TEST_F(SurveyResultsPageTest, AnAnswerAfterThePageClosedIsDropped)
{
    test::AnswerGate gate;
    addSamples();
    service().on("GET", "/survey/results",
                 gate.holding([this](const FakeRequest&) { return FakeAnswer::json(survey->results()); }));
    show();
    ASSERT_TRUE(waitUntil([&] { return loads().size() == 1; }));
    page.reset();
    gate.open();
    ASSERT_TRUE(
        waitUntil([&] { return gate.answered() == 1 && finished().to(QStringLiteral("/survey/results")) == 1; }));
    EXPECT_TRUE(uncaught.empty());
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_EQ(loads().size(), 1u);
}

} // namespace survey_results_page_test
