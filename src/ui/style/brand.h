#pragma once

#include <QWidget>

namespace wb {

class BrandWordmark;

// The drawn logo mark (ring, spark and small star), painted in a square of markSize logical pixels.
class BrandMark : public QWidget
{
    Q_OBJECT

public:
    explicit BrandMark(qreal markSize = 32, QWidget* parent = nullptr);

    qreal markSize() const { return m_size; }
    void setMarkSize(qreal markSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

// "Workbloom" set in Fraunces: "Work" in the text colour, "bloom" italic in the mark's accent.
class BrandWordmark : public QWidget
{
    Q_OBJECT

public:
    explicit BrandWordmark(qreal fontSize = 24, QWidget* parent = nullptr);

    qreal fontSize() const { return m_size; }
    void setFontSize(qreal fontSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont runFont(bool italic) const;

    qreal m_size;
};

// The mark and the wordmark in a row, only as wide as they are.
class BrandLogo : public QWidget
{
    Q_OBJECT

public:
    explicit BrandLogo(qreal markSize = 32, qreal wordSize = 24, QWidget* parent = nullptr);

    BrandMark* mark() const { return m_mark; }
    BrandWordmark* wordmark() const { return m_wordmark; }

private:
    BrandMark* m_mark;
    BrandWordmark* m_wordmark;
};

} // namespace wb
