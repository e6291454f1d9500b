/*
 * Plays the survey endpoints on a FakeService: the constructor routes getting and posting the
 * survey, reading results and deleting a response to handlers, and each handler first asks
 * refusal() whether a scripted failure or the credentials decide the answer. Questions, stored
 * responses, the accepted-post counter and the failure script share one mutex, because handlers
 * run on the server's thread while the test reads and changes state. Results are recomputed from
 * the stored responses on each request.
 */
#include "support/fake_survey_service.h"

#include "support/fake_replies.h"

#include "models/clock.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace wb::test {

namespace {

using namespace replies;

// Only a header starting with exactly "Bearer " (case counts) yields a token; rfind at position 0
// tests the prefix without searching the rest.
std::string bearerOf(const FakeRequest& r)
{
    const std::string value = r.header("Authorization");
    const std::string prefix = "Bearer ";
    return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : std::string();
}

// A missing key and a non-string value both read as empty, so a malformed question or body never
// throws here.
std::string textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Empty text and text of only spaces or control characters count as blank; a contact of "  " is
// stored as null.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

// Decides the "answered" tally: null, an empty string and an empty array are no answer; numbers,
// booleans (even false) and objects are.
bool answers(const Json* value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_string())
        return !value->get<std::string>().empty();
    if (value->is_array())
        return !value->empty();
    return true;
}

// A single choice matches as a string equal to the option id, a multiple choice as an array
// containing it; other types never match.
bool chose(const Json* value, const std::string& option)
{
    if (!value)
        return false;
    if (value->is_string())
        return value->get<std::string>() == option;
    if (value->is_array())
        return std::find(value->begin(), value->end(), Json(option)) != value->end();
    return false;
}

Json option(const char* id, const char* label)
{
    return Json::object({{"id", id}, {"label", label}});
}

} // namespace

// The handlers capture this, so these routes must not be served after this object is gone.
FakeSurveyService::FakeSurveyService(FakeService& http, std::string token)
    : m_token(std::move(token)), m_questions(defaultQuestions())
{
    http.on("GET", "/public/survey", [this](const FakeRequest& r) { return getSurvey(r); });
    http.on("POST", "/public/survey", [this](const FakeRequest& r) { return postSurvey(r); });
    http.on("GET", "/survey/results", [this](const FakeRequest& r) { return getResults(r); });
    http.onPattern("DELETE", "/survey/responses/<id>", [this](const FakeRequest& r) { return deleteResponse(r); });
}

void FakeSurveyService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeSurveyService::setAdminCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_adminCheck = std::move(check);
}

void FakeSurveyService::setQuestions(Json questions)
{
    std::lock_guard lock(m_mutex);
    m_questions = std::move(questions);
}

Json FakeSurveyService::questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

// Five questions covering a free text, a single choice, a multiple choice with a max of 2 and one
// whose max is null, both required and optional ones.
Json FakeSurveyService::defaultQuestions()
{
    return Json::array({
        Json::object({{"id", "tracking"},
                      {"title", "Как вы сейчас учитываете рабочее время?"},
                      {"required", true},
                      {"type", "text"}}),
        Json::object({{"id", "team"},
                      {"title", "Сколько человек в вашей команде?"},
                      {"required", true},
                      {"type", "single"},
                      {"options", Json::array({option("solo", "Работаю один"), option("small", "2–5"),
                                               option("medium", "6–20"), option("large", "Больше 20")})}}),
        Json::object({{"id", "needs"},
                      {"title", "Что важнее всего? Выберите до двух"},
                      {"required", true},
                      {"type", "multi"},
                      {"max", 2},
                      {"options",
                       Json::array({option("timer", "Таймер в один клик"), option("reports", "Отчёты"),
                                    option("invoices", "Счета и акты"), option("offline", "Работа без интернета")})}}),
        Json::object({{"id", "platforms"},
                      {"title", "Где вы работаете?"},
                      {"required", false},
                      {"type", "multi"},
                      {"max", nullptr},
                      {"options", Json::array({option("mac", "macOS"), option("windows", "Windows"),
                                               option("linux", "Linux"), option("phone", "Телефон")})}}),
        Json::object({{"id", "wish"}, {"title", "Чего вам не хватает?"}, {"required", false}, {"type", "text"}}),
    });
}

