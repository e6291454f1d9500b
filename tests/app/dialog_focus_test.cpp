/*
 * Checks keyboard focus around RootView's dialog layers and screens. Each dialog gets a layer, and
 * the focus enters it. Tab and Shift+Tab stay inside the layer, and the screen behind cannot take
 * the focus. On closing, the focus returns to the widget that had it when the dialog opened, or
 * stays on the screen if that widget is gone. Presses behind the scrim land in the layer. Nested
 * dialogs hand the focus down one level at a time. The archive's delete question and the back keys
 * leaving a screen return the keys to the control that started them.
 */
#include "app/root_view.h"
#include "root_view_fixture.h"

#include "app/routes.h"
#include "data/app_db.h"
#include "l10n/l10n_context.h"
#include "platform/host_calls.h"
#include "state/idle_detector.h"
#include "support/coro.h"
#include "support/shell_scope.h"
#include "ui/admin/ad_dialog.h"
#include "ui/admin/user_dialog.h"
#include "ui/ads/house_interstitial.h"
#include "ui/archive/archive_page.h"
#include "ui/auth/auth_gate.h"
#include "ui/auth/login_page.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/dialog_card.h"
#include "ui/style/theme.h"
#include "ui/task_editor/task_editor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace wb;
using wb::test::deliverPosted;
using wb::test::DialogRun;
using wb::test::waitUntil;

