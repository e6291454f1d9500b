/*
 * Keeps one preferred idle source out of an ordered list and falls back through the others when it
 * stops answering; probe and idleSeconds share the kept pointer, so a successful probe also picks
 * the source later calls go to.
 */
#include "idle_source.h"

namespace wb {

IdleSourceChain::IdleSourceChain(IdleSourceList sources) : m_sources(std::move(sources)) {}

QCoro::Task<bool> IdleSourceChain::probe()
{
    auto asking = idleSeconds();
    const std::optional<double> seconds = co_await asking;
    co_return seconds.has_value();
}

QCoro::Task<std::optional<double>> IdleSourceChain::idleSeconds()
{
    IdleSource* const kept = m_active;
    if (kept) {
        auto asking = kept->idleSeconds();
        const std::optional<double> seconds = co_await asking;
        if (seconds)
            co_return seconds;
        // Cleared so that, when no source answers, activeName reports none.
        m_active = nullptr;
    }
    for (const auto& source : m_sources) {
        // Already asked above, so one call never asks it twice.
        if (source.get() == kept)
            continue;
        auto asking = source->idleSeconds();
        const std::optional<double> seconds = co_await asking;
        if (seconds) {
            m_active = source.get();
            co_return seconds;
        }
    }
    co_return std::nullopt;
}

QString IdleSourceChain::activeName() const
{
    return m_active ? m_active->name() : QString();
}

} // namespace wb
