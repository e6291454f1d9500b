/*
 * Lays out a long vertical list of items of varying height inside a scroll area, making widgets
 * only for the items near the view. setItems takes one look value per item and carries earlier
 * measurements over by key. place() estimates the heights not yet measured, works out each item's
 * top, keeps the first visible item at the same offset on screen, and makes and measures the items
 * in a band around the view, repeating while heights keep changing. Widgets that leave the band go
 * to the drop callback or are deleted, unless keeps holds them.
 */
#include "ui/controls/strip_placement.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace wb {

StripPlacement::StripPlacement(QScrollArea* scroll, QWidget* strip, Rules rules, Items items, QObject* parent)
    : QObject(parent), m_scroll(scroll), m_strip(strip), m_rules(rules), m_items(std::move(items))
{
}

void StripPlacement::setItems(std::vector<size_t> looks)
{
    m_looks = std::move(looks);
    const int n = count();
    // Most new lists are the old one with a few items gone or come: the keys are walked alongside the old ones,
    // and the index by key is built again only when they differ.
    std::vector<QString> keys;
    keys.reserve(n);
    std::vector<Measured> known(n);
    bool same = n == static_cast<int>(m_keys.size());
    size_t old = 0;
    for (int i = 0; i < n; ++i) {
        keys.push_back(m_items.key(i));
        const QString& key = keys.back();
        // Still in step with the old list: reuse its measurement and advance.
        if (old < m_keys.size() && m_keys[old] == key) {
            known[i] = m_known[old++];
            continue;
        }
        same = false;
        // Out of step: the key's old position, taken from the index before it is rebuilt, gives
        // its measurement and puts the walk back in step. Old [a,b,c] and new [a,c]: a matches 0,
        // c misses b, is found at 2, and old becomes 3.
        if (const auto at = m_index.constFind(key); at != m_index.constEnd() && *at < static_cast<int>(m_keys.size())) {
            known[i] = m_known[*at];
            old = *at + 1;
        }
    }
    m_keys = std::move(keys);
    m_known = std::move(known);
    // Same keys in the same order: the index and the cache are still right.
    if (same)
        return;
    m_index.clear();
    m_index.reserve(n);
    for (int i = 0; i < n; ++i)
        m_index.insert(m_keys[i], i);
    // Drops cached measurements of keys that are no longer listed.
    for (auto it = m_measured.begin(); it != m_measured.end();) {
        if (m_index.contains(it.key()))
            ++it;
        else
            it = m_measured.erase(it);
    }
}

void StripPlacement::forget(const QString& key)
{
    m_measured.remove(key);
    // Also resets the item's slot in m_known, not only the cache by key.
    if (const int at = indexOf(key); at >= 0)
        m_known[at] = {};
}

void StripPlacement::forgetAll()
{
    m_measured.clear();
    std::fill(m_known.begin(), m_known.end(), Measured{});
}

int StripPlacement::indexOf(const QString& key) const
{
    return m_index.value(key, -1);
}

QWidget* StripPlacement::widget(const QString& key) const
{
    auto it = m_widgets.find(key);
    return it == m_widgets.end() ? nullptr : it->second;
}

void StripPlacement::let(QWidget* w)
{
    // Leaving widgets go to drop when it is given; otherwise they are hidden at once, since
    // deleteLater deletes only after control returns to the event loop.
    if (m_items.drop) {
        m_items.drop(w);
        return;
    }
    w->hide();
    w->deleteLater();
}

void StripPlacement::dropWidget(const QString& key)
{
    auto it = m_widgets.find(key);
    if (it == m_widgets.end())
        return;
    QWidget* w = it->second;
    m_widgets.erase(it);
    let(w);
}

QRect StripPlacement::rect(const QString& key, int width) const
{
    const auto at = m_index.constFind(key);
    if (at == m_index.constEnd() || *at >= static_cast<int>(m_tops.size()))
        return {};
    // The height runs to the next item's top minus the gap, or for the last item to the total
    // minus the bottom margin: tops 8 and 120 with a gap of 12 give the first item 100.
    const int next =
        *at + 1 < static_cast<int>(m_tops.size()) ? m_tops[*at + 1] - m_rules.gap : m_total - m_rules.bottom;
    return {m_rules.side, m_tops[*at], width, next - m_tops[*at]};
}

int StripPlacement::estimatedHeight(int width) const
{
    // The mean of some measured items of this width.
    long sum = 0;
    int n = 0;
    for (const Measured& m : m_measured) {
        if (m.width == width) {
            sum += m.height;
            ++n;
        }
        // At most 32 matches are averaged; with none, the rules' firstEstimate is used.
        if (n >= 32)
            break;
    }
    return n > 0 ? static_cast<int>(sum / n) : m_rules.firstEstimate;
}

