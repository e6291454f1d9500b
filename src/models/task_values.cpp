#include "models/task_values.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace wb {

namespace taskvalues {

bool isRunning(const Task& task)
{
    return task.status == TaskStatus::inProgress && task.activeSince.has_value();
}

double elapsedSeconds(const Task& task, Instant now)
{
    double total = task.totalSeconds;
    if (isRunning(task))
        total += static_cast<double>(wholeSecondsBetween(*task.activeSince, now));
    return total;
}

std::int64_t microsToNextSecond(const Task& task, Instant now)
{
    if (!isRunning(task))
        return -1;
    constexpr std::int64_t second = 1000000;
    const std::int64_t since = now.micros() - task.activeSince->micros();
    if (since >= 0)
        return second - since % second;
    // Before the start the whole seconds are cut towards zero: they hold 0 until a second after it.
    const std::int64_t ahead = -since;
    return ahead < second ? ahead + second : ahead % second + 1;
}

double money(const Task& task, const std::optional<Employer>& client, double elapsed)
{
    const double base = task.earned.value_or(0.0);
    if (!client)
        return base;
    const double covered = task.earned ? task.earnedSeconds : 0.0;
    const double open = elapsed - covered;
    if (open > 0)
        return base + open / 3600 * client->hourlyRate * task.urgency;
    return base;
}

QString moneyText(double value)
{
    // An amount beyond what a double holds (a rate of 1e308 at an urgency of 1e308) has no true figure to show;
    // nothing is shown rather than a wrong one.
    if (!std::isfinite(value))
        return {};
    // The double's exact value is m / 2^k with a 53-bit m, so a hundred of it is m * 100 / 2^k, held exactly in
    // 64 bits; what is left over decides the last cent, an exact half going away from zero. A text decimal of the
    // double (2.675) would round a value below the half (2.67499999...) up.
    const bool negative = std::signbit(value);
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    std::string cents;
    if (fraction == 0) {
        cents = "0";
    } else if (exponent >= 53) {
        // A whole number already; glibc prints its exact digits.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", std::fabs(value));
        cents = std::string(buf) + "00";
    } else {
        const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        const int k = 53 - exponent;
        const std::uint64_t hundred = m * 100; // below 2^60
        std::uint64_t whole = 0;
        if (k < 62) {
            whole = hundred >> k;
            const std::uint64_t rest = hundred & ((std::uint64_t{1} << k) - 1);
            if (rest >= (std::uint64_t{1} << (k - 1)))
                ++whole;
        }
        cents = std::to_string(whole);
    }
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');
    std::string out = cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
    // An amount that rounds to nothing carries no sign: "-0.00" would read as a debt.
    if (negative && cents.find_first_not_of('0') != std::string::npos)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString urgencyText(double urgency)
{
    QString n = QString::number(urgency, 'g', QLocale::FloatingPointShortest);
    if (!n.contains(QLatin1Char('.')) && !n.contains(QLatin1Char('e')))
        n += QStringLiteral(".0");
    return QStringLiteral("×") + n;
}

} // namespace taskvalues

} // namespace wb
