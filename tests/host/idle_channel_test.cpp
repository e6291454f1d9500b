/*
 * Checks IdleChannel, which answers the library's getIdleSeconds host call from an IdleSourceChain
 * of fake sources. chainOf names the fakes s0, s1 and so on in order, and answering gives each
 * fake a fixed reply. Tests either call the handler directly or go through a HostCallRegistry.
 * There, open registers a handler only when some source answers.
 */
#include "fake_idle_source.h"
#include "idle_channel.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace wb {
namespace idle_channel_test {

using test::FakeIdleSource;

std::shared_ptr<IdleSourceChain> chainOf(std::vector<std::shared_ptr<FakeIdleSource::Shared>> states)
{
    IdleSourceList sources;
    int i = 0;
    for (auto& state : states)
        sources.push_back(std::make_unique<FakeIdleSource>(QStringLiteral("s%1").arg(i++), state));
    return std::make_shared<IdleSourceChain>(std::move(sources));
}

std::shared_ptr<FakeIdleSource::Shared> answering(std::optional<double> seconds)
{
    auto state = std::make_shared<FakeIdleSource::Shared>();
    state->answer = seconds;
    return state;
}

TEST(IdleChannel, getIdleSecondsAnswersARealNumberThroughTheLibrarysChannel)
{
    HostCallRegistry registry;
    // The first source gives nothing, so open falls through to the second and registers the
    // handler.
    ASSERT_TRUE(test::await(IdleChannel::open(registry, chainOf({answering(std::nullopt), answering(131.5)}))));
    ASSERT_TRUE(registry.hasHandler(kIdleChannelName));

    const HostCalls channel(kIdleChannelName, registry);
    // Arguments are ignored.
    for (const QVariant& arguments : {QVariant(), QVariant(QStringLiteral("x")), QVariant(QVariantList{1, 2})}) {
        const QVariant answer = test::await(channel.ask(kGetIdleSecondsMethod, arguments));
        // The answer must be carried as a double, not as another numeric type.
        EXPECT_EQ(answer.metaType(), QMetaType::fromType<double>());
        EXPECT_DOUBLE_EQ(answer.toDouble(), 131.5);
    }
}

TEST(IdleChannel, otherMethodsAreNotImplemented)
{
    auto source = answering(3.0);
    const HostCallHandler handler = IdleChannel::handler(chainOf({source}));
    for (const QString& method : {QStringLiteral("getIdle"), QStringLiteral("GETIDLESECONDS"), QString(),
                                  QStringLiteral("getIdleSeconds "), QStringLiteral("setIdleSeconds")}) {
        // Near misses of the method name all get notImplemented: a wrong letter case, an empty
        // name and a trailing space alike.
        const HostAnswer result = test::await(handler(HostCall{method, QVariant(1)}));
        EXPECT_EQ(result.kind(), HostAnswer::Kind::notImplemented) << method.toStdString();
    }
    // No source is asked for a method that the channel does not serve.
    EXPECT_EQ(source->calls, 0);

    HostCallRegistry registry;
    registry.setHandler(kIdleChannelName, handler);
    const HostCalls channel(kIdleChannelName, registry);
    // Through the registry, a notImplemented answer reaches the caller as HostCallUnanswered.
    EXPECT_THROW(test::await(channel.ask(QStringLiteral("getIdle"))), HostCallUnanswered);
}

TEST(IdleChannel, neverAnswersWithAnErrorWhenSourcesFailLater)
{
    auto source = answering(10.0);
    const HostCallHandler handler = IdleChannel::handler(chainOf({source}));
    // The first call gets 10.0, so the chain has a kept source before that source fails.
    ASSERT_EQ(test::await(handler(HostCall{kGetIdleSecondsMethod, {}})).value().toDouble(), 10.0);

    struct Case
    {
        const char* what;
        bool throws;
    };
    // Whether the source stops answering or throws, the handler still succeeds and answers 0.0 as
    // a double, never an error.
    for (const Case& c : {Case{"stopped answering", false}, Case{"threw", true}}) {
        source->answer.reset();
        source->throws = c.throws;
        const HostAnswer result = test::await(handler(HostCall{kGetIdleSecondsMethod, {}}));
        EXPECT_EQ(result.kind(), HostAnswer::Kind::success) << c.what;
        EXPECT_EQ(result.value().metaType(), QMetaType::fromType<double>()) << c.what;
        EXPECT_EQ(result.value().toDouble(), 0.0) << c.what;
    }
}

TEST(IdleChannel, noAnsweringSourceLeavesTheChannelWithoutHandler)
{
    HostCallRegistry registry;
    // A handler from before (or from anyone else) must not survive: no handler is what tells the library.
    registry.setHandler(kIdleChannelName, IdleChannel::handler(chainOf({answering(1.0)})));

    // Two silent sources and an empty chain both leave open with nothing to register; each open
    // reports false and removes the handler that was set before.
    EXPECT_FALSE(test::await(IdleChannel::open(registry, chainOf({answering(std::nullopt), answering(std::nullopt)}))));
    EXPECT_FALSE(registry.hasHandler(kIdleChannelName));
    EXPECT_FALSE(test::await(IdleChannel::open(registry, chainOf({}))));
    EXPECT_FALSE(registry.hasHandler(kIdleChannelName));

    const HostCalls channel(kIdleChannelName, registry);
    EXPECT_THROW(test::await(channel.ask(kGetIdleSecondsMethod)), HostCallUnanswered);
}

} // namespace idle_channel_test
} // namespace wb
