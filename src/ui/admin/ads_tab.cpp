#include "ui/admin/ads_tab.h"

namespace wb {

AdsTab::AdsTab(AppScope&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adsTab"));
}

} // namespace wb
