#include "models/json.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <simdjson.h>

namespace wb {

int jsonDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

namespace {

// The lexer of this type reads fractions and exponents as long double, so a literal like 1e309 reaches the
// reader as a finite value instead of failing the whole text; the reader then turns it into a double.
using WideJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, long double>;

// nlohmann's id of "number overflow".
constexpr int kNumberOverflow = 406;

double toDouble(long double wide, const std::string& literal)
{
    if (!(std::fabs(wide) <= static_cast<long double>(std::numeric_limits<double>::max())))
        return wide > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    // Read once more straight to double: rounding twice (to long double, then to double) can be one unit off.
    double d = 0;
    const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
    if (ec == std::errc() && end == literal.data() + literal.size())
        return d;
    return static_cast<double>(wide);
}

// The power of ten of a number literal's leading digit (1e5 and 100000 give 5), saturating; a zero gives a large
// negative value.
std::int64_t decimalExponent(std::string_view literal)
{
    constexpr std::int64_t kCap = 1'000'000'000;
    std::size_t i = literal.empty() || literal[0] != '-' ? 0 : 1;
    std::int64_t intDigits = 0;
    bool leading = true;
    for (; i < literal.size() && std::isdigit(static_cast<unsigned char>(literal[i])); ++i) {
        if (leading && literal[i] == '0')
            continue;
        leading = false;
        intDigits = std::min(intDigits + 1, kCap);
    }
    std::int64_t magnitude = intDigits - 1;
    if (i < literal.size() && literal[i] == '.') {
        std::int64_t zeros = 0;
        bool nonZero = false;
        for (++i; i < literal.size() && std::isdigit(static_cast<unsigned char>(literal[i])); ++i) {
            if (!nonZero && intDigits == 0) {
                if (literal[i] == '0')
                    zeros = std::min(zeros + 1, kCap);
                else
                    nonZero = true;
            }
        }
        if (intDigits == 0)
            magnitude = nonZero ? -(zeros + 1) : -kCap;
    } else if (intDigits == 0) {
        magnitude = -kCap;
    }
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-'))
            negative = literal[i++] == '-';
        std::int64_t exponent = 0;
        for (; i < literal.size() && std::isdigit(static_cast<unsigned char>(literal[i])); ++i)
            exponent = std::min(exponent * 10 + (literal[i] - '0'), kCap);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

bool numberChar(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Even long double overflows somewhere (1e5000). Such literals are written as 1e400, which still reads as
// infinite, so the second reading of the text ends as the first would have for a smaller literal.
std::string tameHugeNumbers(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i + 1;
            while (end < text.size() && numberChar(text[end]))
                ++end;
            const std::string_view literal = text.substr(i, end - i);
            if (decimalExponent(literal) >= 400)
                out += c == '-' ? "-1e400" : "1e400";
            else
                out += literal;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Builds JSON values from the parser's events. Without members it builds the whole text as one value; with
// members the top-level object and its lists are never built, only their elements and the other members.
class Reader
{
public:
    Reader(int maxDepth, const JsonMembers* members) : m_maxDepth(maxDepth), m_members(members) {}

    Json root = Json(Json::value_t::discarded);
    JsonStreamEnd end = JsonStreamEnd::complete;
    bool overflow = false;

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool b) { return scalar(Json(b)); }
    bool number_integer(std::int64_t v) { return scalar(Json(v)); }
    bool number_unsigned(std::uint64_t v) { return scalar(Json(v)); }
    bool number_float(long double v, const std::string& literal) { return scalar(Json(toDouble(v, literal))); }
    bool string(std::string& s) { return scalar(Json(std::move(s))); }
    // The JSON lexer never produces binary values.
    bool binary(WideJson::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k)
    {
        if (m_skipping)
            return true;
        if (m_stack.empty())
            m_key = std::move(k);
        else
            m_slot = &(*m_stack.back())[std::move(k)];
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const WideJson::exception& e)
    {
        overflow = e.id == kNumberOverflow;
        end = JsonStreamEnd::notJson;
        return false;
    }

private:
    // Whether the element starting now, at the level of a top-level list's elements, is one to build; one that is
    // not is read past until the level falls back below it.
    bool startsSkipped()
    {
        if (!m_members || !m_members->wantsItem || !m_stack.empty() || m_level != 2)
            return false;
        return !m_members->wantsItem(m_key, m_itemIndex++);
    }

    bool scalar(Json&& v)
    {
        if (m_skipping)
            return true;
        if (m_members && m_stack.empty() && m_level == 2 && startsSkipped())
            return true;
        if (!m_stack.empty()) {
            place(std::move(v));
            return true;
        }
        return finished(std::move(v));
    }

    void place(Json&& v)
    {
        Json& parent = *m_stack.back();
        if (parent.is_array())
            parent.push_back(std::move(v));
        else
            *m_slot = std::move(v);
    }

    bool open(bool object)
    {
        const bool element = m_stack.empty() && m_level == 2;
        if (++m_level > m_maxDepth) {
            end = JsonStreamEnd::tooDeep;
            return false;
        }
        if (m_skipping)
            return true;
        if (m_stack.empty() && m_members) {
            if (m_level == 1) {
                if (object)
                    return true; // the top level itself is never built
                end = JsonStreamEnd::notObject;
                return false;
            }
            if (m_level == 2 && !object) {
                m_itemIndex = 0;
                m_members->onList(m_key, 0);
                return true;
            }
        }
        if (element && m_members && m_members->wantsItem) {
            --m_level;
            const bool skipped = startsSkipped();
            ++m_level;
            if (skipped) {
                m_skipping = true;
                m_skipLevel = m_level;
                return true;
            }
        }
        Json container = object ? Json::object() : Json::array();
        if (m_stack.empty()) {
            m_top = std::move(container);
            m_stack.push_back(&m_top);
            return true;
        }
        Json& parent = *m_stack.back();
        Json* child = nullptr;
        if (parent.is_array()) {
            parent.push_back(std::move(container));
            child = &parent.back();
        } else {
            *m_slot = std::move(container);
            child = m_slot;
        }
        m_stack.push_back(child);
        return true;
    }

    bool close()
    {
        --m_level;
        if (m_skipping) {
            if (m_level < m_skipLevel)
                m_skipping = false;
            return true;
        }
        if (m_stack.empty())
            return true; // the end of the top level or of one of its lists
        m_stack.pop_back();
        if (m_stack.empty())
            return finished(std::move(m_top));
        return true;
    }

    // A value complete at the level where nothing is being built.
    bool finished(Json&& v)
    {
        if (!m_members) {
            root = std::move(v);
            return true;
        }
        switch (m_level) {
        case 0:
            end = JsonStreamEnd::notObject;
            return false;
        case 1:
            m_members->onValue(m_key, std::move(v));
            return true;
        default:
            m_members->onItem(m_key, std::move(v));
            return true;
        }
    }

    int m_maxDepth;
    const JsonMembers* m_members;
    int m_level = 0;
    // Reading past an element that is not wanted, which opened at m_skipLevel.
    bool m_skipping = false;
    int m_skipLevel = 0;
    std::size_t m_itemIndex = 0;
    std::vector<Json*> m_stack;
    Json m_top;
    Json* m_slot = nullptr;
    std::string m_key;
};

bool readInto(std::string_view text, Reader& reader)
{
    return WideJson::sax_parse(text.data(), text.data() + text.size(), &reader);
}

// simdjson reads a text several times faster than the event parser and tells each container's size before its
// values are built, so every list and object is allocated once. It refuses what the event parser refuses, and
// more: a number beyond its range (which the event parser reads as infinite) or a byte order mark. Whatever it
// refuses is read again by the event parser, which decides; what it accepts reads to the same values.
class FastText
{
public:
    FastText(std::string_view text, int maxDepth)
    {
        // Its depth limit counts levels as the event reader does: `maxDepth` levels pass, one more does not. It
        // has no limit of none at all: with that, every text goes to the event reader.
        m_ok = maxDepth >= 1 &&
               m_parser.allocate(text.size(), static_cast<std::size_t>(maxDepth)) == simdjson::SUCCESS &&
               m_parser.parse(text.data(), text.size()).get(m_root) == simdjson::SUCCESS;
    }

    bool ok() const { return m_ok; }
    simdjson::dom::element root() const { return m_root; }

private:
    simdjson::dom::parser m_parser;
    simdjson::dom::element m_root;
    bool m_ok = false;
};

// Texts up to this size are streamed from simdjson's reading.
constexpr std::size_t kFastStreamLimit = 16 * 1024 * 1024;

// Objects up to this size find an earlier equal key by looking through their members; larger ones keep an index.
constexpr std::size_t kScannedObject = 16;

Json build(simdjson::dom::element e);

Json buildObject(simdjson::dom::object object)
{
    Json out(Json::value_t::object);
    Json::object_t& members = *out.get_ptr<Json::object_t*>();
    const std::size_t size = object.size();
    members.reserve(size);
    // As the event reader does, the last of two equal keys gives the value, kept at the first one's place.
    std::unordered_map<std::string_view, std::size_t> index;
    if (size > kScannedObject)
        index.reserve(size);
    for (const simdjson::dom::key_value_pair member : object) {
        Json value = build(member.value);
        if (size > kScannedObject) {
            const auto [at, added] = index.try_emplace(member.key, members.size());
            if (!added) {
                (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(value);
                continue;
            }
        } else {
            const auto same =
                std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == member.key; });
            if (same != members.end()) {
                same->second = std::move(value);
                continue;
            }
        }
        members.emplace_back(std::string(member.key), std::move(value));
    }
    return out;
}

Json build(simdjson::dom::element e)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        Json out(Json::value_t::array);
        Json::array_t& items = *out.get_ptr<Json::array_t*>();
        const simdjson::dom::array list = e.get_array().value_unsafe();
        items.reserve(list.size());
        for (const simdjson::dom::element item : list)
            items.push_back(build(item));
        return out;
    }
    case element_type::OBJECT:
        return buildObject(e.get_object().value_unsafe());
    case element_type::STRING:
        return Json(std::string(e.get_string().value_unsafe()));
    case element_type::INT64: {
        // The event parser keeps a literal without a minus sign as unsigned.
        const std::int64_t v = e.get_int64().value_unsafe();
        return v < 0 ? Json(v) : Json(static_cast<std::uint64_t>(v));
    }
    case element_type::UINT64:
        return Json(e.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return Json(e.get_double().value_unsafe());
    case element_type::BOOL:
        return Json(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

JsonStreamEnd streamByEvents(std::string_view text, const JsonMembers& members, int maxDepth)
{
    Reader reader(maxDepth, &members);
    if (readInto(text, reader))
        return JsonStreamEnd::complete;
    if (!reader.overflow)
        return reader.end;
    Reader again(maxDepth, &members);
    return readInto(tameHugeNumbers(text), again) ? JsonStreamEnd::complete : again.end;
}

} // namespace

Json parseJsonByEvents(std::string_view text, int maxDepth)
{
    Reader reader(maxDepth, nullptr);
    if (readInto(text, reader))
        return std::move(reader.root);
    if (!reader.overflow)
        return Json(Json::value_t::discarded);
    Reader again(maxDepth, nullptr);
    if (readInto(tameHugeNumbers(text), again))
        return std::move(again.root);
    return Json(Json::value_t::discarded);
}

Json parseJson(std::string_view text, int maxDepth)
{
    const FastText fast(text, maxDepth);
    if (fast.ok())
        return build(fast.root());
    return parseJsonByEvents(text, maxDepth);
}

JsonStreamEnd streamJsonMembers(std::string_view text, const JsonMembers& members, int maxDepth)
{
    // simdjson holds three to four times the text while its elements are handed out; the event reader holds one
    // element at a time, which bounds the memory of a very large answer.
    if (text.size() > kFastStreamLimit)
        return streamByEvents(text, members, maxDepth);
    const FastText fast(text, maxDepth);
    if (!fast.ok())
        return streamByEvents(text, members, maxDepth);
    simdjson::dom::object top;
    if (fast.root().get(top) != simdjson::SUCCESS)
        return JsonStreamEnd::notObject;
    for (const simdjson::dom::key_value_pair member : top) {
        const std::string key(member.key);
        simdjson::dom::array list;
        if (member.value.get(list) == simdjson::SUCCESS) {
            members.onList(key, list.size());
            std::size_t index = 0;
            for (const simdjson::dom::element item : list)
                if (!members.wantsItem || members.wantsItem(key, index++))
                    members.onItem(key, build(item));
        } else {
            members.onValue(key, build(member.value));
        }
    }
    return JsonStreamEnd::complete;
}

} // namespace wb
