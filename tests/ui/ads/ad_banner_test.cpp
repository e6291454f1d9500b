/*
 * Drives the banner that each board page carries. A test scripts the fake "/ads" answer for the
 * "banner" placement, opens a board through openBoard, and waits with waitForAnswer until the
 * single request has been handled. It then checks the banner's widgets, the requests the service
 * recorded, and the impression and click posts read back through events(). Recorded requests pile
 * up across a test until clearRequests is called, so loops that open several boards clear them
 * first to keep the "exactly one request" waits meaningful.
 */
#include "ui/ads/ad_banner.h"

#include "house_ads_fixture.h"
#include "state/filter_notifier.h"
#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "ui/board/board_page.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrlQuery>

#include <memory>

using namespace wb;
using namespace wb::test;

namespace ad_banner_test {

// A 32x20 PNG of one colour, turned into the byte string that a FakeAnswer body takes.
std::string bannerPng()
{
    return test::solidPng(32, 20, QColor(0x2F, 0x80, 0xED)).toStdString();
}

class AdBannerTest : public HouseAdsTest
{
protected:
    void TearDown() override
    {
        // Destroying the board first lets the banner, and any request it still has in flight, go
        // away while the base fixture's service, scope and URL handlers still exist.
        m_board.reset();
        HouseAdsTest::TearDown();
    }

    // Each call builds a new board, and assigning it to m_board destroys the previous one. A
    // reference to an earlier board must not be used after the next openBoard.
    BoardPage& openBoard(int width = 1200)
    {
        m_board = std::make_unique<BoardPage>(scope());
        m_board->resize(width, 800);
        shell.top = m_board.get();
        m_board->show();
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value. The wait matters: the banner asks only once it is shown, as
        // ABannerNeverShownAsksNothing checks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_board.get()));
        return *m_board;
    }
    // Waits until the banner's one request has been answered and dealt with.
    void waitForAnswer(const AdBanner* banner, bool shows)
    {
        // This waits for exactly one "banner" request, so callers must have cleared earlier
        // requests. A fatal failure here only leaves this helper, and the calling test carries on
        // after it.
        ASSERT_TRUE(waitUntil([&] { return adRequests("banner").size() == 1; }));
        if (shows) {
            // With an ad, handling ends in the impression post, so a parsed ad plus a recorded
            // event marks the end.
            ASSERT_TRUE(waitUntil([&] { return banner->ad().has_value() && !events().empty(); }));
        } else {
            // Without an ad nothing is posted. The end is therefore seen as no "/ads" request
            // still running, and deliverPosted then runs what is still posted.
            ASSERT_TRUE(waitUntil([&] { return finished().running(u"/ads"_qs) == 0; }));
            deliverPosted();
        }
    }

