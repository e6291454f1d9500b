/*
 * Drives the ad editor dialog against a fake server: each test opens it on the test shell, either
 * empty for a new ad or filled from an ad that the fake ads service stores. It then clicks, types
 * or picks pictures and checks the widgets, the error label and the POST, PUT and DELETE requests
 * the fake recorded. Pictures arrive through a replaceable static image chooser that the fixture
 * points at fixed bytes and resets after each test. Saving and deleting run asynchronously, so
 * every check after a click waits with waitUntil. Answer gates hold a request open so the busy
 * state, or a dialog closed mid-request, can be observed.
 */
#include "ui/admin/ad_dialog.h"

#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "data/api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "support/fake_ads_service.h"
#include "support/screen_test.h"
#include "ui/kit/error_text.h"
#include "ui/controls/toggle_switch.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace ad_dialog_test {

// Every picture in these tests is a solid one-colour PNG; only its byte size, its dimensions and
// its format matter to the dialog's checks.
QByteArray adDialogPng(int width, int height)
{
    return test::solidPng(width, height, QColor(0x33, 0x99, 0xcc));
}

// A real picture of exactly `size` bytes: a small PNG with the rest made up by bytes after its end, which
// readers skip.
QByteArray adDialogPngOfSize(qsizetype size)
{
    QByteArray bytes = adDialogPng(8, 8);
    // The padding is the wanted size minus the PNG's own length, so for kMaxImageBytes the result
    // is exactly that many bytes, and for kMaxImageBytes + 1 it is one byte more.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Each test gets an English UI, an API token, a fake ads service over the fake server, and a 760
// by 1000 host window that is tall enough for the whole form unless a test shrinks the dialog.
class AdDialogTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        setLanguage("en");
        scope().api().setToken(QStringLiteral("tok"));
        // The fake ads service answers the dialog's ad requests and keeps the stored ads, so tests
        // can read back what a save or a delete changed.
        ads = std::make_unique<test::FakeAdsService>(service());
        showWindow(760, 1000);
    }
    void TearDown() override
    {
        // The image chooser is static, so it is reset here; otherwise the last picked bytes of one
        // test would feed the next. The uncaught-exception handler that the delete test replaces
        // is also restored here.
        AdDialog::setImageChooser({});
        setUncaughtHandler(printUncaught);
        ScreenTest::TearDown();
    }

    // The Json goes through AdminAd::fromJson, as the list does; with no Json the dialog opens for
    // a new ad. The showDialog task is kept in m_showing while the dialog is open, and each open
    // replaces it.
    AdDialog* open(std::optional<Json> ad = std::nullopt)
    {
        std::optional<AdminAd> entry;
        if (ad)
            entry = AdminAd::fromJson(*ad);
        m_showing = shell.showDialog(new AdDialog(scope(), std::move(entry)));
        auto* dialog = shell.topDialogAs<AdDialog>();
        EXPECT_TRUE(dialog);
        return dialog;
    }

    // An ad the fake holds, as the list hands it to the dialog.
    Json stored(Json fields)
    {
        // addAd returns the new id, and the stored copy carries that id, which the tests read back
        // as ad["id"].
        const std::int64_t id = ads->addAd(std::move(fields));
        return *ads->ad(id);
    }

    // The stored ad gets this picture, as a save that sends only the picture gives it.
    void givePicture(std::int64_t id, const QByteArray& png)
    {
        // The body carries only the two image fields, so this PUT leaves the other stored fields
        // as they were. Because it is awaited, the picture is stored before the dialog opens. It
        // is still recorded as a request, so tests that count saves clear the requests after it.
        Json body{{"image_base64", png.toBase64().toStdString()}, {"image_mime", "image/png"}};
        await(scope().api().call(QStringLiteral("PUT"), QStringLiteral("/admin/ads/") + QString::number(id),
                                 {.body = std::move(body)}));
    }

    // Feeds the next pick with exactly these bytes.
    static void pickNext(QString name, QByteArray bytes)
    {
        // The lambda captures name and bytes by value and ignores the parent widget, so every
        // later pick returns the same picture until TearDown resets the chooser.
        AdDialog::setImageChooser([name, bytes](QWidget*) { return std::optional<PickedImage>({name, bytes}); });
    }
    static void pick(AdDialog* dialog, QString name, QByteArray bytes)
    {
        pickNext(std::move(name), std::move(bytes));
        dialog->imageButton()->click();
        // The test takes the image button becoming enabled again as the sign that the pick has
        // been handled, whether it was accepted or refused.
        ASSERT_TRUE(waitUntil([&] { return dialog->imageButton()->isEnabled(); }));
    }

    std::vector<FakeRequest> saves() const
    {
        std::vector<FakeRequest> out;
        for (const FakeRequest& r : service().requests()) {
            // rfind at position 0 is a prefix test, so both "/admin/ads" and "/admin/ads/<id>"
            // count, while DELETE and any GET do not.
            if ((r.method == "POST" || r.method == "PUT") && r.path.rfind("/admin/ads", 0) == 0)
                out.push_back(r);
        }
        return out;
    }

    bool closedWith(bool answer) const
    {
        // True only for exactly one answer, equal to the given bool, with no dialog left shown; a
        // second answer makes it false.
        return shell.answers.size() == 1 && shell.answers[0] == QVariant(answer) && !shell.topDialog();
    }

    // The const accessor serves the const helpers above; the using declaration brings back the
    // non-const overload that this one would otherwise hide.
    const test::FakeService& service() const { return env.service; }
    using ScreenTest::service;

    std::unique_ptr<test::FakeAdsService> ads;
    QCoro::Task<QVariant> m_showing;
};

