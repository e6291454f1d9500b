/*
 * Checks the lenient readers, which give an empty result when a value is absent, of the wrong kind
 * or out of range, and the strict `jsonread` readers, which throw `TypeError` in those cases
 * instead. `answer` wraps each literal as member `v` of a parsed object. Table-driven cases then
 * run every literal through several readers and compare each reading with the expected one. The
 * third test holds the forms that read a value in hand, the forms that read under a key and the
 * strict readers to the same ranges.
 */
#include "models/json_read.h"

#include "models/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace wb {
namespace json_read_test {

// Builds the text `{"v": <value>}` and reads it with `parseJson`, so every case goes through the
// same parser as outside text; a literal that is no JSON gives a discarded value.
Json answer(const std::string& value)
{
    return parseJson("{\"v\": " + value + "}");
}

TEST(LenientReaders, IntegersAreReadOnlyWhenTheyFit)
{
    struct Case
    {
        const char* value;
        // An empty optional means `integerOf` must find no integer.
        std::optional<std::int64_t> expected;
    };
    // "7.0" and "7e0" count because the value is whole and fits. "-9223372036854775808.0" fits
    // because -2^63 is exactly a double, but "9223372036854775808.0" is 2^63, one past the largest
    // `int64_t`, and is refused like its integer spelling.
    const Case cases[] = {
        {"7", 7},
        {"-7", -7},
        {"7.0", 7},
        {"7e0", 7},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775808.0", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1.5", std::nullopt},
        {"-0.5", std::nullopt},
        {"\"7\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[7]", std::nullopt},
        {"{\"v\": 7}", std::nullopt},
    };
    for (const Case& c : cases) {
        const Json object = answer(c.value);
        // Stops at a literal that did not parse, since every reading of a discarded value would be
        // empty and the case would test nothing.
        ASSERT_FALSE(object.is_discarded()) << c.value;
        EXPECT_EQ(integerOf(object, "v"), c.expected) << c.value;
    }
    // A missing key, an array, or a bare number in place of an object each give none rather than
    // throwing.
    EXPECT_EQ(integerOf(answer("7"), "missing"), std::nullopt);
    EXPECT_EQ(integerOf(Json::array({7}), "v"), std::nullopt);
    EXPECT_EQ(integerOf(Json(7), "v"), std::nullopt);
    // A value built in code may hold what no text can.
    EXPECT_EQ(integerOf(Json{{"v", std::numeric_limits<double>::infinity()}}, "v"), std::nullopt);
    EXPECT_EQ(integerOf(Json{{"v", std::numeric_limits<double>::quiet_NaN()}}, "v"), std::nullopt);
}

