#pragma once

#include "models/instant.h"
#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>

// Strict readers for JSON objects from outside. An absent key and a null value are alike; a value of another
// kind than asked throws TypeError, a time text that does not parse throws FormatError. A number the asked form
// cannot hold (beyond 64 bits, infinite) throws TypeError as well; the range checks are the lenient readers'.
namespace wb::jsonread {

const Json* field(const Json& obj, const char* key);
void requireObject(const Json& obj, const char* what);

QString text(const Json& obj, const char* key);
std::optional<QString> optText(const Json& obj, const char* key);
// An integer written without fraction or exponent.
std::optional<std::int64_t> optInt(const Json& obj, const char* key);
// Any number, truncated toward zero.
std::optional<std::int64_t> optTruncated(const Json& obj, const char* key);
double real(const Json& obj, const char* key);
std::optional<double> optReal(const Json& obj, const char* key);
// Times from the server: "Z" is appended when missing, then read as UTC.
Instant time(const Json& obj, const char* key);
std::optional<Instant> optTime(const Json& obj, const char* key);

} // namespace wb::jsonread

namespace wb {

// Lenient readings of one value already in hand (a list's element, a member found by other means), by the same
// rules as the keyed readers below.
std::optional<std::int64_t> integerValue(const Json& value);
std::optional<double> numberValue(const Json& value);
QString textValue(const Json& value);
// A value as it came, for fields shown whatever their kind (a count, a document's number): a text unchanged,
// anything else as JSON writes it.
QString writtenText(const Json& value);

// Lenient readers for answers a screen shows or acts on: an absent key, null, a value of another kind or an object
// that is no object reads as missing (the empty text, false, an empty list or object, none); nothing throws.
// A text is only a text: a number under a text key is missing, and a text under a number key is no number.
QString textOf(const Json& object, const char* key);
bool isTrue(const Json& object, const char* key);
// A whole number that fits a 64-bit integer, written with or without a fraction or exponent (7, 7.0, 7e0);
// 1.5, 1e300 or 2^63 are missing rather than cut or wrapped.
std::optional<std::int64_t> integerOf(const Json& object, const char* key);
// Any finite number.
std::optional<double> numberOf(const Json& object, const char* key);
// Absent, null, or a value `holds` accepts: how an optional member's kind is checked.
template <typename Holds> bool absentOr(const Json& object, const char* key, Holds holds)
{
    const Json* value = jsonread::field(object, key);
    return !value || holds(*value);
}
// The list or the object under the key; an empty one for anything else.
const Json& listOf(const Json& object, const char* key);
const Json& objectOf(const Json& object, const char* key);

} // namespace wb
