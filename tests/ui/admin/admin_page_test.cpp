/*
 * Drives the administration page through its widgets to check what it shows and what it sends. The
 * signed-in account decides whether the page shows three tabs or only a notice. The users tab
 * loads pages of users from GET /admin/users, searches after a pause in typing, and drops answers
 * that come too late. Each row opens a dialog that can change the user's administrator role or
 * delete the user. The fixture registers an administrator "root" and ties the users service's
 * token and admin checks to the auth state, so whether a list load succeeds follows whoever is
 * signed in. Tests click, type, advance timers, hold or fail service answers, and then inspect
 * both the widgets and the requests the service recorded.
 */
#include "ui/admin/admin_page.h"

#include "l10n/l10n_context.h"
#include "models/instant.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "state/auth_notifier.h"
#include "data/admin_api.h"
#include "support/solid_png.h"
#include "support/fake_admin_users_service.h"
#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "ui/admin/admin_list.h"
#include "ui/admin/ads_tab.h"
#include "ui/admin/stats_tab.h"
#include "ui/admin/user_dialog.h"
#include "ui/admin/users_tab.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/format.h"
#include "ui/kit/page_bar.h"
#include "ui/style/theme.h"
#include "ui/kit/back_button.h"
#include "ui/controls/toggle_switch.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QApplication>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAdminUser;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace admin_page_test {

// The decoded parameters of a raw query, in the order they were sent.
std::vector<std::pair<QString, QString>> adminQueryItems(const std::string& raw)
{
    // Splits on '&', then at the first '=' in each part. A part with no '=' has eq of -1; left(-1)
    // then returns the whole part as the key, and the value stays empty. Pairs keep the order they
    // were sent in, and repeated keys are all kept.
    std::vector<std::pair<QString, QString>> items;
    for (const QString& part : QString::fromStdString(raw).split(QLatin1Char('&'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq);
        // '+' is turned into a space before percent-decoding, so a literal plus sent as %2B
        // survives. For example "q=a+b%2B" gives the pair ("q", "a b+").
        const QString value = eq < 0 ? QString() : part.mid(eq + 1);
        items.emplace_back(QUrl::fromPercentEncoding(key.toUtf8()),
                           QUrl::fromPercentEncoding(QString(value).replace(QLatin1Char('+'), u' ').toUtf8()));
    }
    return items;
}

// Returns the first value sent under `key`. A key that was never sent yields "<missing>" rather
// than an empty string, so a check that expects an empty search fails instead of passing when the
// parameter is absent altogether.
QString adminQueryValue(const std::string& raw, const char* key)
{
    for (const auto& [k, v] : adminQueryItems(raw)) {
        if (k == QLatin1String(key))
            return v;
    }
    return QStringLiteral("<missing>");
}

// A null `email` leaves the field at its default, which the row tests use for users shown by their
// username. Every user gets the same fixed creation instant, so the date in a row's second line is
// known in advance.
FakeAdminUser adminUser(std::int64_t id, const char* email, const char* username)
{
    FakeAdminUser u;
    u.id = id;
    if (email)
        u.email = email;
    u.username = username;
    u.createdAt = "2024-03-05T10:00:00Z";
    return u;
}

// Each test gets a fresh page over the test environment. The users service stored here answers the
// list, change and delete requests and records each one. Most tests call signIn, then open or
// openLoaded, before using the other helpers.
class AdminPageTest : public test::ScreenTest
{
protected:
    // The id of the signed-in administrator. A listed user with this id is the viewer themself, so
    // that user's dialog refuses role changes and offers no deletion.
    static constexpr std::int64_t kRootId = 7;

    // The handler is installed before anything can throw, so exceptions escaping event handlers
    // are collected and reported in TearDown instead of being lost. Both checks look at the auth
    // state at the moment each request arrives: a signed-in token whose account has isAdmin is
    // allowed, and any other token is refused.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        setUncaughtHandler([this](std::exception_ptr e) { uncaught.push_back(e); });
        test::FakeAccount root{kRootId, "root", "secret", "en", true, true};
        env.auth.addAccount(root);
        users.setTokenCheck([this](const std::string& token) { return env.auth.tokenValid(token); });
        users.setAdminCheck([this](const std::string& token) {
            const auto name = env.auth.usernameOf(token);
            const auto account = name ? env.auth.account(*name) : std::nullopt;
            return account && account->isAdmin;
        });
    }
    // The order matters. Open dialogs go first, while the page they were opened from still exists.
    // Then the page is destroyed, and the posted events are delivered while the uncaught handler
    // is still installed, so an exception thrown during teardown is still collected before the
    // final check.
    void TearDown() override
    {
        while (shell.topDialog())
            shell.dismissTop();
        page.reset();
        deliverPosted();
        setUncaughtHandler({});
        EXPECT_TRUE(uncaught.empty());
        ScreenTest::TearDown();
    }

    void addUsers(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(100 + i);
            FakeAdminUser u = adminUser(100 + i, ("user" + n + "@example.test").c_str(), ("user" + n).c_str());
            users.addUser(u);
        }
    }

    // The page is made the shell's top screen before it is shown. The wait for exposure means the
    // size, visibility and focus checks that follow run against a real, laid-out window.
    void open()
    {
        page = std::make_unique<AdminPage>(scope());
        page->resize(900, 1200);
        shell.top = page.get();
        shell.host()->show();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    // Null when there is no page, or when the current tab content is not a UsersTab; this is the
    // case on the notice and on the other two tabs.
    UsersTab* tab() const { return page ? qobject_cast<UsersTab*>(page->tabContent()) : nullptr; }

    // Every list request the service has recorded, in the order sent, including ones that failed
    // or are still held.
    std::vector<FakeRequest> lists() const { return env.service.requestsTo("GET", "/admin/users"); }
    // Every list load the service has seen has come back to the program, but for `held` ones still held.
    bool listsAnswered(int held = 0) const
    {
        // For example, if three loads were sent and one is still held, listsAnswered(1) holds once
        // the other two have finished.
        return finished().to(u"/admin/users"_qs) + held == static_cast<int>(lists().size());
    }

    // Opens the page and waits for the first page of the list.
    void openLoaded(std::size_t rows)
    {
        // Having the right row count is not enough on its own, because new rows become visible
        // only on a later turn of the event loop. Waiting for them to be shown keeps later
        // geometry and focus checks from seeing hidden rows.
        open();
        ASSERT_NE(tab(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == rows && rowsShown(); }));
    }

    // New rows appear once the event loop has come round to them.
    bool rowsShown() const
    {
        // With no rows at all, this counts as shown.
        for (AdminUserRow* row : tab()->rows()) {
            if (!row->isVisible())
                return false;
        }
        return true;
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (AdminUserRow* row : tab()->rows())
            names << row->nameLabel()->text();
        return names;
    }

    // Types into the search field and lets the pause after typing pass.
    void search(const QString& text)
    {
        // Selecting everything first makes the typed text replace the earlier search instead of
        // adding to it. Advancing by exactly kSearchDelayMs is enough for the waiting search to
        // fire; one millisecond less is not, as the typing test shows.
        QLineEdit* field = tab()->searchField();
        field->selectAll();
        QTest::keyClicks(field, text);
        timers().advance(UsersTab::kSearchDelayMs);
    }

    void click(QAbstractButton* button)
    {
        // Clicking an invisible or disabled button would do nothing and could hide a broken state.
        // These checks turn that case into a failure.
        ASSERT_NE(button, nullptr);
        // A control put into a shown layout is shown by it a turn of the event loop later.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    AdminUserRow* rowOf(const QString& name) const
    {
        // Compares the name a row shows, not its user id, and returns the first match or null.
        for (AdminUserRow* row : tab()->rows()) {
            if (row->shownName() == name)
                return row;
        }
        return nullptr;
    }

    UserDialog* openDialog(const QString& name)
    {
        // Returns null if the row is missing or no UserDialog came up; callers assert on the
        // result.
        AdminUserRow* row = rowOf(name);
        EXPECT_NE(row, nullptr) << name.toStdString();
        if (!row)
            return nullptr;
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return shell.topDialogAs<UserDialog>() != nullptr; }));
        return shell.topDialogAs<UserDialog>();
    }

    // Built over env.service, so its users, holds and injected failures apply to the same service
    // the page talks to.
    test::FakeAdminUsersService users{env.service};
    std::unique_ptr<AdminPage> page;
    std::vector<std::exception_ptr> uncaught;
};

