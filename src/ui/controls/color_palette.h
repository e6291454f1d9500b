#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace wb {

// The colours a client can take, in the order they are offered; a new client starts with the first.
const QStringList& clientPalette();
// The colours a project can take, in the order they are offered; a new project starts with the first.
const QStringList& projectPalette();

// The colour a client's or project's colour text stands for: "#" and six hex digits, or, for any other text (a
// server may send one), a neutral slate.
QColor recordColor(const QString& text);

// One colour circle of a palette. The chosen one wears a 2 px ring in the text colour around it.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kRing = 2;
    static constexpr int kRingGap = 2;

    ColorSwatch(QString color, int diameter, QWidget* parent = nullptr);

    const QString& color() const { return m_color; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_color;
    int m_diameter;
    bool m_chosen = false;
};

// Colour circles in a row that wraps onto more lines when narrow. The circle whose colour text equals the
// chosen text exactly is marked; a colour from elsewhere that is none of them marks nothing.
class ColorPalette : public QWidget
{
    Q_OBJECT

public:
    ColorPalette(const QStringList& colors, int diameter, int spacing, QWidget* parent = nullptr);

    void setChosen(const QString& color);
    const QString& chosen() const { return m_chosen; }
    QList<ColorSwatch*> swatches() const { return m_swatches; }
    ColorSwatch* swatch(const QString& color) const;

Q_SIGNALS:
    // A circle was tapped (also the one already chosen); the palette does not change its mark by itself.
    void colorTapped(const QString& color);

private:
    QString m_chosen;
    QList<ColorSwatch*> m_swatches;
};

} // namespace wb
