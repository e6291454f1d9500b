/*
 * Checks small shared UI kit pieces in English, with a few checks in Russian. errorText is checked
 * against failures from the server, the local database, parsing, worker threads and unknown
 * throws. serverUrl is checked for how it joins an API base with a media path, and for which paths
 * it refuses. requisiteLabel is checked for how it maps keys to labels. AccountScaffold is checked
 * to show a back button only above another page and to send it, and showSnack, to the shell.
 */
#include "ui/kit/error_text.h"
#include "ui/kit/format.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/server_url.h"

#include "data/api.h"
#include "data/api_exception.h"
#include "data/sqlite.h"
#include "models/errors.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "support/fake_shell.h"
#include "ui/kit/shell.h"

#include <QException>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace wb;

namespace common_test {

// The constructor and destructor run around each test, so every test starts in English and Russian
// is restored even after a test switches languages mid-way.
class AccountCommonTest : public ::testing::Test
{
protected:
    AccountCommonTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~AccountCommonTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

TEST_F(AccountCommonTest, ErrorTextWordsEveryKindOfFailure)
{
    // Shared by every case that has nothing to show the user, such as an empty body, a foreign
    // error or a null pointer.
    const QString kUnexpected =
        QStringLiteral("Something went wrong and the action was not completed. Please try again.");
    const QString kNotPicture = QStringLiteral("This file is not a picture. Choose a PNG, JPEG or WebP image.");
    const QString kBadAnswer = QStringLiteral("Error: The server sent an answer that could not be read.");
    struct Case
    {
        std::exception_ptr error;
        QString expected;
    };
    // Worked cases: a string "detail" is shown alone, while a non-string detail or a body without
    // "detail" is shown whole. HTML loses its tags, title and style, and runs of whitespace
    // collapse, so the 502 page becomes "Bad Gateway nginx". An HTML page with no text falls back
    // to "HTTP 503". Plain text such as "2 < 3" is kept as is. Status 0 means no connection.
    const Case cases[] = {
        {std::make_exception_ptr(ApiException(400, QStringLiteral(R"({"detail":"Bad period"})"))),
         QStringLiteral("Error: Bad period")},
        {std::make_exception_ptr(ApiException(422, QStringLiteral(R"({"detail":{"field":"inn"}})"))),
         QStringLiteral(R"(Error: {"detail":{"field":"inn"}})")},
        {std::make_exception_ptr(ApiException(422, QStringLiteral(R"({"detail":[1,2]})"))),
         QStringLiteral(R"(Error: {"detail":[1,2]})")},
        // An error page shows its words, never its markup; a page without words shows its status.
        {std::make_exception_ptr(ApiException(500, QStringLiteral("<html>Bad gateway</html>"))),
         QStringLiteral("Error: Bad gateway")},
        {std::make_exception_ptr(ApiException(500, QStringLiteral("<html><body>Internal Server Error</body></html>"))),
         QStringLiteral("Error: Internal Server Error")},
        {std::make_exception_ptr(ApiException(
             502, QStringLiteral("\n <!DOCTYPE html><html><head><title>502</title><style>h1 { color: red }</style>"
                                 "</head><body><h1>Bad   Gateway</h1><p>nginx</p></body></html>"))),
         QStringLiteral("Error: Bad Gateway nginx")},
        {std::make_exception_ptr(ApiException(503, QStringLiteral("<html><body></body></html>"))),
         QStringLiteral("Error: HTTP 503")},
        {std::make_exception_ptr(ApiException(500, QStringLiteral("Bad gateway"))),
         QStringLiteral("Error: Bad gateway")},
        {std::make_exception_ptr(ApiException(500, QStringLiteral("2 < 3"))), QStringLiteral("Error: 2 < 3")},
        {std::make_exception_ptr(ApiException(500, QString())), kUnexpected},
        {std::make_exception_ptr(ApiException(404, QStringLiteral(R"({"code":"x"})"))),
         QStringLiteral(R"(Error: {"code":"x"})")},
        {std::make_exception_ptr(ApiException(0, QStringLiteral("Network error: refused"))),
         QStringLiteral("No connection to the server. Check your internet.")},
        // What is no answer of the server is told in a sentence of the interface, never in the program's words.
        {std::make_exception_ptr(std::runtime_error("disk full")), kUnexpected},
        {std::make_exception_ptr(std::bad_alloc()), kUnexpected},
        {std::make_exception_ptr(UserError(QStringLiteral("error.notPicture"), "x.png: Unsupported image format")),
         kNotPicture},
        {std::make_exception_ptr(TypeError("report-links: the answer lacks \"password\"")), kBadAnswer},
        {std::make_exception_ptr(TypeError("\"total\" is required")), kBadAnswer},
        {std::make_exception_ptr(FormatError("not JSON")), kBadAnswer},
        // The local database's reason says what to mend.
        {std::make_exception_ptr(DbError(13, "database or disk is full")),
         QStringLiteral("Error: database or disk is full")},
        // An error thrown on a worker thread arrives wrapped by Qt; the error inside decides.
        {std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(
             UserError(QStringLiteral("error.notPicture"), "x.png: Unsupported image format")))),
         kNotPicture},
        {std::make_exception_ptr(QUnhandledException()), kUnexpected},
        {std::make_exception_ptr(42), kUnexpected},
        {std::exception_ptr(), kUnexpected},
    };
    // Each case must give its exact text, and none may leak programmer words.
    for (const Case& c : cases) {
        const QString text = errorText(c.error);
        EXPECT_EQ(text, c.expected);
        for (const char* word : {"std::", "exception", "Exception", "Error("})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    }
    // Switched here so the same errors can be checked in Russian; the destructor would set Russian
    // anyway.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    // Status 0 gives the no-connection text even with an empty body.
    EXPECT_EQ(errorText(std::make_exception_ptr(ApiException(0, QString()))),
              QStringLiteral("Нет связи с сервером. Проверьте интернет."));
    EXPECT_EQ(errorText(std::make_exception_ptr(UserError(QStringLiteral("error.notPicture"), "x.png"))),
              QStringLiteral("Этот файл — не картинка. Выберите изображение PNG, JPEG или WebP."));
}

