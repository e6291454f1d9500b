/*
 * Checks that errorText turns a failure carried in a std::exception_ptr into one sentence of the
 * interface, in the current language. Each case pairs a thrown error with the exact text expected.
 * The errors cover server answers by status and body, refusals made before anything is sent, the
 * program's own error types, SQLite failures by their result code, errors wrapped by Qt in
 * QUnhandledException, a thrown int and an empty pointer. Besides the exact match, no text may
 * carry type names, markup or words of a proxy's error page. The last part switches to Russian to
 * see that the same failures are worded in that language.
 */
#include "ui/kit/error_text.h"

#include "data/api_exception.h"
#include "data/sqlite.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"

#include <QException>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace wb;

namespace error_text_test {

// Every expected text in the table is English, so each test starts with the language set to
// English. The destructor sets Russian again, so the next test does not find English left over
// from this one.
class ErrorTextTest : public ::testing::Test
{
protected:
    ErrorTextTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~ErrorTextTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

TEST_F(ErrorTextTest, ErrorTextWordsEveryKindOfFailure)
{
    // Texts shared by several cases: the sentence for anything errorText does not recognise, and
    // the sentence that the error.notPicture key of a UserError gives.
    const QString kUnexpected =
        QStringLiteral("Something went wrong and the action was not completed. Please try again.");
    const QString kNotPicture = QStringLiteral("This file is not a picture. Choose a PNG, JPEG or WebP image.");
    // A TypeError or FormatError means the answer was received but its content could not be used,
    // so each gives this one sentence. The message of the error is never shown.
    const QString kBadAnswer = QStringLiteral("Error: The server sent an answer that could not be read.");
    // The sentence for a 5xx answer whose body is not the service's own error object, with the
    // status filled in. For example, serverFailed(502) reads "...(error 502)...".
    const auto serverFailed = [](int status) {
        return QStringLiteral("The server could not handle the request (error %1). Please try again later.")
            .arg(status);
    };
    // One row: the error as errorText receives it, and the whole text it must return.
    struct Case
    {
        std::exception_ptr error;
        QString expected;
    };
    // The table traces how the body is read. A JSON object whose detail is a string gives "Error:
    // " and that string, even on a 500. A detail that is an object or an array gives "Error: " and
    // the raw body. A 4xx body that is plain text is shown as it is. An empty 4xx body gives the
    // unexpected sentence. HTML on a 404 gives the error-page sentence. Status 0 means no
    // connection at all.
    const Case cases[] = {
        {std::make_exception_ptr(ApiException(400, QStringLiteral(R"({"detail":"Bad period"})"))),
         QStringLiteral("Error: Bad period")},
        {std::make_exception_ptr(ApiException(422, QStringLiteral(R"({"detail":{"field":"inn"}})"))),
         QStringLiteral(R"(Error: {"detail":{"field":"inn"}})")},
        {std::make_exception_ptr(ApiException(422, QStringLiteral(R"({"detail":[1,2]})"))),
         QStringLiteral(R"(Error: {"detail":[1,2]})")},
        // A failure of the server or of a proxy before it is a sentence with its status, never the words or the
        // markup of its error page; the service's own error object keeps its words.
        {std::make_exception_ptr(ApiException(500, QStringLiteral("<html>Bad gateway</html>"))), serverFailed(500)},
        {std::make_exception_ptr(ApiException(
             502, QStringLiteral("\n <!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body><center>"
                                 "<h1>502 Bad Gateway</h1></center><hr><center>nginx/1.22.1</center></body></html>"))),
         serverFailed(502)},
        {std::make_exception_ptr(ApiException(503, QStringLiteral("<html><body></body></html>"))), serverFailed(503)},
        {std::make_exception_ptr(ApiException(504, QStringLiteral("Gateway Time-out"))), serverFailed(504)},
        {std::make_exception_ptr(ApiException(500, QString())), serverFailed(500)},
        {std::make_exception_ptr(ApiException(500, QStringLiteral(R"({"detail":"Renderer is down"})"))),
         QStringLiteral("Error: Renderer is down")},
        {std::make_exception_ptr(ApiException(404, QStringLiteral("<html><head><title>404 Not Found</title></head>"
                                                                  "<body><h1>Not Found</h1></body></html>"))),
         QStringLiteral("The server answered with an error page (404) instead of data. Check the server address.")},
        {std::make_exception_ptr(ApiException(400, QStringLiteral("2 < 3"))), QStringLiteral("Error: 2 < 3")},
        {std::make_exception_ptr(ApiException(400, QString())), kUnexpected},
        // What the user or the deployment has to mend is named.
        {std::make_exception_ptr(ApiException::refused(ApiRefusal::untrustedCertificate,
                                                       QStringLiteral("Network error: SSL handshake failed"),
                                                       {CertificateFault::unknownIssuer, CertificateFault::otherHost})),
         QStringLiteral("The server’s certificate is not trusted: it is self-signed or issued by an unknown "
                        "authority; it was issued for another host. Nothing was sent. Check the server address or "
                        "install its certificate authority on this system.")},
        {std::make_exception_ptr(ApiException::refused(
             ApiRefusal::untrustedCertificate, QStringLiteral("Network error: x"), {CertificateFault::expired})),
         QStringLiteral("The server’s certificate is not trusted: it has expired. Nothing was sent. Check the server "
                        "address or install its certificate authority on this system.")},
        {std::make_exception_ptr(ApiException::refused(ApiRefusal::insecureAddress, QStringLiteral("Network error: x"),
                                                       {}, QStringLiteral("http://example.com:8000"))),
         QStringLiteral("The server address http://example.com:8000 is not encrypted, so no password or session is "
                        "sent to it. Use an address that starts with https://.")},
        {std::make_exception_ptr(ApiException::refused(ApiRefusal::redirected, QStringLiteral("Network error: x"), {},
                                                       QStringLiteral("https://example.com/api/health"))),
         QStringLiteral("The server sends requests on to https://example.com/api/health. No session or data goes "
                        "along a redirect: set that as the server address.")},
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
        // The local database's failure says what to mend, in the interface's words; SQLite's go to the log.
        {std::make_exception_ptr(DbError(SQLITE_FULL, "database or disk is full")),
         QStringLiteral("The disk is full, so nothing was written. What you typed is not lost: free some space and "
                        "try again.")},
        {std::make_exception_ptr(DbError(SQLITE_READONLY_DBMOVED, "attempt to write a readonly database")),
         QStringLiteral("The data file is read-only, so changes are not saved. Check the permissions of the data "
                        "folder.")},
        {std::make_exception_ptr(DbError(SQLITE_NOTADB, "file is not a database")),
         QStringLiteral("The data file is damaged, so nothing was written.")},
        {std::make_exception_ptr(DbError(SQLITE_BUSY, "database is locked")),
         QStringLiteral("The data file is in use by another program. Please try again.")},
        {std::make_exception_ptr(DbError(0, "Unable to get application support directory")),
         QStringLiteral("The data file could not be opened. Check the data folder and its permissions.")},
        // A full disk met while the journal's shared memory grows, as when a database opens on a full disk.
        {std::make_exception_ptr(DbError(SQLITE_IOERR_SHMSIZE, "disk I/O error")),
         QStringLiteral("The disk is full, so nothing was written. What you typed is not lost: free some space and "
                        "try again.")},
        {std::make_exception_ptr(DbError(SQLITE_IOERR_WRITE, "disk I/O error")),
         QStringLiteral("The data on this computer could not be read or written. Please try again.")},
        {std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(DbError(SQLITE_FULL, "full")))),
         QStringLiteral("The disk is full, so nothing was written. What you typed is not lost: free some space and "
                        "try again.")},
        // An error thrown on a worker thread arrives wrapped by Qt; the error inside decides.
        {std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(
             UserError(QStringLiteral("error.notPicture"), "x.png: Unsupported image format")))),
         kNotPicture},
        {std::make_exception_ptr(QUnhandledException()), kUnexpected},
        {std::make_exception_ptr(42), kUnexpected},
        {std::exception_ptr(), kUnexpected},
    };
    // For each case the text must match exactly, and it must also hold none of the listed
    // fragments. Without the second check, a wrong expected text could let a type name, a
    // constructor-like "Error(" or HTML through. The body "2 < 3" passes because only "</" and
    // "<!" count as markup.
    for (const Case& c : cases) {
        const QString text = errorText(c.error);
        EXPECT_EQ(text, c.expected);
        for (const char* word : {"std::", "exception", "Exception", "Error(", "nginx", "Gateway", "</", "<!"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    }
    // Setting Russian here shows that errorText reads the language when it is called. It is
    // checked for three paths: a connection failure, a user error key and a SQLite result code.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(errorText(std::make_exception_ptr(ApiException(0, QString()))),
              QStringLiteral("Нет связи с сервером. Проверьте интернет."));
    EXPECT_EQ(errorText(std::make_exception_ptr(UserError(QStringLiteral("error.notPicture"), "x.png"))),
              QStringLiteral("Этот файл — не картинка. Выберите изображение PNG, JPEG или WebP."));
    EXPECT_EQ(errorText(std::make_exception_ptr(DbError(SQLITE_FULL, "database or disk is full"))),
              QStringLiteral("На диске нет места, данные не записаны. Набранное не потеряно: освободите место и "
                             "повторите."));
}

} // namespace error_text_test
