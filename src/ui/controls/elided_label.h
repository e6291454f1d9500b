#pragma once

#include <QLabel>

namespace wb {

// A one-line plain-text label that gives up its width first: where its room is short the text is drawn cut with an
// ellipsis, while text() keeps the whole text, for the caller and for a screen reader.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as it is drawn at the present width: whole while it fits, else cut with an ellipsis.
    QString drawnText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Measuring a text lays it out; a list asks its rows for their sizes again whenever it changes, so the size and
    // the cut text are kept until the text, the font or the width changes.
    mutable QString m_hintText;
    mutable QSize m_hint;
    mutable QString m_drawnFrom;
    mutable QString m_drawn;
    mutable int m_drawnFor = -1;
};

} // namespace wb
