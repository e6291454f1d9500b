/*
 * Shows the collected survey answers to an administrator: a heading with the total, a CSV
 * download, a summary card per question with option counts and share bars, and one card per
 * response with its answers and a delete button. Loading starts on first show. load replaces the
 * whole list of cards through showResults, and rebuild refreshes the heading, the CSV button and
 * the error line from m_results and m_message. deleteResponse asks for confirmation, deletes on
 * the server and reloads. A failure only sets the message and leaves the shown results in place.
 */
#include "ui/survey/survey_results_page.h"

#include "data/survey_api.h"
#include "data/api_exception.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/web_links.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/kit/page_frame.h"
#include "ui/survey/survey_parts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wb {

namespace {

// A count the server sent; anything that is no whole number in range counts as none.
std::int64_t countOf(const std::optional<std::int64_t>& count)
{
    // An absent count reads as 0.
    return count.value_or(0);
}

QString loadFailure(int status)
{
    // Status 0 gets a message about the request not reaching the server; any status other than
    // 403, 404 or 0 has its number put in the message.
    switch (status) {
    case 403:
        return QStringLiteral("Ответы видит только администратор.");
    case 404:
        return QStringLiteral("На этом сайте ответов нет: они хранятся в основном трекере.");
    case 0:
        return QStringLiteral("Запрос не дошёл до сервера. Проверьте интернет и блокировщик рекламы.");
    default:
        return QStringLiteral("Не удалось загрузить ответы: сервер вернул ошибку ") + QString::number(status) +
               QStringLiteral(".");
    }
}

// The share of an option: a track 6 high, filled from the left to `fraction`.
class ShareBar : public QWidget
{
public:
    // The fraction is clamped to 0…1, so a bad percent never draws past the track.
    ShareBar(double fraction, QWidget* parent) : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0))
    {
        setObjectName(QStringLiteral("surveyShareBar"));
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followThemeAndLanguage(this, [this] { update(); });
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 3, 3);
        // The whole track is filled in the border colour first; a zero share stops there.
        p.fillPath(track, wb().border);
        if (m_fraction <= 0)
            return;
        // Clipping to the track keeps a short fill's right end inside the track's rounded ends.
        p.setClipPath(track);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 3, 3);
        p.fillPath(fill, wb().primary);
    }

private:
    double m_fraction;
};

} // namespace

int percentOf(std::int64_t count, std::int64_t answered)
{
    // No answers means 0 percent, never a division by zero.
    if (answered == 0)
        return 0;
    // Far beyond any survey; the bound keeps the arithmetic below exact.
    constexpr std::int64_t kBound = 1'000'000'000'000'000;
    // 1e15 times 100 times 2 is about 2e17, well inside int64, so the numerator cannot overflow.
    count = std::clamp(count, -kBound, kBound);
    answered = std::clamp(answered, -kBound, kBound);
    const std::int64_t numerator = std::llabs(count) * 100;
    const std::int64_t denominator = std::llabs(answered);
    // Rounding the exact quotient: a half goes up, away from zero.
    const std::int64_t rounded = (2 * numerator + denominator) / (2 * denominator);
    const bool negative = (count < 0) != (answered < 0) && rounded != 0;
    const std::int64_t result = negative ? -rounded : rounded;
    return static_cast<int>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

QString surveyMoment(const QString& createdAt)
{
    // Accepts a date, T, t or a space, hours and minutes, optional seconds with an optional
    // fraction after a dot or comma, and an optional Z or ±hh, ±hhmm or ±hh:mm zone.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[Tt "
                       "](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch match = pattern.match(createdAt.trimmed());
    // Text that does not match, or that names an impossible date or time such as month 13, is
    // returned unchanged.
    if (!match.hasMatch())
        return createdAt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return createdAt;
    // The time types keep only milliseconds, so the digits of the fraction are read here.
    const QString digits = QString(match.captured(7) + QStringLiteral("000000")).left(6);
    const QString millis = digits.left(3);
    const QString micros = digits.mid(3, 3);

    // The fields are first taken as UTC. Without a zone they are printed as written, with no shift
    // to local time.
    QDateTime moment(date, time, QTimeZone::utc());
    const QString zone = match.captured(8);
    if (!zone.isEmpty()) {
        int offset = 0;
        if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
            const QString hm = QString(zone.mid(1)).remove(QLatin1Char(':'));
            // "+03:00" loses its colon to give "0300", that is 10800 seconds; "+03" gives hours
            // only; a leading minus flips the sign.
            offset = hm.left(2).toInt() * 3600 + (hm.size() >= 4 ? hm.mid(2, 2).toInt() * 60 : 0);
            if (zone.startsWith(QLatin1Char('-')))
                offset = -offset;
        }
        // Subtracting the offset gives true UTC, so 12:00+03:00 becomes 09:00 UTC before it is
        // shown in local time.
        moment = moment.addSecs(-offset).toLocalTime();
    }
    QString text = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('.') + millis;
    // Microseconds are added only when non-zero, so the text ends in three or six fraction digits.
    if (micros != QLatin1String("000"))
        text += micros;
    return text;
}

