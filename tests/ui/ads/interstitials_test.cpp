/*
 * Tests the full-screen house ad. fetchAd asks "/ads" for a placement and yields a reply only for
 * a well-formed answer whose "show" is the boolean true. Interstitials::maybeShow fetches for the
 * "interstitial" placement and compares the whole minutes since the moment stored in settings with
 * the gap from the reply. Only when the gap has passed does it show a HouseInterstitial over the
 * view, store the current moment and post the impression. A static busy flag lets one offer run at
 * a time, and the fixture keeps the running offer in m_running so TearDown can close any dialog
 * and wait for it first.
 */
#include "ui/ads/interstitials.h"

#include "house_ads_fixture.h"
#include "ui/ads/house_ad.h"
#include "ui/ads/house_interstitial.h"
#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "ui/board/board_page.h"
#include "ui/board/board_column.h"
#include "ui/board/task_card.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <limits>
#include <memory>

using namespace wb;
using namespace wb::test;

namespace interstitials_test {

// Collects what goes to the log at warning level or above while it lives.
class InterstitialWarnings
{
public:
    // Only one instance should live at a time. s_seen and take are static because Qt's message
    // handler is a plain function pointer with no object.
    InterstitialWarnings()
    {
        s_seen.clear();
        // The handler it replaces is kept and put back by the destructor.
        m_before = qInstallMessageHandler(&InterstitialWarnings::take);
    }
    ~InterstitialWarnings() { qInstallMessageHandler(m_before); }
    static inline QStringList s_seen;

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Warnings, criticals and fatals are kept; debug and info messages pass by.
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_seen << text;
    }
    QtMessageHandler m_before = nullptr;
};

