#pragma once

#include "data/api.h"
#include "models/survey.h"

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace wb {

// The product survey: its questions and the sending of answers, open to anyone, and the answers given, for
// administrators. Every call goes through Api::call, so they share its address, token and error rules.
class SurveyApi
{
public:
    explicit SurveyApi(Api& api) : m_api(api) {}

    // Throws TypeError when the answer holds no list of questions.
    QCoro::Task<Survey> survey();
    QCoro::Task<> submitSurvey(SurveySubmission submission);
    QCoro::Task<SurveyResults> surveyResults();
    QCoro::Task<> deleteSurveyResponse(std::int64_t id);

private:
    Api& m_api;
};

} // namespace wb
