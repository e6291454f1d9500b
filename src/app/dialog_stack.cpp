#include "app/dialog_stack.h"

#include "ui/kit/focus_body.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <coroutine>
#include <optional>

namespace wb {

// One dialog on the window: its scrim layer, the card, and whoever awaits the answer.
struct DialogStack::OpenDialog
{
    QPointer<QWidget> layer;
    QPointer<QWidget> card;
    // Who had the keyboard focus when the dialog opened (the control that opened it); it gets it back when the
    // dialog closes, or the body of its screen does when the control has gone meanwhile.
    QPointer<QWidget> focusBefore;
    QPointer<QWidget> bodyBefore;
    // The last control of the dialog that held the focus: where it goes back when something tried to take it
    // behind the dialog.
    QPointer<QWidget> focusInside;
    std::optional<QVariant> answer;
    std::coroutine_handle<> waiter;
};

namespace {

// The scrim under a dialog card: dims what lies below, takes every pointer press, and answers "nothing" to a
// press beside the card or to Escape, unless the card has its "dismissible" property set to false.
class DialogLayer : public QWidget
{
public:
    explicit DialogLayer(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dialogLayer"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoMousePropagation);
    }

    QPointer<QWidget> card;
    std::function<void()> onDismiss;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor scrim = wb().ink;
        scrim.setAlphaF(currentBrightness() == Brightness::dark ? 0.6 : 0.45);
        p.fillRect(rect(), scrim);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (card && card->geometry().contains(event->position().toPoint()))
            return;
        dismiss();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            // A card that cannot be dismissed may still have a use for Escape (its own close). What it leaves
            // unhandled comes back up here once, and ends.
            if (card && !dismissible()) {
                if (!m_forwarding) {
                    m_forwarding = true;
                    QCoreApplication::sendEvent(card, event);
                    m_forwarding = false;
                }
                event->accept();
            } else {
                dismiss();
            }
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Tab and Shift+Tab from anything on the card end here: they go round the dialog's own controls in the
    // window's focus order and never to a control behind the scrim.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* from = window()->focusWidget();
        if (!from || !(from == this || isAncestorOf(from)))
            from = this;
        QWidget* w = from;
        // The chain is a ring through the whole window; one turn visits everything once.
        for (int steps = 0; steps < kMaxChainSteps; ++steps) {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == from)
                break;
            if (takesTab(w)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                revealInScrollAreas(w);
                return true;
            }
        }
        // Nothing else on the card takes the focus: it stays where it is.
        return true;
    }

private:
    static constexpr int kMaxChainSteps = 1 << 20;

    bool m_forwarding = false;

    // Whether Tab may stop at `w`, by the rule Qt's own focus chain walks by.
    bool takesTab(const QWidget* w) const
    {
        return w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
               (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    }
    // A control reached by Tab in a scrolling body is scrolled into view, as a scroll area does for its own.
    void revealInScrollAreas(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p))
                area->ensureWidgetVisible(w, 0, 8);
        }
    }

    bool dismissible() const
    {
        const QVariant value = card ? card->property("dismissible") : QVariant();
        return !value.isValid() || value.toBool();
    }
    void dismiss()
    {
        if (!dismissible())
            return;
        if (onDismiss) {
            auto run = onDismiss;
            run();
        }
    }
};

struct DialogAwaiter
{
    std::shared_ptr<DialogStack::OpenDialog> dialog;
    bool await_ready() const noexcept { return dialog->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { dialog->waiter = waiter; }
    QVariant await_resume() const { return dialog->answer.value_or(QVariant()); }
};

} // namespace

DialogStack::DialogStack(QWidget* host, QWidget* keepAbove)
    : m_host(host), m_keepAbove(keepAbove), m_context(std::make_unique<QObject>())
{
    QObject::connect(qApp, &QApplication::focusChanged, m_context.get(),
                     [this](QWidget*, QWidget* now) { guardFocus(now); });
}

QWidget* DialogStack::topLayer() const
{
    return m_dialogs.empty() ? nullptr : m_dialogs.back()->layer.data();
}

void DialogStack::guardFocus(QWidget* now)
{
    QWidget* layer = topLayer();
    if (!layer || !layer->isVisible())
        return;
    const std::shared_ptr<OpenDialog>& top = m_dialogs.back();
    if (now && (now == layer || layer->isAncestorOf(now))) {
        top->focusInside = now;
        return;
    }
    if (now && !m_host->isAncestorOf(now))
        // Another window, or what lies over every dialog (the idle warning).
        return;
    if (now) {
        // A screen behind the scrim took the focus (its own work focusing a field, or Qt handing on the focus
        // of a control that hid): it goes back at once, before another key can reach the screen.
        focusTopDialog();
        return;
    }
    // The focused control of the dialog went away (its content was swapped): the keys would go nowhere, and
    // Escape would no longer reach the scrim. Once the change is over, the dialog takes them.
    QTimer::singleShot(0, m_context.get(), [this] {
        if (!QApplication::focusWidget() && m_host->window()->isActiveWindow())
            focusTopDialog();
    });
}

