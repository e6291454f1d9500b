#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace wb {

// The wire needs both preserved key order and a distinction between integers and reals.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// Compact JSON text: no spaces between tokens.
inline std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace wb

namespace wb {

inline Json toJsonValue(const QString& s) { return s.toStdString(); }
template <typename T> Json toJsonValue(const T& v) { return v; }
template <typename T> Json orNull(const std::optional<T>& v)
{
    return v ? toJsonValue(*v) : Json(nullptr);
}

} // namespace wb
