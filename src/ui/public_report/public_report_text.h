#pragma once

#include "models/reports.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>

// How the public report page writes the server's figures. The answer comes from outside: every reading falls back
// instead of throwing.
namespace wb::public_report {

// A colour text of exactly seven characters whose last six are hexadecimal digits, as the opaque colour of their
// red, green and blue bytes; anything else gives none.
std::optional<QColor> colorOf(const QString& text);

// A task's urgency; absent, null or not a number counts as 1.
double urgencyOf(const PublicReportTask& task);
// The urgency as a real number in its shortest decimal form with at least one fractional digit: 1.5, 2.0.
QString urgencyFactor(double urgency);

// The local day of a moment in the language's numeric year-month-day form (ICU skeleton "yMd").
QString numericDate(const QDate& day, const QString& language);
// An entry's ISO-8601 time as the local numeric date, a space and the 24-hour time with minutes. A text that
// does not parse is returned as it came.
QString entryTime(const QString& iso, const QString& language);

// The message keys of a failed load and of a failed reject, by HTTP status (0: no answer).
QString loadErrorKey(int status);
QString rejectErrorKey(int status);

} // namespace wb::public_report