// ----- the frame and its access rule ----------------------------------------------------------------------------

TEST_F(AdminPageTest, AnAdministratorSeesTheTitleAndTheThreeTabsWithUsersSelected)
{
    // Also shows that an administrator's page starts on the users tab.
    signIn("root");
    open();
    EXPECT_FALSE(page->showsNotice());
    EXPECT_EQ(page->bar()->heading()->text(), u"Administration"_qs);
    QTabBar* tabs = page->tabBar();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), u"Users"_qs);
    EXPECT_EQ(tabs->tabText(1), u"Overview"_qs);
    EXPECT_EQ(tabs->tabText(2), u"House ads"_qs);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_NE(tab(), nullptr);
    EXPECT_TRUE(tab()->isVisible());
}

TEST_F(AdminPageTest, ANonAdministratorsAccountShowsOnlyTheNoticeWithAWayBack)
{
    // "alice" has no administrator flag, so the page must not build any tab.
    signIn("alice");
    open();
    ASSERT_TRUE(page->showsNotice());
    EXPECT_EQ(page->notice()->text(), u"Administrators only."_qs);
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_TRUE(page->bar()->heading()->text().isEmpty());
    // The bar keeps its way back (shown whenever a screen lies beneath).
    EXPECT_NE(page->bar()->backButton(), nullptr);
    EXPECT_EQ(page->tabBar(), nullptr);
    EXPECT_EQ(page->tabContent(), nullptr);
    EXPECT_EQ(page->findChild<UsersTab*>(), nullptr);
    // Posted events are delivered first, so a load queued when the page was built would already be
    // running and would be counted below.
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users"_qs), 0);
    EXPECT_TRUE(lists().empty());
}

TEST_F(AdminPageTest, TheViewFollowsTheAccountRecordWhileShown)
{
    // Before any record is known the tabs show and the server's refusal is what the user sees.
    open();
    ASSERT_FALSE(page->showsNotice());
    ASSERT_TRUE(waitUntil([&] { return tab() && !tab()->busy(); }));
    EXPECT_TRUE(tab()->errorLabel()->isVisible());
    EXPECT_FALSE(tab()->errorLabel()->text().isEmpty());

    // Once alice is known not to be an administrator, the tabs are replaced by the notice while
    // the page stays on screen.
    signIn("alice");
    ASSERT_TRUE(waitUntil([&] { return page->showsNotice(); }));
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_EQ(page->findChild<UsersTab*>(), nullptr);

    // No wait is needed after set(): the checks on the next lines show that the page switches back
    // to its tabs inside the call that sets the record.
    scope().account().set(Account::fromJson(Json{{"id", 1}, {"username", "alice"}, {"is_admin", true}}));
    ASSERT_FALSE(page->showsNotice());
    ASSERT_NE(tab(), nullptr);
    EXPECT_TRUE(tab()->isVisible());
    EXPECT_EQ(page->tabBar()->currentIndex(), 0);
}

// The new record changes only the full name and still says administrator, so the shown tab and its
// widget must survive it.
TEST_F(AdminPageTest, ANewRecordOfAnAdministratorKeepsTheShownTab)
{
    signIn("root");
    open();
    page->showTab(AdminPage::Tab::ads);
    QWidget* shown = page->tabContent();
    ASSERT_NE(qobject_cast<AdsTab*>(shown), nullptr);
    scope().account().set(
        Account::fromJson(Json{{"id", kRootId}, {"username", "root"}, {"is_admin", true}, {"full_name", "R"}}));
    EXPECT_EQ(page->tabContent(), shown);
    EXPECT_EQ(page->tabBar()->currentIndex(), 2);
}

// Leaving the users tab destroys it, and coming back builds a new one. The new tab has an empty
// search and sends exactly one fresh load from offset 0, even though the old tab had searched for
// "user102".
TEST_F(AdminPageTest, ShowingATabAgainStartsItAfresh)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    QPointer<UsersTab> first = tab();
    search(u"user102"_qs);
    ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList{u"user102@example.test"_qs}; }));
    const std::size_t before = lists().size();

    // Clicking the center of the tab's rectangle goes through the tab bar the way a user would,
    // unlike showTab.
    QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(1).center());
    ASSERT_NE(qobject_cast<StatsTab*>(page->tabContent()), nullptr);
    // The old tab is destroyed later rather than at once, so the test waits for its QPointer to
    // become null.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    page->showTab(AdminPage::Tab::ads);
    ASSERT_NE(qobject_cast<AdsTab*>(page->tabContent()), nullptr);

    QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(0).center());
    ASSERT_NE(tab(), nullptr);
    EXPECT_TRUE(tab()->searchField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == 3; }));
    ASSERT_EQ(lists().size(), before + 1);
    EXPECT_EQ(adminQueryValue(lists().back().query, "q"), QString());
    EXPECT_EQ(adminQueryValue(lists().back().query, "offset"), u"0"_qs);
}

