#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The reports screen's display forms of a server report.
namespace wb::reports {

// "YYYY-MM-DD" of a local date, the year padded to four digits.
QString toIsoDate(const QDate& date);
QString toIsoDate(const QDateTime& moment);

// An entry's ISO-8601 time as local "YYYY-MM-DD HH:MM": a text with "Z" or an offset is converted to local time,
// one without is a local time already. A text that does not parse is returned as it came.
QString fmtEntryTime(const QString& text);

// An amount with exactly two decimals, a decimal point, no grouping and no currency: 1234.5 is "1234.50";
// rounded as every amount is (taskvalues::moneyText).
QString money(double value);

// A client's or project's colour text; anything but "#" and six hex digits gives the neutral slate.
QColor hexColor(const QString& text);

} // namespace wb::reports
