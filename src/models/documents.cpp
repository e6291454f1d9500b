#include "models/documents.h"

#include "models/errors.h"
#include "models/json_read.h"

#include <QDateTime>

#include <charconv>
#include <exception>
#include <initializer_list>

namespace wb {
namespace {

// ----- the data, by the PDF's rules: a field the layout needs that is absent or of another kind fails it --------

// Where in the data a reader is: a failure names the place. The failing reader's own exception travels up
// unchanged and is worded once, where the reading is caught, so a list of thousands of documents without the data
// a PDF needs costs one exception a document, not one for every level it passes.
struct Place
{
    const char* part = nullptr; // none: the data's top
    std::optional<std::size_t> index;
};

// Runs a reader in a part of the data (an element of it when `index` is given); the place stays set when the
// reader fails.
template <typename F> auto within(Place& place, const char* part, std::optional<std::size_t> index, F&& read)
{
    place = {part, index};
    auto result = read();
    place = {};
    return result;
}

// The failure's words: "billing document: ", and for a part of the data that prefix again with the part named.
QString faultText(const Place& place, const std::exception& error)
{
    std::string text = "billing document: ";
    if (place.part) {
        text += "billing document: ";
        text += place.part;
        if (place.index)
            text += "[" + std::to_string(*place.index) + "]";
        text += ": ";
    }
    text += error.what();
    return QString::fromStdString(text);
}

const Json& requiredObject(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    if (!v)
        throw TypeError(std::string("\"") + key + "\" is required");
    if (!v->is_object())
        throw TypeError(std::string("\"") + key + "\": expected an object, got " + v->type_name());
    return *v;
}

// Requisite values are texts; an empty one counts as absent, so only non-empty values are kept.
BillingRequisites readRequisites(const Json& party, std::initializer_list<const char*> keys)
{
    BillingRequisites out;
    for (const char* key : keys) {
        const QString value = jsonread::optText(party, key).value_or(QString());
        if (!value.isEmpty())
            out.emplace(key, value);
    }
    return out;
}

// The number is written as it came: a text unchanged, a number in its JSON form.
QString readNumber(const Json& data)
{
    const Json* v = jsonread::field(data, "number");
    if (!v)
        return {};
    if (v->is_string() || v->is_number())
        return writtenText(*v);
    throw TypeError(std::string("\"number\": expected a number or text, got ") + v->type_name());
}

// A rush multiplier in the JSON number's own form: an integer without fraction digits, any other number in its
// shortest decimal form with at least one fraction digit (2.0 stays "2.0").
QString urgencyForm(const Json& value)
{
    if (value.is_number_integer())
        return fromStd(value.dump());
    const double d = value.get<double>();
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return fromStd(text);
}

// A date alone, as ^\d{4}-\d{2}-\d{2}$ finds it (ASCII digits; the end may be a final line break).
bool isDateOnly(const QString& text)
{
    const qsizetype size = text.size();
    if (size != 10 && !(size == 11 && text.at(10) == QLatin1Char('\n')))
        return false;
    for (qsizetype i = 0; i < 10; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool ok = (i == 4 || i == 7) ? c == u'-' : (c >= u'0' && c <= u'9');
        if (!ok)
            return false;
    }
    return true;
}

// A calendar day from an ISO-8601 date or date-time text. The issue date keeps the day as written; the period's
// days are read in local time.
QDate readDay(const QString& text, const char* key, bool inLocalTime)
{
    QDate day;
    if (isDateOnly(text)) {
        day = QDate::fromString(text, Qt::ISODate);
    } else {
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (moment.isValid())
            day = inLocalTime ? moment.toLocalTime().date() : moment.date();
    }
    if (!day.isValid())
        throw FormatError(std::string("\"") + key + "\": not an ISO-8601 date: " + toStd(text));
    return day;
}

BillingDocumentItem readItem(const Json& item)
{
    jsonread::requireObject(item, "item");
    BillingDocumentItem out;
    out.title = jsonread::text(item, "title");
    out.hours = jsonread::real(item, "hours");
    out.rate = jsonread::real(item, "rate");
    out.amount = jsonread::real(item, "amount");
    if (const Json* urgency = jsonread::field(item, "urgency")) {
        jsonread::optReal(item, "urgency"); // kind and finiteness
        out.urgency = urgencyForm(*urgency);
        out.rush = urgency->get<double>() != 1.0;
    }
    return out;
}

BillingDocumentData readData(const Json& document, Place& place)
{
    jsonread::requireObject(document, "document");
    const Json& data = requiredObject(document, "data");
    BillingDocumentData doc;
    doc.ru = jsonread::optText(data, "format") == QStringLiteral("ru");
    doc.kind = jsonread::text(data, "kind");
    doc.number = readNumber(data);
    doc.issued = readDay(jsonread::text(data, "issued_on"), "issued_on", false);
    doc.currency = jsonread::text(data, "currency");
    doc.executor = within(place, "executor", std::nullopt, [&] {
        return readRequisites(requiredObject(data, "executor"),
                              {"company_name", "full_name", "legal_status", "inn", "kpp", "ogrn", "address", "account",
                               "bank_name", "bik", "corr_account", "country", "iban", "swift", "email", "phone"});
    });
    within(place, "customer", std::nullopt, [&] {
        const Json& customer = requiredObject(data, "customer");
        doc.customer = readRequisites(customer, {"legal_name", "name", "legal_status", "inn", "kpp", "ogrn", "address",
                                                 "contract", "country", "email", "phone"});
        const auto legalName = doc.customer.find("legal_name");
        doc.customerName = legalName != doc.customer.end() ? legalName->second : jsonread::text(customer, "name");
        return true;
    });
    const Json* items = jsonread::field(data, "items");
    if (!items)
        throw TypeError("\"items\" is required");
    if (!items->is_array())
        throw TypeError(std::string("\"items\": expected a list, got ") + items->type_name());
    doc.items.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i)
        doc.items.push_back(within(place, "items", i, [&] { return readItem((*items)[i]); }));
    if (const Json* period = jsonread::field(data, "period")) {
        within(place, "period", std::nullopt, [&] {
            jsonread::requireObject(*period, "\"period\"");
            if (const auto from = jsonread::optText(*period, "from"))
                doc.from = readDay(*from, "from", true);
            if (const auto to = jsonread::optText(*period, "to"))
                doc.to = readDay(*to, "to", true);
            return true;
        });
    }
    doc.total = jsonread::real(data, "total");
    doc.totalWords = jsonread::optText(data, "total_words").value_or(QString());
    if (const Json* vat = jsonread::field(data, "vat_note")) {
        if (!vat->is_boolean())
            throw TypeError(std::string("\"vat_note\": expected a boolean, got ") + vat->type_name());
        doc.vatNote = vat->get<bool>();
    }
    return doc;
}

QStringList textsOf(const Json& list)
{
    QStringList texts;
    for (const Json& entry : list) {
        if (entry.is_string())
            texts << QString::fromStdString(entry.get<std::string>());
    }
    return texts;
}

} // namespace

