/*
 * Exercises RootView as a whole over the fixture's scope. It covers signing in and out and what
 * starts and stops with that, dialogs and the answers their awaiting coroutines get, snack
 * messages, run-time language and theme, the named route stack with its way-back controls, and
 * where keyboard focus lands. start() builds a scope for an optional stored token and an initial
 * route, then shows the view. Most tests wait on signedInAndRunning() because the detector, idle
 * host and sync engine come up asynchronously after the session is restored. Page registration is
 * shared across tests, so tests needing the real board, archive or settings unregister them and
 * call registerBuiltInPages() first.
 */
#include "app/root_view.h"
#include "root_view_fixture.h"

#include "app/routes.h"
#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "l10n/toolkit_translations.h"
#include "platform/host_calls.h"
#include "state/auth_notifier.h"
#include "state/idle_detector.h"
#include "state/prefs.h"
#include "support/coro.h"
#include "support/shell_scope.h"
#include "ui/auth/auth_gate.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/auth/login_page.h"
#include "app/idle_warning_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "ui/ads/house_interstitial.h"
#include "ui/archive/archive_page.h"
#include "ui/settings/settings_page.h"
#include "ui/task_editor/task_editor.h"
#include "ui/kit/back_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::deliverPosted;
using wb::test::DialogRun;
using wb::test::spin;
using wb::test::waitUntil;

namespace root_view_test {

class RootViewTest : public test::RootViewFixture
{
protected:
    // An empty token means no stored session, so the gate shows the sign-in screen. The view is
    // given the fixture's idle channel, which always answers no idle time.
    RootView& start(const std::string& token = {}, QString route = QStringLiteral("/"))
    {
        AppScope& scope = env.make(token);
        AppOptions options;
        options.channels = &m_channels;
        options.initialRoute = std::move(route);
        app = std::make_unique<RootView>(scope, options);
        app->resize(1000, 700);
        app->show();
        return *app;
    }

    // All three exist only once a signed-in session is set up, so this is the usual wait after
    // starting with a token.
    bool signedInAndRunning() const
    {
        return app->idleDetector() && app->idleHost() && env.scope->syncEngine().started();
    }

    // Counts the requests the fake service saw that upload the account's locale.
    std::size_t localeUploads() const { return env.service.requestsTo("PATCH", "/auth/me").size(); }
};

// The OK button closes its dialog with 7 through closeDialog, which is handed the button rather
// than the card, so the view finds the dialog from a widget inside it. The lambda keeps a
// reference to the view, which must outlive the card. The optional out-parameters hand the tests
// the button and the field.
QWidget* dialogCard(RootView& app, QPushButton** okButton = nullptr, QLineEdit** field = nullptr)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("card"));
    card->setFixedSize(320, 200);
    auto* column = new QVBoxLayout(card);
    auto* edit = new QLineEdit;
    column->addWidget(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    column->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, ok, [&app, ok] { app.closeDialog(ok, 7); });
    if (okButton)
        *okButton = ok;
    if (field)
        *field = edit;
    return card;
}

TEST_F(RootViewTest, TheThemeIsAppliedAtStartEvenWhenItIsTheDefaultLight)
{
    // Clearing the sheet first shows that a non-empty sheet afterwards came from the view's start,
    // even though light is the default brightness.
    qApp->setStyleSheet(QString());
    start();
    EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "stock widgets would keep the platform look";
}

