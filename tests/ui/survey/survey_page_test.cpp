#include "ui/survey/survey_page.h"

#include "platform/app_config.h"
#include "platform/async.h"
#include "support/fake_survey_service.h"
#include "support/browser_catcher.h"
#include "support/screen_test.h"
#include "support/answer_gate.h"
#include "ui/kit/page_frame.h"
#include "ui/survey/survey_parts.h"
#include "ui/kit/back_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace survey_page_test {

// Each test gets a fresh FakeSurveyService on the shared service; a page exists only after show or
// open.
class SurveyPageTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Exceptions that reach the uncaught handler are collected rather than lost, and TearDown
        // fails the test if any arrived.
        setUncaughtHandler([this](std::exception_ptr e) { uncaught.push_back(e); });
        survey.emplace(service());
    }
    void TearDown() override
    {
        // The page goes first, and deliverPosted runs while the uncaught handler is still
        // installed, so anything raised there is still counted.
        page.reset();
        deliverPosted();
        // The service's thread calls into the stand-in, so it stops before the stand-in goes.
        service().stop();
        survey.reset();
        setUncaughtHandler({});
        EXPECT_TRUE(uncaught.empty());
        ScreenTest::TearDown();
    }

    void show()
    {
        // Each call builds a new page, and tests that loop call page.reset() first; the shell's
        // top is pointed at it.
        page = std::make_unique<SurveyPage>(scope());
        page->resize(820, 2400);
        shell.top = page.get();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // The page shown, once its questions arrived.
    void open()
    {
        show();
        // Waiting for either end state means a failed load stops the wait at once, and the ASSERT
        // after it then reports the failure instead of timing out.
        ASSERT_TRUE(waitUntil([&] { return page->loaded() || page->state() == SurveyPage::State::unavailable; }));
        ASSERT_TRUE(page->loaded());
    }

    void click(QAbstractButton* button)
    {
        // These ASSERTs end only this helper, not the calling test, so a later step may still run
        // and fail on its own.
        ASSERT_NE(button, nullptr);
        // A control put into a shown layout is shown by it a turn of the event loop later.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        // A disabled button would swallow the click, and the test would read as though the page
        // had ignored the input.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void tick(const char* question, const char* option)
    {
        click(page->optionButton(QString::fromLatin1(question), QString::fromLatin1(option)));
    }
    bool ticked(const char* question, const char* option) const
    {
        // Returns false rather than crashing when the question or option has no button.
        QAbstractButton* box = page->optionButton(QString::fromLatin1(question), QString::fromLatin1(option));
        return box && box->isChecked();
    }
    void write(const char* question, const QString& text)
    {
        QPlainTextEdit* field = page->textField(QString::fromLatin1(question));
        ASSERT_NE(field, nullptr);
        // Sets the whole text in one go, not by key presses; the text limit still applies, as a
        // later test shows.
        field->setPlainText(text);
    }
    // Answers every required question of the default survey.
    void answerRequired()
    {
        write("tracking", QStringLiteral("В блокноте"));
        tick("team", "small");
        tick("needs", "reports");
    }
    void submit() { click(page->submitButton()); }

    // Only the POSTs to the survey address are returned, so the GET that loaded the questions is
    // not counted.
    std::vector<FakeRequest> posts() const { return env.service.requestsTo("POST", "/public/survey"); }
    // Waits until the page has left "sending".
    void waitSent()
    {
        ASSERT_TRUE(waitUntil([&] { return page->state() != SurveyPage::State::sending; }));
    }
    // Lists keys in the order Json iterates them; the order checks on the posted body rely on that
    // being the order the page wrote them in.
    static std::vector<std::string> keysOf(const Json& object)
    {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items())
            keys.push_back(key);
        return keys;
    }

    std::optional<test::FakeSurveyService> survey;
    std::unique_ptr<SurveyPage> page;
    std::vector<std::exception_ptr> uncaught;
};

