#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace wb {

// The in-window dialogs: each card on a scrim layer of its own over the screens, the newest on top, answering
// whoever awaits it with what closed it, or with nothing when the scrim or Escape dismissed it. A card whose
// "dismissible" property is false stays open on both and closes only through its own controls.
class DialogStack
{
public:
    // The layers go into host, always below keepAbove (the message bar stays readable over a dialog).
    DialogStack(QWidget* host, QWidget* keepAbove);
    // Whoever still awaits a dialog hears "nothing", once the window's widgets are fully gone.
    ~DialogStack();
    DialogStack(const DialogStack&) = delete;
    DialogStack& operator=(const DialogStack&) = delete;

    QCoro::Task<QVariant> show(QWidget* card);
    // Closes the dialog that holds the widget (its card or anything on it).
    void close(QWidget* card, const QVariant& answer);

    bool empty() const { return m_dialogs.empty(); }
    // The scrim layers of the open dialogs, oldest first.
    QList<QWidget*> layers() const;
    void place(const QRect& area);

    // After a dialog opened or closed.
    std::function<void()> onChanged;
    // Where the keyboard goes when a closing dialog leaves nothing else to take it.
    std::function<QWidget*()> fallbackFocus;

    // One open dialog (the stack's own bookkeeping).
    struct OpenDialog;

private:
    QWidget* topLayer() const;
    // Keeps the keyboard inside the top dialog: nothing behind its scrim may take the focus while it is open.
    void guardFocus(QWidget* now);
    void focusTopDialog();

    QWidget* m_host;
    QWidget* m_keepAbove;
    std::vector<std::shared_ptr<OpenDialog>> m_dialogs;
    // The context of the stack's own connections and timers, which end with it.
    std::unique_ptr<QObject> m_context;
};

} // namespace wb
