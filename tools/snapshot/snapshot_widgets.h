#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

namespace wb::snapshot {

// A dialog card centred on a dimmed page, as the window shows it.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows the widget at this size, lets it lay itself out and paint, and grabs it.
QImage renderSized(QWidget* widget, QSize size);

} // namespace wb::snapshot
