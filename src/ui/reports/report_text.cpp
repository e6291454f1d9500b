#include "ui/reports/report_text.h"

#include "models/json_read.h"
#include "ui/kit/format.h"
#include "ui/controls/color_palette.h"

#include <cmath>
#include <limits>

namespace wb::reports {

namespace {

std::optional<double> finite(double d)
{
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<double> realOf(const Json& v)
{
    if (v.is_number())
        return finite(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const double d = fromStd(v.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        if (ok)
            return finite(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> truncated(double d)
{
    // Converting a double outside the integer's range is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d >= -kLimit && d < kLimit))
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

} // namespace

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
    if (!std::isfinite(value))
        return {};
    QString shown = QString::number(value, 'f', 2);
    // An amount that rounds to nothing carries no sign.
    if (shown == QLatin1String("-0.00"))
        shown = QStringLiteral("0.00");
    return shown;
}

QString taskDisplayTitle(const Json& task)
{
    const QString title = shownText(text(task, "title"));
    const QString code = text(task, "project_code");
    const std::optional<std::int64_t> n = integer(task, "number");
    if (!n)
        return title;
    return taskPrefix(code, n) + QStringLiteral(": ") + title;
}

QColor hexColor(const QString& text)
{
    return recordColor(text);
}

double number(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    return v ? realOf(*v).value_or(0.0) : 0.0;
}

std::optional<std::int64_t> integer(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_unsigned())
        return v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::nullopt
                   : std::optional<std::int64_t>(v->get<std::int64_t>());
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_string()) {
        bool ok = false;
        const qlonglong whole = fromStd(v->get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok)
            return whole;
    }
    const std::optional<double> d = realOf(*v);
    return d ? truncated(*d) : std::nullopt;
}

QString text(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    if (!v)
        return {};
    if (v->is_string())
        return fromStd(v->get_ref<const std::string&>());
    if (v->is_number() || v->is_boolean())
        return fromStd(v->dump());
    return {};
}

const Json* list(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    return v && v->is_array() ? v : nullptr;
}

const Json* object(const Json& obj, const char* key)
{
    const Json* v = jsonread::field(obj, key);
    return v && v->is_object() ? v : nullptr;
}

bool has(const Json& obj, const char* key)
{
    return jsonread::field(obj, key) != nullptr;
}

} // namespace wb::reports
