#pragma once

#include "idle_source.h"

namespace wb {

// Idle time from CoreGraphics: seconds since any input event in the combined session state.
class MacIdleSource : public IdleSource
{
public:
    QString name() const override { return QStringLiteral("cgevent"); }
    QCoro::Task<std::optional<double>> idleSeconds() override;
};

} // namespace wb
