#include "ui/kit/user_action.h"

#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "support/screen_test.h"
#include "ui/kit/error_text.h"

#include <stdexcept>

using namespace wb;
using namespace wb::test;

namespace user_action_test {

class UserActionTest : public ScreenTest
{
protected:
    UserActionTest() : ScreenTest(Server::syncs) {}
};

QCoro::Task<> failing()
{
    throw std::runtime_error("disk full");
    co_return;
}

TEST_F(UserActionTest, AWriteThenAPush)
{
    const Task t = task(QStringLiteral("Pushed"));
    const bool done = await(runUserAction(scope().syncEngine(), store().startTimer(t)));
    EXPECT_TRUE(done);
    EXPECT_TRUE(current(t.uuid).activeSince.has_value());
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(ops().empty()) << "the push took the queued changes";
}

TEST_F(UserActionTest, AFailedWriteShowsItsTextAndSkipsThePush)
{
    const Task t = task(QStringLiteral("Kept"));
    setLanguage("en");
    const size_t pushesBefore = service().requestsTo("POST", "/sync").size();
    const bool done = await(runUserAction(scope().syncEngine(), failing()));
    EXPECT_FALSE(done);
    ASSERT_EQ(shell.snacks.size(), 1);
    EXPECT_EQ(shell.snacks[0], errorText(std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_EQ(shell.snacks[0],
              QStringLiteral("Something went wrong and the action was not completed. Please try again."))
        << "a failure of the program's own is told in a sentence, its details go to the log";
    EXPECT_EQ(service().requestsTo("POST", "/sync").size(), pushesBefore) << "no push after a failed write";

    // The same for a write the database itself refuses.
    settle();
    failTaskWrites();
    const bool stopped = await(runUserAction(scope().syncEngine(), store().startTimer(current(t.uuid))));
    EXPECT_FALSE(stopped);
    ASSERT_EQ(shell.snacks.size(), 2);
    EXPECT_TRUE(shell.snacks[1].startsWith(QStringLiteral("Error: "))) << shell.snacks[1].toStdString();
    EXPECT_TRUE(shell.snacks[1].contains(QStringLiteral("disk full"))) << shell.snacks[1].toStdString();
    EXPECT_FALSE(current(t.uuid).activeSince.has_value());
}

} // namespace user_action_test