class InterstitialsTest : public HouseAdsTest
{
protected:
    void SetUp() override
    {
        HouseAdsTest::SetUp();
        // The host window and a separate 600x400 view are both shown. The view is shell.top and
        // the parent that each offer is made over.
        shell.host()->resize(800, 900);
        shell.host()->show();
        m_view = std::make_unique<QWidget>();
        m_view->resize(600, 400);
        shell.top = m_view.get();
        m_view->show();
        // An offer over a view that is not shown ends without a dialog, so the view must be
        // exposed before any test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void TearDown() override
    {
        // Open dialogs are closed first so that a running offer awaiting its dialog can finish.
        // m_running is then awaited before anything it points at is destroyed.
        while (QWidget* open = shell.topDialog())
            shell.closeDialog(open);
        if (m_running) {
            EXPECT_TRUE(waitUntil([&] { return m_running->isReady(); }));
        }
        m_running.reset();
        m_board.reset();
        // shell.top is cleared before the view it names is destroyed.
        shell.top = nullptr;
        m_view.reset();
        HouseAdsTest::TearDown();
    }

    // Starts an offer over the view and waits until it shows its dialog (left open) or ends without one.
    HouseInterstitial* offer()
    {
        // emplace replaces the previous task, so tests wait for each offer to end before starting
        // the next.
        m_running.emplace(Interstitials::maybeShow(m_view.get(), scope()));
        EXPECT_TRUE(waitUntil([&] { return m_running->isReady() || shell.topDialogAs<HouseInterstitial>(); }));
        // Null when the offer ended without a dialog.
        return shell.topDialogAs<HouseInterstitial>();
    }
    // One offer to its end: whether it showed the ad (which is then closed).
    bool offered()
    {
        // Closing through the shell ends the offer, after which the busy flag must be clear.
        HouseInterstitial* dialog = offer();
        if (dialog)
            shell.closeDialog(dialog);
        EXPECT_TRUE(waitUntil([&] { return m_running->isReady(); }));
        EXPECT_FALSE(Interstitials::busy());
        return dialog != nullptr;
    }
    qlonglong nowMs() const { return clock.now().millis(); }

    std::unique_ptr<QWidget> m_view;
    // Holds the task of the current offer; it stays empty until offer() or a test starts one.
    std::optional<QCoro::Task<>> m_running;
    std::unique_ptr<BoardPage> m_board;
};

// Only a well-formed reply whose "show" is the boolean true yields an AdReply. Text, a number,
// false, missing, null, a top-level array, non-JSON, 500 and 401 all yield nothing.
TEST_F(InterstitialsTest, OnlyAReplyThatSaysShowWithTheBooleanTrueCounts)
{
    setLanguage("ja");
    struct Case
    {
        const char* name;
        FakeAnswer answer;
        bool given;
    };
    Json textTrue = reply();
    textTrue["show"] = "true";
    Json one = reply();
    one["show"] = 1;
    Json no = reply();
    no["show"] = false;
    Json missing = reply();
    missing.erase("show");
    Json nullShow = reply();
    nullShow["show"] = nullptr;
    const Case cases[] = {
        {"true", FakeAnswer::json(reply()), true},
        {"text true", FakeAnswer::json(textTrue), false},
        {"one", FakeAnswer::json(one), false},
        {"false", FakeAnswer::json(no), false},
        {"missing", FakeAnswer::json(missing), false},
        {"null", FakeAnswer::json(nullShow), false},
        {"array", FakeAnswer::json(Json::array({reply()})), false},
        {"not json", FakeAnswer::text(200, "show=true"), false},
        {"server error", FakeAnswer{500, R"({"show":true})"}, false},
        {"signed out", FakeAnswer{401, R"({"detail":"Not authenticated"})"}, false},
    };
    InterstitialWarnings warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case so each case can be checked for exactly one request, which
        // shows that no failure is retried.
        service().clearRequests();
        answerAds("interstitial", c.answer);
        const std::optional<AdReply> got =
            await(fetchAd(scope(), QStringLiteral("interstitial"), QStringLiteral("ja")));
        EXPECT_EQ(got.has_value(), c.given);
        if (got) {
            // The parsed reply must equal the one built from the same JSON.
            EXPECT_EQ(*got, AdReply::fromJson(reply()));
        }
        // Nothing is retried.
        EXPECT_EQ(adRequests("interstitial").size(), 1u);
    }
    // The request left is the one from the last case, made after the clear above.
    const FakeRequest asked = adRequests("interstitial").at(0);
    const QUrlQuery query(QString::fromStdString(asked.query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("placement")), QStringLiteral("interstitial"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("platform")), QStringLiteral("macos"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("locale")), QStringLiteral("ja"));

    // With the service stopped there is no connection at all, and the fetch still ends in no
    // reply.
    service().stop();
    EXPECT_FALSE(await(fetchAd(scope(), QStringLiteral("banner"), QStringLiteral("ja"))).has_value())
        << "no connection is no ad";
    // None of the failing cases, nor the lost connection, writes anything at warning level or
    // above.
    EXPECT_TRUE(warnings.s_seen.isEmpty()) << warnings.s_seen.join(QLatin1Char('\n')).toStdString();
}

TEST_F(InterstitialsTest, TheOfferAsksInTheInterfaceLanguageForTheInterstitialPlacement)
{
    // The locale comes from the interface language, here French, and an offer makes no banner
    // request.
    setLanguage("fr");
    answerAds("interstitial", reply());
    EXPECT_TRUE(offered());
    ASSERT_EQ(adRequests("interstitial").size(), 1u);
    const QUrlQuery query(QString::fromStdString(adRequests("interstitial")[0].query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("locale")), QStringLiteral("fr"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("platform")), QStringLiteral("macos"));
    EXPECT_TRUE(adRequests("banner").empty());
}

