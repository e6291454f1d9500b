#pragma once

#include <QPushButton>

namespace wb {

// The way back from a screen opened over another one, for the title bar of that screen: an arrow and where it
// leads (the title of the screen beneath, such as "Board" or "Profile", "Back to sign in" over the login
// screen, a plain "Back" over a screen without a title). A press leaves the top screen. Hidden while the
// screen has nothing beneath it (a start straight at that route).
class BackButton : public QPushButton
{
    Q_OBJECT

public:
    explicit BackButton(QWidget* parent = nullptr);

    // The translation key of the label for what lies beneath now.
    QString labelKey() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // The page of the route stack this button sits on, and the one beneath it (either may be null).
    QWidget* ownPage() const;
    QWidget* pageBeneath() const;
};

} // namespace wb
