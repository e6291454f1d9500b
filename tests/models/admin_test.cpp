/*
 * Checks that the admin models read server JSON leniently and write request bodies exactly. On the
 * reading side, AdminUser, AdminUsersPage, AdminStats and AdminAd are fed case tables in which a
 * null, a value of the wrong kind or an out-of-range number becomes a missing value instead of an
 * error. Counters are kept as the text of whatever JSON arrived. On the writing side,
 * AdminUserChange and AdminAdDraft are checked by comparing their compact toJson text, so key
 * order and omitted keys are pinned down too.
 */
#include "models/admin.h"

#include <gtest/gtest.h>

#include <string>

using namespace wb;

namespace admin_test {

// Turns a UTF-8 literal into the QString the models hold. The empty literal gives an empty
// QString, which is what every "missing" text field is expected to equal.
QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// A 200,000-character value, used to show that long texts are kept whole and not cut off.
const std::string kHuge(200'000, 'x');

TEST(AdminUserFromJson, EachFieldReadsOrIsMissing)
{
    const struct
    {
        const char* name;
        Json entry;
        // Only whole numbers within int64 are read. 7.0 reads as 7, while the text "7" and 1e300
        // read as missing.
        std::optional<std::int64_t> id;
        const char* email;
        // 9223372036854775808 is one past the int64 maximum, so it reads as missing instead of
        // wrapping. A fraction such as 2.5 is also missing.
        std::optional<std::int64_t> tasks;
        bool isAdmin;
        bool verified;
        // Expected editable(). In these rows it is true only when an id was read and is_admin is a
        // boolean, null or absent. So "is_admin":1 makes the user uneditable even though its id 7
        // reads.
        bool editable;
    } cases[] = {
        {"present", Json::parse(R"({"id":7,"email":"a@x.test","tasks":3,"is_admin":true,"verified":true})"), 7,
         "a@x.test", 3, true, true, true},
        {"missing", Json::object(), std::nullopt, "", std::nullopt, false, false, false},
        {"nulls", Json::parse(R"({"id":7,"email":null,"tasks":null,"is_admin":null,"verified":null})"), 7, "",
         std::nullopt, false, false, true},
        {"wrong kinds", Json::parse(R"({"id":"7","email":5,"tasks":"3","is_admin":"yes","verified":1})"), std::nullopt,
         "", std::nullopt, false, false, false},
        {"flag of another kind", Json::parse(R"({"id":7,"is_admin":1})"), 7, "", std::nullopt, false, false, false},
        {"out of range", Json::parse(R"({"id":1e300,"tasks":9223372036854775808,"is_admin":false})"), std::nullopt, "",
         std::nullopt, false, false, false},
        {"fractions", Json::parse(R"({"id":7.0,"tasks":2.5})"), 7, "", std::nullopt, false, false, true},
        {"no object", Json::array({1, 2}), std::nullopt, "", std::nullopt, false, false, false},
        {"huge", Json{{"id", 1}, {"email", kHuge}}, 1, kHuge.c_str(), std::nullopt, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // fromJson is expected not to throw on any row, even on a JSON array. It returns a user
        // whose fields all hold their missing values.
        const AdminUser u = AdminUser::fromJson(c.entry);
        EXPECT_EQ(u.id, c.id);
        EXPECT_EQ(u.email, qs(c.email));
        EXPECT_EQ(u.tasks, c.tasks);
        EXPECT_EQ(u.isAdmin, c.isAdmin);
        EXPECT_EQ(u.verified, c.verified);
        EXPECT_EQ(u.editable(), c.editable);
    }
}

// Texts are stored exactly as received. Markup in a name is not escaped, and a created_at that is
// no date is kept, because the model neither escapes nor validates these fields.
TEST(AdminUserFromJson, TextsAreTakenAsTheyCame)
{
    const AdminUser u = AdminUser::fromJson(Json::parse(
        R"({"username":"ann","full_name":"Ann <b>","created_at":"not a date","avatar_url":"/media/a.png"})"));
    EXPECT_EQ(u.username, qs("ann"));
    EXPECT_EQ(u.fullName, qs("Ann <b>"));
    EXPECT_EQ(u.createdAt, qs("not a date"));
    EXPECT_EQ(u.avatarUrl, qs("/media/a.png"));
}

TEST(AdminUsersPageFromJson, APageIsReadableOnlyWithItsListAndItsCount)
{
    const struct
    {
        const char* name;
        Json page;
        // A page is readable only when "users" is a list and "total" is a whole number in range.
        // Each half is still filled in when the other fails.
        bool readable;
        // Every list element becomes a user, even one that is not an object. So [1,"a",null] gives
        // three users and a readable page.
        std::size_t users;
        std::optional<std::int64_t> total;
    } cases[] = {
        {"present", Json::parse(R"({"users":[{"id":1},{"id":2}],"total":9})"), true, 2, 9},
        {"empty list", Json::parse(R"({"users":[],"total":0})"), true, 0, 0},
        {"no count", Json::parse(R"({"users":[{"id":1}]})"), false, 1, std::nullopt},
        {"no list", Json::parse(R"({"total":3})"), false, 0, 3},
        {"list as text", Json::parse(R"({"users":"x","total":1})"), false, 0, 1},
        {"count as text", Json::parse(R"({"users":[],"total":"7"})"), false, 0, std::nullopt},
        {"count out of range", Json::parse(R"({"users":[],"total":1e300})"), false, 0, std::nullopt},
        {"elements that are no objects", Json::parse(R"({"users":[1,"a",null],"total":3})"), true, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unreadable page still carries what it could read. For example, total 3 without a list
        // gives zero users and a total of 3.
        const AdminUsersPage p = AdminUsersPage::fromJson(c.page);
        EXPECT_EQ(p.readable(), c.readable);
        EXPECT_EQ(p.users.size(), c.users);
        EXPECT_EQ(p.total, c.total);
    }
}

TEST(AdminUserChange, OnlyWhatIsSetIsSent)
{
    // A default change is empty and serializes to {}. isAdmin set to false is still sent, so "set
    // to false" stays distinct from "left unset".
    EXPECT_TRUE(AdminUserChange{}.empty());
    EXPECT_EQ(compact(AdminUserChange{}.toJson()), "{}");
    EXPECT_EQ(compact(AdminUserChange{.isAdmin = true}.toJson()), R"({"is_admin":true})");
    EXPECT_EQ(compact(AdminUserChange{.isAdmin = false}.toJson()), R"({"is_admin":false})");
}

TEST(AdminStatsFromJson, AFigureIsShownAsItCame)
{
    // Each figure is the text of its JSON value. A string keeps its characters without quotes,
    // while any other value is dumped as JSON.
    const struct
    {
        Json stats;
        const char* users;
    } cases[] = {{Json{{"users", 7}}, "7"},
                 {Json{{"users", 2.5}}, "2.5"},
                 {Json{{"users", "many"}}, "many"},
                 {Json{{"users", true}}, "true"},
                 {Json{{"users", nullptr}}, "null"},
                 {Json::parse(R"({"users":{"a":[1]}})"), R"({"a":[1]})"},
                 {Json::parse(R"({"users":18446744073709551616})"), "1.8446744073709552e+19"},
                 {Json::object(), "null"},
                 {Json::array(), "null"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stats.dump());
        const AdminStats s = AdminStats::fromJson(c.stats);
        EXPECT_EQ(s.users, qs(c.users));
        EXPECT_EQ(s.newThisWeek, qs("null"));
    }
    // A long text in new_this_week is copied whole, and without quotes, since its size matches
    // kHuge exactly.
    EXPECT_EQ(AdminStats::fromJson(Json{{"new_this_week", kHuge}}).newThisWeek.size(),
              static_cast<qsizetype>(kHuge.size()));
}

TEST(AdminAdFromJson, EachFieldReadsOrIsMissing)
{
    const AdminAd full = AdminAd::fromJson(Json::parse(
        R"({"id":4,"placement":"interstitial","title":"T","body":"B","cta":"Go","url":"https://e.test","locale":"ja",
            "image_url":"/media/p.png","weight":9,"active":true,"impressions":12,"clicks":3.5})"));
    EXPECT_EQ(full.id, 4);
    EXPECT_EQ(full.placement, AdminAdPlacement::interstitial);
    EXPECT_EQ(full.title, qs("T"));
    EXPECT_EQ(full.body, qs("B"));
    EXPECT_EQ(full.cta, qs("Go"));
    EXPECT_EQ(full.url, qs("https://e.test"));
    EXPECT_EQ(full.locale, qs("ja"));
    EXPECT_EQ(full.imageUrl, qs("/media/p.png"));
    EXPECT_EQ(full.weight, 9);
    EXPECT_TRUE(full.active);
    // Counters keep the number's own text, so impressions 12 gives "12" and clicks 3.5 gives
    // "3.5". Neither is rounded.
    EXPECT_EQ(full.impressions, qs("12"));
    EXPECT_EQ(full.clicks, qs("3.5"));
    EXPECT_TRUE(full.reads);

    const AdminAd empty = AdminAd::fromJson(Json::object());
    EXPECT_FALSE(empty.id);
    EXPECT_EQ(empty.placement, AdminAdPlacement::other);
    EXPECT_FALSE(empty.weight);
    EXPECT_FALSE(empty.active);
    // Missing counters read as "0", not as "null", unlike the AdminStats figures.
    EXPECT_EQ(empty.impressions, qs("0"));
    EXPECT_EQ(empty.clicks, qs("0"));
    // An ad without an id does not read, even when no field has the wrong kind.
    EXPECT_FALSE(empty.reads) << "no id";

    const AdminAd huge = AdminAd::fromJson(Json{{"id", 1}, {"title", kHuge}, {"impressions", nullptr}});
    EXPECT_EQ(huge.title.size(), static_cast<qsizetype>(kHuge.size()));
    // A null impressions count also falls back to "0", and it does not stop the ad from reading.
    EXPECT_EQ(huge.impressions, qs("0"));
    EXPECT_TRUE(huge.reads);
}

TEST(AdminAdFromJson, OnlyTheKnownPlacementsAreRead)
{
    const std::pair<Json, AdminAdPlacement> cases[] = {
        {Json("banner"), AdminAdPlacement::banner}, {Json("interstitial"), AdminAdPlacement::interstitial},
        {Json("Banner"), AdminAdPlacement::other},  {Json("banner.x"), AdminAdPlacement::other},
        {Json(""), AdminAdPlacement::other},        {Json(nullptr), AdminAdPlacement::other},
        {Json(5), AdminAdPlacement::other},         {Json::array({"banner"}), AdminAdPlacement::other},
    };
    // Placement is matched exactly against "banner" and "interstitial". Other capitalisation,
    // suffixes, empty text and non-text values all map to other.
    for (const auto& [placement, read] : cases)
        EXPECT_EQ(AdminAd::fromJson(Json{{"placement", placement}}).placement, read) << placement.dump();
}

TEST(AdminAdFromJson, AnAdReadsOnlyWhenEveryFieldIsOfItsKind)
{
    const struct
    {
        const char* name;
        const char* ad;
        // An ad reads only when its id is a whole number within int64 and every typed field is of
        // its own kind or null. Impressions and clicks are exempt and accept any kind.
        bool reads;
    } cases[] = {
        {"only the id", R"({"id":1})", true},
        {"nulls", R"({"id":1,"title":null,"locale":null,"active":null,"weight":null})", true},
        {"id as text", R"({"id":"1"})", false},
        {"id out of range", R"({"id":1e300})", false},
        {"title as number", R"({"id":1,"title":5})", false},
        {"placement as list", R"({"id":1,"placement":["banner"]})", false},
        {"image address as object", R"({"id":1,"image_url":{}})", false},
        {"active as text", R"({"id":1,"active":"true"})", false},
        {"weight fractional", R"({"id":1,"weight":1.5})", false},
        {"weight out of range", R"({"id":1,"weight":1e30})", false},
        {"weight whole as real", R"({"id":1,"weight":2.0})", true},
        {"counts of any kind", R"({"id":1,"impressions":"many","clicks":[1]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminAd ad = AdminAd::fromJson(Json::parse(c.ad));
        EXPECT_EQ(ad.reads, c.reads);
        // An ad that does not read is never active, whatever its "active" field held.
        EXPECT_FALSE(ad.active && !c.reads);
    }
    // A counter of another kind is kept as its JSON text, so [1] becomes "[1]".
    EXPECT_EQ(AdminAd::fromJson(Json::parse(R"({"id":1,"clicks":[1]})")).clicks, qs("[1]"));
}

TEST(AdminAdDraft, TheBodyHoldsEveryFieldInItsOrderAndThePictureOnlyWhenSet)
{
    AdminAdDraft draft;
    // The default body lists every key in a fixed, non-alphabetical order. Locale is null, weight
    // is 1, active is true, and image_base64 is omitted.
    EXPECT_EQ(
        compact(draft.toJson()),
        R"({"placement":"banner","title":"","body":"","cta":"","url":"","locale":null,"weight":1,"active":true})");
    draft.placement = qs("interstitial");
    draft.title = qs("\"Q\" é");
    draft.locale = QString();
    // Written as -9223372036854775807 - 1 because 9223372036854775808 does not fit in a long long
    // literal. The expected output shows the int64 minimum is written exactly.
    draft.weight = -9223372036854775807LL - 1;
    draft.active = false;
    // A null QString still counts as set, so "image_base64":"" appears. No image_mime key appears
    // until imageMime is set as well.
    draft.imageBase64 = QString();
    EXPECT_EQ(
        compact(draft.toJson()),
        R"({"placement":"interstitial","title":"\"Q\" é","body":"","cta":"","url":"","locale":null,"weight":-9223372036854775808,"active":false,"image_base64":""})");
    draft.locale = qs("de");
    draft.imageBase64 = qs("AAAA");
    draft.imageMime = qs("image/webp");
    const Json body = draft.toJson();
    EXPECT_EQ(body["locale"], "de");
    EXPECT_EQ(body["image_base64"], "AAAA");
    EXPECT_EQ(body["image_mime"], "image/webp");
}

} // namespace admin_test
