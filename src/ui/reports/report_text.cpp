#include "ui/reports/report_text.h"

#include "models/task_values.h"
#include "ui/controls/color_palette.h"

#include <cmath>

namespace wb::reports {

QString toIsoDate(const QDate& date)
{
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero);
}

QString toIsoDate(const QDateTime& moment)
{
    return toIsoDate(moment.toLocalTime().date());
}

QString fmtEntryTime(const QString& text)
{
    // Qt reads a text with "Z" or an offset as that moment and one without as a local time, the rule wanted here.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return text;
    const QDateTime local = parsed.toLocalTime();
    const QChar zero = QLatin1Char('0');
    return toIsoDate(local.date()) +
           QStringLiteral(" %1:%2").arg(local.time().hour(), 2, 10, zero).arg(local.time().minute(), 2, 10, zero);
}

QString money(double value)
{
    return taskvalues::moneyText(value);
}

QColor hexColor(const QString& text)
{
    return recordColor(text);
}

} // namespace wb::reports
