/*
 * Checks SurveyApi against the fake service from the ApiClientTest fixture. It covers the exact
 * method, path, body and content type each call sends, how a submission is serialized, how survey
 * and results replies are read into records, and that a reply of the wrong shape raises TypeError.
 * Each case registers a canned answer with service.on, awaits the call, and then checks either the
 * recorded request or the parsed result.
 */
#include "data/api.h"
#include "data/survey_api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace survey_api_test {

class SurveyApiTest : public test::ApiClientTest
{
protected:
    // Wraps the fixture's api, so a token set on api applies to every survey call.
    SurveyApi survey{api};
};

TEST_F(SurveyApiTest, EveryEndpointSendsItsExactRequest)
{
    SurveySubmission submission;
    // The answers keep their insertion order in the body ("b" before "a"). Lists become arrays, an
    // empty list becomes [], and in the mixed string only the quote is escaped. The body also
    // carries "website" as "".
    submission.answers = {{QStringLiteral("b"), QStringList{QStringLiteral("x"), QStringLiteral("y")}},
                          {QStringLiteral("a"), QStringLiteral("п\"w é")},
                          {QStringLiteral("none"), QStringList{}}};
    submission.contact = QStringLiteral("@ann");
    submission.consent = true;
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<>()> invoke;
        std::string method;
        std::string path;
        std::string body;
        std::string contentType;
        FakeAnswer answer;
    };
    const FakeAnswer questions = FakeAnswer::json(Json::parse(R"({"questions":[]})"));
    const Case cases[] = {
        {"survey", [this]() -> QCoro::Task<> { co_await survey.survey(); }, "GET", "/public/survey", "", "", questions},
        {"submitSurvey", [this, submission]() -> QCoro::Task<> { co_await survey.submitSurvey(submission); }, "POST",
         "/public/survey",
         R"({"answers":{"b":["x","y"],"a":"п\"w é","none":[]},"contact":"@ann","consent":true,"website":""})",
         "application/json", FakeAnswer::json(Json::parse(R"({"id":1})"), 201)},
        {"surveyResults", [this]() -> QCoro::Task<> { co_await survey.surveyResults(); }, "GET", "/survey/results", "",
         "", FakeAnswer::json(Json::object())},
        {"deleteSurveyResponse", [this]() -> QCoro::Task<> { co_await survey.deleteSurveyResponse(3); }, "DELETE",
         "/survey/responses/3", "", "", FakeAnswer::empty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded requests so that expectOnlyRequest sees only this case's request.
        service.clearRequests();
        service.on(c.method, c.path, c.answer);
        api.setToken(QStringLiteral("tok-123"));
        try {
            // A failing call is recorded as a failure instead of ending the loop, so the request
            // is still checked.
            await(c.invoke());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }
        ASSERT_NO_FATAL_FAILURE(expectOnlyRequest({c.method, c.path, "", c.body, c.contentType}));
    }
}

TEST_F(SurveyApiTest, ASecondAnswerUnderOneIdTakesTheFirstOnesPlace)
{
    SurveySubmission submission;
    // A repeated id keeps the position of its first answer, but the later value replaces it, so
    // "q" comes before "r" with "second". Contact and consent fall back to "" and false.
    submission.answers = {{QStringLiteral("q"), QStringLiteral("first")},
                          {QStringLiteral("r"), QStringList{QStringLiteral("o")}},
                          {QStringLiteral("q"), QStringLiteral("second")}};
    EXPECT_EQ(compact(submission.toJson()),
              R"({"answers":{"q":"second","r":["o"]},"contact":"","consent":false,"website":""})");
}

TEST_F(SurveyApiTest, TheQuestionsAndResultsAreReadIntoTheirRecords)
{
    // The stray 7 in the questions list is skipped rather than rejected, which leaves one
    // question.
    service.on("GET", "/public/survey", FakeAnswer::json(Json::parse(R"({"questions":[
        {"id":"q","title":"Q","type":"single","required":true,"options":[{"id":"a","label":"A"}]}, 7]})")));
    const Survey read = await(survey.survey());
    ASSERT_EQ(read.questions.size(), 1u);
    EXPECT_EQ(read.questions[0].id, QStringLiteral("q"));
    EXPECT_TRUE(read.questions[0].required);
    EXPECT_EQ(read.questions[0].options, (std::vector<SurveyOption>{{QStringLiteral("a"), QStringLiteral("A")}}));

    service.on("GET", "/survey/results", FakeAnswer::json(Json::parse(R"({"total":2,"summary":[],
        "questions":[{"id":"q","title":"Q","type":"text"}],
        "responses":[{"id":4,"created_at":"2024-05-01T09:30:00Z","contact":"c","answers":{"q":"hi"}}]})")));
    const SurveyResults results = await(survey.surveyResults());
    EXPECT_EQ(results.total, 2);
    ASSERT_EQ(results.responses.size(), 1u);
    EXPECT_EQ(results.responses[0].id, 4);
    // A written answer is read into the written field of the response's answer map.
    EXPECT_EQ(results.responses[0].answers.at(QStringLiteral("q")).written, QStringLiteral("hi"));
}

TEST_F(SurveyApiTest, AnAnswerThatIsNoSurveyOrNoObjectIsATypeError)
{
    struct Case
    {
        const char* name;
        std::function<QCoro::Task<>()> invoke;
        std::string path;
        FakeAnswer answer;
    };
    // An empty body, a list, a non-list questions field, or null where an object is expected must
    // each raise TypeError.
    const Case cases[] = {
        {"survey, empty body", [this]() -> QCoro::Task<> { co_await survey.survey(); }, "/public/survey",
         FakeAnswer::empty()},
        {"survey, a list", [this]() -> QCoro::Task<> { co_await survey.survey(); }, "/public/survey",
         FakeAnswer::json(Json::array())},
        {"survey, no questions", [this]() -> QCoro::Task<> { co_await survey.survey(); }, "/public/survey",
         FakeAnswer::json(Json::parse(R"({"questions":"none"})"))},
        {"results, null", [this]() -> QCoro::Task<> { co_await survey.surveyResults(); }, "/survey/results",
         FakeAnswer::json(Json(nullptr))},
        {"results, a list", [this]() -> QCoro::Task<> { co_await survey.surveyResults(); }, "/survey/results",
         FakeAnswer::json(Json::array({Json::object()}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", c.path, c.answer);
        EXPECT_THROW(await(c.invoke()), TypeError);
    }
}

} // namespace survey_api_test