TEST_F(AdDialogTest, NewAdSavedUnchangedSendsTheDefaultBodyInOrder)
{
    // The new ad is answered with status 201 and an id, which lets the dialog close with true.
    service().on("POST", "/admin/ads", FakeAnswer::json(Json{{"id", 1}}, 201));
    AdDialog* dialog = open();
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("New ad"));
    EXPECT_FALSE(dialog->deleteButton());
    EXPECT_FALSE(dialog->imageRemoveButton()->isVisible());
    EXPECT_FALSE(dialog->imageCheck()->isVisible());
    EXPECT_TRUE(dialog->bannerSegment()->isChecked());
    EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("https://"));
    EXPECT_EQ(dialog->weightField()->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialog->activeSwitch()->isChecked());
    EXPECT_EQ(dialog->localeChoice()->currentText(), QStringLiteral("All languages"));

    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    const std::vector<FakeRequest> sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/admin/ads");
    // The keys come in a fixed order. "All languages" is sent as a null locale, and no image keys
    // appear when no picture was chosen.
    EXPECT_EQ(sent[0].body, R"({"placement":"banner","title":"","body":"","cta":"","url":"https://","locale":null,)"
                            R"("weight":1,"active":true})");
}

TEST_F(AdDialogTest, FieldsAreTrimmedAndAnExistingAdIsReplacedInPlace)
{
    const Json ad = stored({{"placement", "interstitial"},
                            {"title", "Spring"},
                            {"body", "Twice as fast"},
                            {"cta", "Try it"},
                            {"url", "https://example.test/a"},
                            {"locale", "ja"},
                            {"weight", 3},
                            {"active", false}});
    AdDialog* dialog = open(ad);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Ad"));
    ASSERT_TRUE(dialog->deleteButton());
    EXPECT_TRUE(dialog->interstitialSegment()->isChecked());
    EXPECT_EQ(dialog->titleField()->text(), QStringLiteral("Spring"));
    EXPECT_EQ(dialog->bodyField()->toPlainText(), QStringLiteral("Twice as fast"));
    EXPECT_EQ(dialog->ctaField()->text(), QStringLiteral("Try it"));
    EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("https://example.test/a"));
    EXPECT_EQ(dialog->localeChoice()->currentText(), QStringLiteral("日本語"));
    EXPECT_EQ(dialog->weightField()->text(), QStringLiteral("3"));
    EXPECT_FALSE(dialog->activeSwitch()->isChecked());

    // Each field gets padding that the dialog must trim, including the leading and trailing
    // newlines of the multi-line body. Clicking the switch turns the stored false into true.
    dialog->bannerSegment()->click();
    dialog->titleField()->setText(QStringLiteral("  Summer  "));
    dialog->bodyField()->setPlainText(QStringLiteral("\n Cooler \n"));
    dialog->ctaField()->setText(QStringLiteral(" Go "));
    dialog->urlField()->setText(QStringLiteral(" https://example.test/b "));
    choose(dialog->localeChoice(), QStringLiteral("Français"));
    dialog->weightField()->setText(QStringLiteral(" 7 "));
    dialog->activeSwitch()->click();
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    const std::vector<FakeRequest> sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    // An existing ad is saved with a PUT to its own id, never with a POST.
    EXPECT_EQ(sent[0].path, "/admin/ads/" + std::to_string(ad["id"].get<std::int64_t>()));
    EXPECT_EQ(sent[0].body, R"({"placement":"banner","title":"Summer","body":"Cooler","cta":"Go",)"
                            R"("url":"https://example.test/b","locale":"fr","weight":7,"active":true})");
    // The fake applied the PUT, so the stored ad now holds the new title and the locale code "fr",
    // not the shown name.
    const Json now = *ads->ad(ad["id"].get<std::int64_t>());
    EXPECT_EQ(now["title"], "Summer");
    EXPECT_EQ(now["locale"], "fr");
}

