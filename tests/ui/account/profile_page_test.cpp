#include "ui/account/delete_account_dialog.h"
#include "ui/account/profile_links.h"
#include "ui/account/profile_page.h"

#include "ui/board/board_header.h"

#include "data/app_db.h"
#include "l10n/l10n_context.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/account_notifier.h"
#include "state/auth_notifier.h"
#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "support/browser_catcher.h"
#include "support/screen_test.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"
#include "ui/kit/status_view.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace profile_page_test {

// Shared state for every test: the page under test, a temporary folder for picture files, the path
// the stubbed chooser hands back with a count of its calls, and the exceptions that escaped to the
// uncaught handler.
class ProfilePageTest : public test::ScreenTest
{
protected:
    // The expected texts below are English, so the language is switched before any screen is
    // built. The chooser stub never opens a dialog: it counts the call and returns `chosenPath`,
    // and an empty path plays the part of a cancelled chooser.
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        setUncaughtHandler([this](std::exception_ptr e) { uncaught.push_back(e); });
        ProfilePage::setImageChooser([this](QWidget*) {
            ++chooserCalls;
            return chosenPath;
        });
    }
    void TearDown() override
    {
        // The page goes first and posted events are delivered after it, so anything queued by its
        // destruction still runs while the test's chooser and handler are installed. The hooks are
        // then cleared so they do not reach into the next test, and the exception check comes last
        // so it sees everything that was delivered.
        page.reset();
        deliverPosted();
        ProfilePage::setImageChooser({});
        setUncaughtHandler({});
        EXPECT_TRUE(uncaught.empty());
        ScreenTest::TearDown();
    }

    void open()
    {
        // The page is built over the current scope, so tests that rebuild or sign out destroy it
        // first. A fixed 900 by 1400 size keeps width checks independent of the platform's default
        // size. An ASSERT failure here returns from `open` only, not from the calling test.
        page = std::make_unique<ProfilePage>(scope());
        page->resize(900, 1400);
        shell.top = page.get();
        shell.host()->show();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    void click(QAbstractButton* button)
    {
        // Each check returns from this helper only, and the test carries on after a failure. A
        // click is sent only to a button that is shown and enabled, as a user could reach it.
        ASSERT_NE(button, nullptr);
        // A control put into a shown layout is shown by it a turn of the event loop later.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(const QString& key, const QString& text)
    {
        // Only fields the current status shows can be typed into. `selectAll` makes the new text
        // replace the old one instead of being inserted into it.
        QLineEdit* edit = page->requisiteField(key);
        ASSERT_NE(edit, nullptr) << key.toStdString();
        ASSERT_TRUE(edit->isVisible()) << key.toStdString();
        edit->selectAll();
        // The test keyboard knows only ASCII keys; other texts arrive as an input method would commit them.
        bool ascii = true;
        // Code points below 0x7f are the plain ASCII keys the test keyboard can type; anything
        // else, such as Cyrillic, goes in through `insert`.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x7f;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    void chooseStatus(const char* status)
    {
        // A status is found by its item data, not its shown text, so the helper works in any
        // language; the empty string picks the "no status" item.
        QComboBox* box = page->statusChoice();
        const int index = box->findData(QString::fromLatin1(status));
        ASSERT_GE(index, 0) << status;
        box->setCurrentIndex(index);
        // `setCurrentIndex` by itself does not emit `activated`, which Qt sends only for a user's
        // choice, so it is emitted by hand here to reach the page's handling of a choice.
        Q_EMIT box->activated(index);
    }

    // Every PATCH the fake service recorded for the account document, oldest first.
    std::vector<FakeRequest> patches() const { return env.service.requestsTo("PATCH", "/auth/me"); }
    Json lastPatch() const
    {
        // With no PATCH at all the check fails and a null Json comes back, so the calling test
        // reports a mismatch instead of crashing on an empty list.
        const auto all = patches();
        EXPECT_FALSE(all.empty());
        return all.empty() ? Json() : Json::parse(all.back().body);
    }
    // Saves and waits for the answer's message.
    void save()
    {
        // The wait needs both a new message and the busy flag cleared. A save that ends without
        // any message would time out here.
        const qsizetype before = shell.snacks.size();
        click(page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() > before && !page->saving(); }));
    }

    QString writeImage(const QString& name, const QSize& size, const char* format)
    {
        // The file's format comes from `format`, not from the extension in `name`, so a test can
        // store a PNG under another name.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = files.path() + QLatin1Char('/') + name;
        QImageWriter writer(path, format);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }

    std::unique_ptr<ProfilePage> page;
    test::TempDir files;
    QString chosenPath;
    int chooserCalls = 0;
    std::vector<std::exception_ptr> uncaught;
};

// ----- what the screen shows --------------------------------------------------------------------------------

TEST_F(ProfilePageTest, WithoutAnAccountDocumentTheScreenSaysItNeedsTheServer)
{
    // Signed out: no document, one line instead of a blank page.
    open();
    // Signed out there is no document, and the status view shows its empty state with the server
    // notice.
    EXPECT_EQ(page->status()->state(), StatusView::State::empty);
    EXPECT_EQ(page->status()->emptyLabel()->text(),
              u"The profile is available when the app is connected to the server."_qs);
    EXPECT_TRUE(page->status()->emptyLabel()->isVisible());
    EXPECT_FALSE(page->filled());

    // An offline session: the stored token could not be checked with the server.
    page.reset();
    // The page was built over the old scope, so it is dropped, and cleared from the shell, before
    // the scope is rebuilt as an offline session.
    shell.top = nullptr;
    env.auth.setUnreachable(true);
    env.scope.reset();
    env.make(env.auth.issueToken("alice"));
    // A session is ready once the auth check has finished, here with the server unreachable. The
    // token counts as logged in, but not as online.
    ASSERT_TRUE(waitUntil([&] { return scope().auth().value().ready; }));
    ASSERT_TRUE(scope().auth().value().loggedIn);
    ASSERT_FALSE(scope().auth().value().online());
    open();
    EXPECT_EQ(page->status()->state(), StatusView::State::empty);
    EXPECT_EQ(page->status()->emptyLabel()->text(), t("profile.offline"));

    // The language changes while it is shown.
    setLanguage("ja");
    // The offline notice follows the language switch while it is on screen. The next check makes
    // sure the Japanese text differs from the English one, so this equality is not trivially true.
    EXPECT_EQ(page->status()->emptyLabel()->text(), t("profile.offline"));
    EXPECT_NE(t("profile.offline"), u"The profile is available when the app is connected to the server."_qs);
}

