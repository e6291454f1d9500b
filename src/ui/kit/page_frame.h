#pragma once

#include "ui/controls/wb_text.h"

#include <QMargins>
#include <QString>
#include <QWidget>

class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class BackButton;
class BrandLogo;

// The page every screen stands in: an optional title bar, then a scrolling column of limited width, centred,
// holding the screen's parts stretched to the column's width. The kit's BackButton is its one way back, in the
// title bar or, without one, before the logo; it hides itself while nothing lies beneath the page.
class PageFrame : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        // Names the frame's parts: `name` followed by "Frame", "Bar", "Heading", "Scroll" and "Column".
        QString name;
        // A title bar with the way back and the title; without one, the column starts with the way back when
        // the logo heads it, and has no way back otherwise.
        bool titleBar = false;
        WbText title;
        int maxWidth = 760;
        // Around the column, inside the scrolling area.
        QMargins margins{16, 16, 16, 40};
        // The brand logo heads the column.
        bool logo = false;
        // The column's parts stand in the middle of the page's height rather than at its top.
        bool middle = false;
        // A column narrower than its parts scrolls sideways as well.
        bool sideways = true;
    };

    explicit PageFrame(Options options, QWidget* parent = nullptr);
    // A page under a title bar, in the column's usual width and margins.
    static Options titled(QString name, WbText title);

    // Adds a part below the others.
    void addChild(QWidget* child);
    // Adds a row of parts below the others: a part that shares the column's width with the row's stretches, its
    // look (a shadow) free to spread over the whole column.
    void addRow(QLayout* row);
    // A control that stays at the top right corner, 16 in, above the scrolling column (the page's own
    // switchers); the column's top margin keeps the parts clear of it.
    void setCorner(QWidget* corner);

    QLabel* titleLabel() const { return m_title; }
    BackButton* backButton() const { return m_back; }
    BrandLogo* logo() const { return m_logo; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_columnWidget; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void placeCorner();

    WbText m_titleText;
    QLabel* m_title = nullptr;
    BackButton* m_back = nullptr;
    BrandLogo* m_logo = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
    QWidget* m_corner = nullptr;
};

} // namespace wb
