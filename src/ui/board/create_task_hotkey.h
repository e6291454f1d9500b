#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace wb {

// Opens a new task when the key in the position of C is pressed on the board: no modifiers, not a repeat, only
// while the board is the top screen with no dialog over it and no editable text field has the focus. The handler
// watches the application's key events for as long as the page lives.
class CreateTaskHotkey : public QObject
{
    Q_OBJECT

public:
    CreateTaskHotkey(QWidget* page, std::function<void()> action);
    ~CreateTaskHotkey() override;

    // The physical key position of C (USB HID usage 0x00070006), read from the platform's native key code so
    // any keyboard layout works.
    static bool isPhysicalC(const QKeyEvent& event);
    // Whether the focus (or one of its ancestors) is a field the user types into.
    static bool isEditable(const QWidget* widget);

    // The whole rule; true when the event, delivered to `receiver`, opens the editor.
    bool accepts(const QKeyEvent& event, const QWidget* receiver = nullptr) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_page;
    std::function<void()> m_action;
};

} // namespace wb
