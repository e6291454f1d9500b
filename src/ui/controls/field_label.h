#pragma once

class QLabel;
class QWidget;

namespace wb {

// The small bold caption above a form's field; the caller gives it its text and colour.
QLabel* fieldLabel(QWidget* parent);

} // namespace wb
