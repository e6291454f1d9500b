#pragma once

#include "models/json.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// A stateful stand-in of the service's client endpoints on top of FakeService, over the clients that the app
// pushed to a FakeSyncService: GET "/employers" (the clients not deleted, with their requisites), PATCH
// "/employers/<id>" (replaces a client's requisites), and the report links of GET and POST "/report-links",
// POST "/report-links/<id>/regenerate-password" and DELETE "/report-links/<id>". Every endpoint wants a valid
// bearer token (401 otherwise). The server makes each link's token and password; passwords stay in this
// object's memory and are sent only in the answers of create and regenerate. Times come from wb::Clock.
// Thread-safe: the service answers on its own thread.
class FakeClientsService
{
public:
    struct ReportLink
    {
        std::int64_t id = 0;
        std::int64_t employerId = 0;
        std::string token;
        std::string label;
        std::string createdAt;
        std::string password;
    };

    FakeClientsService(FakeService& http, FakeSyncService& sync, std::string token = "tok");
    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);

    // The next `count` requests to these endpoints answer `status` and change nothing.
    void failNext(int count, int status = 500);

    // Every link in creation order, passwords included.
    std::vector<ReportLink> links() const;
    // Whether a link with this token exists and opens with this password.
    bool passwordMatches(const std::string& token, const std::string& password) const;
    // Puts a link straight in (another session made it). An empty token or password is made up as the server
    // would; the stored link comes back.
    ReportLink putLink(std::int64_t employerId, std::string label = {}, std::string token = {},
                       std::string password = {});

    // The requisites stored for a client's server id; none when it has none.
    std::optional<Json> requisitesOf(std::int64_t employerId) const;
    void putRequisites(std::int64_t employerId, Json requisites);

private:
    bool authorised(const FakeRequest& r) const;
    // The answer that stands in for the endpoint's own: a scripted failure or 401; none to go on.
    std::optional<FakeAnswer> refusal(const FakeRequest& r);
    // The client's server record when it exists and is not deleted.
    std::optional<Json> liveEmployer(std::int64_t id) const;
    // Needs m_mutex held.
    Json clientObject(const Json& employer) const;
    ReportLink makeLink(std::int64_t employerId, std::string label, std::string token, std::string password);
    std::string freshToken() const;

    FakeAnswer listEmployers(const FakeRequest& r);
    FakeAnswer patchEmployer(const FakeRequest& r);
    FakeAnswer listLinks(const FakeRequest& r);
    FakeAnswer createLink(const FakeRequest& r);
    FakeAnswer regeneratePassword(const FakeRequest& r);
    FakeAnswer deleteLink(const FakeRequest& r);

    FakeService& m_http;
    FakeSyncService& m_sync;
    std::string m_token;
    std::function<bool(const std::string&)> m_tokenCheck;
    mutable std::mutex m_mutex;
    std::map<std::int64_t, Json> m_requisites;
    std::vector<ReportLink> m_links;
    std::int64_t m_nextLinkId = 1;
    std::vector<int> m_failures;
};

} // namespace wb::test
