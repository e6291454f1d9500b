#pragma once

#include "models/json.h"
#include "support/fake_service.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// A stateful stand-in of the service's product survey on top of FakeService:
// - GET "/public/survey" (no sign-in): {"questions": [...]}.
// - POST "/public/survey" (no sign-in) with {"answers", "contact", "consent", "website"}: 422 when the body is no
//   object with an "answers" object, 429 with a "detail" once the caller has sent the allowed number of responses
//   (every caller counts as one address), else 201 and the response is kept with a new id and "created_at" from
//   wb::Clock with microseconds and "Z". A contact of blanks only is kept as none.
// - GET "/survey/results": 401 without an accepted bearer token, 403 for a caller who is no administrator, else
//   {"total", "summary", "questions", "responses"}: per question "answered" counts the responses with a text
//   that is not empty, a list that is not empty or any other value, and each option counts the responses that
//   chose it; the responses newest first.
// - DELETE "/survey/responses/<id>": 401, 403 as above, 404 for an unknown id, else 204.
// Thread-safe: the service answers on its own thread.
class FakeSurveyService
{
public:
    explicit FakeSurveyService(FakeService& http, std::string token = "tok");

    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);
    // Which accepted tokens belong to an administrator; without a check every accepted token does.
    void setAdminCheck(std::function<bool(const std::string&)> check);

    // The questions GET "/public/survey" hands out (a list).
    void setQuestions(Json questions);
    Json questions() const;
    // A text question, a single choice, a several-choice question with at most two choices, an optional
    // several-choice question without a limit and an optional text.
    static Json defaultQuestions();

    // How many responses one caller may send before POST answers 429; none for no limit (the default).
    void setResponseLimit(std::optional<int> limit);
    // The next `count` requests to any of these endpoints answer `status` and change nothing.
    void failNext(int count, int status = 500);

    // Keeps a response as a POST would (without counting it against the limit); its id comes back. An empty
    // `createdAt` takes wb::Clock's now.
    std::int64_t addResponse(Json answers, std::optional<std::string> contact = std::nullopt, bool consent = false,
                             std::string createdAt = {});
    // The kept responses, oldest first: {"id", "created_at", "contact", "consent", "answers"}.
    std::vector<Json> responses() const;
    // The answer of GET "/survey/results" as it stands now.
    Json results() const;

    // "2024-05-01T09:30:00.123456Z": always six digits of the fraction.
    static std::string timestamp(std::int64_t micros);

private:
    // A scripted failure or a refused token; none to go on. `admin` asks for an administrator.
    std::optional<FakeAnswer> refusal(const FakeRequest& r, bool admin);
    std::optional<FakeAnswer> scriptedFailure();
    // Needs m_mutex held.
    Json resultsLocked() const;

    FakeAnswer getSurvey(const FakeRequest& r);
    FakeAnswer postSurvey(const FakeRequest& r);
    FakeAnswer getResults(const FakeRequest& r);
    FakeAnswer deleteResponse(const FakeRequest& r);

    std::string m_token;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_tokenCheck;
    std::function<bool(const std::string&)> m_adminCheck;
    Json m_questions;
    std::vector<Json> m_responses;
    std::int64_t m_nextId = 1;
    std::optional<int> m_limit;
    int m_sent = 0;
    int m_failCount = 0;
    int m_failStatus = 500;
};

} // namespace wb::test