void StripPlacement::place()
{
    // A call made while placing, such as one from a callback, only asks for one more round.
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    Pass pass;
    pass.view = m_items.viewSize ? m_items.viewSize() : m_scroll->viewport()->size();
    // Items span the view minus the side margin on both sides, and never less than 1 px.
    pass.width = std::max(1, pass.view.width() - 2 * m_rules.side);
    pass.heights.resize(count());
    // The first visible item, and how far the scroll value lies inside it, taken before any height
    // changes.
    const auto [anchor, anchorOffset] = topItem();
    // Measuring the items that come into view can move the ones below; a few rounds settle it, and the rare
    // list that has not settled by then is placed once more from the event loop.
    bool settled = false;
    for (int round = 0; round < 4 && !settled; ++round) {
        m_placeAgain = false;
        layOut(pass);
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Moves the scroll so that item stays at the same spot on screen after items above it
        // change height.
        if (anchor >= 0 && anchor < count() && bar->value() != m_tops[anchor] + anchorOffset) {
            bar->setValue(m_tops[anchor] + anchorOffset);
            m_placeAgain = false; // this round places for the new value already
        }
        findNear(pass);
        const bool moved = makeAndMeasure(pass);
        settled = !moved && !m_placeAgain;
    }
    keepNear(pass);
    if (m_items.placed)
        m_items.placed(pass.first, pass.last);
    m_placing = false;
    if (!settled || m_placeAgain) {
        m_placeAgain = false;
        QTimer::singleShot(0, this, [this] { place(); });
    }
}

std::pair<int, int> StripPlacement::topItem() const
{
    const int value = m_scroll->verticalScrollBar()->value();
    int anchor = -1;
    int offset = 0;
    // Among visible widgets whose bottom reaches the scroll value, the one earliest in the list
    // wins.
    for (const auto& [key, w] : m_widgets) {
        const auto at = m_index.constFind(key);
        if (at == m_index.constEnd() || !w->isVisible() || w->geometry().bottom() < value)
            continue;
        if (anchor < 0 || *at < anchor) {
            anchor = *at;
            offset = value - w->y();
        }
    }
    return {anchor, offset};
}

void StripPlacement::layOut(Pass& pass)
{
    const int n = count();
    const int estimate = estimatedHeight(pass.width);
    m_tops.assign(n, 0);
    int y = m_rules.top;
    for (int i = 0; i < n; ++i) {
        const Measured& m = m_known[i];
        // A measurement counts only for the same width and look; otherwise the estimate is used.
        pass.heights[i] = m.width == pass.width && m.look == m_looks[i] ? m.height : estimate;
        m_tops[i] = y;
        y += pass.heights[i] + m_rules.gap;
    }
    // With heights of 100, top and bottom margins of 8 and a gap of 12, three items get tops 8,
    // 120 and 232 and a total of 340.
    m_total = n > 0 ? y - m_rules.gap + m_rules.bottom : 0;
    m_strip->setMinimumHeight(m_total);
    // The strip is at least as tall as the view.
    m_strip->resize(std::max(1, pass.view.width()), std::max(m_total, pass.view.height()));
}

void StripPlacement::findNear(Pass& pass) const
{
    const int value = m_scroll->verticalScrollBar()->value();
    const int top = value - m_rules.overscan;
    const int bottom = value + pass.view.height() + m_rules.overscan;
    // The first item whose bottom reaches the band, the last whose top is inside it.
    int first = static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin());
    // upper_bound finds the first top past the band's top; stepping back picks up items that start
    // above it but reach into it. Tops 8, 120, 232, heights 100, band top 150: 232 is found, and
    // 120 + 100 reaches 150, so first is 1.
    while (first > 0 && m_tops[first - 1] + pass.heights[first - 1] >= top)
        --first;
    pass.first = first;
    // An empty list gives first 0 and last -1, so nothing is made.
    pass.last = static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), bottom) - m_tops.begin()) - 1;
}

bool StripPlacement::makeAndMeasure(const Pass& pass)
{
    bool moved = false;
    for (int i = pass.first; i <= pass.last; ++i) {
        const QString& key = m_keys[i];
        QWidget* w = nullptr;
        if (auto it = m_widgets.find(key); it != m_widgets.end()) {
            w = it->second;
        } else {
            // Widgets are made the first time they are needed and held by key.
            w = m_items.make(i);
            m_widgets[key] = w;
        }
        const Measured& known = m_known[i];
        if (known.width != pass.width || known.look != m_looks[i]) {
            // heightForWidth is preferred; a result of 0 or less falls back to sizeHint.
            int h = w->hasHeightForWidth() ? w->heightForWidth(pass.width) : -1;
            if (h <= 0)
                h = w->sizeHint().height();
            m_measured.insert(key, Measured{pass.width, m_looks[i], h});
            m_known[i] = Measured{pass.width, m_looks[i], h};
            // A height unlike the one layOut used moves the items below, so place runs another
            // round.
            if (h != pass.heights[i])
                moved = true;
        }
    }
    return moved;
}

void StripPlacement::keepNear(const Pass& pass)
{
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        QWidget* w = it->second;
        const auto at = m_index.constFind(it->first);
        const bool listed = at != m_index.constEnd();
        const bool near = listed && *at >= pass.first && *at <= pass.last;
        // Widgets whose key has left the list are always dropped; keeps can hold a listed one
        // outside the band, which is still placed at its own top.
        if (near || (listed && m_items.keeps && m_items.keeps(w))) {
            w->setGeometry(m_rules.side, m_tops[*at], pass.width, pass.heights[*at]);
            w->show();
            ++it;
            continue;
        }
        it = m_widgets.erase(it);
        let(w);
    }
}

} // namespace wb