void DialogStack::focusTopDialog()
{
    if (m_dialogs.empty())
        return;
    const std::shared_ptr<OpenDialog>& top = m_dialogs.back();
    QWidget* target = top->focusInside;
    if (!target || !target->isVisible() || !target->isEnabled() || !top->layer || !top->layer->isAncestorOf(target)) {
        target = top->card && top->card->isVisible() && top->card->focusPolicy() != Qt::NoFocus ? top->card.data()
                                                                                                : top->layer.data();
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

DialogStack::~DialogStack()
{
    // Nothing watches the focus for a stack that has gone.
    m_context.reset();
    for (const auto& dialog : std::exchange(m_dialogs, {})) {
        dialog->answer = QVariant();
        if (auto waiter = std::exchange(dialog->waiter, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
}

QCoro::Task<QVariant> DialogStack::show(QWidget* card)
{
    if (!card)
        co_return QVariant();
    auto dialog = std::make_shared<OpenDialog>();
    auto* layer = new DialogLayer(m_host);
    auto* grid = new QGridLayout(layer);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(card, 0, 0, Qt::AlignCenter);
    layer->card = card;
    // Where the keys rest while the card's own controls are busy.
    card->setProperty(kFocusBodyProperty, true);
    dialog->layer = layer;
    dialog->card = card;
    dialog->focusBefore = m_host->window()->focusWidget();
    dialog->bodyBefore = dialog->focusBefore ? focusBodyOf(dialog->focusBefore) : nullptr;
    QPointer<QWidget> cardRef(card);
    layer->onDismiss = [this, cardRef] {
        if (cardRef)
            close(cardRef, QVariant());
    };
    m_dialogs.push_back(dialog);
    if (onChanged)
        onChanged();
    layer->setGeometry(m_host->rect());
    layer->show();
    layer->raise();
    if (m_keepAbove)
        m_keepAbove->raise();
    card->show();
    // The card may have put the focus on its first field when it was shown; the layer takes it only
    // otherwise, so Escape still reaches it and nothing behind the scrim keeps the keyboard.
    QWidget* focused = card->window()->focusWidget();
    if (focused != card && !card->isAncestorOf(focused))
        layer->setFocus(Qt::OtherFocusReason);

    DialogAwaiter answered{dialog};
    QVariant answer = co_await answered;
    co_return answer;
}

void DialogStack::close(QWidget* card, const QVariant& answer)
{
    if (!card)
        return;
    auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(), [card](const auto& d) {
        return d->card && (d->card == card || d->card->isAncestorOf(card));
    });
    if (it == m_dialogs.end())
        return;
    std::shared_ptr<OpenDialog> dialog = *it;
    m_dialogs.erase(it);
    if (onChanged)
        onChanged();
    if (dialog->layer) {
        dialog->layer->hide();
        // The card's own button may be what closes it.
        dialog->layer->deleteLater();
    }
    const auto canTake = [](const QWidget* w) { return w && w->isVisible() && w->isEnabled(); };
    QWidget* below = topLayer();
    if (below && !(canTake(dialog->focusBefore) && below->isAncestorOf(dialog->focusBefore)))
        // The dialog beneath takes the keys where it had them.
        focusTopDialog();
    else if (canTake(dialog->focusBefore))
        dialog->focusBefore->setFocus(Qt::OtherFocusReason);
    else if (canTake(dialog->bodyBefore))
        // The control that opened the dialog has gone (its row was deleted): its screen's body, not wherever
        // the focus chain happens to go next.
        dialog->bodyBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* page = fallbackFocus ? fallbackFocus() : nullptr; page && page->isVisible())
        page->setFocus(Qt::OtherFocusReason);
    dialog->answer = answer;
    if (auto waiter = std::exchange(dialog->waiter, {}))
        waiter.resume();
}

QList<QWidget*> DialogStack::layers() const
{
    QList<QWidget*> out;
    for (const auto& dialog : m_dialogs) {
        if (dialog->layer)
            out.append(dialog->layer);
    }
    return out;
}

void DialogStack::place(const QRect& area)
{
    for (const auto& dialog : m_dialogs) {
        if (dialog->layer)
            dialog->layer->setGeometry(area);
    }
}

} // namespace wb
