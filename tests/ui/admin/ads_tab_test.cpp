/*
 * Tests for the administrators' ads tab and stats tab, and for the public ad API, run against a
 * FakeAdsService attached to the test's service. Each test first registers ads or canned answers
 * on the service. It then builds a tab through show<T>(), uses waitUntil for the asynchronous list
 * or figures, and checks rows, labels, dialogs and recorded requests. setLanguage switches show
 * that visible text is retranslated in place on the same widgets. Gates from gate() hold an answer
 * so a test can inspect the tab between request and reply, or delete the tab before the reply
 * lands.
 */
#include "ui/admin/ads_tab.h"
#include "ui/kit/format.h"

#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "data/account_api.h"
#include "data/ads_api.h"
#include "data/api.h"
#include "data/api_exception.h"
#include "support/fake_ads_service.h"
#include "support/screen_test.h"
#include "ui/kit/error_text.h"
#include "ui/admin/ad_dialog.h"
#include "ui/admin/stats_tab.h"
#include "ui/kit/status_view.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace ads_tab_test {

// Picture uploaded through the admin PUT so that exactly one row has an image and the other shows
// an empty thumbnail.
QByteArray adsTabPng()
{
    return test::solidPng(120, 40, Qt::red);
}

class AdsTabTest : public test::ScreenTest
{
protected:
    // Order matters: the base setup comes first, English makes the expected texts match, and the
    // token is set before any admin request is made.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        scope().api().setToken(QStringLiteral("tok"));
        // Routes for the ad endpoints are registered on service() before any tab exists, so the
        // first list request already finds them.
        ads = std::make_unique<test::FakeAdsService>(service());
        showWindow(900, 800);
    }
    // clear only forgets the tab; QPointer::clear never deletes, and the widget stays owned by its
    // parent, shell.host().
    void TearDown() override
    {
        m_tab.clear();
        ScreenTest::TearDown();
    }

    // The tab as the administrators' screen shows it: a child of the window, shown at once.
    template <typename T> T* show()
    {
        // Parenting to the host hands ownership to Qt's parent tree, so tests never delete tabs
        // except where they mean to.
        auto* tab = new T(scope(), shell.host());
        tab->setGeometry(0, 0, 900, 800);
        tab->show();
        // Being a QPointer, m_tab turns null by itself when a test deletes the tab.
        m_tab = tab;
        return tab;
    }

    // Reads only the rows built so far, in display order, which can be fewer than the ads loaded
    // (compare adCount).
    static QStringList titles(AdsTab* tab)
    {
        QStringList out;
        for (AdRow* row : tab->rows())
            out << row->titleLabel()->text();
        return out;
    }

    std::unique_ptr<test::FakeAdsService> ads;

private:
    QPointer<QWidget> m_tab;
};

// The first ad gives no placement or locale, so it must show the defaults, Banner and All
// languages.
TEST_F(AdsTabTest, RowsShowTitlePlacementLanguageCountsAndWhetherTheAdIsOn)
{
    ads->addAd({{"title", "Spring sale"},
                {"url", "https://example.test/a"},
                {"impressions", 12},
                {"clicks", 3},
                {"active", true}});
    // The markup in this title must come out literally, which the PlainText check on the first row
    // confirms.
    const std::int64_t second = ads->addAd({{"placement", "interstitial"},
                                            {"title", "Survey <b>now</b>"},
                                            {"url", "https://example.test/b"},
                                            {"locale", "ja"},
                                            {"active", false}});
    // The image goes in through the admin PUT after creation, as base64 JSON with its MIME type;
    // only this ad gets one.
    await(scope().api().call(
        QStringLiteral("PUT"), QStringLiteral("/admin/ads/") + QString::number(second),
        {.body = Json{{"image_base64", adsTabPng().toBase64().toStdString()}, {"image_mime", "image/png"}}}));

    AdsTab* tab = show<AdsTab>();
    // The list arrives asynchronously, so the rows are awaited rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 2; }));
    // In the order of the answer: the stand-in gives the newest first.
    EXPECT_EQ(titles(tab), (QStringList{QStringLiteral("Survey <b>now</b>"), QStringLiteral("Spring sale")}));
    const QList<AdRow*> rows = tab->rows();
    EXPECT_EQ(rows[0]->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0]->detailLabel()->text(), QStringLiteral("Full screen · ja · 0 views, 0 clicks"));
    EXPECT_EQ(rows[1]->detailLabel()->text(), QStringLiteral("Banner · All languages · 12 views, 3 clicks"));
    EXPECT_FALSE(rows[0]->shownActive());
    EXPECT_TRUE(rows[1]->shownActive());
    EXPECT_EQ(rows[0]->thumb()->size(), QSize(56, 40));
    // The thumbnail picture arrives after the row itself, so it has its own wait.
    ASSERT_TRUE(waitUntil([&] { return rows[0]->thumb()->hasPicture(); }));
    EXPECT_FALSE(rows[1]->thumb()->hasPicture());
    EXPECT_FALSE(tab->errorLabel()->isVisible());

    // The rows captured above are reused after the switch: their detail text changes without the
    // list being rebuilt.
    setLanguage("ru");
    EXPECT_EQ(rows[1]->detailLabel()->text(), QStringLiteral("Баннер · Все языки · показов 12, переходов 3"));
    EXPECT_EQ(tab->newButton()->text(), QStringLiteral("Новое объявление"));
}