TEST_F(SurveyPageTest, ShowsLoadingThenEveryQuestionByItsKind)
{
    test::AnswerGate gate;
    const Json questions = survey->questions();
    // The gate holds the question list, so the page stays in its loading state until gate.open().
    service().on("GET", "/public/survey", gate.holding(FakeAnswer::json(Json::object({{"questions", questions}}))));
    show();
    // Waiting for the request proves the page has asked, so the loading checks below look at the
    // state it is in while waiting.
    ASSERT_TRUE(waitUntil([&] { return service().requestsTo("GET", "/public/survey").size() == 1; }));
    EXPECT_TRUE(page->statusLabel()->isVisible());
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Загрузка…"));
    EXPECT_EQ(page->form(), nullptr);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return page->loaded(); }));

    EXPECT_FALSE(page->statusLabel()->isVisible());
    ASSERT_TRUE(page->form()->isVisible());
    QStringList titles;
    for (QLabel* title : page->form()->findChildren<QLabel*>(QStringLiteral("surveyQuestionTitle")))
        titles << title->text();
    // Required questions end in " *", and titles appear in the order the service listed them.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Как вы сейчас учитываете рабочее время? *"),
                                   QStringLiteral("Сколько человек в вашей команде? *"),
                                   QStringLiteral("Что важнее всего? Выберите до двух *"),
                                   QStringLiteral("Где вы работаете?"), QStringLiteral("Чего вам не хватает?")}));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("surveyHeading"))->text(),
              QStringLiteral("Как вы учитываете рабочее время?"));
    ASSERT_NE(page->textField(QStringLiteral("tracking")), nullptr);
    ASSERT_NE(page->textField(QStringLiteral("wish")), nullptr);
    // A single-choice question gets radio buttons, and a question with several choices gets check
    // boxes.
    EXPECT_NE(qobject_cast<QRadioButton*>(page->optionButton(QStringLiteral("team"), QStringLiteral("solo"))), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(page->optionButton(QStringLiteral("needs"), QStringLiteral("timer"))), nullptr);
    EXPECT_EQ(page->contactField()->placeholderText(), QStringLiteral("you@example.com или @telegram"));
    EXPECT_EQ(page->contactField()->maxLength(), 200);
    // The consent row stays hidden while the contact is empty.
    EXPECT_FALSE(page->consentRow()->isVisible());
    EXPECT_FALSE(page->messageLabel()->isVisible());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Отправить"));
    EXPECT_EQ(page->privacyButton()->text(), QStringLiteral("Политика конфиденциальности"));
    // A start straight at the survey has nothing to go back to.
    EXPECT_FALSE(page->frame()->backButton()->isVisible());
}

