#pragma once

#include <QLabel>
#include <QStringList>

#include <memory>

namespace wb {

class Timer;
class TimerSource;

// The message bar at the foot of the window: one short text at a time, each shown for kShowMs, the next one
// from the queue after it.
class MessageBar : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kShowMs = 4000;

    MessageBar(TimerSource& timers, QWidget* parent);
    ~MessageBar() override;

    void showMessage(const QString& text);
    // Follows the theme.
    void restyle();
    // Centred near the bottom of the area, at most 560 wide.
    void place(const QRect& area);

private:
    void next();

    QStringList m_queue;
    std::unique_ptr<Timer> m_timer;
};

} // namespace wb