// An unknown placement name reads as "Other placement", and the static detailText shows the same
// for null, empty, numeric and dotted values.
TEST_F(AdsTabTest, APlacementThisVersionDoesNotKnowReadsAsATranslatedText)
{
    ads->addAd({{"title", "Newer"}, {"placement", "popup"}, {"url", "https://example.test"}});
    AdsTab* tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 1; }));
    AdRow* row = tab->rows()[0];
    EXPECT_EQ(row->detailLabel()->text(), QStringLiteral("Other placement · All languages · 0 views, 0 clicks"));
    setLanguage("ru");
    EXPECT_EQ(row->detailLabel()->text(), QStringLiteral("Другое размещение · Все языки · показов 0, переходов 0"));
    setLanguage("en");
    // "banner.x" proves that a name which only begins with a known placement is not taken for it.
    for (const Json& placement : {Json(nullptr), Json(""), Json(5), Json("banner.x")}) {
        SCOPED_TRACE(placement.dump());
        EXPECT_TRUE(
            AdRow::detailText(AdminAd::fromJson(Json{{"placement", placement}})).startsWith(u"Other placement · "_qs));
    }
}

TEST_F(AdsTabTest, ALongListShowsASliceAndShowMoreAddsTheNextUntilAllAreShown)
{
    // With kRowsStep + 7 ads the first slice shows kRowsStep rows, and one click brings the
    // remaining 7 and hides the button.
    const int total = AdsTab::kRowsStep + 7;
    for (int i = 0; i < total; ++i)
        ads->addAd({{"title", "Ad " + std::to_string(i)}, {"url", "https://example.test"}});
    AdsTab* tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->loaded(); }));
    // adCount counts every ad received, while rows() holds only those built into the current
    // slice.
    EXPECT_EQ(tab->adCount(), size_t(total));
    EXPECT_EQ(tab->rows().size(), AdsTab::kRowsStep);
    QPushButton* more = tab->moreButton();
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("Show more"));
    // Newest first, as the stand-in answers.
    EXPECT_EQ(titles(tab).front(), QStringLiteral("Ad %1").arg(total - 1));

    // A click counts only inside the button: wait until the layout has given it its place.
    ASSERT_TRUE(waitUntil([&] { return more->isVisible() && !more->size().isEmpty(); }));
    // Posted layout events are delivered so the click lands on the button's final geometry.
    deliverPosted();
    // The button gets focus first, so the test can check where focus goes once the click hides it.
    more->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(tab->rows().size(), total);
    EXPECT_FALSE(more->isVisible()) << "nothing more to show";
    // The keys went with the button to the first row it brought, not on to whatever follows it.
    QWidget* keys = tab->window()->focusWidget();
    // Index kRowsStep is the first row the click added, since rows before it came with the first
    // slice.
    QWidget* firstBrought = tab->rows()[AdsTab::kRowsStep];
    EXPECT_TRUE(keys == firstBrought || firstBrought->isAncestorOf(keys));
    QStringList expected;
    for (int i = total - 1; i >= 0; --i)
        expected << QStringLiteral("Ad %1").arg(i);
    EXPECT_EQ(titles(tab), expected);

    setLanguage("ru");
    // A fresh list of kRowsStep + 1 identical ads resets the slice, leaving one hidden and the
    // button showing again, with its text now in Russian.
    tab->preview(std::vector<AdminAd>(AdsTab::kRowsStep + 1, AdminAd::fromJson(Json{{"title", "Same"}})), std::nullopt);
    EXPECT_EQ(tab->rows().size(), AdsTab::kRowsStep) << "a new list starts from the first slice again";
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), QStringLiteral("Показать ещё"));
}

