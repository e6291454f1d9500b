#include "ui/controls/wheel_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace wb {

namespace {

class WheelGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus())
            return false;
        // Not delivered to the control and left unaccepted, so it travels on to the page that scrolls.
        event->ignore();
        return true;
    }
};

WheelGuard* guard()
{
    static WheelGuard* instance = new WheelGuard(QCoreApplication::instance());
    return instance;
}

} // namespace

void keepWheelForFocused(QWidget* control)
{
    if (!control)
        return;
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(guard());
}

} // namespace wb
