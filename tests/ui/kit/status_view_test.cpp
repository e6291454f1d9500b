/*
 * Tests StatusView, a container expected to show exactly one of a progress bar, an error label, an
 * empty label or a content page. The first test walks one view through each state in turn. At each
 * step it checks the reported state, that the chosen child is visible and the other three hidden,
 * and the error text. It also checks that the children's object names come from the name given at
 * construction. The second test gives the view two content pages of very different widths and
 * checks that only the shown page feeds the view's minimum size hint.
 */
#include "ui/kit/status_view.h"

#include "ui/kit/error_text.h"

#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <functional>

using namespace wb;
using wb::test::waitUntil;

namespace status_view_test {

class StatusViewTest : public test::WidgetTest
{
};

TEST_F(StatusViewTest, ShowsEachStateWhileShown)
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* view = new StatusView(QStringLiteral("list"), &window);
    auto* content = new QLabel(QStringLiteral("rows"));
    view->addContent(content);
    col->addWidget(view);
    window.resize(400, 300);
    showAndWait(window);
    // Straight after construction, with no show call yet, the view is in the loading state and its
    // bar is visible.
    EXPECT_EQ(view->state(), StatusView::State::loading) << "a new body waits for its data";
    EXPECT_TRUE(view->progress()->isVisible());

    // One step: the call that switches state, the state it should land in, the child that must
    // then be visible, and the error text expected afterwards. The text is empty in every state
    // but error, so errorText is expected to be cleared once the view leaves that state.
    struct Case
    {
        const char* name;
        std::function<void()> show;
        StatusView::State state;
        QWidget* visible;
        QString errorText;
    };
    // The steps run in order on one view, so each starts from the previous state. The last step
    // shows that an error can follow a return to loading.
    const Case cases[] = {
        {"error", [&] { view->showError(QStringLiteral("Error: disk full")); }, StatusView::State::error,
         view->errorLabel(), QStringLiteral("Error: disk full")},
        {"empty", [&] { view->showEmpty(QStringLiteral("Nothing here.")); }, StatusView::State::empty,
         view->emptyLabel(), QString()},
        {"content", [&] { view->showContent(); }, StatusView::State::content, content, QString()},
        {"loading again", [&] { view->showLoading(); }, StatusView::State::loading, view->progress(), QString()},
        {"error after loading", [&] { view->showError(QStringLiteral("Error: gone")); }, StatusView::State::error,
         view->errorLabel(), QStringLiteral("Error: gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // Visibility may only change once events are processed, so the loop waits for the expected
        // child before asserting.
        waitUntil([&] { return c.visible->isVisible(); });
        EXPECT_EQ(view->state(), c.state);
        EXPECT_TRUE(c.visible->isVisible());
        // The object name in the failure message tells which hidden child showed through.
        for (QWidget* other : {static_cast<QWidget*>(view->progress()), static_cast<QWidget*>(view->errorLabel()),
                               static_cast<QWidget*>(view->emptyLabel()), static_cast<QWidget*>(content)}) {
            if (other != c.visible) {
                EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
            }
        }
        EXPECT_EQ(view->errorText(), c.errorText);
    }
    // The empty text set in the second step survives all the later state changes.
    EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("Nothing here."));
    // Each child's name is the view's name plus a suffix, so "list" gives "listError", "listEmpty"
    // and "listProgress".
    EXPECT_EQ(view->errorLabel()->objectName(), QStringLiteral("listError"));
    EXPECT_EQ(view->emptyLabel()->objectName(), QStringLiteral("listEmpty"));
    EXPECT_EQ(view->progress()->objectName(), QStringLiteral("listProgress"));
}

TEST_F(StatusViewTest, OnlyTheShownPageCountsForTheSize)
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* view = new StatusView(QStringLiteral("list"), &window);
    // Two hundred W characters make a label far wider than the window, so its size hint dwarfs the
    // narrow page's.
    auto* wide = new QLabel(QString(200, QLatin1Char('W')));
    auto* narrow = new QLabel(QStringLiteral("narrow"));
    view->addContent(wide);
    view->addContent(narrow);
    col->addWidget(view);
    window.resize(400, 300);
    showAndWait(window);

    // showContent with a page shows that page instead of the first page added.
    view->showContent(narrow);
    waitUntil([&] { return narrow->isVisible(); });
    EXPECT_EQ(view->state(), StatusView::State::content);
    EXPECT_TRUE(narrow->isVisible());
    const int wideWidth = wide->minimumSizeHint().width();
    // Guards the premise: if the wide label were not that wide, the comparison below would prove
    // nothing.
    ASSERT_GT(wideWidth, 900);
    EXPECT_LT(view->minimumSizeHint().width(), wideWidth) << "a hidden wide form must not widen the narrow one";

    // showContent without an argument returns to the first page added, here the wide one, and the
    // view's hint grows to match it.
    view->showContent();
    waitUntil([&] { return wide->isVisible(); });
    EXPECT_TRUE(wide->isVisible()) << "the first content page is the default";
    EXPECT_GE(view->minimumSizeHint().width(), wideWidth);
}

} // namespace status_view_test
