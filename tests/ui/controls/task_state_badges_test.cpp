/*
 * Tests TaskStateBadges, which shows a StateBadge for a task's paid state and another for its
 * rejected state, each only when the matching timestamp is set. taskWith builds a Task with uuid
 * "t1", with paidAt and rejectedAt filled from its flags and rejectComment set from the optional
 * argument. The tests check which badges exist, their texts and colours as language and theme
 * change, and the reject comment as tooltip. They also check the wrapping layout and that setTask
 * clears the badges.
 */
#include "ui/controls/task_state_badges.h"
#include "support/widget_fixture.h"

using namespace wb;

namespace task_state_badges_test {

class TaskStateBadgesTest : public test::WidgetTest
{
};

Task taskWith(bool paid, bool rejected, std::optional<QString> comment = std::nullopt)
{
    Task t;
    t.uuid = QStringLiteral("t1");
    // A flag left false leaves the timestamp unset, and with it the badge is absent.
    if (paid)
        t.paidAt = Instant::parse(QStringLiteral("2024-03-01T10:00:00Z"));
    if (rejected)
        t.rejectedAt = Instant::parse(QStringLiteral("2024-03-02T10:00:00Z"));
    // The comment is passed through as is (absent, empty or text), so both empty cases can be
    // tested apart.
    t.rejectComment = std::move(comment);
    return t;
}

TEST_F(TaskStateBadgesTest, BadgesByBillingState)
{
    struct Case
    {
        const char* name;
        bool paid;
        bool rejected;
    };
    const Case cases[] = {
        {"neither", false, false}, {"paid", true, false}, {"rejected", false, true}, {"both", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TaskStateBadges badges(taskWith(k.paid, k.rejected));
        EXPECT_EQ(badges.paidBadge() != nullptr, k.paid);
        EXPECT_EQ(badges.rejectedBadge() != nullptr, k.rejected);
        // The child count equals the number of set flags: none for "neither" and two for "both",
        // so no hidden badge is left behind.
        EXPECT_EQ(badges.findChildren<StateBadge*>().size(), int(k.paid) + int(k.rejected));
    }
}

TEST_F(TaskStateBadgesTest, TextsAndColours)
{
    TaskStateBadges badges(taskWith(true, true));
    const WbColors& c = wb::wb();
    EXPECT_EQ(badges.paidBadge()->text(), QStringLiteral("Оплачено"));
    EXPECT_EQ(badges.paidBadge()->backgroundColor(), c.successBg);
    EXPECT_EQ(badges.paidBadge()->textColor(), c.success);
    EXPECT_EQ(badges.rejectedBadge()->text(), QStringLiteral("Не принята работодателем"));
    EXPECT_EQ(badges.rejectedBadge()->backgroundColor(), c.dangerBg);
    EXPECT_EQ(badges.rejectedBadge()->textColor(), c.danger);
    // The existing badges retranslate in place after the language switch.
    setLanguage("en");
    EXPECT_EQ(badges.paidBadge()->text(), QStringLiteral("Paid"));
    EXPECT_EQ(badges.rejectedBadge()->text(), QStringLiteral("Rejected by client"));
    setTheme(Brightness::dark);
    EXPECT_EQ(badges.rejectedBadge()->backgroundColor(), WbColors::dark().dangerBg);
}

TEST_F(TaskStateBadgesTest, TheRejectCommentIsTheTooltip)
{
    TaskStateBadges withComment(taskWith(false, true, QStringLiteral("Not what we agreed")));
    EXPECT_EQ(withComment.rejectedBadge()->toolTip(), QStringLiteral("Not what we agreed"));
    TaskStateBadges empty(taskWith(false, true, QString()));
    EXPECT_TRUE(empty.rejectedBadge()->toolTip().isEmpty());
    TaskStateBadges none(taskWith(false, true));
    EXPECT_TRUE(none.rejectedBadge()->toolTip().isEmpty());
}

TEST_F(TaskStateBadgesTest, PaidComesFirstAndTheRowWraps)
{
    QWidget host;
    auto* badges = new TaskStateBadges(taskWith(true, true), &host);
    // Both badge widths plus the 6 px gap is the width that just fits them on one line.
    const int oneLine = badges->paidBadge()->sizeHint().width() + 6 + badges->rejectedBadge()->sizeHint().width();
    const int lineHeight = badges->paidBadge()->sizeHint().height();
    EXPECT_EQ(badges->heightForWidth(oneLine), lineHeight);
    // One pixel narrower wraps the row: two lines plus the 6 px line gap.
    EXPECT_EQ(badges->heightForWidth(oneLine - 1), 2 * lineHeight + 6);

    badges->resize(oneLine - 1, badges->heightForWidth(oneLine - 1));
    showAndWait(host);
    // The paid badge stays first, at the top left, and the rejected badge moves to the second
    // line.
    EXPECT_EQ(badges->paidBadge()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(badges->rejectedBadge()->y(), lineHeight + 6);

    // Replacing the task with one that has neither state removes both badges. The height then
    // drops to 0 at any width, such as 200.
    badges->setTask(taskWith(false, false));
    EXPECT_EQ(badges->paidBadge(), nullptr);
    EXPECT_EQ(badges->rejectedBadge(), nullptr);
    EXPECT_EQ(badges->heightForWidth(200), 0);
}

} // namespace task_state_badges_test
