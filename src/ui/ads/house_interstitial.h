#pragma once

#include "ui/ads/house_ad.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace wb {

class Timer;
class TimerSource;

// The full-screen house ad: picture, label, title and body, with a close button that becomes usable only after
// a five-second countdown and a main button that opens the ad at once. A press beside it or Escape during the
// countdown does not close it.
class HouseInterstitial : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kCountdownSeconds = 5;

    // `onClick` counts the click; the dialog itself then opens the address and closes.
    HouseInterstitial(HouseAd ad, TimerSource& timers, std::function<void()> onClick, QWidget* parent = nullptr);
    ~HouseInterstitial() override;

    const HouseAd& ad() const { return m_ad; }
    int secondsLeft() const { return m_secondsLeft; }
    bool countdownRunning() const;

    QPushButton* closeButton() const { return m_close; }
    QPushButton* mainButton() const { return m_main; }
    QLabel* labelText() const { return m_label; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    // The 16:9 frame of the picture (absent without one).
    QWidget* pictureFrame() const { return m_frame; }
    void setPicture(QPixmap picture);
    bool hasPicture() const { return !m_picture.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tick();
    void rebuild();
    void closeNow();

    HouseAd m_ad;
    std::function<void()> m_onClick;
    std::unique_ptr<Timer> m_timer;
    int m_secondsLeft = kCountdownSeconds;
    bool m_started = false;
    QPixmap m_picture;
    QWidget* m_frame = nullptr;
    QLabel* m_label;
    QLabel* m_title;
    QLabel* m_body = nullptr;
    QPushButton* m_close;
    QPushButton* m_main;
};

} // namespace wb
