#pragma once

#include "ui/kit/shell.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wb::test {

class FakeDialogSlot;

// The shell of every widget test: routes and messages are only recorded, the top page is whatever the test
// says, dialogs are shown as child widgets of a host widget and the test answers or dismisses them. It is the
// current shell from its construction to its end.
class FakeShell final : public Shell
{
public:
    FakeShell();
    ~FakeShell() override;

    void pushNamed(const QString& route) override;
    void pop() override;
    void replaceTop(const QString& route) override;
    void resetTo(const QString& route) override;
    QWidget* topPage() const override { return top; }
    QWidget* pageBelow(const QWidget* page) const override { return beneath.value(page); }
    QCoro::Task<QVariant> showDialog(QWidget* card) override;
    void closeDialog(QWidget* card, const QVariant& answer = {}) override;
    bool dialogOpen() const override { return topDialog() != nullptr; }
    void showSnack(const QString& text) override;

    // The widget the dialogs are shown in (400 x 800 unless the test resizes it).
    QWidget* host() const { return m_host.get(); }

    // Open dialog cards, oldest first.
    std::vector<QWidget*> dialogs() const;
    QWidget* topDialog() const;
    template <typename T> T* topDialogAs() const { return qobject_cast<T*>(topDialog()); }
    // What a press on the scrim or Escape does: closes the top dialog with an empty answer, unless the card's
    // "dismissible" property is false.
    void dismissTop();

    QWidget* top = nullptr;
    // The page the test lays beneath a page of its own.
    QHash<const QWidget*, QWidget*> beneath;
    QStringList pushed;
    // Called after a route was recorded, e.g. to put a page of the test's own on top as the route's screen.
    std::function<void(const QString& route)> onPush;
    int pops = 0;
    // Routes that replaced the top screen, and routes that replaced the whole history, in order.
    QStringList replacedBy;
    QStringList resets;
    QStringList snacks;
    // Every dialog shown so far, open or closed.
    int shownDialogs = 0;
    // Answers given through closeDialog or dismissTop, in order.
    std::vector<QVariant> answers;

private:
    struct Open
    {
        QPointer<QWidget> card;
        std::shared_ptr<FakeDialogSlot> slot;
    };
    std::unique_ptr<QWidget> m_host;
    std::vector<Open> m_open;
};

// Completes one shown dialog.
class FakeDialogSlot : public QObject
{
    Q_OBJECT
public:
    std::optional<QVariant> answer;
Q_SIGNALS:
    void answered();
};

} // namespace wb::test
