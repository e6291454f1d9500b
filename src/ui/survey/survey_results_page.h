#pragma once

#include "models/survey.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class LatestWork;
class SurveyCard;
class PageFrame;

// The share of the answers that chose an option, in whole per cent with halves away from zero; 0 when nobody
// answered.
int percentOf(std::int64_t count, std::int64_t answered);

// A response's moment as the results show it: "yyyy-MM-dd HH:mm:ss.zzz", with three more digits of microseconds
// when they are not zero. A time with "Z" or an offset is shown in local time, one without as it reads;
// anything that is no such time is shown unchanged.
QString surveyMoment(const QString& createdAt);

// The survey's answers for administrators: how often each option was chosen, then every response with its
// contact and a way to delete it. The texts are fixed Russian ones.
class SurveyResultsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SurveyResultsPage(AppScope& scope, QWidget* parent = nullptr);
    ~SurveyResultsPage() override;

    // The text of one answer under a question: "—" for none, a text question's value as it is, else the labels
    // of the chosen option ids (an id no option has stays as it is), joined by "; ".
    static QString answerText(const SurveyResults::Question& question,
                              const std::optional<SurveyResults::Answer>& value);
    // The address of the answers as a CSV file on the service's web site.
    static QString csvAddress();

    bool loaded() const { return m_results.has_value(); }
    const std::optional<SurveyResults>& results() const { return m_results; }
    const std::optional<QString>& message() const { return m_message; }

    PageFrame* frame() const { return m_frame; }
    QLabel* heading() const { return m_heading; }
    QPushButton* csvButton() const { return m_csv; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QList<SurveyCard*> summaryCards() const;
    QList<SurveyCard*> responseCards() const;
    // The delete button of a response, null when none is shown.
    QPushButton* deleteButton(std::int64_t responseId) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> deleteResponse(std::int64_t id);
    void rebuild();
    void showResults();
    SurveyCard* summaryCard(const SurveyResults::Summary& item);
    SurveyCard* responseCard(const SurveyResults::Response& response,
                             const std::vector<SurveyResults::Question>& questions);

    AppScope& m_scope;
    std::unique_ptr<LatestWork> m_loads;
    bool m_started = false;
    std::optional<SurveyResults> m_results;
    std::optional<QString> m_message;

    PageFrame* m_frame;
    QLabel* m_heading;
    QPushButton* m_csv;
    QWidget* m_messageBox;
    QLabel* m_messageLabel;
    QWidget* m_list = nullptr;
};

} // namespace wb
