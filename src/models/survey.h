#pragma once

#include "models/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace wb {

// One choice of a survey question: the value sent and the text shown.
struct SurveyOption
{
    QString id;
    QString label;

    bool operator==(const SurveyOption&) const = default;
};

// A question of the survey as the server hands it out. Only "text" and "single" are kinds of their own; any
// other type asks for several choices, at most `max` of them when it is set.
struct SurveyQuestion
{
    QString id;
    QString title;
    bool required = false;
    QString type;
    std::vector<SurveyOption> options;
    std::optional<std::int64_t> max;

    bool isText() const { return type == QLatin1String("text"); }
    bool isSingle() const { return type == QLatin1String("single"); }

    // Fields of another kind read as absent, options that are no object are left out.
    static SurveyQuestion fromJson(const Json& item);
};

// The survey anyone may answer ({"questions": [...]}).
struct Survey
{
    std::vector<SurveyQuestion> questions;

    // Throws TypeError when the answer is no object or holds no list of questions: such an answer is no survey
    // at all. Entries that are no object are left out.
    static Survey fromJson(const Json& answer);
};

// What the form holds under a question: the text written or the id of the one option chosen, or the ids of the
// options ticked, in the order they were ticked.
using SurveyAnswer = std::variant<QString, QStringList>;

// The answers sent in one go.
struct SurveySubmission
{
    // In the order of the questions; a second answer under the same id replaces the first in its place.
    std::vector<std::pair<QString, SurveyAnswer>> answers;
    QString contact;
    bool consent = false;

    // {"answers": {...}, "contact": ..., "consent": ..., "website": ""}: the empty "website" is the field a
    // person never fills, by which the service tells a form from a robot.
    Json toJson() const;
};

// The survey's answers as administrators see them.
struct SurveyResults
{
    struct SummaryOption
    {
        QString label;
        std::optional<std::int64_t> count;
    };
    // How often each option of a question was chosen.
    struct Summary
    {
        QString title;
        std::optional<std::int64_t> answered;
        std::vector<SummaryOption> options;
    };
    struct Option
    {
        // Only a text is an id an answer can name.
        std::optional<QString> id;
        QString label;
    };
    struct Question
    {
        QString id;
        QString title;
        QString type;
        std::vector<Option> options;

        static Question fromJson(const Json& item);
    };
    // One answer of a response as it came: the whole value written out, and each element of a list (or the
    // value itself when it is none) written out.
    struct Answer
    {
        QString written;
        QStringList items;

        // None for a null value: no answer.
        static std::optional<Answer> fromJson(const Json& value);
    };
    struct Response
    {
        std::optional<std::int64_t> id;
        QString createdAt;
        QString contact;
        std::map<QString, Answer> answers;
    };

    std::optional<std::int64_t> total;
    std::vector<Summary> summary;
    std::vector<Question> questions;
    std::vector<Response> responses;

    // Entries that are no object are left out; a field of another kind reads as missing.
    static SurveyResults fromJson(const Json& answer);
};

} // namespace wb
