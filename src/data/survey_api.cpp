/*
 * Sends the survey's four requests through Api::call: the two readers pass each answer through
 * apiwire::requireObject and build their model with fromJson, while submitting and deleting await
 * the call and ignore whatever it answers.
 */
#include "data/survey_api.h"

namespace wb {

QCoro::Task<Survey> SurveyApi::survey()
{
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/public/survey"));
    auto answer = co_await std::move(pending);
    co_return Survey::fromJson(apiwire::requireObject(std::move(answer), "public/survey"));
}

QCoro::Task<> SurveyApi::submitSurvey(SurveySubmission submission)
{
    auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/public/survey"), {.body = submission.toJson()});
    co_await std::move(pending);
}

QCoro::Task<SurveyResults> SurveyApi::surveyResults()
{
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/survey/results"));
    auto answer = co_await std::move(pending);
    co_return SurveyResults::fromJson(apiwire::requireObject(std::move(answer), "survey/results"));
}

QCoro::Task<> SurveyApi::deleteSurveyResponse(std::int64_t id)
{
    // The id is appended to the path as decimal text, so id 42 requests /survey/responses/42.
    auto pending = m_api.call(QStringLiteral("DELETE"), QStringLiteral("/survey/responses/") + QString::number(id));
    co_await std::move(pending);
}

} // namespace wb
