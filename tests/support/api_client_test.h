#pragma once

#include "data/api.h"
#include "models/errors.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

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
