/*
 * Shows the overview of the administrators' screen as fixed-width StatTile cards in a wrapping
 * layout, inside a StatusView. StatsTab shows the loading state as soon as it is built and starts
 * one load from the admin API; a failure goes to the status view's error, and a success adds two
 * tiles, users and new this week, and switches the view to the list. Each tile keeps its label as
 * WbText and resolves it again on every theme or language change, while its value is set once.
 */
#include "ui/admin/stats_tab.h"

#include "data/admin_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/admin/admin_list.h"
#include "ui/kit/server_call.h"
#include "ui/kit/status_view.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wrap_layout.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wb {

namespace {

// Used for both the horizontal and the vertical gap between tiles.
constexpr int kTileSpacing = 12;

} // namespace

// ----- StatTile -----------------------------------------------------------------------------------------------

StatTile::StatTile(WbText label, QString value, QWidget* parent) : QFrame(parent), m_labelText(std::move(label))
{
    setObjectName(QStringLiteral("adminStat"));
    setFixedWidth(kWidth);
    // With a fixed size policy the wrapping layout never stretches or shrinks a tile; it only
    // places it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("adminStatLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(wbFont(12));
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("adminStatValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(true);
    m_value->setFont(wbFont(22, QFont::ExtraBold));
    column->addWidget(m_label);
    column->addWidget(m_value);
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

void StatTile::refresh()
{
    const WbColors& c = wb();
    m_label->setText(m_labelText.resolve());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    update();
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHairlineCard(p, hairlineCardShape(rect(), 14));
}

// ----- StatsTab -----------------------------------------------------------------------------------------------

StatsTab::StatsTab(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("statsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_status = new StatusView(QStringLiteral("adminStats"), this);
    // Made without a parent; m_tiles gets one when added to the list's column layout.
    m_list = new AdminList(QStringLiteral("adminStatsList"));
    m_tiles = new QWidget;
    m_tiles->setObjectName(QStringLiteral("adminStatTiles"));
    // The wrapping layout installs itself on m_tiles, which is how showStats reaches it through
    // m_tiles->layout().
    new WrapLayout(kTileSpacing, kTileSpacing, Qt::AlignLeft, m_tiles);
    m_list->column()->addWidget(m_tiles);
    m_status->addContent(m_list);
    layout->addWidget(m_status);
    m_status->showLoading();
    detach(load());
}

QList<StatTile*> StatsTab::tiles() const
{
    return m_tiles->findChildren<StatTile*>(QString(), Qt::FindDirectChildrenOnly);
}

QCoro::Task<> StatsTab::load()
{
    const WorkGuard guard(this);
    AdminApi& api = m_scope.adminApi();
    // A failed call puts its message into the status view through this callback.
    auto pending = serverCall(guard, api.adminStats(), [this](const QString& text) { m_status->showError(text); });
    const CallResult<AdminStats> answer = co_await std::move(pending);
    // The tiles are built only when the answer succeeded and the tab still stands.
    if (answer && guard)
        showStats(*answer);
}

void StatsTab::showStats(const AdminStats& stats)
{
    auto* tiles = m_tiles->layout();
    // The users tile is added first, so tiles() lists it before the weekly one.
    tiles->addWidget(new StatTile(translated("admin.statUsers"), stats.users, m_tiles));
    tiles->addWidget(new StatTile(translated("admin.statNew"), stats.newThisWeek, m_tiles));
    m_status->showContent(m_list);
}

} // namespace wb