TEST_F(SurveyPageTest, AFailedLoadLeavesTheSurveyUnavailable)
{
    struct Case
    {
        const char* name;
        FakeAnswer answer;
    };
    FakeAnswer cut = FakeAnswer::json(Json::object());
    cut.dropAfter = 0;
    // Four kinds of bad load: an error status, a FakeAnswer whose dropAfter is 0, a questions
    // field that is not a list, and a top-level array.
    const std::vector<Case> cases = {
        {"server error", FakeAnswer::json(Json::object({{"detail", "boom"}}), 500)},
        {"no connection", cut},
        {"no list of questions", FakeAnswer::json(Json::object({{"questions", "none"}}))},
        {"not an object", FakeAnswer::json(Json::array())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // on replaces the GET reply, and each case builds a new page, so each one loads again
        // against its own reply.
        service().on("GET", "/public/survey", c.answer);
        show();
        ASSERT_TRUE(waitUntil([&] { return page->state() == SurveyPage::State::unavailable; }));
        EXPECT_TRUE(page->statusLabel()->isVisible());
        EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Опрос сейчас недоступен."));
        EXPECT_EQ(page->form(), nullptr);
        EXPECT_FALSE(page->doneCard()->isVisible());
        page.reset();
    }
}

TEST_F(SurveyPageTest, ARequiredTextOfBlanksOnlyNamesItsQuestion)
{
    open();
    // Text of only spaces, a newline and a tab counts as unanswered.
    write("tracking", QStringLiteral("   \n\t "));
    tick("team", "solo");
    tick("needs", "timer");
    submit();
    EXPECT_EQ(page->state(), SurveyPage::State::form);
    ASSERT_TRUE(page->messageLabel()->isVisible());
    EXPECT_EQ(page->messageLabel()->text(),
              QStringLiteral("Ответьте на вопрос: «Как вы сейчас учитываете рабочее время?»"));
    // Once a real answer has been sent, the refused one is known to have sent nothing.
    write("tracking", QStringLiteral("Таблица"));
    submit();
    waitSent();
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(SurveyPageTest, TheFirstUnansweredRequiredQuestionIsNamed)
{
    open();
    write("tracking", QStringLiteral("Таблица"));
    submit();
    // Questions are checked in their listed order, and the message names the first one missing,
    // without the " *" mark.
    EXPECT_EQ(page->message(), QStringLiteral("Ответьте на вопрос: «Сколько человек в вашей команде?»"));
    tick("team", "solo");
    submit();
    EXPECT_EQ(page->message(), QStringLiteral("Ответьте на вопрос: «Что важнее всего? Выберите до двух»"));
    // Ticked and unticked again, the list is empty: still no answer.
    tick("needs", "timer");
    tick("needs", "timer");
    // A check-box answer is a list of strings, and an empty list counts as unanswered.
    EXPECT_EQ(page->answer(QStringLiteral("needs")), SurveyAnswer(QStringList{}));
    submit();
    EXPECT_EQ(page->message(), QStringLiteral("Ответьте на вопрос: «Что важнее всего? Выберите до двух»"));
    EXPECT_EQ(page->state(), SurveyPage::State::form);
    // Once a full answer has been sent, the refused ones are known to have sent nothing.
    tick("needs", "timer");
    submit();
    waitSent();
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(SurveyPageTest, AtMostTwoChoicesWhereTheQuestionAllowsTwo)
{
    open();
    tick("needs", "invoices");
    tick("needs", "timer");
    // A third tick changes nothing, not even the box.
    tick("needs", "offline");
    // Not even the third box shows a tick: the limit refuses the click instead of undoing it
    // later.
    EXPECT_FALSE(ticked("needs", "offline"));
    EXPECT_EQ(page->answer(QStringLiteral("needs")),
              SurveyAnswer(QStringList{QStringLiteral("invoices"), QStringLiteral("timer")}));
    EXPECT_FALSE(page->messageLabel()->isVisible());
    // Unticking one makes room for another, kept in the order of ticking.
    tick("needs", "invoices");
    tick("needs", "offline");
    EXPECT_TRUE(ticked("needs", "offline"));
    EXPECT_TRUE(ticked("needs", "timer"));
    EXPECT_FALSE(ticked("needs", "invoices"));
    EXPECT_EQ(page->answer(QStringLiteral("needs")),
              SurveyAnswer(QStringList{QStringLiteral("timer"), QStringLiteral("offline")}));

    // Without a limit every option may be ticked; a press on the text ticks too.
    for (const char* option : {"mac", "windows", "linux"})
        tick("platforms", option);
    auto* choice = qobject_cast<SurveyChoice*>(
        page->optionButton(QStringLiteral("platforms"), QStringLiteral("phone"))->parentWidget());
    ASSERT_NE(choice, nullptr);
    // The click lands on the SurveyChoice label, the button's parent widget, not on the box.
    QTest::mouseClick(choice->label(), Qt::LeftButton);
    EXPECT_EQ(page->answer(QStringLiteral("platforms")),
              SurveyAnswer(QStringList{QStringLiteral("mac"), QStringLiteral("windows"), QStringLiteral("linux"),
                                       QStringLiteral("phone")}));
}

TEST_F(SurveyPageTest, ARadioChoiceReplacesTheOneBefore)
{
    open();
    tick("team", "solo");
    tick("team", "large");
    EXPECT_EQ(page->answer(QStringLiteral("team")), SurveyAnswer(QStringLiteral("large")));
    // Radio answers hold one string, and choosing another clears the earlier button.
    EXPECT_FALSE(ticked("team", "solo"));
    // Pressing the chosen one again keeps it.
    tick("team", "large");
    EXPECT_TRUE(ticked("team", "large"));
    EXPECT_EQ(page->answer(QStringLiteral("team")), SurveyAnswer(QStringLiteral("large")));
}

TEST_F(SurveyPageTest, ABlankContactNeedsNoConsentAndGoesAsTyped)
{
    open();
    answerRequired();
    // A contact of only spaces counts as empty for the consent rule.
    page->contactField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(page->consentRow()->isVisible());
    submit();
    waitSent();
    ASSERT_EQ(posts().size(), 1u);
    const Json body = Json::parse(posts()[0].body);
    // The contact is posted untrimmed, and consent goes as false because it was never ticked.
    EXPECT_EQ(body["contact"], "   ");
    EXPECT_EQ(body["consent"], false);
    EXPECT_EQ(page->state(), SurveyPage::State::done);
}

TEST_F(SurveyPageTest, AContactNeedsConsent)
{
    open();
    answerRequired();
    page->contactField()->setText(QStringLiteral("@anna"));
    ASSERT_TRUE(page->consentRow()->isVisible());
    submit();
    // The send is refused before any request, and the page stays on the form.
    EXPECT_EQ(page->message(), QStringLiteral("Чтобы оставить контакт, отметьте согласие."));
    // Nothing was sent: the page never began sending, and the one answer the service sees is the next one.
    EXPECT_EQ(page->state(), SurveyPage::State::form);
    click(page->consentBox());
    submit();
    waitSent();
    ASSERT_EQ(posts().size(), 1u);
    const Json body = Json::parse(posts()[0].body);
    EXPECT_EQ(body["contact"], "@anna");
    EXPECT_EQ(body["consent"], true);
}

TEST_F(SurveyPageTest, ConsentKeptWhileHiddenGoesWithAnEmptyContact)
{
    open();
    // Answered out of the questions' order: the answers still go in it.
    tick("platforms", "linux");
    tick("needs", "offline");
    tick("team", "medium");
    write("wish", QStringLiteral("  Счета в евро \n"));
    write("tracking", QStringLiteral("Toggl"));
    page->contactField()->setText(QStringLiteral("anna@example.com"));
    click(page->consentBox());
    // Clearing the contact hides the consent row but keeps the box ticked, and that tick is still
    // sent.
    page->contactField()->clear();
    EXPECT_FALSE(page->consentRow()->isVisible());
    EXPECT_TRUE(page->consentBox()->isChecked());
    submit();
    waitSent();
    ASSERT_EQ(posts().size(), 1u);
    const Json body = Json::parse(posts()[0].body);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"answers", "contact", "consent", "website"}));
    EXPECT_EQ(keysOf(body["answers"]), (std::vector<std::string>{"tracking", "team", "needs", "platforms", "wish"}));
    // Text answers go untrimmed, with their leading spaces and newline.
    EXPECT_EQ(body["answers"]["wish"], "  Счета в евро \n");
    EXPECT_EQ(body["answers"]["needs"], Json::array({"offline"}));
    EXPECT_EQ(body["answers"]["team"], "medium");
    EXPECT_EQ(body["contact"], "");
    EXPECT_EQ(body["consent"], true);
    EXPECT_EQ(body["website"], "");
    // The raw body is searched too, so the empty website field must be written out exactly, not
    // just present once parsed.
    EXPECT_NE(posts()[0].body.find("\"website\":\"\""), std::string::npos);
    ASSERT_EQ(survey->responses().size(), 1u);
    EXPECT_TRUE(survey->responses()[0]["contact"].is_null());
}

