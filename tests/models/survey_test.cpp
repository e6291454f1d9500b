/*
 * Checks the survey models. Survey::fromJson requires a questions list and throws TypeError
 * without one, while SurveyQuestion and SurveyResults read every field leniently and do not throw
 * on any input shown. Counts and limits are whole 64-bit numbers, so fractions, out-of-range
 * values and wrong kinds read as none. SurveySubmission::toJson is checked by its compact text,
 * which pins down both member order and value form.
 */
#include "models/errors.h"
#include "models/survey.h"

#include <gtest/gtest.h>

#include <string>

using namespace wb;

namespace survey_test {

TEST(SurveyFromJson, ReadsTheQuestionsLeniently)
{
    // Of the four elements the string "junk" is dropped, so three questions come back; in the
    // second one the option 7 is dropped too.
    const Json answer = Json::parse(R"({"questions": [
        {"id": "a", "title": "A", "required": true, "type": "text"},
        {"id": "b", "title": "B", "required": "yes", "type": "multi", "max": 2.0,
         "options": [{"id": "x", "label": "X"}, 7]},
        "junk",
        {"id": "c", "type": "single", "max": null, "options": [{"id": "y", "label": "Y"}]}
    ]})");
    const std::vector<SurveyQuestion> questions = Survey::fromJson(answer).questions;
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_TRUE(questions[0].required);
    EXPECT_TRUE(questions[0].isText());
    // Only true makes a question required.
    EXPECT_FALSE(questions[1].required);
    // A max of 2.0 is written with a fraction but is whole, so it reads as 2.
    EXPECT_EQ(questions[1].max, 2);
    ASSERT_EQ(questions[1].options.size(), 1u);
    EXPECT_EQ(questions[1].options[0].label, QStringLiteral("X"));
    EXPECT_TRUE(questions[2].isSingle());
    // A null max reads as no limit, and the missing title as empty text.
    EXPECT_FALSE(questions[2].max);
    EXPECT_TRUE(questions[2].title.isEmpty());
    // With no questions list, or with an answer that is no object, the read throws instead of
    // returning an empty survey, unlike SurveyResults below.
    for (const char* noSurvey : {"{}", "[]", R"({"questions": {}})", R"({"questions": null})", "null"})
        EXPECT_THROW(Survey::fromJson(Json::parse(noSurvey)), TypeError) << noSurvey;
}

