#include "ui/kit/focus_body.h"

#include <QAbstractScrollArea>

namespace wb {

namespace {

// Set on a control that was disabled while it held the focus, until it is enabled again.
constexpr const char* kLentFocusProperty = "wbLentFocus";

bool holdsFocus(const QWidget* control)
{
    const QWidget* focused = control->window()->focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

// Moves the focus off `control` onto its body; answers the body, or null when the control had no focus.
QWidget* restOnBody(QWidget* control)
{
    if (!holdsFocus(control))
        return nullptr;
    QWidget* body = focusBodyOf(control);
    if (!body || body == control)
        return nullptr;
    body->setFocus(Qt::OtherFocusReason);
    return body;
}

// Whether Tab may stop at `w`, by the rule Qt's own focus chain walks by, and `w` is a control: not the area
// that scrolls the controls.
bool takesTab(const QWidget* w)
{
    return w->isVisible() && w->isEnabled() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !qobject_cast<const QAbstractScrollArea*>(w);
}

bool within(const QWidget* area, const QWidget* w)
{
    return w == area || area->isAncestorOf(w);
}

} // namespace

QWidget* firstTabStopIn(QWidget* area)
{
    if (!area)
        return nullptr;
    // The chain is a ring through the whole window; one turn visits everything once.
    QWidget* w = area;
    do {
        if (within(area, w) && takesTab(w))
            return w;
        w = w->nextInFocusChain();
    } while (w && w != area);
    return nullptr;
}

QWidget* nextTabStopAfter(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* body = focusBodyOf(widget);
    for (QWidget* w = widget->nextInFocusChain(); w && w != widget; w = w->nextInFocusChain()) {
        if (within(widget, w) || !body || !within(body, w))
            continue;
        if (takesTab(w))
            return w;
    }
    return nullptr;
}

QWidget* focusBodyOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->property(kFocusBodyProperty).toBool())
            return w;
        if (w->isWindow())
            return w;
    }
    return widget->window();
}

void setControlEnabled(QWidget* control, bool enabled)
{
    if (!control)
        return;
    if (!enabled) {
        if (control->isEnabled())
            control->setProperty(kLentFocusProperty, restOnBody(control) != nullptr);
        control->setEnabled(false);
        return;
    }
    const bool lent = control->property(kLentFocusProperty).toBool();
    control->setProperty(kLentFocusProperty, QVariant());
    control->setEnabled(true);
    if (!lent || !control->isVisible())
        return;
    // Back to the control only while the focus still rests where it was lent (a body may pass it on to the
    // screen it stands for).
    QWidget* body = focusBodyOf(control);
    while (body && body->focusProxy())
        body = body->focusProxy();
    if (body && control->window()->focusWidget() == body)
        control->setFocus(Qt::OtherFocusReason);
}

void setControlVisible(QWidget* control, bool visible)
{
    if (!control)
        return;
    if (!visible)
        restOnBody(control);
    control->setVisible(visible);
}

} // namespace wb