// A reply that says show but has no usable house ad shows no dialog and posts nothing. The cases
// are a missing or null house, one that is not an object, a title that is absent or not text, and
// an id that is not a number. The stored moment stays as it was.
TEST_F(InterstitialsTest, AReplyWithoutAHouseAdShowsNothingSendsNothingAndKeepsTheMoment)
{
    Json noTitle = house();
    noTitle.erase("title");
    Json numberTitle = house();
    numberTitle["title"] = 5;
    Json textId = house();
    textId["id"] = "7";
    const std::pair<const char*, Json> cases[] = {
        {"missing", Json::object({{"show", true}})},
        {"null", Json::object({{"show", true}, {"house", nullptr}})},
        {"not an object", Json::object({{"show", true}, {"house", "ad"}})},
        {"no title", reply(noTitle)},
        {"title not text", reply(numberTitle)},
        {"id not a number", reply(textId)},
    };
    // A day back is well past the default 30-minute gap, so only the bad ad can keep the dialog
    // from showing.
    const qlonglong before = nowMs() - 24 * 3600 * 1000LL;
    storeMoment(before);
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        answerAds("interstitial", body);
        EXPECT_FALSE(offered());
        EXPECT_EQ(storedMoment(), before);
    }
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(shell.shownDialogs, 0);
}

