/*
 * Shows short messages one at a time in a dark bar at the bottom centre of its parent. showMessage
 * queues the text and starts it at once only while the bar is hidden; each shown message runs the
 * timer for kShowMs, and its timeout hides the bar and moves on to the next queued message, until
 * the queue is empty and the bar stays hidden.
 */
#include "app/message_bar.h"

#include "ui/style/theme.h"
#include "platform/timer_source.h"

#include <algorithm>

namespace wb {

MessageBar::MessageBar(TimerSource& timers, QWidget* parent) : QLabel(parent), m_timer(timers.makeTimer())
{
    setObjectName(QStringLiteral("snackBar"));
    setWordWrap(true);
    hide();
    // Hiding first lets next show the following message afresh, or leave the bar hidden when the
    // queue is empty.
    m_timer->onTimeout = [this] {
        hide();
        next();
    };
}

MessageBar::~MessageBar() = default;

void MessageBar::showMessage(const QString& text)
{
    m_queue.append(text);
    // While a message shows, the new one waits for the timer to end the current one.
    if (!isVisible())
        next();
}

void MessageBar::next()
{
    if (m_queue.isEmpty()) {
        hide();
        return;
    }
    setText(m_queue.takeFirst());
    restyle();
    if (parentWidget())
        place(parentWidget()->rect());
    show();
    raise();
    m_timer->start(kShowMs, false);
}

void MessageBar::restyle()
{
    // On the dark page the ink is close to the background, so the bar gets an outline there.
    const QColor outline = currentBrightness() == Brightness::dark ? wb().borderStrong : wb().ink;
    setStyleSheet(QStringLiteral("QLabel#snackBar { background-color: %1; color: %2; border: 1px solid %3; "
                                 "border-radius: 10px; padding: 12px 18px; font-size: 14px; }")
                      .arg(wb().ink.name(), wb().white.name(), outline.name()));
}

void MessageBar::place(const QRect& area)
{
    // With no text there is nothing to size, so the geometry is left as it is.
    if (text().isEmpty())
        return;
    // The width stays between 120 and 560 with 16 pixels a side: an area 400 wide gives 368, 1000
    // gives 560, 100 gives 120.
    const int maxWidth = std::max(120, std::min(560, area.width() - 32));
    setMaximumWidth(maxWidth);
    const QSize hint = sizeHint().boundedTo(QSize(maxWidth, area.height()));
    const int height = heightForWidth(hint.width()) > 0 ? heightForWidth(hint.width()) : hint.height();
    // Centred across the area and 24 pixels above its bottom edge.
    setGeometry((area.width() - hint.width()) / 2, area.height() - 24 - height, hint.width(), height);
}

} // namespace wb
