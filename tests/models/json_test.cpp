#include "models/json.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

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

TEST(ParseJson, NumbersBeyondADoubleReadAsInfiniteInsteadOfFailingTheText)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string literal;
        double value;
    };
    const Case cases[] = {
        {"1e309", inf},
        {"-1e309", -inf},
        {"1.5E+400", inf},
        {"1e5000", inf}, // beyond long double as well
        {"-12.5e999999999999999999", -inf},
        {std::string(400, '9'), inf}, // an integer far beyond 64 bits
        {"1e-400", 0.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"0.1", 0.1},
        {"2.5", 2.5},
        {"-0.000123", -0.000123},
    };
    for (const Case& c : cases) {
        const Json parsed = parseJson("{\"before\":\"1e309\",\"x\":" + c.literal + ",\"after\":[2]}");
        ASSERT_TRUE(parsed.is_object()) << c.literal;
        EXPECT_EQ(parsed["x"].get<double>(), c.value) << c.literal;
        EXPECT_EQ(parsed["before"], "1e309") << "text that looks like a number stays text";
        EXPECT_EQ(parsed["after"], Json::array({2})) << c.literal;
    }
    // The depth limit still holds beside such a number.
    EXPECT_TRUE(parseJson("[1e5000," + nested(kMaxJsonDepth + 1) + "]").is_discarded());
    EXPECT_TRUE(parseJson("[1e5000,]").is_discarded()) << "a text that is no JSON stays refused";
}

// The kind of every value, in text order: two readings agree only when their kinds do too (an unsigned 5 and a
// signed 5 write the same way).
std::string kinds(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::object: {
        std::string out = "{";
        for (const auto& [key, value] : j.items())
            out += key + ":" + kinds(value) + ",";
        return out + "}";
    }
    case Json::value_t::array: {
        std::string out = "[";
        for (const Json& item : j)
            out += kinds(item) + ",";
        return out + "]";
    }
    default:
        return j.type_name() + std::string(j.is_number_unsigned() ? "+" : j.is_number_integer() ? "-" : "");
    }
}

TEST(ParseJson, ReadsEveryTextAsTheEventReaderDoes)
{
    std::string manyKeys = "{";
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    manyKeys += "\"k7\":\"again\",\"k39\":null}";
    const std::string texts[] = {
        // Equal keys: the last value at the first place, in a small object and in one large enough for an index.
        R"({"a":1,"b":2,"a":{"c":3}})",
        manyKeys,
        // Integers of both signs and sizes, and the edges of 64 bits.
        "[0,7,-7,9223372036854775807,9223372036854775808,18446744073709551615,-9223372036854775808]",
        "[18446744073709551616,-9223372036854775809,123456789012345678901234567890]",
        // Reals: ordinary, exponents, the edges of a double and beyond them.
        "[0.1,2.5,-0.000123,1E2,1e-2,0.0,-0.0,1.7976931348623157e308,2.2250738585072014e-308,4.9e-324]",
        "[1e309,-1e309,1e-400,-1e-400,1e5000]",
        // Texts: escapes, a character beyond the basic plane, a zero character, text that is not ASCII.
        R"(["\"\\\/\b\f\n\r\t","\u00e9\u4e2d","\ud83d\ude00","\u0000","Дом 時間"])",
        "\xEF\xBB\xBF{\"bom\":true}",
        " \t\r\n{ \"a\" : [ 1 , true , false , null ] } \n",
        "5",
        "\"top\"",
        "null",
        "[]",
        "{}",
        // Refused by both.
        R"(["\ud800"])",
        R"(["\udc00x"])",
        "[\"\xFF\"]",
        "[\"\xC0\xAF\"]",
        "[\"a\x01\"]",
        "[01]",
        "[1.]",
        "[.5]",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\"}",
        "[tru]",
        "[nul]",
        "{} x",
        std::string("{}\0", 3),
        "",
        "  ",
        "[\"unterminated]",
        "{\"a\":1",
        nested(kMaxJsonDepth),
        nested(kMaxJsonDepth + 1),
    };
    for (const std::string& text : texts) {
        const Json fast = parseJson(text);
        const Json events = parseJsonByEvents(text);
        ASSERT_EQ(fast.is_discarded(), events.is_discarded()) << text.substr(0, 80);
        if (fast.is_discarded())
            continue;
        EXPECT_EQ(compact(fast), compact(events)) << text.substr(0, 80);
        EXPECT_EQ(kinds(fast), kinds(events)) << text.substr(0, 80);
    }
    // The one literal whose kind may differ: -0 is the integer zero in both readings, signed in one of them.
    EXPECT_EQ(parseJson("[-0]"), parseJsonByEvents("[-0]"));
    EXPECT_TRUE(parseJson("-0").is_number_integer());
    // Other depth limits are kept the same way, down to none at all.
    for (const int limit : {0, 1, 2}) {
        for (const std::string& text : {std::string("5"), nested(1), nested(2), nested(3)}) {
            EXPECT_EQ(parseJson(text, limit).is_discarded(), parseJsonByEvents(text, limit).is_discarded())
                << text << " within " << limit;
        }
    }
    EXPECT_TRUE(parseJson("[]", 0).is_discarded());
    EXPECT_FALSE(parseJson(nested(2), 2).is_discarded());
    EXPECT_EQ(compact(parseJson(R"({"a":1,"b":2,"a":{"c":3}})")), R"({"a":{"c":3},"b":2})");
    const Json many = parseJson(manyKeys);
    EXPECT_EQ(many.size(), 40u);
    EXPECT_EQ(many["k7"], "again");
    EXPECT_TRUE(many["k39"].is_null());
    EXPECT_EQ(std::next(many.begin(), 7).key(), "k7") << "an equal key keeps the first one's place";
}

