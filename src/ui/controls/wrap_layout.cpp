/*
 * Places items in rows that wrap when the next item would pass the available width. Every size
 * question and the placing itself go through doLayout: heightForWidth and lineCount run it only to
 * count, and setGeometry runs it to set each item's geometry, so the height reported and the rows
 * placed agree.
 */
#include "ui/controls/wrap_layout.h"

#include <QWidget>

#include <vector>

namespace wb {

WrapLayout::WrapLayout(int spacing, int runSpacing, Qt::Alignment rowAlignment, QWidget* parent)
    : QLayout(parent), m_runSpacing(runSpacing), m_rowAlignment(rowAlignment)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // Items still held are deleted here; an item taken out with takeAt belongs to the caller.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int WrapLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    // QList::value yields null for an index out of range, which tells QLayout the items have run
    // out.
    return m_items.value(index);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    // Wrapping can leave any item alone on a row, so the minimum is the largest visible item's
    // minimum, not a sum.
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
        ++visible;
    }
    // Items 50, 60 and 70 wide with spacing 6 need 180 + 2 × 6 = 192, before margins.
    if (visible > 1)
        width += spacing() * (visible - 1);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int WrapLayout::lineCount(int width) const
{
    int lines = 0;
    doLayout(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

int WrapLayout::doLayout(const QRect& rect, bool apply, int* lines) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Line
    {
        std::vector<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    std::vector<Line> rows;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // A new row starts only when the current one already holds an item and the next would pass
        // the width, so an oversized item gets a row of its own rather than an empty row before
        // it. At width 100 and spacing 6, items 40, 40 and 30 give 40, then 86, then 122, which
        // opens a second row.
        if (rows.empty() || (!rows.back().items.empty() && rows.back().width + spacing() + s.width() > area.width()))
            rows.emplace_back();
        Line& row = rows.back();
        row.width += (row.items.empty() ? 0 : spacing()) + s.width();
        row.height = std::max(row.height, s.height());
        row.items.push_back(item);
    }
    if (lines)
        *lines = static_cast<int>(rows.size());

    int y = area.top();
    for (size_t r = 0; r < rows.size(); ++r) {
        const Line& row = rows[r];
        if (r > 0)
            y += m_runSpacing;
        if (apply) {
            int x = area.left();
            if (m_rowAlignment & Qt::AlignHCenter)
                x += std::max(0, (area.width() - row.width) / 2);
            else if (m_rowAlignment & Qt::AlignRight)
                x += std::max(0, area.width() - row.width);
            for (QLayoutItem* item : row.items) {
                const QSize s = item->sizeHint();
                // An item wider than the area is narrowed to it, and each item is centred
                // vertically on its row's tallest item.
                const int w = std::min(s.width(), area.width());
                item->setGeometry(QRect(x, y + (row.height - s.height()) / 2, w, s.height()));
                x += s.width() + spacing();
            }
        }
        y += row.height;
    }
    const QMargins m = contentsMargins();
    // Two rows 20 and 24 high with run spacing 4 give 48, plus the margins.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace wb
