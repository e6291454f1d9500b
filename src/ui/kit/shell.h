#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace wb {

// The dynamic property of a route's page that holds the translation key of its screen's title, for the way
// back from a screen opened over it; absent on a page whose screen has no title of its own.
inline constexpr const char* kScreenTitleKeyProperty = "wbScreenTitleKey";
// Set on a page while what it shows is not its screen (the login screen standing in a gate): the translation key
// the way back to it reads, in place of the screen's title.
inline constexpr const char* kBackLabelKeyProperty = "wbBackLabelKey";

// What a screen needs from the window around it: the route stack, in-window modal dialogs and the transient
// message bar. The root view is the real one; widget tests install a fake.
class Shell
{
public:
    virtual ~Shell() = default;

    // Opens the screen of a route name on top of the current one.
    virtual void pushNamed(const QString& route) = 0;
    // Leaves the top screen (nothing happens on the last one).
    virtual void pop() = 0;
    // Opens the screen of a route name in place of the top one, so going back skips the screen it replaced.
    virtual void replaceTop(const QString& route) = 0;
    // Opens the screen of a route name and drops every other one: the history then holds only that screen.
    virtual void resetTo(const QString& route) = 0;
    // The page widget on top of the route stack, or null.
    virtual QWidget* topPage() const = 0;
    // The page right beneath `page` in the route stack; null for the bottom page and for a widget that is no
    // page of the stack.
    virtual QWidget* pageBelow(const QWidget* page) const
    {
        (void)page;
        return nullptr;
    }

    // Shows `card` as a modal dialog over the window (a scrim plus the centred card) and completes with what
    // the dialog answered through Shell::closeDialog; a press on the scrim or Escape answers an empty QVariant.
    // The shell owns the card from here on.
    virtual QCoro::Task<QVariant> showDialog(QWidget* card) = 0;
    // Answers and closes the dialog that holds `card`.
    virtual void closeDialog(QWidget* card, const QVariant& answer = {}) = 0;
    // Whether anything lies over every screen and takes the keys: an in-window dialog, or the warning of a
    // timer left running while the user was away.
    virtual bool dialogOpen() const = 0;

    // Whether `widget` lies on the top screen with nothing over it: the screen the keys are meant for now.
    bool isFrontScreen(const QWidget* widget) const;

    // A short message in the transient bar at the bottom of the window.
    virtual void showSnack(const QString& text) = 0;

    static Shell* current();
    static void setCurrent(Shell* shell);
};

// A short message in the window's transient bar (queued after one already showing).
void showSnack(const QString& text);

} // namespace wb
