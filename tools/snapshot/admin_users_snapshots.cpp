// The administration screen's users tab (rows with badges, a picture, a long name; loading; an error over the
// rows), the user dialog (another user, one's own entry, a refused change) and the notice for non-administrators,
// wide and narrow. The lists come from the test stand-in of the service on loopback, signed in as an
// administrator.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/secure_store.h"
#include "support/fake_admin_users_service.h"
#include "support/fake_auth.h"
#include "support/fake_service.h"
#include "ui/admin/admin_page.h"
#include "ui/admin/user_dialog.h"
#include "ui/admin/users_tab.h"
#include "ui/controls/toggle_switch.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace wb::snapshot {
namespace admin_users_snapshots {

// Id of the signed-in administrator. It is used both for the sign-in account and for the matching
// entry in the users list, so the self dialog opens on one's own entry.
constexpr std::int64_t kMe = 1;

// Holds nothing, so the scope finds no saved session and is signed in only through adminScope.
class NoSecrets final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Pumps events until done holds or ms pass, in 20 ms slices, then runs ten more passes and returns
// done() once more so a caller can tell a time-out. Unlike the helpers elsewhere, done must be
// set, because calling an empty std::function throws.
bool settleUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return done();
}

// Draws a 96×96 gradient with two white shapes and returns its PNG encoding as bytes, the body
// served for user 12's avatar.
std::string samplePng()
{
    QImage picture(96, 96, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 96, 96);
    g.setColorAt(0, QColor(0xF2, 0x99, 0x4A));
    g.setColorAt(1, QColor(0xEB, 0x57, 0x57));
    p.fillRect(picture.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 210));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 16, 36, 36));
    p.drawEllipse(QRectF(14, 60, 68, 60));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Members are built in declaration order, so http exists before auth and users are handed it;
// reordering them would give those two a service that is not yet built.
struct Stand
{
    test::FakeService http;
    test::FakeAuth auth{http};
    test::FakeAdminUsersService users{http};
};

Stand& stand()
{
    // Built once and never freed, so the routes and accounts stay in place for every pass.
    static Stand* s = [] {
        auto* stand = new Stand;
        stand->auth.addAccount(
            {.id = kMe, .username = "anna", .password = "pw", .locale = std::nullopt, .isAdmin = true});
        // List requests are checked against tokens that auth issued, so only a signed-in scope
        // gets rows.
        stand->users.setTokenCheck([stand](const std::string& token) { return stand->auth.tokenValid(token); });
        // Serves the drawn PNG at the avatar route of user 12.
        stand->http.on("GET", "/media/avatars/12.png",
                       test::FakeAnswer{200, samplePng(), "image/png", {}, {}, false, {}, nullptr});
        auto add = [stand](test::FakeAdminUser u) { stand->users.addUser(std::move(u)); };
        // This entry matches the signed-in account, so one's own row and dialog exist.
        add({.id = kMe,
             .email = "anna.petrova@example.com",
             .username = "anna",
             .fullName = "Петрова Анна Сергеевна",
             .isAdmin = true,
             .verified = true,
             .tasks = 48,
             .createdAt = "2024-01-15T09:00:00Z"});
        add({.id = 12,
             .email = "kenji.tanaka@example.jp",
             .username = "kenji",
             .fullName = "田中 健二",
             .isAdmin = false,
             .verified = true,
             .tasks = 7,
             .createdAt = "2024-06-02T12:00:00Z",
             .avatarUrl = "/api/media/avatars/12.png"});
        // This user has no email and no full name and is not verified.
        add({.id = 13,
             .email = std::nullopt,
             .username = "marie_dubois",
             .fullName = std::nullopt,
             .isAdmin = false,
             .verified = false,
             .tasks = 1,
             .createdAt = "2024-11-20T08:30:00Z"});
        // Long email and name, an administrator, and a verification state that is not known
        // (nullopt).
        add({.id = 14,
             .email = "a.very.long.address.of.someone.who.likes.long.names.konstantinopolsky@example.com",
             .username = "konst",
             .fullName = "Константин Константинопольский-Щедринский",
             .isAdmin = true,
             .verified = std::nullopt,
             .tasks = 312,
             .createdAt = "2025-02-28T16:00:00Z"});
        add({.id = 15,
             .email = "luca.rossi@example.it",
             .username = "luca",
             .fullName = "Luca Rossi",
             .isAdmin = false,
             .verified = true,
             .tasks = 0,
             .createdAt = "2025-03-01T10:00:00Z"});
        // Sixty plain users, ids 100 to 159 with 0 to 59 tasks, follow the five hand-made ones.
        for (int i = 0; i < 60; ++i) {
            add({.id = 100 + i,
                 .email = "user" + std::to_string(100 + i) + "@example.test",
                 .username = "user" + std::to_string(100 + i),
                 .tasks = i,
                 .createdAt = "2025-04-01T10:00:00Z"});
        }
        return stand;
    }();
    return *s;
}