TEST_F(RootViewTest, SignInStartsSyncAndOneDetectorAndSignOutDisposesBoth)
{
    // Straight after start the session is not yet restored, so there is no detector. The first
    // detector is kept to prove later that the locale change does not replace it.
    RootView& view = start(env.auth.issueToken("alice"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Workbloom"));
    EXPECT_EQ(view.idleDetector(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    IdleDetector* first = view.idleDetector();
    // The idle warning wraps the whole stack of screens and dialogs.
    EXPECT_TRUE(
        view.idleHost()->content()->isAncestorOf(view.findChild<QStackedWidget*>(QStringLiteral("routeStack"))));

    // The account says "en", the machine "ru": one upload, after which the states agree.
    ASSERT_TRUE(waitUntil([&] { return env.scope->auth().value().locale == QStringLiteral("ru"); }));
    ASSERT_TRUE(waitUntil([&] { return localeUploads() >= 1u; }));
    // A second upload would be asked for as the state changed: whatever was asked has been handed on by now.
    deliverPosted();
    // deliverPosted ran whatever the first upload posted, so a second upload requested by the
    // changed state would now appear in this count.
    EXPECT_EQ(localeUploads(), 1u);
    // That change kept the user signed in: the same detector, no second start.
    EXPECT_EQ(view.idleDetector(), first);

    // The QPointer becomes null when the host is deleted. Signing out must delete it, drop the
    // detector and stop sync, while the route stack itself stays.
    QPointer<IdleWarningHost> host = view.idleHost();
    await(env.scope->auth().logout());
    EXPECT_EQ(view.idleDetector(), nullptr);
    EXPECT_TRUE(host.isNull());
    EXPECT_FALSE(env.scope->syncEngine().started());
    EXPECT_NE(view.findChild<QStackedWidget*>(QStringLiteral("routeStack")), nullptr);

    auto signingIn = env.scope->auth().login(QStringLiteral("alice"), QStringLiteral("wonderland"));
    // A nullopt answer goes with a successful sign-in here, after which everything starts again.
    EXPECT_EQ(await(std::move(signingIn)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
}

// Two created tasks leave two queued operations that the service never takes, so logging out first
// asks in a dialog whose text names the count of 2.
TEST_F(RootViewTest, SignOutOverChangesTheServerDidNotTakeAsksInTheWindowWithTheCount)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    // This service answers no synchronisation, so nothing queued can leave.
    await(env.scope->store().createTask({.title = QStringLiteral("Unsent")}));
    await(env.scope->store().createTask({.title = QStringLiteral("Also unsent")}));
    // Looks for the question in the top dialog layer, or yields null while no layer is open.
    auto shownQuestion = [&]() -> ConfirmDialog* {
        const QList<QWidget*> layers = view.dialogLayers();
        return layers.isEmpty() ? nullptr : layers.back()->findChild<ConfirmDialog*>();
    };
    const QString expected =
        L10nContext::instance().t(QStringLiteral("sync.unsentSignOut"), {{QStringLiteral("count"), 2}});

    auto declining = env.scope->auth().logout();
    ASSERT_TRUE(waitUntil([&] { return shownQuestion() != nullptr; }));
    EXPECT_EQ(shownQuestion()->question(), expected);
    // Escape declines the question. logout then yields false, the session and both queued
    // operations stay, and the dialog layer is gone.
    QTest::keyClick(shownQuestion(), Qt::Key_Escape);
    EXPECT_FALSE(await(std::move(declining)));
    EXPECT_TRUE(env.scope->auth().value().loggedIn);
    EXPECT_TRUE(view.dialogLayers().isEmpty());
    EXPECT_EQ(await(env.scope->db().allOps()).size(), 2u);

    auto accepting = env.scope->auth().logout();
    ASSERT_TRUE(waitUntil([&] { return shownQuestion() != nullptr; }));
    EXPECT_EQ(shownQuestion()->question(), expected);
    // Accepting lets the sign-out go ahead even though the operations were never sent.
    QTest::mouseClick(shownQuestion()->yesButton(), Qt::LeftButton);
    EXPECT_TRUE(await(std::move(accepting)));
    EXPECT_FALSE(env.scope->auth().value().loggedIn);
}

TEST_F(RootViewTest, OfflineSessionRunsButUploadsNoLanguage)
{
    // With the auth service unreachable, the stored token still opens a session under the username
    // offline. After the service is reachable again, a language change in that session must still
    // send no locale upload.
    env.auth.setUnreachable(true);
    RootView& view = start("whatever");
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    EXPECT_EQ(env.scope->auth().value().username, QStringLiteral("offline"));
    env.auth.setUnreachable(false);
    env.scope->prefs().setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return env.scope->prefs().value().language == QStringLiteral("en"); }));
    deliverPosted();
    EXPECT_EQ(localeUploads(), 0u);
    (void)view;
}

// The detector's active task follows the store: none after creating, the started task after
// startTimer, and none again after stopping.
TEST_F(RootViewTest, DetectorFollowsTheFirstTaskInProgress)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    Store& store = env.scope->store();
    auto creating = store.createTask({QStringLiteral("Logo")});
    const Task logo = await(std::move(creating));
    EXPECT_FALSE(view.idleDetector()->activeTask().has_value());

    auto starting = store.startTimer(logo);
    await(std::move(starting));
    ASSERT_TRUE(waitUntil([&] {
        const auto& active = view.idleDetector()->activeTask();
        return active && active->uuid == logo.uuid;
    }));
    auto stopping = store.stopTimer(view.idleDetector()->activeTask().value());
    await(std::move(stopping));
    ASSERT_TRUE(waitUntil([&] { return !view.idleDetector()->activeTask().has_value(); }));
}

// The task editor focuses its title when shown. The dialog layer must not take that focus away
// afterwards, hence a wait rather than a single check.
TEST_F(RootViewTest, ADialogKeepsTheFocusItsCardGaveOnShowing)
{
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* editor = new TaskEditor(*env.scope, std::nullopt, std::nullopt);
    DialogRun running(view, editor);
    auto* title = editor->findChild<QLineEdit*>(QStringLiteral("taskEditorTitle"));
    EXPECT_TRUE(waitUntil([&] { return view.window()->focusWidget() == title; }))
        << "typing right after opening must reach the title";
    view.closeDialog(editor);
}

TEST_F(RootViewTest, DialogsAnswerWhatClosedThemAndNothingOnScrimOrEscape)
{
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QPushButton* ok = nullptr;
    DialogRun byButton(view, dialogCard(view, &ok));
    ASSERT_EQ(view.dialogLayers().size(), 1);
    EXPECT_FALSE(byButton.answer.has_value());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The answer is checked right after the click, so closing the dialog resumes the awaiting
    // coroutine before the click returns.
    ASSERT_TRUE(byButton.answer.has_value());
    EXPECT_EQ(byButton.answer->toInt(), 7);
    EXPECT_TRUE(view.dialogLayers().isEmpty());

    DialogRun byScrim(view, dialogCard(view));
    // value(0) gives null rather than failing when no layer exists.
    QWidget* layer = view.dialogLayers().value(0);
    ASSERT_NE(layer, nullptr);
    // A press on the card itself keeps the dialog open; one beside it dismisses.
    QTest::mouseClick(layer, Qt::LeftButton, {},
                      layer->findChild<QWidget*>(QStringLiteral("card"))->geometry().center());
    EXPECT_FALSE(byScrim.answer.has_value());
    // (5, 5) lies on the scrim beside the fixed-size card. Dismissal answers an invalid QVariant,
    // which differs from having no answer at all.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(byScrim.answer.has_value());
    EXPECT_FALSE(byScrim.answer->isValid());

    QLineEdit* field = nullptr;
    DialogRun byEscape(view, dialogCard(view, nullptr, &field));
    field->setFocus();
    // Escape in a field inside the card dismisses too, again with an invalid answer.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(byEscape.answer.has_value());
    EXPECT_FALSE(byEscape.answer->isValid());

    // Two at once: the newer is on top and closes first.
    DialogRun lower(view, dialogCard(view));
    DialogRun upper(view, dialogCard(view));
    ASSERT_EQ(view.dialogLayers().size(), 2);
    // Escape reaches the top layer only. The lower dialog stays open until it is closed with its
    // own value.
    QTest::keyClick(view.dialogLayers().last(), Qt::Key_Escape);
    EXPECT_TRUE(upper.answer.has_value());
    EXPECT_FALSE(lower.answer.has_value());
    view.closeDialog(view.dialogLayers().value(0)->findChild<QWidget*>(QStringLiteral("card")), QStringLiteral("x"));
    ASSERT_TRUE(lower.answer.has_value());
    EXPECT_EQ(lower.answer->toString(), QStringLiteral("x"));
}

TEST_F(RootViewTest, ADialogThatIsNotDismissibleClosesOnlyThroughItsOwnControls)
{
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QPushButton* ok = nullptr;
    QLineEdit* field = nullptr;
    QWidget* card = dialogCard(view, &ok, &field);
    // With dismissible false on the card, neither a scrim press nor Escape closes it, whether
    // Escape is sent to the layer or to the field inside.
    card->setProperty("dismissible", false);
    DialogRun open(view, card);
    QWidget* layer = view.dialogLayers().value(0);
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(layer, Qt::Key_Escape);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(open.answer.has_value());
    EXPECT_EQ(view.dialogLayers().size(), 1);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_EQ(open.answer->toInt(), 7);
}

TEST_F(RootViewTest, TheFullScreenAdStaysOpenOnTheScrimAndEscapeUntilItsCountdownEnds)
{
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    HouseAd ad;
    ad.id = 3;
    ad.title = QStringLiteral("Workbloom Pro");
    ad.url = QStringLiteral("https://workbloom.example");
    // The ad counts down on the fixture's fake timers, so only env.timers.advance moves its
    // countdown.
    auto* dialog = new HouseInterstitial(ad, env.timers, {});
    DialogRun open(view, dialog);
    QWidget* layer = view.dialogLayers().value(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return dialog->isAncestorOf(view.window()->focusWidget()) || view.window()->focusWidget() == dialog;
    })) << "the keyboard goes to the ad, so Escape reaches it";
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(view.window()->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(open.answer.has_value());
    // One 1000 ms advance per second of the countdown. After the last one Escape closes the ad,
    // while a scrim press still does not.
    for (int i = 0; i < HouseInterstitial::kCountdownSeconds; ++i)
        env.timers.advance(1000);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(open.answer.has_value()) << "a press beside it never closes it";
    QTest::keyClick(view.window()->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_TRUE(view.dialogLayers().isEmpty());
}

TEST_F(RootViewTest, ADialogStillOpenWhenTheViewGoesAnswersNothingOnceItIsGone)
{
    RootView& view = start();
    DialogRun open(view, dialogCard(view));
    // Destroying the view leaves the dialog's coroutine pending. Its answer arrives later through
    // the event loop that waitUntil runs, and it is an invalid QVariant.
    app.reset();
    EXPECT_FALSE(open.answer.has_value());
    ASSERT_TRUE(waitUntil([&] { return open.answer.has_value(); }));
    EXPECT_FALSE(open.answer->isValid());
}

TEST_F(RootViewTest, IdleWarningLiesAboveAnOpenDialog)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    DialogRun open(view, dialogCard(view));
    ASSERT_EQ(view.dialogLayers().size(), 1);
    // The dialog layer lives inside the idle host's content, so an idle overlay over that content
    // covers open dialogs too.
    EXPECT_TRUE(view.idleHost()->content()->isAncestorOf(view.dialogLayers().first()));
    view.closeDialog(view.dialogLayers().first()->findChild<QWidget*>(QStringLiteral("card")));
    EXPECT_TRUE(open.answer.has_value());
}

