#pragma once

#include "models/instant.h"
#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>

// Strict readers for JSON objects from outside. An absent key and a null value are alike; a value of another
// kind than asked throws TypeError, a time text that does not parse throws FormatError.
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

// Lenient readers for what a screen only shows: an absent key, null, a value of another kind or an object that is
// no object reads as the empty text or as false; nothing throws.
QString textOf(const Json& object, const char* key);
bool isTrue(const Json& object, const char* key);

} // namespace wb
