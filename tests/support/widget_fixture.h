#pragma once

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "support/fake_timers.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace wb::test {

// Every control test starts in the light theme and Russian, and leaves them so.
class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void setTheme(Brightness b) { applyTheme(*static_cast<QApplication*>(QCoreApplication::instance()), b); }
    static void setLanguage(const char* code) { L10nContext::instance().setLanguage(QString::fromLatin1(code)); }

    // Hover without a real pointer: what the window system sends when the pointer comes in and moves.
    static void hoverAt(QWidget* w, QPoint pos)
    {
        QEnterEvent enter(pos, w->mapToGlobal(pos), w->mapToGlobal(pos));
        QCoreApplication::sendEvent(w, &enter);
        QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    static void leave(QWidget* w)
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }

    static void deliverPosted() { wb::test::deliverPosted(); }

    static void showAndWait(QWidget& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

private:
    static void reset()
    {
        if (currentBrightness() != Brightness::light)
            setTheme(Brightness::light);
        if (L10nContext::instance().language() != QStringLiteral("ru"))
            setLanguage("ru");
    }
};

} // namespace wb::test
