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

// A row of an administration list that opens something: a click, Enter or Space activates it; it lights up under
// the mouse and shows the focus ring once the keyboard moves through the list.
class AdminRow : public QWidget
{
    Q_OBJECT

public:
    explicit AdminRow(QWidget* parent = nullptr);

Q_SIGNALS:
    void activated();

protected:
    // Paints the hover ground and the focus ring; rows draw their own marks over it.
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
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