TEST_F(AdDialogTest, WeightIsSentAsAWholeNumberOrOne)
{
    const struct
    {
        const char* typed;
        std::int64_t sent;
    } cases[] = {{"abc", 1}, {"", 1},      {"2.5", 1},
                 {"5", 5},   {" 12 ", 12}, {"1e3", 1},
                 {"-4", -4}, {"0x10", 1},  {"99999999999999999999", 1}};
    AdDialog* dialog = open();
    for (const auto& c : cases) {
        dialog->weightField()->setText(QString::fromLatin1(c.typed));
        // savedBody is read without clicking save, so nothing is sent here.
        EXPECT_EQ(dialog->savedBody().toJson()["weight"], c.sent) << c.typed;
    }
}

TEST_F(AdDialogTest, AWeightThatIsNoWholeNumberIsSaidSoAndNothingIsSent)
{
    setLanguage("en");
    AdDialog* dialog = open();
    // These are the same kinds of input that savedBody turns into 1, here including a comma
    // decimal, but clicking save refuses them with a message instead of sending 1.
    for (const char* typed : {"abc", "2,5", "2.5", "1e3", "99999999999999999999"}) {
        SCOPED_TRACE(typed);
        dialog->weightField()->setText(QString::fromLatin1(typed));
        dialog->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return dialog->errorLabel()->isVisible(); }));
        EXPECT_EQ(dialog->errorLabel()->text(), u"The weight is not a whole number. Write it in figures, such as 5"_qs);
        EXPECT_TRUE(saves().empty());
        // A refused weight is left as typed, so the user can correct it.
        EXPECT_EQ(dialog->weightField()->text(), QString::fromLatin1(typed)) << "the field keeps what was typed";
    }
    dialog->weightField()->setText(u" 5 "_qs);
    dialog->saveButton()->click();
    // The test waits for the request rather than for the dialog to close, because only the sent
    // weight, " 5 " trimmed to 5, is checked.
    ASSERT_TRUE(waitUntil([&] { return saves().size() == 1; }));
    EXPECT_EQ(Json::parse(saves()[0].body)["weight"], 5);
}