TEST(SurveyQuestionFromJson, EachFieldIsPresentMissingOrOfTheWrongKind)
{
    const std::string huge(1'000'000, 'x');
    // Texts are expected as std::string so the huge case compares in full, and options as the
    // number of option objects read.
    struct Case
    {
        const char* name;
        Json item;
        std::string id;
        std::string title;
        bool required;
        std::optional<std::int64_t> max;
        std::size_t options;
    };
    // In the wrong-kind row, required 1 is not true, max "3" is a string and options is an object,
    // so each field reads as missing.
    const Case cases[] = {
        {"present", Json::parse(R"({"id":"q","title":"Q","required":true,"max":3,"options":[{"id":"a","label":"A"}]})"),
         "q", "Q", true, 3, 1},
        {"missing", Json::object(), "", "", false, std::nullopt, 0},
        {"wrong kind", Json::parse(R"({"id":1,"title":["Q"],"required":1,"max":"3","options":{"id":"a"}})"), "", "",
         false, std::nullopt, 0},
        {"out of range", Json::parse(R"({"max":1e300})"), "", "", false, std::nullopt, 0},
        {"a fraction is no limit", Json::parse(R"({"max":2.5})"), "", "", false, std::nullopt, 0},
        {"beyond 64 bits", Json::parse(R"({"max":18446744073709551615})"), "", "", false, std::nullopt, 0},
        {"huge", Json{{"id", huge}, {"title", huge}}, huge, huge, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1e300 is far past int64, 2.5 is a fraction, and 18446744073709551615, the unsigned
        // 64-bit maximum, does not fit a signed one, so all three read as no limit.
        const SurveyQuestion q = SurveyQuestion::fromJson(c.item);
        EXPECT_EQ(q.id.toStdString(), c.id);
        EXPECT_EQ(q.title.toStdString(), c.title);
        EXPECT_EQ(q.required, c.required);
        EXPECT_EQ(q.max, c.max);
        EXPECT_EQ(q.options.size(), c.options);
    }
}

TEST(SurveySubmissionToJson, WritesTheAnswersInTheirOrderThenTheContact)
{
    struct Case
    {
        const char* name;
        SurveySubmission submission;
        std::string written;
    };
    // Answers are written in the order given, z before a, not sorted. A text stays a string, a
    // list an array, and an empty list stays [] rather than disappearing. contact, consent and
    // website follow, and website is "" in every row.
    const Case cases[] = {
        {"nothing answered", {}, R"({"answers":{},"contact":"","consent":false,"website":""})"},
        {"a text, a choice and a list",
         {{{QStringLiteral("z"), QStringLiteral("две\nстроки")},
           {QStringLiteral("a"), QStringLiteral("solo")},
           {QStringLiteral("m"), QStringList{QStringLiteral("y"), QStringLiteral("x")}}},
          QStringLiteral("you@example.com"),
          true},
         R"({"answers":{"z":"две\nстроки","a":"solo","m":["y","x"]},"contact":"you@example.com","consent":true,"website":""})"},
        {"an empty list stays a list",
         {{{QStringLiteral("m"), QStringList{}}}, QString(), false},
         R"({"answers":{"m":[]},"contact":"","consent":false,"website":""})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compact(c.submission.toJson()), c.written) << c.name;
}

TEST(SurveyResultsFromJson, ReadsCountsAsWholeNumbersOrNone)
{
    struct Case
    {
        const char* name;
        const char* value;
        std::optional<std::int64_t> read;
    };
    // 12.0 is whole and reads as 12, and 9223372036854775807 is INT64_MAX and is kept. One more
    // than that reads as none, as do 1.5 and 1e300.
    const Case cases[] = {
        {"present", "12", 12},
        {"written with a fraction", "12.0", 12},
        {"missing", "null", std::nullopt},
        {"wrong kind", "\"12\"", std::nullopt},
        {"a fraction", "1.5", std::nullopt},
        {"out of range", "1e300", std::nullopt},
        {"beyond 64 bits", "9223372036854775808", std::nullopt},
        {"the largest", "9223372036854775807", INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string v = c.value;
        // The same value text is spliced into four places: the total, a summary's answered count,
        // an option count and a response id. Each reader of a count is thus held to the same rule.
        const SurveyResults r = SurveyResults::fromJson(
            Json::parse(R"({"total":)" + v + R"(,"summary":[{"title":"S","answered":)" + v +
                        R"(,"options":[{"label":"L","count":)" + v + R"(}]}],"responses":[{"id":)" + v + "}]}"));
        EXPECT_EQ(r.total, c.read);
        ASSERT_EQ(r.summary.size(), 1u);
        EXPECT_EQ(r.summary[0].answered, c.read);
        ASSERT_EQ(r.summary[0].options.size(), 1u);
        EXPECT_EQ(r.summary[0].options[0].count, c.read);
        ASSERT_EQ(r.responses.size(), 1u);
        EXPECT_EQ(r.responses[0].id, c.read);
    }
}

TEST(SurveyResultsFromJson, LeavesOutEntriesThatAreNoObjectAndReadsFieldsOfAnotherKindAsMissing)
{
    // The summary keeps one of two elements, and its title 5 reads as empty; of its options "x"
    // goes and the label-only one has no count. The null question is dropped, and of its four
    // options only [] is dropped. The number-id and id-less options stay, with no id. Of the three
    // responses "r" goes.
    const SurveyResults r = SurveyResults::fromJson(Json::parse(R"({
        "summary": [1, {"title": 5, "options": [{"label": "L"}, "x"]}],
        "questions": [null, {"id": "q", "title": "Q", "type": "multi",
                             "options": [{"id": "a", "label": "A"}, {"id": 7, "label": "Seven"}, {"label": "None"}, []]}],
        "responses": ["r", {"created_at": 3, "contact": "c", "answers": {"q": ["a", 7, null], "n": null, "t": {"k": 1}}},
                     {"answers": ["q"]}]
    })"));
    ASSERT_EQ(r.summary.size(), 1u);
    EXPECT_TRUE(r.summary[0].title.isEmpty());
    ASSERT_EQ(r.summary[0].options.size(), 1u);
    EXPECT_FALSE(r.summary[0].options[0].count);
    ASSERT_EQ(r.questions.size(), 1u);
    ASSERT_EQ(r.questions[0].options.size(), 3u);
    EXPECT_EQ(r.questions[0].options[0].id, QStringLiteral("a"));
    // Only a text is an id: a number and a missing id name no answer.
    EXPECT_FALSE(r.questions[0].options[1].id);
    EXPECT_FALSE(r.questions[0].options[2].id);
    ASSERT_EQ(r.responses.size(), 2u);
    const SurveyResults::Response& first = r.responses[0];
    EXPECT_FALSE(first.id);
    EXPECT_TRUE(first.createdAt.isEmpty());
    EXPECT_EQ(first.contact, QStringLiteral("c"));
    // A null answer is no answer.
    ASSERT_EQ(first.answers.size(), 2u);
    // A list answer keeps its compact JSON in written and one item per element, each as text, so 7
    // becomes "7" and null becomes "null".
    const SurveyResults::Answer& list = first.answers.at(QStringLiteral("q"));
    EXPECT_EQ(list.written, QStringLiteral(R"(["a",7,null])"));
    EXPECT_EQ(list.items, (QStringList{QStringLiteral("a"), QStringLiteral("7"), QStringLiteral("null")}));
    // An object answer is not split, so items holds only its written text.
    const SurveyResults::Answer& object = first.answers.at(QStringLiteral("t"));
    EXPECT_EQ(object.written, QStringLiteral(R"({"k":1})"));
    EXPECT_EQ(object.items, QStringList{object.written});
    EXPECT_TRUE(r.responses[1].answers.empty());
    // An answer that is no object holds nothing, and neither does one of another kind.
    for (const char* noResults : {"{}", "[]", "null", "\"x\""}) {
        // A results answer that is no object reads as empty rather than throwing, unlike
        // Survey::fromJson.
        const SurveyResults empty = SurveyResults::fromJson(Json::parse(noResults));
        EXPECT_FALSE(empty.total) << noResults;
        EXPECT_TRUE(empty.summary.empty() && empty.questions.empty() && empty.responses.empty()) << noResults;
    }
}

TEST(SurveyResultsFromJson, AHugeListIsReadWhole)
{
    Json responses = Json::array();
    // Ten thousand responses, each with one 100-character answer, to show that the list and each
    // answer are read whole.
    for (int i = 0; i < 10'000; ++i)
        responses.push_back(Json{{"id", i}, {"answers", {{"q", std::string(100, 'a')}}}});
    const SurveyResults r = SurveyResults::fromJson(Json{{"total", 10'000}, {"responses", std::move(responses)}});
    ASSERT_EQ(r.responses.size(), 10'000u);
    EXPECT_EQ(r.responses.back().id, 9'999);
    EXPECT_EQ(r.responses.back().answers.at(QStringLiteral("q")).written.size(), 100);
}

} // namespace survey_test
