/*
 * Reads account, session and client records from the server's JSON and writes requisites back. The
 * lenient field reads fill whatever fits. readableDocument, the session's strict readers and
 * wellFormed record on their own whether the document had the shape a form or a list needs. That
 * lets callers use the values and judge the shape separately.
 */
#include "models/account.h"

#include "models/errors.h"
#include "models/json_read.h"

namespace wb {
namespace {

bool readableDocument(const Json& account)
{
    // Unlike the other members, "id" and "username" are required here, not just checked where
    // present.
    if (!account.is_object() || !integerOf(account, "id") || !account.contains("username") ||
        !account.at("username").is_string())
        return false;
    const auto isText = [](const Json& v) { return v.is_string(); };
    if (!absentOr(account, "email", isText) || !absentOr(account, "full_name", isText) ||
        !absentOr(account, "avatar_url", isText) ||
        !absentOr(account, "is_admin", [](const Json& v) { return v.is_boolean(); }) ||
        !absentOr(account, "requisites", [](const Json& v) { return v.is_object(); }))
        return false;
    const auto requisites = account.find("requisites");
    // When requisites is absent or null there is no status to check; otherwise the check above has
    // already made it an object.
    return requisites == account.end() || requisites->is_null() || absentOr(*requisites, "legal_status", isText);
}

} // namespace

Requisites Requisites::fromJson(const Json& object)
{
    Requisites read;
    if (!object.is_object())
        return read;
    // Members are visited in the JSON object's iteration order, and "legal_status" never becomes a
    // field.
    for (const auto& [key, value] : object.items()) {
        if (key == "legal_status") {
            // A "legal_status" that is no text is dropped, so legalStatus stays empty.
            if (value.is_string())
                read.legalStatus = fromStd(value.get_ref<const std::string&>());
            continue;
        }
        // Null stays an empty text field. Any other non-text keeps its dump() form (12 becomes
        // "12") and is marked non-text, so text() hides it.
        Requisite field{fromStd(key), QString(), true};
        if (value.is_string())
            field.value = fromStd(value.get_ref<const std::string&>());
        else if (!value.is_null()) {
            field.value = fromStd(value.dump());
            field.text = false;
        }
        read.fields.push_back(std::move(field));
    }
    return read;
}

Json Requisites::toJson() const
{
    Json object = Json::object();
    if (legalStatus)
        object["legal_status"] = toStd(*legalStatus);
    // Every field goes out as a string, so a requisite read as the number 12 is written back as
    // the text "12".
    for (const Requisite& field : fields)
        object[toStd(field.key)] = toStd(field.value);
    return object;
}

const Requisite* Requisites::find(const QString& key) const
{
    for (const Requisite& field : fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

QString Requisites::text(const QString& key) const
{
    const Requisite* field = find(key);
    return field && field->text ? field->value : QString();
}

void Requisites::set(const QString& key, QString value)
{
    // Only the first field with the key changes, and it becomes a text field.
    for (Requisite& field : fields) {
        if (field.key == key) {
            field.value = std::move(value);
            field.text = true;
            return;
        }
    }
    fields.push_back({key, std::move(value), true});
}

Account Account::fromJson(const Json& document)
{
    Account account;
    // For a non-object, isObject and readable stay false and every field keeps its default.
    if (!document.is_object())
        return account;
    account.isObject = true;
    account.readable = readableDocument(document);
    account.id = integerOf(document, "id");
    account.username = textOf(document, "username");
    account.email = textOf(document, "email");
    account.fullName = textOf(document, "full_name");
    account.avatarUrl = textOf(document, "avatar_url");
    account.locale = textOf(document, "locale");
    account.isAdmin = isTrue(document, "is_admin");
    account.requisites = Requisites::fromJson(objectOf(document, "requisites"));
    return account;
}

AccountSession AccountSession::fromJson(const Json& answer)
{
    AccountSession session;
    // The strict readers name what is wrong; the one who opens the session raises it then.
    try {
        session.token = jsonread::text(answer, "token");
        const std::optional<std::int64_t> id = jsonread::optInt(answer, "id");
        // A missing id is a fault, while an absent "username" or "locale" is allowed.
        if (!id)
            throw TypeError("\"id\" is required");
        session.userId = *id;
        session.username = jsonread::optText(answer, "username");
        session.locale = jsonread::optText(answer, "locale");
    } catch (const TypeError& e) {
        // The fault keeps the reader's message, and fields read before the failure stay filled.
        session.fault = e.what();
    }
    return session;
}

ServerEmployer ServerEmployer::fromJson(const Json& record)
{
    ServerEmployer employer;
    if (!record.is_object())
        return employer;
    employer.id = integerOf(record, "id");
    employer.name = textOf(record, "name");
    const Json* id = jsonread::field(record, "id");
    const Json* name = jsonread::field(record, "name");
    // The raw members are checked here: "id" must be a JSON integer for which integerValue gives a
    // value, and "name" a string. The id and name above are filled either way.
    employer.wellFormed = id && id->is_number_integer() && integerValue(*id) && name && name->is_string();
    const auto requisites = record.find("requisites");
    if (requisites == record.end())
        employer.requisitesKind = RequisitesKind::absent;
    else if (requisites->is_null())
        employer.requisitesKind = RequisitesKind::null;
    else if (requisites->is_object())
        employer.requisitesKind = RequisitesKind::object;
    else
        employer.requisitesKind = RequisitesKind::other;
    // Null and other kinds are read too; Requisites::fromJson makes empty requisites of a
    // non-object, so only requisitesKind tells these cases apart.
    if (requisites != record.end())
        employer.requisites = Requisites::fromJson(*requisites);
    return employer;
}

} // namespace wb
