/*
 * Makes segmented buttons joined into one pill. segment() creates a checkable button tagged with
 * the segment property; segmentSheet() styles every button with that tag; segmentedPair() puts two
 * in one row and tags the outer ones so only they get rounded corners.
 */
#include "ui/controls/segmented.h"

#include "ui/style/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace wb {

QPushButton* segment(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setCheckable(true);
    // Auto-exclusion holds among buttons that share a parent, which segmentedPair gives them;
    // autoDefault off keeps Enter in a dialog from pressing the button.
    button->setAutoExclusive(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("segment", true);
    return button;
}

QString segmentSheet(const WbColors& c)
{
    // The focus rule thickens the border by 1 px and takes 1 px off each padding, so a focused
    // segment keeps its size.
    return QStringLiteral("QPushButton[segment=\"true\"] { background-color: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 0; "
                          "padding: 9px 16px; font-weight: 600; }"
                          "QPushButton[segment=\"true\"]:hover { background-color: %4; }"
                          "QPushButton[segment=\"true\"]:checked { background-color: %5; color: %6; }"
                          "QPushButton[segment=\"true\"]:focus { border: 2px solid %7; padding: 8px 15px; }"
                          "QPushButton[segment=\"true\"][first=\"true\"] { border-top-left-radius: 12px; "
                          "border-bottom-left-radius: 12px; }"
                          "QPushButton[segment=\"true\"][last=\"true\"] { border-top-right-radius: 12px; "
                          "border-bottom-right-radius: 12px; }")
        .arg(c.surface.name(), c.text.name(), c.borderStrong.name(), c.hover.name(), c.accentBg.name(),
             c.accentText.name(), c.accent.name());
}

QWidget* segmentedPair(QPushButton* first, QPushButton* second)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Both buttons become children of the box, which goes to the caller; the first and last
    // properties pick the rounded corners.
    first->setParent(box);
    second->setParent(box);
    first->setProperty("first", true);
    second->setProperty("last", true);
    row->addWidget(first);
    row->addWidget(second);
    return box;
}

} // namespace wb
