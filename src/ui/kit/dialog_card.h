#pragma once

#include "ui/controls/wb_text.h"

#include <QVariant>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wb {

// An in-window dialog: its title, a body of a fixed width that scrolls once it is taller than the window, and
// the actions in a row at the bottom right. A press on the scrim or Escape dismisses it (the shell's part).
class DialogCard : public QWidget
{
    Q_OBJECT

public:
    enum class ActionKind
    {
        text,
        filled
    };

    // The body's contents are `bodyWidth` wide.
    DialogCard(WbText title, int bodyWidth, QWidget* parent = nullptr);

    void setTitle(WbText title);
    QLabel* titleLabel() const { return m_title; }
    // The column the dialog's content goes into.
    QVBoxLayout* body() const { return m_body; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Adds an action at the right end of the actions row, after the ones added before.
    QPushButton* addAction(WbText label, ActionKind kind, const QString& objectName);

    // Scrolls the body so that this part of it is in view once the body has been laid out again (a message
    // that just appeared below the fold).
    void reveal(QWidget* part);

    // Closes the dialog through the current shell with this answer.
    void finish(const QVariant& answer = {});

    QSize sizeHint() const override;
    // The card is as tall as its sizeHint says (the body scrolls below that), not what its wrapping labels
    // would make of the width.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    WbText m_titleText;
    int m_bodyWidth;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QWidget* m_bodyWidget;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};

} // namespace wb
