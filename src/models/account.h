#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wb {

// One requisite as its field shows it: a text unchanged, null as nothing, anything else as JSON writes it.
struct Requisite
{
    QString key;
    QString value;
    // Whether it came as a text (or null); a number or an object under a requisite key did not.
    bool text = true;

    bool operator==(const Requisite&) const = default;
};

// Requisites of the user or of a client: the legal status apart, every other member in the order it came.
struct Requisites
{
    std::optional<QString> legalStatus;
    std::vector<Requisite> fields;

    // A "legal_status" that is no text is no status; an object that is no object holds nothing.
    static Requisites fromJson(const Json& object);
    // "legal_status" first when there is one, then the fields in their order.
    Json toJson() const;

    const Requisite* find(const QString& key) const;
    // The value under the key only when it came as a text; empty otherwise.
    QString text(const QString& key) const;
    // Replaces the value under the key, or adds it last.
    void set(const QString& key, QString value);

    bool operator==(const Requisites&) const = default;
};

// The signed-in user's account document (GET "/auth/me" and the answers of the profile changes).
struct Account
{
    // Whether the document was an object at all.
    bool isObject = false;
    // Whether it can fill the profile form: an integer "id" and a text "username", and "email", "full_name" and
    // "avatar_url" texts, "is_admin" a boolean, "requisites" an object and its "legal_status" a text, each where
    // present and not null. A form filled from anything less would save blanks over the real account.
    bool readable = false;
    std::optional<std::int64_t> id;
    QString username;
    QString email;
    QString fullName;
    QString avatarUrl;
    QString locale;
    // Only exactly true.
    bool isAdmin = false;
    Requisites requisites;

    static Account fromJson(const Json& document);

    bool operator==(const Account&) const = default;
};

// The session a confirmed e-mail or a new password opens: the same fields as a sign-in's answer.
struct AccountSession
{
    QString token;
    std::int64_t userId = 0;
    std::optional<QString> username;
    std::optional<QString> locale;
    // Why the answer cannot open a session (no text "token", no integer "id", a "username" or "locale" that is no
    // text); none when it can.
    std::optional<std::string> fault;

    static AccountSession fromJson(const Json& answer);
};

// The server's record of a client (GET "/employers"), which alone holds the client's requisites.
struct ServerEmployer
{
    enum class RequisitesKind
    {
        absent,
        null,
        object,
        other
    };

    std::optional<std::int64_t> id;
    QString name;
    // Whether "id" is an integer as written and "name" a text: a list of clients to choose from reads only such.
    bool wellFormed = false;
    RequisitesKind requisitesKind = RequisitesKind::absent;
    Requisites requisites;

    static ServerEmployer fromJson(const Json& record);

    bool operator==(const ServerEmployer&) const = default;
};

} // namespace wb
