/*
 * Tests a label that wraps words and keeps cached measures. Its narrowest width is its widest
 * single word, and a zero-width space counts as a break point. Its height for any width must equal
 * what a plain word-wrapping QLabel reports. That must still hold after the text or the font
 * changes on a shown label, when a stale cached answer would show up. plainHeight builds that
 * reference label afresh for every comparison, copying the font and the text.
 */
#include "ui/controls/wrapped_label.h"
#include "support/widget_fixture.h"

#include <QFont>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>

using namespace wb;

namespace wrapped_label_test {

class WrappedLabelTest : public test::WidgetTest
{
protected:
    // What a plain wrapping label of the same font and text answers: the measure the cache must agree with.
    static int plainHeight(const QLabel& like, int width)
    {
        // A new label on each call, so nothing cached from an earlier text or font can sway the
        // reference value.
        QLabel plain;
        plain.setWordWrap(true);
        plain.setFont(like.font());
        plain.setText(like.text());
        return plain.heightForWidth(width);
    }
};

TEST_F(WrappedLabelTest, NarrowestWidthIsTheLongestWordAndAZeroWidthSpaceBreaksAWord)
{
    struct Case
    {
        QString text;
        QString longest;
    };
    // U+200B allows a line break without drawing anything. So the run of W and "ii" are separate
    // words, and the minimum width is the wider W run alone.
    const QString zwsp(QChar(0x200B));
    const Case cases[] = {
        {QStringLiteral("one two three"), QStringLiteral("three")},
        {QStringLiteral("WWWWWWWW") + zwsp + QStringLiteral("ii"), QStringLiteral("WWWWWWWW")},
        {QStringLiteral("single"), QStringLiteral("single")},
    };
    for (const Case& c : cases) {
        WrappedLabel label;
        label.setText(c.text);
        const QFontMetrics fm(label.font());
        EXPECT_EQ(label.minimumSizeHint().width(), fm.horizontalAdvance(c.longest)) << c.text.toStdString();
        // The minimum height is the unwrapped height, measured at the largest width a widget may
        // have.
        EXPECT_EQ(label.minimumSizeHint().height(), plainHeight(label, QWIDGETSIZE_MAX)) << c.text.toStdString();
    }
}

TEST_F(WrappedLabelTest, HeightsAgreeWithAPlainLabelAtEveryWidth)
{
    WrappedLabel label;
    label.setText(QStringLiteral("a row of words long enough to wrap over several lines at a narrow width"));
    const int natural = QFontMetrics(label.font()).horizontalAdvance(label.text());
    // Widths go wide, narrow, narrower, then back to a width already asked once. The repeat checks
    // that an answer kept for one width is not handed out for another.
    for (int width : {natural * 2, natural / 2, natural / 4, natural / 2})
        EXPECT_EQ(label.heightForWidth(width), plainHeight(label, width)) << width;
    EXPECT_GT(label.heightForWidth(natural / 4), label.heightForWidth(natural * 2));
}

TEST_F(WrappedLabelTest, AShownLabelMeasuresAgainAfterItsTextAndItsFontChange)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* label = new WrappedLabel(&window);
    column->addWidget(label);
    label->setText(QStringLiteral("short"));
    window.resize(200, 200);
    window.show();
    const int oneLine = label->heightForWidth(150);

    // A long text at the same width must give more lines, so the height must grow past the
    // one-line height taken earlier.
    label->setText(QStringLiteral("now a text of many words that cannot fit one line of a hundred and fifty"));
    EXPECT_EQ(label->heightForWidth(150), plainHeight(*label, 150));
    EXPECT_GT(label->heightForWidth(150), oneLine);

    QFont bigger = label->font();
    // Doubling the point size widens every word and heightens every line, so a stale cached height
    // would still read as the old, smaller value.
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    const int before = label->heightForWidth(150);
    label->setFont(bigger);
    EXPECT_EQ(label->heightForWidth(150), plainHeight(*label, 150));
    EXPECT_GT(label->heightForWidth(150), before);
    // The minimum width must follow the new font too. It is recomputed here as the widest
    // space-separated word at the bigger size.
    int longest = 0;
    for (const QString& word : label->text().split(QLatin1Char(' ')))
        longest = std::max(longest, QFontMetrics(label->font()).horizontalAdvance(word));
    EXPECT_EQ(label->minimumSizeHint().width(), longest);
}

} // namespace wrapped_label_test
