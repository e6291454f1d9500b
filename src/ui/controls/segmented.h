#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace wb {

struct WbColors;

// A checkable, mutually exclusive button that joins its neighbours into one pill (see segmentedPair).
QPushButton* segment(const char* objectName, QWidget* parent);

// The style sheet of the segments, set on a widget that holds them.
QString segmentSheet(const WbColors& c);

// Two segments side by side, joined into one pill.
QWidget* segmentedPair(QPushButton* first, QPushButton* second);

} // namespace wb