TEST_F(AdDialogTest, AllLanguagesIsSentAsNull)
{
    const Json ad = stored({{"title", "Hello"}, {"url", "https://example.test"}, {"locale", "fr"}});
    AdDialog* dialog = open(ad);
    // The first entry stands for every language; the others are shown by their own names, in this
    // fixed order.
    EXPECT_EQ(entries(dialog->localeChoice()),
              (QStringList{QStringLiteral("All languages"), QStringLiteral("Русский"), QStringLiteral("English"),
                           QStringLiteral("Français"), QStringLiteral("Italiano"), QStringLiteral("日本語"),
                           QStringLiteral("简体中文")}));
    choose(dialog->localeChoice(), QStringLiteral("All languages"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    ASSERT_EQ(saves().size(), 1u);
    EXPECT_NE(saves()[0].body.find(R"("locale":null,)"), std::string::npos) << saves()[0].body;
    // The fake stores the null as sent, so the ad no longer has a locale.
    EXPECT_TRUE(ads->ad(ad["id"].get<std::int64_t>())->at("locale").is_null());
}

TEST_F(AdDialogTest, ALanguageWithoutANameHereIsKeptAsItIs)
{
    const Json ad = stored({{"title", "Hallo"}, {"url", "https://example.test"}, {"locale", "de"}});
    AdDialog* dialog = open(ad);
    // A stored code that has no name in the list is shown as the raw code and sent back unchanged.
    EXPECT_EQ(dialog->localeChoice()->currentText(), QStringLiteral("de"));
    EXPECT_EQ(dialog->savedBody().toJson()["locale"], "de");
}

TEST_F(AdDialogTest, RemovingThePictureSendsAnEmptyTextAndNoMediaType)
{
    const Json ad = stored({{"title", "Pic"}, {"url", "https://example.test"}});
    const std::int64_t id = ad["id"].get<std::int64_t>();
    givePicture(id, adDialogPng(8, 8));
    const Json withPicture = *ads->ad(id);
    // givePicture gave the stored ad an image URL, which makes the dialog show the remove button.
    ASSERT_TRUE(withPicture["image_url"].is_string());
    // The request from givePicture is cleared, so saves() sees only the dialog's own request.
    service().clearRequests();

    AdDialog* dialog = open(withPicture);
    ASSERT_TRUE(dialog->imageRemoveButton()->isVisible());
    dialog->imageRemoveButton()->click();
    EXPECT_FALSE(dialog->imageRemoveButton()->isVisible());
    EXPECT_FALSE(dialog->imageCheck()->isVisible());
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    ASSERT_EQ(saves().size(), 1u);
    const std::string body = saves()[0].body;
    // Removal is sent as an empty image_base64 after "active", with no image_mime key at all, and
    // the fake then clears the image URL.
    EXPECT_NE(body.find(R"("active":true,"image_base64":""})"), std::string::npos) << body;
    EXPECT_EQ(body.find("image_mime"), std::string::npos) << body;
    EXPECT_TRUE(ads->ad(id)->at("image_url").is_null());
}

TEST_F(AdDialogTest, PictureOfExactlyOneMebibyteIsTakenAndOneByteMoreIsRefused)
{
    AdDialog* dialog = open();
    // kMaxImageBytes is the exact limit: a picture of that many bytes is accepted, and one byte
    // more is refused.
    const QByteArray exact = adDialogPngOfSize(AdDialog::kMaxImageBytes);
    pick(dialog, QStringLiteral("exact.png"), exact);
    ASSERT_TRUE(dialog->imageBase64());
    EXPECT_EQ(*dialog->imageBase64(), QString::fromLatin1(exact.toBase64()));
    EXPECT_EQ(dialog->imageMime(), QStringLiteral("image/png"));
    EXPECT_TRUE(dialog->imageCheck()->isVisible());
    EXPECT_FALSE(dialog->errorLabel()->isVisible());

    // This picture is refused for its size alone; its bytes are a PNG despite the .jpg name.
    pick(dialog, QStringLiteral("big.jpg"), adDialogPngOfSize(AdDialog::kMaxImageBytes + 1));
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("The image is larger than 1 MB"));
    // The picture held before stays.
    EXPECT_EQ(*dialog->imageBase64(), QString::fromLatin1(exact.toBase64()));
    EXPECT_EQ(dialog->imageMime(), QStringLiteral("image/png"));

    // The message stays after a later accepted picture, until saving starts.
    const QString tiny = QString::fromLatin1(adDialogPng(2, 2).toBase64());
    // A later accepted pick replaces the picture and takes its media type from the new name, but
    // it leaves the earlier error showing.
    pick(dialog, QStringLiteral("small.webp"), adDialogPng(2, 2));
    EXPECT_EQ(*dialog->imageBase64(), tiny);
    EXPECT_EQ(dialog->imageMime(), QStringLiteral("image/webp"));
    EXPECT_TRUE(dialog->errorLabel()->isVisible());

    auto held = gate();
    // The gate keeps the 422 answer back, so the state while the request is pending can be
    // checked. The refusal then keeps the dialog open and re-enables save, which lets the test
    // read the sent body.
    service().on("POST", "/admin/ads", held->holding(FakeAnswer::json(Json{{"detail", "title is required"}}, 422)));
    dialog->saveButton()->click();
    // The error is cleared as soon as saving starts, and save stays disabled until the answer
    // arrives.
    EXPECT_FALSE(dialog->errorLabel()->isVisible());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    held->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->saveButton()->isEnabled(); }));
    const std::string body = saves().at(0).body;
    // The body ends with the base64 of the 2 by 2 picture and the webp type that came from its
    // file name.
    EXPECT_NE(body.find(R"("active":true,"image_base64":")" + tiny.toStdString() + R"(","image_mime":"image/webp"})"),
              std::string::npos)
        << body;
}