// A dialog shows when the whole minutes since the stored moment reach the gap. For 2.9 the gap is
// 2: at 1:59 one whole minute has passed and 1 < 2, so no dialog; at 2:00, 2 >= 2. A moment 59 s
// ahead still counts as 0 minutes, which is enough for gap 0, while one a minute ahead counts as
// -1. A negative gap acts as 0. With 10 minutes passed, neither the text "0" nor a boolean opens
// the dialog.
TEST_F(InterstitialsTest, TheGapCountsWholeMinutesFromTheLastShowing)
{
    constexpr qlonglong kMinute = 60'000;
    // A discarded Json makes reply() omit interstitial_minutes; null would send the key as null.
    const Json missingKey = Json(Json::value_t::discarded);
    struct Case
    {
        const char* name;
        Json minutes;
        // The stored moment relative to now, in ms; none = nothing stored.
        std::optional<qlonglong> storedAgo;
        bool shows;
    };
    const Case cases[] = {
        {"default, 29:59", nullptr, 30 * kMinute - 1000, false},
        {"default, 30:00", nullptr, 30 * kMinute, true},
        {"missing, 29:59", missingKey, 30 * kMinute - 1000, false},
        {"missing, 30:00", missingKey, 30 * kMinute, true},
        {"2.9 acts as 2, 1:59", 2.9, 2 * kMinute - 1000, false},
        {"2.9 acts as 2, 2:00", 2.9, 2 * kMinute, true},
        {"whole 5, 4:59.999", 5, 5 * kMinute - 1, false},
        {"0 right after the last", 0, 0, true},
        {"nothing stored, default", nullptr, std::nullopt, true},
        {"future 10 min, default", nullptr, -10 * kMinute, false},
        {"gap 0, 59 s ahead", 0, -59'000, true},
        {"gap 0, 1 min ahead", 0, -kMinute, false},
        {"negative counts as 0", -5, 0, true},
        {"text is not a gap", "0", 10 * kMinute, false},
        {"a boolean is not a gap", true, 10 * kMinute, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no stored moment, and storeMoment then sets one when the case has
        // it.
        QSettings().clear();
        if (c.storedAgo)
            storeMoment(nowMs() - *c.storedAgo);
        answerAds("interstitial", reply(house(), c.minutes));
        service().clearRequests();
        const std::optional<qlonglong> before = storedMoment();
        EXPECT_EQ(offered(), c.shows);
        // The gap comes with the reply, so the request is made every time.
        EXPECT_EQ(adRequests("interstitial").size(), 1u);
        if (c.shows) {
            // The clock does not move during an offer, so the stored moment is exactly now.
            EXPECT_EQ(storedMoment(), nowMs());
            ASSERT_TRUE(waitUntil([&] { return events().size() == 1; }));
            EXPECT_EQ(events()[0], "/ads/7/impression");
        } else {
            EXPECT_EQ(storedMoment(), before);
            deliverPosted();
            EXPECT_EQ(finished().running(), 0);
            EXPECT_TRUE(events().empty());
        }
    }
}

// A moment 10 minutes ahead plus the default 30-minute gap means 40 minutes of waiting. At 39:59
// only 29 whole minutes have passed since the moment; at 40:00, thirty have.
TEST_F(InterstitialsTest, AMomentInTheFutureHoldsUntilTheGapHasPassedAfterIt)
{
    storeMoment(nowMs() + 10 * 60'000);
    answerAds("interstitial", reply());
    EXPECT_FALSE(offered());
    clock.advanceSeconds(39 * 60 + 59);
    EXPECT_FALSE(offered());
    clock.advanceSeconds(1);
    EXPECT_TRUE(offered());
}

// With gap 0 each offer shows and stores now. The last of those moments starts the 30-minute gap
// below: 29:59 shows nothing, and 30:00 shows the fourth dialog.
TEST_F(InterstitialsTest, GapZeroShowsAfterEveryOfferAndThirtyAllowsTheNextAfterHalfAnHour)
{
    answerAds("interstitial", reply(house(), 0));
    EXPECT_TRUE(offered());
    EXPECT_TRUE(offered());
    EXPECT_TRUE(offered());

    answerAds("interstitial", reply(house(), 30));
    clock.advanceSeconds(29 * 60 + 59);
    EXPECT_FALSE(offered());
    clock.advanceSeconds(1);
    EXPECT_TRUE(offered());
    EXPECT_EQ(shell.shownDialogs, 4);
}

// The gate keeps the first offer waiting for its reply so the busy flag can be seen set.
TEST_F(InterstitialsTest, OneOfferAtATimeAndTheFlagClearsOnEveryWayOut)
{
    auto gate = std::make_shared<AnswerGate>();
    service().on("GET", "/ads", gate->holding(FakeAnswer::json(reply())));
    m_running.emplace(Interstitials::maybeShow(m_view.get(), scope()));
    ASSERT_TRUE(waitUntil([&] { return adRequests("interstitial").size() == 1; }));
    EXPECT_TRUE(Interstitials::busy());

    // Another stop while the first offer waits for its reply: nothing asked, done at once.
    auto second = Interstitials::maybeShow(m_view.get(), scope());
    // A second offer made while busy finishes at once, without a request.
    EXPECT_TRUE(second.isReady());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<HouseInterstitial>() != nullptr; }));
    // And while its dialog is open.
    auto third = Interstitials::maybeShow(m_view.get(), scope());
    EXPECT_TRUE(third.isReady());
    deliverPosted();
    EXPECT_EQ(finished().running(u"/ads"_qs), 0);
    EXPECT_EQ(adRequests("interstitial").size(), 1u);
    EXPECT_EQ(shell.shownDialogs, 1);
    shell.closeDialog(shell.topDialog());
    ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));
    EXPECT_FALSE(Interstitials::busy());

    // Ways out without a dialog leave it clear as well: a failed request, a gap not yet passed, a view gone.
    service().on("GET", "/ads", FakeAnswer{500, "{}"});
    EXPECT_FALSE(offered());
    service().on("GET", "/ads", FakeAnswer::json(reply()));
    // The dialog above stored the current moment and the clock has not moved, so the default
    // 30-minute gap has not passed.
    EXPECT_FALSE(offered());
    m_view->hide();
    // Settings are cleared so the gap would allow a dialog; only the hidden view stops it, and
    // nothing is stored.
    QSettings().clear();
    EXPECT_FALSE(offered());
    EXPECT_FALSE(storedMoment().has_value()) << "a view no longer shown keeps the moment";
    m_view->show();
    EXPECT_TRUE(offered());
}

