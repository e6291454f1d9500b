#include "models/json_read.h"

#include "models/errors.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace wb {
namespace {

// The member under `key`, or null. Records are read key by key; a string view compares lengths before text, so
// most members are passed over without reading their names (the key's length is counted once, not per member).
const Json* findMember(const Json& object, std::string_view key)
{
    const Json::object_t* members = object.get_ptr<const Json::object_t*>();
    if (!members)
        return nullptr;
    for (const auto& [name, value] : *members) {
        if (std::string_view(name) == key)
            return &value;
    }
    return nullptr;
}

// 2^63, the first whole double a 64-bit integer cannot hold. Converting a double outside [-2^63, 2^63) is
// undefined, so every reading checks against it before it casts.
constexpr double kIntegerLimit = 9223372036854775808.0;

// A JSON integer as a 64-bit integer. The parser keeps integers above INT64_MAX as unsigned; reading those as
// signed would wrap them, so they do not fit.
std::optional<std::int64_t> fittingInteger(const Json& v)
{
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
}

// A double's whole part when it is finite and the integer can hold it.
std::optional<std::int64_t> fittingWhole(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double whole = std::trunc(d);
    if (!(whole >= -kIntegerLimit && whole < kIntegerLimit))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// Text never gives infinity or NaN, but a value built in code may; no field can hold them.
std::optional<double> finiteNumber(const Json& v)
{
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

std::optional<std::int64_t> integerValue(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    if (value.is_number_integer())
        return fittingInteger(value);
    const double d = value.get<double>();
    if (std::isfinite(d) && d != std::trunc(d))
        return std::nullopt;
    return fittingWhole(d);
}

std::optional<double> numberValue(const Json& value)
{
    return value.is_number() ? finiteNumber(value) : std::nullopt;
}

QString textValue(const Json& value)
{
    return value.is_string() ? fromStd(value.get_ref<const std::string&>()) : QString();
}

QString writtenText(const Json& value)
{
    return value.is_string() ? fromStd(value.get_ref<const std::string&>()) : fromStd(value.dump());
}

} // namespace wb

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

double finiteReal(const char* key, const Json& v)
{
    if (const std::optional<double> d = finiteNumber(v))
        return *d;
    throw TypeError(std::string("\"") + key + "\": " + v.dump() + " is not a finite number");
}

} // namespace

const Json* field(const Json& obj, const char* key)
{
    const Json* value = findMember(obj, key);
    return value && !value->is_null() ? value : nullptr;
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
    if (const std::optional<std::int64_t> n = fittingInteger(*v))
        return n;
    outOfRange(key, *v);
}

std::optional<std::int64_t> optTruncated(const Json& obj, const char* key)
{
    const Json* v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongKind(key, "a number", *v);
    const std::optional<std::int64_t> n =
        v->is_number_integer() ? fittingInteger(*v) : fittingWhole(finiteReal(key, *v));
    if (!n)
        outOfRange(key, *v);
    return n;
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
    const Json* v = findMember(object, key);
    return v ? textValue(*v) : QString();
}

bool isTrue(const Json& object, const char* key)
{
    const Json* v = findMember(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<std::int64_t> integerOf(const Json& object, const char* key)
{
    const Json* v = findMember(object, key);
    return v ? integerValue(*v) : std::nullopt;
}

std::optional<double> numberOf(const Json& object, const char* key)
{
    const Json* v = findMember(object, key);
    return v ? numberValue(*v) : std::nullopt;
}

const Json& listOf(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const Json* v = findMember(object, key);
    return v && v->is_array() ? *v : empty;
}

const Json& objectOf(const Json& object, const char* key)
{
    static const Json empty = Json::object();
    const Json* v = findMember(object, key);
    return v && v->is_object() ? *v : empty;
}

} // namespace wb
