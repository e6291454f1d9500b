/*
 * Shows a survey loaded from the server and sends the answers back, inside a PageFrame that holds
 * a status label, the form and a thank-you card. The first show starts load. When the questions
 * arrive, buildForm creates the form once; if loading fails, the page switches to the unavailable
 * state. Answers live in m_answers keyed by question id: a single choice stores its option id as a
 * QString, a multi-choice stores a QStringList, and text answers are copied from their fields only
 * when submit runs. rebuild derives every visibility and label from m_state, m_loaded and
 * m_message, so each state change ends with a call to it.
 */
#include "ui/survey/survey_page.h"

#include "data/survey_api.h"
#include "data/api_exception.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/web_links.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/kit/page_frame.h"
#include "ui/survey/survey_parts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace wb {

namespace {

// A text answer stands when it holds more than blanks; a list when it holds an option.
bool answered(const SurveyAnswer* answer)
{
    // A missing answer counts as unanswered. Text answers are stored only when they hold more than
    // whitespace, so a plain emptiness check is enough here.
    if (!answer)
        return false;
    if (const QStringList* list = std::get_if<QStringList>(answer))
        return !list->isEmpty();
    // Covers both text answers and single-choice answers, which are stored as an option id string.
    return !std::get<QString>(*answer).isEmpty();
}

// A field of several lines that grows with its text up to four lines and takes at most `limit` characters,
// typed or pasted: the excess of an insertion is cut where it went in.
class SurveyTextField : public QPlainTextEdit
{
public:
    // Tab moves focus to the next control instead of typing a tab character.
    SurveyTextField(int limit, QWidget* parent) : QPlainTextEdit(parent), m_limit(limit)
    {
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The limit is enforced before measuring, so the height follows the trimmed text.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            enforceLimit();
            fitHeight();
        });
        // Sizes the empty field to one line before any text arrives.
        fitHeight();
    }

protected:
    // A new width changes how lines wrap, and so the line count.
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }
    // A font or style sheet change alters the line spacing or the padding held in the contents
    // margins.
    void changeEvent(QEvent* event) override
    {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fitHeight();
    }

private:
    // Removes the excess just before the cursor, which is where an insertion ends. Example: with a
    // limit of 10, a paste that leaves 13 characters and the cursor at 8 removes positions 5–8. If
    // the cursor is at 1, the start would be −2, so positions 10–13 at the end go instead.
    void enforceLimit()
    {
        const QString text = toPlainText();
        // Counted in UTF-16 code units, as QString sizes are.
        const qsizetype excess = text.size() - m_limit;
        if (excess <= 0)
            return;
        QTextCursor cursor = textCursor();
        qsizetype end = cursor.position();
        qsizetype start = end - excess;
        if (start < 0) {
            // The cursor stands before the excess: the end of the text goes.
            start = m_limit;
            end = text.size();
        }
        // Half a surrogate pair left behind would be no character at all.
        if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
            --start;
        // A separate cursor over the document, so the selection does not depend on the user's
        // cursor.
        QTextCursor cut(document());
        cut.setPosition(static_cast<int>(start));
        cut.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        // Blocks textChanged while cutting so the handler does not re-enter itself; the handler
        // that called this still runs fitHeight afterwards.
        const QSignalBlocker quiet(this);
        cut.removeSelectedText();
        // Leaves the caret where the text was cut.
        setTextCursor(cut);
    }

    // Counts laid-out lines over all blocks, at least one per block, and fixes the height to that
    // many lines, capped at four. Example: two paragraphs, the first wrapping to three lines, give
    // 4 lines and no scroll bar. Six lines show a scroll bar and a four-line height.
    void fitHeight()
    {
        // The document of a plain text field measures its height in lines.
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        // Up to four lines the whole text shows, so a scroll bar would only take room.
        setVerticalScrollBarPolicy(lines > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        lines = std::clamp(lines, 1, 4);
        const int lineHeight = fontMetrics().lineSpacing();
        // The contents margins hold the frame and the style's padding.
        const QMargins m = contentsMargins();
        const int height =
            lines * lineHeight + static_cast<int>(2 * document()->documentMargin()) + m.top() + m.bottom();
        // setFixedHeight causes a resize, which calls fitHeight again; skipping an unchanged
        // height stops that from looping.
        if (height != this->height())
            setFixedHeight(height);
    }

    int m_limit;
};

} // namespace

