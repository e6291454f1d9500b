/*
 * Helpers for the snapshots: a shell that makes itself current for its lifetime, reports a fixed
 * top page and the one below it, and ignores every request; a dimmed backdrop for dialog cards; a
 * sized grab; and a way to end look animations at once.
 */
#include "snapshot_widgets.h"

#include "ui/controls/wb_filter_chip.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wb::snapshot {

ScreenBeneath::ScreenBeneath(QWidget* page, const QString& beneathTitleKey)
    : m_page(page), m_beneath(std::make_unique<QWidget>()), m_previous(Shell::current())
{
    m_beneath->setProperty(kScreenTitleKeyProperty, beneathTitleKey);
    // `m_previous` was saved in the initializer list before this call replaces the current shell.
    Shell::setCurrent(this);
}

ScreenBeneath::~ScreenBeneath()
{
    // Restores the old shell only while this one is still current, so that a shell installed later
    // is not overwritten.
    if (Shell::current() == this)
        Shell::setCurrent(m_previous);
}

QCoro::Task<QVariant> ScreenBeneath::showDialog(QWidget* card)
{
    // The card is deleted at once and an empty QVariant is returned, so a caller awaiting the
    // dialog resumes straight away.
    delete card;
    co_return QVariant();
}

Backdrop::Backdrop(QWidget* card)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(40, 40, 40, 40);
    col->addWidget(card, 0, Qt::AlignCenter);
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), wb().bg);
    // Fills with the theme background first, then lays black at alpha 110 of 255 over it.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

QImage renderSized(QWidget* widget, QSize size)
{
    widget->resize(size);
    widget->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return widget->grab().toImage();
}

void finishLookAnimations(QWidget* root)
{
    for (auto* b : root->findChildren<WbIconButton*>())
        b->lookAnimation()->setCurrentTime(b->lookAnimation()->duration());
    for (auto* c : root->findChildren<WbFilterChip*>())
        c->lookAnimation()->setCurrentTime(c->lookAnimation()->duration());
}

} // namespace wb::snapshot
