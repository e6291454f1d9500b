/*
 * Checks that a combo box's drop-down list shows every entry of a short list whole, with no
 * scrolling, in the light and dark themes and with or without a style sheet on its parent. The
 * fixture applies the theme, builds a window holding one combo box, opens its popup and waits
 * until both the window and the popup are exposed. Each case then inspects the popup's view.
 * Teardown closes any open popup, destroys the window and restores the light theme.
 */
#include "ui/style/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;

namespace combo_popup_test {

class ComboPopupTest : public ::testing::Test
{
protected:
    // The popup is closed first because the window owns the combo box, and resetting the window
    // would leave combo pointing at a destroyed widget.
    ~ComboPopupTest() override
    {
        if (combo)
            combo->hidePopup();
        window.reset();
        applyTheme(*qApp, Brightness::light);
    }

    // A drop-down near the top of the screen, so its list opens downward, in the themed application.
    void show(Brightness theme, const QStringList& entries, bool ownSheet)
    {
        // The theme is applied before any widget exists, so the widgets are created under it.
        applyTheme(*qApp, theme);
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("holder"));
        // Dialogs give their body a style sheet of its own; the drop-downs inside them must not suffer for it.
        if (ownSheet)
            window->setStyleSheet(QStringLiteral("#holder { background: transparent; }"));
        auto* column = new QVBoxLayout(window.get());
        combo = new QComboBox(window.get());
        combo->addItems(entries);
        column->addWidget(combo);
        column->addStretch(1);
        window->setGeometry(40, 40, 420, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // Lets pending layout and show events run before the caller reads the popup's geometry.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QComboBox* combo = nullptr;
};

TEST_F(ComboPopupTest, AShortListOpensWithEveryEntryWhole)
{
    const QStringList lists[] = {
        {QStringLiteral("Без клиента"), QStringLiteral("Acme")},
        {QStringLiteral("×1"), QStringLiteral("×1.25"), QStringLiteral("×1.5"), QStringLiteral("×2"),
         QStringLiteral("×3")},
        {QStringLiteral("Физическое лицо"), QStringLiteral("Самозанятый"), QStringLiteral("ИП"),
         QStringLiteral("Для международных инвойсов")},
    };
    // Two parent setups times two themes times three lists gives twelve runs, each with its own
    // window.
    for (bool ownSheet : {false, true}) {
        for (Brightness theme : {Brightness::light, Brightness::dark}) {
            for (const QStringList& entries : lists) {
                SCOPED_TRACE(entries.join(QStringLiteral(", ")).toStdString() +
                             (theme == Brightness::dark ? " dark" : " light") +
                             (ownSheet ? " in a styled parent" : ""));
                show(theme, entries, ownSheet);
                QAbstractItemView* view = combo->view();
                const QWidget* popup = view->window();
                EXPECT_GE(popup->mapToGlobal(QPoint(0, 0)).y(), combo->mapToGlobal(QPoint(0, 0)).y())
                    << "the list opens downward";
                // A maximum of zero means the content fits the view and there is no scroll range.
                EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "the list would scroll";
                const QRect last = view->visualRect(view->model()->index(int(entries.size()) - 1, 0));
                EXPECT_GT(last.height(), 0);
                // QRect::bottom() is inclusive, so the lowest visible pixel row is the viewport
                // height minus one.
                EXPECT_LE(last.bottom(), view->viewport()->height() - 1) << "the last entry is cut";
                // No scroll arrow stands in for the entries either.
                int arrows = 0;
                for (const QWidget* child : popup->findChildren<QWidget*>()) {
                    // inherits() matches by class name, so the private scroller class needs no
                    // header.
                    if (child->inherits("QComboBoxPrivateScroller") && child->isVisible())
                        ++arrows;
                }
                EXPECT_EQ(arrows, 0);
                combo->hidePopup();
                window.reset();
                // Cleared so the destructor does not touch the combo box destroyed with the
                // window.
                combo = nullptr;
            }
        }
    }
}

} // namespace combo_popup_test
