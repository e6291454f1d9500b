#pragma once

#include "models/documents.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace wb::billingpdf {

// The texts a billing document shows, in the language its data names (Russian, else English).

// A requisite's text; empty when the party has none.
QString requisite(const BillingRequisites& r, const char* key);
bool has(const BillingRequisites& r, const char* key);

QString number(const BillingDocumentData& doc, double value);
QString day(const BillingDocumentData& doc, QDate date);
// The heading, which is also the PDF's title.
QString titleLine(const BillingDocumentData& doc);
// The period line; empty unless both of its days are known.
QString periodText(const BillingDocumentData& doc);
// The executor as the document names them, which is also the PDF's author.
QString executorName(const BillingDocumentData& doc);
// The lines of requisites under a party's name.
QStringList partyLines(const BillingDocumentData& doc, const BillingRequisites& r, bool isExecutor);

} // namespace wb::billingpdf