TEST_F(AdsTabTest, AHugeTitleIsShownAsABoundedPrefix)
{
    // A title of a million characters must be shown cut to at most kShownTextLimit characters,
    // keeping its start.
    ads->addAd({{"title", std::string(1'000'000, 'A')}, {"url", "https://example.test"}});
    AdsTab* tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 1; }));
    const QString shown = tab->rows()[0]->titleLabel()->text();
    EXPECT_LE(shown.size(), kShownTextLimit);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("AAAA")));
}

// While the list reply is held, the tab shows its New button and nothing else: no rows, no error
// and no visible progress bar.
TEST_F(AdsTabTest, NothingButTheButtonUntilTheListArrives)
{
    ads->addAd({{"title", "One"}, {"url", "https://example.test"}});
    auto held = gate();
    // A later registration for the same route takes over, so the list request is answered through
    // this gate.
    service().on(
        "GET", "/admin/ads",
        held->holding(FakeAnswer::json(Json::array({Json{{"id", 1}, {"title", "One"}, {"placement", "banner"}}}))));
    AdsTab* tab = show<AdsTab>();
    // arrived() reaching 1 means the request has hit the gate and the tab is waiting.
    ASSERT_TRUE(waitUntil([&] { return held->arrived() == 1; }));
    EXPECT_TRUE(tab->newButton()->isVisible());
    EXPECT_TRUE(tab->rows().isEmpty());
    EXPECT_FALSE(tab->errorLabel()->isVisible());
    for (QProgressBar* bar : tab->findChildren<QProgressBar*>())
        EXPECT_FALSE(bar->isVisible());
    held->open();
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 1; }));
}

TEST_F(AdsTabTest, AChangeInTheDialogReloadsTheListAndAFailedLoadKeepsTheRows)
{
    ads->addAd({{"title", "First"}, {"url", "https://example.test"}});
    AdsTab* tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 1; }));

    // A new ad: saved, the dialog answers true, the list comes again.
    tab->newButton()->click();
    // Clicking New opens an AdDialog on top of the shell; its title and the save path are checked
    // below.
    auto* dialog = shell.topDialogAs<AdDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("New ad"));
    dialog->titleField()->setText(QStringLiteral("Second"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 2; }));
    EXPECT_EQ(titles(tab), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
    // Two list requests: the first load and the reload after the save.
    EXPECT_EQ(service().requestsTo("GET", "/admin/ads").size(), 2u);

    // Cancelled: nothing is asked again.
    tab->newButton()->click();
    ASSERT_TRUE(shell.topDialogAs<AdDialog>());
    shell.topDialogAs<AdDialog>()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    // After a cancel, no list request is running and the count stays at two, so a refused dialog
    // triggers no reload.
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/ads"_qs), 0);
    EXPECT_EQ(service().requestsTo("GET", "/admin/ads").size(), 2u);

    // A reload that fails shows its error above the rows it leaves alone.
    service().on("GET", "/admin/ads", FakeAnswer::json(Json{{"detail", "list broke"}}, 500));
    // Return on a row opens that ad's dialog; rows[1] is "First" because the list is newest first.
    QTest::keyClick(tab->rows()[1], Qt::Key_Return);
    dialog = shell.topDialogAs<AdDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleField()->text(), QStringLiteral("First"));
    // The delete itself succeeds, but the reload fails, so the old rows stay, "First" included,
    // under the error.
    dialog->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab->errorLabel()->isVisible(); }));
    // The label shows what errorText makes of an ApiException with the status and the raw body.
    EXPECT_EQ(tab->errorLabel()->text(), errorText(ApiException(500, QStringLiteral(R"({"detail":"list broke"})"))));
    EXPECT_EQ(titles(tab), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));

    // A later load that works clears the error.
    test::FakeAdsService restored(service());
    restored.addAd({{"title", "Only"}, {"url", "https://example.test"}});
    // Row 0 is "Second", the one whose dialog the next checks expect.
    QTest::mouseClick(tab->rows()[0], Qt::LeftButton);
    dialog = shell.topDialogAs<AdDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleField()->text(), QStringLiteral("Second"));
    // The PUT answers an empty object, so saving "Second" succeeds whatever the new service holds,
    // and the reload that follows clears the error.
    service().onPattern("PUT", "/admin/ads/<id>", [](const FakeRequest&) { return FakeAnswer::json(Json::object()); });
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !tab->errorLabel()->isVisible(); }));
    EXPECT_EQ(titles(tab), QStringList{QStringLiteral("Only")});
}

