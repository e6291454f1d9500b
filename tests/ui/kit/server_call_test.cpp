/*
 * Tests for serverCall and attemptCall against a fake service. serverCall takes a WorkGuard on an
 * owner widget, the work and a FailureShown callback, and is awaited to a CallResult. On failure
 * it passes the errorText sentence to the callback once and logs one warning beginning "A server
 * call failed: ". If the owner has gone, the warning is still logged but nothing is shown.
 * attemptCall only hands the result back. The fixture installs a message handler in SetUp that
 * collects those warnings, and TearDown restores the previous handler.
 */
#include "ui/kit/server_call.h"

#include "data/admin_api.h"
#include "data/api_exception.h"
#include "models/errors.h"
#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "ui/kit/error_text.h"

#include <QLabel>
#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>

using namespace wb;
using namespace wb::test;

namespace server_call_test {

// The warnings logged while a test runs that tell of a failed call.
QStringList& loggedFailures()
{
    // A static list, because a plain-function message handler cannot capture the fixture.
    static QStringList logged;
    return logged;
}

void keepCallFailures(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only warnings with this prefix are collected. Every other message is dropped here and is not
    // passed to the previous handler.
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("A server call failed: ")))
        loggedFailures() << message;
}

class ServerCallTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        loggedFailures().clear();
        // The previous handler is kept so that TearDown can put it back.
        m_before = qInstallMessageHandler(keepCallFailures);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_before);
        ScreenTest::TearDown();
    }

    // Where the screen of these tests shows a failure: its one line, with every sentence it was given.
    QStringList shown;
    // The callback passed as FailureShown: each sentence it receives is appended to shown.
    FailureShown line()
    {
        return [this](const QString& text) { shown << text; };
    }

private:
    QtMessageHandler m_before = nullptr;
};

struct AnswerCase
{
    const char* name;
    std::function<FakeAnswer()> answer;
    // Empty: the call succeeds.
    std::function<std::exception_ptr()> failure;
};

// gtest prints each parameter by its case name instead of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerCallAnswerTest : public ServerCallTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ServerCallAnswerTest, AnAnswerIsHandedBackAndAFailureIsShownWhereAskedAndLoggedOnce)
{
    const AnswerCase& c = GetParam();
    service().on("GET", "/admin/stats", [&](const FakeRequest&) { return c.answer(); });
    QLabel owner;
    // The call runs to its end before the checks, with a label as the owner that lives for the
    // whole test.
    const CallResult<AdminStats> result = await(serverCall(WorkGuard(&owner), scope().adminApi().adminStats(), line()));
    if (!c.failure) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->users, u"3"_qs);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_TRUE(loggedFailures().isEmpty());
        return;
    }
    ASSERT_TRUE(result.failed());
    const QString sentence = errorText(result.failure());
    // The expected sentence is built from the exception this case describes: a 403 ApiException
    // carrying the body, or a TypeError for an answer that is not an object.
    EXPECT_EQ(sentence, errorText(c.failure()));
    EXPECT_EQ(shown, QStringList{sentence}) << "the sentence goes where the screen shows it, once";
    ASSERT_EQ(loggedFailures().size(), 1);
    // The single log line must carry the failure's exception text as well.
    EXPECT_TRUE(loggedFailures()[0].contains(exceptionText(result.failure()))) << loggedFailures()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ServerCallAnswerTest,
    ::testing::Values(
        AnswerCase{"answered",
                   [] {
                       return FakeAnswer::json(Json{{"users", 3}});
                   },
                   {}},
        AnswerCase{"refused",
                   [] {
                       return FakeAnswer::json(Json{{"detail", "Not allowed"}}, 403);
                   },
                   [] { return std::make_exception_ptr(ApiException(403, u"{\"detail\":\"Not allowed\"}"_qs)); }},
        AnswerCase{"unreadable", [] { return FakeAnswer::json(Json::array()); },
                   [] { return std::make_exception_ptr(TypeError("admin/stats: not an object")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerCallTest, ALateFailureOfAScreenThatHasGoneIsLoggedButShowsNothing)
{
    AnswerGate gate;
    service().on("GET", "/admin/stats", gate.holding(FakeAnswer::json(Json{{"detail", "Server down"}}, 500)));
    auto owner = std::make_unique<QLabel>();
    bool done = false;
    // A coroutine, so the call is still pending when the owner is destroyed below.
    auto calling = [&]() -> QCoro::Task<> {
        auto pending = serverCall(WorkGuard(owner.get()), scope().adminApi().adminStats(), line());
        const CallResult<AdminStats> result = co_await std::move(pending);
        EXPECT_TRUE(result.failed());
        done = true;
    };
    auto running = calling();
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    // The owner goes while the answer is held at the gate, so the failure arrives late.
    owner.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(loggedFailures().size(), 1);
}

TEST_F(ServerCallTest, WorkOfSeveralWaitsFailsWithWhatItThrowsAndAttemptsTellNobody)
{
    service().on("GET", "/admin/stats", FakeAnswer::json(Json{{"users", 3}}));
    QLabel owner;
    AdminApi& api = scope().adminApi();
    // A check of the answer that refuses it is the call's failure, told like any other.
    const CallResult<int> checked = await(serverCall(
        WorkGuard(&owner),
        [&]() -> QCoro::Task<int> {
            auto pending = api.adminStats();
            const AdminStats stats = co_await std::move(pending);
            // The stubbed answer carries only "users", so this test relies on this check refusing
            // it.
            if (stats.newThisWeek == u"null")
                throw TypeError("admin/stats: no \"new_this_week\"");
            co_return stats.users.toInt();
        },
        line()));
    ASSERT_TRUE(checked.failed());
    EXPECT_EQ(shown, QStringList{errorText(checked.failure())});
    EXPECT_EQ(loggedFailures().size(), 1);

    // An attempt hands back the same, for a report of the caller's own.
    const CallResult<int> counted = await(attemptCall([&]() -> QCoro::Task<int> {
        auto pending = api.adminStats();
        const AdminStats stats = co_await std::move(pending);
        co_return stats.users.toInt();
    }));
    ASSERT_TRUE(counted);
    EXPECT_EQ(*counted, 3);
    const CallResult<void> thrown = await(attemptCall([]() -> QCoro::Task<> {
        throw UserError(u"error.linkGone"_qs, "gone");
        // The co_return makes the lambda a coroutine, so the throw happens inside the task.
        co_return;
    }));
    ASSERT_TRUE(thrown.failed());
    EXPECT_EQ(errorText(thrown.failure()), L10nContext::instance().t(u"error.linkGone"_qs));
    // Still the one sentence from the checked call: neither attempt showed anything.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(loggedFailures().size(), 1) << "an attempt logs nothing itself";
}

} // namespace server_call_test
