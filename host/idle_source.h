#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace wb {

// One way of asking the desktop how long the session has seen no keyboard or mouse input.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    // A short name for log lines ("screensaver", "mutter", "xss", "cgevent").
    virtual QString name() const = 0;
    // Seconds since the last input anywhere in the session, or none when this source cannot tell.
    virtual QCoro::Task<std::optional<double>> idleSeconds() = 0;
};

using IdleSourceList = std::vector<std::unique_ptr<IdleSource>>;

// The sources in order of preference; the first one that answers is kept for the following calls, so the
// desktop is not asked through services that are known not to answer.
class IdleSourceChain
{
public:
    explicit IdleSourceChain(IdleSourceList sources);

    // Asks the sources in order until one answers; true when one did.
    QCoro::Task<bool> probe();

    // The kept source's answer. When it stops answering the others are asked again, in order; none when no
    // source answers any more.
    QCoro::Task<std::optional<double>> idleSeconds();

    // The name of the source that answered last, empty when none has.
    QString activeName() const;

private:
    IdleSourceList m_sources;
    IdleSource* m_active = nullptr;
};

// This platform's sources in the order they are asked.
IdleSourceList platformIdleSources();

} // namespace wb
