#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace wb {

// The desktop window the library lives in, in logical pixels. The host's main window implements it;
// tests use a recording fake. Queries and changes may throw; the callers pass failures on.
class WindowController
{
public:
    virtual ~WindowController() = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    // Completes once the window can be shown (its native window exists).
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;

    virtual bool isFullScreen() = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() = 0;
    virtual void restore() = 0;

    virtual QSize size() = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setPosition(QPoint topLeft) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setTitle(const QString& title) = 0;

    // Shows the window as the active one, restoring it first when minimised.
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
};

// One display: its whole rectangle and the part windows may use (without menu bars, docks and panels).
struct DisplayInfo
{
    QRect geometry;
    QRect visibleArea; // empty when the display reports none
};

// Where the displays are and where the pointer is, for placing the window.
class ScreenGeometry
{
public:
    virtual ~ScreenGeometry() = default;
    virtual QList<DisplayInfo> displays() const = 0;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
    virtual QPoint pointerPosition() const = 0;
};

} // namespace wb
