#include "ui/admin/admin_page.h"

#include "l10n/l10n_context.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "ui/admin/ads_tab.h"
#include "ui/admin/stats_tab.h"
#include "ui/admin/users_tab.h"
#include "ui/kit/page_bar.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace wb {

namespace {

// Only a loaded record that says otherwise keeps someone out; while it loads, failed or is missing, the tabs
// show and the server decides.
bool keptOut(const AccountValue& account)
{
    return !account.loading && account.data.has_value() && account.data->isObject && !isAdmin(account.data);
}

} // namespace

AdminPage::AdminPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("adminPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    AccountNotifier& account = m_scope.account();
    connect(&account, &AccountNotifier::changed, this, [this](const AccountValue& now) { applyAccessRule(now); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    applyAccessRule(account.value());
}

void AdminPage::applyAccessRule(const AccountValue& account)
{
    const bool out = keptOut(account);
    // A new record of the same kind (a refreshed profile) keeps the shown tab and what it holds.
    if (m_built && out == showsNotice())
        return;
    clear();
    if (out)
        buildNotice();
    else
        buildTabs();
    m_built = true;
    retranslate();
}

void AdminPage::clear()
{
    // The tab bar goes with its row.
    for (QWidget* part : {static_cast<QWidget*>(m_bar), static_cast<QWidget*>(m_notice), m_tabRow, m_content}) {
        delete part;
    }
    m_bar = nullptr;
    m_notice = nullptr;
    m_tabs = nullptr;
    m_tabRow = nullptr;
    m_content = nullptr;
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
}

void AdminPage::buildNotice()
{
    // No title, but still the way back.
    m_bar = new PageBar(QStringLiteral("admin"), WbText(QString()), this);
    m_layout->addWidget(m_bar);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("adminOnly"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setFont(wbFont(15));
    m_notice->setContentsMargins(24, 24, 24, 24);
    m_layout->addWidget(m_notice, 1);
    // Shown at once, not on the layout's next round, so the notice replaces the tabs in one step.
    m_bar->show();
    m_notice->show();
}

void AdminPage::buildTabs()
{
    m_bar = new PageBar(QStringLiteral("admin"), translated("nav.admin"), this);
    m_layout->addWidget(m_bar);

    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("adminTabRow"));
    auto* row = new QHBoxLayout(m_tabRow);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(0);
    m_tabs = new QTabBar(m_tabRow);
    m_tabs->setObjectName(QStringLiteral("adminTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::TabFocus);
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    row->addWidget(m_tabs);
    row->addStretch(1);
    m_layout->addWidget(m_tabRow);
    m_bar->show();
    m_tabRow->show();

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(static_cast<Tab>(index)); });
    showTab(Tab::users);
}

void AdminPage::showTab(Tab tab)
{
    if (!m_tabs)
        return;
    const int index = static_cast<int>(tab);
    if (m_tabs->currentIndex() != index) {
        // The bar's signal comes back here with the same tab.
        m_tabs->setCurrentIndex(index);
        return;
    }
    // Each showing starts the tab afresh: what it held before goes with its widget.
    if (m_content) {
        // The keyboard stays on this screen instead of falling to its first control (the way back).
        if (m_content->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        delete m_content;
        m_content = nullptr;
    }
    switch (tab) {
    case Tab::users:
        m_content = new UsersTab(m_scope, this);
        break;
    case Tab::stats:
        m_content = new StatsTab(m_scope, this);
        break;
    case Tab::ads:
        m_content = new AdsTab(m_scope, this);
        break;
    }
    m_layout->addWidget(m_content, 1);
    m_content->show();
}

void AdminPage::retranslate()
{
    const WbColors& c = wb();
    if (m_notice) {
        m_notice->setText(t(QStringLiteral("admin.only")));
        m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    }
    if (m_tabs) {
        m_tabs->setTabText(0, t(QStringLiteral("admin.users")));
        m_tabs->setTabText(1, t(QStringLiteral("admin.stats")));
        m_tabs->setTabText(2, t(QStringLiteral("admin.ads")));
    }
}

} // namespace wb