// When the focused search field goes away with its tab, the focus must land on the page itself,
// not on the bar's back button.
TEST_F(AdminPageTest, SwitchingTabsKeepsTheKeyboardOnTheScreenNotOnTheWayBack)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    page->activateWindow();
    tab()->searchField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tab()->searchField()->hasFocus(); }));

    QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(1).center());
    ASSERT_NE(qobject_cast<StatsTab*>(page->tabContent()), nullptr);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, page.get()) << (focused ? focused->objectName().toStdString() : std::string("none"));
}

// Qt's accessibility view of the tab bar must not report any tab as focused while the keyboard
// focus is on a list row, nor while a dialog opened from that row is up.
TEST_F(AdminPageTest, AScreenReaderFindsNoPageTabFocusedWhileTheFocusIsInTheList)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    page->activateWindow();
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(page->tabBar());
    const auto focusedTabs = [&] {
        QStringList names;
        for (int i = 0; i < page->tabBar()->count(); ++i) {
            if (tabs->child(i)->state().focused)
                names << tabs->child(i)->text(QAccessible::Name);
        }
        return names;
    };

    AdminUserRow* row = rowOf(u"user102@example.test"_qs);
    ASSERT_NE(row, nullptr);
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return row->hasFocus(); }));
    EXPECT_EQ(focusedTabs(), QStringList{});

    ASSERT_NE(openDialog(u"user102@example.test"_qs), nullptr);
    EXPECT_EQ(focusedTabs(), QStringList{}) << "the focus is in the user's dialog";
}

// The first load is held while the tab is replaced, then released. Its answer must not bring back
// a users tab or throw; TearDown checks for the latter.
TEST_F(AdminPageTest, AnAnswerAfterTheTabWentIsDropped)
{
    signIn("root");
    addUsers(3);
    users.holdLists(1);
    open();
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    QPointer<UsersTab> first = tab();
    page->showTab(AdminPage::Tab::stats);
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    ASSERT_TRUE(users.releaseList());
    // Waiting until the reply has finished guarantees that its handler has run before the check.
    ASSERT_TRUE(waitUntil([&] { return listsAnswered(); }));
    deliverPosted();
    EXPECT_EQ(page->findChild<UsersTab*>(), nullptr);
}

// ----- the users list ---------------------------------------------------------------------------------------------

TEST_F(AdminPageTest, TheFirstLoadSendsAnEmptySearchFromTheStartInPagesOf50)
{
    // The page size is 50 and the parameters go in the order q, offset, limit. With no users at
    // all, the count label uses the plural form "0 users".
    signIn("root");
    open();
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 1 && !tab()->busy(); }));
    const auto items = adminQueryItems(lists().front().query);
    const std::vector<std::pair<QString, QString>> expected{
        {u"q"_qs, QString()}, {u"offset"_qs, u"0"_qs}, {u"limit"_qs, u"50"_qs}};
    EXPECT_EQ(items, expected) << lists().front().query;
    EXPECT_EQ(tab()->foundLabel()->text(), u"0 users"_qs);
}

// Worked through with 120 users: the first load shows 50. Each "more" asks from where the shown
// rows end, giving 100 rows at offset 50 with more still offered, and then 120 rows at offset 100
// with more gone. That makes three list requests in all.
TEST_F(AdminPageTest, ManyUsersArriveInPagesUntilAllAreShown)
{
    signIn("root");
    addUsers(120);
    openLoaded(50);
    EXPECT_EQ(tab()->foundLabel()->text(), u"120 users"_qs);
    // The spinner is only for a load with no rows yet, so it stays hidden once the first page is
    // in.
    EXPECT_FALSE(tab()->spinner()->isVisible());
    const struct
    {
        std::size_t rows;
        const char* offset;
        bool more;
    } steps[] = {{100, "50", true}, {120, "100", false}};
    for (const auto& step : steps) {
        click(tab()->moreButton());
        ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == step.rows; })) << step.rows;
        EXPECT_EQ(adminQueryValue(lists().back().query, "offset"), QString::fromLatin1(step.offset));
        EXPECT_EQ(tab()->moreButton()->isVisible(), step.more);
    }
    EXPECT_EQ(tab()->rows().front()->shownName(), u"user101@example.test"_qs);
    EXPECT_EQ(tab()->rows().back()->shownName(), u"user220@example.test"_qs);
    EXPECT_EQ(lists().size(), 3u);
}

TEST_F(AdminPageTest, AServerSendingAllItsUsersInOneAnswerShowsAPageOfThem)
{
    signIn("root");
    // A server that ignores the paging and sends every user, as one answer of megabytes.
    constexpr int kAll = 20'000;
    Json all = Json::array();
    for (int i = 1; i <= kAll; ++i)
        all.push_back(test::FakeAdminUsersService::entryOf(adminUser(
            i, ("user" + std::to_string(i) + "@example.test").c_str(), ("user" + std::to_string(i)).c_str())));
    // The handler captures `body` by reference; it stays alive until the end of the test body.
    const std::string body = compact(Json{{"users", std::move(all)}, {"total", kAll}});
    env.service.on("GET", "/admin/users",
                   [&body](const FakeRequest&) { return FakeAnswer::text(200, body, "application/json"); });
    openLoaded(AdminApi::kAdminUsersPage);
    EXPECT_EQ(tab()->total(), kAll);
    EXPECT_EQ(tab()->rows().front()->shownName(), u"user1@example.test"_qs);
    EXPECT_EQ(tab()->rows().back()->shownName(), u"user50@example.test"_qs);
    EXPECT_FALSE(tab()->error());
    // The next page is asked for from where the shown ones end, and it too brings one page.
    click(tab()->moreButton());
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == 100u; }));
    EXPECT_EQ(adminQueryValue(lists().back().query, "offset"), u"50"_qs);
    EXPECT_TRUE(tab()->moreButton()->isVisible());
}

TEST_F(AdminPageTest, WhileALoadRunsTheSpinnerShowsOnlyWithoutRowsAndMoreWaits)
{
    signIn("root");
    addUsers(60);
    users.holdLists(1);
    open();
    // A first load is held: the tab is busy and, having no rows, shows the spinner.
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    EXPECT_TRUE(tab()->busy());
    EXPECT_TRUE(tab()->spinner()->isVisible());
    ASSERT_TRUE(users.releaseList());
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy(); }));
    EXPECT_FALSE(tab()->spinner()->isVisible());

    // A held "more" load keeps the button visible but disabled, so it cannot be pressed twice. The
    // spinner stays hidden because rows are already shown.
    users.holdLists(1);
    click(tab()->moreButton());
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    EXPECT_TRUE(tab()->moreButton()->isVisible());
    EXPECT_FALSE(tab()->moreButton()->isEnabled());
    EXPECT_FALSE(tab()->spinner()->isVisible());
    ASSERT_TRUE(users.releaseList());
    // 60 users fit in two pages, so after the second page comes in, "more" goes away.
    ASSERT_TRUE(waitUntil([&] { return tab()->rows().size() == 60; }));
    EXPECT_FALSE(tab()->moreButton()->isVisible());
}

