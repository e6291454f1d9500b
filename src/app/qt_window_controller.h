#pragma once

#include "platform/window_controller.h"

#include <QPointer>
#include <QWidget>

namespace wb {

// The window controller over the host's top-level widget. Throws once that widget has gone.
class QtWindowController : public WindowController
{
public:
    explicit QtWindowController(QWidget* window);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow() override;

    bool isFullScreen() override;
    void setFullScreen(bool on) override;
    bool isMaximized() override;
    void unmaximize() override;
    bool isMinimized() override;
    void restore() override;

    QSize size() override;
    void setSize(QSize size) override;
    void setPosition(QPoint topLeft) override;
    void setMinimumSize(QSize size) override;
    void setTitle(const QString& title) override;

    void show() override;
    void focus() override;
    void setAlwaysOnTop(bool on) override;

private:
    QWidget& window();

    QPointer<QWidget> m_window;
};

// The displays as QScreen reports them and the pointer from QCursor.
class QtScreenGeometry : public ScreenGeometry
{
public:
    QList<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> primaryDisplay() const override;
    QPoint pointerPosition() const override;
};

} // namespace wb