SurveyResultsPage::SurveyResultsPage(AppScope& scope, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_loads(std::make_unique<LatestWork>(this))
{
    setObjectName(QStringLiteral("surveyResultsPage"));
    setAutoFillBackground(true);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_frame = new PageFrame({.name = QStringLiteral("survey"), .maxWidth = 720, .logo = true, .sideways = false}, this);
    page->addWidget(m_frame);

    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("surveyResultsHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(12);
    m_heading = surveyLabel(QStringLiteral("Ответы на опрос"), 22, QFont::ExtraBold);
    m_heading->setObjectName(QStringLiteral("surveyResultsHeading"));
    row->addWidget(m_heading, 1);
    m_csv = new QPushButton(QStringLiteral("Скачать CSV"), head);
    m_csv->setObjectName(QStringLiteral("surveyResultsCsv"));
    m_csv->setCursor(Qt::PointingHandCursor);
    m_csv->setAutoDefault(false);
    row->addWidget(m_csv, 0, Qt::AlignVCenter);
    // The CSV is opened as a web address at the configured web app, not fetched by this page.
    connect(m_csv, &QPushButton::clicked, this, [] { openWebAddress(csvAddress()); });
    m_frame->addChild(head);

    m_messageBox = new QWidget;
    auto* messageCol = new QVBoxLayout(m_messageBox);
    messageCol->setContentsMargins(0, 12, 0, 0);
    m_messageLabel = surveyLabel(QString(), 14, QFont::Normal, SurveyTone::danger);
    m_messageLabel->setObjectName(QStringLiteral("surveyResultsMessage"));
    messageCol->addWidget(m_messageLabel);
    m_frame->addChild(m_messageBox);
    // With no results and no message yet, this hides the CSV button and the message line and sets
    // the bare heading.
    rebuild();
}

SurveyResultsPage::~SurveyResultsPage() = default;

QString SurveyResultsPage::csvAddress()
{
    return AppConfig::webAppUrl() + QStringLiteral("/api/survey/results.csv");
}

QString SurveyResultsPage::answerText(const SurveyResults::Question& question,
                                      const std::optional<SurveyResults::Answer>& value)
{
    // No stored answer shows a dash; a "text" question shows the written reply as is.
    if (!value)
        return QStringLiteral("—");
    if (question.type == QLatin1String("text"))
        return value->written;
    QStringList parts;
    // Choice ids map to their option labels, and an id with no matching option is shown raw: items
    // a and x with a labelled Yes give "Yes; x".
    for (const QString& id : value->items) {
        QString shown = id;
        for (const SurveyResults::Option& option : question.options) {
            if (option.id == id) {
                shown = option.label;
                break;
            }
        }
        parts << shown;
    }
    return parts.join(QStringLiteral("; "));
}

QList<SurveyCard*> SurveyResultsPage::summaryCards() const
{
    QList<SurveyCard*> cards;
    if (m_list) {
        // Only direct children of the current list are searched, and cards are told apart by
        // object name.
        for (SurveyCard* card : m_list->findChildren<SurveyCard*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (card->objectName() == QLatin1String("surveySummary"))
                cards << card;
        }
    }
    return cards;
}

QList<SurveyCard*> SurveyResultsPage::responseCards() const
{
    QList<SurveyCard*> cards;
    if (m_list) {
        for (SurveyCard* card : m_list->findChildren<SurveyCard*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (card->objectName() == QLatin1String("surveyResponse"))
                cards << card;
        }
    }
    return cards;
}

QPushButton* SurveyResultsPage::deleteButton(std::int64_t responseId) const
{
    // Cards built without an id carry no responseId property.
    for (SurveyCard* card : responseCards()) {
        if (card->property("responseId").toLongLong() == responseId)
            return card->findChild<QPushButton*>(QStringLiteral("surveyResponseDelete"));
    }
    return nullptr;
}

void SurveyResultsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_started makes the load run on the first show only; later shows keep what is there.
    if (!m_started) {
        m_started = true;
        detach(load());
    }
}

QCoro::Task<> SurveyResultsPage::load()
{
    // The guard is checked after the await, and a false guard leaves the page untouched.
    const WorkGuard guard = m_loads->begin();
    std::optional<SurveyResults> answer;
    std::optional<QString> failure;
    try {
        auto pending = m_scope.surveyApi().surveyResults();
        answer = co_await std::move(pending);
    } catch (const ApiException& e) {
        failure = loadFailure(e.status);
    } catch (...) {
        failure = QStringLiteral("Не удалось загрузить ответы.");
    }
    if (!guard)
        co_return;
    if (failure) {
        // What was shown before stays.
        m_message = failure;
        rebuild();
        co_return;
    }
    // Success replaces the results, clears any earlier error and rebuilds the whole card list.
    m_results = std::move(answer);
    m_message.reset();
    showResults();
    rebuild();
}

QCoro::Task<> SurveyResultsPage::deleteResponse(std::int64_t id)
{
    // Checked after each await below; the steps go on only while it holds.
    const WorkGuard guard(this);
    auto asking =
        ConfirmDialog::ask(QStringLiteral("Удалить этот ответ вместе с контактом?"), QStringLiteral("Удалить"));
    // Declining the dialog ends here with nothing sent.
    const bool yes = co_await std::move(asking);
    if (!guard || !yes)
        co_return;
    bool removed = false;
    try {
        auto pending = m_scope.surveyApi().deleteSurveyResponse(id);
        co_await std::move(pending);
        removed = true;
    } catch (...) {
        // The message below says so.
    }
    if (!guard)
        co_return;
    if (!removed) {
        m_message = QStringLiteral("Не удалось удалить ответ.");
        rebuild();
        co_return;
    }
    // After a delete the list is reloaded from the server rather than edited in place.
    co_await load();
}

void SurveyResultsPage::rebuild()
{
    QString heading = QStringLiteral("Ответы на опрос");
    if (m_results)
        heading += QStringLiteral(": ") + QString::number(countOf(m_results->total));
    m_heading->setText(heading);
    // The download shows only once results with a positive total are in.
    m_csv->setVisible(m_results && countOf(m_results->total) > 0);
    m_messageBox->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
}

void SurveyResultsPage::showResults()
{
    // The old list is hidden at once and deleted later, so no widget is destroyed while its own
    // signal, such as a delete click, may still be running.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    if (!m_results)
        return;
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("surveyResultsList"));
    auto* col = new QVBoxLayout(m_list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // All summary cards come first, then the response cards in the order the server sent them.
    for (const SurveyResults::Summary& item : m_results->summary)
        col->addWidget(summaryCard(item));
    for (const SurveyResults::Response& response : m_results->responses)
        col->addWidget(responseCard(response, m_results->questions));
    m_frame->addChild(m_list);
}

SurveyCard* SurveyResultsPage::summaryCard(const SurveyResults::Summary& item)
{
    auto* card = new SurveyCard;
    card->setObjectName(QStringLiteral("surveySummary"));
    card->addChild(surveyLabel(item.title, 15, QFont::Bold));
    // Each option's percent is of those who answered this question, not of all responses.
    const std::int64_t answered = countOf(item.answered);
    card->addChild(
        surveyLabel(QStringLiteral("Ответили: ") + QString::number(answered), 13, QFont::Normal, SurveyTone::muted));
    card->addSpacing(8);
    for (const SurveyResults::SummaryOption& option : item.options) {
        const std::int64_t count = countOf(option.count);
        const int percent = percentOf(count, answered);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("surveySummaryOption"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        QLabel* label = surveyLabel(option.label, 14, QFont::Normal, SurveyTone::text, line);
        label->setObjectName(QStringLiteral("surveySummaryLabel"));
        row->addWidget(label, 1);
        QLabel* share =
            surveyLabel(QString::number(count) + QStringLiteral(" · ") + QString::number(percent) + QStringLiteral("%"),
                        14, QFont::Normal, SurveyTone::text, line);
        share->setObjectName(QStringLiteral("surveySummaryShare"));
        share->setWordWrap(false);
        row->addWidget(share, 0, Qt::AlignTop);
        card->addChild(line);
        card->addSpacing(4);
        // The bar gets the rounded percent, so it matches the number shown beside it.
        card->addChild(new ShareBar(percent / 100.0, card));
        card->addSpacing(8);
    }
    return card;
}

SurveyCard* SurveyResultsPage::responseCard(const SurveyResults::Response& response,
                                            const std::vector<SurveyResults::Question>& questions)
{
    auto* card = new SurveyCard;
    card->setObjectName(QStringLiteral("surveyResponse"));
    const std::optional<std::int64_t> id = response.id;
    // The id is kept on the card so deleteButton can find it again.
    if (id)
        card->setProperty("responseId", QVariant::fromValue<qlonglong>(*id));
    QString first = surveyMoment(response.createdAt);
    if (!response.contact.isEmpty())
        first += QStringLiteral(" · ") + response.contact;
    QLabel* head = surveyLabel(first, 14, QFont::DemiBold);
    head->setObjectName(QStringLiteral("surveyResponseHead"));
    card->addChild(head);
    for (const SurveyResults::Question& question : questions) {
        card->addSpacing(6);
        card->addChild(surveyLabel(question.title, 12, QFont::Normal, SurveyTone::muted));
        std::optional<SurveyResults::Answer> value;
        // Questions follow the results' question list; one missing from this response's answers
        // shows as a dash.
        if (const auto it = response.answers.find(question.id); it != response.answers.end())
            value = it->second;
        QLabel* answer = surveyLabel(answerText(question, value), 14);
        answer->setObjectName(QStringLiteral("surveyResponseAnswer"));
        card->addChild(answer);
    }
    card->addSpacing(8);
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    remove->setObjectName(QStringLiteral("surveyResponseDelete"));
    remove->setProperty("kind", QStringLiteral("text"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setAutoDefault(false);
    // Without an id the button stays disabled and is never connected.
    remove->setEnabled(id.has_value());
    card->addChild(remove, Qt::AlignLeft);
    if (id)
        connect(remove, &QPushButton::clicked, this, [this, value = *id] { detach(deleteResponse(value)); });
    return card;
}

} // namespace wb