TEST_F(ProfilePageTest, TheDocumentFillsTheFieldsOnceAndTheHeaderFollowsEveryChange)
{
    open();
    // This document has a name with leading spaces, an INN sent as a number, a `company_name` that
    // the "ip" status does not show, and a `custom` key the screen has no field for.
    scope().account().set(Account::fromJson(Json{{"id", 1},
                                                 {"username", "alice"},
                                                 {"email", "alice@example.test"},
                                                 {"is_admin", false},
                                                 {"full_name", "  ёлка Иванова"},
                                                 {"avatar_url", nullptr},
                                                 {"requisites",
                                                  {{"legal_status", "ip"},
                                                   {"inn", 500100732259},
                                                   {"address", "Москва"},
                                                   {"company_name", "kept while hidden"},
                                                   {"custom", "x"}}}}));
    ASSERT_EQ(page->status()->state(), StatusView::State::content);
    EXPECT_TRUE(page->filled());
    EXPECT_EQ(page->fullNameField()->text(), u"  ёлка Иванова"_qs);
    EXPECT_EQ(page->legalStatus(), u"ip"_qs);
    EXPECT_EQ(page->statusChoice()->currentText(), u"Sole proprietor (Russia)"_qs);
    // A numeric JSON value is shown as its plain digits, with no separators or exponent.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->text(), u"500100732259"_qs) << "a number shows as its digits";
    EXPECT_EQ(page->requisiteField(u"address"_qs)->text(), u"Москва"_qs);
    EXPECT_EQ(page->requisiteField(u"company_name"_qs)->text(), u"kept while hidden"_qs);
    // The hidden field still holds its text from the document, ready for a status that shows it.
    EXPECT_FALSE(page->requisiteField(u"company_name"_qs)->isVisible());
    // For "ip" these nine fields show, in this order. Tab order and the keys sent on save both
    // follow this list.
    EXPECT_EQ(page->shownRequisiteKeys(), (QStringList{u"inn"_qs, u"ogrn"_qs, u"address"_qs, u"bank_name"_qs, u"bik"_qs,
                                                       u"account"_qs, u"corr_account"_qs, u"phone"_qs, u"email"_qs}));
    // Only the INN field asks input methods for digits; the address field asks for no such hint.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);
    EXPECT_EQ(page->requisiteField(u"address"_qs)->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhNone);
    EXPECT_EQ(page->findChild<QLabel*>(u"requisiteLabel_inn"_qs)->text(), u"INN (tax ID)"_qs);
    // With an email in the document, the header's display name is the email.
    EXPECT_EQ(page->displayNameLabel()->text(), u"alice@example.test"_qs);
    EXPECT_FALSE(page->adminBadge()->isVisible());
    EXPECT_FALSE(page->adminLink()->isVisible());
    EXPECT_EQ(page->avatarButton()->text(), u"Upload photo"_qs);
    EXPECT_FALSE(page->avatarRemoveButton()->isVisible());
    // The first character of the full name, upper-cased; the spaces before it do not count.
    EXPECT_EQ(page->avatar()->letter(), u"Ё"_qs);

    // A later document changes the header, never the fields.
    page->fullNameField()->setText(u"ёлка"_qs);
    // The letter follows the field as it is typed, not the saved document.
    EXPECT_EQ(page->avatar()->letter(), u"Ё"_qs);
    page->fullNameField()->setText(u"   "_qs);
    // A name of spaces counts as empty, so the letter comes from the display name: the email's
    // first character, upper-cased.
    EXPECT_EQ(page->avatar()->letter(), u"A"_qs) << "a blank name falls back to the display name";
    page->fullNameField()->setText(u"ёлка"_qs);
    // This second document has a different name and status, and it has no email and makes the user
    // an administrator.
    scope().account().set(Account::fromJson(Json{{"id", 1},
                                                 {"username", "alice"},
                                                 {"email", nullptr},
                                                 {"is_admin", true},
                                                 {"full_name", "Another"},
                                                 {"requisites", {{"legal_status", "ooo"}}}}));
    // The fields keep the typed name and the first status; only the header parts below take the
    // new document.
    EXPECT_EQ(page->fullNameField()->text(), u"ёлка"_qs);
    EXPECT_EQ(page->legalStatus(), u"ip"_qs);
    // With no email, the display name falls back to the username.
    EXPECT_EQ(page->displayNameLabel()->text(), u"alice"_qs);
    EXPECT_TRUE(page->adminBadge()->isVisible());
    EXPECT_EQ(page->adminBadge()->text(), u"Administrator"_qs);
    EXPECT_TRUE(page->adminLink()->isVisible());
    EXPECT_EQ(page->adminLink()->text(), u"Administration"_qs);

    // Without a full name the letter comes from the display name, "username" when there is no "email".
    page->fullNameField()->clear();
    EXPECT_EQ(page->avatar()->letter(), u"A"_qs);

    // The language changes while the screen is shown.
    setLanguage("ru");
    // Every text on the screen is rebuilt on the switch, including the selected status's label and
    // the requisite labels.
    EXPECT_EQ(page->statusChoice()->currentText(), u"Индивидуальный предприниматель"_qs);
    EXPECT_EQ(page->findChild<QLabel*>(u"requisiteLabel_inn"_qs)->text(), u"ИНН"_qs);
    EXPECT_EQ(page->saveButton()->text(), u"Сохранить"_qs);
    EXPECT_EQ(page->adminBadge()->text(), u"Администратор"_qs);
}

TEST_F(ProfilePageTest, TheAvatarLetterIsTheFirstUserPerceivedCharacter)
{
    open();
    // An empty full name starts the case from the display name; each case then types a name into
    // the field.
    scope().account().set(Account::fromJson(Json{{"id", 1}, {"username", "alice"}, {"full_name", ""}}));
    struct Case
    {
        QString name;
        QString letter;
    };
    // The letter is the first character a reader sees, upper-cased. A precomposed "é" becomes "É".
    // "e" with a combining accent stays two code units, and only its base letter is upper-cased.
    // An emoji outside the Basic Multilingual Plane is kept as its whole surrogate pair. A CJK
    // ideograph has no case and is kept as it is.
    const std::vector<Case> cases = {
        {u"émile"_qs, u"É"_qs},
        // "e" with a combining acute accent is one character to the reader.
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")},
        {QStringLiteral("\U0001F600 smile"), QStringLiteral("\U0001F600")},
        {u"山田"_qs, u"山"_qs},
    };
    for (const Case& c : cases) {
        page->fullNameField()->setText(c.name);
        EXPECT_EQ(page->avatar()->letter(), c.letter) << c.name.toStdString();
    }
}

// ----- saving ------------------------------------------------------------------------------------------------

