#pragma once

#include <QWidget>

class QLabel;
class QTabBar;
class QVBoxLayout;

namespace wb {

class AppScope;
class PageBar;
struct AccountValue;

// The administrators' screen: the users, the overview and the house ads, each in a tab. A signed-in user whose
// account record says they are no administrator sees only a notice; while the record is not known the tabs
// show, and the server's refusal appears in them.
class AdminPage : public QWidget
{
    Q_OBJECT

public:
    enum class Tab
    {
        users,
        stats,
        ads
    };

    explicit AdminPage(AppScope& scope, QWidget* parent = nullptr);

    bool showsNotice() const { return m_notice != nullptr; }
    PageBar* bar() const { return m_bar; }
    // The notice of the access rule; none while the tabs show.
    QLabel* notice() const { return m_notice; }
    // None while the notice shows.
    QTabBar* tabBar() const { return m_tabs; }
    // The shown tab's content; none while the notice shows.
    QWidget* tabContent() const { return m_content; }

    void showTab(Tab tab);

private:
    void applyAccessRule(const AccountValue& account);
    void clear();
    void buildNotice();
    void buildTabs();
    void retranslate();

    AppScope& m_scope;
    QVBoxLayout* m_layout;
    PageBar* m_bar = nullptr;
    QLabel* m_notice = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_tabRow = nullptr;
    QWidget* m_content = nullptr;
    bool m_built = false;
};

} // namespace wb
