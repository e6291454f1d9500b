#pragma once

#include "idle_source.h"

namespace wb {

// Idle time from the X server's screensaver extension, for X11 sessions whose desktop offers no idle service on
// the bus. Uses the display connection of the running Qt application, so it answers only on the xcb platform.
class XssIdleSource : public IdleSource
{
public:
    QString name() const override { return QStringLiteral("xss"); }
    QCoro::Task<std::optional<double>> idleSeconds() override;
};

} // namespace wb