void FakeSurveyService::setResponseLimit(std::optional<int> limit)
{
    std::lock_guard lock(m_mutex);
    m_limit = limit;
}

// Replaces any earlier script; the next `count` calls of refusal, on any of the four routes,
// answer `status`.
void FakeSurveyService::failNext(int count, int status)
{
    std::lock_guard lock(m_mutex);
    m_failCount = count;
    m_failStatus = status;
}

// Divides rounding toward minus infinity so the fraction stays in 0..999999: micros -1 gives
// seconds -1 and fraction 999999, "1969-12-31T23:59:59.999999Z"; 1500000 gives seconds 1, fraction
// 500000, "...T00:00:01.500000Z".
std::string FakeSurveyService::timestamp(std::int64_t micros)
{
    const std::int64_t seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    const std::int64_t fraction = micros - seconds * 1000000;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    char digits[8];
    // Six digits plus the terminator fit in eight bytes, as the fraction stays below 1000000.
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(fraction));
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "." + digits + "Z";
}

std::int64_t FakeSurveyService::addResponse(Json answers, std::optional<std::string> contact, bool consent,
                                            std::string createdAt)
{
    // The clock is read before the lock; ids come from m_nextId in the order responses are added.
    if (createdAt.empty())
        createdAt = timestamp(Clock::now().micros());
    std::lock_guard lock(m_mutex);
    const std::int64_t id = m_nextId++;
    m_responses.push_back(Json::object({{"id", id},
                                        {"created_at", createdAt},
                                        {"contact", contact ? Json(*contact) : Json()},
                                        {"consent", consent},
                                        {"answers", std::move(answers)}}));
    return id;
}

std::vector<Json> FakeSurveyService::responses() const
{
    std::lock_guard lock(m_mutex);
    return m_responses;
}

Json FakeSurveyService::results() const
{
    std::lock_guard lock(m_mutex);
    return resultsLocked();
}

// Expects m_mutex held. Walks the questions in order, skipping non-objects, and builds the summary
// (title, how many responses answered, count per option label) and the question list (options with
// id and label, no counts); consent is never reported.
Json FakeSurveyService::resultsLocked() const
{
    Json summary = Json::array();
    Json questions = Json::array();
    for (const Json& question : m_questions) {
        if (!question.is_object())
            continue;
        const std::string id = textOf(question, "id");
        Json options = Json::array();
        const auto list = question.find("options");
        std::int64_t answered = 0;
        for (const Json& response : m_responses) {
            const Json& given = response.at("answers");
            // A response whose answers are not an object counts for no question.
            const auto it = given.is_object() ? given.find(id) : given.end();
            if (given.is_object() && it != given.end() && answers(&*it))
                ++answered;
        }
        Json shownOptions = Json::array();
        if (list != question.end() && list->is_array()) {
            for (const Json& choice : *list) {
                const std::string optionId = textOf(choice, "id");
                std::int64_t count = 0;
                for (const Json& response : m_responses) {
                    const Json& given = response.at("answers");
                    if (!given.is_object())
                        continue;
                    const auto it = given.find(id);
                    if (it != given.end() && chose(&*it, optionId))
                        ++count;
                }
                options.push_back(Json::object({{"label", textOf(choice, "label")}, {"count", count}}));
                shownOptions.push_back(Json::object({{"id", optionId}, {"label", textOf(choice, "label")}}));
            }
        }
        summary.push_back(
            Json::object({{"title", textOf(question, "title")}, {"answered", answered}, {"options", options}}));
        questions.push_back(Json::object({{"id", id},
                                          {"title", textOf(question, "title")},
                                          {"type", textOf(question, "type")},
                                          {"options", shownOptions}}));
    }
    Json responses = Json::array();
    // Reversed, so the newest response comes first.
    for (auto it = m_responses.rbegin(); it != m_responses.rend(); ++it)
        responses.push_back(Json::object({{"id", it->at("id")},
                                          {"created_at", it->at("created_at")},
                                          {"contact", it->at("contact")},
                                          {"answers", it->at("answers")}}));
    return Json::object({{"total", static_cast<std::int64_t>(m_responses.size())},
                         {"summary", summary},
                         {"questions", questions},
                         {"responses", responses}});
}

