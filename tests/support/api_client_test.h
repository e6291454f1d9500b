#pragma once

#include "data/api.h"
#include "models/errors.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace wb::test {

// The fixture of the typed clients' tests: the fake service on loopback and the one Api the client under test
// sends through, which a suite makes over `api`.
class ApiClientTest : public ::testing::Test
{
protected:
    FakeService service;
    Api api{service.baseUrl()};

    // The one request the service has seen; a failure when it has seen none or several.
    FakeRequest onlyRequest()
    {
        const auto all = service.requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? FakeRequest{} : all.front();
    }

    // What a request of the client under test must be; the session's token is "tok-123".
    struct SentRequest
    {
        std::string method;
        std::string path;
        std::string query;               // raw; empty means no query at all
        std::string body;                // raw bytes as sent
        std::string contentType;         // empty: no Content-Type header
        std::string reportPassword = {}; // expected "X-Report-Password", empty: absent
    };
    // Checks that the service has seen this one request and nothing else: below "/api/", with the session's bearer
    // token once and no cookie.
    void expectOnlyRequest(const SentRequest& want)
    {
        const auto all = service.requests();
        ASSERT_EQ(all.size(), 1u);
        const FakeRequest& r = all.front();
        EXPECT_EQ(r.method, want.method);
        EXPECT_EQ(r.target.rfind("/api/", 0), 0u) << r.target;
        EXPECT_EQ(r.path, want.path);
        EXPECT_EQ(r.hasQuery, !want.query.empty());
        EXPECT_EQ(r.query, want.query);
        EXPECT_EQ(r.body, want.body);
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-123");
        EXPECT_EQ(r.headers.count("Authorization"), 1u);
        EXPECT_EQ(r.hasHeader("Content-Type"), !want.contentType.empty());
        EXPECT_EQ(r.header("Content-Type"), want.contentType);
        EXPECT_EQ(r.header("X-Report-Password"), want.reportPassword);
        EXPECT_EQ(r.hasHeader("Cookie"), false);
    }

    // What the call failed with; a failure when it did not fail so.
    template <typename T> ApiException failureOf(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "no ApiException";
        return ApiException(-1, {});
    }
};

} // namespace wb::test
