#include "ui/controls/whole_text.h"

#include <QLineEdit>

#include <limits>

namespace wb {

void holdWholeText(QLineEdit* field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace wb