TEST_F(RootViewTest, ASignInWithoutAKeyStoreSaysOnceThatItLastsForThisRun)
{
    RootView& view = start();
    ASSERT_TRUE(waitUntil([&] { return env.scope->auth().value().ready; }));
    const QString text = L10nContext::instance().t(QStringLiteral("auth.sessionForThisRun"));
    // With key-store writes failing, the sign-in still succeeds but keeps the session in memory
    // only. The snack bar says so once and hides again after kSnackMs.
    env.keys->failWrites = true;
    EXPECT_EQ(await(env.scope->auth().login(QStringLiteral("alice"), QStringLiteral("wonderland"))), std::nullopt);
    EXPECT_TRUE(env.scope->auth().sessionKeptInMemoryOnly());
    ASSERT_TRUE(view.snackBar()->isVisible());
    EXPECT_EQ(view.snackBar()->text(), text);
    env.timers.advance(RootView::kSnackMs);
    EXPECT_FALSE(view.snackBar()->isVisible());

    // A sign-in that the key store keeps says nothing.
    await(env.scope->auth().logout());
    env.keys->failWrites = false;
    EXPECT_EQ(await(env.scope->auth().login(QStringLiteral("alice"), QStringLiteral("wonderland"))), std::nullopt);
    // Whatever the sign-in posted is delivered before checking that no message appeared.
    deliverPosted();
    EXPECT_FALSE(view.snackBar()->isVisible());
}

