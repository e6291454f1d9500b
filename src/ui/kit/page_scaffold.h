#pragma once

#include "ui/controls/wb_text.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace wb {

class BackButton;

// The page of the account area: a title bar (with a back control when the page lies on top of another) and a
// scrolling column at most 760 wide, centred, holding the page's sections.
class AccountScaffold : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 760;

    AccountScaffold(WbText title, QList<QWidget*> children, QWidget* parent = nullptr);

    // Adds a section below the others, stretched to the column's width.
    void addChild(QWidget* child);
    QLabel* titleLabel() const { return m_title; }
    BackButton* backButton() const { return m_back; }

private:
    void retranslate();

    WbText m_titleText;
    QLabel* m_title;
    BackButton* m_back;
    QVBoxLayout* m_column;
};

// A section card of the account pages: the bold title with an optional action at its right end, an optional
// muted subtitle, then the content stretched to the card's width.
class AccountSection : public QFrame
{
    Q_OBJECT

public:
    AccountSection(WbText title, std::optional<WbText> subtitle, QWidget* action, QList<QWidget*> children,
                   QWidget* parent = nullptr);

    void addChild(QWidget* child);
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void retranslate();

    WbText m_titleText;
    std::optional<WbText> m_subtitleText;
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    QWidget* m_action;
    QVBoxLayout* m_body;
};

} // namespace wb
