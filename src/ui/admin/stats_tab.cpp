#include "ui/admin/stats_tab.h"

namespace wb {

StatsTab::StatsTab(AppScope&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statsTab"));
}

} // namespace wb
