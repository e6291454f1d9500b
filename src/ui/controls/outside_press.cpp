#include "ui/controls/outside_press.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include <utility>

namespace wb {

OutsidePressWatcher::OutsidePressWatcher(QWidget* field, std::function<void()> onPress)
    : QObject(field), m_field(field), m_onPress(std::move(onPress))
{
    // The application's filter sees the field's own focus events too.
    qApp->installEventFilter(this);
}

OutsidePressWatcher::~OutsidePressWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool OutsidePressWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_field)
        return false;
    if (watched == m_field && event->type() == QEvent::FocusOut) {
        // A press on another control takes the focus, before or after the press itself is delivered; either
        // way it is one press.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason && !m_pressFired) {
            m_focusFired = true;
            fire();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        m_pressFired = false;
        m_focusFired = false;
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    // Only the first delivery of a press decides; its copies for the parents are the same press.
    if (m_seenPress && press->timestamp() == m_lastTimestamp && press->globalPosition() == m_lastPosition)
        return false;
    m_seenPress = true;
    m_lastTimestamp = press->timestamp();
    m_lastPosition = press->globalPosition();
    if (std::exchange(m_focusFired, false))
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (m_field->hasFocus() && target != m_field && !m_field->isAncestorOf(target)) {
        m_pressFired = true;
        fire();
    }
    return false;
}

void OutsidePressWatcher::fire()
{
    if (m_onPress)
        m_onPress();
}

} // namespace wb