namespace dialog_focus_test {

bool inside(const QWidget* area, const QWidget* w)
{
    // A null widget or area counts as outside, and the area itself counts as inside.
    return w && area && (w == area || area->isAncestorOf(w));
}

QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    // Builds the class and object name shown in failure messages, such as "QLineEdit 'x'".
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

class DialogFocusTest : public test::RootViewFixture
{
protected:
    // The login screen, shown and active, with the focus on its user-name field: the control that opens the
    // dialogs here.
    QLineEdit* startAtTheLogin()
    {
        // The scope is made without a token, so the gate shows the login screen.
        AppScope& scope = env.make();
        AppOptions options;
        options.channels = &m_channels;
        app = std::make_unique<RootView>(scope, options);
        app->resize(1000, 760);
        app->show();
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        auto* gate = qobject_cast<AuthGate*>(app->topPage());
        EXPECT_TRUE(gate && waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
        login = qobject_cast<LoginPage*>(gate->current());
        QLineEdit* opener = login->usernameField();
        opener->setFocus(Qt::TabFocusReason);
        // Focus changes are delivered through the event loop once the window is active, so the
        // focus is awaited rather than checked at once.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == opener; }));
        return opener;
    }

    // The archive over the board, signed in, holding one archived task.
    ArchivePage* openArchiveWithOneTask()
    {
        // The board and archive are unregistered and the built-in pages registered again, so the
        // real archive page is used.
        unregisterPage(RouteScreen::board);
        unregisterPage(RouteScreen::archive);
        registerBuiltInPages();
        env.answerSync();
        // This scope is signed in with a token issued by the fake auth service.
        AppScope& scope = env.make(env.auth.issueToken("alice"));
        AppOptions options;
        options.channels = &m_channels;
        app = std::make_unique<RootView>(scope, options);
        app->resize(1000, 760);
        app->show();
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        // The wait lasts until the idle detector exists and the tasks query has loaded, before the
        // task is written.
        EXPECT_TRUE(waitUntil([&] { return app->idleDetector() && scope.tasks()->hasValue(); }));
        Task t;
        t.uuid = QStringLiteral("a-1");
        t.title = QStringLiteral("Old report");
        t.createdAt = Instant::fromMillis(1'600'000'000'000);
        t.updatedAt = t.createdAt;
        // A set archivedAt makes the task archived, so it appears on the archive rather than the
        // board.
        t.archivedAt = t.createdAt;
        // The task goes straight into the database; the archive's row for it is awaited below.
        test::await(scope.db().upsertTask(t));
        app->pushNamed(QStringLiteral("/archive"));
        auto* gate = qobject_cast<AuthGate*>(app->topPage());
        EXPECT_TRUE(gate && waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
        auto* archive = gate ? qobject_cast<ArchivePage*>(gate->child()) : nullptr;
        EXPECT_TRUE(archive && waitUntil([&] { return archive->rows().size() == 1; }));
        return archive;
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    LoginPage* login = nullptr;
};

// A dialog of each kind the window shows, and how a user closes it from the keyboard.
struct DialogKind
{
    const char* name;
    // make gets the shell environment, so a dialog can use its scope or its fake timers.
    std::function<QWidget*(test::ShellScope& env)> make;
    // Makes Escape close it (a countdown that has to run out first).
    std::function<void(test::ShellScope& env)> beforeEscape;
};

std::vector<DialogKind> dialogKinds()
{
    return {
        {"dialog card",
         [](test::ShellScope&) -> QWidget* {
             auto* card = new DialogCard(WbText(QStringLiteral("Rename")), 320);
             card->body()->addWidget(new QLineEdit);
             card->body()->addWidget(new QLineEdit);
             card->addAction(WbText(QStringLiteral("Cancel")), DialogCard::ActionKind::text, QStringLiteral("no"));
             card->addAction(WbText(QStringLiteral("Save")), DialogCard::ActionKind::filled, QStringLiteral("yes"));
             return card;
         },
         {}},
        {"confirmation",
         [](test::ShellScope&) -> QWidget* {
             return new ConfirmDialog(QStringLiteral("Delete it?"), QStringLiteral("Delete"),
                                      ConfirmDialog::YesKind::danger);
         },
         {}},
        {"task editor",
         [](test::ShellScope& env) -> QWidget* { return new TaskEditor(*env.scope, std::nullopt, std::nullopt); },
         {}},
        {"user dialog",
         [](test::ShellScope& env) -> QWidget* {
             return new UserDialog(
                 *env.scope,
                 AdminUser::fromJson(
                     Json{{"id", 101}, {"email", "ann@example.test"}, {"username", "ann"}, {"is_admin", false}}));
         },
         {}},
        {"ad dialog", [](test::ShellScope& env) -> QWidget* { return new AdDialog(*env.scope, std::nullopt); }, {}},
        {"house interstitial",
         [](test::ShellScope& env) -> QWidget* {
             HouseAd ad;
             ad.id = 3;
             ad.title = QStringLiteral("Workbloom Pro");
             ad.url = QStringLiteral("https://workbloom.example");
             return new HouseInterstitial(ad, env.timers, {});
         },
         [](test::ShellScope& env) {
             // The fake timers are advanced one second per countdown second, so the interstitial's
             // countdown has run out before Escape.
             for (int i = 0; i < HouseInterstitial::kCountdownSeconds; ++i)
                 env.timers.advance(1000);
         }},
    };
}

TEST_F(DialogFocusTest, TabAndShiftTabGoRoundEachDialogAndClosingGivesTheFocusBackToItsOpener)
{
    QLineEdit* opener = startAtTheLogin();
    ASSERT_NE(opener, nullptr);
    for (const DialogKind& kind : dialogKinds()) {
        SCOPED_TRACE(kind.name);
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == opener; }));
        // Opens the dialog on the view; its answer is empty until the dialog is closed.
        DialogRun open(*app, kind.make(env));
        // Exactly one dialog layer exists while a single dialog is open.
        ASSERT_EQ(app->dialogLayers().size(), 1);
        QWidget* layer = app->dialogLayers().value(0);
        ASSERT_TRUE(waitUntil([&] { return inside(layer, focused()); })) << describe(focused()).toStdString();

        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
            QSet<QWidget*> visited;
            // More presses than any of these dialogs has controls: the ring is walked round at least once.
            for (int i = 0; i < 40; ++i) {
                // Each press goes to the widget that has the focus now, as a real keyboard would.
                QTest::keyClick(focused(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                ASSERT_TRUE(inside(layer, focused()))
                    << "press " << i + 1 << " took the focus to " << describe(focused()).toStdString();
                visited.insert(focused());
            }
            // At least two distinct widgets must have had the focus in each direction, or Tab was
            // stuck on one.
            EXPECT_GE(visited.size(), 2) << "Tab never moved inside the dialog";
        }

        // Work of the screen behind that focuses one of its fields does not take the keys from the dialog.
        QWidget* before = focused();
        login->passwordField()->setFocus(Qt::OtherFocusReason);
        // The focus request from behind must be ignored, and the focus stays where it was in the
        // dialog.
        EXPECT_EQ(focused(), before) << describe(focused()).toStdString();

        if (kind.beforeEscape)
            kind.beforeEscape(env);
        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_TRUE(open.answer.has_value()) << "Escape left the dialog open";
        // Closing hands the focus back to the login field that had it when the dialog opened.
        EXPECT_EQ(focused(), opener) << describe(focused()).toStdString();
        // Posted events, such as the closed dialog's deletion, are delivered before the next kind
        // opens.
        deliverPosted();
    }
}

TEST_F(DialogFocusTest, APressBehindTheScrimReachesNothingThere)
{
    QLineEdit* opener = startAtTheLogin();
    ASSERT_NE(opener, nullptr);
    auto* question = new ConfirmDialog(QStringLiteral("Delete it?"), QStringLiteral("Delete"));
    // With this property off, presses on the scrim must leave the question unanswered, as checked
    // after the clicks.
    question->setProperty("dismissible", false);
    DialogRun open(*app, question);
    QWidget* layer = app->dialogLayers().value(0);
    ASSERT_NE(layer, nullptr);
    // Whatever lies in view behind the scrim, a press there reaches the scrim, not the screen.
    for (const QPoint at : {QPoint(5, 5), QPoint(app->width() / 2, 40), QPoint(app->width() - 5, app->height() - 5)}) {
        QWidget* hit = app->childAt(at);
        ASSERT_TRUE(inside(layer, hit)) << describe(hit).toStdString();
        // The point is mapped into the hit widget's own coordinates, so the click lands exactly
        // where childAt found it.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(app.get(), at));
    }
    EXPECT_TRUE(inside(layer, focused())) << describe(focused()).toStdString();
    EXPECT_NE(focused(), opener);
    EXPECT_FALSE(open.answer.has_value());
    QTest::mouseClick(question->yesButton(), Qt::LeftButton);
    ASSERT_TRUE(open.answer.has_value());
}

TEST_F(DialogFocusTest, NestedDialogsHandTheFocusDownAndAGoneOpenerLeavesItOnItsScreen)
{
    QLineEdit* opener = startAtTheLogin();
    ASSERT_NE(opener, nullptr);
    auto* lower = new DialogCard(WbText(QStringLiteral("Lower")), 320);
    QPushButton* ask =
        lower->addAction(WbText(QStringLiteral("Ask")), DialogCard::ActionKind::text, QStringLiteral("ask"));
    DialogRun first(*app, lower);
    // Giving the lower dialog's button the focus makes it the opener of the upper dialog.
    ask->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return focused() == ask; }));
    DialogRun second(*app, new ConfirmDialog(QStringLiteral("Sure?"), QStringLiteral("Yes")));
    ASSERT_EQ(app->dialogLayers().size(), 2);
    QWidget* upper = app->dialogLayers().value(1);
    ASSERT_TRUE(waitUntil([&] { return inside(upper, focused()); }));
    // Nothing of the lower dialog is reached from the upper one.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_TRUE(inside(upper, focused())) << describe(focused()).toStdString();
    }
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(second.answer.has_value());
    EXPECT_FALSE(first.answer.has_value());
    // Closing the upper dialog returns the focus to the button in the lower one, not to the login
    // field.
    EXPECT_EQ(focused(), ask);

    // The control that opened the lower dialog goes while it is open (its row was deleted).
    delete opener;
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(first.answer.has_value());
    QWidget* screen = app->topPage();
    EXPECT_TRUE(inside(screen, focused())) << describe(focused()).toStdString();
    EXPECT_TRUE(focused() && focused()->isVisible());
}

