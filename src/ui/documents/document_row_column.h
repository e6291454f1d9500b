#pragma once

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

namespace wb {

// A column of rows of which only those in and near the scrolling view exist as widgets, so that a list of
// thousands costs what the few rows in sight cost, and its memory goes with the rows that scroll away. Each row
// is measured when it is made, at the column's width; a row not made yet is taken to be as high as the last one
// measured, which is exact for every row whose texts fit on one line.
class DocumentRowColumn : public QWidget
{
public:
    using Make = std::function<QWidget*(size_t index)>;

    explicit DocumentRowColumn(QWidget* parent = nullptr);

    // Drops every row and takes the new ones; `before` is the control that Tab reaches just before the first row.
    void reset(size_t count, Make make, QWidget* before);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_total; }
    QSize sizeHint() const override { return {m_hintWidth, m_total}; }
    QSize minimumSizeHint() const override { return {m_minimumWidth, m_total}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows made beyond each end of the view: the next control Tab goes to exists before it is reached, and the
    // scrolling area brings a control that takes the focus into view, which makes the rows beyond it in turn.
    static constexpr size_t kSpare = 2;
    static constexpr int kFirstGuess = 52;

    // The scrolling area the column lies in, found once it has one.
    void watchView();

    int guess() const { return m_guess > 0 ? m_guess : kFirstGuess; }

    void relayTops();

    // The first row whose bottom lies below `y`.
    size_t rowAtY(int y) const;

    int measure(QWidget* row) const;

    void place();

    // Rows made late would come last in the window's Tab order; they go after the control before the list, in
    // their order.
    void chainTabOrder();

    Make m_make;
    std::vector<QWidget*> m_rows;
    std::vector<int> m_heights;
    std::vector<int> m_tops{0};
    int m_total = 0;
    int m_guess = 0;
    int m_measuredWidth = -1;
    int m_minimumWidth = 0;
    int m_hintWidth = 0;
    bool m_placing = false;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_view;
};

} // namespace wb
