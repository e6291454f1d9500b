#include "app/dialog_stack.h"

#include "ui/kit/focus_body.h"
#include "ui/style/theme.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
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
    // Who had the keyboard focus when the dialog opened; it gets it back when the dialog closes.
    QPointer<QWidget> focusBefore;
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

private:
    bool m_forwarding = false;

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

DialogStack::DialogStack(QWidget* host, QWidget* keepAbove) : m_host(host), m_keepAbove(keepAbove) {}

DialogStack::~DialogStack()
{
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
    if (!m_dialogs.empty() && m_dialogs.back()->layer)
        m_dialogs.back()->layer->setFocus(Qt::OtherFocusReason);
    else if (dialog->focusBefore && dialog->focusBefore->isVisible() && dialog->focusBefore->isEnabled())
        dialog->focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* page = fallbackFocus ? fallbackFocus() : nullptr; page && page->isVisible())
        // Not wherever the focus chain happens to go next (a card's copy button, under a Space press).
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
