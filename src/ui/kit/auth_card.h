#pragma once

#include "ui/controls/wb_text.h"
#include "ui/kit/page_frame.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace wb {

class PrefsControls;
class PrefsNotifier;

// The page of the sign-in related screens: a page frame without title bar whose column holds, centred and in the
// middle of the height, the card at most 420 wide with the brand mark, the wordmark, the optional title and the
// content; the compact language and theme switcher stays top right.
class AuthCard : public PageFrame
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;

    AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    PrefsControls* prefsControls() const { return m_prefs; }
    QLabel* titleLabel() const { return m_title; }

private:
    // Adds content below what is there in the card, stretched to the card's width.
    void addChild(QWidget* child);
    void retranslate();

    std::optional<WbText> m_titleText;
    QWidget* m_card;
    QVBoxLayout* m_content;
    QLabel* m_title = nullptr;
    PrefsControls* m_prefs;
};

} // namespace wb
