/*
 * Builds one row: back button, heading, then a stretch, so controls added later by addTrailing
 * land after the stretch at the bar's right end. refresh resolves the title text and reapplies the
 * theme colours, once in the constructor and again through followThemeAndLanguage.
 */
#include "ui/kit/page_bar.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/kit/back_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace wb {

PageBar::PageBar(const QString& name, WbText title, QWidget* parent) : QWidget(parent), m_title(std::move(title))
{
    setObjectName(name + QStringLiteral("Bar"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(20, 14, 20, 14);
    m_row->setSpacing(12);
    m_back = new BackButton(this);
    m_row->addWidget(m_back);
    m_heading = new QLabel(this);
    m_heading->setObjectName(name + QStringLiteral("Heading"));
    m_heading->setFont(wbFont(18, QFont::ExtraBold));
    m_row->addWidget(m_heading);
    m_row->addStretch(1);
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

void PageBar::addTrailing(QWidget* widget)
{
    widget->setParent(this);
    m_row->addWidget(widget);
}

void PageBar::refresh()
{
    const WbColors& c = wb();
    m_heading->setText(m_title.resolve());
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    // The selector names only this bar's object, so its background and border are not passed down
    // to the child widgets.
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border-bottom: 1px solid %3; }")
                      .arg(objectName(), c.surface.name(), c.border.name()));
}

} // namespace wb