// Only the status label and the thank-you card exist at this point. m_form stays null until load
// succeeds, so this rebuild updates just those two.
SurveyPage::SurveyPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("surveyPage"));
    setAutoFillBackground(true);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_frame = new PageFrame({.name = QStringLiteral("survey"), .maxWidth = 720, .logo = true, .sideways = false}, this);
    page->addWidget(m_frame);

    m_status = surveyLabel(QString(), 14);
    m_status->setObjectName(QStringLiteral("surveyStatus"));
    m_status->setContentsMargins(0, 20, 0, 0);
    m_frame->addChild(m_status);

    auto* done = new SurveyCard;
    done->setObjectName(QStringLiteral("surveyDone"));
    done->addChild(surveyLabel(QStringLiteral("Спасибо!"), 22, QFont::ExtraBold));
    done->addSpacing(8);
    done->addChild(surveyLabel(QStringLiteral("Ответы сохранены. Они помогут решить, каким будет Workbloom."), 14));
    m_done = done;
    m_frame->addChild(m_done);
    rebuild();
}

SurveyPage::~SurveyPage() = default;

// Returns a copy, or nullopt when the question has no stored answer.
std::optional<SurveyAnswer> SurveyPage::answer(const QString& questionId) const
{
    const auto it = m_answers.find(questionId);
    if (it == m_answers.end())
        return std::nullopt;
    return it->second;
}

// Null for an unknown id or before the form is built.
QPlainTextEdit* SurveyPage::textField(const QString& questionId) const
{
    const auto it = m_textFields.find(questionId);
    return it == m_textFields.end() ? nullptr : it->second;
}

// Null when either the question or the option id is unknown.
QAbstractButton* SurveyPage::optionButton(const QString& questionId, const QString& optionId) const
{
    const auto question = m_choices.find(questionId);
    if (question == m_choices.end())
        return nullptr;
    const auto option = question->second.find(optionId);
    return option == question->second.end() ? nullptr : option->second->button();
}

// Null until buildForm has created the consent choice.
QAbstractButton* SurveyPage::consentBox() const
{
    return m_consentChoice ? m_consentChoice->button() : nullptr;
}

QWidget* SurveyPage::consentRow() const
{
    return m_consentChoice;
}

// Loading starts on the first show only; m_started keeps later shows from fetching the survey
// again.
void SurveyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        detach(load());
    }
}

// Any exception, whatever its type, leaves `questions` empty and the page unavailable. The guard
// is tested after the await; when it tests false, the coroutine returns without touching any
// member.
QCoro::Task<> SurveyPage::load()
{
    const WorkGuard guard(this);
    std::optional<std::vector<SurveyQuestion>> questions;
    try {
        auto pending = m_scope.surveyApi().survey();
        Survey survey = co_await std::move(pending);
        questions = std::move(survey.questions);
    } catch (...) {
        // Whatever went wrong, the survey cannot be answered from this page.
    }
    if (!guard)
        co_return;
    if (!questions) {
        m_state = State::unavailable;
    } else {
        // Because load runs only once, buildForm is also called only once and the form is never
        // duplicated.
        m_questions = std::move(*questions);
        m_loaded = true;
        buildForm();
    }
    rebuild();
}

