#include "models/task_values.h"

#include <QLocale>

#include <cmath>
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
    // The exact decimal expansion of the double (glibc prints it digit for digit), rounded by hand so an
    // exact half goes up rather than to the even neighbour.
    const bool negative = value < 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
    std::string text(buf);
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string frac = text.substr(point + 1);
    std::string digits = whole + frac.substr(0, 2);
    const std::string rest = frac.substr(2);
    if (!rest.empty() && rest[0] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    std::string out = digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (negative && !zero)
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