TEST_F(AdsTabTest, NonAdministratorsSeeTheRefusal)
{
    // Every token is refused as non-administrator, so the list request fails.
    ads->setAdminCheck([](const std::string&) { return false; });
    AdsTab* tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->errorLabel()->isVisible(); }));
    EXPECT_TRUE(tab->errorLabel()->text().contains(QStringLiteral("administrators only")));
    EXPECT_TRUE(tab->rows().isEmpty());
    // A refused load leaves the tab not loaded, with no rows.
    EXPECT_FALSE(tab->loaded());
}

// The tab is deleted while its list reply is held; the late answer must raise no snack, no dialog
// and no further request.
TEST_F(AdsTabTest, AListArrivingAfterTheTabWentIsDropped)
{
    auto held = gate();
    service().on(
        "GET", "/admin/ads",
        held->holding(FakeAnswer::json(Json::array({Json{{"id", 1}, {"title", "Late"}, {"placement", "banner"}}}))));
    QPointer<AdsTab> tab = show<AdsTab>();
    ASSERT_TRUE(waitUntil([&] { return held->arrived() == 1; }));
    delete tab.data();
    held->open();
    // Checks wait until the held reply is answered and the request to /admin/ads has finished, so
    // a late handler would already have run.
    ASSERT_TRUE(waitUntil([&] { return held->answered() == 1 && finished().to(u"/admin/ads"_qs) == 1; }));
    deliverPosted();
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.dialogs().empty());
    EXPECT_EQ(service().requestsTo("GET", "/admin/ads").size(), 1u);
}

// Two figures give two tiles whose texts are the numbers as given, including zero.
TEST_F(AdsTabTest, StatsTilesShowTheFiguresAsText)
{
    service().on("GET", "/admin/stats", FakeAnswer::json(Json{{"users", 1204}, {"new_this_week", 0}}));
    StatsTab* tab = show<StatsTab>();
    ASSERT_TRUE(waitUntil([&] { return tab->tiles().size() == 2; }));
    EXPECT_EQ(tab->status()->state(), StatusView::State::content);
    const QList<StatTile*> tiles = tab->tiles();
    EXPECT_EQ(tiles[0]->labelLabel()->text(), QStringLiteral("Users"));
    EXPECT_EQ(tiles[0]->valueLabel()->text(), QStringLiteral("1204"));
    EXPECT_EQ(tiles[1]->labelLabel()->text(), QStringLiteral("New this week"));
    EXPECT_EQ(tiles[1]->valueLabel()->text(), QStringLiteral("0"));
    // Tiles are 200 wide with a 12 gap; QRect::right is x + width - 1, so with the first tile at x
    // 0, right is 199 and the second at 212 gives 212 - 199 - 1 = 12.
    EXPECT_EQ(tiles[0]->width(), 200);
    EXPECT_EQ(tiles[1]->x() - tiles[0]->geometry().right() - 1, 12);

    setLanguage("ru");
    EXPECT_EQ(tiles[0]->labelLabel()->text(), QStringLiteral("Пользователей"));

    // Every build of the tab asks again.
    delete tab;
    // A new tab after deletion must ask again, so the stats request count reaches two and nothing
    // is reused between instances.
    StatsTab* again = show<StatsTab>();
    ASSERT_TRUE(waitUntil([&] { return again->tiles().size() == 2; }));
    EXPECT_EQ(service().requestsTo("GET", "/admin/stats").size(), 2u);
}

// At width 380 the long title wraps, so its row must be at least its heightForWidth tall and the
// next row must not overlap it.
TEST_F(AdsTabTest, NarrowTabsGiveWrappedRowsAndTilesTheirWholeHeight)
{
    ads->addAd({{"title", QString(QStringLiteral("A long title that wraps ")).repeated(4).toStdString()},
                {"url", "https://example.test"}});
    ads->addAd({{"title", "Short"}, {"url", "https://example.test"}});
    service().on("GET", "/admin/stats", FakeAnswer::json(Json{{"users", 5}, {"new_this_week", 1}}));
    AdsTab* tab = show<AdsTab>();
    tab->resize(380, 800);
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 2; }));
    const auto rowsFit = [&] {
        const QList<AdRow*> rows = tab->rows();
        return rows[0]->height() >= rows[0]->heightForWidth(rows[0]->width()) &&
               rows[1]->y() >= rows[0]->geometry().bottom();
    };
    EXPECT_TRUE(waitUntil(rowsFit));
    EXPECT_GT(tab->rows()[1]->titleLabel()->height(), 0);

    // Built by hand rather than through show, so m_tab keeps pointing at the ads tab; the host
    // owns this one.
    auto* stats = new StatsTab(scope(), shell.host());
    stats->setGeometry(0, 0, 300, 600);
    stats->show();
    ASSERT_TRUE(waitUntil([&] { return stats->tiles().size() == 2; }));
    // Two tiles do not fit side by side: the second goes onto a line of its own, inside the list.
    EXPECT_TRUE(waitUntil([&] {
        const QList<StatTile*> tiles = stats->tiles();
        const QWidget* box = tiles[1]->parentWidget();
        // Wrapped tiles sit one gap of 12 apart: a first tile with bottom 79 puts the second at y
        // 92, and the box must reach down to cover it.
        return tiles[1]->y() == tiles[0]->geometry().bottom() + 1 + 12 &&
               box->height() >= tiles[1]->geometry().bottom();
    }));
}

