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

// Ends the colour transitions of the chips and icon buttons under `root`, which run on the wall clock: a grab in
// the middle of one would differ from run to run.
void finishLookAnimations(QWidget* root);

} // namespace wb::snapshot
