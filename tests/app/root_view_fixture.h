// What every test of the real root view starts from: the scope's fakes, an idle channel that answers "no idle
// time", and a teardown that leaves the application's theme and language as the next test expects them.
#pragma once

#include "app/root_view.h"
#include "l10n/l10n_context.h"
#include "platform/host_calls.h"
#include "support/shell_scope.h"
#include "ui/style/theme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace wb::test {

// Awaits a dialog of the view in the background and keeps what it answered.
struct DialogRun
{
    std::optional<QVariant> answer;
    QCoro::Task<> running;

    DialogRun(RootView& app, QWidget* card) : running(run(app, card)) {}

private:
    QCoro::Task<> run(RootView& app, QWidget* card)
    {
        auto showing = app.showDialog(card);
        answer = co_await std::move(showing);
    }
};

class RootViewFixture : public ::testing::Test
{
protected:
    RootViewFixture()
    {
        m_channels.setHandler(kIdleChannelName,
                              [](HostCall) -> QCoro::Task<HostAnswer> { co_return HostAnswer::success(0.0); });
    }
    ~RootViewFixture() override
    {
        app.reset();
        if (currentBrightness() != Brightness::light)
            applyTheme(*qApp, Brightness::light);
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    ShellScope env;
    HostCallRegistry m_channels;
    std::unique_ptr<RootView> app;
};

} // namespace wb::test
