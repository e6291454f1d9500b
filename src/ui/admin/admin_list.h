#pragma once

#include <QLabel>
#include <QScrollArea>

class QVBoxLayout;

namespace wb {

// The scrolling list of an administration tab: one column at most 900 wide, centred and aligned to the top, with
// 16 points of space around. The tab puts its rows into column().
class AdminList : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kMargin = 16;

    explicit AdminList(const QString& name, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// A small rounded label after a user's name (corner radius 6, text size 11, accent text on the accent ground).
class AdminBadge : public QLabel
{
    Q_OBJECT

public:
    explicit AdminBadge(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace wb