TEST_F(ProfilePageTest, SwitchingTheStatusKeepsHiddenTextsAndSendsOnlyTheShownKeys)
{
    signIn("alice");
    open();
    ASSERT_EQ(page->status()->state(), StatusView::State::content);
    // Under "ooo" the company fields show. The INN is typed with spaces around it to check the
    // trimming on save.
    chooseStatus("ooo");
    type(u"company_name"_qs, u"ООО Ромашка"_qs);
    type(u"kpp"_qs, u"770101001"_qs);
    type(u"director"_qs, u"Петров"_qs);
    type(u"inn"_qs, u"  7701234567 "_qs);
    type(u"phone"_qs, u"+7 900"_qs);

    // Switching to "ip" hides the three company fields but does not clear them.
    chooseStatus("ip");
    EXPECT_EQ(page->legalStatus(), u"ip"_qs);
    for (const char* key : {"company_name", "kpp", "director"})
        EXPECT_FALSE(page->requisiteField(QString::fromLatin1(key))->isVisible()) << key;
    save();
    EXPECT_EQ(shell.snacks.back(), u"Saved"_qs);
    const Json sent = lastPatch();
    // The request carries `legal_status` and exactly the nine keys "ip" shows. The hidden company
    // texts are left out, the INN is trimmed, and untouched fields are sent as empty strings, not
    // dropped.
    EXPECT_EQ(sent["requisites"], (Json{{"legal_status", "ip"},
                                        {"inn", "7701234567"},
                                        {"ogrn", ""},
                                        {"address", ""},
                                        {"bank_name", ""},
                                        {"bik", ""},
                                        {"account", ""},
                                        {"corr_account", ""},
                                        {"phone", "+7 900"},
                                        {"email", ""}}));
    // The field keeps what was typed; only the request is trimmed.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->text(), u"  7701234567 "_qs);
    // The server's answer is the cached document now.
    EXPECT_EQ(scope().account().value().data->requisites.legalStatus, QStringLiteral("ip"));

    chooseStatus("ooo");
    // Back under "ooo" the texts typed earlier are still there, since switching never cleared
    // them.
    EXPECT_EQ(page->requisiteField(u"company_name"_qs)->text(), u"ООО Ромашка"_qs);
    EXPECT_EQ(page->requisiteField(u"kpp"_qs)->text(), u"770101001"_qs);
    EXPECT_EQ(page->requisiteField(u"director"_qs)->text(), u"Петров"_qs);
    EXPECT_EQ(page->shownRequisiteKeys().first(), u"company_name"_qs);
    save();
    const Json again = lastPatch()["requisites"];
    EXPECT_EQ(again["company_name"], "ООО Ромашка");
    EXPECT_EQ(again["kpp"], "770101001");
    EXPECT_EQ(again["director"], "Петров");
    // Thirteen entries: `legal_status` plus the twelve keys that "ooo" shows, the three company
    // keys among them.
    EXPECT_EQ(again.size(), 13u);
}

TEST_F(ProfilePageTest, WithoutAStatusOnlyPhoneAndEmailAreSent)
{
    // The stored status is one the screen has no entry for, and an INN is stored with it.
    env.auth.setRequisites("alice", Json{{"inn", "500100732259"}, {"legal_status", "unheard_of"}});
    signIn("alice");
    open();
    // A status the screen does not know shows no fields of its own, and the choice stays empty.
    EXPECT_EQ(page->shownRequisiteKeys(), (QStringList{u"phone"_qs, u"email"_qs}));
    // Index 0 is the item with no status. The page does not add the unknown value as an item of
    // its own.
    EXPECT_EQ(page->statusChoice()->currentIndex(), 0);
    // The stored INN still fills its field, even though no field for it is shown.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->text(), u"500100732259"_qs);
    // Choosing "no status" explicitly.
    chooseStatus("");
    EXPECT_FALSE(page->legalStatus().has_value());
    type(u"email"_qs, u" docs@example.test "_qs);
    page->fullNameField()->setText(u"  Alice Liddell  "_qs);
    save();
    const Json sent = lastPatch();
    // Without a status, only phone and email are sent, and no `legal_status` key at all. The full
    // name and email are trimmed, and the untouched phone goes as an empty string.
    EXPECT_EQ(sent,
              (Json{{"full_name", "Alice Liddell"}, {"requisites", {{"phone", ""}, {"email", "docs@example.test"}}}}));
}

TEST_F(ProfilePageTest, SaveIsBusyWhileTheRequestRunsAndARefusalNamesItsField)
{
    signIn("alice");
    open();
    chooseStatus("self_employed");
    // The stand-in checks the INN as the service does; its refusal names the field.
    type(u"inn"_qs, u"12ab"_qs);
    // The gate holds the 422 answer until `open`, so the busy state can be checked in between.
    test::AnswerGate gate;
    env.service.on("PATCH", "/auth/me", gate.holding([](const FakeRequest&) {
        return FakeAnswer::json(Json{{"detail", {{"field", "inn"}, {"code", "invalid"}}}}, 422);
    }));
    click(page->saveButton());
    // While the request runs, the button reads "Saving…" and is disabled, so the same form cannot
    // be sent twice.
    EXPECT_TRUE(page->saving());
    EXPECT_EQ(page->saveButton()->text(), u"Saving…"_qs);
    EXPECT_FALSE(page->saveButton()->isEnabled());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
    ASSERT_EQ(shell.snacks.size(), 1);
    // A refusal that names a field is shown with that field's label in quotes, in the language in
    // force, not with its key.
    EXPECT_EQ(shell.snacks.back(), u"Check the “INN (tax ID)” field"_qs);
    EXPECT_EQ(page->saveButton()->text(), u"Save"_qs);
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // A refusal changes no field: the rejected text stays for the user to correct.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->text(), u"12ab"_qs);

    // The real stand-in refuses the same way.
    env.auth.installRoutes();
    save();
    EXPECT_EQ(shell.snacks.back(), u"Check the “INN (tax ID)” field"_qs);
    // The refused save stored nothing: the requisites stay the empty object the account started
    // with.
    EXPECT_EQ(env.auth.documentOf("alice")->at("requisites"), Json::object()) << "nothing was stored";
}

TEST_F(ProfilePageTest, EveryOtherRefusalShowsTheErrorText)
{
    signIn("alice");
    open();
    struct Case
    {
        const char* what;
        FakeAnswer answer;
        QString message;
    };
    // Only a field name given as a string gets the field message. A `detail` that is plain text is
    // shown after "Error: ". A detail object without a string `field`, or a body with no `detail`,
    // is shown as its whole JSON in compact form. A body that is not JSON gets the generic message
    // with the status code, here 502.
    const std::vector<Case> cases = {
        {"a text detail", FakeAnswer::json(Json{{"detail", "Too many requests"}}, 429), u"Error: Too many requests"_qs},
        {"a detail object without a field", FakeAnswer::json(Json{{"detail", {{"code", "x"}}}}, 422),
         uR"(Error: {"detail":{"code":"x"}})"_qs},
        {"a field that is no text", FakeAnswer::json(Json{{"detail", {{"field", 3}}}}, 422),
         uR"(Error: {"detail":{"field":3}})"_qs},
        {"no detail", FakeAnswer::json(Json{{"error", "x"}}, 400), uR"(Error: {"error":"x"})"_qs},
        {"no JSON", FakeAnswer::text(502, "<html>Bad gateway</html>", "text/html"),
         u"The server could not handle the request (error 502). Please try again later."_qs},
    };
    for (const Case& c : cases) {
        // Each case replaces the PATCH handler, and `save` waits for that case's new message
        // before the next case begins.
        env.service.on("PATCH", "/auth/me", c.answer);
        save();
        EXPECT_EQ(shell.snacks.back(), c.message) << c.what;
        EXPECT_TRUE(page->saveButton()->isEnabled()) << c.what;
    }
    // No answer from the server at all.
    env.auth.installRoutes();
    env.auth.setUnreachable(true);
    save();
    EXPECT_EQ(shell.snacks.back(), t("account.offline"));
    // Neither a refusal nor a lost connection moves the screen to its error state; the form stays
    // for another try.
    EXPECT_EQ(page->status()->state(), StatusView::State::content) << "no failure closes the screen";
}

