/*
 * Checks the order in which IdleSourceChain asks its sources, using fakes named s0, s1 and so on
 * that write each call to one shared log. ChainFixture builds the chain from a list of answers and
 * keeps each source's state, so a test can change an answer after probe. probe finds and keeps the
 * first source that answers. idleSeconds asks only the kept source and falls back in order once
 * that source stops answering.
 */
#include "fake_idle_source.h"
#include "idle_source.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace wb {
namespace idle_source_chain_test {

using test::FakeIdleSource;

struct ChainFixture
{
    std::vector<std::shared_ptr<FakeIdleSource::Shared>> states;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::unique_ptr<IdleSourceChain> chain;

    explicit ChainFixture(std::vector<std::optional<double>> answers)
    {
        IdleSourceList sources;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            auto state = std::make_shared<FakeIdleSource::Shared>();
            state->answer = answers[i];
            states.push_back(state);
            // All fakes append to the same log, so it records the order in which the chain asked
            // them.
            sources.push_back(std::make_unique<FakeIdleSource>(QStringLiteral("s%1").arg(i), state, log));
        }
        chain = std::make_unique<IdleSourceChain>(std::move(sources));
    }
};

struct OrderCase
{
    std::vector<std::optional<double>> answers;
    bool found;
    QString winner;
    QStringList asked;
};

TEST(IdleSourceChain, probeAsksInOrderUntilOneAnswers)
{
    // An answer of 0.0 still counts: only a missing value makes the chain move on. With no answer
    // at all, or with no sources, probe is false and activeName is empty.
    const std::vector<OrderCase> cases = {
        {{3.0, 5.0, 7.0}, true, QStringLiteral("s0"), {QStringLiteral("s0")}},
        {{std::nullopt, 5.0, 7.0}, true, QStringLiteral("s1"), {QStringLiteral("s0"), QStringLiteral("s1")}},
        {{std::nullopt, std::nullopt, 0.0},
         true,
         QStringLiteral("s2"),
         {QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}},
        {{std::nullopt, std::nullopt}, false, QString(), {QStringLiteral("s0"), QStringLiteral("s1")}},
        {{}, false, QString(), {}},
    };
    for (const OrderCase& c : cases) {
        ChainFixture f(c.answers);
        EXPECT_EQ(test::await(f.chain->probe()), c.found) << c.winner.toStdString();
        EXPECT_EQ(f.chain->activeName(), c.winner);
        EXPECT_EQ(*f.log, c.asked) << c.winner.toStdString();
    }
}

TEST(IdleSourceChain, keepsTheSourceThatAnsweredAndAsksOnlyIt)
{
    ChainFixture f({std::nullopt, 12.5, 99.0});
    ASSERT_TRUE(test::await(f.chain->probe()));
    // Clearing the log after probe leaves only the calls that idleSeconds makes.
    f.log->clear();
    f.states[1]->answer = 40.25;
    EXPECT_EQ(test::await(f.chain->idleSeconds()), std::optional<double>(40.25));
    EXPECT_EQ(test::await(f.chain->idleSeconds()), std::optional<double>(40.25));
    // s0 is not asked again once s1 is kept.
    EXPECT_EQ(*f.log, QStringList({QStringLiteral("s1"), QStringLiteral("s1")}));
}

TEST(IdleSourceChain, fallsBackInOrderWhenTheKeptSourceStopsAnswering)
{
    ChainFixture f({std::nullopt, 12.5, 99.0});
    ASSERT_TRUE(test::await(f.chain->probe()));
    f.log->clear();
    f.states[1]->answer.reset();
    // The first source has come up meanwhile: order decides, and the failed source is not asked twice.
    f.states[0]->answer = 1.5;
    EXPECT_EQ(test::await(f.chain->idleSeconds()), std::optional<double>(1.5));
    // The kept s1 is asked first. When it gives nothing, the chain starts over from s0, which now
    // answers, and skips s1.
    EXPECT_EQ(*f.log, QStringList({QStringLiteral("s1"), QStringLiteral("s0")}));
    EXPECT_EQ(f.chain->activeName(), QStringLiteral("s0"));
}

TEST(IdleSourceChain, answersNoneWhenEverySourceHasStopped)
{
    ChainFixture f({4.0, std::nullopt});
    ASSERT_TRUE(test::await(f.chain->probe()));
    f.states[0]->answer.reset();
    // With every source silent the chain keeps none, so activeName is empty, yet the next call
    // searches again.
    EXPECT_EQ(test::await(f.chain->idleSeconds()), std::nullopt);
    EXPECT_EQ(f.chain->activeName(), QString());
    // Once one is back it is found again.
    f.states[1]->answer = 8.0;
    EXPECT_EQ(test::await(f.chain->idleSeconds()), std::optional<double>(8.0));
    EXPECT_EQ(f.chain->activeName(), QStringLiteral("s1"));
}

} // namespace idle_source_chain_test
} // namespace wb