TEST_F(AdminPageTest, TypingSendsOneSearchAPauseAfterTheLastKeystroke)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    QLineEdit* field = tab()->searchField();
    // Each key restarts the pause. Three keys, each followed by one millisecond less than the
    // delay, must therefore send nothing.
    for (const char* key : {"u", "s", "e"}) {
        QTest::keyClicks(field, QString::fromLatin1(key));
        timers().advance(UsersTab::kSearchDelayMs - 1);
    }
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users"_qs), 0);
    EXPECT_EQ(lists().size(), 1u);
    // The last millisecond ends the pause, and exactly one search goes out, holding all of the
    // typed text "use".
    timers().advance(1);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2; }));
    EXPECT_EQ(adminQueryValue(lists().back().query, "q"), u"use"_qs);
    ASSERT_TRUE(waitUntil([&] { return listsAnswered(); }));
    // Once that search is answered, no further search goes out, however much time passes.
    timers().advance(UsersTab::kSearchDelayMs * 3);
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users"_qs), 0);
    EXPECT_EQ(lists().size(), 2u);
}

TEST_F(AdminPageTest, TheSearchTextGoesAsTypedAndMatchesThePartsOfAUser)
{
    signIn("root");
    FakeAdminUser named = adminUser(11, "anna@example.test", "anna");
    named.fullName = "Anna Petrova";
    users.addUser(named);
    users.addUser(adminUser(12, "bob@example.test", "bob"));
    openLoaded(2);
    // The leading space is sent as typed and not trimmed. The match comes from the full name,
    // which is not part of the shown name, and the count uses the singular "1 user".
    search(u" Petrova"_qs);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2 && !tab()->busy(); }));
    EXPECT_EQ(adminQueryValue(lists().back().query, "q"), u" Petrova"_qs);
    EXPECT_EQ(shownNames(), QStringList{u"anna@example.test"_qs});
    EXPECT_EQ(tab()->foundLabel()->text(), u"1 user"_qs);
}

TEST_F(AdminPageTest, AnOlderSearchAnsweringLateIsIgnored)
{
    signIn("root");
    users.addUser(adminUser(11, "anna@example.test", "anna"));
    users.addUser(adminUser(12, "bob@example.test", "bob"));
    openLoaded(2);

    // The newer search answers first, the older one after it.
    users.holdLists(2);
    search(u"anna"_qs);
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    search(u"bob"_qs);
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 2; }));
    ASSERT_TRUE(users.releaseList(1));
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy(); }));
    EXPECT_EQ(shownNames(), QStringList{u"bob@example.test"_qs});
    // The older "anna" answer arrives last and must change neither the rows nor the count.
    ASSERT_TRUE(users.releaseList(0));
    ASSERT_TRUE(waitUntil([&] { return listsAnswered(); }));
    deliverPosted();
    EXPECT_EQ(shownNames(), QStringList{u"bob@example.test"_qs});
    EXPECT_EQ(tab()->foundLabel()->text(), u"1 user"_qs);

    // The older answers first: it shows nothing and the tab stays busy until the newer one is in.
    users.holdLists(2);
    search(u"anna"_qs);
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    search(u"example"_qs);
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 2; }));
    ASSERT_TRUE(users.releaseList(0));
    ASSERT_TRUE(waitUntil([&] { return listsAnswered(1); }));
    deliverPosted();
    EXPECT_TRUE(tab()->busy());
    EXPECT_EQ(shownNames(), QStringList{u"bob@example.test"_qs});
    ASSERT_TRUE(users.releaseList(0));
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy(); }));
    EXPECT_EQ(shownNames(), (QStringList{u"anna@example.test"_qs, u"bob@example.test"_qs}));
}

// The held request is the second page. The new search "user21" matches usernames user210 to
// user219, which gives 10 rows and a total of 10.
TEST_F(AdminPageTest, ANextPageAnsweringAfterANewSearchIsDropped)
{
    signIn("root");
    addUsers(120);
    openLoaded(50);
    users.holdLists(1);
    click(tab()->moreButton());
    ASSERT_TRUE(waitUntil([&] { return users.heldLists() == 1; }));
    search(u"user21"_qs);
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy(); }));
    const QStringList found = shownNames();
    ASSERT_EQ(found.size(), 10);
    EXPECT_EQ(tab()->total(), 10);
    // The late second page must not add its rows, change the total, or bring back "more".
    ASSERT_TRUE(users.releaseList());
    ASSERT_TRUE(waitUntil([&] { return listsAnswered(); }));
    deliverPosted();
    EXPECT_EQ(shownNames(), found);
    EXPECT_EQ(tab()->total(), 10);
    EXPECT_FALSE(tab()->moreButton()->isVisible());
}

TEST_F(AdminPageTest, AFailedLoadShowsItsTextAboveTheKeptRowsUntilALoadSucceeds)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    // failLists(1, 500) makes only the next list load answer 500.
    users.failLists(1, 500);
    search(u"user"_qs);
    ASSERT_TRUE(waitUntil([&] { return tab()->errorLabel()->isVisible() && !tab()->busy(); }));
    EXPECT_EQ(tab()->errorLabel()->text(), u"Error: Internal error"_qs);
    EXPECT_EQ(tab()->rows().size(), 3u);
    EXPECT_EQ(tab()->total(), 3);
    // The error text must sit above the rows that were kept, so both positions are compared in the
    // list widget's coordinates.
    QWidget* list = tab()->errorLabel()->parentWidget();
    EXPECT_LT(tab()->errorLabel()->geometry().top(), tab()->rows().front()->mapTo(list, QPoint(0, 0)).y());

    // With the service stopped, the load fails without any answer, and the tab shows the offline
    // text from the localisation table. The wait accepts two or more recorded loads, without
    // requiring that this one was recorded.
    env.service.stop();
    search(u"user1"_qs);
    ASSERT_TRUE(waitUntil([&] {
        return lists().size() >= 2 && !tab()->busy() && tab()->error() && *tab()->error() == t("account.offline");
    }));
    EXPECT_EQ(tab()->rows().size(), 3u);
}

