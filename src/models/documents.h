#pragma once

#include "models/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wb {

// A party's requisites as a billing document names them: only non-empty texts are kept, under their wire keys.
using BillingRequisites = std::map<std::string, QString>;

// One line of a billing document's table.
struct BillingDocumentItem
{
    QString title;
    double hours = 0;
    double rate = 0;
    double amount = 0;
    // The rush multiplier in the JSON number's own form (2 stays "2", 2.0 stays "2.0"); "1" when absent.
    QString urgency = QStringLiteral("1");
    bool rush = false;
};

// What a billing document is laid out from: the "data" the server froze when it issued the document.
struct BillingDocumentData
{
    bool ru = false;
    QString kind;
    // Written as it came: a text unchanged, a number in its JSON form.
    QString number;
    QDate issued;
    QString currency;
    BillingRequisites executor;
    BillingRequisites customer;
    // The customer's legal name, else its name.
    QString customerName;
    std::vector<BillingDocumentItem> items;
    std::optional<QDate> from;
    std::optional<QDate> to;
    double total = 0;
    QString totalWords;
    bool vatNote = false;
};

// A billing document as the server keeps it: what its row in the list shows, read leniently, and its data for
// the PDF. The data is read by the PDF's own rules, which require every field the layout needs: a document
// whose data breaks them still has its row, with `data` empty and the reason in `dataFault`.
struct BillingDocument
{
    std::optional<std::int64_t> id;
    QString kind;
    // The number as it came: a text unchanged, anything else as JSON writes it; empty when absent.
    QString number;
    QString issuedOn;
    std::optional<double> total;
    QString currency;
    std::optional<std::int64_t> employerId;
    // The kind the data names, read leniently (it names the printed file even when the data is unusable).
    QString dataKind;

    // The data read by the PDF's rules: none when it breaks them, with the reason in `fault`.
    struct DataReading
    {
        std::optional<BillingDocumentData> data;
        QString fault;
    };
    // Read when asked for, not with the row: a list of thousands of documents shows its rows without reading every
    // document's table, and only the one printed is read.
    DataReading readData() const;

    // A document read from a list the caller gives up takes its data over without copying it.
    static BillingDocument fromJson(const Json& document);
    static BillingDocument fromJson(Json&& document);

private:
    // What the data is read from: the document's "data" member alone under its key, or the document itself when
    // it was no object, so that the reading fails as it would on the whole document.
    std::shared_ptr<const Json> m_source;
};

// The requisites a document still lacks ("missing_user" of the user's profile, "missing_employer" of the
// client), as the requirements answer or a "requisites_missing" refusal lists them: absent, null or anything
// but a list reads as empty, entries that are not texts are skipped.
struct DocumentRequirements
{
    QStringList missingUser;
    QStringList missingEmployer;

    bool complete() const { return missingUser.isEmpty() && missingEmployer.isEmpty(); }

    static DocumentRequirements fromJson(const Json& requirements);
};

} // namespace wb
