/*
 * Turns edit records into JSON change objects that hold only the fields they touch. The two put
 * overloads share one valueOf for each kind of value. An optional writes its value when present. A
 * Clearable writes its value when set, null when cleared, and no key when left alone.
 */
#include "models/changes.h"

namespace wb {

namespace {

Json valueOf(const QString& text)
{
    // toStdString converts to UTF-8.
    return text.toStdString();
}

Json valueOf(std::int64_t n)
{
    return n;
}

Json valueOf(double d)
{
    return d;
}

template <typename T> void put(Json& changes, const char* key, const std::optional<T>& field)
{
    if (field)
        changes[key] = valueOf(*field);
}

template <typename T> void put(Json& changes, const char* key, const Clearable<T>& field)
{
    if (field.isSet())
        changes[key] = valueOf(*field.value());
    else if (field.isCleared())
        changes[key] = nullptr;
}

} // namespace

Json TaskChange::toJson() const
{
    Json j = Json::object();
    put(j, "title", title);
    put(j, "description", description);
    put(j, "employer_uuid", employerUuid);
    put(j, "employer_id", employerId);
    put(j, "project_uuid", projectUuid);
    put(j, "project_id", projectId);
    put(j, "project_name", projectName);
    put(j, "project_color", projectColor);
    put(j, "project_code", projectCode);
    put(j, "urgency", urgency);
    // The status goes out as its API text from TaskStatusX::apiLatin1 rather than through valueOf.
    if (status)
        j["status"] = TaskStatusX::apiLatin1(*status);
    return j;
}

Json ProjectChange::toJson() const
{
    Json j = Json::object();
    put(j, "name", name);
    put(j, "color", color);
    put(j, "code", code);
    put(j, "employer_uuid", employerUuid);
    return j;
}

Json EmployerChange::toJson() const
{
    Json j = Json::object();
    put(j, "name", name);
    put(j, "hourly_rate", hourlyRate);
    put(j, "color", color);
    return j;
}

} // namespace wb
