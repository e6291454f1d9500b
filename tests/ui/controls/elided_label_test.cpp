#include "ui/controls/elided_label.h"
#include "support/widget_fixture.h"
#include "ui/style/wb_paint.h"

#include <QImage>
#include <QVBoxLayout>

#include <cstdlib>

using namespace wb;

namespace elided_label_test {

class ElidedLabelTest : public test::WidgetTest
{
};

// Shown in a window whose width changes: the label draws what fits, ending in an ellipsis when cut, and text()
// keeps the whole text all along.
TEST_F(ElidedLabelTest, DrawsWhatFitsAsItsWidthChangesAndKeepsTheWholeText)
{
    const QString whole = QStringLiteral("A title rather longer than the room it gets");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new ElidedLabel(&window);
    label->setFont(wbFont(13));
    label->setText(whole);
    column->addWidget(label);
    const int full = label->sizeHint().width();
    EXPECT_EQ(label->minimumSizeHint().width(), 0);

    struct Case
    {
        const char* what;
        int width;
        bool cut;
    };
    const Case cases[] = {
        {"roomy", full + 40, false},
        {"a third", full / 3, true},
        {"just its hint", full, false},
        {"one letter short", full - label->fontMetrics().horizontalAdvance(QStringLiteral("W")), true},
    };
    window.resize(full + 40, 40);
    showAndWait(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.resize(c.width, 40);
        deliverPosted();
        ASSERT_EQ(label->width(), c.width);
        EXPECT_EQ(label->text(), whole);
        const QString drawn = label->drawnText();
        if (c.cut) {
            EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
            EXPECT_TRUE(whole.startsWith(drawn.chopped(1))) << drawn.toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(drawn), c.width);
        } else {
            EXPECT_EQ(drawn, whole);
        }
    }
}

// The hint follows a new text and a new font, though it is kept between the asks of a list.
TEST_F(ElidedLabelTest, ItsHintFollowsItsTextAndFont)
{
    ElidedLabel label;
    label.setFont(wbFont(12));
    label.setText(QStringLiteral("short"));
    const QSize small = label.sizeHint();
    EXPECT_EQ(small.width(), QFontMetrics(wbFont(12)).horizontalAdvance(QStringLiteral("short")) + 1);
    EXPECT_EQ(small.height(), QFontMetrics(wbFont(12)).height());
    label.setText(QStringLiteral("short and then some"));
    EXPECT_GT(label.sizeHint().width(), small.width());
    label.setText(QStringLiteral("short"));
    EXPECT_EQ(label.sizeHint(), small);
    label.setFont(wbFont(20));
    EXPECT_EQ(label.sizeHint().width(), QFontMetrics(wbFont(20)).horizontalAdvance(QStringLiteral("short")) + 1);
    EXPECT_EQ(label.sizeHint().height(), QFontMetrics(wbFont(20)).height());
}

// A text that looks like markup is a server's or a user's text: shown as written.
TEST_F(ElidedLabelTest, ShowsMarkupAsWritten)
{
    const QString markup = QStringLiteral("<b>Release</b> &amp; notes");
    ElidedLabel label;
    label.setText(markup);
    label.resize(label.sizeHint().width() + 10, 30);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.drawnText(), markup);
}

// Drawn in the colour a style sheet gives it, as the header's pill colours its title.
TEST_F(ElidedLabelTest, TakesItsColourFromAStyleSheet)
{
    QWidget window;
    auto* label = new ElidedLabel(&window);
    label->setFont(wbFont(20, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: #ff0000; background: transparent;"));
    label->setText(QStringLiteral("MMMM"));
    label->setGeometry(0, 0, label->sizeHint().width(), 30);
    window.resize(label->width(), 30);
    showAndWait(window);
    const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Every pixel is the window's grey backdrop, the red of the letters or a blend of the two.
    const QColor backdrop = shot.pixelColor(0, 0);
    ASSERT_TRUE(backdrop.red() == backdrop.green() && backdrop.green() == backdrop.blue());
    int red = 0;
    int other = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor px = shot.pixelColor(x, y);
            if (px == backdrop)
                continue;
            if (px == QColor(Qt::red))
                ++red;
            else if (px.red() < px.green() || std::abs(px.green() - px.blue()) > 2)
                ++other;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

} // namespace elided_label_test