// users is kept as text: an integer and 2.5 read as written, a string without quotes, and both
// null and a missing key as "null".
TEST_F(AdsTabTest, StatsTextFormOfEachFigure)
{
    const struct
    {
        Json stats;
        const char* users;
    } cases[] = {{Json{{"users", 7}}, "7"},
                 {Json{{"users", 2.5}}, "2.5"},
                 {Json{{"users", "many"}}, "many"},
                 {Json{{"users", nullptr}}, "null"},
                 {Json::object(), "null"}};
    for (const auto& c : cases)
        EXPECT_EQ(AdminStats::fromJson(c.stats).users, QString::fromLatin1(c.users)) << c.stats.dump();
}

// While the 503 is held the status shows loading with a visible progress bar; after it, the error
// text and no tiles.
TEST_F(AdsTabTest, StatsSpinWhileWaitingAndShowTheFailureInstead)
{
    auto held = gate();
    service().on("GET", "/admin/stats", held->holding(FakeAnswer::json(Json{{"detail", "stats are off"}}, 503)));
    StatsTab* tab = show<StatsTab>();
    EXPECT_EQ(tab->status()->state(), StatusView::State::loading);
    EXPECT_TRUE(tab->status()->progress()->isVisible());
    held->open();
    ASSERT_TRUE(waitUntil([&] { return tab->status()->state() == StatusView::State::error; }));
    EXPECT_EQ(tab->status()->errorText(),
              errorText(ApiException(503, QStringLiteral(R"({"detail":"stats are off"})"))));
    EXPECT_TRUE(tab->tiles().isEmpty());
}

// The public ad call picks, among active ads of the placement, the heaviest one whose locale
// matches or is null.
TEST_F(AdsTabTest, ThePublicSideServesTheHeaviestActiveAdOfThePlacementAndLanguage)
{
    ads->addAd({{"title", "Light"}, {"weight", 1}, {"locale", nullptr}});
    const std::int64_t heavy = ads->addAd({{"title", "Heavy ja"}, {"weight", 9}, {"locale", "ja"}});
    ads->addAd({{"title", "Off"}, {"weight", 50}, {"active", false}});
    ads->addAd({{"title", "Full"}, {"placement", "interstitial"}, {"weight", 70}});
    ads->setInterstitialMinutes(0);
    AdsApi& api = scope().adsApi();

    // For banner and ja, "Heavy ja" at weight 9 beats "Light" at 1; "Off" at 50 is skipped as
    // inactive, and "Full" is interstitial.
    const AdReply ja = await(api.ad(QStringLiteral("banner"), QStringLiteral("ja")));
    EXPECT_TRUE(ja.show);
    ASSERT_TRUE(ja.house);
    EXPECT_EQ(ja.house->title, QStringLiteral("Heavy ja"));
    EXPECT_EQ(ja.interstitialWholeMinutes, 0);
    // For en, the ja ad is out, so "Light" wins; for interstitial, only "Full" qualifies.
    EXPECT_EQ(await(api.ad(QStringLiteral("banner"), QStringLiteral("en"))).house.value().title,
              QStringLiteral("Light"));
    EXPECT_EQ(await(api.ad(QStringLiteral("interstitial"), QStringLiteral("en"))).house.value().title,
              QStringLiteral("Full"));

    // Each impression and click is counted on the ad, giving 1 and 2 after these three events.
    await(api.adEvent(heavy, QStringLiteral("impression")));
    await(api.adEvent(heavy, QStringLiteral("click")));
    await(api.adEvent(heavy, QStringLiteral("click")));
    EXPECT_EQ(ads->ad(heavy)->at("impressions"), 1);
    EXPECT_EQ(ads->ad(heavy)->at("clicks"), 2);
    // An unknown event kind and an unknown ad id both fail with ApiException.
    EXPECT_THROW(await(api.adEvent(heavy, QStringLiteral("hover"))), ApiException);
    EXPECT_THROW(await(api.adEvent(999, QStringLiteral("click"))), ApiException);
}

} // namespace ads_tab_test