TEST_F(RootViewTest, MessagesShowOneAfterAnotherAndHideByThemselves)
{
    // Messages queue. The second waits until the first has shown for exactly kSnackMs, checked one
    // millisecond before and at that boundary, and it then hides after its own kSnackMs.
    RootView& view = start();
    view.showSnack(QStringLiteral("one"));
    view.showSnack(QStringLiteral("two"));
    EXPECT_TRUE(view.snackBar()->isVisible());
    EXPECT_EQ(view.snackBar()->text(), QStringLiteral("one"));
    env.timers.advance(RootView::kSnackMs - 1);
    EXPECT_EQ(view.snackBar()->text(), QStringLiteral("one"));
    env.timers.advance(1);
    EXPECT_EQ(view.snackBar()->text(), QStringLiteral("two"));
    EXPECT_TRUE(view.snackBar()->isVisible());
    env.timers.advance(RootView::kSnackMs);
    EXPECT_FALSE(view.snackBar()->isVisible());
}

TEST_F(RootViewTest, PreferencesSwitchLanguageAndThemeAtRunTime)
{
    start();
    PrefsNotifier& prefs = env.scope->prefs();
    // Language and theme follow the preferences at once, without a wait. The system mode resolves
    // to light in this environment.
    EXPECT_EQ(L10nContext::instance().language(), QStringLiteral("ru"));
    prefs.setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(L10nContext::instance().language(), QStringLiteral("ja"));
    prefs.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(currentBrightness(), Brightness::dark);
    prefs.setThemeMode(ThemeMode::system);
    EXPECT_EQ(currentBrightness(), Brightness::light);
}

TEST_F(RootViewTest, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // Both catalogues are needed for the switches below, so the test skips rather than fails where
    // Qt's translations are missing.
    for (const char* catalogue : {"qtbase_ru.qm", "qtbase_fr.qm"}) {
        if (!QFile::exists(ToolkitTranslations::defaultFolder() + QLatin1Char('/') + QLatin1String(catalogue)))
            GTEST_SKIP() << "Qt's translations are not installed here (" << catalogue << ")";
    }
    RootView& root = start();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    DialogRun run(root, buttons);
    ASSERT_TRUE(waitUntil([&] { return buttons->isVisible(); }));
    // The & mnemonic marker is removed so the comparison ignores which letter is underlined.
    const auto cancelText = [&] { return buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')); };
    // A Qt context with no widget on screen shows that the catalogue is installed for the whole
    // application, not just for the dialog.
    const auto printTitle = [] { return QCoreApplication::translate("QPrintDialog", "Print"); };

    EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
    EXPECT_EQ(printTitle(), QStringLiteral("Печать"));
    PrefsNotifier& prefs = env.scope->prefs();
    prefs.setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return cancelText() == QStringLiteral("Cancel"); })) << cancelText().toStdString();
    EXPECT_EQ(printTitle(), QStringLiteral("Print"));
    prefs.setLanguage(QStringLiteral("fr"));
    ASSERT_TRUE(waitUntil([&] { return cancelText() == QStringLiteral("Annuler"); })) << cancelText().toStdString();
    EXPECT_EQ(printTitle(), QStringLiteral("Imprimer"));
    prefs.setLanguage(QStringLiteral("ru"));
    ASSERT_TRUE(waitUntil([&] { return cancelText() == QStringLiteral("Отмена"); })) << cancelText().toStdString();

    root.closeDialog(buttons);
    app.reset();
    // With the view destroyed, the Qt catalogue it installed is gone, so the print title falls
    // back to the untranslated text.
    EXPECT_EQ(printTitle(), QStringLiteral("Print")) << "the catalogue leaves with the view";
}

TEST_F(RootViewTest, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The sign-in screen's "forgot password" link, a text button like every link of the sign-in screens.
    QPushButton* forgot = nullptr;
    // The link is looked up until it is both present and visible, since the gate shows the sign-in
    // screen asynchronously.
    ASSERT_TRUE(waitUntil([&] {
        forgot = view.findChild<QPushButton*>(QStringLiteral("forgot"));
        return forgot && forgot->isVisible();
    }));
    forgot->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return forgot->hasFocus(); }));
    const int depth = view.routeDepth();
    // Return on the focused link must act as a press, pushing the forgot-password route one level
    // deeper.
    QTest::keyClick(forgot, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return view.routeDepth() == depth + 1; }));
    EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/forgot-password"));
}

TEST_F(RootViewTest, RouteStackPushesAndPopsNamedScreens)
{
    // An initial route outside the gate opens without signing in; pushing /settings then adds a
    // gated screen.
    RootView& view = start({}, QStringLiteral("/report/abc"));
    EXPECT_EQ(Shell::current(), &view);
    ASSERT_EQ(view.routeDepth(), 1);
    EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/report/abc"));
    // The public report is not behind the gate.
    EXPECT_EQ(qobject_cast<AuthGate*>(view.topPage()), nullptr);

    view.pushNamed(QStringLiteral("/settings"));
    ASSERT_EQ(view.routeDepth(), 2);
    EXPECT_NE(qobject_cast<AuthGate*>(view.topPage()), nullptr);
    EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/settings"));
    QPointer<QWidget> settings = view.topPage();
    view.pop();
    EXPECT_EQ(view.routeDepth(), 1);
    EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/report/abc"));
    // Deleted later (its own button may have asked to leave); the test's loop runs deferred deletions itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());
    // Popping the last screen is ignored, so the depth stays at 1.
    view.pop();
    EXPECT_EQ(view.routeDepth(), 1);
}

