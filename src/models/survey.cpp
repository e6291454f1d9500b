/*
 * Reads the survey a person fills in and the results administrators see from the server's answers,
 * and writes a filled form back out. Only Survey::fromJson refuses an answer; every other reader
 * skips elements that are not objects and takes each field by the lenient json_read helpers.
 * SurveyResults reads its summary, questions and responses separately, so a response's answers are
 * keyed by question id but not checked against the questions list.
 */
#include "models/survey.h"

#include "models/errors.h"
#include "models/json_read.h"

namespace wb {

SurveyQuestion SurveyQuestion::fromJson(const Json& item)
{
    SurveyQuestion q;
    q.id = textOf(item, "id");
    q.title = textOf(item, "title");
    q.required = isTrue(item, "required");
    q.type = textOf(item, "type");
    for (const Json& option : listOf(item, "options")) {
        if (option.is_object())
            q.options.push_back({textOf(option, "id"), textOf(option, "label")});
    }
    q.max = integerOf(item, "max");
    return q;
}

Survey Survey::fromJson(const Json& answer)
{
    if (!answer.is_object())
        throw TypeError("survey: no object");
    const auto list = answer.find("questions");
    if (list == answer.end() || !list->is_array())
        throw TypeError("survey: no questions");
    Survey survey;
    for (const Json& item : *list) {
        if (item.is_object())
            survey.questions.push_back(SurveyQuestion::fromJson(item));
    }
    return survey;
}

Json SurveySubmission::toJson() const
{
    Json written = Json::object();
    for (const auto& [id, answer] : answers) {
        // A text answer goes out as one JSON string; otherwise the option ids go out as an array
        // in ticked order. The variant has only these two kinds, so the get in the else branch
        // always finds a list.
        if (const QString* text = std::get_if<QString>(&answer)) {
            written[toStd(id)] = toStd(*text);
        } else {
            Json list = Json::array();
            for (const QString& option : std::get<QStringList>(answer))
                list.push_back(toStd(option));
            written[toStd(id)] = std::move(list);
        }
    }
    Json body = Json::object();
    body["answers"] = std::move(written);
    body["contact"] = toStd(contact);
    body["consent"] = consent;
    body["website"] = "";
    return body;
}

SurveyResults::Question SurveyResults::Question::fromJson(const Json& item)
{
    Question q;
    q.id = textOf(item, "id");
    q.title = textOf(item, "title");
    q.type = textOf(item, "type");
    for (const Json& option : listOf(item, "options")) {
        if (!option.is_object())
            continue;
        const auto id = option.find("id");
        // The id is kept only when it is a text; a number or a missing id gives none, so no answer
        // can name that option.
        q.options.push_back(
            {id != option.end() && id->is_string() ? std::optional<QString>(textOf(option, "id")) : std::nullopt,
             textOf(option, "label")});
    }
    return q;
}

std::optional<SurveyResults::Answer> SurveyResults::Answer::fromJson(const Json& value)
{
    // A null answer is dropped, so the response's map holds no key for that question at all.
    if (value.is_null())
        return std::nullopt;
    Answer answer;
    answer.written = writtenText(value);
    // A list gives one item per element; any other value gives a single item equal to written, so
    // "x" gives items ["x"].
    if (value.is_array()) {
        answer.items.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& element : value)
            answer.items << writtenText(element);
    } else {
        answer.items << answer.written;
    }
    return answer;
}

SurveyResults SurveyResults::fromJson(const Json& answer)
{
    SurveyResults results;
    results.total = integerOf(answer, "total");
    for (const Json& item : listOf(answer, "summary")) {
        if (!item.is_object())
            continue;
        Summary summary;
        summary.title = textOf(item, "title");
        summary.answered = integerOf(item, "answered");
        for (const Json& option : listOf(item, "options")) {
            if (option.is_object())
                summary.options.push_back({textOf(option, "label"), integerOf(option, "count")});
        }
        results.summary.push_back(std::move(summary));
    }
    for (const Json& item : listOf(answer, "questions")) {
        if (item.is_object())
            results.questions.push_back(Question::fromJson(item));
    }
    for (const Json& item : listOf(answer, "responses")) {
        if (!item.is_object())
            continue;
        Response response;
        response.id = integerOf(item, "id");
        response.createdAt = textOf(item, "created_at");
        response.contact = textOf(item, "contact");
        // Each non-null answer is stored under its question id as text.
        for (const auto& [key, value] : objectOf(item, "answers").items()) {
            if (std::optional<Answer> read = Answer::fromJson(value))
                response.answers.insert_or_assign(fromStd(key), std::move(*read));
        }
        results.responses.push_back(std::move(response));
    }
    return results;
}

} // namespace wb
