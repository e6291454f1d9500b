#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace wb {

// The lines shown of a text at this width: at most two, a typed line break ending a line, the second cut with an
// ellipsis when more follows.
QStringList clampedLines(const QString& text, const QFont& font, int width);

// Muted text of at most two lines (clampedLines), its height following its width. The text is drawn as given: a
// caller showing a server's text cuts it to a length first.
class ClampedText : public QWidget
{
public:
    explicit ClampedText(QString text, QWidget* parent = nullptr);

    void setText(QString text);
    const QString& text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal lineHeight() const { return 13 * 1.4; }
    QStringList lines(int w) const;

    QString m_text;
};

} // namespace wb
