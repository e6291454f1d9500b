/*
 * Checks HouseAd::fromJson and AdReply::fromJson. HouseAd::fromJson gives an ad only for an object
 * with a whole id within int64 and a text title. Its other text fields read as absent when they
 * have another kind, and an empty image path or body is treated as none. AdReply::fromJson reads
 * show, house and interstitial_minutes leniently: nothing but the exact kind counts, and the gap
 * in minutes is read both as a double and as a whole int64.
 */
#include "models/house_ad.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace wb;

namespace house_ad_test {

Json fullHouse()
{
    return Json::parse(
        R"({"id":7,"title":"T","body":"B","cta":"Go","url":"https://example.com","image_url":"/api/media/ads/7.png"})");
}

TEST(HouseAdFromJson, AnAdNeedsAWholeIdAndATextTitle)
{
    struct Case
    {
        const char* name;
        const char* key;
        Json value;
        bool isAd;
    };
    // A discarded value marks the key for erasure, since null is a real value tested on its own
    // row.
    const Json erased(Json::value_t::discarded);
    const Case cases[] = {
        {"present", "id", 7, true},
        {"an id written with a fraction", "id", 7.0, true},
        {"no id", "id", erased, false},
        {"a text id", "id", "7", false},
        {"a fraction id", "id", 7.5, false},
        {"an id out of range", "id", 1e300, false},
        {"an id beyond 64 bits", "id", Json::parse("9223372036854775808"), false},
        {"no title", "title", erased, false},
        {"a null title", "title", nullptr, false},
        {"a number title", "title", 5, false},
        {"an empty title", "title", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json house = fullHouse();
        if (c.value.is_discarded())
            house.erase(c.key);
        else
            house[c.key] = c.value;
        EXPECT_EQ(HouseAd::fromJson(house).has_value(), c.isAd);
    }
    for (const char* noObject : {"null", "[]", "\"ad\"", "7"})
        EXPECT_FALSE(HouseAd::fromJson(Json::parse(noObject))) << noObject;
}

TEST(HouseAdFromJson, TextFieldsOfAnotherKindAreAbsent)
{
    const std::string huge(1'000'000, 'h');
    struct Case
    {
        const char* name;
        Json value;
        std::optional<QString> read;
    };
    const Case cases[] = {
        {"present", "x", QStringLiteral("x")},        {"empty", "", QString()},
        {"missing", nullptr, std::nullopt},           {"a number", 5, std::nullopt},
        {"a list", Json::array({"x"}), std::nullopt}, {"huge", huge, QString::fromStdString(huge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json house = fullHouse();
        for (const char* key : {"body", "cta", "url", "image_url"})
            house[key] = c.value;
        const std::optional<HouseAd> ad = HouseAd::fromJson(house);
        ASSERT_TRUE(ad);
        // body and cta are optional. An empty text is kept as present-but-empty, and any other
        // kind becomes nullopt.
        EXPECT_EQ(ad->body, c.read);
        EXPECT_EQ(ad->cta, c.read);
        // url is a plain QString, so an absent url reads as empty.
        EXPECT_EQ(ad->url, c.read.value_or(QString()));
        // An empty picture path is no picture.
        EXPECT_EQ(ad->imageUrl, c.read && !c.read->isEmpty() ? c.read : std::nullopt);
        // shownBody drops an empty body, even though the body field itself keeps it.
        EXPECT_EQ(ad->shownBody(), c.read && !c.read->isEmpty() ? c.read : std::nullopt);
    }
}

TEST(AdReplyFromJson, OnlyTheBooleanTrueShowsAndTheGapIsReadAsANumberAndAsAWholeOne)
{
    struct Case
    {
        const char* name;
        const char* reply;
        bool show;
        bool house;
        std::optional<double> minutes;
        std::optional<std::int64_t> whole;
    };
    // show is true only for the boolean true, so 1 and "true" both read as false. house is present
    // only when its value makes a valid ad.
    const Case cases[] = {
        {"present", R"({"show":true,"house":{"id":1,"title":"T"},"interstitial_minutes":45})", true, true, 45.0, 45},
        {"missing", "{}", false, false, std::nullopt, std::nullopt},
        {"wrong kind", R"({"show":"true","house":"ad","interstitial_minutes":"45"})", false, false, std::nullopt,
         std::nullopt},
        {"a one is no true", R"({"show":1,"house":null,"interstitial_minutes":true})", false, false, std::nullopt,
         std::nullopt},
        {"a fraction", R"({"show":false,"interstitial_minutes":2.9})", false, false, 2.9, std::nullopt},
        {"out of range", R"({"interstitial_minutes":1e300})", false, false, 1e300, std::nullopt},
        {"the largest whole", R"({"interstitial_minutes":9223372036854775807})", false, false, 9223372036854775807.0,
         std::numeric_limits<std::int64_t>::max()},
        {"no object", "[]", false, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdReply reply = AdReply::fromJson(Json::parse(c.reply));
        EXPECT_EQ(reply.show, c.show);
        EXPECT_EQ(reply.house.has_value(), c.house);
        EXPECT_EQ(reply.interstitialMinutes, c.minutes);
        EXPECT_EQ(reply.interstitialWholeMinutes, c.whole);
    }
}

} // namespace house_ad_test
