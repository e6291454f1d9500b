// House ads: the board with its ad bar (with and without a picture and a body), the bar alone in a narrow
// window, and the full-screen ad during its countdown and once it can be closed, with and without a picture.
// The ads come from the test stand-in of the service on loopback, as the product asks for them.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "data/store.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/secure_store.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"
#include "ui/ads/ad_banner.h"
#include "ui/ads/house_interstitial.h"
#include "ui/board/board_page.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <mutex>

namespace wb::snapshot {
namespace house_ads_snapshots {

class NoSecrets final : public SecureStore
{
public:
    // Every read yields nullopt, and writes and removes do nothing, so the scope never has a
    // stored secret.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

void pump(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    // Processes events until done returns true or ms have passed. With no done it simply runs for
    // the full ms.
    while ((!done || !done()) && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage samplePicture(QSize size)
{
    // Draws a gradient, a translucent circle and two rounded bars, all placed as fractions of
    // size, so the same picture works at any size.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x2F, 0x80, 0xED));
    g.setColorAt(1, QColor(0x9B, 0x51, 0xE0));
    p.fillRect(picture.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(size.width() * 0.78, size.height() * 0.3), size.height() * 0.45, size.height() * 0.45);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(size.width() * 0.12, size.height() * 0.38, size.width() * 0.4, size.height() * 0.1), 4, 4);
    p.drawRoundedRect(QRectF(size.width() * 0.12, size.height() * 0.56, size.width() * 0.26, size.height() * 0.1), 4,
                      4);
    return picture;
}

std::string pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into memory; if saving fails the returned string is empty.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

Json fullAd()
{
    return Json{{"id", 1},
                {"title", "Workbloom Pro: invoices and acts straight from your tracked hours"},
                {"body", "Every client's reports, documents and payments in one place — try it free for 14 days"},
                {"cta", "Try Pro"},
                {"url", "https://workbloom.example/pro"},
                {"image_url", "/api/media/ads/1.png"}};
}

Json plainAd()
{
    // Empty body, with null cta and image_url, so no picture is ever fetched for this ad.
    return Json{{"id", 2},        {"title", "Workbloom for teams"},           {"body", ""},
                {"cta", nullptr}, {"url", "https://workbloom.example/teams"}, {"image_url", nullptr}};
}

// Every access to g_ad holds this mutex: offer() writes it and the /ads handler copies it into
// each answer.
std::mutex g_adMutex;
Json g_ad = fullAd();

void offer(Json ad)
{
    std::lock_guard lock(g_adMutex);
    g_ad = std::move(ad);
}

test::FakeService& server()
{
    // Routes are installed once, on the first call. The /ads handler reads g_ad at each request,
    // so calling offer() before building a page decides which ad that page receives.
    static auto* service = [] {
        auto* s = new test::FakeService;
        s->on("GET", "/ads", [](const test::FakeRequest&) {
            std::lock_guard lock(g_adMutex);
            return test::FakeAnswer::json(Json{{"show", true}, {"house", g_ad}, {"interstitial_minutes", 30}});
        });
        // Any ad event posted to the service, whatever the id and event, gets an empty answer.
        s->onPattern("POST", "/ads/<id>/<event>", [](const test::FakeRequest&) { return test::FakeAnswer::empty(); });
        // The PNG is encoded once and captured by value in the handler.
        const std::string png = pngOf(samplePicture({256, 160}));
        s->on("GET", "/media/ads/1.png", [png](const test::FakeRequest&) {
            return test::FakeAnswer{200, png, "image/png"};
        });
        return s;
    }();
    return *service;
}

// Creates one employer, then three tasks one after another, awaiting each before the next. Only
// then does it set *done, which adsScope polls.
QCoro::Task<> seed(AppScope& scope, bool* done)
{
    Store& store = scope.store();
    auto creating = store.createEmployer(QStringLiteral("Acme Studio"), 36, QStringLiteral("#2F80ED"));
    const Employer acme = co_await creating;
    for (const char* title : {"Landing page copy", "Fix the sign-up form", "Quarterly report"}) {
        Store::NewTask n;
        n.title = QString::fromUtf8(title);
        n.employerUuid = acme.uuid;
        auto making = store.createTask(n);
        co_await making;
    }
    *done = true;
}

AppScope& adsScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        const QString path = dir->path();
        // path is copied into the lambda, so it does not read dir on each call.
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = server().baseUrl();
        o.secureStore = [] { return std::make_unique<NoSecrets>(); };
        auto* s = new AppScope(std::move(o));
        // Three waits in turn, each up to 5000 ms: auth readiness, then seeding, then the first
        // values of the task, employer and project lists.
        pump(5000, [s] { return s->auth().value().ready; });
        bool done = false;
        // seeding owns the coroutine while pump runs the event loop that resumes it.
        auto seeding = seed(*s, &done);
        pump(5000, [&] { return done; });
        pump(5000, [s] { return s->tasks()->hasValue() && s->employers()->hasValue() && s->projects()->hasValue(); });
        return s;
    }();
    return *scope;
}

// The page inside a window of its own, so it can be narrower than a top-level window may be; waits until the
// ad bar has its ad (and its picture, when it has one).
QImage renderWithBanner(QWidget* page, QSize size)
{
    auto* window = new QWidget;
    page->setParent(window);
    page->setGeometry(QRect(QPoint(0, 0), size));
    // The window is at least 800 wide while the page keeps its own geometry. For example, a 360×90
    // page sits in an 800×90 window, and only the page is grabbed.
    window->resize(std::max(size.width(), 800), size.height());
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    page->show();
    // The page may be the banner itself or contain one. Either way a banner must exist, since the
    // wait below dereferences it.
    AdBanner* banner = qobject_cast<AdBanner*>(page) ? static_cast<AdBanner*>(page) : page->findChild<AdBanner*>();
    pump(5000, [banner] {
        const auto ad = banner->ad();
        // Done once an ad has arrived and it either has no image URL or the banner's picture has
        // loaded.
        return ad && (!ad->imageUrl || banner->hasPicture());
    });
    // A further 150 ms of events, then any look animations are finished, so the grab shows final
    // values.
    pump(150);
    finishLookAnimations(page);
    const QImage image = page->grab().toImage();
    // The page is detached first so that deleting the window does not delete the page with it.
    page->setParent(nullptr);
    delete window;
    return image;
}

test::FakeTimerSource& timers()
{
    // Fake timer source shared by every interstitial; only renderInterstitial advances it.
    static auto* source = new test::FakeTimerSource;
    return *source;
}

HouseAd interstitialAd(bool picture)
{
    Json ad = fullAd();
    if (!picture)
        ad["image_url"] = nullptr;
    // Dereferences fromJson's result directly, so the modified ad must still parse.
    return *HouseAd::fromJson(ad);
}

QWidget* interstitial(bool picture)
{
    auto* dialog = new HouseInterstitial(interstitialAd(picture), timers(), {});
    if (picture)
        dialog->setPicture(QPixmap::fromImage(samplePicture({1040, 585})));
    return new Backdrop(dialog);
}

QImage renderInterstitial(QWidget* backdrop, int secondsPassed)
{
    backdrop->setAttribute(Qt::WA_DontShowOnScreen);
    backdrop->show();
    pump(50);
    // Moves the fake timers by secondsPassed seconds, for example 5 → 5000 ms, after a 50 ms pump
    // has let the dialog start.
    timers().advance(1000 * secondsPassed);
    backdrop->adjustSize();
    // Sizes the backdrop to its content, then widens it to at least 640 while keeping the fitted
    // height.
    backdrop->resize(std::max(backdrop->width(), 640), backdrop->height());
    pump(80);
    return backdrop->grab().toImage();
}

const bool registered = [] {
    add({QStringLiteral("house_ads_board"),
         [] {
             offer(fullAd());
             return static_cast<QWidget*>(new BoardPage(adsScope()));
         },
         [](QWidget* w) {
             return renderWithBanner(w, {1280, 820});
         }});
    add({QStringLiteral("house_ads_board_plain"),
         [] {
             offer(plainAd());
             return static_cast<QWidget*>(new BoardPage(adsScope()));
         },
         [](QWidget* w) {
             return renderWithBanner(w, {1000, 700});
         }});
    add({QStringLiteral("house_ads_banner_narrow"),
         [] {
             offer(fullAd());
             auto* page = new QWidget;
             page->setAutoFillBackground(true);
             auto* col = new QVBoxLayout(page);
             col->setContentsMargins(0, 0, 0, 0);
             col->addStretch(1);
             col->addWidget(new AdBanner(adsScope(), page));
             return page;
         },
         [](QWidget* w) {
             return renderWithBanner(w, {360, 90});
         }});
    add({QStringLiteral("house_ads_banner_narrow_plain"),
         [] {
             offer(plainAd());
             auto* page = new QWidget;
             page->setAutoFillBackground(true);
             auto* col = new QVBoxLayout(page);
             col->setContentsMargins(0, 0, 0, 0);
             col->addStretch(1);
             col->addWidget(new AdBanner(adsScope(), page));
             return page;
         },
         [](QWidget* w) {
             return renderWithBanner(w, {360, 80});
         }});
    // Two seconds passed gives the countdown entry and five the closable one; the plain countdown
    // entry passes none.
    add({QStringLiteral("house_ads_interstitial_countdown"), [] { return interstitial(true); },
         [](QWidget* w) { return renderInterstitial(w, 2); }});
    add({QStringLiteral("house_ads_interstitial_closable"), [] { return interstitial(true); },
         [](QWidget* w) { return renderInterstitial(w, 5); }});
    add({QStringLiteral("house_ads_interstitial_plain_countdown"), [] { return interstitial(false); },
         [](QWidget* w) { return renderInterstitial(w, 0); }});
    add({QStringLiteral("house_ads_interstitial_plain_closable"), [] { return interstitial(false); },
         [](QWidget* w) { return renderInterstitial(w, 5); }});
    return true;
}();

} // namespace house_ads_snapshots
} // namespace wb::snapshot
