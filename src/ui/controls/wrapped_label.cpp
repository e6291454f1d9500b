/*
 * Measures its text once and answers the size hints from that measure: the one-line width, the
 * widest word, the one-line height and the margins. heightForWidth answers any width that holds
 * the whole text with the one-line height, and remembers up to eight other widths. Both caches are
 * dropped when the text changes or on any change event.
 */
#include "ui/controls/wrapped_label.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace wb {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
}

QSize WrappedLabel::sizeHint() const
{
    const Measure& m = measure();
    // Capped at 80 average characters: at 7 each, a text 900 wide asks for 560.
    const int width = std::min(m.natural, fontMetrics().averageCharWidth() * 80);
    return {width + m.margins.width(), heightForWidth(width + m.margins.width())};
}

QSize WrappedLabel::minimumSizeHint() const
{
    const Measure& m = measure();
    return {m.longestWord + m.margins.width(), m.oneLine};
}

int WrappedLabel::heightForWidth(int width) const
{
    const Measure& m = measure();
    // The widths asked for include the margins, which come off before comparing with the text's
    // own width.
    if (width - m.margins.width() >= m.natural)
        return m.oneLine;
    for (const auto& [known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    // A ninth width clears all eight at once.
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.emplace_back(width, height);
    return height;
}

void WrappedLabel::changeEvent(QEvent* event)
{
    // A new font or style measures the text differently.
    m_measured.reset();
    m_heights.clear();
    QLabel::changeEvent(event);
}

const WrappedLabel::Measure& WrappedLabel::measure() const
{
    if (!m_measured || m_measured->text != text()) {
        m_heights.clear();
        const QFontMetrics fm = fontMetrics();
        Measure m;
        m.text = text();
        m.natural = fm.horizontalAdvance(m.text);
        // A zero width space is a place to break too: long words of server texts are given them.
        const QStringView all(m.text);
        qsizetype start = 0;
        // i runs one past the end so the last word is closed too; adjacent separators give empty
        // words, which are skipped, so "ab  cd" measures "ab" and "cd".
        for (qsizetype i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != u' ' && all[i] != QChar(0x200B))
                continue;
            if (i > start)
                m.longestWord = std::max(m.longestWord, fm.horizontalAdvance(all.sliced(start, i - start).toString()));
            start = i + 1;
        }
        // This asks the base class, not this override, so measuring never reads the cache it is
        // filling.
        m.oneLine = QLabel::heightForWidth(QWIDGETSIZE_MAX);
        const QMargins edge = contentsMargins();
        const int indentation = 2 * margin();
        m.margins = QSize(edge.left() + edge.right() + indentation, edge.top() + edge.bottom() + indentation);
        m_measured = std::move(m);
    }
    return *m_measured;
}

} // namespace wb
