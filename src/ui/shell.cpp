/*
 * Keeps one process-wide current shell, read by current() and replaced by setCurrent().
 */
#include "ui/shell.h"

namespace wb {

namespace {
Shell*& currentShell()
{
    static Shell* shell = nullptr;
    return shell;
}
} // namespace

Shell* Shell::current()
{
    return currentShell();
}

void Shell::setCurrent(Shell* shell)
{
    currentShell() = shell;
}

} // namespace wb
