#pragma once

#include <QLayout>
#include <QList>

namespace wb {

// Lays items out in rows that wrap onto a new line when the width runs out. Items of a row are centred on
// the row's line; rows are placed at the start or centred horizontally.
class WrapLayout : public QLayout
{
public:
    WrapLayout(int spacing, int runSpacing, Qt::Alignment rowAlignment = Qt::AlignLeft, QWidget* parent = nullptr);
    ~WrapLayout() override;

    int runSpacing() const { return m_runSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // How many lines the items take at this width.
    int lineCount(int width) const;

private:
    int doLayout(const QRect& rect, bool apply, int* lines = nullptr) const;

    QList<QLayoutItem*> m_items;
    int m_runSpacing;
    Qt::Alignment m_rowAlignment;
};

} // namespace wb