BillingDocument BillingDocument::fromJson(const Json& document)
{
    return fromJson(Json(document));
}

BillingDocument BillingDocument::fromJson(Json&& document)
{
    BillingDocument out;
    out.id = integerOf(document, "id");
    out.kind = textOf(document, "kind");
    const Json* number = document.is_object() ? jsonread::field(document, "number") : nullptr;
    out.number = number ? writtenText(*number) : QString();
    out.issuedOn = textOf(document, "issued_on");
    out.total = numberOf(document, "total");
    out.currency = textOf(document, "currency");
    out.employerId = integerOf(document, "employer_id");
    out.dataKind = textOf(objectOf(document, "data"), "kind");
    if (!document.is_object()) {
        out.m_source = std::make_shared<const Json>(std::move(document));
        return out;
    }
    Json source = Json::object();
    if (const auto data = document.find("data"); data != document.end())
        source["data"] = std::move(*data);
    out.m_source = std::make_shared<const Json>(std::move(source));
    return out;
}

BillingDocument::DataReading BillingDocument::readData() const
{
    static const Json kNone;
    DataReading reading;
    Place place;
    try {
        reading.data = wb::readData(m_source ? *m_source : kNone, place);
    } catch (const TypeError& e) {
        reading.fault = faultText(place, e);
    } catch (const FormatError& e) {
        reading.fault = faultText(place, e);
    }
    return reading;
}

DocumentRequirements DocumentRequirements::fromJson(const Json& requirements)
{
    return {textsOf(listOf(requirements, "missing_user")), textsOf(listOf(requirements, "missing_employer"))};
}

} // namespace wb
