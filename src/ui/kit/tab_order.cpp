#include "ui/kit/tab_order.h"

#include <QApplication>

namespace wb {

bool isTabStop(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

std::vector<QWidget*> tabStopsIn(QWidget* root)
{
    std::vector<QWidget*> out;
    if (!root)
        return out;
    if (isTabStop(root))
        out.push_back(root);
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && isTabStop(w))
            out.push_back(w);
    }
    return out;
}

bool stepFocus(const std::vector<QWidget*>& stops, bool next)
{
    std::vector<QWidget*> live;
    live.reserve(stops.size());
    for (QWidget* w : stops) {
        if (isTabStop(w))
            live.push_back(w);
    }
    if (live.empty())
        return false;
    QWidget* focused = QApplication::focusWidget();
    // The toolkit also moves the focus on from a control that is being hidden; where it goes then is the
    // screen's own business (its next control, or its body), not the start of the order.
    if (focused && !focused->isVisible())
        return false;
    const int count = static_cast<int>(live.size());
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i) {
        if (live[i] == focused)
            at = i;
    }
    // Inside a stop (a field's inner editor): the innermost stop around it.
    for (int i = 0; at < 0 && focused && i < count; ++i) {
        if (live[i]->isAncestorOf(focused)) {
            int inner = i;
            for (int j = 0; j < count; ++j) {
                if (live[j]->isAncestorOf(focused) && live[inner]->isAncestorOf(live[j]))
                    inner = j;
            }
            at = inner;
        }
    }
    int to = 0;
    if (at < 0)
        to = next ? 0 : count - 1;
    else
        to = ((next ? at + 1 : at - 1) + count) % count;
    live[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace wb
