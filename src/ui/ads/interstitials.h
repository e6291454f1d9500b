#pragma once

#include "models/house_ad.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

class QWidget;

namespace wb {

class AppScope;

// The full-screen house ad offered after a timer was stopped on the board. The server decides whether there
// is one; the client keeps the gap between two of them, counted in whole minutes from the moment the last one
// was shown, which survives restarts in the user's settings. One offer at a time in the whole process.
class Interstitials
{
public:
    // The settings key of the moment (milliseconds since the epoch) the last full-screen ad was shown.
    static constexpr const char* kShownAtKey = "wb_interstitial_at";
    static constexpr std::int64_t kDefaultGapMinutes = 30;

    Interstitials() = delete;

    // Asks for an "interstitial" ad in the interface language and shows it over the window once the gap has
    // passed and `view` is still on screen; completes when nothing is to be shown or the ad has been closed.
    // Every failure ends in showing nothing.
    static QCoro::Task<> maybeShow(QWidget* view, AppScope& scope);

    // Whether an offer is under way.
    static bool busy() { return s_busy; }

    // The whole minutes of "interstitial_minutes": 30 when missing, null or not a number, and never below 0.
    static std::int64_t gapMinutes(const AdReply& reply);
    // The whole minutes from `shownAtMs` to `nowMicros`, the fraction dropped towards zero.
    static std::int64_t elapsedMinutes(std::int64_t shownAtMs, std::int64_t nowMicros);

private:
    static bool s_busy;
};

} // namespace wb
