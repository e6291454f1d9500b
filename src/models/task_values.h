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
// The server's fixed amount plus the seconds tracked beyond what it covers, priced at the client's rate and
// the task's rush multiplier.
double money(const Task& task, const std::optional<Employer>& client, double elapsed);
// Two decimals with a point, no grouping, an exact half rounded away from zero, in every language.
QString moneyText(double value);
// "×1.25", "×2.0": the shortest text that reads back as the multiplier, ".0" on whole numbers.
QString urgencyText(double urgency);
} // namespace taskvalues

} // namespace wb