TEST_F(ProfilePageTest, AFiveHundredCharacterNameIsSentWholeAndTheColumnKeepsItsWidth)
{
    signIn("alice");
    open();
    // The status view holds the form's column, and its width is taken before the long name is
    // typed.
    const int width = page->status()->width();
    const QString longName = QString(u"Щ"_qs).repeated(500);
    page->fullNameField()->setText(longName);
    // Posted layout requests run first, so a column widened by the text would show up in the next
    // check.
    deliverPosted();
    EXPECT_EQ(page->status()->width(), width);
    EXPECT_EQ(page->avatar()->letter(), u"Щ"_qs);
    save();
    EXPECT_EQ(shell.snacks.back(), u"Saved"_qs);
    // All 500 characters reach the request and the stored document, with no cut along the way.
    EXPECT_EQ(QString::fromStdString(lastPatch()["full_name"].get<std::string>()), longName);
    EXPECT_EQ(QString::fromStdString(env.auth.documentOf("alice")->at("full_name").get<std::string>()), longName);
}

TEST_F(ProfilePageTest, ASaveAnsweredAfterTheScreenClosedStillUpdatesTheAccountButShowsNothing)
{
    signIn("alice");
    open();
    page->fullNameField()->setText(u"Late Name"_qs);
    test::AnswerGate gate;
    env.service.on("PATCH", "/auth/me", gate.holding([](const FakeRequest&) {
        return FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}, {"full_name", "Late Name"}});
    }));
    // The save is under way when the page is destroyed, and its answer arrives only after that.
    click(page->saveButton());
    page.reset();
    shell.top = nullptr;
    gate.open();
    // The answer still updates the cached account, even though no screen is open for it.
    ASSERT_TRUE(waitUntil([&] { return scope().account().value().data->fullName == QStringLiteral("Late Name"); }));
    // The wait continues until the gate has answered once and no request to the path is still
    // running, so the late answer is fully handled before the message check below.
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().running(u"/auth/me"_qs) == 0; }));
    deliverPosted();
    EXPECT_TRUE(shell.snacks.isEmpty());
    // Exactly one PATCH went out: closing the screen did not send the form again.
    EXPECT_EQ(env.service.requestsTo("PATCH", "/auth/me").size(), 1u);
}

// ----- the avatar --------------------------------------------------------------------------------------------

TEST_F(ProfilePageTest, AnUppercasePngIsSentAsPngAndTheNewPictureShows)
{
    signIn("alice");
    open();
    // Unsaved edits made before the upload, which must survive the upload's answer.
    page->fullNameField()->setText(u"Typed, not saved"_qs);
    chooseStatus("foreign");
    type(u"iban"_qs, u"DE00"_qs);
    // The extension is upper case, and the test expects it to be matched without regard to case,
    // so the picture is still sent as PNG.
    chosenPath = writeImage(u"Photo.PNG"_qs, QSize(300, 200), "png");
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return env.auth.avatarOf("alice").has_value() && !page->uploading(); }));
    const test::FakeAvatar sent = *env.auth.avatarOf("alice");
    EXPECT_EQ(sent.contentType, "image/png");
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(sent.bytes), "PNG"));
    // 300 by 200 is under the 1024 limit seen in the scaling test, so the picture is sent at its
    // own size.
    EXPECT_EQ(decoded.size(), QSize(300, 200)) << "a small picture keeps its size";
    EXPECT_TRUE(shell.snacks.isEmpty());

    // After the upload, the button offers to change the photo, and a remove button appears.
    EXPECT_EQ(page->avatarButton()->text(), u"Change photo"_qs);
    EXPECT_TRUE(page->avatarRemoveButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->avatar()->hasPicture(); }));
    // Texts typed before the upload stay.
    EXPECT_EQ(page->fullNameField()->text(), u"Typed, not saved"_qs);
    EXPECT_EQ(page->requisiteField(u"iban"_qs)->text(), u"DE00"_qs);
    EXPECT_EQ(page->legalStatus(), u"foreign"_qs);

    // Removal: the picture goes, the first button reads "Upload photo" again.
    click(page->avatarRemoveButton());
    ASSERT_TRUE(waitUntil([&] { return !page->avatarRemoveButton()->isVisible(); }));
    EXPECT_EQ(env.service.requestsTo("DELETE", "/auth/me/avatar").size(), 1u);
    EXPECT_FALSE(env.auth.avatarOf("alice").has_value());
    EXPECT_EQ(page->avatarButton()->text(), u"Upload photo"_qs);
    EXPECT_FALSE(page->avatar()->hasPicture());
    // The removal answer also leaves the unsaved name alone.
    EXPECT_EQ(page->fullNameField()->text(), u"Typed, not saved"_qs);
}

TEST_F(ProfilePageTest, AnUploadAnswerWithANewerAccountFillsTheFieldsTheUserLeftAlone)
{
    env.auth.setRequisites(
        "alice",
        Json{{"legal_status", "ip"}, {"inn", "500100732259"}, {"bank_name", "Old bank"}, {"address", "Old street"}});
    signIn("alice");
    open();
    ASSERT_EQ(page->legalStatus(), u"ip"_qs);
    // Only the address is edited by the user; every other field still shows what the document
    // said.
    type(u"address"_qs, u"Typed street"_qs);

    // Meanwhile the account changed elsewhere: its name and two requisites; the upload's answer says so.
    Json newer = *env.auth.documentOf("alice");
    newer["full_name"] = "Alice Newer";
    newer["avatar_url"] = "/api/media/me.png";
    newer["requisites"] = Json{{"legal_status", "ip"},
                               {"inn", "500100732259"},
                               {"bank_name", "New bank"},
                               {"address", "Their street"},
                               {"ogrn", "304500116000157"}};
    env.service.on("PUT", "/auth/me/avatar", FakeAnswer::json(newer));
    chosenPath = writeImage(u"photo.png"_qs, QSize(40, 40), "png");
    click(page->avatarButton());
    ASSERT_TRUE(
        waitUntil([&] { return !env.service.requestsTo("PUT", "/auth/me/avatar").empty() && !page->uploading(); }));

    // Fields the user left alone take the newer values, including the OGRN, which was empty
    // before. The address the user typed wins over the server's.
    EXPECT_EQ(page->fullNameField()->text(), u"Alice Newer"_qs);
    EXPECT_EQ(page->requisiteField(u"bank_name"_qs)->text(), u"New bank"_qs);
    EXPECT_EQ(page->requisiteField(u"ogrn"_qs)->text(), u"304500116000157"_qs);
    EXPECT_EQ(page->requisiteField(u"address"_qs)->text(), u"Typed street"_qs) << "what the user typed stays";
    // The letter now comes from the newer full name.
    EXPECT_EQ(page->avatar()->letter(), u"A"_qs);

    save();
    // The next save sends the merged form: the server's newer values together with the user's
    // typed address.
    const Json sent = lastPatch();
    EXPECT_EQ(sent["full_name"], "Alice Newer");
    EXPECT_EQ(sent["requisites"]["bank_name"], "New bank");
    EXPECT_EQ(sent["requisites"]["ogrn"], "304500116000157");
    EXPECT_EQ(sent["requisites"]["address"], "Typed street");
    EXPECT_EQ(sent["requisites"]["inn"], "500100732259");
}

