#pragma once

#include "ui/ads/house_ad.h"

#include <QPixmap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace wb {

class AppScope;

// The house-ad bar at the foot of the board. It asks for a "banner" ad once in its life, the first time it is
// shown, and takes no space unless the reply offered an ad; a language change or a refresh of the board never
// asks again.
class AdBanner : public QWidget
{
    Q_OBJECT

public:
    explicit AdBanner(AppScope& scope, QWidget* parent = nullptr);

    bool loadStarted() const { return m_loadStarted; }
    // The ad on show, if any.
    std::optional<HouseAd> ad() const;

    QLabel* labelBox() const { return m_label; }
    QWidget* picture() const { return m_picture; }
    // Whether the picture arrived and is drawn.
    bool hasPicture() const;
    QWidget* textBlock() const { return m_text; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    QPushButton* button() const { return m_button; }

    // Counts a click and opens the ad's address.
    void open();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load(QString language);
    void rebuild();

    AppScope& m_scope;
    bool m_loadStarted = false;
    // The ad of a reply that offered one.
    std::optional<HouseAd> m_ad;
    QWidget* m_row;
    QLabel* m_label;
    // The picture with the space after it, left out as a whole when there is none.
    QWidget* m_picture;
    QWidget* m_thumb;
    bool m_pictureFailed = false;
    QWidget* m_text;
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_button;
};

} // namespace wb
