#pragma once

#include <QColor>
#include <QWidget>

namespace wb {

// A running time such as "01:42:34" with every digit in a cell of the same width, so the text does not shift
// as the seconds change (the bundled font's figures are proportional and the toolkit offers no tabular form).
class ClockText : public QWidget
{
    Q_OBJECT

public:
    ClockText(QFont font, QColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(QColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal digitWidth() const;
    qreal advance(QChar c) const;

    QString m_text;
    QColor m_color;
};

} // namespace wb
