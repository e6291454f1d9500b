/*
 * Records navigation and snack calls in public lists the test reads, and shows dialogs as children
 * of a host widget. showDialog suspends its coroutine on a shared FakeDialogSlot until
 * closeDialog, dismissTop or the destructor sets the slot's answer and emits answered. The open
 * list pairs each card with its slot; a QPointer notices a card deleted elsewhere, and dialogs()
 * skips it.
 */
#include "support/fake_shell.h"

#include "ui/kit/focus_body.h"

#include <QCoreApplication>

#include <qcoro/qcorosignal.h>

namespace wb::test {

FakeShell::FakeShell() : m_host(std::make_unique<QWidget>())
{
    m_host->resize(400, 800);
    Shell::setCurrent(this);
}

FakeShell::~FakeShell()
{
    // A dialog still awaited at destruction gets an empty answer, so its coroutine resumes instead
    // of waiting on a slot nothing will fill.
    for (Open& open : m_open) {
        if (open.slot && !open.slot->answer) {
            open.slot->answer = QVariant();
            Q_EMIT open.slot->answered();
        }
    }
    m_open.clear();
    // Another shell may have become current meanwhile; only this one is cleared.
    if (Shell::current() == this)
        Shell::setCurrent(nullptr);
}

void FakeShell::pushNamed(const QString& route)
{
    pushed << route;
    if (onPush)
        onPush(route);
}

void FakeShell::pop()
{
    ++pops;
}

void FakeShell::replaceTop(const QString& route)
{
    replacedBy << route;
    if (onPush)
        onPush(route);
}

void FakeShell::resetTo(const QString& route)
{
    resets << route;
    if (onPush)
        onPush(route);
}

void FakeShell::showSnack(const QString& text)
{
    snacks << text;
}

QCoro::Task<QVariant> FakeShell::showDialog(QWidget* card)
{
    ++shownDialogs;
    auto slot = std::make_shared<FakeDialogSlot>();
    card->setParent(m_host.get());
    // As in the window: the card is where the keys rest while its controls are busy.
    card->setProperty(kFocusBodyProperty, true);
    card->adjustSize();
    m_open.push_back({card, slot});
    card->show();
    card->raise();
    // Showing the card can already lead to closeDialog; the signal has then fired, and awaiting it
    // would never resume.
    if (!slot->answer) {
        auto answered = qCoro(slot.get(), &FakeDialogSlot::answered);
        co_await answered;
    }
    co_return slot->answer.value_or(QVariant());
}

void FakeShell::closeDialog(QWidget* card, const QVariant& answer)
{
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (it->card != card)
            continue;
        // Slot and card are copied out before erase invalidates the iterator.
        std::shared_ptr<FakeDialogSlot> slot = it->slot;
        QPointer<QWidget> closing = it->card;
        m_open.erase(it);
        answers.push_back(answer);
        if (closing) {
            closing->hide();
            closing->deleteLater();
        }
        // The answer is set before the signal, so the resumed showDialog reads it.
        slot->answer = answer;
        Q_EMIT slot->answered();
        return;
    }
}

std::vector<QWidget*> FakeShell::dialogs() const
{
    std::vector<QWidget*> cards;
    for (const Open& open : m_open) {
        if (open.card)
            cards.push_back(open.card);
    }
    return cards;
}

QWidget* FakeShell::topDialog() const
{
    const auto cards = dialogs();
    return cards.empty() ? nullptr : cards.back();
}

void FakeShell::dismissTop()
{
    QWidget* card = topDialog();
    if (!card)
        return;
    const QVariant dismissible = card->property("dismissible");
    // A card without the property counts as dismissible; only an explicit false blocks.
    if (dismissible.isValid() && !dismissible.toBool())
        return;
    closeDialog(card, QVariant());
}

} // namespace wb::test
