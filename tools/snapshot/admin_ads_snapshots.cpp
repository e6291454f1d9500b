// The overview and house-ads tabs of the administrators' screen and the ad dialog: figures and their failure,
// the ads list with and without pictures, on and off, and empty, wide and narrow, and the dialog for a new ad,
// for an ad with a picture (its remove button showing) and with the too-big message. The overview asks the
// in-process stand-in on loopback; the ads list is handed over as loaded.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/secure_store.h"
#include "support/fake_service.h"
#include "ui/admin/ad_dialog.h"
#include "ui/admin/ads_tab.h"
#include "ui/admin/stats_tab.h"
#include "ui/kit/status_view.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>

namespace wb::snapshot {
namespace admin_ads_snapshots {

// A secure store that holds nothing: every read finds no value, and writes and removals are
// dropped, so the scope starts without a saved session.
class AdminAdsNoSecrets final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Read by the stats handler on each request, so the value that statsPage sets before building the
// tab decides which answer that tab gets.
std::atomic<bool> adminStatsFail{false};

test::FakeService& adminAdsServer()
{
    static auto* service = [] {
        auto* s = new test::FakeService;
        // Answers 503 with a reason while adminStatsFail is set, and otherwise with the two
        // figures the overview shows.
        s->on("GET", "/admin/stats", [](const test::FakeRequest&) {
            if (adminStatsFail.load())
                return test::FakeAnswer::json(Json{{"detail", "statistics are being rebuilt"}}, 503);
            return test::FakeAnswer::json(Json{{"users", 12840}, {"new_this_week", 317}});
        });
        return s;
    }();
    return *service;
}

AppScope& adminAdsScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    // Built once. Before returning, it waits up to 5000 ms for the auth state to become ready, so
    // tabs built on this scope do not start while that state is still being read from the empty
    // store.
    static AppScope* scope = [] {
        AppScope::Overrides o;
        const QString path = dir->path();
        // The path is taken once and captured by value.
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = adminAdsServer().baseUrl();
        o.secureStore = [] { return std::make_unique<AdminAdsNoSecrets>(); };
        auto* s = new AppScope(std::move(o));
        QElapsedTimer t;
        t.start();
        while (!s->auth().value().ready && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return s;
    }();
    return *scope;
}

// Pumps events until done holds, for at most 5000 ms in 20 ms slices, then runs ten more passes
// for pending repaints. With no done it only runs the ten passes.
void adminAdsSettle(const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    while (done && !done() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// Draws a 320×160 diagonal gradient from one colour to the other, with a translucent white circle
// of diameter 80. Its centre, (120+40, 40+40) = (160, 80), is the middle of the picture.
QPixmap adminAdsPicture(QColor from, QColor to)
{
    QPixmap picture(320, 160);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 320, 160);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(picture.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(120, 40, 80, 80));
    return picture;
}

// Three ads with ids 3, 2 and 1, in that order. Index 0 (id 3) is active, with an image path and
// counts; id 2 is inactive, with a null body, cta and image; id 1 is active without an image.
std::vector<AdminAd> adminSampleAds()
{
    const Json sample[] = {
        Json{{"id", 3},
             {"placement", "banner"},
             {"title", "Workbloom Pro: отчёты в один клик / one-click reports"},
             {"body", "Экспорт в PDF"},
             {"cta", "Узнать"},
             {"url", "https://workbloom.example/pro"},
             {"locale", nullptr},
             {"weight", 5},
             {"active", true},
             {"image_url", "/media/ads/3.png"},
             {"impressions", 18234},
             {"clicks", 412}},
        Json{{"id", 2},
             {"placement", "interstitial"},
             {"title", "新しいタイマー機能"},
             {"body", nullptr},
             {"cta", nullptr},
             {"url", "https://workbloom.example/ja"},
             {"locale", "ja"},
             {"weight", 1},
             {"active", false},
             {"image_url", nullptr},
             {"impressions", 0},
             {"clicks", 0}},
        Json{{"id", 1},
             {"placement", "banner"},
             {"title", "Survey"},
             {"body", "Tell us what to build next"},
             {"cta", "Answer"},
             {"url", "https://workbloom.example/survey"},
             {"locale", "en"},
             {"weight", 2},
             {"active", true},
             {"image_url", nullptr},
             {"impressions", 977},
             {"clicks", 54}},
    };
    std::vector<AdminAd> ads;
    for (const Json& ad : sample)
        ads.push_back(AdminAd::fromJson(ad));
    return ads;
}

// A tab on the window's ground, as the administrators' screen holds it.
class AdminTabFrame : public QWidget
{
public:
    // Takes the tab over as a child and lets it fill the frame with no margins.
    explicit AdminTabFrame(QWidget* tab)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        tab->setParent(this);
        col->addWidget(tab);
    }

protected:
    // Paints the theme's background so the grab has the screen's ground under the tab.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), wb().bg);
    }
};

// Sets the failure flag before the tab exists, so the stats request it leads to sees that value;
// the flag keeps it until the next call.
QWidget* statsPage(bool fail)
{
    adminStatsFail = fail;
    return new AdminTabFrame(new StatsTab(adminAdsScope()));
}

// Shows the frame off screen, then waits until the tab's status view has left loading, that is,
// until the figures or the 503 error show, or 5000 ms pass.
QImage renderStats(QWidget* w, QSize size)
{
    w->resize(size);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    auto* tab = w->findChild<StatsTab*>();
    adminAdsSettle([tab] { return tab->status()->state() != StatusView::State::loading; });
    return w->grab().toImage();
}

// Hands the tab a finished load instead of fetching one. The four cases are: (false, false) gives
// the sample list; (false, true) gives the sample list with the offline message; (true, false)
// gives an empty list; (true, true) gives no list and the message alone.
QWidget* adsPage(bool empty, bool failed)
{
    auto* tab = new AdsTab(adminAdsScope());
    std::optional<std::vector<AdminAd>> ads;
    if (!failed || !empty)
        ads = empty ? std::vector<AdminAd>{} : adminSampleAds();
    std::optional<QString> error;
    if (failed)
        error = L10nContext::instance().t(QStringLiteral("account.offline"));
    tab->preview(std::move(ads), std::move(error));
    // Row 0 is the ad with id 3, and it gets a drawn picture because nothing fetches its image
    // path. This indexing needs a non-empty list.
    if (!empty)
        tab->rows()[0]->thumb()->setPicture(adminAdsPicture(QColor(0x2F, 0x80, 0xED), QColor(0x9B, 0x51, 0xE0)));
    return new AdminTabFrame(tab);
}

// For pages whose content is already in place: only the ten fixed passes run before the grab.
QImage renderPlain(QWidget* w, QSize size)
{
    w->resize(size);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    adminAdsSettle();
    return w->grab().toImage();
}

// kind 0 gives a dialog with no ad, 1 gives the ad with id 3 and its image path, and 2 gives that
// same ad with the too-big message set.
QWidget* adDialogPage(int kind)
{
    std::optional<AdminAd> ad;
    if (kind != 0)
        ad = adminSampleAds()[0];
    auto* dialog = new AdDialog(adminAdsScope(), ad);
    if (kind == 2)
        dialog->setError(L10nContext::instance().t(QStringLiteral("admin.imageTooBig")));
    return new Backdrop(dialog);
}

// Adds each screen during static initialisation. The sizes give the wide and narrow layouts, and
// the too-big dialog is 40 px taller than the other dialogs to hold its message.
const bool registered = [] {
    add({QStringLiteral("admin_stats"), [] { return statsPage(false); },
         [](QWidget* w) {
             return renderStats(w, {1100, 300});
         }});
    add({QStringLiteral("admin_stats_narrow"), [] { return statsPage(false); },
         [](QWidget* w) {
             return renderStats(w, {380, 340});
         }});
    add({QStringLiteral("admin_stats_error"), [] { return statsPage(true); },
         [](QWidget* w) {
             return renderStats(w, {900, 300});
         }});
    add({QStringLiteral("admin_ads"), [] { return adsPage(false, false); },
         [](QWidget* w) {
             return renderPlain(w, {1100, 420});
         }});
    add({QStringLiteral("admin_ads_narrow"), [] { return adsPage(false, false); },
         [](QWidget* w) {
             return renderPlain(w, {400, 520});
         }});
    add({QStringLiteral("admin_ads_error"), [] { return adsPage(false, true); },
         [](QWidget* w) {
             return renderPlain(w, {900, 460});
         }});
    add({QStringLiteral("admin_ads_empty"), [] { return adsPage(true, false); },
         [](QWidget* w) {
             return renderPlain(w, {900, 200});
         }});
    add({QStringLiteral("admin_ad_dialog_new"), [] { return adDialogPage(0); },
         [](QWidget* w) {
             return renderPlain(w, {620, 900});
         }});
    add({QStringLiteral("admin_ad_dialog_edit"), [] { return adDialogPage(1); },
         [](QWidget* w) {
             return renderPlain(w, {620, 900});
         }});
    add({QStringLiteral("admin_ad_dialog_too_big"), [] { return adDialogPage(2); },
         [](QWidget* w) {
             return renderPlain(w, {620, 940});
         }});
    return true;
}();

} // namespace admin_ads_snapshots
} // namespace wb::snapshot
