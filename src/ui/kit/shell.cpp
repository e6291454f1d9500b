/*
 * Holds the one process-wide Shell pointer and answers whether a widget lies on the unobscured top
 * page.
 */
#include "ui/kit/shell.h"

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

bool Shell::isFrontScreen(const QWidget* widget) const
{
    const QWidget* top = topPage();
    if (!widget || !top || dialogOpen())
        return false;
    return top == widget || top->isAncestorOf(widget);
}

void showSnack(const QString& text)
{
    // With no shell installed, the message is dropped.
    if (Shell* shell = Shell::current())
        shell->showSnack(text);
}

} // namespace wb
