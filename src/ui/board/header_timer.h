#pragma once

#include "models/records.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace wb {

class ClockText;
class Timer;
class TimerSource;
class WbIconButton;

// The running task in the board's header: a dark pill with the live dot, the title, the running time and a
// pause button. Redraws its time once a second from the given timer source.
class HeaderTimer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 340;

    HeaderTimer(Task task, TimerSource& timers, std::function<void(const Task&)> onStop, QWidget* parent = nullptr);
    ~HeaderTimer() override;

    void setTask(Task task);
    const Task& task() const { return m_task; }
    QString clockText() const;
    WbIconButton* pauseButton() const { return m_pause; }
    // Whether the title still shows (it gives way when the header is short of room; the live dot stays with
    // the time).
    bool showsTitle() const;
    bool showsLiveDot() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // The live dot, the time and the pause button alone, with the pill's margins.
    int compactWidth() const;

    Task m_task;
    std::function<void(const Task&)> m_onStop;
    TimerSource& m_timers;
    QWidget* m_dot;
    QLabel* m_title;
    ClockText* m_clock;
    WbIconButton* m_pause;
};

} // namespace wb