TEST_F(SurveyPageTest, AnOptionalBlankTextIsLeftOut)
{
    open();
    answerRequired();
    write("wish", QStringLiteral("   "));
    submit();
    waitSent();
    ASSERT_EQ(posts().size(), 1u);
    const Json body = Json::parse(posts()[0].body);
    // A blank optional text is dropped, and an optional question never answered is absent as well.
    EXPECT_FALSE(body["answers"].contains("wish"));
    EXPECT_FALSE(body["answers"].contains("platforms"));
}

TEST_F(SurveyPageTest, SendingShowsItsButtonThenTheThanks)
{
    test::AnswerGate gate;
    open();
    // The held reply keeps the page in its sending state until gate.open().
    service().on("POST", "/public/survey", gate.holding(FakeAnswer::json(Json::object({{"id", 1}}), 201)));
    answerRequired();
    submit();
    // The state changes as soon as the click is handled, before any reply.
    EXPECT_EQ(page->state(), SurveyPage::State::sending);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Отправка…"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    // A second press while sending sends nothing more.
    page->submitButton()->click();
    gate.open();
    waitSent();
    EXPECT_EQ(page->state(), SurveyPage::State::done);
    EXPECT_TRUE(page->doneCard()->isVisible());
    EXPECT_FALSE(page->form()->isVisible());
    QStringList texts;
    for (QLabel* label : page->doneCard()->findChildren<QLabel*>())
        texts << label->text();
    // Every QLabel in the done card is listed, so an extra label fails the comparison.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Спасибо!"),
                                  QStringLiteral("Ответы сохранены. Они помогут решить, каким будет Workbloom.")}));
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(SurveyPageTest, AFailedSendKeepsTheFormForAnotherTry)
{
    struct Case
    {
        const char* name;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"rate limit", 429, "Слишком много ответов с этого адреса. Попробуйте через час."},
        {"server error", 500, "Не удалось отправить ответы. Попробуйте ещё раз."},
        {"refused body", 422, "Не удалось отправить ответы. Попробуйте ещё раз."},
        {"no connection", 0, "Не удалось отправить ответы. Попробуйте ещё раз."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded requests are cleared for each case, so each page's GET and POST are its
        // own.
        service().clearRequests();
        // Status 0 marks the case whose reply has dropAfter 0 instead of an error status.
        if (c.status == 0) {
            FakeAnswer cut = FakeAnswer::json(Json::object());
            cut.dropAfter = 0;
            service().on("POST", "/public/survey", cut);
        } else {
            service().on("POST", "/public/survey", FakeAnswer::json(Json::object({{"detail", "no"}}), c.status));
        }
        open();
        answerRequired();
        page->contactField()->setText(QStringLiteral("@anna"));
        click(page->consentBox());
        submit();
        waitSent();
        EXPECT_EQ(page->state(), SurveyPage::State::form);
        EXPECT_EQ(page->message(), QString::fromUtf8(c.message));
        EXPECT_TRUE(page->messageLabel()->isVisible());
        EXPECT_TRUE(page->submitButton()->isEnabled());
        EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Отправить"));
        // Everything entered stays.
        EXPECT_EQ(page->textField(QStringLiteral("tracking"))->toPlainText(), QStringLiteral("В блокноте"));
        EXPECT_TRUE(ticked("team", "small"));
        EXPECT_TRUE(ticked("needs", "reports"));
        EXPECT_EQ(page->contactField()->text(), QStringLiteral("@anna"));
        EXPECT_TRUE(page->consentBox()->isChecked());
        page.reset();
    }
    // Sent again, the answers go.
    survey.reset();
    survey.emplace(service());
    open();
    answerRequired();
    submit();
    waitSent();
    EXPECT_EQ(page->state(), SurveyPage::State::done);
}

