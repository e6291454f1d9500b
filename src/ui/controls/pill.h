#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace wb {

// A fully rounded one-line label, cut with an ellipsis beyond its maximum width; its tooltip holds the whole text.
class Pill : public QWidget
{
public:
    Pill(QString text, QColor fill, QColor ink, int maxWidth, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_fill;
    QColor m_ink;
    int m_max;
};

} // namespace wb