TEST_F(RootViewTest, LoginOverTheBoardGivesWayToTheBoardAfterSignIn)
{
    // Registration is process-wide: this label page replaces the board for every view until it is
    // unregistered at the end of the test.
    registerPage(RouteScreen::board, [](AppScope&) {
        auto* board = new QLabel(QStringLiteral("board"));
        board->setObjectName(QStringLiteral("boardMarker"));
        return board;
    });
    RootView& view = start();
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    auto* login = qobject_cast<LoginPage*>(gate->current());
    QTest::keyClicks(login->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("wonderland"));
    // Signing in through the form makes the gate switch from the login to its child, the
    // registered board page.
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    EXPECT_EQ(gate->child()->objectName(), QStringLiteral("boardMarker"));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    unregisterPage(RouteScreen::board);
}

// The key or control that leaves a screen, sent where the window's keys go now.
void leaveBy(RootView& view, const char* how, QWidget* screen)
{
    // Keys go to the view's focus widget, or to the view itself when nothing in it has focus.
    QWidget* keys = view.focusWidget() ? view.focusWidget() : &view;
    // Any word other than Escape or Alt+Left means the screen's own BackButton, clicked with the
    // mouse.
    if (std::string(how) == "Escape")
        QTest::keyClick(keys, Qt::Key_Escape);
    else if (std::string(how) == "Alt+Left")
        QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
    else
        QTest::mouseClick(screen->findChild<BackButton*>(), Qt::LeftButton);
}

// Settings is unregistered so its route opens the generic screen. Each of the three routes is left
// in each of the three ways, and each time the depth returns to 1 with the very same board object
// on top.
TEST_F(RootViewTest, TheArchiveAndEveryPlaceholderLeadBackToTheBoard)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    QWidget* board = view.topPage();
    unregisterPage(RouteScreen::settings);
    for (const char* route : {"/archive", "/settings", "/survey"}) {
        for (const char* how : {"back control", "Escape", "Alt+Left"}) {
            SCOPED_TRACE(std::string(route) + " by " + how);
            view.pushNamed(QString::fromLatin1(route));
            ASSERT_EQ(view.routeDepth(), 2);
            QWidget* page = view.topPage();
            QWidget* screen = page;
            // A gated route shows its screen as the gate's child once the session is confirmed.
            if (auto* gate = qobject_cast<AuthGate*>(page)) {
                ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
                screen = gate->child();
            }
            if (std::string(route) == "/archive") {
                ASSERT_NE(qobject_cast<ArchivePage*>(screen), nullptr);
            }
            auto* back = screen->findChild<BackButton*>();
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(back->isVisible());
            EXPECT_EQ(back->text(), L10nContext::instance().t(QStringLiteral("nav.board")));
            EXPECT_EQ(back->labelKey(), QStringLiteral("nav.board"));
            leaveBy(view, how, screen);
            EXPECT_EQ(view.routeDepth(), 1);
            EXPECT_EQ(view.topPage(), board);
            // Popped screens are deleted later; flushing the deletions here removes them before
            // the next round searches for children.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Nothing beneath the board: the keys leave nothing.
    QTest::keyClick(&view, Qt::Key_Escape);
    // With only the board left, Escape on the view leaves the depth at 1.
    EXPECT_EQ(view.routeDepth(), 1);
}

TEST_F(RootViewTest, AScreenOpenedFromAFocusedControlStartsWithTheFocusOnItself)
{
    // Other tests put stand-ins in their places.
    unregisterPage(RouteScreen::board);
    unregisterPage(RouteScreen::archive);
    // The real board and archive are registered again, replacing pages that other tests registered
    // there.
    registerBuiltInPages();
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    // A control of the board holds the focus, as after a click on its link.
    QAbstractButton* link = nullptr;
    // The first visible, enabled, focusable button on the board gets the focus with a mouse
    // reason, as a click would give it.
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* b : view.topPage()->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->isEnabled() && b->focusPolicy() != Qt::NoFocus) {
                link = b;
                return true;
            }
        }
        return false;
    }));
    link->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return view.focusWidget() == link; }));
    view.pushNamed(QStringLiteral("/archive"));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    auto* back = gate->child()->findChild<BackButton*>();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->hasFocus()) << "the way back must not look chosen when a screen opens";
    view.pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RootViewTest, LeavingTheSettingsSavesTheClientFieldBeingEdited)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    // Other tests put a placeholder in its place.
    unregisterPage(RouteScreen::settings);
    registerBuiltInPages();
    // Creating an employer gives it a row in the settings list. Each leave must produce one
    // employer.update carrying the typed name, added in order to the queued operations.
    const Employer acme =
        await(env.scope->store().createEmployer(QStringLiteral("Acme"), 10, QStringLiteral("#ef4444")));
    // Collects the name of every employer.update whose changes carry a name, from all queued
    // operations in their stored order.
    const auto sentNames = [&] {
        QStringList names;
        for (const SyncOp& op : await(env.scope->db().allOps())) {
            if (op.type == QLatin1String("employer.update") && op.payload["changes"].contains("name"))
                names << QString::fromStdString(op.payload["changes"]["name"].get<std::string>());
        }
        return names;
    };
    QStringList expected;
    for (const char* how : {"back control", "Escape", "Alt+Left"}) {
        SCOPED_TRACE(how);
        view.pushNamed(QStringLiteral("/settings"));
        auto* gate = qobject_cast<AuthGate*>(view.topPage());
        ASSERT_NE(gate, nullptr);
        ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
        auto* settings = qobject_cast<SettingsPage*>(gate->child());
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(waitUntil([&] { return settings->rowOf(acme.uuid) && settings->rowOf(acme.uuid)->isVisible(); }));
        QLineEdit* name = settings->rowOf(acme.uuid)->nameField();
        name->setFocus(Qt::OtherFocusReason);
        // Selecting all and then typing replaces the old name, for example with "Left by Escape".
        name->selectAll();
        const QString typed = QStringLiteral("Left by ") + QString::fromLatin1(how);
        QTest::keyClicks(name, typed);
        ASSERT_EQ(view.focusWidget(), name);
        // The field still holds the focus when the screen is left, so the save must happen as the
        // screen goes.
        leaveBy(view, how, settings);
        EXPECT_EQ(view.routeDepth(), 1);
        expected << typed;
        // expected grows by one name per round, so each leave must add exactly one update after
        // those of the earlier rounds.
        ASSERT_TRUE(waitUntil([&] { return sentNames() == expected; })) << sentNames().join(u'|').toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RootViewTest, EscapeOverAnOpenDialogClosesOnlyTheDialog)
{
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    view.pushNamed(QStringLiteral("/archive"));
    ASSERT_EQ(view.routeDepth(), 2);
    QLineEdit* field = nullptr;
    DialogRun open(view, dialogCard(view, nullptr, &field));
    field->setFocus(Qt::OtherFocusReason);
    // Alt+Left in a dialog field must not pop the archive beneath. The first Escape then closes
    // only the dialog, and the second pops the archive.
    QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view.routeDepth(), 2) << "nothing beneath a dialog changes";
    QTest::keyClick(view.focusWidget() ? view.focusWidget() : &view, Qt::Key_Escape);
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_EQ(view.routeDepth(), 2);
    QTest::keyClick(view.focusWidget() ? view.focusWidget() : &view, Qt::Key_Escape);
    EXPECT_EQ(view.routeDepth(), 1);
}

