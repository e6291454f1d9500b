/*
 * Installs one application-wide event filter. The filter turns an unmodified Return or Enter press
 * on a focused button into a click, and leaves check boxes, radio buttons and every other key to
 * the normal handling.
 */
#include "ui/controls/button_keys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

namespace wb {

namespace {

class ButtonKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        // Only the keypad's own modifier: Ctrl+Enter and the like belong to whoever asked for them.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return QObject::eventFilter(watched, event);
        // A held key presses once, as Space does.
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
            button->click();
        // The key is consumed even when the button is disabled, hidden or the press is a repeat,
        // so the event goes no further, not even to a dialog's default button.
        return true;
    }
};

} // namespace

void installButtonKeys(QCoreApplication& app)
{
    // The QPointer clears itself once the filter dies with its application, so a later application
    // gets a new filter.
    static QPointer<ButtonKeys> installed;
    if (installed && installed->parent() == &app)
        return;
    installed = new ButtonKeys(&app);
    app.installEventFilter(installed);
}

} // namespace wb
