/*
 * Reads the administration screens' users, search pages, figures and ads from the server's JSON,
 * and writes user changes and ad drafts back. Each reader fills its fields leniently. It also
 * records separately (adminFlagReads, listed, reads) whether the source had the kinds an edit form
 * needs, so a screen can show the data yet decline to save over it.
 */
#include "models/admin.h"

#include "models/json_read.h"

namespace wb {

namespace {

// The member under `key`, null or not; none when absent or when `object` is no object.
const Json* memberOf(const Json& object, const char* key)
{
    // get_ptr gives null for any non-object, so no separate kind check is needed.
    const Json::object_t* members = object.get_ptr<const Json::object_t*>();
    if (!members)
        return nullptr;
    const auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

QString figureOf(const Json& stats, const char* key)
{
    const Json* value = memberOf(stats, key);
    // An absent figure shows "null", while a present JSON null goes through writtenText like any
    // other value.
    return value ? writtenText(*value) : QStringLiteral("null");
}

QString countOf(const Json& ad, const char* key)
{
    const Json* value = memberOf(ad, key);
    // Unlike figureOf, both absence and null count as "0".
    return !value || value->is_null() ? QStringLiteral("0") : writtenText(*value);
}

} // namespace

AdminUser AdminUser::fromJson(const Json& entry)
{
    AdminUser user;
    user.id = integerOf(entry, "id");
    user.email = textOf(entry, "email");
    user.username = textOf(entry, "username");
    user.fullName = textOf(entry, "full_name");
    user.createdAt = textOf(entry, "created_at");
    user.avatarUrl = textOf(entry, "avatar_url");
    user.isAdmin = isTrue(entry, "is_admin");
    user.verified = isTrue(entry, "verified");
    user.tasks = integerOf(entry, "tasks");
    // The isAdmin value alone cannot tell a missing or malformed flag from false, so whether the
    // member is absent or boolean is kept apart.
    user.adminFlagReads = absentOr(entry, "is_admin", [](const Json& v) { return v.is_boolean(); });
    return user;
}

AdminUsersPage AdminUsersPage::fromJson(const Json& page)
{
    AdminUsersPage read;
    read.total = integerOf(page, "total");
    const Json* users = memberOf(page, "users");
    // A missing or non-array "users" leaves the list empty and listed false, while every element
    // of any kind becomes a user.
    read.listed = users && users->is_array();
    if (read.listed) {
        read.users.reserve(users->size());
        for (const Json& entry : *users)
            read.users.push_back(AdminUser::fromJson(entry));
    }
    return read;
}

Json AdminUserChange::toJson() const
{
    Json body = Json::object();
    // With no flag set the body is the empty object {}.
    if (isAdmin)
        body["is_admin"] = *isAdmin;
    return body;
}

AdminStats AdminStats::fromJson(const Json& stats)
{
    AdminStats read;
    read.users = figureOf(stats, "users");
    read.newThisWeek = figureOf(stats, "new_this_week");
    return read;
}

AdminAd AdminAd::fromJson(const Json& ad)
{
    AdminAd read;
    read.id = integerOf(ad, "id");
    const QString placement = textOf(ad, "placement");
    // Any other text, or no placement at all, stays AdminAdPlacement::other.
    if (placement == QLatin1String("banner"))
        read.placement = AdminAdPlacement::banner;
    else if (placement == QLatin1String("interstitial"))
        read.placement = AdminAdPlacement::interstitial;
    read.title = textOf(ad, "title");
    read.body = textOf(ad, "body");
    read.cta = textOf(ad, "cta");
    read.url = textOf(ad, "url");
    read.locale = textOf(ad, "locale");
    read.imageUrl = textOf(ad, "image_url");
    read.weight = integerOf(ad, "weight");
    read.active = isTrue(ad, "active");
    read.impressions = countOf(ad, "impressions");
    read.clicks = countOf(ad, "clicks");
    bool texts = true;
    // Through short-circuit &&, testing stops at the first key that is present but not a text.
    for (const char* key : {"placement", "title", "body", "cta", "url", "locale", "image_url"})
        texts = texts && absentOr(ad, key, [](const Json& v) { return v.is_string(); });
    read.reads = read.id.has_value() && texts && absentOr(ad, "active", [](const Json& v) { return v.is_boolean(); }) &&
                 absentOr(ad, "weight", [&](const Json&) { return read.weight.has_value(); });
    return read;
}

Json AdminAdDraft::toJson() const
{
    Json out = Json::object();
    out["placement"] = toStd(placement);
    out["title"] = toStd(title);
    out["body"] = toStd(body);
    out["cta"] = toStd(cta);
    out["url"] = toStd(url);
    // An empty locale goes out as null, the same as none, meaning all languages.
    out["locale"] = locale && !locale->isEmpty() ? Json(toStd(*locale)) : Json(nullptr);
    // Weight and active always go out; the image fields only when set, so a save leaves an
    // untouched picture as it is.
    out["weight"] = weight;
    out["active"] = active;
    if (imageBase64)
        out["image_base64"] = toStd(*imageBase64);
    if (imageMime)
        out["image_mime"] = toStd(*imageMime);
    return out;
}

} // namespace wb
