#pragma once

#include <QLabel>

#include <optional>
#include <utility>
#include <vector>

namespace wb {

// A wrapping label that measures its text once. QLabel lays a wrapped text out several times over for its size
// hints, and again for every width a layout asks about; most rows' texts fit on one line, and a text that fits
// at some width is one line high at every greater one.
class WrappedLabel : public QLabel
{
public:
    explicit WrappedLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Measure
    {
        QString text;
        int natural = 0;
        int longestWord = 0;
        // The whole height of the text on one line: a line with characters of a fallback font (Japanese beside
        // Latin, say) is taller than the label's own font tells.
        int oneLine = 0;
        QSize margins;
    };

    const Measure& measure() const;

    mutable std::optional<Measure> m_measured;
    mutable std::vector<std::pair<int, int>> m_heights;
};

} // namespace wb
