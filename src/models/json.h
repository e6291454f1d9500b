#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace wb {

// The wire needs both preserved key order and a distinction between integers and reals.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& s)
{
    return s.toStdString();
}
inline QString fromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

// Outside JSON nested deeper than this is refused: copying or comparing such a value recurses once per level.
inline constexpr int kMaxJsonDepth = 64;

// Nesting depth of a JSON text, counted without parsing (brackets inside strings do not count); stops counting
// once `limit` is passed.
int jsonDepth(std::string_view text, int limit = kMaxJsonDepth);

// Parses outside JSON text; a text that is not JSON or is nested deeper than `maxDepth` gives a discarded value
// (`is_discarded()`), never an exception.
Json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// Compact JSON text: no spaces between tokens.
inline std::string compact(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace wb

namespace wb {

inline Json toJsonValue(const QString& s)
{
    return s.toStdString();
}
template <typename T> Json toJsonValue(const T& v)
{
    return v;
}
template <typename T> Json orNull(const std::optional<T>& v)
{
    return v ? toJsonValue(*v) : Json(nullptr);
}

} // namespace wb