// Each call uses up one scripted failure, whether or not the route would have refused anyway.
std::optional<FakeAnswer> FakeSurveyService::scriptedFailure()
{
    std::lock_guard lock(m_mutex);
    if (m_failCount <= 0)
        return std::nullopt;
    --m_failCount;
    return detail(m_failStatus, "scripted failure");
}

// The scripted failure comes before every other check, public routes included. The checks are
// copied under the lock and called outside it, so a check that calls back into this object does
// not deadlock. Admin routes need an accepted token (401 otherwise), then the admin check's
// approval (403 otherwise).
std::optional<FakeAnswer> FakeSurveyService::refusal(const FakeRequest& r, bool admin)
{
    if (std::optional<FakeAnswer> failure = scriptedFailure())
        return failure;
    std::function<bool(const std::string&)> tokenCheck, adminCheck;
    {
        std::lock_guard lock(m_mutex);
        tokenCheck = m_tokenCheck;
        adminCheck = m_adminCheck;
    }
    if (!admin)
        return std::nullopt;
    if (!bearerAccepted(r, m_token, tokenCheck))
        return detail(401, "unauthorised");
    // Without an admin check, any accepted token counts as admin.
    if (adminCheck && !adminCheck(bearerOf(r)))
        return detail(403, "admin only");
    return std::nullopt;
}

FakeAnswer FakeSurveyService::getSurvey(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> refused = refusal(r, false))
        return *refused;
    return FakeAnswer::json(Json::object({{"questions", questions()}}));
}

FakeAnswer FakeSurveyService::postSurvey(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> refused = refusal(r, false))
        return *refused;
    // With exceptions off, bad JSON parses to a discarded value, which is not an object, so it
    // gets 422 like a wrong shape.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("answers") || !body["answers"].is_object())
        return detail(422, "answers must be an object");
    {
        std::lock_guard lock(m_mutex);
        // The limit counts accepted posts, checked after validation so invalid bodies use none of
        // it; deleting a response frees no room. Check and increment share one lock, so two
        // concurrent posts cannot both take the last place.
        if (m_limit && m_sent >= *m_limit)
            return detail(429, "too many responses from this address");
        ++m_sent;
    }
    const std::string contact = textOf(body, "contact");
    const auto consent = body.find("consent");
    // Consent is stored true only for a JSON true; missing or "yes" gives false.
    const std::int64_t id =
        addResponse(body["answers"], blank(contact) ? std::nullopt : std::optional<std::string>(contact),
                    consent != body.end() && consent->is_boolean() && consent->get<bool>());
    return FakeAnswer::json(Json::object({{"id", id}}), 201);
}

FakeAnswer FakeSurveyService::getResults(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> refused = refusal(r, true))
        return *refused;
    return FakeAnswer::json(results());
}

FakeAnswer FakeSurveyService::deleteResponse(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> refused = refusal(r, true))
        return *refused;
    const std::string text = r.param("id");
    std::int64_t id = 0;
    // The whole text must be a number: "12abc", an empty id and an out-of-range one answer 404
    // like an unknown id; "-3" parses and then matches nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size())
        return detail(404, "no such response");
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_responses.begin(), m_responses.end(),
                                 [id](const Json& response) { return response.at("id") == id; });
    if (it == m_responses.end())
        return detail(404, "no such response");
    m_responses.erase(it);
    return FakeAnswer::empty(204);
}

} // namespace wb::test