AppScope& adminScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    // Built once: it waits for auth to be ready, signs in with a token issued for the
    // administrator, then waits until the account has loaded, each wait capped at 5000 ms.
    static AppScope* scope = [] {
        AppScope::Overrides o;
        const QString path = dir->path();
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = stand().http.baseUrl();
        o.secureStore = [] { return std::make_unique<NoSecrets>(); };
        auto* s = new AppScope(std::move(o));
        settleUntil([s] { return s->auth().value().ready; });
        const std::string token = stand().auth.issueToken("anna");
        // The task is kept in a local through the wait below; the cast after that wait only marks
        // it as used.
        QCoro::Task<bool> signing =
            s->auth().acceptSession(Json{{"token", token}, {"id", kMe}, {"username", "anna"}, {"locale", "ru"}});
        settleUntil([s] { return s->account().value().data.has_value(); });
        (void)signing;
        return s;
    }();
    return *scope;
}

Json adminDocument()
{
    return Json{{"id", kMe}, {"username", "anna"}, {"email", "anna.petrova@example.com"}, {"is_admin", true}};
}

// Puts the administrator's account back before each page is built, so every page starts from the
// admin view whatever ran before it.
QWidget* adminPage()
{
    AppScope& scope = adminScope();
    scope.account().set(Account::fromJson(adminDocument()));
    return new AdminPage(scope);
}

// qobject_cast gives null when the current tab content is not a UsersTab, as with the notice for
// non-administrators.
UsersTab* usersTabOf(QWidget* page)
{
    return qobject_cast<UsersTab*>(static_cast<AdminPage*>(page)->tabContent());
}

// Shows the page and applies change. If a users tab is shown, it then waits until that tab is not
// busy and every row with an avatar address has its picture; without a users tab it grabs with no
// wait at all.
QImage renderPage(QWidget* widget, QSize size, const std::function<void(AdminPage*)>& change = {})
{
    auto* page = static_cast<AdminPage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    if (change)
        change(page);
    if (UsersTab* tab = usersTabOf(page)) {
        settleUntil([tab] {
            for (AdminUserRow* row : tab->rows()) {
                if (!row->entry().avatarUrl.isEmpty() && !row->avatar()->hasPicture())
                    return false;
            }
            return !tab->busy();
        });
    }
    return page->grab().toImage();
}

QImage renderList(QWidget* widget, QSize size)
{
    return renderPage(widget, size);
}

QImage renderLoading(QWidget* widget, QSize size)
{
    // The first page is held back so the spinner shows; it is let go once the picture is taken.
    auto* page = static_cast<AdminPage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    // Lets the first list finish, so the request held below is the reload and not the first one.
    settleUntil([page] { return usersTabOf(page) && !usersTabOf(page)->busy(); });
    // Holds the next list request. Leaving the users tab and coming back makes it ask again, and
    // the wait ends once that request is being held.
    stand().users.holdLists(1);
    page->showTab(AdminPage::Tab::stats);
    page->showTab(AdminPage::Tab::users);
    settleUntil([] { return stand().users.heldLists() == 1; });
    const QImage image = page->grab().toImage();
    // Releases every held list after the grab, so later passes are not left waiting.
    while (stand().users.releaseList()) {
    }
    return image;
}

