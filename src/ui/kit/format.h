#pragma once

#include "models/instant.h"
#include "models/records.h"
#include "models/reports.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace wb {

// Display texts for server data and timers. The locale is an interface language code (ru, en, fr, it, ja, zh);
// numbers and dates take their patterns from ICU's locale data.

// An amount with exactly two decimals in the locale's decimal pattern, without a currency sign. The value is
// rounded as taskvalues::moneyText rounds every amount: the exact value of the double to the nearest hundredth,
// an exact half away from zero, so 12.125 gives 12.13 and 2.675 (a little below the half) 2.67. A value that
// rounds to zero never shows a minus sign.
QString money(double value, const QString& locale);

// The calendar day of a moment in the locale's abbreviated year-month-day form (ICU skeleton "yMMMd"):
// "Jan 5, 2024", "5 янв. 2024 г.". The day is taken in the local time zone, or in the given one.
QString shortDate(const QDateTime& moment, const QString& locale);
QString shortDate(const QDateTime& moment, const QString& locale, const QTimeZone& zone);
QString shortDate(Instant moment, const QString& locale);
QString shortDate(Instant moment, const QString& locale, const QTimeZone& zone);

// The day a week starts on in the locale, from ICU's calendar data (Monday in "ru", Sunday in "en").
Qt::DayOfWeek firstDayOfWeek(const QString& locale);

// A task's title as lists and reports show it, with its prefix: "WEB-12: Fix the form", "#12: Fix the form", or
// the bare title while the task has no number. The title is cut as shownText cuts it.
QString taskTitle(const QString& code, std::optional<std::int64_t> number, const QString& title);
QString taskTitle(const Task& task);
// The same for a task of a server report.
QString taskTitle(const ReportTask& task);
QString taskTitle(const PublicReportTask& task);

// How many characters of a server text a card, row, report line or dialog shows at most.
inline constexpr int kShownTextLimit = 600;

// A text as cards, rows, reports and dialogs show it: whole while it has at most `limit` characters, otherwise
// its first characters up to a grapheme boundary (never half a surrogate pair or a letter without its marks)
// followed by an ellipsis. Laying out a text costs time in its length, so a title of a megabyte in one word
// would otherwise hold the window for minutes; the editor keeps and shows the whole text.
QString shownText(const QString& text, int limit = kShownTextLimit);

// How many characters of a server's longer text, shown whole below a title (a task's description in a list or
// a report), a screen shows at most: a few pages, far more than a line, bounded so that laying it out is quick.
inline constexpr int kShownLongTextLimit = 5000;

// A text cut as shownText cuts it, with a break the reader does not see (a zero width space) inside every word
// longer than `longestUnbroken` characters, so a wrapping label can put any word on several lines: a label is as
// wide as its longest word, and lays out a word wider than its line slowly, in time that grows with the word.
QString wrappableText(const QString& text, int limit = kShownTextLimit, int longestUnbroken = 32);

// A span of seconds as "HH:MM:SS"; negative spans count as zero, fractions are dropped, hours are never capped.
QString fmtClock(double seconds);

// The short prefix before a task's title: "WEB-12", "#12", or empty while the task has no number.
QString taskPrefix(const QString& code, std::optional<std::int64_t> number);
QString taskPrefix(const Task& task);

// A number as a user types it into a rate field: an optional sign, digits with an optional point (never a
// comma) and an optional exponent, white space around it ignored. Anything else, and a number too large to be
// finite, gives none.
std::optional<double> parseDecimal(const QString& text);
// The same, where the language's own decimal separator (the comma of ru, fr, it) is taken as well as the point:
// "41,5" and "41.5" both read as 41.5 in Russian. A text with both, or with a separator used twice, is none.
std::optional<double> parseDecimal(const QString& text, const QString& language);

// The label of a requisite field: the text of "req." and the field's key.
QString requisiteLabel(const QString& field);

// A calendar day as the language's short date, taken at noon so that no zone rule can move it to another day.
QString dayText(QDate day, const QString& language);

} // namespace wb