TEST_F(AdminPageTest, ASuccessfulLoadClearsTheError)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    users.failLists(1, 500);
    search(u"user"_qs);
    ASSERT_TRUE(waitUntil([&] { return tab()->errorLabel()->isVisible() && !tab()->busy(); }));
    // The next successful load clears both the stored error and its label.
    search(u"user102"_qs);
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == 1; }));
    EXPECT_FALSE(tab()->error().has_value());
    EXPECT_FALSE(tab()->errorLabel()->isVisible());
}

// ----- the rows ---------------------------------------------------------------------------------------------------

TEST_F(AdminPageTest, ARowShowsTheNameBadgesAndTheSecondLine)
{
    signIn("root");
    FakeAdminUser full = adminUser(11, "anna@example.test", "anna");
    full.fullName = "Anna Petrova";
    full.isAdmin = true;
    full.tasks = 3;
    full.createdAt = "2024-03-05T10:00:00Z";
    // With no email and an empty full name, the row shows the username and leaves the full name
    // out of the second line. With only one task, the second line says "1 task".
    FakeAdminUser plain = adminUser(12, nullptr, "bob");
    plain.fullName = "";
    plain.tasks = 1;
    plain.verified = false;
    // An empty username and no email leave the name empty and the letter "?". An unknown
    // administrator flag shows no badge, while an unknown verified flag still shows the
    // not-verified badge.
    FakeAdminUser bare = adminUser(13, nullptr, "");
    bare.isAdmin = std::nullopt;
    bare.verified = std::nullopt;
    // A time with no zone must give the same short date as the same time read with a Z, as day6
    // below is built.
    bare.createdAt = "2024-03-06T10:00:00";
    users.addUser(full);
    users.addUser(plain);
    users.addUser(bare);
    openLoaded(3);

    // The expected dates come from the same formatting function the rows use, so the check does
    // not depend on how a date is written.
    const QString day5 = shortDate(Instant::parse(u"2024-03-05T10:00:00Z"_qs), u"en"_qs);
    const QString day6 = shortDate(Instant::parse(u"2024-03-06T10:00:00Z"_qs), u"en"_qs);
    const struct
    {
        QString letter;
        QString name;
        QStringList badges;
        QString details;
    } expected[] = {
        {u"A"_qs, u"anna@example.test"_qs, {u"Administrator"_qs}, u"Anna Petrova · 3 tasks · "_qs + day5},
        {u"B"_qs, u"bob"_qs, {u"E-mail not verified"_qs}, u"1 task · "_qs + day5},
        {u"?"_qs, QString(), {u"E-mail not verified"_qs}, u"0 tasks · "_qs + day6},
    };
    const auto rows = tab()->rows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->avatar()->letter(), expected[i].letter);
        EXPECT_EQ(rows[i]->nameLabel()->text(), expected[i].name);
        QStringList badges;
        for (QLabel* badge : rows[i]->badges()) {
            EXPECT_TRUE(badge->isVisible());
            badges << badge->text();
        }
        EXPECT_EQ(badges, expected[i].badges);
        EXPECT_EQ(rows[i]->detailsLabel()->text(), expected[i].details);
    }
}

TEST_F(AdminPageTest, TheAvatarLetterIsTheFirstWholeCharacterInUpperCase)
{
    // Each case is read through AdminUser::fromJson. The letter comes from the email, or from the
    // username when the email is null or empty. It is upper-cased and keeps whatever follows its
    // first code unit as part of the same character. "?" is shown when neither field gives a
    // character.
    const struct
    {
        Json entry;
        QString letter;
    } cases[] = {
        {Json{{"email", "élise@example.test"}, {"username", "x"}}, u"É"_qs},
        {Json{{"email", nullptr}, {"username", "zoe"}}, u"Z"_qs},
        {Json{{"email", ""},
              {"username", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                           "fan"}},
         QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")},
        {Json{{"email", "e\xCC\x81mile@example.test"}}, QString::fromUtf8("E\xCC\x81")},
        {Json{{"username", ""}}, u"?"_qs},
        {Json::object(), u"?"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adminAvatarLetter(AdminUser::fromJson(c.entry)), c.letter) << c.entry.dump();
}

TEST_F(AdminPageTest, ALongNameIsCutInsideTheRow)
{
    signIn("root");
    // A 200-character address with both badges, in a page narrowed to 420 pixels.
    FakeAdminUser long_ = adminUser(11, nullptr, "x");
    long_.email = std::string(200, 'w') + "@example.test";
    long_.isAdmin = true;
    long_.verified = false;
    users.addUser(long_);
    open();
    page->resize(420, 800);
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == 1 && rowsShown(); }));
    deliverPosted();
    AdminUserRow* row = tab()->rows().front();
    // The row must stay inside the list's viewport, with its badges whole. The name label,
    // narrower than its own size hint, must be the part that is cut.
    EXPECT_LE(row->geometry().right(), tab()->list()->viewport()->width());
    for (QLabel* badge : row->badges()) {
        EXPECT_TRUE(badge->isVisible());
        EXPECT_LE(badge->geometry().right(), row->width());
        EXPECT_GE(badge->width(), badge->sizeHint().width());
    }
    EXPECT_LT(row->nameLabel()->width(), row->nameLabel()->sizeHint().width());
}

TEST_F(AdminPageTest, APictureCoversTheLetterAndAFailedOneLeavesIt)
{
    signIn("root");
    // u11 answers with a real PNG, while u12 answers 404.
    const QByteArray png = test::solidPng(8, 8, Qt::red);
    env.service.on("GET", "/media/u11.png",
                   FakeAnswer{200, png.toStdString(), "image/png", {}, {}, false, {}, nullptr});
    env.service.on("GET", "/media/u12.png", FakeAnswer::text(404, "gone"));
    FakeAdminUser withPicture = adminUser(11, "anna@example.test", "anna");
    withPicture.avatarUrl = "/api/media/u11.png";
    FakeAdminUser broken = adminUser(12, "bob@example.test", "bob");
    broken.avatarUrl = "/api/media/u12.png";
    users.addUser(withPicture);
    users.addUser(broken);
    openLoaded(2);
    // A successful picture replaces the letter. The broken one must first be requested before its
    // failure can be checked.
    ASSERT_TRUE(waitUntil([&] { return tab()->rows().front()->avatar()->hasPicture(); }));
    ASSERT_TRUE(waitUntil([&] { return !env.service.requestsTo("GET", "/media/u12.png").empty(); }));
    // The pictures come through the shared pictures' network manager; the broken one is done once its reply is.
    auto* pictures = RemotePictures::instance().findChild<QNetworkAccessManager*>();
    ASSERT_NE(pictures, nullptr);
    // Follows the replies of the RemotePictures manager rather than those of the page's own
    // manager, since the pictures are fetched there.
    const test::FinishedReplies pictureReplies(pictures);
    ASSERT_TRUE(waitUntil([&] { return pictureReplies.running(u"/media/u12.png"_qs) == 0; }));
    deliverPosted();
    // After the failure has been handled, the second row keeps its letter.
    EXPECT_FALSE(tab()->rows().back()->avatar()->hasPicture());
    EXPECT_EQ(tab()->rows().back()->avatar()->letter(), u"B"_qs);
}