// When the settings cannot be written, no dialog shows and nothing is posted, and the offer still
// ends with the flag clear.
TEST_F(InterstitialsTest, SettingsThatCannotBeWrittenShowNothingAndClearTheFlag)
{
    // A settings directory below a plain file cannot be made.
    QFile blocker(env.dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/cfg"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/cfg"));
    answerAds("interstitial", reply());
    EXPECT_FALSE(offered());
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(shell.shownDialogs, 0);
}

// For five seconds the close button is disabled and reads "Close in N". Neither it, a press beside
// the dialog nor Escape closes the dialog, while the main button works throughout.
TEST_F(InterstitialsTest, CloseWaitsOutTheCountdownWhileTheMainButtonWorksAtOnce)
{
    setLanguage("en");
    answerAds("interstitial", reply());
    HouseInterstitial* dialog = offer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->countdownRunning());
    for (int left = 5; left >= 1; --left) {
        SCOPED_TRACE(left);
        EXPECT_EQ(dialog->secondsLeft(), left);
        EXPECT_FALSE(dialog->closeButton()->isEnabled());
        EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close in %1").arg(left));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // Neither a press beside the dialog nor Escape closes it now.
        shell.dismissTop();
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(shell.topDialog(), dialog);
        EXPECT_TRUE(dialog->mainButton()->isEnabled());
        // There is no advance after the last round, so the main button is pressed with one second
        // left.
        if (left > 1)
            timers().advance(1000);
    }
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Try it"));
    // The main button closes the dialog, posts a click and opens the ad's address.
    QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));
    EXPECT_EQ(shell.topDialog(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
    EXPECT_EQ(eventCount("/ads/7/impression"), 1);
    EXPECT_EQ(eventCount("/ads/7/click"), 1);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://workbloom.example/pro")));
    EXPECT_FALSE(Interstitials::busy());
}

// After five one-second advances the countdown reaches 0 and its timer stops. The close button is
// then enabled and reads the common close text.
TEST_F(InterstitialsTest, AtZeroCloseIsEnabledAndClosesAndTheTimerStops)
{
    setLanguage("en");
    answerAds("interstitial", reply());
    HouseInterstitial* dialog = offer();
    ASSERT_NE(dialog, nullptr);
    QPointer<HouseInterstitial> alive(dialog);
    for (int i = 0; i < 5; ++i)
        timers().advance(1000);
    EXPECT_EQ(dialog->secondsLeft(), 0);
    EXPECT_FALSE(dialog->countdownRunning());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    EXPECT_EQ(dialog->closeButton()->text(), t("common.close"));
    // Five more seconds leave it at 0 instead of going negative.
    timers().advance(5000);
    EXPECT_EQ(dialog->secondsLeft(), 0);
    // A press beside it still does nothing; its own button closes it.
    shell.dismissTop();
    EXPECT_EQ(shell.topDialog(), dialog);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));
    EXPECT_EQ(shell.topDialog(), nullptr);
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"/ads/7/impression"}) << "closing is no click";
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(InterstitialsTest, EscapeActsAsTheCloseButtonOnceItIsEnabled)
{
    answerAds("interstitial", reply());
    HouseInterstitial* dialog = offer();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 5; ++i)
        timers().advance(1000);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));
    EXPECT_EQ(shell.topDialog(), nullptr);
}

// Only http and https addresses reach the URL catcher, while a click is posted for every address,
// including an empty one.
TEST_F(InterstitialsTest, OnlyAWebAddressIsOpenedButEveryClickIsCounted)
{
    const std::pair<const char*, bool> cases[] = {
        {"javascript:alert(1)", false},       {"file:///etc/passwd", false},
        {"workbloom://settings", false},      {"", false},
        {"http://workbloom.example/a", true}, {"https://workbloom.example/b?c=d", true},
    };
    answerAds("interstitial", Json());
    for (const auto& [url, opens] : cases) {
        SCOPED_TRACE(url);
        Json ad = house();
        ad["url"] = url;
        // Gap 0 lets each round show its dialog even though the previous round stored the current
        // moment.
        answerAds("interstitial", reply(ad, 0));
        service().clearRequests();
        urls.opened.clear();
        HouseInterstitial* dialog = offer();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));
        ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
        EXPECT_EQ(eventCount("/ads/7/click"), 1);
        EXPECT_EQ(urls.opened.size(), opens ? 1 : 0);
        // The size check above may have failed, so the element is read only when there is one.
        if (opens && !urls.opened.isEmpty()) {
            EXPECT_EQ(urls.opened[0], QUrl(QString::fromLatin1(url)));
        }
    }
}

