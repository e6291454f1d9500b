// The profile screen: an administrator with a company's requisites and a picture, a plain account without a
// status, a narrow window, a save under way, the offline note, and the account deletion dialog empty and filled.
// The account document is handed to the screen as a loaded one; the in-process stand-in on loopback only holds
// a save open so the busy button can be seen.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "state/secure_store.h"
#include "support/fake_service.h"
#include "state/account_notifier.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/profile_page.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace wb::snapshot {
namespace profile_snapshots {

class NoSecrets final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

test::FakeService& server()
{
    static auto* service = [] {
        auto* s = new test::FakeService;
        test::FakeAnswer held;
        held.stall = true;
        s->on("PATCH", "/auth/me", held);
        return s;
    }();
    return *service;
}

AppScope& profileScope()
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        const QString path = dir->path();
        o.dataDirectory = [path] { return path; };
        // The stand-in has no picture to give: the one below is painted in.
        o.apiBaseUrl = server().baseUrl();
        o.secureStore = [] { return std::make_unique<NoSecrets>(); };
        auto* s = new AppScope(std::move(o));
        QElapsedTimer t;
        t.start();
        while (!s->auth().value().ready && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return s;
    }();
    return *scope;
}

Json adminDocument()
{
    return Json{{"id", 1},
                {"username", "anna"},
                {"email", "anna.petrova@example.com"},
                {"is_admin", true},
                {"avatar_url", "/media/avatars/1.png"},
                {"full_name", "Петрова Анна Сергеевна"},
                {"requisites",
                 {{"legal_status", "ooo"},
                  {"company_name", "ООО «Ромашка»"},
                  {"inn", "7701234567"},
                  {"kpp", "770101001"},
                  {"ogrn", "1027700132195"},
                  {"address", "Москва, ул. Примерная, д. 1, офис 12"},
                  {"director", "Петрова А. С."},
                  {"bank_name", "АО «Демо-Банк»"},
                  {"bik", "044525225"},
                  {"account", "40702810099910004312"},
                  {"corr_account", "30101810400000000225"},
                  {"phone", "+7 900 123-45-67"},
                  {"email", "docs@romashka.example"}}}};
}

Json plainDocument()
{
    return Json{{"id", 2},           {"username", "kenji"},  {"email", nullptr},
                {"is_admin", false}, {"full_name", nullptr}, {"requisites", nullptr}};
}

QPixmap samplePicture()
{
    QPixmap picture(144, 144);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 144, 144);
    g.setColorAt(0, QColor(0x2F, 0x80, 0xED));
    g.setColorAt(1, QColor(0x9B, 0x51, 0xE0));
    p.fillRect(picture.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(46, 26, 52, 52));
    p.drawEllipse(QRectF(22, 88, 100, 90));
    return picture;
}

QWidget* profilePage()
{
    return new ProfilePage(profileScope());
}

// The account document is handed over once the page exists; `change` then plays the user's part.
QImage renderProfile(QWidget* widget, QSize size, std::optional<Json> document,
                     const std::function<void(ProfilePage*)>& change = {})
{
    auto* page = static_cast<ProfilePage*>(widget);
    page->resize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    settle();
    profileScope().account().set(document ? std::optional<Account>(Account::fromJson(*document)) : std::nullopt);
    if (change)
        change(page);
    settle();
    const QImage image = page->grab().toImage();
    // The next page starts from no document again.
    profileScope().account().set(std::nullopt);
    return image;
}

// A dialog card centred on a dimmed page, as the window shows it.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(QWidget* card)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(40, 40, 40, 40);
        col->addWidget(card, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), wb().bg);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

QImage renderDialog(QWidget* widget, QSize size, const std::function<void(QWidget*)>& change = {})
{
    widget->resize(size);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    if (change)
        change(widget);
    settle();
    return widget->grab().toImage();
}

const bool registered = [] {
    add({QStringLiteral("profile_page"), profilePage, [](QWidget* w) {
             return renderProfile(w, {900, 2080}, adminDocument(),
                                  [](ProfilePage* page) { page->avatar()->setPicture(samplePicture()); });
         }});
    // Opened from the board: the way back names it.
    add({QStringLiteral("profile_over_board"), profilePage, [](QWidget* w) {
             const ScreenBeneath beneath(w, QStringLiteral("nav.board"));
             return renderProfile(w, {900, 520}, plainDocument());
         }});
    add({QStringLiteral("profile_plain"), profilePage, [](QWidget* w) {
             return renderProfile(w, {900, 1240}, plainDocument());
         }});
    add({QStringLiteral("profile_narrow"), profilePage, [](QWidget* w) {
             return renderProfile(w, {420, 1200}, adminDocument(), [](ProfilePage* page) {
                 // The self-employed fields, and a long name that has to fit the column.
                 QComboBox* box = page->statusChoice();
                 const int index = box->findData(QStringLiteral("self_employed"));
                 box->setCurrentIndex(index);
                 Q_EMIT box->activated(index);
                 page->fullNameField()->setText(QString(QStringLiteral("Константинопольский-")).repeated(8));
             });
         }});
    add({QStringLiteral("profile_saving"), profilePage, [](QWidget* w) {
             return renderProfile(w, {900, 980}, plainDocument(), [](ProfilePage* page) {
                 // The save button as it reads while the answer is awaited.
                 page->saveButton()->click();
             });
         }});
    add({QStringLiteral("profile_offline"), profilePage, [](QWidget* w) {
             return renderProfile(w, {900, 260}, std::nullopt);
         }});
    add({QStringLiteral("profile_delete_dialog"),
         [] { return static_cast<QWidget*>(new Backdrop(new DeleteAccountDialog)); },
         [](QWidget* w) {
             return renderDialog(w, {540, 380});
         }});
    add({QStringLiteral("profile_delete_dialog_filled"),
         [] { return static_cast<QWidget*>(new Backdrop(new DeleteAccountDialog)); },
         [](QWidget* w) {
             return renderDialog(w, {540, 380}, [](QWidget* backdrop) {
                 backdrop->findChild<DeleteAccountDialog*>()->passwordField()->setText(QStringLiteral("secret"));
             });
         }});
    return true;
}();

} // namespace profile_snapshots
} // namespace wb::snapshot
