#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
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
// (`is_discarded()`), never an exception. A number literal beyond the range of a double (1e309) does not fail
// the text: it reads as an infinite number, which every record reader refuses, so only the value holding it is
// lost.
Json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// The same reading by nlohmann's event parser alone. parseJson reads most texts with a faster parser and hands
// this one what that parser refuses; it is kept apart so that the two readings can be compared.
Json parseJsonByEvents(std::string_view text, int maxDepth = kMaxJsonDepth);

// How a streamed read ended.
enum class JsonStreamEnd
{
    complete,
    notJson,
    tooDeep,
    notObject,
};

// The members of an answer whose top level is an object, handed out one at a time so that a large answer is
// never built as one value: `onList(key, count)` starts a member that is a list (`count` is its length when the
// reader knows it before the elements, else 0) and `onItem(key, item)` receives each of its elements; `onValue(key,
// value)` receives a member of any other kind. Everything a key received before its onList counts no more (a text can
// be read a second time from the start, and the last of two equal keys wins, as in parseJson).
struct JsonMembers
{
    std::function<void(const std::string& key, std::size_t count)> onList;
    std::function<void(const std::string& key, Json&& item)> onItem;
    std::function<void(const std::string& key, Json&& value)> onValue;
    // When given, asked before each element of a list (`index` counts from 0 in each list): an element it refuses
    // is read past without being built, so a reader that needs a few elements of a huge list pays for those alone.
    std::function<bool(const std::string& key, std::size_t index)> wantsItem = {};
};

// Reads `text` as parseJson does (the same depth limit, the same numbers) and hands its members out as they
// complete. What was handed out before a failure stays handed out; the caller decides what to keep.
JsonStreamEnd streamJsonMembers(std::string_view text, const JsonMembers& members, int maxDepth = kMaxJsonDepth);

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