// An ad without body or cta gets no body label and no picture frame at all (null rather than
// hidden), and a "Learn more" button.
TEST_F(InterstitialsTest, TheDialogShowsWhatTheAdHas)
{
    setLanguage("en");
    Json plain = house();
    plain["body"] = "";
    plain["cta"] = "";
    answerAds("interstitial", reply(plain, 0));
    HouseInterstitial* dialog = offer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText()->text(), QStringLiteral("Ad"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Workbloom Pro"));
    EXPECT_EQ(dialog->bodyLabel(), nullptr);
    EXPECT_EQ(dialog->pictureFrame(), nullptr);
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Learn more"));
    EXPECT_LE(dialog->width(), HouseInterstitial::kMaxWidth);
    shell.closeDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return m_running->isReady(); }));

    Json full = house();
    // No handler answers this picture path, so the frame is laid out at first and hidden once the
    // load fails.
    full["image_url"] = "/media/ads/7.png";
    answerAds("interstitial", reply(full, 0));
    dialog = offer();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->bodyLabel(), nullptr);
    EXPECT_EQ(dialog->bodyLabel()->text(), QStringLiteral("Reports for every client in one click"));
    ASSERT_NE(dialog->pictureFrame(), nullptr);
    const QWidget* frame = dialog->pictureFrame();
    EXPECT_EQ(frame->width(), dialog->width());
    // The frame is as wide as the dialog and 16:9 by integer division; for example, 480 wide gives
    // 270.
    EXPECT_EQ(frame->height(), frame->width() * 9 / 16);
    // The stand-in has no such picture: its frame is left out.
    ASSERT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
    // A language change while it is shown follows at once.
    setLanguage("ru");
    EXPECT_EQ(dialog->labelText()->text(), t("ad.label"));
    // The countdown has not been advanced, so the retranslated close text still carries 5 seconds.
    EXPECT_EQ(dialog->closeButton()->text(), t("ad.closeIn", {{QStringLiteral("s"), 5}}));
}

// The ad names "/api/media/ads/7.png" while the handler serves "/media/ads/7.png". The picture
// must be fetched exactly once from the service that the API requests go to.
TEST_F(InterstitialsTest, ThePictureComesFromTheServerTheApiLivesOn)
{
    const QByteArray bytes = test::solidPng(160, 90, QColor(0x27, 0xAE, 0x60));
    service().on("GET", "/media/ads/7.png", FakeAnswer{200, bytes.toStdString(), "image/png"});
    Json ad = house();
    ad["image_url"] = "/api/media/ads/7.png";
    answerAds("interstitial", reply(ad));
    HouseInterstitial* dialog = offer();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->hasPicture(); }));
    EXPECT_TRUE(dialog->pictureFrame()->isVisible());
    EXPECT_EQ(service().requestsTo("GET", "/media/ads/7.png").size(), 1u);
}