TEST_F(AdminPageTest, ARowOpensItsUserByClickEnterAndSpace)
{
    signIn("root");
    users.addUser(adminUser(11, "anna@example.test", "anna"));
    openLoaded(1);
    AdminUserRow* row = tab()->rows().front();
    // Return, Enter and Space each open the same user's dialog. Each dialog is closed again before
    // the next key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        row->setFocus();
        QTest::keyClick(row, key);
        ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<UserDialog>() != nullptr; })) << key;
        EXPECT_EQ(shell.topDialogAs<UserDialog>()->titleLabel()->text(), u"anna@example.test"_qs);
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
    UserDialog* dialog = openDialog(u"anna@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    // Three dialogs from keys and one from a click make four.
    EXPECT_EQ(shell.shownDialogs, 4);
}

// ----- the user dialog --------------------------------------------------------------------------------------------

TEST_F(AdminPageTest, TheDialogOfAnotherUserOffersTheSwitchAndTheThreeActions)
{
    signIn("root");
    users.addUser(adminUser(11, "anna@example.test", "anna"));
    openLoaded(1);
    UserDialog* dialog = openDialog(u"anna@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->sizeHint().width(), UserDialog::kWidth);
    EXPECT_EQ(dialog->adminLabel()->text(), u"Administrator"_qs);
    EXPECT_TRUE(dialog->adminSwitch()->isEnabled());
    EXPECT_FALSE(dialog->adminSwitch()->isChecked());
    EXPECT_EQ(dialog->notSelfLabel(), nullptr);
    EXPECT_FALSE(dialog->errorLabel()->isVisible());
    ASSERT_NE(dialog->deleteButton(), nullptr);
    // From left to right the buttons are delete, cancel, save. Delete uses the theme's danger
    // color, and save is the filled kind.
    const int del = dialog->deleteButton()->x(), cancel = dialog->cancelButton()->x(), save = dialog->saveButton()->x();
    EXPECT_LT(del, cancel);
    EXPECT_LT(cancel, save);
    EXPECT_EQ(dialog->deleteButton()->text(), u"Delete"_qs);
    EXPECT_TRUE(dialog->deleteButton()->styleSheet().contains(wb::wb().danger.name()));
    EXPECT_EQ(dialog->saveButton()->property("kind").toString(), u"filled"_qs);
    // Cancel closes the dialog with the answer false.
    click(dialog->cancelButton());
    ASSERT_FALSE(shell.answers.empty());
    EXPECT_EQ(shell.answers.back(), QVariant(false));
}

TEST_F(AdminPageTest, ALongAddressInTheTitleWrapsInsideTheDialog)
{
    signIn("root");
    const std::string email = "a.very.long.address.of.someone.who.likes.long.names.konstantinopolsky@example.com";
    users.addUser(adminUser(11, email.c_str(), "konst"));
    openLoaded(1);
    UserDialog* dialog = openDialog(QString::fromStdString(email));
    ASSERT_NE(dialog, nullptr);
    QLabel* title = dialog->titleLabel();
    // The title holds zero-width spaces, 0x200B, as places where a line may break. Removed, they
    // give back the address unchanged.
    EXPECT_EQ(title->text().remove(QChar(0x200B)), QString::fromStdString(email));
    const int width = UserDialog::kWidth - 48;
    EXPECT_EQ(title->width(), width);
    // Every part of the address is laid out within the title's width, over more than one line.
    EXPECT_GT(title->heightForWidth(width), 2 * title->fontMetrics().height() - 1);
    deliverPosted();
    EXPECT_GE(title->height(), title->heightForWidth(width));
    // Every piece between break points fits within the title's width.
    for (const QString& piece : title->text().split(QChar(0x200B)))
        EXPECT_LE(title->fontMetrics().horizontalAdvance(piece), width) << piece.toStdString();
}

TEST_F(AdminPageTest, OnesOwnDialogCannotChangeTheRoleNorDelete)
{
    signIn("root");
    // Same id as the signed-in account, so the dialog treats this user as the viewer.
    FakeAdminUser me = adminUser(kRootId, "root@example.test", "root");
    me.isAdmin = true;
    users.addUser(me);
    openLoaded(1);
    UserDialog* dialog = openDialog(u"root@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isMe());
    EXPECT_TRUE(dialog->adminSwitch()->isChecked());
    EXPECT_FALSE(dialog->adminSwitch()->isEnabled());
    ASSERT_NE(dialog->notSelfLabel(), nullptr);
    EXPECT_EQ(dialog->notSelfLabel()->text(), u"You cannot change your own role"_qs);
    EXPECT_TRUE(dialog->notSelfLabel()->isVisible());
    EXPECT_EQ(dialog->deleteButton(), nullptr);
    // Clicking the disabled switch leaves it checked.
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    EXPECT_TRUE(dialog->adminSwitch()->isChecked());
    const std::size_t before = lists().size();
    // Saving one's own dialog closes it with false and sends neither a PATCH nor a new list load.
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    EXPECT_EQ(shell.answers.back(), QVariant(false));
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users/7"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("PATCH", "/admin/users/7").empty());
    EXPECT_EQ(lists().size(), before);
}

TEST_F(AdminPageTest, SwitchingOnAndOffAgainSendsNothing)
{
    signIn("root");
    FakeAdminUser other = adminUser(11, "anna@example.test", "anna");
    // With an unknown administrator flag, the row shows no badge and the switch starts off.
    other.isAdmin = std::nullopt;
    users.addUser(other);
    openLoaded(1);
    EXPECT_TRUE(tab()->rows().front()->badges().size() == 0);
    UserDialog* dialog = openDialog(u"anna@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->adminSwitch()->isChecked());
    // Turning the switch on and off again leaves no change to save. Save then closes the dialog
    // with false and sends no PATCH.
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    EXPECT_TRUE(dialog->admin());
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    EXPECT_FALSE(dialog->admin());
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    EXPECT_EQ(shell.answers.back(), QVariant(false));
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users/11"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("PATCH", "/admin/users/11").empty());
}

TEST_F(AdminPageTest, SavingARealChangeSendsItAndReloadsTheList)
{
    signIn("root");
    users.addUser(adminUser(11, "anna@example.test", "anna"));
    openLoaded(1);
    // The search "ann" is active so the reload after saving can be checked for keeping it.
    search(u"ann"_qs);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2 && !tab()->busy(); }));
    UserDialog* dialog = openDialog(u"anna@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    EXPECT_EQ(shell.answers.back(), QVariant(true));
    const auto patches = env.service.requestsTo("PATCH", "/admin/users/11");
    ASSERT_EQ(patches.size(), 1u);
    // Only the changed field is sent.
    EXPECT_EQ(patches.front().body, R"({"is_admin":true})");
    // After the save, the list is loaded again from offset 0 with the same search. The row now
    // carries the administrator badge.
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 3 && !tab()->busy(); }));
    EXPECT_EQ(adminQueryValue(lists().back().query, "offset"), u"0"_qs);
    EXPECT_EQ(adminQueryValue(lists().back().query, "q"), u"ann"_qs);
    ASSERT_EQ(tab()->rows().size(), 1u);
    ASSERT_EQ(tab()->rows().front()->badges().size(), 1u);
    EXPECT_EQ(tab()->rows().front()->badges().front()->text(), u"Administrator"_qs);
}

