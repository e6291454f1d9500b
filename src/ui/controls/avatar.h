#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace wb {

// A person's round picture: a mark (the initials, or an icon) in the accent ink on the accent ground, and the
// person's picture over the whole circle once one has arrived. Where the picture may let the ground show (a
// transparent one), `setMarkUnderPicture` says whether the mark shows through too. It knows nothing of where the
// picture comes from: its owner hands it over.
class Avatar : public QWidget
{
    Q_OBJECT

public:
    Avatar(int diameter, QWidget* parent = nullptr);

    // The initials, painted centred in the given font size and weight.
    void setLetter(const QString& letter);
    QString letter() const { return m_letter; }
    void setLetterFont(int pixelSize, QFont::Weight weight);
    // An icon in place of the initials, painted into `where` (in the circle's own coordinates).
    void setIcon(const QIcon& icon, const QRectF& where);
    void setMarkUnderPicture(bool under);

    void setPicture(QPixmap picture);
    bool hasPicture() const { return !m_picture.isNull(); }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintMark(QPainter& painter) const;

    QString m_letter;
    int m_letterSize = 16;
    QFont::Weight m_letterWeight = QFont::Bold;
    QIcon m_icon;
    QRectF m_iconRect;
    bool m_markUnderPicture = false;
    QPixmap m_picture;
};

} // namespace wb