TEST_F(SurveyPageTest, TheStandInRefusesTooManyResponses)
{
    survey->setResponseLimit(1);
    open();
    answerRequired();
    submit();
    waitSent();
    EXPECT_EQ(page->state(), SurveyPage::State::done);
    page.reset();
    open();
    answerRequired();
    submit();
    waitSent();
    // The refused send shows the same message as a 429 reply, and the button is enabled again.
    EXPECT_EQ(page->message(), QStringLiteral("Слишком много ответов с этого адреса. Попробуйте через час."));
    EXPECT_TRUE(page->submitButton()->isEnabled());
}

TEST_F(SurveyPageTest, ATextAnswerTakesAtMostTwoThousandCharacters)
{
    open();
    QPlainTextEdit* field = page->textField(QStringLiteral("tracking"));
    field->setFocus();
    // The cursor is put at the end, and typing past 1998 characters keeps "bc" and drops "d",
    // stopping at 2000.
    field->setPlainText(QString(1998, QLatin1Char('a')));
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("bcd"));
    EXPECT_EQ(field->toPlainText(), QString(1998, QLatin1Char('a')) + QStringLiteral("bc"));

    // A paste in the middle keeps what fits of it, where it went in.
    field->setPlainText(QStringLiteral("start") + QString(1990, QLatin1Char('x')));
    QTextCursor at = field->textCursor();
    at.setPosition(5);
    field->setTextCursor(at);
    QApplication::clipboard()->setText(QStringLiteral("1234567890"));
    field->paste();
    // The field holds 5 + 1990 = 1995 characters, so only 5 of the 10 pasted ones fit, and they go
    // in at position 5.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("start12345") + QString(1990, QLatin1Char('x')));

    // Text set as a whole is cut at its end, and a pair of surrogates is never split.
    field->setPlainText(QString(1999, QLatin1Char('y')) + QStringLiteral("😀z"));
    // The text is 1999 + 2 + 1 = 2002 UTF-16 units. Cutting at 2000 would split the emoji's
    // surrogate pair, so the cut falls at 1999 instead.
    EXPECT_EQ(field->toPlainText(), QString(1999, QLatin1Char('y')));
    EXPECT_LE(field->toPlainText().size(), SurveyPage::kTextLimit);
}