TEST_F(AdDialogTest, MediaTypeFollowsTheFileNameInLowerCase)
{
    const struct
    {
        const char* name;
        const char* mime;
    } cases[] = {{"Logo.PNG", "image/png"},  {"banner.webp", "image/webp"}, {"photo.jpg", "image/jpeg"},
                 {"anim.gif", "image/jpeg"}, {"shot.JPEG", "image/jpeg"},   {"noext", "image/jpeg"}};
    AdDialog* dialog = open();
    for (const auto& c : cases) {
        pick(dialog, QString::fromLatin1(c.name), adDialogPng(3, 3));
        EXPECT_EQ(dialog->imageMime(), QString::fromLatin1(c.mime)) << c.name;
        EXPECT_EQ(dialog->savedBody().toJson()["image_mime"], c.mime) << c.name;
    }
}

TEST_F(AdDialogTest, APictureWiderThan1600IsScaledDownBeforeItIsMeasured)
{
    AdDialog* dialog = open();
    // A 2400 by 60 picture is scaled down to 1600 wide with its aspect ratio kept: 60 × 1600 /
    // 2400 = 40.
    pick(dialog, QStringLiteral("wide.png"), adDialogPng(2400, 60));
    ASSERT_TRUE(dialog->imageBase64());
    QImage held;
    // The held picture is read back as a PNG to check its dimensions.
    ASSERT_TRUE(held.loadFromData(QByteArray::fromBase64(dialog->imageBase64()->toLatin1()), "png"));
    EXPECT_EQ(held.size(), QSize(1600, 40));

    const QByteArray narrow = adDialogPng(1600, 30);
    pick(dialog, QStringLiteral("narrow.png"), narrow);
    // A picture exactly 1600 wide is not scaled; it is held byte for byte as picked.
    EXPECT_EQ(*dialog->imageBase64(), QString::fromLatin1(narrow.toBase64()));
}

TEST_F(AdDialogTest, AFileThatIsNoPictureIsRefusedWithTheAvatarsSentenceAndThePictureHeldStays)
{
    AdDialog* dialog = open();
    const QByteArray held = adDialogPng(8, 8);
    pick(dialog, QStringLiteral("held.png"), held);
    ASSERT_TRUE(dialog->imageBase64());
    for (const char* name : {"notes.png", "wide.jpg", "empty.webp"}) {
        SCOPED_TRACE(name);
        // The empty file and the two files of plain text are all refused with the same sentence,
        // whatever their names claim.
        const QByteArray bytes = QByteArray(name) == "empty.webp" ? QByteArray() : QByteArray("no picture at all");
        pick(dialog, QString::fromLatin1(name), bytes);
        EXPECT_TRUE(dialog->errorLabel()->isVisible());
        EXPECT_EQ(dialog->errorLabel()->text(),
                  QStringLiteral("This file is not a picture. Choose a PNG, JPEG or WebP image."));
        EXPECT_EQ(*dialog->imageBase64(), QString::fromLatin1(held.toBase64()));
        EXPECT_EQ(dialog->imageMime(), QStringLiteral("image/png"));
        // After a refusal the image button is enabled again, so the user can pick another file.
        EXPECT_TRUE(dialog->imageButton()->isEnabled());
    }
}

