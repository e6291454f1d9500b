#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wb {

// One account as the administration list shows it. Every field reads leniently: a value of another kind is
// missing, and a list element that is no object is a user with nothing known.
struct AdminUser
{
    std::optional<std::int64_t> id;
    QString email;
    QString username;
    QString fullName;
    // The server's time text as it came; the row shows the day when it parses.
    QString createdAt;
    QString avatarUrl;
    bool isAdmin = false;
    bool verified = false;
    std::optional<std::int64_t> tasks;
    // "is_admin" is a boolean or absent: a switch showing a flag that did not read would offer to save the wrong one.
    bool adminFlagReads = true;

    // Whether the administrator may change this account: it has its id and its flag read.
    bool editable() const { return id.has_value() && adminFlagReads; }

    static AdminUser fromJson(const Json& entry);
};

// One page of the user search, and what it says of all the matches.
struct AdminUsersPage
{
    std::vector<AdminUser> users;
    // "users" was a list. A page without its list or its count says nothing about the users.
    bool listed = false;
    std::optional<std::int64_t> total;

    bool readable() const { return listed && total.has_value(); }

    static AdminUsersPage fromJson(const Json& page);
};

// A change to one account; only what is set is sent.
struct AdminUserChange
{
    std::optional<bool> isAdmin;

    bool empty() const { return !isAdmin.has_value(); }
    Json toJson() const;
};

// The service's user figures, each as its tile shows it: a text as it came, anything else in its JSON form,
// "null" when the server sent none.
struct AdminStats
{
    QString users;
    QString newThisWeek;

    static AdminStats fromJson(const Json& stats);
};

// Where an ad shows; `other` for a placement this version does not know (a newer server's, or none).
enum class AdminAdPlacement
{
    other,
    banner,
    interstitial,
};

// One house ad as the administrators see and edit it, with its counts.
struct AdminAd
{
    std::optional<std::int64_t> id;
    AdminAdPlacement placement = AdminAdPlacement::other;
    QString title;
    QString body;
    QString cta;
    QString url;
    QString locale;
    QString imageUrl;
    std::optional<std::int64_t> weight;
    bool active = false;
    // The counts as the row shows them: their JSON text form, "0" when the server sent none.
    QString impressions = QStringLiteral("0");
    QString clicks = QStringLiteral("0");
    // Its id, texts where texts belong, a whole weight and a boolean "active", each where present. Anything else
    // would fill the form with defaults, and a save would write them over the ad.
    bool reads = false;

    static AdminAd fromJson(const Json& ad);
};

// An ad as the administrator saves it: every field of the form, the picture only when one was picked or removed.
struct AdminAdDraft
{
    QString placement = QStringLiteral("banner");
    QString title;
    QString body;
    QString cta;
    QString url;
    // None for all languages.
    std::optional<QString> locale;
    std::int64_t weight = 1;
    bool active = true;
    // The empty text removes the picture.
    std::optional<QString> imageBase64;
    std::optional<QString> imageMime;

    Json toJson() const;
};

} // namespace wb