QImage renderError(QWidget* widget, QSize size)
{
    return renderPage(widget, size, [](AdminPage* page) {
        UsersTab* tab = usersTabOf(page);
        // Waits for the first list, so the single failure armed next hits the explicit load and
        // not that first request.
        settleUntil([tab] { return !tab->busy(); });
        // A search that fails leaves the rows of the one before and says why above them.
        stand().users.failLists(1, 500);
        // Calling load directly starts a reload on the same tab; the task is kept through the wait
        // for the error.
        QCoro::Task<> loading = tab->load();
        settleUntil([tab] { return tab->error().has_value(); });
        (void)loading;
    });
}

QImage renderNotice(QWidget* widget, QSize size)
{
    // Switches to the non-administrator account 12 before the page is shown, then puts the
    // administrator back so later passes find it.
    adminScope().account().set(Account::fromJson(Json{{"id", 12}, {"username", "kenji"}, {"is_admin", false}}));
    const QImage image = renderPage(widget, size);
    adminScope().account().set(Account::fromJson(adminDocument()));
    return image;
}

// Converts the service's own JSON for that user into the model the dialog takes. The id must be
// one added in stand(), since the result of user(id) is dereferenced.
AdminUser entry(std::int64_t id)
{
    return AdminUser::fromJson(test::FakeAdminUsersService::entryOf(*stand().users.user(id)));
}

QWidget* dialogOf(std::int64_t id)
{
    return new Backdrop(new UserDialog(adminScope(), entry(id)));
}

// change runs on the dialog found inside the backdrop before the sized grab.
QImage renderDialog(QWidget* widget, QSize size, const std::function<void(UserDialog*)>& change = {})
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    if (change)
        change(widget->findChild<UserDialog*>());
    return renderSized(widget, size);
}

const bool registered = [] {
    add({QStringLiteral("admin_users"), adminPage, [](QWidget* w) { return renderList(w, {1000, 900}); }});
    add({QStringLiteral("admin_users_narrow"), adminPage, [](QWidget* w) { return renderList(w, {420, 900}); }});
    add({QStringLiteral("admin_users_loading"), adminPage, [](QWidget* w) { return renderLoading(w, {900, 360}); }});
    add({QStringLiteral("admin_users_error"), adminPage, [](QWidget* w) { return renderError(w, {900, 560}); }});
    add({QStringLiteral("admin_users_error_narrow"), adminPage, [](QWidget* w) { return renderError(w, {420, 560}); }});
    add({QStringLiteral("admin_only"), adminPage, [](QWidget* w) { return renderNotice(w, {900, 360}); }});
    add({QStringLiteral("admin_only_narrow"), adminPage, [](QWidget* w) { return renderNotice(w, {420, 360}); }});
    // User 14 has the long name and address, kMe is one's own entry, and user 13 is a
    // non-administrator whose admin switch the error case turns on.
    add({QStringLiteral("admin_user_dialog"), [] { return dialogOf(14); },
         [](QWidget* w) {
             return renderDialog(w, {560, 420});
         }});
    add({QStringLiteral("admin_user_dialog_self"), [] { return dialogOf(kMe); },
         [](QWidget* w) {
             return renderDialog(w, {560, 420});
         }});
    add({QStringLiteral("admin_user_dialog_error"), [] { return dialogOf(13); },
         [](QWidget* w) {
             return renderDialog(w, {560, 420}, [](UserDialog* dialog) {
                 // The server keeps its last administrator: the refusal as the dialog shows it.
                 dialog->adminSwitch()->setChecked(true);
                 // Fails the next change with a 409 before saving, then waits until the dialog
                 // holds an error.
                 stand().users.failChanges(1, 409);
                 QCoro::Task<> saving = dialog->save();
                 settleUntil([dialog] { return dialog->error().has_value(); });
                 (void)saving;
             });
         }});
    add({QStringLiteral("admin_user_dialog_narrow"), [] { return dialogOf(13); },
         [](QWidget* w) {
             return renderDialog(w, {460, 420});
         }});
    return true;
}();

} // namespace admin_users_snapshots
} // namespace wb::snapshot