TEST_F(ProfilePageTest, AChosenStatusAndATypedNameOutliveAnUploadAnswer)
{
    env.auth.setRequisites("alice", Json{{"legal_status", "ip"}, {"inn", "500100732259"}});
    signIn("alice");
    open();
    // Here the user has typed a name and chosen a status before the upload answers.
    page->fullNameField()->setText(u"Typed name"_qs);
    chooseStatus("foreign");
    Json newer = *env.auth.documentOf("alice");
    newer["full_name"] = "Alice Newer";
    newer["requisites"] = Json{{"legal_status", "ooo"}, {"inn", "7701234567"}};
    env.service.on("PUT", "/auth/me/avatar", FakeAnswer::json(newer));
    chosenPath = writeImage(u"photo.png"_qs, QSize(40, 40), "png");
    click(page->avatarButton());
    ASSERT_TRUE(
        waitUntil([&] { return !env.service.requestsTo("PUT", "/auth/me/avatar").empty() && !page->uploading(); }));
    EXPECT_EQ(page->fullNameField()->text(), u"Typed name"_qs);
    // A status chosen by the user is an edit too, so the answer's "ooo" does not replace it.
    EXPECT_EQ(page->legalStatus(), u"foreign"_qs);
    // The hidden field the user never touched follows the server too.
    EXPECT_EQ(page->requisiteField(u"inn"_qs)->text(), u"7701234567"_qs);
}

TEST_F(ProfilePageTest, OtherNamesAreEncodedAsJpeg)
{
    signIn("alice");
    open();
    // A PNG file under a ".gif" name: the name decides the format that is sent.
    chosenPath = writeImage(u"picture.gif"_qs, QSize(64, 48), "png");
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return env.auth.avatarOf("alice").has_value() && !page->uploading(); }));
    const test::FakeAvatar sent = *env.auth.avatarOf("alice");
    EXPECT_EQ(sent.contentType, "image/jpeg");
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(sent.bytes), "JPEG"));
    // Re-encoding keeps the size of a picture already under the limit.
    EXPECT_EQ(decoded.size(), QSize(64, 48));
}

TEST_F(ProfilePageTest, AFortyMegapixelPhotoIsScaledToFitWhileTheScreenKeepsAnswering)
{
    signIn("alice");
    open();
    // 8000 by 5000 is forty million pixels, encoded as JPEG.
    chosenPath = writeImage(u"huge.jpg"_qs, QSize(8000, 5000), "jpeg");
    click(page->avatarButton());
    // The work runs away from the window: right after the click the screen is busy, not frozen in it.
    EXPECT_TRUE(page->uploading());
    EXPECT_FALSE(page->avatarButton()->isEnabled());
    // Decoding, scaling and encoding a picture this large can take a while, so the wait allows 30
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return !page->uploading(); }, 30000));
    ASSERT_TRUE(env.auth.avatarOf("alice").has_value());
    const test::FakeAvatar sent = *env.auth.avatarOf("alice");
    EXPECT_EQ(sent.contentType, "image/jpeg");
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(sent.bytes), "JPEG"));
    // The longer side is scaled to 1024: 1024 / 8000 = 0.128, and 5000 × 0.128 = 640, which gives
    // 1024 by 640.
    EXPECT_EQ(decoded.size(), QSize(1024, 640));
    EXPECT_TRUE(page->avatarButton()->isEnabled());

    // A tall one fits by its height.
    chosenPath = writeImage(u"tall.png"_qs, QSize(1500, 3000), "png");
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return !page->uploading(); }, 30000));
    QImage tall;
    ASSERT_TRUE(tall.loadFromData(QByteArray::fromStdString(env.auth.avatarOf("alice")->bytes), "PNG"));
    EXPECT_EQ(tall.size(), QSize(512, 1024));
}

TEST_F(ProfilePageTest, AFileThatIsNoPictureIsNotSent)
{
    signIn("alice");
    open();
    // The file has a picture's name, but its bytes are text, so decoding fails before anything is
    // sent.
    chosenPath = files.path() + u"/notes.png"_qs;
    QFile file(chosenPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text, no picture at all");
    file.close();
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty() && !page->uploading(); }));
    EXPECT_EQ(shell.snacks.back(), u"This file is not a picture. Choose a PNG, JPEG or WebP image."_qs);
    EXPECT_TRUE(env.service.requestsTo("PUT", "/auth/me/avatar").empty());
    // The button is enabled again after the failure, so the user can choose another file.
    EXPECT_TRUE(page->avatarButton()->isEnabled());

    // Cancelling the chooser does nothing at all.
    chosenPath.clear();
    const int calls = chooserCalls;
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return chooserCalls == calls + 1; }));
    deliverPosted();
    EXPECT_FALSE(page->uploading());
    EXPECT_EQ(finished().running(u"/auth/me/avatar"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("PUT", "/auth/me/avatar").empty());
    // Still only the earlier message: a cancelled choice shows none.
    EXPECT_EQ(shell.snacks.size(), 1);
}

TEST_F(ProfilePageTest, ANewPictureUnderTheSameAddressShowsAtOnceHereAndInTheHeader)
{
    // The server keeps one address for the user's picture and changes what it serves there.
    auto served = std::make_shared<std::atomic<QRgb>>(qRgb(255, 0, 0));
    auto png = [](QRgb colour) { return test::solidPng(8, 8, QColor(colour)).toStdString(); };
    // The picture's address stays the same throughout; only the colour served there changes.
    env.service.on("GET", "/media/me.png", [served, png](const test::FakeRequest&) {
        FakeAnswer answer;
        answer.body = png(served->load());
        answer.contentType = "image/png";
        return answer;
    });
    signIn("alice");
    Json withPicture = *env.auth.documentOf("alice");
    withPicture["avatar_url"] = "/api/media/me.png";
    // The PUT and DELETE answers differ only in `avatar_url`. The upload keeps the same address,
    // so only a fresh download tells the new picture from the old one.
    Json withoutPicture = withPicture;
    withoutPicture["avatar_url"] = nullptr;
    env.service.on("PUT", "/auth/me/avatar", FakeAnswer::json(withPicture));
    env.service.on("DELETE", "/auth/me/avatar", FakeAnswer::json(withoutPicture));
    scope().account().set(Account::fromJson(withPicture));
    open();
    // The header is built over the same scope, to show that it follows the account's picture as
    // the profile does.
    BoardHeader header(scope(), {}, {});
    header.resize(1200, 64);
    header.show();
    // The centre pixel, with the alpha byte masked off. A null image gives 0, and none of the
    // colours used is black, so 0 never matches.
    const auto colourOf = [](const QImage& image) {
        return image.isNull() ? QRgb(0) : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
    };
    const auto bothShow = [&](QRgb colour) {
        // Both widgets must show the colour before the wait ends, the profile and the header
        // alike.
        return waitUntil([&] {
            return colourOf(page->avatar()->picture().toImage()) == (colour & 0xFFFFFF) &&
                   colourOf(header.avatarPicture()) == (colour & 0xFFFFFF);
        });
    };
    ASSERT_TRUE(bothShow(qRgb(255, 0, 0)));

    // The served colour changes before the upload, so blue appears only if both widgets download
    // the same address again instead of keeping red.
    served->store(qRgb(0, 0, 255));
    chosenPath = writeImage(u"new.png"_qs, QSize(40, 40), "png");
    click(page->avatarButton());
    EXPECT_TRUE(bothShow(qRgb(0, 0, 255))) << "the new picture shows without reopening the profile";

    // The removal clears the picture in both places before the green one is served.
    click(page->avatarRemoveButton());
    ASSERT_TRUE(waitUntil([&] { return !page->avatar()->hasPicture() && header.avatarPicture().isNull(); }));
    served->store(qRgb(0, 160, 0));
    click(page->avatarButton());
    // Green after a removal and a new upload means the removed blue picture is not reused.
    EXPECT_TRUE(bothShow(qRgb(0, 160, 0))) << "a picture removed and uploaded again is not the removed one";
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ProfilePageTest, AvatarFailuresShowTheErrorText)
{
    signIn("alice");
    open();
    // A 413 with a text detail is shown after "Error: ".
    env.service.on("PUT", "/auth/me/avatar", FakeAnswer::json(Json{{"detail", "Picture too large"}}, 413));
    chosenPath = writeImage(u"a.png"_qs, QSize(10, 10), "png");
    click(page->avatarButton());
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty() && !page->uploading(); }));
    EXPECT_EQ(shell.snacks.back(), u"Error: Picture too large"_qs);

    // The document is given a picture address, so the remove button is shown for the next step.
    scope().account().set(
        Account::fromJson(Json{{"id", 1}, {"username", "alice"}, {"avatar_url", "/media/avatars/none.png"}}));
    // The 500 with a detail object gets the generic message with its status code, not the JSON
    // that the 422 cases showed.
    env.service.on("DELETE", "/auth/me/avatar", FakeAnswer::json(Json{{"detail", {{"code", "gone"}}}}, 500));
    click(page->avatarRemoveButton());
    ASSERT_TRUE(waitUntil([&] { return shell.snacks.size() == 2; }));
    EXPECT_EQ(shell.snacks.back(), u"The server could not handle the request (error 500). Please try again later."_qs);
    // A failed removal leaves the remove button in place, as the picture is still there.
    EXPECT_TRUE(page->avatarRemoveButton()->isVisible());
}

