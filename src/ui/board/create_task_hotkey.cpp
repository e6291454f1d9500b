#include "ui/board/create_task_hotkey.h"

#include "ui/kit/shell.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace wb {

namespace {

// The native code of the key in the position of C on each platform: the X11 keycode, macOS's kVK_ANSI_C,
// and the Windows set-1 scan code.
#if defined(Q_OS_MACOS)
constexpr quint32 kNativeC = 8;
quint32 nativeCode(const QKeyEvent& e)
{
    return e.nativeVirtualKey();
}
#elif defined(Q_OS_WIN)
constexpr quint32 kNativeC = 0x2E;
quint32 nativeCode(const QKeyEvent& e)
{
    return e.nativeScanCode();
}
#else
constexpr quint32 kNativeC = 54;
quint32 nativeCode(const QKeyEvent& e)
{
    return e.nativeScanCode();
}
#endif

} // namespace

CreateTaskHotkey::CreateTaskHotkey(QWidget* page, std::function<void()> action)
    : QObject(page), m_page(page), m_action(std::move(action))
{
    qApp->installEventFilter(this);
}

CreateTaskHotkey::~CreateTaskHotkey()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CreateTaskHotkey::isPhysicalC(const QKeyEvent& event)
{
    return nativeCode(event) == kNativeC;
}

bool CreateTaskHotkey::isEditable(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w); line && !line->isReadOnly())
            return true;
        if (auto* text = qobject_cast<const QTextEdit*>(w); text && !text->isReadOnly())
            return true;
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w); plain && !plain->isReadOnly())
            return true;
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w); spin && !spin->isReadOnly())
            return true;
        if (auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

bool CreateTaskHotkey::accepts(const QKeyEvent& event, const QWidget* receiver) const
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (!isPhysicalC(event))
        return false;
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier)
        return false;
    // The shell knows its screens and dialogs; where the focus happens to rest says nothing about them.
    Shell* shell = Shell::current();
    if (!m_page || !shell || !shell->isFrontScreen(m_page))
        return false;
    // A modal window or an open menu lies over the board.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // A key meant for another window of the program.
    if (receiver && receiver->window() != m_page->window())
        return false;
    // Key events go to the focused widget; the receiver stands in when the window has no focus record.
    return !isEditable(QApplication::focusWidget()) && !isEditable(receiver);
}

bool CreateTaskHotkey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (accepts(*key, static_cast<QWidget*>(watched))) {
            if (m_action)
                m_action();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wb