// Names the widget that has the keyboard focus, by class and object name, for failure messages.
QString focusName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? QString::fromLatin1(focused->metaObject()->className()) + u" "_qs + focused->objectName()
                   : u"nothing"_qs;
}

TEST_F(AdminPageTest, TheKeysStayOnTheRowsPlaceWhenASaveReloadsTheListAndOnTheRowsTheLastShowMoreBrought)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // The dialog is opened from the second row with the keyboard, so the focus starts on that row.
    AdminUserRow* second = tab()->rows().at(1);
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<UserDialog>() != nullptr; }));
    UserDialog* dialog = shell.topDialogAs<UserDialog>();
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2 && !tab()->busy() && rowsShown(); }));
    ASSERT_EQ(tab()->rows().size(), 3u);
    // The reload builds new row widgets, yet the focus lands on the new row at the same index, 1.
    EXPECT_NE(tab()->rows().at(1), second);
    EXPECT_EQ(QApplication::focusWidget(), tab()->rows().at(1)) << focusName().toStdString();

    // The last page: "show more" goes, and the keys with it to the first row it brought.
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(300 + i);
        users.addUser(adminUser(300 + i, ("more" + n + "@example.test").c_str(), ("more" + n).c_str()));
    }
    search(u"e"_qs);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 3 && !tab()->busy() && tab()->rows().size() == 50; }));
    ASSERT_TRUE(waitUntil([&] { return tab()->moreButton()->isVisible(); }));
    tab()->moreButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab()->moreButton(), Qt::Key_Space);
    // The second page brings the last 13 rows, and "more" is hidden. The focus moves to the first
    // new row, index 50, instead of being lost with the button.
    ASSERT_TRUE(waitUntil([&] { return !tab()->busy() && tab()->rows().size() == 63 && rowsShown(); }));
    EXPECT_FALSE(tab()->moreButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tab()->rows().at(50)) << focusName().toStdString();
}

TEST_F(AdminPageTest, ARefusedChangeOrDeletionKeepsTheDialogOpenWithItsReason)
{
    signIn("root");
    FakeAdminUser boss = adminUser(11, "boss@example.test", "boss");
    boss.isAdmin = true;
    users.addUser(boss);
    openLoaded(1);
    const struct
    {
        const char* what;
        int status;
        bool remove;
        QString text;
    } cases[] = {
        {"last administrator, change", 0, false, u"This is the last administrator: appoint another one first."_qs},
        {"last administrator, deletion", 0, true, u"This is the last administrator: appoint another one first."_qs},
        {"server error, change", 500, false, u"Error: Internal error"_qs},
        {"server error, deletion", 500, true, u"Error: Internal error"_qs},
    };
    // Each case opens the dialog afresh and closes it again, so the cases do not share state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status)
            users.failChanges(1, c.status);
        UserDialog* dialog = openDialog(u"boss@example.test"_qs);
        ASSERT_NE(dialog, nullptr);
        if (c.remove) {
            click(dialog->deleteButton());
            ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<ConfirmDialog>() != nullptr; }));
            click(shell.topDialogAs<ConfirmDialog>()->yesButton());
        } else {
            QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
            click(dialog->saveButton());
        }
        ASSERT_TRUE(waitUntil([&] { return dialog->error().has_value(); }));
        EXPECT_EQ(shell.topDialog(), dialog);
        EXPECT_EQ(dialog->errorLabel()->text(), c.text);
        EXPECT_TRUE(dialog->errorLabel()->isVisible());
        // After a refusal, the dialog stays up with its reason, and its buttons can be pressed
        // again.
        EXPECT_TRUE(dialog->saveButton()->isEnabled());
        EXPECT_TRUE(dialog->deleteButton()->isEnabled());
        // The switch keeps what the user set: it is off after a refused change of an
        // administrator, and still on after a refused deletion.
        EXPECT_EQ(dialog->adminSwitch()->isChecked(), c.remove);
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
    // No case changed the stored user or set off a reload.
    EXPECT_TRUE(users.user(11)->isAdmin.value_or(false));
    EXPECT_EQ(lists().size(), 1u);
}

TEST_F(AdminPageTest, DeletingAsksWithTheShownNameThenDeletesAndReloads)
{
    signIn("root");
    // Without an email, "ghost" is the shown name in the row, in the dialog title and in the
    // question.
    users.addUser(adminUser(11, nullptr, "ghost"));
    users.addUser(adminUser(12, "bob@example.test", "bob"));
    openLoaded(2);
    EXPECT_EQ(tab()->rows().front()->nameLabel()->text(), u"ghost"_qs);
    UserDialog* dialog = openDialog(u"ghost"_qs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"ghost"_qs);

    // A cancelled question sends nothing.
    click(dialog->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<ConfirmDialog>() != nullptr; }));
    ConfirmDialog* confirm = shell.topDialogAs<ConfirmDialog>();
    EXPECT_EQ(confirm->question(), u"Delete user ghost and all their data? This cannot be undone."_qs);
    EXPECT_EQ(confirm->yesButton()->text(), u"Delete"_qs);
    EXPECT_TRUE(confirm->yesButton()->styleSheet().contains(wb::wb().danger.name()));
    // Closing the question returns to the user dialog and sends no DELETE.
    shell.dismissTop();
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == dialog; }));
    deliverPosted();
    EXPECT_EQ(finished().running(u"/admin/users/11"_qs), 0);
    EXPECT_EQ(shell.topDialog(), dialog);
    EXPECT_TRUE(env.service.requestsTo("DELETE", "/admin/users/11").empty());

    click(dialog->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialogAs<ConfirmDialog>() != nullptr; }));
    // Confirming sends exactly one DELETE, closes the user dialog with true, and reloads the list,
    // which then shows only bob.
    click(shell.topDialogAs<ConfirmDialog>()->yesButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    EXPECT_EQ(shell.answers.back(), QVariant(true));
    EXPECT_EQ(env.service.requestsTo("DELETE", "/admin/users/11").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return lists().size() == 2 && !tab()->busy() && tab()->rows().size() == 1; }));
    EXPECT_EQ(shownNames(), QStringList{u"bob@example.test"_qs});
}