// Only a stop offers the ad, and only after sync has pushed the stop once. The stop's task stays
// unfinished until the dialog is closed.
TEST_F(InterstitialsTest, ABoardStopThatWasPushedOffersTheAd)
{
    answerAds("interstitial", reply());
    const Task t = task(QStringLiteral("Design"));
    m_board = std::make_unique<BoardPage>(scope());
    m_board->resize(1200, 800);
    shell.top = m_board.get();
    m_board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_board.get()));
    settle();
    // A start is awaited to its end and must not ask for an interstitial.
    await(m_board->startTask(current(t.uuid)));
    EXPECT_TRUE(adRequests("interstitial").empty()) << "a start offers nothing";

    const int pushes = sync().pushCount();
    auto stopping = m_board->stopTask(current(t.uuid));
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<HouseInterstitial>() != nullptr; }));
    EXPECT_EQ(sync().pushCount(), pushes + 1) << "the offer follows the push";
    // The task is already stopped locally while the dialog is still open.
    EXPECT_FALSE(current(t.uuid).activeSince.has_value());
    EXPECT_FALSE(stopping.isReady()) << "the stop lasts until the ad is closed";
    shell.closeDialog(shell.topDialog());
    ASSERT_TRUE(waitUntil([&] { return stopping.isReady(); }));

    // A board no longer shown offers nothing.
    await(m_board->startTask(current(t.uuid)));
    // With the board hidden, the stop still runs but no request is made.
    m_board->hide();
    service().clearRequests();
    await(m_board->stopTask(current(t.uuid)));
    EXPECT_TRUE(adRequests("interstitial").empty());
}

// When the stop's write fails, no ad is asked for and no dialog shows.
TEST_F(InterstitialsTest, AStopThatFailedOffersNothing)
{
    answerAds("interstitial", reply());
    const Task t = task(QStringLiteral("Design"));
    m_board = std::make_unique<BoardPage>(scope());
    shell.top = m_board.get();
    m_board->show();
    settle();
    await(m_board->startTask(current(t.uuid)));
    failTaskWrites();
    await(m_board->stopTask(current(t.uuid)));
    EXPECT_TRUE(adRequests("interstitial").empty());
    EXPECT_EQ(shell.shownDialogs, 0);
}

} // namespace interstitials_test

namespace interstitials_test {

// elapsedMinutes takes the stored moment in milliseconds and now in microseconds, and truncates
// towards zero. 59.999 s ahead gives 0, while 60 s and 61 s ahead both give -1. Stored moments at
// the int64 limits give kMin / 60,000,000 and kMax / 60,000,000 instead of wrapping. gapMinutes
// caps a huge gap at kMax, turns -0.5 into 0, and uses 30 when the key is absent.
TEST(InterstitialsGap, WholeMinutesDropTheFractionTowardsZeroAndOddStoredValuesDoNotOverflow)
{
    constexpr std::int64_t kNowUs = 1'772'445'630'000'000; // 2026-03-02T10:00:30Z
    // Now in milliseconds, so stored moments are built in the same unit elapsedMinutes reads them
    // in.
    constexpr std::int64_t kNowMs = kNowUs / 1000;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct
    {
        std::int64_t storedMs;
        std::int64_t minutes;
    } cases[] = {
        {kNowMs, 0},
        {kNowMs - 59'999, 0},
        {kNowMs - 60'000, 1},
        {kNowMs - 30 * 60'000 + 1, 29},
        {kNowMs + 59'999, 0},
        {kNowMs + 60'000, -1},
        {kNowMs + 61'000, -1},
        {0, kNowUs / 60'000'000},
        {kMax, kMin / 60'000'000},
        {kMin, kMax / 60'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedMs);
        EXPECT_EQ(Interstitials::elapsedMinutes(c.storedMs, kNowUs), c.minutes);
    }
    EXPECT_EQ(Interstitials::gapMinutes(AdReply::fromJson(Json{{"interstitial_minutes", 1e300}})), kMax);
    EXPECT_EQ(Interstitials::gapMinutes(AdReply::fromJson(Json{{"interstitial_minutes", -0.5}})), 0);
    EXPECT_EQ(Interstitials::gapMinutes(AdReply::fromJson(Json{{"interstitial_minutes", 45}})), 45);
    EXPECT_EQ(Interstitials::gapMinutes(AdReply::fromJson(Json::object())), 30);
}

} // namespace interstitials_test
