/*
 * Checks how BillingDocument::fromJson reads a stored document in two layers. The row fields are
 * read leniently: each one is missing when it has the wrong kind or range. The nested "data"
 * object must meet the PDF layout's rules. readData() then yields either parsed
 * BillingDocumentData with an empty fault, or no data with a fault that begins "billing document:
 * " and names the failing place. Mutation tables start from goodDocument and change one key or
 * JSON pointer per case. DocumentRequirements::fromJson is checked to keep only the texts from its
 * two lists.
 */
#include "models/documents.h"

#include <gtest/gtest.h>

#include <string>

using namespace wb;

namespace documents_test {

// A document whose data every PDF rule accepts.
Json goodDocument()
{
    // The number is a JSON number that must come back as the text "12". The executor's empty email
    // tests that empty requisites are dropped. The customer has both name and legal_name. Only the
    // first item carries an urgency.
    return Json::parse(R"({"id":7,"kind":"act","number":12,"issued_on":"2025-03-31","total":18750,
        "currency":"RUB","employer_id":3,
        "data":{"format":"ru","kind":"act","number":12,"issued_on":"2025-03-31","currency":"RUB",
                "executor":{"full_name":"Ann","inn":"500100732259","email":""},
                "customer":{"name":"Acme","legal_name":"Acme Ltd"},
                "items":[{"title":"Form","hours":10.5,"rate":1500,"amount":15750,"urgency":2.0},
                         {"title":"Bugs","hours":2,"rate":1500,"amount":3000}],
                "period":{"from":"2025-03-01","to":"2025-03-31"},
                "total":18750,"total_words":"eighteen","vat_note":true}})");
}

TEST(BillingDocumentFromJson, ReadsTheRowAndTheData)
{
    const BillingDocument d = BillingDocument::fromJson(goodDocument());
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.kind, QStringLiteral("act"));
    EXPECT_EQ(d.number, QStringLiteral("12"));
    EXPECT_EQ(d.issuedOn, QStringLiteral("2025-03-31"));
    EXPECT_EQ(d.total, 18750.0);
    EXPECT_EQ(d.currency, QStringLiteral("RUB"));
    EXPECT_EQ(d.employerId, 3);
    EXPECT_EQ(d.dataKind, QStringLiteral("act"));
    // The fault is streamed on failure so the rule that rejected the data shows in the test
    // output.
    ASSERT_TRUE(d.readData().data) << d.readData().fault.toStdString();
    EXPECT_TRUE(d.readData().fault.isEmpty());
    const BillingDocumentData data = *d.readData().data;
    EXPECT_TRUE(data.ru);
    EXPECT_EQ(data.number, QStringLiteral("12"));
    // issued_on is parsed into a QDate, not kept as text.
    EXPECT_EQ(data.issued, QDate(2025, 3, 31));
    EXPECT_EQ(data.executor.count("email"), 0u) << "an empty requisite is absent";
    EXPECT_EQ(data.executor.at("inn"), QStringLiteral("500100732259"));
    // When both names are present, legal_name is the one used.
    EXPECT_EQ(data.customerName, QStringLiteral("Acme Ltd"));
    ASSERT_EQ(data.items.size(), 2u);
    // Urgency keeps the number's written text, "2.0" and not "2". An item without urgency reads as
    // "1" and is not a rush.
    EXPECT_EQ(data.items[0].urgency, QStringLiteral("2.0"));
    EXPECT_TRUE(data.items[0].rush);
    EXPECT_EQ(data.items[1].urgency, QStringLiteral("1"));
    EXPECT_FALSE(data.items[1].rush);
    EXPECT_EQ(data.from, QDate(2025, 3, 1));
    EXPECT_EQ(data.to, QDate(2025, 3, 31));
    EXPECT_EQ(data.total, 18750.0);
    EXPECT_EQ(data.totalWords, QStringLiteral("eighteen"));
    EXPECT_TRUE(data.vatNote);
}