TEST_F(AdDialogTest, TextFieldsStopAtTheirLimitsWhenTypedAndWhenPasted)
{
    AdDialog* dialog = open();
    const struct
    {
        QWidget* field;
        int limit;
    } cases[] = {{dialog->titleField(), 120}, {dialog->ctaField(), 60}, {dialog->bodyField(), 400}};
    const auto textOf = [](QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        // The body field is the one field that is a QPlainTextEdit rather than a QLineEdit.
        return static_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    for (const auto& c : cases) {
        c.field->setFocus();
        QTest::keyClicks(c.field, QString(c.limit + 5, QLatin1Char('a')));
        EXPECT_EQ(textOf(c.field).size(), c.limit) << c.field->objectName().toStdString();

        // Clear, then paste more than fits.
        c.field->setFocus();
        // Select all, then Delete, empties the field so the paste starts from nothing.
        QTest::keyClick(c.field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(c.field, Qt::Key_Delete);
        ASSERT_TRUE(textOf(c.field).isEmpty());
        // The paste holds twice the limit, and the field must keep exactly the first limit
        // characters.
        QApplication::clipboard()->setText(QString(c.limit * 2, QLatin1Char('b')));
        QTest::keyClick(c.field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(textOf(c.field), QString(c.limit, QLatin1Char('b'))) << c.field->objectName().toStdString();
    }
}

TEST_F(AdDialogTest, AFailedSaveShowsTheErrorAndKeepsTheFields)
{
    AdDialog* dialog = open();
    dialog->ctaField()->setText(QStringLiteral("Open"));
    // No answer is registered for this POST, so the fake ads service handles it and refuses the
    // empty title with its detail.
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->errorLabel()->isVisible(); }));
    EXPECT_TRUE(dialog->errorLabel()->text().contains(QStringLiteral("title is required")))
        << dialog->errorLabel()->text().toStdString();
    // The message is the same text that errorText gives for an ApiException with the same status
    // and body.
    EXPECT_EQ(dialog->errorLabel()->text(),
              errorText(ApiException(422, QStringLiteral(R"({"detail":"title is required"})"))));
    EXPECT_EQ(shell.topDialog(), dialog);
    EXPECT_TRUE(shell.answers.empty());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->ctaField()->text(), QStringLiteral("Open"));
    EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("https://"));

    // Mended, it goes through.
    dialog->titleField()->setText(QStringLiteral("Fixed"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    // After the correction the fake holds exactly one ad, so the failed attempt stored nothing.
    ASSERT_EQ(ads->ads().size(), 1u);
    EXPECT_EQ(ads->ads()[0]["title"], "Fixed");
}

TEST_F(AdDialogTest, AnErrorBelowTheFoldIsScrolledIntoView)
{
    AdDialog* dialog = open();
    // A window too low for the whole form: the body scrolls.
    dialog->setFixedHeight(360);
    ASSERT_TRUE(waitUntil([&] { return dialog->scrollArea()->verticalScrollBar()->maximum() > 0; }));
    // Scrolling to the top puts the error label out of view before save is clicked.
    dialog->scrollArea()->verticalScrollBar()->setValue(0);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->errorLabel()->isVisible(); }));
    QWidget* viewport = dialog->scrollArea()->viewport();
    ASSERT_TRUE(waitUntil([&] {
        // The label's top-left corner is mapped into viewport coordinates, and the whole label
        // must lie inside the viewport.
        const QRect shown(dialog->errorLabel()->mapTo(viewport, QPoint(0, 0)), dialog->errorLabel()->size());
        return viewport->rect().contains(shown);
    }));
}

TEST_F(AdDialogTest, AFailedDeleteShowsTheErrorInTheDialogAndNothingEscapes)
{
    std::vector<std::exception_ptr> uncaught;
    // Exceptions that escape asynchronous tasks are collected here instead of printed, so the test
    // can check that none escaped.
    setUncaughtHandler([&](std::exception_ptr e) { uncaught.push_back(e); });
    const Json ad = stored({{"title", "Gone"}, {"url", "https://example.test"}});
    const std::string path = "/admin/ads/" + std::to_string(ad["id"].get<std::int64_t>());
    const struct
    {
        int status;
        const char* detail;
    } cases[] = {{404, "no such ad"}, {500, "database down"}, {403, "administrators only"}};
    AdDialog* dialog = open(ad);
    for (const auto& c : cases) {
        // Each case replaces the DELETE answer; the pattern matches any id.
        service().onPattern("DELETE", "/admin/ads/<id>", [c](const FakeRequest&) {
            return FakeAnswer::json(Json{{"detail", c.detail}}, c.status);
        });
        dialog->deleteButton()->click();
        // The wait is for this case's own detail, because the previous case's message is still
        // showing.
        ASSERT_TRUE(waitUntil([&] { return dialog->errorLabel()->text().contains(QString::fromLatin1(c.detail)); }))
            << c.status;
        EXPECT_TRUE(dialog->errorLabel()->isVisible());
        EXPECT_FALSE(dialog->busy());
        EXPECT_TRUE(dialog->deleteButton()->isEnabled());
        EXPECT_TRUE(dialog->saveButton()->isEnabled());
        EXPECT_EQ(shell.topDialog(), dialog);
    }
    EXPECT_TRUE(shell.answers.empty());
    EXPECT_TRUE(uncaught.empty());
    // Three requests, one per case, all to the same ad, so a failed delete leaves the delete
    // button usable.
    EXPECT_EQ(service().requestsTo("DELETE", path).size(), 3u);
}

