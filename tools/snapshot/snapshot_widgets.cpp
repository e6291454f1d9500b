#include "snapshot_widgets.h"

#include "ui/style/theme.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace wb::snapshot {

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

} // namespace wb::snapshot