// The row's fields are lenient: a value of another kind or out of range reads as missing, never cast or wrapped.
TEST(BillingDocumentFromJson, RowFieldsOfTheWrongKindOrRangeReadAsMissing)
{
    struct Case
    {
        const char* name;
        const char* key;
        // A null pointer here means the key is erased from the document instead of being replaced.
        const char* value; // JSON; nullptr: the key is removed
        std::optional<std::int64_t> id;
        const char* kind;
        // The row's number is the text of whatever value came: 12 gives "12", [1,2] gives "[1,2]",
        // and null gives an empty text.
        const char* number;
        // Total is any JSON number, so 1e308 is kept. A text total is missing.
        std::optional<double> total;
        std::optional<std::int64_t> employerId;
    };
    const char* const act = "act";
    const Case cases[] = {
        {"id missing", "id", nullptr, std::nullopt, act, "12", 18750.0, 3},
        {"id as text", "id", R"("7")", std::nullopt, act, "12", 18750.0, 3},
        {"id with a fraction", "id", "7.5", std::nullopt, act, "12", 18750.0, 3},
        {"id beyond 64 bits", "id", "9223372036854775808", std::nullopt, act, "12", 18750.0, 3},
        {"id written as a real", "id", "7.0", 7, act, "12", 18750.0, 3},
        {"kind as a number", "kind", "1", 7, "", "12", 18750.0, 3},
        {"number as text", "number", R"("A/12")", 7, act, "A/12", 18750.0, 3},
        {"number null", "number", "null", 7, act, "", 18750.0, 3},
        {"number as a list", "number", "[1,2]", 7, act, "[1,2]", 18750.0, 3},
        {"total as text", "total", R"("18750")", 7, act, "12", std::nullopt, 3},
        {"total huge", "total", "1e308", 7, act, "12", 1e308, 3},
        {"employer as text", "employer_id", R"("3")", 7, act, "12", 18750.0, std::nullopt},
        {"employer out of range", "employer_id", "1e300", 7, act, "12", 18750.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh goodDocument, so exactly one key differs from the good
        // row.
        Json j = goodDocument();
        if (c.value)
            j[c.key] = Json::parse(c.value);
        else
            j.erase(c.key);
        const BillingDocument d = BillingDocument::fromJson(j);
        EXPECT_EQ(d.id, c.id);
        EXPECT_EQ(d.kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(d.number, QString::fromUtf8(c.number));
        EXPECT_EQ(d.total, c.total);
        EXPECT_EQ(d.employerId, c.employerId);
        // The data object carries its own kind, number and total, so damaging the row's fields
        // never affects readData().
        EXPECT_TRUE(d.readData().data) << "the data does not depend on the row's fields";
    }
}

// The data follows the PDF's rules: what the layout needs must be there, of its kind. A document that breaks them
// keeps its row, and the reason names the place.
TEST(BillingDocumentFromJson, DataThePdfCannotUseKeepsTheRowAndTheReason)
{
    struct Case
    {
        const char* name;
        const char* pointer; // JSON pointer into the document
        const char* value;   // JSON; nullptr: removed
        // A substring the fault must contain. Nested failures are prefixed with their place, such
        // as "executor: " or "items[1]: " with the item's index.
        const char* reason;  // empty: the data is usable
    };
    const Case cases[] = {
        {"no data", "/data", nullptr, "\"data\" is required"},
        {"data as a list", "/data", "[]", "\"data\": expected an object"},
        {"kind missing", "/data/kind", nullptr, "\"kind\" is required"},
        {"number as an object", "/data/number", "{}", "\"number\": expected a number or text"},
        {"issued_on not a date", "/data/issued_on", R"("31.03.2025")", "not an ISO-8601 date"},
        {"issued_on a date-time", "/data/issued_on", R"("2025-03-31T10:00:00")", ""},
        {"executor missing", "/data/executor", nullptr, "\"executor\" is required"},
        {"executor's inn a number", "/data/executor/inn", "5001", "executor: "},
        {"customer without a legal name needs a name", "/data/customer/legal_name", nullptr, ""},
        {"items as an object", "/data/items", "{}", "\"items\": expected a list"},
        {"an item's hours as text", "/data/items/1/hours", R"("2")", "items[1]: "},
        {"an item not an object", "/data/items/0", "3", "items[0]: "},
        {"urgency as text", "/data/items/0/urgency", R"("2")", "items[0]: "},
        {"period as text", "/data/period", R"("March")", "period: "},
        {"period without ends", "/data/period", "{}", ""},
        {"total missing", "/data/total", nullptr, "\"total\" is required"},
        {"vat_note as a number", "/data/vat_note", "1", "\"vat_note\": expected a boolean"},
        {"format not ru", "/data/format", R"("intl")", ""},
        {"format as a number", "/data/format", "1", "\"format\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = goodDocument();
        const Json::json_pointer at(c.pointer);
        if (c.value) {
            // Indexing by pointer either replaces the value at that place or creates it.
            j[at] = Json::parse(c.value);
        } else {
            // Removal erases the last token from the parent object. Every removal case therefore
            // points at an object member, never at an array element.
            j[at.parent_pointer()].erase(at.back());
        }
        const BillingDocument d = BillingDocument::fromJson(j);
        EXPECT_EQ(d.id, 7) << "the row is read whatever the data holds";
        // An empty reason marks a mutation that must leave the data usable.
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(d.readData().data) << d.readData().fault.toStdString();
            EXPECT_TRUE(d.readData().fault.isEmpty());
        } else {
            EXPECT_FALSE(d.readData().data);
            EXPECT_TRUE(d.readData().fault.startsWith(QStringLiteral("billing document: ")))
                << d.readData().fault.toStdString();
            EXPECT_TRUE(d.readData().fault.contains(QString::fromUtf8(c.reason))) << d.readData().fault.toStdString();
        }
    }
}

// Any non-object input yields an empty row and no data, together with a non-empty fault, instead
// of throwing.
TEST(BillingDocumentFromJson, AnythingButAnObjectIsAnEmptyRowWithoutData)
{
    for (const char* text : {"null", "[]", "\"act\"", "12"}) {
        SCOPED_TRACE(text);
        const BillingDocument d = BillingDocument::fromJson(Json::parse(text));
        EXPECT_FALSE(d.id);
        EXPECT_TRUE(d.number.isEmpty());
        EXPECT_TRUE(d.kind.isEmpty());
        EXPECT_FALSE(d.readData().data);
        EXPECT_FALSE(d.readData().fault.isEmpty());
    }
}

TEST(BillingDocumentFromJson, AHugeTableIsReadWhole)
{
    Json j = goodDocument();
    Json& items = j["data"]["items"];
    const Json item = items[1];
    // Adds 20,000 copies of the second item to the two already there, so the expected count is
    // 20,002. This checks that no cap is placed on the table.
    for (int i = 0; i < 20000; ++i)
        items.push_back(item);
    const BillingDocument d = BillingDocument::fromJson(j);
    ASSERT_TRUE(d.readData().data);
    EXPECT_EQ(d.readData().data->items.size(), 20002u);
}

QStringList keys(const char* joined)
{
    // SkipEmptyParts turns "" into an empty list, so a case with no keys compares equal to an
    // empty result.
    return QString::fromUtf8(joined).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

TEST(DocumentRequirementsFromJson, ListsOfTextsOnly)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* user; // the keys, joined by commas
        const char* employer;
    };
    const Case cases[] = {
        {"both", R"({"missing_user":["inn","address"],"missing_employer":["kpp"]})", "inn,address", "kpp"},
        {"none missing", R"({"missing_user":[],"missing_employer":[]})", "", ""},
        {"absent", R"({})", "", ""},
        {"null", R"({"missing_user":null,"missing_employer":null})", "", ""},
        {"of another kind", R"({"missing_user":"inn","missing_employer":{"kpp":1}})", "", ""},
        {"entries not texts are skipped", R"({"missing_user":[1,"inn",null,["x"],{"a":"b"},"bik"]})", "inn,bik", ""},
        {"not an object", R"(["inn"])", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentRequirements r = DocumentRequirements::fromJson(Json::parse(c.json));
        const QStringList user = keys(c.user);
        const QStringList employer = keys(c.employer);
        EXPECT_EQ(r.missingUser, user);
        EXPECT_EQ(r.missingEmployer, employer);
        // complete() is expected to be true exactly when both lists come out empty.
        EXPECT_EQ(r.complete(), user.isEmpty() && employer.isEmpty());
    }
}

} // namespace documents_test