TEST_F(ProfilePageTest, AnUploadAnsweredAfterTheScreenClosedShowsNothing)
{
    signIn("alice");
    open();
    test::AnswerGate gate;
    env.service.on("PUT", "/auth/me/avatar",
                   gate.holding(FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}, {"avatar_url", "/x.png"}})));
    chosenPath = writeImage(u"a.png"_qs, QSize(10, 10), "png");
    click(page->avatarButton());
    // The upload has reached the server before the page is destroyed.
    ASSERT_TRUE(waitUntil([&] { return env.service.requestsTo("PUT", "/auth/me/avatar").size() == 1; }));
    page.reset();
    shell.top = nullptr;
    gate.open();
    // The late answer still updates the cached account's picture address; the closed screen shows
    // nothing for it.
    ASSERT_TRUE(waitUntil([&] { return scope().account().value().data->avatarUrl == QStringLiteral("/x.png"); }));
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().running(u"/auth/me/avatar"_qs) == 0; }));
    deliverPosted();
    EXPECT_TRUE(shell.snacks.isEmpty());
}

// ----- links ---------------------------------------------------------------------------------------------------

TEST_F(ProfilePageTest, TheMoreLinksOpenTheirRoutesAndAddresses)
{
    signIn("alice");
    open();
    // The support link's text shows the configured support address.
    EXPECT_EQ(page->findChild<QAbstractButton*>(u"profileSupportLink"_qs)->text(),
              u"Support: "_qs + AppConfig::supportEmail());
    click(page->findChild<QAbstractButton*>(u"profileDocumentsLink"_qs));
    // The documents link goes to a route inside the app; it opens no outside address.
    EXPECT_EQ(shell.pushed, QStringList{u"/documents"_qs});
    EXPECT_FALSE(page->adminLink()->isVisible());

    // Addresses that would open outside the app are recorded here, in order, so the next checks
    // can read them.
    test::BrowserCatcher catcher;
    click(page->findChild<QAbstractButton*>(u"profilePrivacyLink"_qs));
    click(page->findChild<QAbstractButton*>(u"profileSupportLink"_qs));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(AppConfig::privacyPolicyUrl()));
    EXPECT_EQ(catcher.urls[1], QUrl(u"mailto:"_qs + AppConfig::supportEmail()));

    // An administrator has the administration link too.
    env.auth.addAccount({.id = 5, .username = "root", .password = "pw", .locale = "en", .isAdmin = true});
    page.reset();
    signIn("root");
    open();
    click(page->adminLink());
    EXPECT_EQ(shell.pushed.back(), u"/admin"_qs);
}

TEST(ProfileLinks, OnlySafeAddressesAreOpened)
{
    // Only http and https addresses with a host are let through, and the scheme is matched without
    // regard to case. Other schemes, relative paths, a scheme with no host and an empty string all
    // give no address.
    EXPECT_EQ(privacyPolicyLink(u"https://workbloom.app/privacy"_qs), QUrl(u"https://workbloom.app/privacy"_qs));
    EXPECT_EQ(privacyPolicyLink(u"HTTP://example.test/p"_qs), QUrl(u"HTTP://example.test/p"_qs));
    for (const QString& bad : {u"file:///etc/passwd"_qs, u"javascript:alert(1)"_qs, u"mailto:a@b.c"_qs, u"/privacy"_qs,
                               u"https://"_qs, QString()})
        EXPECT_FALSE(privacyPolicyLink(bad).has_value()) << bad.toStdString();

    // The mail link takes one plain address. Query parts, "&", commas, spaces, a missing or second
    // "@", a line break and an empty string each give no link.
    EXPECT_EQ(supportMailLink(u"support@workbloom.app"_qs), QUrl(u"mailto:support@workbloom.app"_qs));
    for (const QString& bad : {u"support@workbloom.app?bcc=x@y.z"_qs, u"a@b.c&body=hi"_qs, u"a@b.c,d@e.f"_qs,
                               u"a b@c.d"_qs, u"nobody"_qs, u"a@b@c"_qs, u"a@b.c\nBcc: x@y.z"_qs, QString()})
        EXPECT_FALSE(supportMailLink(bad).has_value()) << bad.toStdString();
}

// ----- account deletion ------------------------------------------------------------------------------------------

