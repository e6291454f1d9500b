/*
 * Tests AdsApi against the fake service. It covers the query that asks for an ad, the path an ad
 * event is posted to, and the TypeError raised for a reply that is not a JSON object. Each test
 * reads the recorded request back through the fixture to compare it field by field.
 */
#include "data/ads_api.h"
#include "data/api.h"
#include "models/errors.h"
#include "support/api_client_test.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;

namespace ads_api_test {

class AdsApiTest : public test::ApiClientTest
{
protected:
    AdsApi ads{api};
};

TEST_F(AdsApiTest, AnAdIsAskedForWithItsPlacementPlatformAndLocaleAndReadIntoAReply)
{
    service.on("GET", "/ads",
               FakeAnswer::json(Json::parse(
                   R"({"show":true,"house":{"id":4,"title":"T","url":"https://x"},"interstitial_minutes":5})")));
    api.setToken(QStringLiteral("tok-123"));
    const AdReply reply = await(ads.ad(QStringLiteral("interstitial"), QStringLiteral("zh")));
    const FakeRequest r = onlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/ads");
    // Placement and locale come from the caller; platform is added by the client, and this test
    // expects 'macos'.
    EXPECT_EQ(r.query, "placement=interstitial&platform=macos&locale=zh");
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
    EXPECT_TRUE(reply.show);
    ASSERT_TRUE(reply.house);
    EXPECT_EQ(reply.house->id, 4);
    EXPECT_EQ(reply.house->url, QStringLiteral("https://x"));
    // The answer's interstitial_minutes of 5 lands in interstitialWholeMinutes.
    EXPECT_EQ(reply.interstitialWholeMinutes, 5);
}

TEST_F(AdsApiTest, AnEventIsPostedUnderTheAdWithItsNameEncoded)
{
    const std::pair<const char*, std::string> cases[] = {
        {"click", "/ads/4/click"}, {"impression", "/ads/4/impression"}, {"a/b", "/ads/4/a%2Fb"}};
    for (const auto& [event, path] : cases) {
        SCOPED_TRACE(event);
        service.clearRequests();
        service.on("POST", path, FakeAnswer::json(Json::parse(R"({"ok":true})")));
        await(ads.adEvent(4, QString::fromUtf8(event)));
        const FakeRequest r = onlyRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, path);
        // The event is posted without a body yet still carries a JSON Content-Type.
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
    }
}

TEST_F(AdsApiTest, AReplyThatIsNoObjectIsATypeError)
{
    const FakeAnswer answers[] = {FakeAnswer::empty(), FakeAnswer::json(Json::array()), FakeAnswer::json(Json("show"))};
    for (const FakeAnswer& answer : answers) {
        service.on("GET", "/ads", answer);
        EXPECT_THROW(await(ads.ad(QStringLiteral("banner"), QStringLiteral("ru"))), TypeError);
    }
}

} // namespace ads_api_test
