// What the stand-ins of the service share for reading requests and writing answers: the service's error bodies,
// whole numbers in paths and queries, and the lenient field reads of stored records.
#pragma once

#include "support/fake_service.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace wb::test::replies {

// A time zone offset in minutes is at most a day either way.
inline constexpr std::int64_t kMaxZoneMinutes = 24 * 60;

// {"detail": ...} with the status, the service's shape of an error: a sentence or an object of codes.
inline FakeAnswer detail(int status, Json body)
{
    return FakeAnswer::json(Json::object({{"detail", std::move(body)}}), status);
}

// A 422 naming the field at fault.
inline FakeAnswer fieldError(const std::string& field, const std::string& message)
{
    return FakeAnswer::json(Json::object({{"detail", Json::object({{"field", field}, {"message", message}})}}), 422);
}

// The whole text as a 64-bit integer, or none (empty, a sign only, trailing characters, out of range).
inline std::optional<std::int64_t> integer(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A path segment as a record id: digits only, no sign.
inline std::optional<std::int64_t> idOf(const std::string& segment)
{
    if (segment.empty() || segment.front() == '-')
        return std::nullopt;
    return integer(segment);
}

// The field, or null when it is missing.
inline Json field(const Json& rec, const char* key)
{
    const auto it = rec.find(key);
    return it != rec.end() ? *it : Json(nullptr);
}

inline bool present(const Json& rec, const char* key)
{
    const auto it = rec.find(key);
    return it != rec.end() && !it->is_null();
}

inline std::string text(const Json& rec, const char* key)
{
    const auto it = rec.find(key);
    return it != rec.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline double number(const Json& rec, const char* key, double fallback)
{
    const auto it = rec.find(key);
    return it != rec.end() && it->is_number() ? it->get<double>() : fallback;
}

// The file name extension of a stored picture of this media type.
inline std::string extensionOf(const std::string& contentType)
{
    if (contentType == "image/png")
        return "png";
    if (contentType == "image/webp")
        return "webp";
    return "jpg";
}

// Money rounded to whole cents.
inline double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

} // namespace wb::test::replies