TEST_F(ProfilePageTest, TheDeletionDialogConfirmsOnlyWithAPasswordAndCancelSendsNothing)
{
    signIn("alice");
    open();
    click(page->deleteButton());
    auto* dialog = shell.topDialogAs<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Delete your account forever?"_qs);
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    // The dialog opens with the password field focused and its text hidden.
    EXPECT_EQ(dialog->passwordField()->window()->focusWidget(), dialog->passwordField());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->confirmButton()->text(), u"Delete forever"_qs);
    QTest::keyClicks(dialog->passwordField(), u" "_qs);
    // Any character enables the button, a space too: the password is not trimmed before this
    // check.
    EXPECT_TRUE(dialog->confirmButton()->isEnabled()) << "a space counts";
    dialog->passwordField()->clear();
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    QTest::keyClicks(dialog->passwordField(), u"x"_qs);
    click(dialog->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    deliverPosted();
    // Cancel closes the dialog and starts no request, even with a password typed.
    EXPECT_EQ(finished().running(u"/auth/me/delete"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("POST", "/auth/me/delete").empty());

    // Dismissed by the scrim: nothing either.
    click(page->deleteButton());
    ASSERT_NE(shell.topDialogAs<DeleteAccountDialog>(), nullptr);
    // Dismissing by the scrim behaves like Cancel.
    shell.dismissTop();
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    deliverPosted();
    EXPECT_EQ(finished().running(u"/auth/me/delete"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("POST", "/auth/me/delete").empty());
    EXPECT_TRUE(scope().auth().value().loggedIn);
}

TEST_F(ProfilePageTest, RefusedDeletionsKeepTheUserSignedIn)
{
    env.auth.addAccount({.id = 5, .username = "root", .password = "pw", .locale = "en", .isAdmin = true});
    signIn("root");
    open();
    struct Case
    {
        const char* what;
        QString password;
        std::optional<FakeAnswer> answer;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a wrong password", u"wrong"_qs, std::nullopt, u"Wrong password"_qs},
        {"the last administrator", u"pw"_qs, std::nullopt,
         u"This is the last administrator: appoint another one first."_qs},
        {"any other refusal", u"pw"_qs, FakeAnswer::json(Json{{"detail", "Try later"}}, 503), u"Error: Try later"_qs},
    };
    for (const Case& c : cases) {
        if (c.answer)
            env.service.on("POST", "/auth/me/delete", *c.answer);
        click(page->deleteButton());
        auto* dialog = shell.topDialogAs<DeleteAccountDialog>();
        ASSERT_NE(dialog, nullptr) << c.what;
        // Each pass opens a new dialog, since a refusal closed the one before.
        QTest::keyClicks(dialog->passwordField(), c.password);
        click(dialog->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty() && shell.snacks.back() == c.message; })) << c.what;
        // No refusal signs the user out, and the server still holds the account.
        EXPECT_TRUE(scope().auth().value().loggedIn) << c.what;
        EXPECT_TRUE(env.auth.hasAccount("root")) << c.what;
    }
    // The first request carries the password exactly as typed, under the key `password`.
    EXPECT_EQ(Json::parse(env.service.requestsTo("POST", "/auth/me/delete").front().body),
              (Json{{"password", "wrong"}}));
    EXPECT_EQ(page->status()->state(), StatusView::State::content);
}

TEST_F(ProfilePageTest, ADeletedAccountIsForgottenHere)
{
    signIn("alice");
    task(u"a local task"_qs);
    // A local task proves below that the device's data goes along with the account.
    ASSERT_FALSE(await(scope().db().allTasks()).empty());
    open();
    click(page->deleteButton());
    auto* dialog = shell.topDialogAs<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    // Sent exactly as typed, surrounding spaces included.
    QTest::keyClicks(dialog->passwordField(), u" wonderland"_qs);
    click(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    EXPECT_EQ(shell.snacks.back(), u"Wrong password"_qs);

    click(page->deleteButton());
    dialog = shell.topDialogAs<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->passwordField(), u"wonderland"_qs);
    // Return in the password field confirms the dialog, as the button does.
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !scope().auth().value().loggedIn; }));
    EXPECT_FALSE(env.auth.hasAccount("alice"));
    EXPECT_TRUE(await(scope().db().allTasks()).empty());
    ASSERT_NE(env.keys, nullptr);
    // The stored session token is removed from the secure store.
    EXPECT_FALSE(env.keys->values.contains(QString::fromLatin1(AuthNotifier::kTokenKey)));
    // Still only the earlier refusal: a successful deletion adds no message.
    EXPECT_EQ(shell.snacks.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return shell.resets == QStringList{u"/"_qs}; }))
        << "only the board's route is left, with the login over it";
}

TEST_F(ProfilePageTest, AScreenClosedWhileTheDialogIsOpenDeletesNothing)
{
    signIn("alice");
    open();
    click(page->deleteButton());
    auto* dialog = shell.topDialogAs<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->passwordField(), u"wonderland"_qs);
    // The page is destroyed while its dialog stays open; the confirm click that follows must send
    // nothing.
    page.reset();
    shell.top = nullptr;
    click(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
    deliverPosted();
    EXPECT_EQ(finished().running(u"/auth/me/delete"_qs), 0);
    EXPECT_TRUE(env.service.requestsTo("POST", "/auth/me/delete").empty());
    // The dialog closes without a request, and the user stays signed in.
    EXPECT_TRUE(scope().auth().value().loggedIn);
}

TEST_F(ProfilePageTest, AnAccountDeletedAfterTheScreenClosedIsStillForgotten)
{
    signIn("alice");
    open();
    test::AnswerGate gate;
    // The gate holds the 204 until the page is gone.
    env.service.on("POST", "/auth/me/delete", gate.holding(FakeAnswer::empty(204)));
    click(page->deleteButton());
    auto* dialog = shell.topDialogAs<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->passwordField(), u"wonderland"_qs);
    click(dialog->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return env.service.requestsTo("POST", "/auth/me/delete").size() == 1; }));
    page.reset();
    shell.top = nullptr;
    gate.open();
    // The server has removed the account: nothing of it may stay signed in here.
    ASSERT_TRUE(waitUntil([&] { return !scope().auth().value().loggedIn; }));
    ASSERT_TRUE(waitUntil([&] { return gate.answered() == 1 && finished().running(u"/auth/me/delete"_qs) == 0; }));
    deliverPosted();
    EXPECT_TRUE(shell.snacks.isEmpty());
}

TEST_F(ProfilePageTest, ALoadingAndAFailedDocumentShowWhileTheScreenIsOpen)
{
    // Opened signed out, the page is in its empty state before any document is asked for.
    open();
    EXPECT_EQ(page->status()->state(), StatusView::State::empty);
    test::AnswerGate gate;
    env.service.on("GET", "/auth/me",
                   gate.holding(FakeAnswer::json(Json{{"detail", "Account service is resting"}}, 500)));
    const std::string token = env.auth.issueToken("alice");
    // Accepting the session starts the document fetch, which the gate holds, so the loading state
    // can be seen.
    await(scope().auth().acceptSession(Json{{"token", token}, {"id", 1}, {"username", "alice"}, {"locale", "en"}}));
    ASSERT_TRUE(waitUntil([&] { return page->status()->state() == StatusView::State::loading; }));
    EXPECT_TRUE(page->status()->progress()->isVisible());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return page->status()->state() == StatusView::State::error; }));
    // A failed fetch shows the server's text detail after "Error: ".
    EXPECT_EQ(page->status()->errorLabel()->text(), u"Error: Account service is resting"_qs);
    EXPECT_FALSE(page->filled());
}