TEST_F(RootViewTest, TheLoginTargetsLeadBackToTheLogin)
{
    RootView& view = start();
    // The view registers the built-in screens as it first comes up; these two stay placeholders here.
    unregisterPage(RouteScreen::forgotPassword);
    unregisterPage(RouteScreen::registration);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    struct Target
    {
        const char* button;
        const char* route;
        const char* how;
    };
    // The two links of the login screen, each left in a different way, and forgot-password a
    // second time with Alt+Left. Each must come back to the same gate, still showing login.
    for (const Target& t :
         {Target{"forgot", "/forgot-password", "back control"}, Target{"createAccount", "/register", "Escape"},
          Target{"forgot", "/forgot-password", "Alt+Left"}}) {
        SCOPED_TRACE(std::string(t.route) + " by " + t.how);
        auto* link = gate->current()->findChild<QPushButton*>(QString::fromLatin1(t.button));
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_EQ(view.routeDepth(), 2);
        EXPECT_EQ(routeNameOf(view.topPage()), QString::fromLatin1(t.route));
        auto* back = view.topPage()->findChild<BackButton*>();
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isVisible());
        EXPECT_EQ(back->text(), L10nContext::instance().t(QStringLiteral("auth.backToLogin")));
        leaveBy(view, t.how, view.topPage());
        EXPECT_EQ(view.routeDepth(), 1);
        EXPECT_EQ(view.topPage(), gate);
        EXPECT_EQ(gate->showing(), AuthGate::Showing::login);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opened as the first route, the archive has nothing beneath to return to, so after posted events
// its way back is hidden.
TEST_F(RootViewTest, AScreenStartedDirectlyShowsNoBackControl)
{
    RootView& view = start(env.auth.issueToken("alice"), QStringLiteral("/archive"));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    auto* archive = qobject_cast<ArchivePage*>(gate->child());
    ASSERT_NE(archive, nullptr);
    deliverPosted();
    EXPECT_FALSE(archive->backButton()->isVisible());
}

// Opening and closing a dialog over the login screen must give the focus back to the password
// field that had it.
TEST_F(RootViewTest, ClosingADialogGivesTheFocusBackToTheFieldThatHadIt)
{
    RootView& view = start();
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    QLineEdit* password = qobject_cast<LoginPage*>(gate->current())->passwordField();
    password->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(view.focusWidget(), password);
    QPushButton* ok = nullptr;
    DialogRun open(view, dialogCard(view, &ok));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(open.answer.has_value());
    EXPECT_EQ(view.focusWidget(), password);
}

// Where the window's keys go now, as the platform delivers them: the focused widget, else the window.
QWidget* keyTarget(RootView& view)
{
    // The application's focus widget is preferred; the window's remembered focus widget, then the
    // window itself, are the fallbacks.
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    if (QWidget* focused = view.window()->focusWidget())
        return focused;
    return view.window();
}

// The key in the position of C, with its native code, pressed and released where the keys go.
void pressC(RootView& view)
{
    // The key is sent directly with sendEvent, with a native key code and text, so the receiver is
    // the one keyTarget picks rather than one QTest would choose.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 54, 0, 0, QStringLiteral("c"), false);
    QApplication::sendEvent(keyTarget(view), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, 54, 0, 0, QStringLiteral("c"), false);
    QApplication::sendEvent(keyTarget(view), &release);
}

TaskEditor* openEditor(RootView& view)
{
    // Only a visible editor counts, so an editor already hidden while closing is treated as gone.
    for (QWidget* layer : view.dialogLayers()) {
        if (auto* editor = layer->findChild<TaskEditor*>(); editor && editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Used in failure messages: the class name, the object name and a hidden mark, such as QLineEdit
// 'titleField' (hidden), or nothing for null.
QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 '%2'%3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
}

// C opens the editor; the title typed and Enter save it and close it again.
void createByKeys(RootView& view, const QString& title)
{
    // Requires that no editor is open at the start. The title is typed only once the keys reach a
    // widget inside the editor, and Return must save and close it. Deferred deletions are flushed
    // so the closed editor does not linger into the next call.
    SCOPED_TRACE(title.toStdString());
    ASSERT_EQ(openEditor(view), nullptr);
    pressC(view);
    ASSERT_TRUE(waitUntil([&] { return openEditor(view) != nullptr; }))
        << "C did nothing; the keys went to " << describe(keyTarget(view)).toStdString();
    TaskEditor* editor = openEditor(view);
    ASSERT_TRUE(waitUntil([&] { return editor->isAncestorOf(keyTarget(view)); }));
    QTest::keyClicks(keyTarget(view), title);
    QTest::keyClick(keyTarget(view), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return openEditor(view) == nullptr; })) << "the editor stayed open";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<QString> taskTitles(test::ShellScope& env)
{
    std::vector<QString> out;
    // Dereferences the current rows, so the live list must already hold a value. Sorting makes the
    // comparison independent of row order.
    for (const Task& t : *env.scope->tasks()->rows())
        out.push_back(t.title);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(RootViewTest, CreateKeyWorksAfterSignInAndAfterEverySave)
{
    // The real board is registered again so that C reaches it; answerSync lets the fake service
    // answer synchronisation.
    unregisterPage(RouteScreen::board);
    registerBuiltInPages();
    env.answerSync();
    RootView& view = start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    auto* login = qobject_cast<LoginPage*>(gate->current());
    QTest::keyClicks(login->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("wonderland"));
    // Return in the password field submits the form, so the whole path to the board runs through
    // keys.
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child && signedInAndRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return env.scope->tasks()->hasValue(); }));

    // Three in a row: C must still work after each save takes the focus out of the editor.
    createByKeys(view, QStringLiteral("First"));
    createByKeys(view, QStringLiteral("Second"));
    createByKeys(view, QStringLiteral("Third"));
    // The live task list takes in the new rows at its next read, a moment after the editor has closed.
    EXPECT_TRUE(waitUntil([&] { return taskTitles(env).size() == 3; }));
    EXPECT_EQ(taskTitles(env),
              (std::vector<QString>{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
}

TEST_F(RootViewTest, CreateKeyWorksStraightAfterAStartWithAStoredSession)
{
    unregisterPage(RouteScreen::board);
    registerBuiltInPages();
    env.answerSync();
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // With a stored token the session is restored at start, without the login form.
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning() && env.scope->tasks()->hasValue(); }));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));

    createByKeys(view, QStringLiteral("Restored"));
    createByKeys(view, QStringLiteral("Again"));
    EXPECT_TRUE(waitUntil([&] { return taskTitles(env).size() == 2; }));
    EXPECT_EQ(taskTitles(env), (std::vector<QString>{QStringLiteral("Again"), QStringLiteral("Restored")}));
}