TEST_F(AdDialogTest, DeleteGoesAtOnceWithoutAskingAndClosesWithTrue)
{
    const Json ad = stored({{"title", "Gone"}, {"url", "https://example.test"}});
    AdDialog* dialog = open(ad);
    dialog->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    // Only one dialog was ever shown, so no confirmation was asked for.
    EXPECT_EQ(shell.shownDialogs, 1);
    EXPECT_TRUE(ads->ads().empty());
}

TEST_F(AdDialogTest, CancelClosesWithFalseAndSendsNothing)
{
    AdDialog* dialog = open();
    dialog->titleField()->setText(QStringLiteral("Draft"));
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith(false); }));
    EXPECT_TRUE(saves().empty());
}

TEST_F(AdDialogTest, AnAnswerArrivingAfterTheDialogClosedIsDropped)
{
    const Json ad = stored({{"title", "Slow"}, {"url", "https://example.test"}});
    for (const char* action : {"save", "delete"}) {
        SCOPED_TRACE(action);
        shell.answers.clear();
        auto held = gate();
        // One held answer serves both the PUT and the DELETE handlers; its status 500 would show
        // an error if it reached the dialog.
        const auto answer = held->holding(FakeAnswer::json(Json{{"detail", "late"}}, 500));
        service().onPattern("PUT", "/admin/ads/<id>", answer);
        service().onPattern("DELETE", "/admin/ads/<id>", answer);
        QPointer<AdDialog> dialog = open(ad);
        (std::string(action) == "save" ? dialog->saveButton() : dialog->deleteButton())->click();
        // The test waits until the request has reached the fake and is being held.
        ASSERT_TRUE(waitUntil([&] { return held->arrived() == 1; }));
        // Dismissing the dialog gives the shell its only answer, an invalid QVariant.
        shell.dismissTop();
        ASSERT_FALSE(shell.topDialog());
        // A closed card is gone only at its deferred deletion; the answer must be dropped both before and after.
        if (std::string(action) == "delete") {
            // Flushing deferred deletions destroys the closed dialog, which the QPointer then
            // shows as null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(dialog.isNull());
        }
        held->open();
        // The held request ends; nothing may touch the gone dialog or answer it a second time.
        ASSERT_TRUE(waitUntil([&] { return held->answered() == 1 && finished().running() == 0; }));
        deliverPosted();
        // The late answer added nothing: the only answer is still the invalid one from dismissal.
        ASSERT_EQ(shell.answers.size(), 1u);
        EXPECT_FALSE(shell.answers[0].isValid());
        EXPECT_FALSE(shell.topDialog());
    }
}

TEST_F(AdDialogTest, SaveAndDeleteAreDisabledWhileBusy)
{
    const Json ad = stored({{"title", "Busy"}, {"url", "https://example.test"}});
    auto held = gate();
    service().onPattern("PUT", "/admin/ads/<id>", held->holding(FakeAnswer::json(Json::object())));
    AdDialog* dialog = open(ad);
    dialog->saveButton()->click();
    // The busy state starts at the click itself, before the held answer arrives.
    EXPECT_TRUE(dialog->busy());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    // Cancel stays usable while a request is pending.
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    held->open();
    ASSERT_TRUE(waitUntil([&] { return closedWith(true); }));
    EXPECT_EQ(service().requestsTo("PUT", "/admin/ads/" + std::to_string(ad["id"].get<std::int64_t>())).size(), 1u);
}

TEST_F(AdDialogTest, FollowsALanguageSwitchWhileShown)
{
    AdDialog* dialog = open();
    setLanguage("ru");
    // The title is compared with its translation key, and the other texts with their Russian
    // literals.
    EXPECT_EQ(dialog->titleLabel()->text(), t("admin.adNew"));
    EXPECT_EQ(dialog->localeChoice()->itemText(0), QStringLiteral("Все языки"));
    EXPECT_EQ(dialog->bannerSegment()->text(), QStringLiteral("Баннер"));
    EXPECT_EQ(dialog->imageButton()->text(), QStringLiteral("Картинка"));
}