    std::unique_ptr<BoardPage> m_board;
};

// The banner asks once and counts its impression once for its whole life, whatever happens to the
// board around it.
TEST_F(AdBannerTest, OneRequestAndOneImpressionPerBannerLife)
{
    setLanguage("en");
    answerAds("banner", reply());
    BoardPage& board = openBoard();
    AdBanner* banner = board.adBanner();
    ASSERT_NE(banner, nullptr);
    waitForAnswer(banner, true);
    // The request carries placement, platform and locale, and the locale follows the interface
    // language set just before.
    const QUrlQuery query(QString::fromStdString(adRequests("banner")[0].query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("placement")), QStringLiteral("banner"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("platform")), QStringLiteral("macos"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("locale")), QStringLiteral("en"));

    // Ten refreshes of the board: languages, themes, new rows, filters, hiding and showing again.
    const Employer acme = client(QStringLiteral("Acme"), 10);
    // Odd rounds switch to Japanese and dark, even rounds to Russian and light. Each round also
    // adds a task row, toggles the employer filter, and hides and reshows the board; none of these
    // may cause a second request or impression.
    for (int i = 0; i < 10; ++i) {
        setLanguage(i % 2 ? "ja" : "ru");
        setTheme(i % 2 ? Brightness::dark : Brightness::light);
        task(QStringLiteral("Task %1").arg(i));
        scope().employerFilter().toggle(acme.uuid);
        board.hide();
        board.show();
        settle();
    }
    EXPECT_EQ(finished().running(u"/ads"_qs), 0);
    EXPECT_EQ(adRequests("banner").size(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{"/ads/7/impression"});
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->titleLabel()->isVisible());
    // Ten toggles leave the filter as it was; clearing it makes sure the shared scope holds no
    // filter for the next board.
    scope().employerFilter().clear();

    // A board made anew has a banner of its own, which asks again.
    openBoard();
    ASSERT_TRUE(waitUntil([&] { return adRequests("banner").size() == 2; }));
    // Two events: the old banner's impression plus the new banner's.
    ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
    settle();
    EXPECT_EQ(finished().running(u"/ads"_qs), 0);
    EXPECT_EQ(adRequests("banner").size(), 2u);
}

// Every reply that carries no usable ad leaves the banner empty, zero high and without an
// impression. "show" only counts as the boolean true, so the string "true" is refused too.
TEST_F(AdBannerTest, WithoutAnAdTheBannerTakesNoSpace)
{
    Json noHouse = reply();
    noHouse.erase("house");
    Json textShow = reply();
    textShow["show"] = "true";
    const std::pair<const char*, FakeAnswer> cases[] = {
        {"show false", FakeAnswer::json(Json{{"show", false}, {"house", house()}})},
        {"show as text", FakeAnswer::json(textShow)},
        {"no house", FakeAnswer::json(noHouse)},
        {"server error", FakeAnswer{500, "{}"}},
        {"not json", FakeAnswer::text(200, "<html>")},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        // waitForAnswer waits for exactly one request, so each round starts from an empty request
        // log.
        service().clearRequests();
        answerAds("banner", answer);
        BoardPage& board = openBoard();
        waitForAnswer(board.adBanner(), false);
        EXPECT_FALSE(board.adBanner()->ad().has_value());
        // Height zero is what keeps an empty banner from taking a row of the board.
        EXPECT_EQ(board.adBanner()->height(), 0);
        EXPECT_FALSE(board.adBanner()->titleLabel()->isVisible());
        EXPECT_TRUE(events().empty());
    }
}

TEST_F(AdBannerTest, TheBarShowsTheLabelTitleBodyAndButton)
{
    setLanguage("en");
    answerAds("banner", reply());
    BoardPage& board = openBoard();
    AdBanner* banner = board.adBanner();
    waitForAnswer(banner, true);
    ASSERT_TRUE(waitUntil([&] { return banner->height() > 0; }));
    EXPECT_EQ(banner->labelBox()->text(), QStringLiteral("Ad"));
    EXPECT_EQ(banner->titleLabel()->text(), QStringLiteral("Workbloom Pro"));
    EXPECT_TRUE(banner->bodyLabel()->isVisible());
    EXPECT_EQ(banner->bodyLabel()->text(), QStringLiteral("Reports for every client in one click"));
    EXPECT_EQ(banner->button()->text(), QStringLiteral("Try it"));
    // image_url is null in house(), so the picture stays hidden.
    EXPECT_FALSE(banner->picture()->isVisible()) << "no picture without image_url";
    // The last row of the board, across its whole width.
    EXPECT_EQ(banner->geometry().bottom(), board.rect().bottom());
    EXPECT_EQ(banner->width(), board.width());
    EXPECT_EQ(banner->textBlock()->cursor().shape(), Qt::PointingHandCursor);
    // A later language change shows the new texts without asking again.
    setLanguage("ru");
    // The expected text is the translation looked up at run time, so the check does not depend on
    // the Russian wording.
    EXPECT_EQ(banner->labelBox()->text(), L10nContext::instance().t(QStringLiteral("ad.label")));
    EXPECT_EQ(adRequests("banner").size(), 1u);
}

// An empty, null or absent body hides the second line, and the same value in cta makes the button
// fall back to "Learn more".
TEST_F(AdBannerTest, AnEmptyBodyHasNoSecondLineAndAnEmptyCtaReadsLearnMore)
{
    setLanguage("en");
    const std::pair<const char*, Json> bodies[] = {{"empty", ""}, {"null", nullptr}, {"missing", Json()}};
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        service().clearRequests();
        Json ad = house();
        // Json() is null as well, so only the case name tells "missing" (which removes both keys)
        // from "null" (which sets them to null).
        if (body.is_null() && std::string(name) == "missing") {
            ad.erase("body");
            ad.erase("cta");
        } else {
            ad["body"] = body;
            ad["cta"] = body;
        }
        answerAds("banner", reply(ad));
        BoardPage& board = openBoard();
        waitForAnswer(board.adBanner(), true);
        EXPECT_FALSE(board.adBanner()->bodyLabel()->isVisible());
        EXPECT_EQ(board.adBanner()->button()->text(), QStringLiteral("Learn more"));
    }
}

