#pragma once

#include "models/instant.h"
#include "models/records.h"

#include <QString>

#include <optional>

namespace wb {

// Live values of a task, shared by the board's card, the header timer and the reports: the running time and the
// earned amount move on every second of a running timer.
namespace taskvalues {
bool isRunning(const Task& task);
// The stored seconds plus, while running, the whole seconds since the run began.
double elapsedSeconds(const Task& task, Instant now);
// Microseconds from `now` until the elapsed whole seconds change next, or -1 when the task does not run.
std::int64_t microsToNextSecond(const Task& task, Instant now);
// The server's fixed amount plus the seconds tracked beyond what it covers, priced at the client's rate and
// the task's rush multiplier.
double money(const Task& task, const std::optional<Employer>& client, double elapsed);
// Two decimals with a point, no grouping, in every language: the exact value of the double rounded to the
// nearest hundredth, an exact half away from zero (12.125 gives 12.13, 2.675 gives 2.67, being below the half).
// Every amount the program shows or prints is rounded here, so no two places can disagree on a cent.
QString moneyText(double value);
// "×1.25", "×2.0": the shortest text that reads back as the multiplier, ".0" on whole numbers.
QString urgencyText(double urgency);
} // namespace taskvalues

} // namespace wb
