#pragma once

#include "ui/controls/wb_text.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace wb {

class PrefsControls;
class PrefsNotifier;

// The page of the sign-in related screens: the compact language and theme switcher top right and a centred,
// scrolling card at most 420 wide with the brand mark, the wordmark, the optional title and the content.
class AuthCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;

    AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent = nullptr);

    // Adds content below what is there, stretched to the card's width.
    void addChild(QWidget* child);
    QWidget* card() const { return m_card; }
    PrefsControls* prefsControls() const { return m_prefs; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();

    std::optional<WbText> m_titleText;
    QScrollArea* m_scroll;
    QWidget* m_card;
    QVBoxLayout* m_content;
    QLabel* m_title = nullptr;
    PrefsControls* m_prefs;
};

} // namespace wb
