/*
 * Keeps a virtual column of rows. m_heights holds each row's measured height, or 0 if unknown;
 * relayTops derives m_tops and m_total from it, filling unknown heights with the guess. place
 * makes, measures, positions and deletes row widgets so that only the rows in the scrolling view,
 * plus kSpare beyond each end, exist. place runs on resize, on show, on scrolling and on viewport
 * resize, and reset starts everything afresh. The column reports m_total as its height and the
 * widest row hints seen as its width, so the scroll area sizes its content as if every row
 * existed.
 */
#include "ui/documents/document_row_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace wb {

DocumentRowColumn::DocumentRowColumn(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes the surrounding layout ask heightForWidth, which answers with the
    // total of all rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DocumentRowColumn::reset(size_t count, Make make, QWidget* before)
{
    // Old rows are hidden at once, so they vanish before their deferred deletion runs.
    for (QWidget* row : m_rows) {
        if (row) {
            row->hide();
            row->deleteLater();
        }
    }
    m_rows.assign(count, nullptr);
    m_heights.assign(count, 0);
    m_make = std::move(make);
    m_before = before;
    // -1 matches no real width, so the next place measures everything from scratch.
    m_measuredWidth = -1;
    m_guess = 0;
    m_minimumWidth = 0;
    m_hintWidth = 0;
    // With no height known, every row gets the guess: 10 rows give a total of 520 with the first
    // guess of 52.
    relayTops();
    place();
    updateGeometry();
}

void DocumentRowColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DocumentRowColumn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    place();
}

bool DocumentRowColumn::eventFilter(QObject* watched, QEvent* event)
{
    // A viewport resize changes which rows are in sight.
    if (watched == m_view && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DocumentRowColumn::watchView()
{
    if (m_view)
        return;
    // Only the nearest scroll area above the column is watched, and only once. Until the column
    // has one, place uses its window as the view.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
            m_view = scroll->viewport();
            m_view->installEventFilter(this);
            connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
            return;
        }
    }
}

void DocumentRowColumn::relayTops()
{
    // m_tops has one entry more than there are rows, the last being the total. Heights 0, 30 and 0
    // with a guess of 52 give tops 0, 52, 82 and 134.
    m_tops.resize(m_heights.size() + 1);
    int y = 0;
    for (size_t i = 0; i < m_heights.size(); ++i) {
        m_tops[i] = y;
        y += m_heights[i] > 0 ? m_heights[i] : guess();
    }
    m_tops[m_heights.size()] = y;
    m_total = y;
}

size_t DocumentRowColumn::rowAtY(int y) const
{
    // upper_bound over every top but the last finds the first top past y, and the row before it
    // holds y. With tops 0, 52, 82, 134 and y = 60 this gives row 1; a y past the total gives the
    // last row.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return after == m_tops.begin() ? 0 : static_cast<size_t>(after - m_tops.begin() - 1);
}

int DocumentRowColumn::measure(QWidget* row) const
{
    row->ensurePolished();
    // Measured at the column's current width, since every row is set that wide.
    const int h = row->hasHeightForWidth() ? row->heightForWidth(width()) : row->sizeHint().height();
    // A box of rows would never give a row less than its layout's least height either.
    return std::max({1, h, row->minimumSizeHint().height()});
}

void DocumentRowColumn::place()
{
    // m_placing stops a call made while rows are being made, shown or moved from starting a second
    // pass over half-updated state.
    if (m_placing || m_rows.empty() || !isVisible())
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    watchView();
    // The total before this pass, so the parent layout is only told when it changes.
    const int before = m_total;
    if (m_measuredWidth != width()) {
        // Texts wrap differently at another width: every row made is measured again, the others forgotten.
        m_measuredWidth = width();
        m_guess = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            m_heights[i] = m_rows[i] ? measure(m_rows[i]) : 0;
            if (m_guess <= 0 && m_heights[i] > 0)
                m_guess = m_heights[i];
        }
        relayTops();
    }
    // The focused widget is remembered, so a row that holds it is kept even when it leaves the
    // view.
    QWidget* focus = QApplication::focusWidget();
    bool widthsChanged = false;
    size_t first = 0;
    size_t last = 0;
    // Measuring the rows made moves the ones below; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        QWidget* view = m_view ? m_view.data() : window();
        // The view's rectangle in the column's coordinates, which is the band of rows that can be
        // seen.
        const QRect seen(mapFrom(view, QPoint(0, 0)), view->size());
        const int top = std::max(0, seen.top());
        const int bottom = std::min(m_total - 1, seen.bottom());
        // With nothing in sight, first > last makes the range empty, so every row not holding the
        // focus is dropped.
        if (bottom < top) {
            first = 1;
            last = 0;
        } else {
            first = rowAtY(top);
            last = rowAtY(bottom);
            // kSpare more rows on each side, clipped to the column's ends.
            first = first > kSpare ? first - kSpare : 0;
            last = std::min(m_rows.size() - 1, last + kSpare);
        }
        bool moved = false;
        for (size_t i = first; i <= last && first <= last; ++i) {
            if (m_rows[i])
                continue;
            m_rows[i] = m_make(i);
            m_rows[i]->ensurePolished();
            // The column is as wide as the widest row made asks, as a box of all the rows would be.
            const int hintWidth = std::max(m_hintWidth, m_rows[i]->sizeHint().width());
            const int minimumWidth = std::max(m_minimumWidth, m_rows[i]->minimumSizeHint().width());
            if (hintWidth != m_hintWidth || minimumWidth != m_minimumWidth) {
                m_hintWidth = hintWidth;
                m_minimumWidth = minimumWidth;
                widthsChanged = true;
            }
            const int h = measure(m_rows[i]);
            // The first row measured sets the height of every row not made yet.
            if (h != (m_heights[i] > 0 ? m_heights[i] : guess()) || m_guess <= 0)
                moved = true;
            if (m_guess <= 0)
                m_guess = h;
            m_heights[i] = h;
        }
        // Tops are redone only when a height changed. A round with no change ends the loop, and
        // four rounds is the limit.
        if (moved)
            relayTops();
        if (!moved)
            break;
    }
    // Rows outside the range are deleted unless they hold the focus; the rows kept are set at
    // their top, the full width and their measured height.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QWidget* row = m_rows[i];
        if (!row)
            continue;
        const bool wanted = first <= last && i >= first && i <= last;
        if (!wanted && !(focus && row->isAncestorOf(focus))) {
            row->hide();
            row->deleteLater();
            m_rows[i] = nullptr;
            continue;
        }
        row->setGeometry(0, m_tops[i], width(), m_heights[i]);
        row->show();
    }
    chainTabOrder();
    // The parent layout is asked again only when the total height or a width hint changed.
    if (m_total != before || widthsChanged)
        updateGeometry();
}

// Tab goes from m_before through each focusable child of each existing row, row by row; rows not
// made yet have no place in the chain.
void DocumentRowColumn::chainTabOrder()
{
    QWidget* previous = m_before;
    for (QWidget* row : m_rows) {
        if (!row)
            continue;
        for (QWidget* control : row->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

} // namespace wb
