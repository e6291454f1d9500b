#pragma once

#include "models/json.h"
#include "support/fake_auth.h"
#include "support/fake_clients_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// A stateful stand-in of the service's billing documents on top of FakeService: GET "/documents" (the user's
// documents, newest first), GET "/documents/requirements" (which requisites a document still lacks), POST
// "/documents" (issues one from the finished work of a period) and DELETE "/documents/<id>". The executor is the
// signed-in user (full name and own requisites from FakeAuth's account document), the customer a live client of
// the sync records with its requisites from FakeClientsService. Every endpoint wants a valid bearer token (401
// otherwise). Its own rules, which the app does not depend on:
// - Required requisites (a value counts when it is text with more than white space):
//   "ru":   user "full_name" ("company_name" for the status "ooo"; either one serves), "inn", "account",
//           "bank_name", "bik"; client "legal_name" (its name serves), "inn".
//   "intl": user "full_name" / "company_name" as above, "address", "iban" (an "account" serves);
//           client "address", "country".
//   The account document's "full_name" stands for the requisite "full_name" when the requisites have none.
// - A creation checks, in this order: the body (422 naming the field), the client (404 when it is not a live
//   client), the requisites (422 with the code "requisites_missing" and both lists, at the top of the body and
//   under "detail"), the work (409 "nothing to bill" when no task qualifies).
// - The work billed is what GET "/reports" reports for that client and period (FakeReportsService's rules),
//   paid tasks only with "include_paid". One item per task: hours = seconds / 3600 in hundredths, rate = the
//   client's hourly rate, urgency = the task's, amount = hours x rate x urgency in hundredths; the total adds the
//   amounts. "total_words" spells the total out: in Russian for "ru" (rubles and kopecks, "Одна тысяча ...
//   рублей 50 копеек"), in English otherwise ("One thousand ... USD and 50/100"). "vat_note" is true for "ru".
// - Numbers run per user and kind; a document takes the lowest number its kind has free, so deleting one frees
//   its number. "issued_on" is today in the caller's zone ("tz").
// Times come from wb::Clock. Thread-safe: the service answers on its own thread.
class FakeDocumentsService
{
public:
    // `username` is the user of the fixed token, and of approved tokens that FakeAuth did not hand out.
    FakeDocumentsService(FakeService& http, FakeSyncService& sync, FakeClientsService& clients, FakeAuth& auth,
                         std::string username, std::string token = "tok");
    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's); a token
    // that FakeAuth handed out acts as the user it was handed to.
    void setTokenCheck(std::function<bool(const std::string&)> check);

    // The next `count` requests to these endpoints answer `status` and change nothing.
    void failNext(int count, int status = 500);

    // Puts a document straight in for a user (empty: the fixed token's user), as another session would have made
    // it; a missing "id" is given the next one. The stored document comes back.
    Json putDocument(Json document, std::string username = {});
    // A user's documents, newest first.
    Json documentsOf(std::string username = {}) const;

    // The spelled-out total of "total_words".
    static std::string amountInWords(double total, const std::string& currency, const std::string& format);

private:
    struct Stored
    {
        std::string username;
        Json document;
    };

    // The user a request acts for; none when its token is refused.
    std::optional<std::string> userOf(const FakeRequest& r) const;
    // A scripted failure, or 401; none to go on (then `user` is set).
    std::optional<FakeAnswer> refusal(const FakeRequest& r, std::string& user);
    // The user's requisites as the executor of a document.
    Json executorOf(const std::string& user) const;
    // The live client with this server id, as the sync records hold it.
    std::optional<Json> clientOf(std::int64_t id) const;
    Json customerOf(const Json& client) const;
    // Needs m_mutex held.
    std::int64_t freeNumber(const std::string& user, const std::string& kind) const;

    FakeAnswer list(const FakeRequest& r);
    FakeAnswer requirements(const FakeRequest& r);
    FakeAnswer create(const FakeRequest& r);
    FakeAnswer remove(const FakeRequest& r);

    FakeSyncService& m_sync;
    FakeClientsService& m_clients;
    FakeAuth& m_auth;
    std::string m_username;
    std::string m_token;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_tokenCheck;
    // Oldest first.
    std::vector<Stored> m_documents;
    std::int64_t m_nextId = 1;
    std::vector<int> m_failures;
};

} // namespace wb::test