TEST_F(AdminPageTest, WhileSavingTheActionsWaitAndALateAnswerAfterClosingIsDropped)
{
    signIn("root");
    users.addUser(adminUser(11, "anna@example.test", "anna"));
    openLoaded(1);
    UserDialog* dialog = openDialog(u"anna@example.test"_qs);
    ASSERT_NE(dialog, nullptr);
    // The gate holds the PATCH answer until open() is called, so the dialog can be checked while
    // it waits.
    test::AnswerGate gate;
    env.service.onPattern("PATCH", "/admin/users/<id>", gate.holding(FakeAnswer::json(Json{{"id", 11}})));
    QTest::mouseClick(dialog->adminSwitch(), Qt::LeftButton);
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return env.service.requestsTo("PATCH", "/admin/users/11").size() == 1; }));
    // While the save is on its way, save and delete are disabled, but cancel still works.
    EXPECT_TRUE(dialog->busy());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    // The dialog is closed before the answer comes. The answer must then record no answer, show no
    // snack, and set off no list reload.
    shell.dismissTop();
    const std::size_t answers = shell.answers.size();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().to(u"/admin/users/11"_qs) == 1; }));
    deliverPosted();
    EXPECT_EQ(shell.answers.size(), answers);
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_EQ(lists().size(), 1u);
}

TEST_F(AdminPageTest, AListAnswerWithoutItsUsersOrCountIsAFailedLoad)
{
    signIn("root");
    addUsers(3);
    openLoaded(3);
    const struct
    {
        const char* name;
        FakeAnswer answer;
        const char* message;
    } cases[] = {
        {"empty object", FakeAnswer::json(Json::object()), "Error: The server sent an answer that could not be read."},
        {"no count", FakeAnswer::json(Json{{"users", Json::array()}}),
         "Error: The server sent an answer that could not be read."},
        {"no list", FakeAnswer::json(Json{{"total", 3}}), "Error: The server sent an answer that could not be read."},
        {"list as text", FakeAnswer::json(Json{{"users", "x"}, {"total", 1}}),
         "Error: The server sent an answer that could not be read."},
        {"count 1e300", FakeAnswer::text(200, R"({"users": [], "total": 1e300})", "application/json"),
         "Error: The server sent an answer that could not be read."},
        {"count 2^63", FakeAnswer::text(200, R"({"users": [], "total": 9223372036854775808})", "application/json"),
         "Error: The server sent an answer that could not be read."},
        {"count 1.5", FakeAnswer::text(200, R"({"users": [], "total": 1.5})", "application/json"),
         "Error: The server sent an answer that could not be read."},
        {"count as text", FakeAnswer::json(Json{{"users", Json::array()}, {"total", "7"}}),
         "Error: The server sent an answer that could not be read."},
        {"an error page", FakeAnswer::text(500, "<html><body>Internal Server Error</body></html>", "text/html"),
         "The server could not handle the request (error 500). Please try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own answer for every later list load, replacing the previous one.
        env.service.on("GET", "/admin/users", [answer = c.answer](const FakeRequest&) { return answer; });
        const std::size_t before = lists().size();
        // The case name is the search text, so each case sends a new load, because every case's
        // text differs from the one before.
        search(QString::fromUtf8(c.name));
        // Broken answers include a missing field, a list given as text, and a total that does not
        // fit in a 64-bit integer or is not whole. Each counts as a failed load with the
        // unreadable-answer text. An HTML 500 page gets the server-error text instead.
        ASSERT_TRUE(waitUntil([&] { return lists().size() > before && !tab()->busy() && tab()->error(); }));
        EXPECT_TRUE(tab()->errorLabel()->isVisible());
        EXPECT_EQ(tab()->errorLabel()->text(), QString::fromUtf8(c.message));
        // The rows and the count shown before stay under the message.
        EXPECT_EQ(tab()->rows().size(), 3u);
        EXPECT_EQ(tab()->total(), 3);
    }
}

TEST_F(AdminPageTest, AUserEntryThatDoesNotReadShowsTheErrorAndCannotBeSaved)
{
    signIn("root");
    // No users are needed: each dialog is built straight from an entry and shown through the
    // shell.
    open();
    const Json cases[] = {
        Json::object(),
        Json{{"id", nullptr}, {"is_admin", nullptr}},
        Json{{"id", "101"}, {"email", "a@example.test"}, {"is_admin", false}},
        Json::parse(R"({"id": 1e300, "email": "a@example.test", "is_admin": false})"),
        Json{{"id", 101}, {"email", "a@example.test"}, {"is_admin", "yes"}},
        Json{{"id", 101}, {"email", "a@example.test"}, {"is_admin", 1}},
    };
    for (const Json& entry : cases) {
        SCOPED_TRACE(entry.dump());
        // Every entry lacks a usable id or administrator flag, so the dialog is marked unreadable,
        // shows the error, and disables save and the switch.
        auto showing = shell.showDialog(new UserDialog(scope(), AdminUser::fromJson(entry)));
        auto* dialog = shell.topDialogAs<UserDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->unreadable());
        EXPECT_TRUE(dialog->errorLabel()->isVisible());
        EXPECT_EQ(dialog->errorLabel()->text(), u"Error: The server sent an answer that could not be read."_qs);
        EXPECT_FALSE(dialog->saveButton()->isEnabled());
        EXPECT_FALSE(dialog->adminSwitch()->isEnabled());
        // Deleting needs only the id, and no blank value is written by it.
        if (dialog->deleteButton()) {
            EXPECT_EQ(dialog->deleteButton()->isEnabled(),
                      entry.is_object() && entry.value("id", Json()).is_number_integer());
        }
        // Clicking the disabled save button must start no request and leave the dialog open.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        deliverPosted();
        EXPECT_EQ(finished().running(), 0) << "nothing was sent";
        EXPECT_EQ(shell.topDialog(), dialog);
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
    // Across all cases, no PATCH reached the service.
    for (const auto& r : env.service.requests())
        EXPECT_NE(r.method, "PATCH") << r.path;
}

} // namespace admin_page_test
