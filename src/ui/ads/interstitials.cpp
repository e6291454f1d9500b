#include "ui/ads/interstitials.h"

#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "state/app_scope.h"
#include "ui/ads/house_ad.h"
#include "ui/ads/house_interstitial.h"
#include "ui/kit/shell.h"

#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace wb {

bool Interstitials::s_busy = false;

namespace {

// Clears the busy flag on every way out of an offer, a failure included.
struct BusyRelease
{
    bool& flag;
    ~BusyRelease() { flag = false; }
};

bool stillShown(const QPointer<QWidget>& view)
{
    return view && view->isVisible();
}

std::int64_t readShownAt()
{
    QSettings settings;
    const QVariant stored = settings.value(QLatin1String(Interstitials::kShownAtKey));
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("the settings cannot be read");
    bool ok = false;
    const qlonglong value = stored.toLongLong(&ok);
    // A value that is no whole number counts as none, so the next ad shown writes a sound one over it.
    return ok ? value : 0;
}

void writeShownAt(std::int64_t ms)
{
    QSettings settings;
    settings.setValue(QLatin1String(Interstitials::kShownAtKey), static_cast<qlonglong>(ms));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("the settings cannot be written");
}

} // namespace

std::int64_t Interstitials::gapMinutes(const AdReply& reply)
{
    // Only a number sets the gap: anything else is no gap the server meant, and the default keeps ads apart.
    const std::optional<double> number = reply.interstitialMinutes;
    if (!number)
        return kDefaultGapMinutes;
    // A negative gap would only ever mean "no gap".
    if (const std::optional<std::int64_t> whole = reply.interstitialWholeMinutes)
        return std::max<std::int64_t>(0, *whole);
    // A fraction is cut; a gap beyond the integer's range is the longest one.
    const double minutes = std::trunc(*number);
    if (!(minutes > 0))
        return 0;
    if (minutes >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(minutes);
}

std::int64_t Interstitials::elapsedMinutes(std::int64_t shownAtMs, std::int64_t nowMicros)
{
    // A stored value far outside any real moment would overflow; it counts as the farthest past or future.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t shownAtMicros = 0;
    if (__builtin_mul_overflow(shownAtMs, std::int64_t{1000}, &shownAtMicros))
        return shownAtMs > 0 ? kMin / 60'000'000 : kMax / 60'000'000;
    std::int64_t span = 0;
    if (__builtin_sub_overflow(nowMicros, shownAtMicros, &span))
        return shownAtMicros > 0 ? kMin / 60'000'000 : kMax / 60'000'000;
    return span / 60'000'000;
}

QCoro::Task<> Interstitials::maybeShow(QWidget* view, AppScope& scope)
{
    if (s_busy)
        co_return;
    s_busy = true;
    BusyRelease release{s_busy};
    QPointer<QWidget> viewRef(view);
    try {
        const QString language = L10nContext::instance().language();
        auto asking = fetchAd(scope, QStringLiteral("interstitial"), language);
        const std::optional<AdReply> reply = co_await std::move(asking);
        if (!reply)
            co_return;
        const std::int64_t gap = gapMinutes(*reply);
        const std::int64_t elapsed = elapsedMinutes(readShownAt(), Clock::now().micros());
        if (elapsed < gap)
            co_return;
        const std::optional<HouseAd> ad = reply->house;
        if (!ad || !stillShown(viewRef))
            co_return;
        writeShownAt(Clock::now().micros() / 1000);
        trackAd(scope, *ad, QStringLiteral("impression"));
        Shell* shell = Shell::current();
        if (!stillShown(viewRef) || !shell)
            co_return;
        const HouseAd shown = *ad;
        auto* dialog = new HouseInterstitial(shown, scope.timers(),
                                             [&scope, shown] { trackAd(scope, shown, QStringLiteral("click")); });
        if (shown.imageUrl) {
            QPointer<HouseInterstitial> card(dialog);
            loadAdPicture(
                dialog, scope, *shown.imageUrl,
                [card](QPixmap picture) {
                    if (card)
                        card->setPicture(std::move(picture));
                },
                [card] {
                    if (card && card->pictureFrame()) {
                        card->pictureFrame()->hide();
                        card->adjustSize();
                    }
                });
        }
        auto showing = shell->showDialog(dialog);
        co_await std::move(showing);
    } catch (...) {
        // An offer that went wrong shows nothing; the board carries on.
    }
}

} // namespace wb
