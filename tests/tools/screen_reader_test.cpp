// Every screen and dialog the snapshot tool builds, read as a screen reader reads it: each control a user can
// reach by keyboard or pointer has a name, in the language in force, and each in-window dialog is announced as
// a dialog by its title.

#include "controls_snapshots.h"
#include "snapshot_registry.h"

#include "l10n/l10n_context.h"
#include "support/widget_fixture.h"
#include "ui/ads/house_interstitial.h"
#include "ui/controls/accessible_role.h"
#include "ui/controls/button_keys.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/dialog_card.h"
#include "ui/task_editor/task_editor.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include <memory>
#include <set>
#include <string>

using namespace wb;

namespace screen_reader_test {

const std::vector<snapshot::Entry>& entries()
{
    static const bool registered = [] {
        snapshot::registerControlSnapshots();
        return true;
    }();
    (void)registered;
    return snapshot::registry();
}

std::vector<std::string> entryNames()
{
    std::vector<std::string> out;
    for (const snapshot::Entry& e : entries())
        out.push_back(e.name.toStdString());
    return out;
}

// Whether a user can reach the widget: it takes the focus, or a press (a button, or anything that shows the
// hand over it).
bool reachable(const QWidget* w)
{
    // A plain scroll area is a frame around controls, not one itself; its parts are looked at one by one. One
    // that Tab stops at is a stop like any other, and a screen reader announces it by its name.
    if (qobject_cast<const QScrollArea*>(w))
        return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    // The inner editor of a compound field (a spin box's, an editable drop-down's) is read through the field.
    if (const QWidget* parent = w->parentWidget(); parent && parent->focusProxy() == w)
        return false;
    if (w->focusPolicy() != Qt::NoFocus && w->isEnabled())
        return true;
    if (qobject_cast<const QAbstractButton*>(w))
        return true;
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

QString describe(const QWidget* w)
{
    QStringList path;
    for (const QWidget* p = w; p; p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()) +
                     (p->objectName().isEmpty() ? QString() : QLatin1Char('#') + p->objectName()));
    return path.join(QStringLiteral(" > "));
}

bool isInWindowDialog(const QWidget* w)
{
    return qobject_cast<const DialogCard*>(w) || qobject_cast<const ConfirmDialog*>(w) ||
           qobject_cast<const TaskEditor*>(w) || qobject_cast<const HouseInterstitial*>(w);
}

class ScreenReaderTest : public test::WidgetTest, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        installButtonKeys(*QCoreApplication::instance());
        installAccessibleReadings();
    }

    // Reads every shown widget under the screen's windows; `language` only labels the failures.
    void readAll(const char* language)
    {
        SCOPED_TRACE(language);
        int controls = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible() || m_before.count(w))
                continue;
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(w);
            if (isInWindowDialog(w)) {
                ASSERT_NE(read, nullptr) << describe(w).toStdString();
                EXPECT_EQ(read->role(), QAccessible::Dialog) << describe(w).toStdString();
                EXPECT_FALSE(read->text(QAccessible::Name).trimmed().isEmpty()) << describe(w).toStdString();
                if (auto* card = qobject_cast<DialogCard*>(w)) {
                    EXPECT_EQ(read->text(QAccessible::Name), card->titleLabel()->text());
                }
            }
            if (!reachable(w))
                continue;
            ++controls;
            ASSERT_NE(read, nullptr) << describe(w).toStdString();
            EXPECT_FALSE(read->text(QAccessible::Name).trimmed().isEmpty())
                << describe(w).toStdString() << " (role " << read->role() << ")";
            // An icon says nothing: its button is named by its tooltip, in the language in force.
            if (auto* icon = qobject_cast<WbIconButton*>(w)) {
                EXPECT_EQ(read->text(QAccessible::Name), icon->toolTip()) << describe(w).toStdString();
            }
        }
        (void)controls;
    }

    std::set<QWidget*> m_before;
};

TEST_P(ScreenReaderTest, EveryReachableControlIsNamedAndEveryDialogIsReadAsOne)
{
    const snapshot::Entry* entry = nullptr;
    for (const snapshot::Entry& e : entries()) {
        if (e.name.toStdString() == GetParam())
            entry = &e;
    }
    ASSERT_NE(entry, nullptr);
    for (QWidget* w : QApplication::allWidgets())
        m_before.insert(w);
    std::unique_ptr<QWidget> widget(entry->build());
    ASSERT_NE(widget, nullptr);
    // The entry's own rendering brings the screen to what it shows (its answers arrived, its pop-ups open).
    if (entry->render) {
        (void)entry->render(widget.get());
    } else {
        widget->adjustSize();
        showAndWait(*widget);
    }
    deliverPosted();
    readAll("ru");
    // The names follow a language switch (the screens rebuild their texts on the switch).
    setLanguage("en");
    deliverPosted();
    readAll("en");
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string out;
    for (char c : info.param)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(SnapshotEntries, ScreenReaderTest, ::testing::ValuesIn(entryNames()), testName);

} // namespace screen_reader_test
