#include "models/json_read.h"

#include "models/errors.h"

#include <cmath>
#include <limits>

namespace wb::jsonread {
namespace {

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value)
{
    throw TypeError(std::string("\"") + key + "\": expected " + expected + ", got " + value.type_name());
}

[[noreturn]] void outOfRange(const char* key, const Json& value)
{
    throw TypeError(std::string("\"") + key + "\": " + value.dump() + " does not fit a 64-bit integer");
}

// The parser keeps integers above INT64_MAX as unsigned; reading those as signed would wrap them.
std::int64_t fittingInteger(const char* key, const Json& v)
{
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        outOfRange(key, v);
    return v.get<std::int64_t>();
}

// Text never gives infinity or NaN, but a value built in code may; no field can hold them.
double finiteReal(const char* key, const Json& v)
{
    const double d = v.get<double>();
    if (!std::isfinite(d))
        throw TypeError(std::string("\"") + key + "\": " + v.dump() + " is not a finite number");
    return d;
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
    return fittingInteger(key, *v);
}

std::optional<std::int64_t> optTruncated(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return fittingInteger(key, *v);
    if (!v->is_number())
        wrongKind(key, "a number", *v);
    // Converting a double outside the integer's range is undefined: -2^63 still fits, 2^63 no longer does.
    const double d = finiteReal(key, *v);
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d >= -kLimit && d < kLimit))
        outOfRange(key, *v);
    return static_cast<std::int64_t>(d);
}

std::optional<double> optReal(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongKind(key, "a number", *v);
    return finiteReal(key, *v);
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

namespace wb {

QString textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool isTrue(const Json& object, const char* key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

namespace {

const Json* memberOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<std::int64_t> integerOf(const Json& object, const char* key)
{
    const Json* v = memberOf(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const std::uint64_t u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    // Converting a double outside the integer's range is undefined: -2^63 still fits, 2^63 no longer does.
    const double d = v->get<double>();
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || d != std::trunc(d) || !(d >= -kLimit && d < kLimit))
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<double> numberOf(const Json& object, const char* key)
{
    const Json* v = memberOf(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

const Json& listOf(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const Json* v = memberOf(object, key);
    return v && v->is_array() ? *v : empty;
}

const Json& objectOf(const Json& object, const char* key)
{
    static const Json empty = Json::object();
    const Json* v = memberOf(object, key);
    return v && v->is_object() ? *v : empty;
}

} // namespace wb
