/*
 * Makes a 13 px demibold QLabel carrying the role property "fieldLabel" for style-sheet rules.
 */
#include "ui/controls/field_label.h"

#include "ui/style/wb_paint.h"

#include <QLabel>

namespace wb {

QLabel* fieldLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    label->setFont(wbFont(13, QFont::DemiBold));
    return label;
}

} // namespace wb
