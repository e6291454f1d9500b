#pragma once

class QCoreApplication;

namespace wb {

// Enter and Return press the focused push, tool or icon button, as Space does (the toolkit alone answers only
// Space outside a QDialog). Check boxes and radio buttons keep Space alone: Enter there means "done", not
// "toggle". Installed once for the whole application; calling it again does nothing.
void installButtonKeys(QCoreApplication& app);

} // namespace wb
