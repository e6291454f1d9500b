#include "ui/controls/strip_placement.h"

#include "support/widget_fixture.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace wb;

namespace strip_placement_test {

// An item of a fixed height.
class Block : public QWidget
{
public:
    Block(int height, QWidget* parent) : QWidget(parent), m_height(height) {}
    QSize sizeHint() const override { return {100, m_height}; }
    void setHeight(int height) { m_height = height; }

private:
    int m_height;
};

class StripPlacementTest : public test::WidgetTest
{
protected:
    // A list of `n` items, item i `heightOf(i)` tall, in a view 300 x 400.
    void build(StripPlacement::Rules rules, int n)
    {
        m_rules = rules;
        m_scroll = std::make_unique<QScrollArea>();
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_strip = new QWidget;
        m_scroll->setWidget(m_strip);
        m_scroll->resize(300, 400);
        showAndWait(*m_scroll);
        for (int i = 0; i < n; ++i)
            m_keys << QStringLiteral("item-%1").arg(i);
        StripPlacement::Items items;
        items.key = [this](int i) { return m_keys[i]; };
        items.make = [this](int i) {
            ++m_made;
            return new Block(heightOf(i), m_strip);
        };
        items.keeps = [this](QWidget* w) { return w == m_kept; };
        m_placement = new StripPlacement(m_scroll.get(), m_strip, rules, std::move(items), m_scroll.get());
        m_placement->setItems(std::vector<size_t>(n, 0));
        m_placement->place();
        deliverPosted();
        // The scroll bar that came with the tall strip narrowed the view; the list's owner places again then.
        m_placement->place();
        deliverPosted();
    }
    static int heightOf(int i) { return 40 + (i % 3) * 10; }
    // Where item i belongs when every item before it has its true height.
    int topOf(int i) const
    {
        int y = m_rules.top;
        for (int k = 0; k < i; ++k)
            y += heightOf(k) + m_rules.gap;
        return y;
    }
    int viewWidth() const { return m_scroll->viewport()->width() - 2 * m_rules.side; }

    StripPlacement::Rules m_rules;
    std::unique_ptr<QScrollArea> m_scroll;
    QWidget* m_strip = nullptr;
    StripPlacement* m_placement = nullptr;
    QStringList m_keys;
    QWidget* m_kept = nullptr;
    int m_made = 0;
};

TEST_F(StripPlacementTest, MakesOnlyTheItemsNearTheViewAndPlacesThemWithTheirTrueHeights)
{
    struct Case
    {
        const char* name;
        StripPlacement::Rules rules;
    };
    // The board's column (no margins) and the archive's list (margins around the list).
    const Case cases[] = {
        {"column", {10, 0, 0, 0, 300, 170}},
        {"list with margins", {10, 20, 16, 20, 300, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_keys.clear();
        m_made = 0;
        build(c.rules, 1000);
        const int made = static_cast<int>(m_placement->widgets().size());
        EXPECT_GT(made, 0);
        EXPECT_LT(made, 40) << "only the items near the view exist";
        EXPECT_GE(m_made, made);
        for (const auto& [key, w] : m_placement->widgets()) {
            const int i = m_placement->indexOf(key);
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(w->geometry(), QRect(c.rules.side, topOf(i), viewWidth(), heightOf(i)));
            EXPECT_EQ(m_placement->rect(key, viewWidth()), w->geometry());
            EXPECT_TRUE(w->isVisible());
        }
        EXPECT_EQ(m_placement->widget(m_keys[999]), nullptr);
        EXPECT_EQ(m_placement->indexOf(QStringLiteral("missing")), -1);
        EXPECT_EQ(m_placement->rect(QStringLiteral("missing"), viewWidth()), QRect());

        // Scrolled to the end: the first items go, the last ones come, and the strip ends after the last item
        // and the bottom margin.
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
        deliverPosted();
        m_placement->place();
        deliverPosted();
        EXPECT_EQ(m_placement->widget(m_keys[0]), nullptr);
        ASSERT_NE(m_placement->widget(m_keys[999]), nullptr);
        const QRect last = m_placement->widget(m_keys[999])->geometry();
        EXPECT_EQ(last.y() + last.height() + c.rules.bottom, m_strip->minimumHeight());
        EXPECT_EQ(m_placement->widget(m_keys[999])->geometry(), m_placement->rect(m_keys[999], viewWidth()));
        m_scroll.reset();
    }
}

TEST_F(StripPlacementTest, AKeptItemStaysOutOfViewAndADroppedOneIsMadeAgain)
{
    build({10, 0, 0, 0, 300, 60}, 500);
    m_kept = m_placement->widget(m_keys[0]);
    ASSERT_NE(m_kept, nullptr);
    // Watched rather than remembered by address: a widget made later may be given the address of a deleted one.
    QPointer<QWidget> second = m_placement->widget(m_keys[1]);
    ASSERT_FALSE(second.isNull());
    m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
    m_placement->place();
    deliverPosted();
    EXPECT_EQ(m_placement->widget(m_keys[0]), m_kept) << "kept while out of view";
    EXPECT_EQ(m_placement->widget(m_keys[1]), nullptr);
    EXPECT_EQ(m_kept->geometry(), m_placement->rect(m_keys[0], viewWidth()));

    m_kept = nullptr;
    const int madeBefore = m_made;
    m_scroll->verticalScrollBar()->setValue(0);
    m_placement->place();
    deliverPosted();
    QWidget* again = m_placement->widget(m_keys[1]);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(second.isNull()) << "the one that left the view is gone";
    EXPECT_GT(m_made, madeBefore) << "made anew";
    const int before = m_made;
    m_placement->dropWidget(m_keys[1]);
    EXPECT_EQ(m_placement->widget(m_keys[1]), nullptr);
    m_placement->place();
    EXPECT_EQ(m_made, before + 1);
    EXPECT_NE(m_placement->widget(m_keys[1]), nullptr);
}

TEST_F(StripPlacementTest, AnItemMeasuredAgainMovesTheOnesBelowAndTheViewKeepsItsTopItem)
{
    build({10, 0, 0, 0, 300, 60}, 500);
    // Scrolled so item 8, among those measured at the start, is at the top of the view.
    m_scroll->verticalScrollBar()->setValue(topOf(8));
    m_placement->place();
    deliverPosted();
    QWidget* top = m_placement->widget(m_keys[8]);
    ASSERT_NE(top, nullptr);
    const int onScreen = top->y() - m_scroll->verticalScrollBar()->value();

    // Item 7, just above the view, and item 9 below grow by 30.
    for (int i : {7, 9}) {
        auto* block = static_cast<Block*>(m_placement->widget(m_keys[i]));
        ASSERT_NE(block, nullptr);
        block->setHeight(heightOf(i) + 30);
        m_placement->forget(m_keys[i]);
    }
    m_placement->place();
    deliverPosted();
    EXPECT_EQ(top->y() - m_scroll->verticalScrollBar()->value(), onScreen) << "the top item stays where it was seen";
    EXPECT_EQ(top->y(), topOf(8) + 30);
    EXPECT_EQ(m_placement->widget(m_keys[10])->y(), topOf(10) + 60);
}

} // namespace strip_placement_test
