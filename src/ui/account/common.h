#pragma once

#include "ui/widgets/wb_text.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class Api;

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
    QPushButton* backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();

    WbText m_titleText;
    QLabel* m_title;
    QPushButton* m_back;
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

// The message for a failed request or action, in the interface language and never the name of an error type:
// "account.offline" when no answer came from the server, "common.error" with the server's text "detail" or its
// raw body; for anything else the error's own sentence (UserError) or one that says what kind of thing failed
// (an unreadable answer, the local data, anything unexpected).
QString errorText(std::exception_ptr error);
QString errorText(const std::exception& error);

// The absolute address of a media path the server hands out ("/media/a.png"): the API base address without
// its final "/api", then the path as given. A path that does not start with one "/", that holds "." or ".."
// segments, blanks or backslashes, or that would lead to another scheme, host or port gives the empty text.
QString serverUrl(const Api& api, const QString& path);
QString serverUrl(const QString& apiBase, const QString& path);

// The label of a requisite field: the text of "req." and the field's key.
QString requisiteLabel(const QString& field);

// A short message in the window's transient bar (queued after one already showing).
void showSnack(const QString& text);

} // namespace wb