TEST_F(AdDialogTest, AnAdThatDoesNotReadShowsTheErrorAndCannotBeSaved)
{
    // Every field is present with the type the dialog accepts; each case breaks one field or the
    // whole shape.
    const Json good{{"id", 4},        {"placement", "banner"},   {"title", "T"},      {"body", "B"},
                    {"cta", "Go"},    {"url", "https://x.test"}, {"locale", nullptr}, {"weight", 2},
                    {"active", true}, {"image_url", nullptr}};
    auto with = [&](const char* key, Json value) {
        Json ad = good;
        ad[key] = std::move(value);
        return ad;
    };
    // The cases are an empty object, nulls, ids that are a string or not a whole number, wrong
    // types for the text fields, placement, locale, weight and active, and an array in place of
    // the object.
    const Json cases[] = {
        Json::object(),
        Json{{"id", nullptr}, {"title", nullptr}, {"body", nullptr}, {"active", nullptr}},
        with("id", "4"),
        with("id", Json::parse("1e300")),
        with("id", 4.5),
        with("title", 12),
        with("body", Json::array({"x"})),
        with("url", Json::object()),
        with("placement", true),
        with("locale", 7),
        with("weight", "2"),
        with("weight", 2.5),
        with("active", "yes"),
        Json::array({good}),
    };
    for (const Json& ad : cases) {
        SCOPED_TRACE(ad.dump());
        AdDialog* dialog = open(ad);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->unreadable());
        EXPECT_TRUE(dialog->errorLabel()->isVisible());
        EXPECT_EQ(dialog->errorLabel()->text(), u"Error: The server sent an answer that could not be read."_qs);
        // An unreadable ad leaves save and the fields disabled, so the shown values cannot be sent
        // back.
        EXPECT_FALSE(dialog->saveButton()->isEnabled());
        EXPECT_FALSE(dialog->titleField()->isEnabled());
        // A mouse click on the disabled button must start nothing; no task is running after the
        // posted events are delivered.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        deliverPosted();
        EXPECT_EQ(finished().running(), 0) << "nothing was sent";
        EXPECT_EQ(shell.topDialog(), dialog);
        // The dialog is closed and the posted events are flushed before the next case, so
        // topDialog then refers to that case's dialog.
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
    EXPECT_TRUE(saves().empty());

    // The same ad that reads can be edited and saved, and a new ad always can.
    for (const std::optional<Json>& ad : {std::optional<Json>(good), std::optional<Json>()}) {
        AdDialog* dialog = open(ad);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->unreadable());
        EXPECT_FALSE(dialog->errorLabel()->isVisible());
        EXPECT_TRUE(dialog->saveButton()->isEnabled());
        shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return shell.topDialog() == nullptr; }));
        deliverPosted();
    }
}

// Removing the picture by keyboard hides that button; the focus must not pass on to Delete, which deletes
// without asking, so a second Space deletes nothing.
TEST_F(AdDialogTest, TheKeysDoNotLandOnDeleteAfterThePictureIsRemoved)
{
    const Json ad = stored({{"title", "Pic"}, {"url", "https://example.test"}});
    const std::int64_t id = ad["id"].get<std::int64_t>();
    givePicture(id, adDialogPng(8, 8));
    const Json withPicture = *ads->ad(id);
    AdDialog* dialog = open(withPicture);
    // The host window is made active so keyboard focus and key presses reach the dialog.
    QApplication::setActiveWindow(shell.host());
    QPushButton* remove = dialog->imageRemoveButton();
    ASSERT_TRUE(remove->isVisible());
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return remove->hasFocus(); }));
    // Space activates the focused remove button, which hides it.
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_FALSE(remove->isVisible());
    QWidget* focused = QApplication::focusWidget();
    EXPECT_NE(focused, dialog->deleteButton());
    EXPECT_EQ(focused, dialog) << "the keys rest on the dialog's body";
    // The second Space goes to whatever widget holds the focus, or to the dialog if none does.
    QTest::keyClick(focused ? focused : dialog, Qt::Key_Space);
    deliverPosted();
    EXPECT_EQ(finished().running(), 0) << "nothing was sent";
    EXPECT_FALSE(shell.answers.size() > 0) << "the dialog stays open";
    // No DELETE was sent, and the ad is still stored.
    EXPECT_TRUE(service().requestsTo("DELETE", "/admin/ads/" + std::to_string(id)).empty());
    EXPECT_TRUE(ads->ad(id).has_value());
}

} // namespace ad_dialog_test