TEST_F(SurveyPageTest, TheTextFieldGrowsToFourLines)
{
    open();
    QPlainTextEdit* field = page->textField(QStringLiteral("tracking"));
    // Heights are compared with each other, not with fixed pixel values, so fonts and style do not
    // matter.
    const int one = field->height();
    field->setPlainText(QStringLiteral("1\n2"));
    const int two = field->height();
    EXPECT_GT(two, one);
    field->setPlainText(QStringLiteral("1\n2\n3\n4"));
    const int four = field->height();
    field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
    // Past four lines the height stays the same.
    EXPECT_EQ(field->height(), four);
    EXPECT_GT(four, two);
}

TEST_F(SurveyPageTest, ThePrivacyButtonOpensThePolicy)
{
    open();
    // The catcher is created after open() and records URLs the page asks to open, so only the
    // button's request is counted.
    test::BrowserCatcher catcher;
    click(page->privacyButton());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(AppConfig::privacyPolicyUrl()));
}

TEST_F(SurveyPageTest, AnAnswerAfterThePageClosedIsDropped)
{
    test::AnswerGate gate;
    open();
    service().on("POST", "/public/survey", gate.holding(FakeAnswer::json(Json::object({{"id", 1}}), 201)));
    // The questions came from the same address.
    const int loaded = finished().to(QStringLiteral("/public/survey"));
    answerRequired();
    submit();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));
    // The page is destroyed while its POST is still held, so the reply arrives with no page to
    // take it.
    page.reset();
    gate.open();
    ASSERT_TRUE(waitUntil(
        [&] { return gate.answered() == 1 && finished().to(QStringLiteral("/public/survey")) == loaded + 1; }));
    EXPECT_TRUE(uncaught.empty());
    // No snack or pushed page shows that nothing acted on the late reply.
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.pushed.isEmpty());
    EXPECT_EQ(posts().size(), 1u);
}

} // namespace survey_page_test