// How the board comes to be the top screen before C is pressed.
enum class BoardComesBack
{
    // The stored session was restored before the window was shown and activated.
    restoredBeforeShowing,
    // The window was shown and activated while the gate still showed its splash.
    restoredWhileShowing,
    // The view came up inside a window that was already shown and active, as the program builds it.
    insideAnActiveWindow,
    // Another screen was opened over the board and left again.
    routePushedAndPopped,
    // A dialog over the board was dismissed.
    dialogClosed,
};

// Runs the same key check once for each way the board can come back to the top.
class BoardKeysTest : public RootViewTest, public ::testing::WithParamInterface<BoardComesBack>
{
};

TEST_P(BoardKeysTest, TheBoardTakesTheKeysWheneverItBecomesTheTopScreen)
{
    const BoardComesBack how = GetParam();
    // Pages other tests replaced are registered afresh, so the real board and archive come up.
    unregisterPage(RouteScreen::board);
    unregisterPage(RouteScreen::archive);
    registerBuiltInPages();
    env.answerSync();
    AppOptions options;
    options.channels = &m_channels;
    AppScope& scope = env.make(env.auth.issueToken("alice"));
    std::unique_ptr<QWidget> frame;
    // The view becomes a child of an already active frame with no margins, as the program embeds
    // it.
    if (how == BoardComesBack::insideAnActiveWindow) {
        frame = std::make_unique<QWidget>();
        frame->resize(1000, 700);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        app = std::make_unique<RootView>(scope, options, frame.get());
        layout->addWidget(app.get());
        app->show();
    } else {
        app = std::make_unique<RootView>(scope, options);
        app->resize(1000, 700);
        // Every start except restoredWhileShowing waits for the session before showing, so the
        // window turns active after the board is up. restoredWhileShowing shows the window at
        // once, while the gate still shows its splash.
        if (how != BoardComesBack::restoredWhileShowing) {
            ASSERT_TRUE(waitUntil([&] { return signedInAndRunning() && scope.tasks()->hasValue(); }));
        }
        app->show();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }
    RootView& view = *app;
    // Whatever the start, the session and the task list must be ready before the board is looked
    // at.
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning() && scope.tasks()->hasValue(); }));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    QWidget* board = gate->child();
    if (how == BoardComesBack::routePushedAndPopped) {
        view.pushNamed(QStringLiteral("/archive"));
        // archive is the gate of the pushed route; its back control pops back to the first gate.
        auto* archive = qobject_cast<AuthGate*>(view.topPage());
        ASSERT_TRUE(waitUntil([&] { return archive->showing() == AuthGate::Showing::child; }));
        QTest::mouseClick(archive->child()->findChild<BackButton*>(), Qt::LeftButton);
        ASSERT_EQ(view.topPage(), gate);
        // Posted events run before the focus is checked, as they would after a real click.
        deliverPosted();
    } else if (how == BoardComesBack::dialogClosed) {
        DialogRun open(view, dialogCard(view));
        ASSERT_TRUE(view.dialogOpen());
        QTest::keyClick(keyTarget(view), Qt::Key_Escape);
        ASSERT_TRUE(open.answer.has_value());
        ASSERT_FALSE(view.dialogOpen());
        deliverPosted();
    }
    // Whichever way the board came back, the application focus must be on the board or inside it.
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && (focused == board || board->isAncestorOf(focused)))
        << "the keys went to " << describe(focused).toStdString();
    createByKeys(view, QStringLiteral("First"));
    createByKeys(view, QStringLiteral("Second"));
    EXPECT_TRUE(waitUntil([&] { return taskTitles(env).size() == 2; }));
    // In the insideAnActiveWindow case app is a child of frame, and Qt deletes children with their
    // parent. The view must therefore be released before the frame, or it would be deleted twice.
    app.reset();
    frame.reset();
}

