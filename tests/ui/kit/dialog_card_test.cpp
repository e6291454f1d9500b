/*
 * Checks DialogCard: its answer through the shell, its title following the language, and its
 * layout when the body is taller than the space. card builds an unparented card with the
 * "links.title" title, width 400 and numbered label rows. Each test either shows the card through
 * a fake shell or parents it to a host widget.
 */
#include "ui/kit/dialog_card.h"

#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/fake_shell.h"
#include "support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <optional>

using namespace wb;
using wb::test::waitUntil;

namespace dialog_card_test {

class DialogCardTest : public test::WidgetTest
{
protected:
    static DialogCard* card(int rows)
    {
        // The card has no parent; each test either hands it to the shell or reparents it to a
        // host.
        auto* dialog = new DialogCard(translated("links.title"), 400);
        for (int i = 0; i < rows; ++i)
            dialog->body()->addWidget(new QLabel(QStringLiteral("row %1").arg(i)));
        return dialog;
    }
};

TEST_F(DialogCardTest, ClosesThroughTheShellWithTheActionsAnswer)
{
    test::FakeShell shell;
    DialogCard* dialog = card(2);
    QPushButton* save =
        dialog->addAction(WbText(QStringLiteral("Save")), DialogCard::ActionKind::filled, QStringLiteral("save"));
    // The string given to finish becomes the value that showDialog's awaiter receives.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->finish(QStringLiteral("saved")); });
    std::optional<QVariant> answer;
    // The lambda object lives until the test ends, so its reference captures outlive the task it
    // starts.
    auto showing = [&]() -> QCoro::Task<> { answer = co_await shell.showDialog(dialog); };
    auto task = showing();
    ASSERT_EQ(shell.topDialog(), dialog);
    EXPECT_EQ(save->property("kind").toString(), u"filled"_qs);
    // autoDefault is off, so Enter in a field cannot trigger this action.
    EXPECT_FALSE(save->autoDefault()) << "Enter in a field must not press an action by accident";

    save->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->toString(), u"saved"_qs);
    EXPECT_EQ(shell.topDialog(), nullptr);
}

TEST_F(DialogCardTest, TitleFollowsTheLanguageWhileShown)
{
    QWidget host;
    DialogCard* dialog = card(1);
    dialog->setParent(&host);
    host.resize(600, 400);
    showAndWait(host);
    // The test expects the Russian title before setLanguage switches the interface to English.
    EXPECT_EQ(dialog->titleLabel()->text(), u"Ссылки отчётов"_qs);
    setLanguage("en");
    EXPECT_TRUE(waitUntil([&] { return dialog->titleLabel()->text() == u"Report links"_qs; }));
}

TEST_F(DialogCardTest, TallBodyScrollsAndKeepsTheActionsInView)
{
    QWidget host;
    DialogCard* dialog = card(60);
    QPushButton* close =
        dialog->addAction(WbText(QStringLiteral("Close")), DialogCard::ActionKind::text, QStringLiteral("close"));
    dialog->setParent(&host);
    const QSize wanted = dialog->sizeHint();
    // Sixty rows must make the hint taller than 600 pixels, so the hint covers the whole body and
    // not a clipped part.
    EXPECT_GT(wanted.height(), 60 * 10) << "the card asks for its whole body";
    // The hint's width is the 400 given to the constructor plus 48.
    EXPECT_EQ(wanted.width(), 400 + 48);
    host.resize(600, 320);
    // Squeezing the card to 320 pixels, far below its hint, forces the body to scroll.
    dialog->setGeometry(0, 0, wanted.width(), 320);
    showAndWait(host);
    EXPECT_TRUE(waitUntil([&] { return dialog->scrollArea()->verticalScrollBar()->isVisible(); }));
    // The button's rectangle is mapped into card coordinates, so it can be checked against the
    // card's own rect.
    const QRect actions(close->mapTo(dialog, QPoint(0, 0)), close->size());
    EXPECT_TRUE(dialog->rect().contains(actions)) << "the actions stay on the card, below the scrolling body";
}

} // namespace dialog_card_test
