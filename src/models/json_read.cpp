#include "models/json_read.h"

#include "models/errors.h"

namespace wb::jsonread {
namespace {

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value)
{
    throw TypeError(std::string("\"") + key + "\": expected " + expected + ", got " + value.type_name());
}

} // namespace

const Json* field(const Json& obj, const char* key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireObject(const Json& obj, const char* what)
{
    if (!obj.is_object())
        throw TypeError(std::string(what) + ": expected an object, got " + obj.type_name());
}

std::optional<QString> optText(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, "text", *v);
    return fromStd(v->get_ref<const std::string&>());
}

QString text(const Json& obj, const char* key)
{
    auto v = optText(obj, key);
    if (!v)
        throw TypeError(std::string("\"") + key + "\" is required");
    return *v;
}

std::optional<std::int64_t> optInt(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        wrongKind(key, "an integer", *v);
    return v->get<std::int64_t>();
}

std::optional<std::int64_t> optTruncated(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (!v->is_number())
        wrongKind(key, "a number", *v);
    return static_cast<std::int64_t>(v->get<double>());
}

std::optional<double> optReal(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongKind(key, "a number", *v);
    return v->get<double>();
}

double real(const Json& obj, const char* key)
{
    auto v = optReal(obj, key);
    if (!v)
        throw TypeError(std::string("\"") + key + "\" is required");
    return *v;
}

std::optional<Instant> optTime(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, "time text", *v);
    return Instant::parseServer(fromStd(v->get_ref<const std::string&>()));
}

Instant time(const Json& obj, const char* key)
{
    auto v = optTime(obj, key);
    if (!v)
        throw TypeError(std::string("\"") + key + "\" is required");
    return *v;
}

} // namespace wb::jsonread