TEST(LenientReaders, NumbersTextsListsAndObjectsByKind)
{
    struct Case
    {
        const char* value;
        std::optional<double> number;
        // Empty for every non-string, so `textOf` never turns a number or a flag into text.
        const char* text;
        bool list;
        bool object;
        // Only the literal `true` sets the flag; `false`, `null` and the string "7" read as false.
        bool flag;
    };
    // `numberOf` takes any finite number as a double, including integers past 64-bit signed range
    // such as 2^63.
    const Case cases[] = {
        {"1e300", 1e300, "", false, false, false},
        {"-1e300", -1e300, "", false, false, false},
        {"9223372036854775808", 9223372036854775808.0, "", false, false, false},
        {"9223372036854775807", 9223372036854775807.0, "", false, false, false},
        {"-9223372036854775808", -9223372036854775808.0, "", false, false, false},
        {"1.5", 1.5, "", false, false, false},
        {"\"7\"", std::nullopt, "7", false, false, false},
        {"true", std::nullopt, "", false, false, true},
        {"false", std::nullopt, "", false, false, false},
        {"null", std::nullopt, "", false, false, false},
        {"[1, 2]", std::nullopt, "", true, false, false},
        {"{\"a\": 1}", std::nullopt, "", false, true, false},
    };
    for (const Case& c : cases) {
        const Json object = answer(c.value);
        ASSERT_FALSE(object.is_discarded()) << c.value;
        EXPECT_EQ(numberOf(object, "v"), c.number) << c.value;
        EXPECT_EQ(textOf(object, "v"), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(isTrue(object, "v"), c.flag) << c.value;
        // `listOf` and `objectOf` always return an array or an object, an empty one when the value
        // has another kind, so emptiness shows whether the real value came back.
        const Json& list = listOf(object, "v");
        EXPECT_TRUE(list.is_array()) << c.value;
        EXPECT_EQ(list.empty(), !c.list) << c.value;
        const Json& inner = objectOf(object, "v");
        EXPECT_TRUE(inner.is_object()) << c.value;
        EXPECT_EQ(inner.empty(), !c.object) << c.value;
    }
    // An infinity built in code is no number for `numberOf`; `listOf` on an array and `objectOf`
    // on a string, neither holding the key, still give their empty kinds.
    EXPECT_EQ(numberOf(Json{{"v", std::numeric_limits<double>::infinity()}}, "v"), std::nullopt);
    EXPECT_TRUE(listOf(Json::array(), "v").is_array());
    EXPECT_TRUE(objectOf(Json("text"), "v").is_object());
}

// The one rule per kind, for a value in hand and under a key alike, and the strict readers' agreement with it:
// where the lenient reading is missing for a number, the strict one throws rather than casting.
TEST(LenientReaders, ValuesInHandAndStrictReadersFollowTheSameRanges)
{
    struct Case
    {
        const char* value;
        std::optional<std::int64_t> integer;
        std::optional<double> number;
        const char* text;
        // What `writtenText` gives for any kind: strings without quotes, numbers as they are
        // written back, e.g. "12.0" keeps its fraction and "1e300" becomes "1e+300".
        const char* written;
    };
    const Case cases[] = {
        {"12", 12, 12.0, "", "12"},
        {"-12", -12, -12.0, "", "-12"},
        {"12.0", 12, 12.0, "", "12.0"},
        {"12.5", std::nullopt, 12.5, "", "12.5"},
        {"1e300", std::nullopt, 1e300, "", "1e+300"},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807.0, "",
         "9223372036854775807"},
        {"9223372036854775808", std::nullopt, 9223372036854775808.0, "", "9223372036854775808"},
        {"18446744073709551615", std::nullopt, 18446744073709551615.0, "", "18446744073709551615"},
        {"-1e19", std::nullopt, -1e19, "", "-1e+19"},
        {"\"12\"", std::nullopt, std::nullopt, "12", "12"},
        {"\"\"", std::nullopt, std::nullopt, "", ""},
        {"true", std::nullopt, std::nullopt, "", "true"},
        {"null", std::nullopt, std::nullopt, "", "null"},
        {"[12]", std::nullopt, std::nullopt, "", "[12]"},
    };
    for (const Case& c : cases) {
        const Json object = answer(c.value);
        ASSERT_FALSE(object.is_discarded()) << c.value;
        const Json& value = object.at("v");
        EXPECT_EQ(integerValue(value), c.integer) << c.value;
        EXPECT_EQ(integerOf(object, "v"), c.integer) << c.value;
        EXPECT_EQ(numberValue(value), c.number) << c.value;
        EXPECT_EQ(numberOf(object, "v"), c.number) << c.value;
        EXPECT_EQ(textValue(value), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(textOf(object, "v"), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(writtenText(value), QString::fromUtf8(c.written)) << c.value;

        // The strict readers: an absent or null value is none, an integer out of range throws rather than wraps.
        if (value.is_null()) {
            EXPECT_EQ(jsonread::optInt(object, "v"), std::nullopt);
            EXPECT_EQ(jsonread::optReal(object, "v"), std::nullopt);
        } else if (value.is_number_integer()) {
            if (c.integer) {
                EXPECT_EQ(jsonread::optInt(object, "v"), c.integer) << c.value;
            } else {
                EXPECT_THROW(jsonread::optInt(object, "v"), TypeError) << c.value;
            }
        } else {
            EXPECT_THROW(jsonread::optInt(object, "v"), TypeError) << c.value;
        }
        // `optReal` agrees with the lenient number wherever one exists; strings, flags and arrays
        // throw, and null was handled above.
        if (c.number) {
            EXPECT_EQ(jsonread::optReal(object, "v"), c.number) << c.value;
        } else if (!value.is_null()) {
            EXPECT_THROW(jsonread::optReal(object, "v"), TypeError) << c.value;
        }
    }
}

// `optTruncated` cuts the fraction toward zero, so 7.9 gives 7 and -7.9 gives -7. 9.2e18 lies
// below 2^63 (about 9.223e18) and fits, while 2^63 and 1e300 throw.
TEST(StrictReaders, TruncatedNumbersCutFractionsButNeverCastOutOfRange)
{
    struct Case
    {
        const char* value;
        std::optional<std::int64_t> expected; // none: throws
    };
    const Case cases[] = {
        {"7", 7},
        {"7.9", 7},
        {"-7.9", -7},
        {"9.2e18", 9200000000000000000},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"\"7\"", std::nullopt},
        {"false", std::nullopt},
    };
    for (const Case& c : cases) {
        const Json object = answer(c.value);
        if (c.expected) {
            EXPECT_EQ(jsonread::optTruncated(object, "v"), c.expected) << c.value;
        } else {
            EXPECT_THROW(jsonread::optTruncated(object, "v"), TypeError) << c.value;
        }
    }
    // Null is none, while a NaN or an infinity built in code throws rather than being cast.
    EXPECT_EQ(jsonread::optTruncated(answer("null"), "v"), std::nullopt);
    EXPECT_THROW(jsonread::optTruncated(Json{{"v", std::numeric_limits<double>::quiet_NaN()}}, "v"), TypeError);
    EXPECT_THROW(jsonread::optReal(Json{{"v", std::numeric_limits<double>::infinity()}}, "v"), TypeError);
}

} // namespace json_read_test
} // namespace wb