struct Collected
{
    std::vector<std::string> events;
    JsonMembers members()
    {
        return {
            [this](const std::string& key, std::size_t count) {
                events.push_back("list " + key + " " + std::to_string(count));
            },
            [this](const std::string& key, Json&& item) { events.push_back(key + ": " + compact(item)); },
            [this](const std::string& key, Json&& value) { events.push_back(key + " = " + compact(value)); },
        };
    }
};

TEST(StreamJsonMembers, HandsOutListElementsAndOtherMembersInTextOrder)
{
    Collected c;
    const auto end = streamJsonMembers(
        R"({"tasks":[{"a":[1,{"b":2}]},3,[]],"server_time":"t","meta":{"k":[null]},"empty":[],"tasks":[true]})",
        c.members());
    EXPECT_EQ(end, JsonStreamEnd::complete);
    // The length of each list comes ahead of its elements.
    const std::vector<std::string> expected = {
        "list tasks 3",        R"(tasks: {"a":[1,{"b":2}]})", "tasks: 3",     "tasks: []",
        "server_time = \"t\"", R"(meta = {"k":[null]})",      "list empty 0", "list tasks 1",
        "tasks: true",
    };
    EXPECT_EQ(c.events, expected);
}

TEST(StreamJsonMembers, RefusesWhatParseJsonRefuses)
{
    struct Case
    {
        std::string text;
        JsonStreamEnd end;
    };
    const Case cases[] = {
        {"[1,2]", JsonStreamEnd::notObject},
        {"\"text\"", JsonStreamEnd::notObject},
        {"{\"tasks\":[" + nested(kMaxJsonDepth - 2) + "]}", JsonStreamEnd::complete},
        {"{\"tasks\":[" + nested(kMaxJsonDepth - 1) + "]}", JsonStreamEnd::tooDeep},
        {"{\"tasks\":[{}", JsonStreamEnd::notJson},
        {"{} trailing", JsonStreamEnd::notJson},
        {"", JsonStreamEnd::notJson},
    };
    for (const Case& c : cases) {
        Collected collected;
        EXPECT_EQ(streamJsonMembers(c.text, collected.members()), c.end) << c.text.substr(0, 80);
    }
}

TEST(StreamJsonMembers, ANumberBeyondLongDoubleStartsTheListsAgain)
{
    Collected c;
    const auto end = streamJsonMembers(R"({"tasks":[{"n":1},{"n":1e5000},{"n":2}],"x":-1e99999})", c.members());
    EXPECT_EQ(end, JsonStreamEnd::complete);
    // The first reading stops at the literal; the second one starts the list afresh and reads it to the end.
    ASSERT_GE(c.events.size(), 5u);
    const std::vector<std::string> tail(c.events.end() - 5, c.events.end());
    // That reading does not know a list's length ahead.
    const std::vector<std::string> expected = {"list tasks 0", R"(tasks: {"n":1})", R"(tasks: {"n":null})",
                                               R"(tasks: {"n":2})", "x = null"};
    EXPECT_EQ(tail, expected) << "infinite numbers are written as null";
}

TEST(StreamJsonMembers, ElementsNotWantedAreReadPastUnbuiltInEitherReading)
{
    const std::string body =
        R"({"users":[{"id":1},{"id":2,"deep":[[{"x":"]}"}]]},3,"four",[5],{"id":6}],"total":6,"tags":["a","b","c"],)"
        R"("users":[{"id":7},{"id":8}]})";
    // The fast reading, and the event reading that takes a text starting with a byte order mark.
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body}) {
        SCOPED_TRACE(text.size());
        Collected c;
        std::vector<std::string> asked;
        JsonMembers members = c.members();
        members.wantsItem = [&](const std::string& key, std::size_t index) {
            asked.push_back(key + " " + std::to_string(index));
            return key != "users" || index < 2;
        };
        EXPECT_EQ(streamJsonMembers(text, members), JsonStreamEnd::complete);
        const std::vector<std::string> expected = {
            R"(users: {"id":1})", R"(users: {"id":2,"deep":[[{"x":"]}"}]]})",
            "total = 6",          "tags: \"a\"",
            "tags: \"b\"",        "tags: \"c\"",
            R"(users: {"id":7})", R"(users: {"id":8})",
        };
        std::vector<std::string> items;
        for (const std::string& e : c.events)
            if (e.rfind("list ", 0) != 0)
                items.push_back(e);
        EXPECT_EQ(items, expected);
        // Each list counts its elements from the start.
        const std::vector<std::string> order = {"users 0", "users 1", "users 2", "users 3", "users 4", "users 5",
                                                "tags 0",  "tags 1",  "tags 2",  "users 0", "users 1"};
        EXPECT_EQ(asked, order);
    }
}

TEST(StreamJsonMembers, AnElementReadPastStillObeysTheDepthLimitAndTheSyntax)
{
    const auto nothingWanted = [](const std::string&, std::size_t) { return false; };
    const struct
    {
        std::string text;
        JsonStreamEnd end;
    } cases[] = {
        {"{\"users\":[" + nested(kMaxJsonDepth - 2) + "]}", JsonStreamEnd::complete},
        {"{\"users\":[" + nested(kMaxJsonDepth - 1) + "]}", JsonStreamEnd::tooDeep},
        {"{\"users\":[{\"a\":}]}", JsonStreamEnd::notJson},
    };
    for (const auto& k : cases) {
        for (const std::string& text : {k.text, "\xEF\xBB\xBF" + k.text}) {
            Collected c;
            JsonMembers members = c.members();
            members.wantsItem = nothingWanted;
            EXPECT_EQ(streamJsonMembers(text, members), k.end) << text.substr(0, 40);
        }
    }
}

} // namespace json_test
} // namespace wb