TEST_F(AdBannerTest, ALongTitleIsCutOnOneLineInANarrowWindow)
{
    Json ad = house();
    // 200 wide letters and 300 letters are far beyond 360 pixels, so both labels must be elided.
    ad["title"] = std::string(200, 'W') + " end";
    ad["body"] = std::string(300, 'b') + " end";
    answerAds("banner", reply(ad));
    BoardPage& board = openBoard(360);
    AdBanner* banner = board.adBanner();
    waitForAnswer(banner, true);
    // Elision depends on the laid-out width, so the check waits until the title has one.
    ASSERT_TRUE(waitUntil([&] { return banner->titleLabel()->width() > 0; }));
    EXPECT_TRUE(banner->titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(banner->bodyLabel()->text().endsWith(QChar(0x2026)));
    // However long the texts, the button must still fit inside the bar with at least 16 pixels to
    // its right.
    EXPECT_LE(banner->button()->geometry().right(), banner->width() - 16);
    EXPECT_LT(banner->titleLabel()->height(), 2 * banner->titleLabel()->fontMetrics().height()) << "one line";
}

// The ad names its picture under "/api", while the handler is registered without that prefix. The
// test passes only if the picture request reaches the fake service at "/media/ads/7.png".
TEST_F(AdBannerTest, ThePictureComesFromTheServerAndOneThatFailsIsLeftOut)
{
    const std::string png = bannerPng();
    service().on("GET", "/media/ads/7.png", [png](const FakeRequest&) { return FakeAnswer{200, png, "image/png"}; });
    Json ad = house();
    ad["image_url"] = "/api/media/ads/7.png";
    answerAds("banner", reply(ad));
    BoardPage& board = openBoard();
    AdBanner* banner = board.adBanner();
    waitForAnswer(banner, true);
    ASSERT_TRUE(waitUntil([&] { return banner->hasPicture(); }));
    EXPECT_TRUE(banner->picture()->isVisible());
    EXPECT_EQ(banner->picture()->findChild<QWidget*>()->size(), QSize(64, 40));
    EXPECT_FALSE(service().requestsTo("GET", "/media/ads/7.png").empty());

    // For the second board the service has no handler for the picture path; the picture is left
    // out and the text still shows.
    service().clearRequests();
    ad["image_url"] = "/api/media/ads/missing.png";
    answerAds("banner", reply(ad));
    BoardPage& other = openBoard();
    waitForAnswer(other.adBanner(), true);
    ASSERT_TRUE(waitUntil([&] { return !other.adBanner()->picture()->isVisible(); }));
    EXPECT_TRUE(other.adBanner()->titleLabel()->isVisible());
}

// The text block and the button each count a click and open the ad's address. The three events are
// therefore one impression and two clicks, and the catcher sees two opens.
TEST_F(AdBannerTest, TheTextAndTheButtonOpenTheAdAndCountTheClick)
{
    answerAds("banner", reply());
    BoardPage& board = openBoard();
    AdBanner* banner = board.adBanner();
    waitForAnswer(banner, true);
    QTest::mouseClick(banner->textBlock(), Qt::LeftButton, {}, banner->textBlock()->rect().center());
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return events().size() == 3; }));
    EXPECT_EQ(eventCount("/ads/7/click"), 2);
    EXPECT_EQ(eventCount("/ads/7/impression"), 1);
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://workbloom.example/pro")));
}

TEST_F(AdBannerTest, AnAddressThatIsNoWebAddressIsNotOpenedButTheClickCounts)
{
    // For addresses outside http and https, the click is still posted but nothing is opened. The
    // fixture registers handlers for these schemes too, so an open would have been caught.
    for (const char* url : {"javascript:alert(document.cookie)", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        service().clearRequests();
        urls.opened.clear();
        Json ad = house();
        ad["url"] = url;
        answerAds("banner", reply(ad));
        BoardPage& board = openBoard();
        waitForAnswer(board.adBanner(), true);
        QTest::mouseClick(board.adBanner()->button(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }));
        EXPECT_EQ(eventCount("/ads/7/click"), 1);
        // Running posted events first lets an open that was queued show up before the check.
        deliverPosted();
        EXPECT_TRUE(urls.opened.isEmpty());
    }
}

// The gate holds the reply until the board is gone. The late answer must not be acted on, so no
// impression is posted.
TEST_F(AdBannerTest, AnAnswerAfterTheBoardClosedIsDropped)
{
    auto gate = std::make_shared<AnswerGate>();
    service().on("GET", "/ads", gate->holding(FakeAnswer::json(reply())));
    openBoard();
    ASSERT_TRUE(waitUntil([&] { return adRequests("banner").size() == 1; }));
    // Destroying the board destroys its banner while its request is still waiting at the gate.
    m_board.reset();
    gate->open();
    // Waiting for both the gate's answer and the finished count ensures the reply reached the
    // client before checking that it was dropped.
    ASSERT_TRUE(waitUntil([&] { return gate->answered() == 1 && finished().to(u"/ads"_qs) == 1; }));
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_TRUE(events().empty());
}

// A banner built on its own and never shown starts no load, even on a language change. show()
// alone starts it, and loadStarted is true at once.
TEST_F(AdBannerTest, ABannerNeverShownAsksNothing)
{
    answerAds("banner", reply());
    auto banner = std::make_unique<AdBanner>(scope());
    setLanguage("en");
    deliverPosted();
    EXPECT_EQ(finished().running(), 0);
    EXPECT_FALSE(banner->loadStarted());
    EXPECT_TRUE(adRequests("banner").empty());
    banner->show();
    EXPECT_TRUE(banner->loadStarted());
    ASSERT_TRUE(waitUntil([&] { return banner->ad().has_value(); }));
}

} // namespace ad_banner_test
