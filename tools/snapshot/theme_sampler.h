#pragma once

#include <QImage>
#include <QWidget>

namespace wb::snapshot {

// Every stock control in the theme's style, side by side, to judge the look at a glance.
QWidget* buildThemeSampler();
// The sampler with its menu and tooltip shown as the real pop-ups draw them.
QImage renderThemeSampler(QWidget* sampler);

} // namespace wb::snapshot