TEST_F(AccountCommonTest, ServerUrlDropsOnlyAFinalApi)
{
    struct Case
    {
        const char* base;
        const char* path;
        const char* expected;
    };
    // Only a final "/api" segment is dropped: with "/api/" the base is kept and joined, giving a
    // double slash, and "/backend" stays. Queries, fragments and percent escapes pass unchanged.
    // Refusals return an empty string.
    const Case cases[] = {
        {"http://127.0.0.1:8080/api", "/media/a.png", "http://127.0.0.1:8080/media/a.png"},
        {"http://127.0.0.1:8080/api/", "/media/a.png", "http://127.0.0.1:8080/api//media/a.png"},
        {"http://127.0.0.1/v2/api", "/m/x", "http://127.0.0.1/v2/m/x"},
        {"http://127.0.0.1/backend", "/m/x", "http://127.0.0.1/backend/m/x"},
        {"http://127.0.0.1:18327/api", "/a?b#c", "http://127.0.0.1:18327/a?b#c"},
        {"http://127.0.0.1:18327/api", "/a/b%20c.png", "http://127.0.0.1:18327/a/b%20c.png"},
        {"https://example.org/api", "/media/x.webp", "https://example.org/media/x.webp"},
        // Whatever would leave the API's scheme, host and port, or is no rooted path, is refused.
        {"http://127.0.0.1/api", "m/x", ""},
        {"http://127.0.0.1:18327/api", "@127.0.0.1:18328/x", ""},
        {"http://127.0.0.1:18327/api", "@evil/x", ""},
        {"http://127.0.0.1:18327/api", "//evil/x", ""},
        {"http://127.0.0.1:18327/api", "/../x", ""},
        {"http://127.0.0.1:18327/v2/api", "/a/../../x", ""},
        {"http://127.0.0.1:18327/api", "/a/%2e%2e/x", ""},
        {"http://127.0.0.1:18327/api", "/./x", ""},
        {"http://127.0.0.1:18327/api", "http://other/x", ""},
        {"http://127.0.0.1:18327/api", "https://127.0.0.1:18327/x", ""},
        {"http://127.0.0.1:18327/api", "", ""},
        {"http://127.0.0.1:18327/api", ":9/x", ""},
        {"http://127.0.0.1:18327/api", "/\\evil/x", ""},
        {"http://127.0.0.1:18327/api", "/a b", ""},
        {"http://127.0.0.1:18327/api", "/a\nb", ""},
        {"http://127.0.0.1", "@evil/x", ""},
        {"http://127.0.0.1", ".evil.org/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverUrl(QString::fromLatin1(c.base), QString::fromLatin1(c.path)), QString::fromLatin1(c.expected))
            << c.base;
    // The Api overload takes its base from the Api, with the same "/api" rule.
    Api api(QStringLiteral("http://127.0.0.1:9/api"));
    EXPECT_EQ(serverUrl(api, QStringLiteral("/a")), QStringLiteral("http://127.0.0.1:9/a"));
}

TEST_F(AccountCommonTest, RequisiteLabelsComeFromTheirKeys)
{
    EXPECT_EQ(requisiteLabel(QStringLiteral("inn")), QStringLiteral("INN (tax ID)"));
    EXPECT_EQ(requisiteLabel(QStringLiteral("corr_account")), QStringLiteral("Correspondent account"));
    // An unknown key falls back to "req." followed by the key.
    EXPECT_EQ(requisiteLabel(QStringLiteral("no_such_field")), QStringLiteral("req.no_such_field"));
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(requisiteLabel(QStringLiteral("inn")), QStringLiteral("ИНН"));
}

TEST_F(AccountCommonTest, ScaffoldOffersBackOnlyAboveAnotherPageAndSnacksGoToTheShell)
{
    // The scaffold and showSnack are never given this shell, yet the test expects its counters to
    // move.
    test::FakeShell shell;
    for (int depth : {1, 2}) {
        // Each round gets a new page, and the scaffold parented to it is destroyed with it.
        QWidget page;
        page.setProperty("wbRouteDepth", depth);
        auto* scaffold = new AccountScaffold(
            WbText(QStringLiteral("Profile")),
            {new AccountSection(WbText(QStringLiteral("S")), std::nullopt, nullptr, {new QLabel(QStringLiteral("x"))})},
            &page);
        // The page is shown because isVisible stays false under a hidden parent, which would make
        // the depth check meaningless.
        page.resize(800, 600);
        page.show();
        EXPECT_EQ(scaffold->titleLabel()->text(), QStringLiteral("Profile"));
        EXPECT_EQ(scaffold->backButton()->isVisible(), depth > 1) << depth;
        if (depth > 1)
            QTest::mouseClick(scaffold->backButton(), Qt::LeftButton);
    }
    // Only the depth-2 round clicks back, so exactly one pop is expected.
    EXPECT_EQ(shell.pops, 1);
    showSnack(QStringLiteral("saved"));
    EXPECT_EQ(shell.snacks, QStringList{QStringLiteral("saved")});
}

} // namespace common_test