TEST_F(DialogFocusTest, AControlOfTheDialogThatGoesLeavesTheKeysOnTheDialog)
{
    QLineEdit* opener = startAtTheLogin();
    ASSERT_NE(opener, nullptr);
    auto* card = new DialogCard(WbText(QStringLiteral("Swap")), 320);
    auto* field = new QLineEdit;
    card->body()->addWidget(field);
    card->addAction(WbText(QStringLiteral("Close")), DialogCard::ActionKind::text, QStringLiteral("close"));
    DialogRun open(*app, card);
    QWidget* layer = app->dialogLayers().value(0);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return focused() == field; }));
    // The content is swapped under the focus.
    delete field;
    ASSERT_TRUE(waitUntil([&] { return inside(layer, focused()); })) << describe(focused()).toStdString();
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(open.answer.has_value()) << "Escape must still close the dialog";
    EXPECT_EQ(focused(), opener);
}

QPushButton* deleteButtonOf(ArchiveRow* row)
{
    // The delete button is found by its object name; a null row gives null.
    return row ? row->findChild<QPushButton*>(QStringLiteral("archiveDelete")) : nullptr;
}

TEST_F(DialogFocusTest, TheArchivesQuestionKeepsTheKeysAndEscapeGivesThemBackToDelete)
{
    ArchivePage* archive = openArchiveWithOneTask();
    ASSERT_NE(archive, nullptr);
    // Guards the archive page, so its destruction by a key press shows as a null pointer.
    QPointer<ArchivePage> alive(archive);
    // Escape cancels the question. In the other round, Space after five Tabs answers it. Both
    // rounds leave the row in place, as the final part needs.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Tab five times, then Space");
        ASSERT_EQ(archive->rows().size(), 1);
        QPushButton* remove = deleteButtonOf(archive->rows().value(0));
        ASSERT_NE(remove, nullptr);
        remove->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == remove; }));
        // Space on the focused delete button opens the question, and that button becomes its
        // opener.
        QTest::keyClick(remove, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return app->dialogLayers().size() == 1; }));
        QWidget* layer = app->dialogLayers().value(0);
        ASSERT_TRUE(waitUntil([&] { return inside(layer, focused()); }));
        if (escape) {
            QTest::keyClick(focused(), Qt::Key_Escape);
            ASSERT_TRUE(app->dialogLayers().isEmpty());
            EXPECT_EQ(focused(), remove) << describe(focused()).toStdString();
            continue;
        }
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            ASSERT_TRUE(inside(layer, focused())) << describe(focused()).toStdString();
        }
        QTest::keyClick(focused(), Qt::Key_Space);
        deliverPosted();
        // The page must survive the answer: none of the key presses may leave the archive.
        ASSERT_TRUE(alive);
        EXPECT_EQ(app->routeDepth(), 2) << "the archive was left";
        EXPECT_TRUE(app->dialogLayers().isEmpty()) << "Space answers the question";
    }
    // Yes: the row goes, and the keys rest on the archive, never nowhere and never on its way back.
    QPushButton* remove = deleteButtonOf(archive->rows().value(0));
    ASSERT_NE(remove, nullptr);
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return app->dialogLayers().size() == 1; }));
    auto* question = app->dialogLayers().value(0)->findChild<ConfirmDialog*>();
    ASSERT_NE(question, nullptr);
    // The yes button is focused directly, so Space answers the question with yes.
    question->yesButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(question->yesButton(), Qt::Key_Space);
    // The wait lasts until the delete has gone through and the row is gone.
    ASSERT_TRUE(waitUntil([&] { return archive->rows().isEmpty(); }));
    deliverPosted();
    EXPECT_TRUE(inside(archive, focused())) << describe(focused()).toStdString();
    // The focus must not rest on the back button, where a stray key press could leave the archive.
    EXPECT_NE(focused(), archive->backButton());
}

TEST_F(DialogFocusTest, LeavingAScreenGivesTheKeysBackToTheControlThatOpenedIt)
{
    QLineEdit* field = startAtTheLogin();
    ASSERT_NE(field, nullptr);
    auto* forgot = login->findChild<QPushButton*>(QStringLiteral("forgot"));
    ASSERT_NE(forgot, nullptr);
    // Each round leaves the pushed screen with a different back key: Escape, then Alt+Left.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Alt+Left");
        forgot->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == forgot; }));
        // Space on the forgot button pushes the link-request screen as a second route.
        QTest::keyClick(forgot, Qt::Key_Space);
        ASSERT_EQ(app->routeDepth(), 2);
        QWidget* screen = app->topPage();
        ASSERT_TRUE(waitUntil([&] { return inside(screen, focused()); })) << describe(focused()).toStdString();
        QTest::keyClick(focused(), key, modifiers);
        ASSERT_EQ(app->routeDepth(), 1);
        // Leaving the screen gives the focus back to the button that opened it.
        EXPECT_EQ(focused(), forgot) << describe(focused()).toStdString();
        deliverPosted();
    }
}

} // namespace dialog_focus_test