INSTANTIATE_TEST_SUITE_P(Starts, BoardKeysTest,
                         ::testing::Values(BoardComesBack::restoredBeforeShowing, BoardComesBack::restoredWhileShowing,
                                           BoardComesBack::insideAnActiveWindow, BoardComesBack::routePushedAndPopped,
                                           BoardComesBack::dialogClosed));

// The way back on the top screen (the one of its gate's screen when it has a gate), once shown.
BackButton* topBackButton(RootView& view)
{
    // Returns null if the gate never shows its child. Otherwise it returns the last visible
    // BackButton found within the wait, or null if none shows.
    QWidget* screen = view.topPage();
    if (auto* gate = qobject_cast<AuthGate*>(screen)) {
        if (!waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }))
            return nullptr;
        screen = gate->child();
    }
    BackButton* found = nullptr;
    // The result of the wait is not checked; found simply stays null when no visible control
    // appears.
    waitUntil([&] {
        for (BackButton* b : screen->findChildren<BackButton*>()) {
            if (b->isVisible())
                found = b;
        }
        return found != nullptr;
    });
    return found;
}

TEST_F(RootViewTest, TheWayBackNamesTheScreenItReturnsTo)
{
    // Builds a chain of six screens over the board and checks that each way back names the screen
    // below: nav.board over the board, nav.profile over /profile, and so on. /archive, pushed over
    // /survey, shows the generic nav.back key.
    unregisterPage(RouteScreen::board);
    unregisterPage(RouteScreen::archive);
    unregisterPage(RouteScreen::settings);
    registerBuiltInPages();
    RootView& view = start(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return signedInAndRunning(); }));
    const auto t = [](const char* key) { return L10nContext::instance().t(QString::fromLatin1(key)); };
    struct Step
    {
        const char* route;
        const char* backKey;
    };
    // Administration opened from the profile leads back to the profile, not to the board; the account pages
    // name where they lead like every other screen.
    const Step steps[] = {
        {"/profile", "nav.board"},  {"/documents", "nav.profile"}, {"/admin", "nav.documents"},
        {"/settings", "nav.admin"}, {"/survey", "nav.settings"},   {"/archive", "nav.back"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.route);
        view.pushNamed(QString::fromLatin1(s.route));
        if (!s.backKey)
            continue;
        BackButton* back = topBackButton(view);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->labelKey(), QString::fromLatin1(s.backKey));
        EXPECT_EQ(back->text(), t(s.backKey));
    }
    // The label follows the language while it shows.
    env.scope->prefs().setLanguage(QStringLiteral("en"));
    // Under en, the archive's nav.back key reads Back, and the wait proves the shown label
    // switched.
    ASSERT_TRUE(waitUntil([&] { return topBackButton(view)->text() == QStringLiteral("Back"); }));
    // Each press returns to the screen its label named.
    for (int i = static_cast<int>(std::size(steps)) - 1; i >= 0; --i) {
        SCOPED_TRACE(steps[i].route);
        if (steps[i].backKey) {
            BackButton* back = topBackButton(view);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->labelKey(), QString::fromLatin1(steps[i].backKey));
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            view.pop();
        }
        // Worked: the board plus six pushes makes depth 7. The click at i = 5 leaves depth 6 with
        // /survey on top, and the one at i = 0 leaves depth 1 with the board at /.
        EXPECT_EQ(view.routeDepth(), i + 1);
        EXPECT_EQ(routeNameOf(view.topPage()), QString::fromLatin1(i == 0 ? "/" : steps[i - 1].route));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace root_view_test
