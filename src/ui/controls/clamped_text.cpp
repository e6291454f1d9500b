/*
 * Splits text into at most two display lines with QTextLayout and paints them in the muted colour,
 * one line height (13 px × 1.4) apart. The widget asks for height-for-width, so its layout calls
 * heightForWidth, which runs the same split that paintEvent draws.
 */
#include "ui/controls/clamped_text.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace wb {

QStringList clampedLines(const QString& text, const QFont& font, int width)
{
    // A zero or negative width becomes 1 px, so setLineWidth always gets a positive width.
    const int w = std::max(1, width);
    // A typed line break ends a line as the width does; the layout knows it only as the line separator.
    QString laid = text;
    laid.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    laid.replace(QLatin1Char('\r'), QChar::LineSeparator);
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font);
    QTextLayout layout(laid, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QStringList out;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        // The second line is built from all the remaining text rather than from the layout's own
        // line, so the loop ends with at most two entries.
        if (out.size() == 1) {
            // The last line shown: the rest of its own line, cut with an ellipsis when anything follows it.
            const QString rest = laid.mid(line.textStart());
            const qsizetype end = rest.indexOf(QChar::LineSeparator);
            QString last = (end < 0 ? rest : rest.left(end)).simplified();
            // Only non-blank text after the break counts, so a trailing newline alone earns no
            // ellipsis.
            const bool more = end >= 0 && !rest.mid(end + 1).trimmed().isEmpty();
            // Adding the ellipsis before eliding keeps it even when the line fits; when the line
            // is too long, elidedText cuts it and supplies its own.
            if (more)
                last = metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, w);
            else
                last = metrics.elidedText(last, Qt::ElideRight, w);
            out << last;
            break;
        }
        out << laid.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

ClampedText::ClampedText(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ClampedText::setText(QString text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    updateGeometry();
    update();
}

int ClampedText::heightForWidth(int w) const
{
    // Two lines come to ceil(2 × 18.2) = 37 px, and one line to 19 px.
    return qCeil(lineHeight() * lines(w).size());
}

QStringList ClampedText::lines(int w) const
{
    return clampedLines(m_text, wbFont(13), w);
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(wb().textMuted);
    const auto ls = lines(width());
    for (int i = 0; i < ls.size(); ++i)
        p.drawText(QRectF(0, i * lineHeight(), width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, ls[i]);
}

} // namespace wb