TEST_F(ProfilePageTest, ADocumentThatDoesNotReadShowsTheLoadErrorAndCannotBeSaved)
{
    // Each case lacks a required field, gives a field the wrong type, has a number too large for
    // the id, or is not an object at all.
    const struct
    {
        const char* name;
        Json document;
    } cases[] = {
        {"empty", Json::object()},
        {"all null", Json{{"id", nullptr},
                          {"username", nullptr},
                          {"email", nullptr},
                          {"full_name", nullptr},
                          {"requisites", nullptr}}},
        {"id as text", Json{{"id", "1"}, {"username", "alice"}}},
        {"id out of range", Json::parse(R"({"id": 1e300, "username": "alice"})")},
        {"username as number", Json{{"id", 1}, {"username", 7}}},
        {"full name as number", Json{{"id", 1}, {"username", "alice"}, {"full_name", 5}}},
        {"requisites as text", Json{{"id", 1}, {"username", "alice"}, {"requisites", "inn=1"}}},
        {"requisites as list", Json{{"id", 1}, {"username", "alice"}, {"requisites", Json::array({1})}}},
        {"status as number", Json{{"id", 1}, {"username", "alice"}, {"requisites", {{"legal_status", 3}}}}},
        {"admin flag as text", Json{{"id", 1}, {"username", "alice"}, {"is_admin", "yes"}}},
        {"a list", Json::array({Json{{"id", 1}, {"username", "alice"}}})},
    };
    const std::string token = env.auth.issueToken("alice");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts over: the page is destroyed, the GET route is replaced, and the
        // session is dropped and accepted again, so the document is fetched afresh.
        page.reset();
        env.service.on("GET", "/auth/me",
                       [document = c.document](const FakeRequest&) { return FakeAnswer::json(document); });
        await(scope().auth().logout());
        await(scope().auth().acceptSession(Json{{"token", token}, {"id", 1}, {"username", "alice"}, {"locale", "en"}}));
        // The page opens only after the fetch has finished, so it starts from the failed document.
        ASSERT_TRUE(waitUntil([&] { return !scope().account().value().loading; }));
        open();
        EXPECT_EQ(page->status()->state(), StatusView::State::error);
        EXPECT_EQ(page->status()->errorLabel()->text(), u"Error: The server sent an answer that could not be read."_qs);
        EXPECT_TRUE(page->status()->errorLabel()->isVisible());
        EXPECT_FALSE(page->saveButton()->isVisible());
        EXPECT_FALSE(page->fullNameField()->isVisible());
        EXPECT_FALSE(page->filled());
        EXPECT_FALSE(page->canSave());
        // Enter in a field of the hidden form saves nothing either.
        QTest::keyClick(page->fullNameField(), Qt::Key_Return);
        deliverPosted();
        EXPECT_EQ(finished().running(), 0) << "nothing was sent";
        // The read error follows the language switch. The language is set back so the next case
        // compares English texts.
        setLanguage("ru");
        EXPECT_EQ(page->status()->errorLabel()->text(),
                  u"Ошибка: Сервер прислал ответ, который не удалось прочитать."_qs);
        setLanguage("en");
    }
    // Not one PATCH went out in any case.
    EXPECT_TRUE(patches().empty());

    // A document that does read, also with nothing filled in yet, gives the form.
    page.reset();
    // Nulls in the optional fields are read as empty values, so this document gives a form that
    // can be saved.
    env.service.on("GET", "/auth/me", [](const FakeRequest&) {
        return FakeAnswer::json(Json{
            {"id", 1}, {"username", "alice"}, {"email", nullptr}, {"full_name", nullptr}, {"requisites", nullptr}});
    });
    await(scope().auth().logout());
    await(scope().auth().acceptSession(Json{{"token", token}, {"id", 1}, {"username", "alice"}, {"locale", "en"}}));
    ASSERT_TRUE(waitUntil([&] { return !scope().account().value().loading; }));
    open();
    EXPECT_EQ(page->status()->state(), StatusView::State::content);
    EXPECT_TRUE(page->canSave());
    EXPECT_TRUE(page->saveButton()->isVisible());
}

TEST_F(ProfilePageTest, ASaveAnsweredWithAnUnreadableDocumentKeepsTheFormAndSaysSo)
{
    signIn("alice");
    open();
    ASSERT_EQ(page->status()->state(), StatusView::State::content);
    const std::optional<Account> before = scope().account().value().data;
    page->fullNameField()->setText(u"Alice Liddell"_qs);
    // An empty object in reply to a save cannot be read as an account document.
    env.service.on("PATCH", "/auth/me", [](const FakeRequest&) { return FakeAnswer::json(Json::object()); });
    save();
    EXPECT_EQ(shell.snacks.back(), u"Error: The server sent an answer that could not be read."_qs);
    // The cached document is not replaced by the unreadable answer, and the typed name stays in
    // the form for another try.
    EXPECT_EQ(scope().account().value().data, before) << "the cached document stays";
    EXPECT_EQ(page->status()->state(), StatusView::State::content);
    EXPECT_EQ(page->fullNameField()->text(), u"Alice Liddell"_qs);
    EXPECT_TRUE(page->canSave());
}

// ----- by keyboard ------------------------------------------------------------------------------------------

// The keys a user presses on the focused widget, as the keyboard delivers them.
void press(Qt::Key key)
{
    // The key goes to whichever widget has the focus now, so each press follows the focus as a
    // real keyboard does.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key);
}

TEST_F(ProfilePageTest, TabGoesFromTheStatusThroughTheFieldsItShowsToSaveAndTypingStaysInThem)
{
    signIn("alice");
    open();
    ASSERT_EQ(page->status()->state(), StatusView::State::content);
    QComboBox* box = page->statusChoice();
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    // Each status in turn, chosen with the arrow keys; the later ones bring fields the earlier ones did not have.
    for (const char* status : {"self_employed", "ip", "ooo", "foreign"}) {
        SCOPED_TRACE(status);
        box->setFocus(Qt::TabFocusReason);
        // Down is pressed until the wanted status is selected. The bound on the count stops the
        // loop if the status is missing, and the check below then fails.
        for (int i = 0; i < box->count() && box->currentData().toString() != QString::fromLatin1(status); ++i)
            press(Qt::Key_Down);
        ASSERT_EQ(page->legalStatus(), QString::fromLatin1(status));
        // Fields the new status shows are put into the layout and become focusable only after
        // posted events run.
        deliverPosted();
        const QStringList keys = page->shownRequisiteKeys();
        ASSERT_GE(keys.size(), 3);
        for (const QString& key : keys) {
            press(Qt::Key_Tab);
            QLineEdit* field = page->requisiteField(key);
            // Each Tab lands on the next field the status shows, skipping hidden ones.
            ASSERT_EQ(QApplication::focusWidget(), field) << key.toStdString();
            // A word with a space in it, as a company's name has: the space is the field's, not a press of Save.
            field->clear();
            QTest::keyClicks(field, QStringLiteral("Acme Ltd"));
            // The space stays in the field; it does not press Save or move the focus.
            EXPECT_EQ(field->text(), QStringLiteral("Acme Ltd")) << key.toStdString();
        }
        // After the last field: Save, not the way back or anything further down.
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), page->saveButton());
        // No save was sent and no screen was left, so neither the typed spaces nor the Tabs did
        // anything but move through the form.
        EXPECT_TRUE(patches().empty());
        EXPECT_EQ(shell.pops, 0);
        // And back again: Shift+Tab from Save returns to the last field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Shift+Tab returns from Save to the last field the status shows, not to a hidden one.
        EXPECT_EQ(QApplication::focusWidget(), page->requisiteField(keys.last()));
    }
}

} // namespace profile_page_test
