/*
 * Builds the texts a billing document shows, using Russian wording and a numeric date form when
 * the document's ru flag is set and English wording otherwise. A party's requisites are a keyed
 * map read through requisite and has, so a missing key gives an empty text or a skipped line
 * rather than an error. day and number format dates and amounts, titleLine and periodText build on
 * day, and partyLines lists only the requisites a party has.
 */
#include "ui/documents/document_texts.h"

#include "ui/kit/format.h"

#include <QLocale>

namespace wb::billingpdf {

using Requisites = BillingRequisites;
using Document = BillingDocumentData;

QString requisite(const Requisites& r, const char* key)
{
    const auto it = r.find(key);
    return it == r.end() ? QString() : it->second;
}

bool has(const Requisites& r, const char* key)
{
    return r.find(key) != r.end();
}

// ---------------------------------------------------------------------------------------------------------------
// Texts of the document

QString number(const Document& doc, double value)
{
    return money(value, doc.ru ? QStringLiteral("ru") : QStringLiteral("en"));
}

QString day(const Document& doc, QDate date)
{
    if (doc.ru)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    // A fixed US English locale keeps the month abbreviation in English whatever the system locale
    // is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("d MMM yyyy"));
}

QString titleLine(const Document& doc)
{
    // Only the Russian headings carry the issue date; the English act heading shows the number
    // alone. Any kind that is neither act nor invoice reaches the final English invoice heading.
    if (doc.ru && doc.kind == QStringLiteral("act"))
        return QStringLiteral("Акт № ") + doc.number + QStringLiteral(" от ") + day(doc, doc.issued);
    if (doc.ru && doc.kind == QStringLiteral("invoice"))
        return QStringLiteral("Счёт на оплату № ") + doc.number + QStringLiteral(" от ") + day(doc, doc.issued);
    if (!doc.ru && doc.kind == QStringLiteral("act"))
        return QStringLiteral("Certificate of services rendered No. ") + doc.number;
    return QStringLiteral("Invoice No. ") + doc.number;
}

QString periodText(const Document& doc)
{
    // If either end of the period is unknown, the whole line is left out.
    if (!doc.from || !doc.to)
        return {};
    return (doc.ru ? QStringLiteral("Период: ") : QStringLiteral("Period: ")) + day(doc, *doc.from) +
           QStringLiteral(" — ") + day(doc, *doc.to);
}

QString executorName(const Document& doc)
{
    const Requisites& r = doc.executor;
    // has checks only that the key is present, so a company_name key wins even when its text is
    // empty.
    QString name = has(r, "company_name") ? requisite(r, "company_name") : requisite(r, "full_name");
    if (!doc.ru)
        return name;
    const QString status = requisite(r, "legal_status");
    // Only the Russian form marks the status: self_employed adds a suffix, ip adds a prefix, and
    // any other status leaves the name as it is.
    if (status == QStringLiteral("self_employed"))
        name += QStringLiteral(" (самозанятый, плательщик НПД)");
    else if (status == QStringLiteral("ip"))
        name = QStringLiteral("ИП ") + name;
    return name;
}

QStringList partyLines(const Document& doc, const Requisites& r, bool isExecutor)
{
    QStringList lines;
    // Adds a line only when the key is present. The prefix goes before the value, and an empty
    // prefix adds the bare value.
    auto add = [&](const char* key, const QString& prefix) {
        if (has(r, key))
            lines << prefix + requisite(r, key);
    };
    if (doc.ru) {
        // The KPP is shown only as part of the INN line, so a KPP without an INN is not shown.
        if (has(r, "inn")) {
            QString line = QStringLiteral("ИНН ") + requisite(r, "inn");
            if (has(r, "kpp"))
                line += QStringLiteral(", КПП ") + requisite(r, "kpp");
            lines << line;
        }
        // The label depends on legal_status: ip gets the ОГРНИП label and every other status gets
        // ОГРН.
        if (has(r, "ogrn"))
            lines << (requisite(r, "legal_status") == QStringLiteral("ip") ? QStringLiteral("ОГРНИП ")
                                                                           : QStringLiteral("ОГРН ")) +
                         requisite(r, "ogrn");
        add("address", QString());
        // Bank details are listed only for the executor. The other party gets the contract line
        // instead.
        if (isExecutor) {
            if (has(r, "account")) {
                QString line = QStringLiteral("Р/с ") + requisite(r, "account");
                if (has(r, "bank_name"))
                    line += QStringLiteral(", ") + requisite(r, "bank_name");
                lines << line;
            }
            if (has(r, "bik"))
                lines << QStringLiteral("БИК ") + requisite(r, "bik") + QStringLiteral(", к/с ") +
                             requisite(r, "corr_account");
        } else {
            add("contract", QStringLiteral("Основание: "));
        }
        add("email", QStringLiteral("E-mail: "));
        add("phone", QStringLiteral("Тел.: "));
        return lines;
    }
    // The English form has no phone line. Its bank block prefers the IBAN and falls back to the
    // account number under the same label.
    add("address", QString());
    add("country", QString());
    if (isExecutor) {
        add("bank_name", QStringLiteral("Bank: "));
        if (has(r, "iban"))
            lines << QStringLiteral("Account / IBAN: ") + requisite(r, "iban");
        else if (has(r, "account"))
            lines << QStringLiteral("Account / IBAN: ") + requisite(r, "account");
        add("swift", QStringLiteral("SWIFT: "));
    } else {
        add("contract", QStringLiteral("Contract: "));
    }
    add("email", QStringLiteral("E-mail: "));
    return lines;
}

} // namespace wb::billingpdf
