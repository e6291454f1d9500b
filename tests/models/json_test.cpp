#include "models/json.h"

#include <gtest/gtest.h>

#include <string>

namespace wb {
namespace json_test {

std::string nested(int levels, char open = '[', char close = ']')
{
    return std::string(levels, open) + std::string(levels, close);
}

TEST(ParseJson, RefusesNestingBeyondTheLimit)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {nested(kMaxJsonDepth), true},
        {nested(kMaxJsonDepth + 1), false},
        {nested(60000), false},
        {"{\"a\":" + nested(kMaxJsonDepth - 1) + "}", true},
        {"{\"a\":" + nested(kMaxJsonDepth) + "}", false},
        // Brackets inside strings, also after an escaped quote, are text.
        {"[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", true},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const Json parsed = parseJson(c.text);
        EXPECT_EQ(!parsed.is_discarded(), c.accepted) << c.text.substr(0, 80);
    }
}

TEST(ParseJson, KeepsKeyOrderAndNumberKinds)
{
    const Json parsed = parseJson(R"({"b":1,"a":2.5})");
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed.begin().key(), "b");
    EXPECT_TRUE(parsed["b"].is_number_integer());
    EXPECT_TRUE(parsed["a"].is_number_float());
}

} // namespace json_test
} // namespace wb
