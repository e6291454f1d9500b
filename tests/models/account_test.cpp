/*
 * Checks how account documents are read from JSON and how requisites are written back. Each case
 * parses a JSON text with parseJson and compares the fields of Account, Requisites, AccountSession
 * or ServerEmployer with the values expected. Account and ServerEmployer read each field they can
 * and report with a flag (readable, wellFormed) whether every field had the expected kind, while
 * AccountSession gives a fault text instead. Requisites keeps legal_status apart from its other
 * fields, keeps those fields in the order they came, and toJson writes the status first, then the
 * fields.
 */
#include "models/account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace wb {
namespace account_test {

// Converts a UTF-8 literal; an empty literal gives the empty QString expected where a field could
// not be read.
QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(AccountRecord, ReadsTheDocumentAndWhetherItCanFillTheForm)
{
    // isObject says whether the document was a JSON object at all; readable says whether every
    // field present had the kind its field takes.
    struct Case
    {
        const char* name;
        std::string document;
        bool isObject;
        bool readable;
        std::optional<std::int64_t> id;
        const char* username;
        bool isAdmin;
    };
    // An id written as 1.0 still reads as 1, while text, 1e300 and 18446744073709551615 give no
    // id. A missing or wrongly typed username leaves it empty but keeps the id. A wrong kind in
    // any optional field clears readable while id and username are still read, and a non-object
    // gives every default.
    const Case cases[] = {
        {"complete",
         R"({"id":1,"username":"ann","email":"a@b.c","full_name":"Ann","avatar_url":"/a.png","is_admin":true,)"
         R"("locale":"en","requisites":{"legal_status":"ip","inn":"77"}})",
         true, true, 1, "ann", true},
        {"only who it is", R"({"id":1,"username":"ann"})", true, true, 1, "ann", false},
        {"nulls where fields may be missing",
         R"({"id":1,"username":"ann","email":null,"full_name":null,"avatar_url":null,"is_admin":null,)"
         R"("requisites":null})",
         true, true, 1, "ann", false},
        {"whole number written with a fraction", R"({"id":1.0,"username":"ann"})", true, true, 1, "ann", false},
        {"no id", R"({"username":"ann"})", true, false, std::nullopt, "ann", false},
        {"id as text", R"({"id":"1","username":"ann"})", true, false, std::nullopt, "ann", false},
        {"id out of range", R"({"id":1e300,"username":"ann"})", true, false, std::nullopt, "ann", false},
        {"id beyond 64 bits", R"({"id":18446744073709551615,"username":"ann"})", true, false, std::nullopt, "ann",
         false},
        {"no username", R"({"id":1})", true, false, 1, "", false},
        {"username null", R"({"id":1,"username":null})", true, false, 1, "", false},
        {"username a number", R"({"id":1,"username":5})", true, false, 1, "", false},
        {"email a number", R"({"id":1,"username":"ann","email":5})", true, false, 1, "ann", false},
        {"full name a list", R"({"id":1,"username":"ann","full_name":["x"]})", true, false, 1, "ann", false},
        {"avatar an object", R"({"id":1,"username":"ann","avatar_url":{}})", true, false, 1, "ann", false},
        {"admin as text", R"({"id":1,"username":"ann","is_admin":"true"})", true, false, 1, "ann", false},
        {"admin as 1", R"({"id":1,"username":"ann","is_admin":1})", true, false, 1, "ann", false},
        {"requisites a list", R"({"id":1,"username":"ann","requisites":[]})", true, false, 1, "ann", false},
        {"status a number", R"({"id":1,"username":"ann","requisites":{"legal_status":3}})", true, false, 1, "ann",
         false},
        {"a list", R"([{"id":1,"username":"ann"}])", false, false, std::nullopt, "", false},
        {"a text", R"("ann")", false, false, std::nullopt, "", false},
        {"null", "null", false, false, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        const Account account = Account::fromJson(parseJson(c.document));
        EXPECT_EQ(account.isObject, c.isObject);
        EXPECT_EQ(account.readable, c.readable);
        EXPECT_EQ(account.id, c.id);
        EXPECT_EQ(account.username, qs(c.username));
        EXPECT_EQ(account.isAdmin, c.isAdmin);
    }
}

TEST(AccountRecord, TextsOfAnotherKindReadAsEmptyAndHugeTextsWhole)
{
    // A text of 1 MiB, to show that long texts are read whole and not cut short.
    const std::string huge(1 << 20, 'x');
    // Built as a Json value directly, so no parsing is involved; each text field but full_name has
    // a kind other than text.
    const Account account = Account::fromJson(Json{{"id", 1},
                                                   {"username", "ann"},
                                                   {"email", 42},
                                                   {"full_name", huge},
                                                   {"avatar_url", true},
                                                   {"locale", Json::array({"en"})}});
    // A number, a boolean or a list where a text belongs reads as empty rather than as its printed
    // form.
    EXPECT_TRUE(account.email.isEmpty());
    EXPECT_EQ(account.fullName.size(), qsizetype(huge.size()));
    EXPECT_TRUE(account.avatarUrl.isEmpty());
    EXPECT_TRUE(account.locale.isEmpty());
}

TEST(Requisites, EveryValueReadsAsItsFieldShowsItInTheOrderItCame)
{
    // legal_status is taken out; every other member, whatever its kind, becomes a field in
    // document order.
    const Requisites r = Requisites::fromJson(
        parseJson(R"({"kpp":"770101001","legal_status":"ooo","inn":7701,"bank_name":null,"account":{"n":1},"bik":[1],)"
                  R"("ok":true,"big":1e300})"));
    EXPECT_EQ(r.legalStatus, qs("ooo"));
    struct Expected
    {
        const char* key;
        const char* value;
        bool text;
    };
    // A string or a null is a text (null as ""); any other kind keeps its JSON form, such as 7701,
    // {"n":1}, [1], true or 1e+300, and is marked as not a text.
    const Expected expected[] = {
        {"kpp", "770101001", true}, {"inn", "7701", false}, {"bank_name", "", true},  {"account", R"({"n":1})", false},
        {"bik", "[1]", false},      {"ok", "true", false},  {"big", "1e+300", false},
    };
    // Seven fields: legal_status is not among them.
    ASSERT_EQ(r.fields.size(), std::size(expected));
    for (size_t i = 0; i < r.fields.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(r.fields[i].key, qs(expected[i].key));
        EXPECT_EQ(r.fields[i].value, qs(expected[i].value));
        EXPECT_EQ(r.fields[i].text, expected[i].text);
    }
    // Only a text is a text: what came as a number is nothing to a field that takes texts only.
    EXPECT_EQ(r.text(qs("kpp")), qs("770101001"));
    // inn came as a number, so text() treats it as absent, like a key that is not there.
    EXPECT_TRUE(r.text(qs("inn")).isEmpty());
    EXPECT_TRUE(r.text(qs("absent")).isEmpty());
}

TEST(Requisites, AStatusOfAnotherKindOrAnObjectThatIsNoneHoldsNothing)
{
    // A status that is not a string gives none, and a document that is not an object gives neither
    // a status nor any fields.
    const std::string cases[] = {R"({"legal_status":5})", R"({"legal_status":null})", "[]", R"("text")", "null", "7"};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        const Requisites r = Requisites::fromJson(parseJson(c));
        EXPECT_FALSE(r.legalStatus);
        EXPECT_TRUE(r.fields.empty());
    }
}

TEST(Requisites, TheBodyPutsTheStatusFirstThenTheFieldsInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::optional<QString> status;
        std::vector<std::pair<const char*, const char*>> fields;
        std::string body;
    };
    // The status is always written first, whenever it was set; fields keep the order they were
    // first set in. Setting a key again replaces its value where it stands, so "a" stays before
    // "b". Non-ASCII text is written unescaped and only the quote is escaped.
    const Case cases[] = {
        {"nothing", std::nullopt, {}, "{}"},
        {"status only", qs("ip"), {}, R"({"legal_status":"ip"})"},
        {"fields in the order set", std::nullopt, {{"phone", "1"}, {"email", "a@b"}}, R"({"phone":"1","email":"a@b"})"},
        {"status set after the fields",
         qs("ooo"),
         {{"inn", "77"}, {"kpp", ""}},
         R"({"legal_status":"ooo","inn":"77","kpp":""})"},
        {"a key set twice keeps its place", std::nullopt, {{"a", "1"}, {"b", "2"}, {"a", "3"}}, R"({"a":"3","b":"2"})"},
        {"texts as typed", std::nullopt, {{"name", "ООО «Ромашка» \"x\""}}, R"({"name":"ООО «Ромашка» \"x\""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Requisites r;
        for (const auto& [key, value] : c.fields)
            r.set(qs(key), qs(value));
        // The status is assigned after the fields, so the expected body shows that its place does
        // not depend on when it was set.
        r.legalStatus = c.status;
        EXPECT_EQ(r.toJson().dump(), c.body);
    }
    // What was read is written back as it came, a value of another kind as its text.
    EXPECT_EQ(Requisites::fromJson(parseJson(R"({"inn":"1","legal_status":"ip","kpp":2})")).toJson().dump(),
              R"({"legal_status":"ip","inn":"1","kpp":"2"})");
}

TEST(AccountSession, AnAnswerThatCannotOpenASessionSaysWhy)
{
    struct Case
    {
        const char* name;
        std::string answer;
        bool opens;
    };
    // A session needs a text token and an integer id; unlike an Account id, 3.0 is refused.
    // username and locale may be missing or null, but any other kind makes a fault.
    const Case cases[] = {
        {"complete", R"({"token":"t","id":3,"username":"ann","locale":"en"})", true},
        {"only token and id", R"({"token":"t","id":3})", true},
        {"nulls where fields may be missing", R"({"token":"t","id":3,"username":null,"locale":null})", true},
        {"no token", R"({"id":3})", false},
        {"token null", R"({"token":null,"id":3})", false},
        {"token a number", R"({"token":42,"id":3})", false},
        {"no id", R"({"token":"t"})", false},
        {"id as text", R"({"token":"t","id":"3"})", false},
        {"id with a fraction", R"({"token":"t","id":3.0})", false},
        {"id beyond 64 bits", R"({"token":"t","id":18446744073709551615})", false},
        {"username a number", R"({"token":"t","id":3,"username":7})", false},
        {"locale a list", R"({"token":"t","id":3,"locale":["en"]})", false},
        {"a list", R"([])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountSession session = AccountSession::fromJson(parseJson(c.answer));
        // The fault text is printed on failure, so the message shows why the answer was refused.
        EXPECT_EQ(!session.fault.has_value(), c.opens) << session.fault.value_or("");
    }
    const AccountSession session =
        AccountSession::fromJson(parseJson(R"({"token":"t","id":3,"username":"ann","locale":"en"})"));
    EXPECT_EQ(session.token, qs("t"));
    EXPECT_EQ(session.userId, 3);
    EXPECT_EQ(session.username, qs("ann"));
    EXPECT_EQ(session.locale, qs("en"));
    // A username that is absent stays empty as an optional, not as an empty text.
    EXPECT_FALSE(AccountSession::fromJson(parseJson(R"({"token":"t","id":3})")).username);
}

TEST(ServerEmployer, ReadsTheClientAndWhatItsRequisitesAre)
{
    using Kind = ServerEmployer::RequisitesKind;
    struct Case
    {
        const char* name;
        std::string record;
        std::optional<std::int64_t> id;
        const char* clientName;
        bool wellFormed;
        Kind kind;
    };
    // An id of 5.0 is read as 5 but still makes the record not well formed; 5.5, text or an
    // out-of-range number gives no id. requisitesKind tells a requisites object, null, absence and
    // any other kind apart; when the record is not well formed, the cases expect absent.
    const Case cases[] = {
        {"complete", R"({"id":5,"name":"Acme","requisites":{"inn":"1"}})", 5, "Acme", true, Kind::object},
        {"requisites null", R"({"id":5,"name":"Acme","requisites":null})", 5, "Acme", true, Kind::null},
        {"requisites absent", R"({"id":5,"name":"Acme"})", 5, "Acme", true, Kind::absent},
        {"requisites a text", R"({"id":5,"name":"Acme","requisites":"x"})", 5, "Acme", true, Kind::other},
        {"requisites a list", R"({"id":5,"name":"Acme","requisites":[]})", 5, "Acme", true, Kind::other},
        {"id written with a fraction", R"({"id":5.0,"name":"Acme"})", 5, "Acme", false, Kind::absent},
        {"id with a fraction", R"({"id":5.5,"name":"Acme"})", std::nullopt, "Acme", false, Kind::absent},
        {"id as text", R"({"id":"5","name":"Acme"})", std::nullopt, "Acme", false, Kind::absent},
        {"id out of range", R"({"id":1e300,"name":"Acme"})", std::nullopt, "Acme", false, Kind::absent},
        {"id beyond 64 bits", R"({"id":18446744073709551615,"name":"Acme"})", std::nullopt, "Acme", false,
         Kind::absent},
        {"no id", R"({"name":"Acme"})", std::nullopt, "Acme", false, Kind::absent},
        {"no name", R"({"id":5})", 5, "", false, Kind::absent},
        {"name a number", R"({"id":5,"name":7})", 5, "", false, Kind::absent},
        {"a list", R"([1,2])", std::nullopt, "", false, Kind::absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerEmployer e = ServerEmployer::fromJson(parseJson(c.record));
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.name, qs(c.clientName));
        EXPECT_EQ(e.wellFormed, c.wellFormed);
        EXPECT_EQ(e.requisitesKind, c.kind);
    }
    // Without a name the record is not well formed, yet its requisites are still read; kpp came as
    // a number, so its field is marked as not a text.
    const ServerEmployer e = ServerEmployer::fromJson(parseJson(R"({"id":5,"requisites":{"inn":"1","kpp":2}})"));
    EXPECT_EQ(e.requisites.text(qs("inn")), qs("1"));
    EXPECT_FALSE(e.requisites.find(qs("kpp"))->text);
}

} // namespace account_test
} // namespace wb