// Assembles the form in display order: heading and intro, one card per question, the contact card
// with its consent row, a hidden message box, the submit button and the privacy link. The whole
// form is added to the frame as the last child. Editing the contact calls rebuild, so the consent
// row appears as soon as the contact holds more than blanks.
void SurveyPage::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("surveyForm"));
    auto* col = new QVBoxLayout(m_form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(surveySpace(18));
    auto* heading = surveyLabel(QStringLiteral("Как вы учитываете рабочее время?"), 24, QFont::ExtraBold);
    heading->setObjectName(QStringLiteral("surveyHeading"));
    col->addWidget(heading);
    col->addWidget(surveySpace(8));
    col->addWidget(surveyLabel(
        QStringLiteral("Мы делаем Workbloom для фрилансеров и небольших команд. Опрос займёт около двух минут и "
                       "поможет понять, что сделать в первую очередь. Отвечать можно анонимно."),
        14, QFont::Normal, SurveyTone::muted));

    for (const SurveyQuestion& question : m_questions)
        col->addWidget(questionCard(question));

    auto* contactCard = new SurveyCard;
    contactCard->setObjectName(QStringLiteral("surveyContactCard"));
    const QString contactTitle = QStringLiteral("Хотите попробовать сервис первыми?");
    contactCard->addChild(surveyLabel(contactTitle, 16, QFont::Bold));
    contactCard->addSpacing(6);
    contactCard->addChild(
        surveyLabel(QStringLiteral("Необязательно. Оставьте почту или Telegram, и мы напишем, когда откроем доступ."),
                    14, QFont::Normal, SurveyTone::muted));
    contactCard->addSpacing(10);
    m_contact = new QLineEdit;
    m_contact->setObjectName(QStringLiteral("surveyContact"));
    // Typed and pasted text alike stop at kContactLimit characters.
    m_contact->setMaxLength(kContactLimit);
    m_contact->setPlaceholderText(QStringLiteral("you@example.com или @telegram"));
    // Named by the card's heading, as a question's field is by its question.
    m_contact->setAccessibleName(contactTitle);
    contactCard->addChild(m_contact);
    m_consentChoice = new SurveyChoice(
        SurveyChoice::Kind::tick,
        QStringLiteral("Даю согласие на обработку контакта для связи по поводу сервиса на условиях политики "
                       "конфиденциальности."),
        13);
    m_consentChoice->setObjectName(QStringLiteral("surveyConsent"));
    m_consentChoice->setContentsMargins(0, 8, 0, 0);
    contactCard->addChild(m_consentChoice);
    // Kept in its own flag, which submit reads; hiding the row does not clear it.
    connect(m_consentChoice->button(), &QAbstractButton::toggled, this, [this](bool on) { m_consent = on; });
    connect(m_contact, &QLineEdit::textChanged, this, [this] { rebuild(); });
    col->addWidget(contactCard);

    m_messageBox = new QWidget;
    auto* messageCol = new QVBoxLayout(m_messageBox);
    messageCol->setContentsMargins(0, 12, 0, 0);
    m_messageLabel = surveyLabel(QString(), 14, QFont::Normal, SurveyTone::danger);
    m_messageLabel->setObjectName(QStringLiteral("surveyMessage"));
    messageCol->addWidget(m_messageLabel);
    col->addWidget(m_messageBox);

    col->addWidget(surveySpace(16));
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("surveySubmit"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setAutoDefault(false);
    col->addWidget(m_submit);
    // Each click starts a new submit task; submit itself ignores clicks unless the page is in the
    // form state.
    connect(m_submit, &QPushButton::clicked, this, [this] { detach(submit()); });
    col->addWidget(surveySpace(12));
    m_privacy = new QPushButton(QStringLiteral("Политика конфиденциальности"));
    m_privacy->setObjectName(QStringLiteral("surveyPrivacy"));
    m_privacy->setProperty("kind", QStringLiteral("text"));
    m_privacy->setCursor(Qt::PointingHandCursor);
    m_privacy->setAutoDefault(false);
    col->addWidget(m_privacy);
    connect(m_privacy, &QPushButton::clicked, this, [] { openPrivacyPolicy(); });

    m_frame->addChild(m_form);
}

// Text questions get one SurveyTextField. Choice questions get one SurveyChoice per option,
// registered in m_choices under the question and option ids. Single choice uses an exclusive group
// and stores the option id directly. Multi-choice routes each click through toggle, which enforces
// the question's maximum.
QWidget* SurveyPage::questionCard(const SurveyQuestion& question)
{
    auto* card = new SurveyCard;
    card->setObjectName(QStringLiteral("surveyQuestion"));
    card->setProperty("questionId", question.id);
    auto* title = surveyLabel(question.title + (question.required ? QStringLiteral(" *") : QString()), 16, QFont::Bold);
    title->setObjectName(QStringLiteral("surveyQuestionTitle"));
    card->addChild(title);
    card->addSpacing(8);

    if (question.isText()) {
        // One field per question id, made once: a second question of the same id shares it.
        QPlainTextEdit*& field = m_textFields[question.id];
        auto* edit = new SurveyTextField(kTextLimit, card);
        edit->setObjectName(QStringLiteral("surveyText"));
        edit->setAccessibleName(question.title);
        if (!field)
            field = edit;
        card->addChild(edit);
        return card;
    }

    auto& choices = m_choices[question.id];
    QButtonGroup* group = nullptr;
    if (question.isSingle()) {
        group = new QButtonGroup(card);
        group->setExclusive(true);
    }
    for (const SurveyOption& option : question.options) {
        auto* choice =
            new SurveyChoice(question.isSingle() ? SurveyChoice::Kind::radio : SurveyChoice::Kind::tick, option.label);
        choice->setObjectName(QStringLiteral("surveyOption"));
        choice->setProperty("optionId", option.id);
        card->addChild(choice);
        // emplace keeps the first choice when two options share an id.
        choices.emplace(option.id, choice);
        const QString questionId = question.id;
        const QString optionId = option.id;
        if (group) {
            group->addButton(choice->button());
            // Only the newly checked option writes its id; the off-toggle of the option the group
            // unchecks is ignored, so the stored answer is simply replaced.
            connect(choice->button(), &QAbstractButton::toggled, this, [this, questionId, optionId](bool on) {
                if (on)
                    m_answers[questionId] = optionId;
            });
        } else {
            // Points into m_questions, which load fills before buildForm and nothing shown here
            // changes afterwards.
            const SurveyQuestion* q = &question;
            connect(choice->button(), &QAbstractButton::clicked, this, [this, q, optionId] { toggle(*q, optionId); });
        }
    }
    return card;
}

// Starts from the stored list, or from an empty one if the answer is missing or not a list. An
// option already held is removed; otherwise it is appended unless the list already holds
// question.max items. Example: with max 2 and [a, b] held, a click on c changes nothing.
void SurveyPage::toggle(const SurveyQuestion& question, const QString& optionId)
{
    QStringList list;
    const auto found = m_answers.find(question.id);
    if (found != m_answers.end()) {
        if (const QStringList* held = std::get_if<QStringList>(&found->second))
            list = *held;
    }
    const qsizetype held = list.indexOf(optionId);
    if (held >= 0) {
        list.removeAt(held);
    } else if (question.max && static_cast<std::int64_t>(list.size()) >= *question.max) {
        // Full already: the box stays as it was.
        showTicks(question);
        return;
    } else {
        list.push_back(optionId);
    }
    m_answers[question.id] = std::move(list);
    // Brings every box of the question in line with the stored list.
    showTicks(question);
}

// Sets every option's box from the stored answer; a missing answer or one that is not a list
// unticks all of them.
void SurveyPage::showTicks(const SurveyQuestion& question)
{
    const std::optional<SurveyAnswer> held = answer(question.id);
    const QStringList* ticks = held ? std::get_if<QStringList>(&*held) : nullptr;
    const auto choices = m_choices.find(question.id);
    if (choices == m_choices.end())
        return;
    for (const auto& [optionId, choice] : choices->second) {
        const bool ticked = ticks && ticks->contains(optionId);
        // Blocks toggled while setting, so no answer handler runs for this programmatic change.
        const QSignalBlocker quiet(choice->button());
        choice->button()->setChecked(ticked);
    }
}

// Does nothing unless the form is loaded and idle; the sending state also stops a second click. It
// gathers the text answers, checks the required questions in order, then the contact consent,
// sends the answers, and maps the outcome to a state and a message.
QCoro::Task<> SurveyPage::submit()
{
    if (m_state != State::form || !m_loaded)
        co_return;
    for (const SurveyQuestion& question : m_questions) {
        if (!question.isText())
            continue;
        const QPlainTextEdit* field = textField(question.id);
        const QString text = field ? field->toPlainText() : QString();
        // Blank text also erases an answer stored by an earlier submit.
        if (!text.trimmed().isEmpty())
            m_answers[question.id] = text;
        else
            m_answers.erase(question.id);
    }
    for (const SurveyQuestion& question : m_questions) {
        if (!question.required)
            continue;
        const auto found = m_answers.find(question.id);
        if (!answered(found == m_answers.end() ? nullptr : &found->second)) {
            // Only the first unanswered required question, in question order, is named in the
            // message.
            m_message = QStringLiteral("Ответьте на вопрос: «") + question.title + QStringLiteral("»");
            rebuild();
            co_return;
        }
    }
    const QString contact = m_contact->text();
    // Consent is required only when the contact holds more than blanks; otherwise the stored
    // consent flag is sent as it is.
    if (!contact.trimmed().isEmpty() && !m_consent) {
        m_message = QStringLiteral("Чтобы оставить контакт, отметьте согласие.");
        rebuild();
        co_return;
    }

    SurveySubmission submission;
    // Answers follow question order, and questions without an answer are left out.
    for (const SurveyQuestion& question : m_questions) {
        const auto found = m_answers.find(question.id);
        if (found != m_answers.end())
            submission.answers.emplace_back(question.id, found->second);
    }
    submission.contact = contact;
    submission.consent = m_consent;

    // Clears any earlier message and, through rebuild, disables the submit button and changes its
    // label while the request runs.
    m_state = State::sending;
    m_message.reset();
    rebuild();
    const WorkGuard guard(this);
    std::optional<int> failedStatus;
    try {
        auto pending = m_scope.surveyApi().submitSurvey(std::move(submission));
        co_await std::move(pending);
    } catch (const ApiException& e) {
        // The status carried by ApiException; any other failure is recorded as −1.
        failedStatus = e.status;
    } catch (...) {
        failedStatus = -1;
    }
    if (!guard)
        co_return;
    if (!failedStatus) {
        m_state = State::done;
    } else {
        m_state = State::form;
        // 429 gets the rate-limit message; any other status, −1 included, gets the generic retry
        // message. In both cases the answers stay in the form.
        m_message = *failedStatus == 429 ? QStringLiteral("Слишком много ответов с этого адреса. Попробуйте через час.")
                                         : QStringLiteral("Не удалось отправить ответы. Попробуйте ещё раз.");
    }
    rebuild();
}

// Example: state form with m_loaded true hides the status label and shows the form. The
// unavailable state shows the status label with the unavailable text and hides the form.
void SurveyPage::rebuild()
{
    const bool unavailable = m_state == State::unavailable;
    const bool done = m_state == State::done;
    const bool loading = !unavailable && !done && !m_loaded;
    m_status->setVisible(unavailable || loading);
    m_status->setText(unavailable ? QStringLiteral("Опрос сейчас недоступен.") : QStringLiteral("Загрузка…"));
    m_done->setVisible(done);
    // Before the form exists, only the status label and the thank-you card are updated.
    if (!m_form)
        return;
    m_form->setVisible(!unavailable && !done && m_loaded);
    // Hidden, the box keeps what was ticked.
    m_consentChoice->setVisible(!m_contact->text().trimmed().isEmpty());
    m_messageBox->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
    const bool sending = m_state == State::sending;
    // The button is disabled only while sending; any other state enables it.
    setControlEnabled(m_submit, !sending);
    m_submit->setText(sending ? QStringLiteral("Отправка…") : QStringLiteral("Отправить"));
}

} // namespace wb
