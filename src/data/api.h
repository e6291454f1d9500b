#pragma once

#include "data/api_exception.h"
#include "models/json.h"
#include "models/records.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace wb {

// Query parameters and headers keep the order in which they are given.
using ApiQuery = QList<std::pair<QString, QString>>;
using ApiHeaders = QList<std::pair<QString, QString>>;

// The optional parts of one request.
struct ApiCallOptions
{
    std::optional<Json> body;
    ApiQuery query;
    // A raw body; it replaces `body` and is sent with `contentType`.
    std::optional<QByteArray> bytes;
    std::optional<QString> contentType;
    // Sent with GET, PUT, POST and PATCH; DELETE sends only the authorisation.
    ApiHeaders headers;
};

// An answer whose body the caller reads itself: the HTTP status and the raw bytes.
struct ApiRawAnswer
{
    int status = 0;
    QByteArray body;
};

// The outcome of a health check: healthy, or the failure that made it unhealthy (none when the failure was not
// an ApiException, e.g. an answer that is not JSON).
struct HealthCheck
{
    bool ok = false;
    std::optional<ApiException> failure;
};

// The client of the service's HTTP API: the base address, the session's bearer token and the one request
// routine every endpoint goes through. Failures arrive as ApiException; a successful answer that is not JSON
// as FormatError; an answer of the wrong JSON kind as TypeError.
class Api : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTransferTimeoutMs = 60000;

    explicit Api(QString baseUrl, QObject* parent = nullptr);
    ~Api() override;

    const QString& baseUrl() const { return m_baseUrl; }
    const std::optional<QString>& token() const { return m_token; }
    void setToken(std::optional<QString> token);

    // A request is given up after this long without any data moving (0: never).
    int transferTimeout() const { return m_transferTimeoutMs; }
    void setTransferTimeout(int ms);

    // For the event stream, which the sync engine reads line by line itself.
    QNetworkAccessManager* networkManager() const { return m_network; }
    // The base address followed by `path`, with `query` percent-encoded in the given order.
    QUrl url(const QString& path, const ApiQuery& query = {}) const;
    // A request for `path` that carries only the authorisation header (when a token is set) and no time-out.
    QNetworkRequest authorizedRequest(const QString& path, const ApiQuery& query = {}) const;

    // "Content-Type": "application/json" when `json`; "Authorization": "Bearer <token>" for a non-empty token.
    ApiHeaders baseHeaders(bool json) const;

    // One request: "GET", "POST", "PUT", "PATCH" or "DELETE" (else std::invalid_argument). The answer's JSON,
    // or none for an empty body.
    QCoro::Task<std::optional<Json>> call(QString method, QString path, ApiCallOptions options = {});
    // The same request, its answer's body left unread for a caller that reads only part of it.
    QCoro::Task<QByteArray> fetch(QString method, QString path, ApiCallOptions options = {});

    // Endpoints. Objects and lists come back as Json (a list is a JSON array of objects).
    QCoro::Task<Json> login(QString username, QString password);
    QCoro::Task<> logout();
    // POST "/auth/logout" for a session other than the current one (the same request, authorised by `token`);
    // the current token stays.
    QCoro::Task<> endSession(QString token);
    QCoro::Task<Json> me();
    QCoro::Task<> setLocale(QString locale);
    // True when the server answers below 400 with an empty or JSON body; never throws.
    QCoro::Task<bool> health();
    // The same check, with the reason when it fails; never throws.
    QCoro::Task<HealthCheck> checkHealth();
    QCoro::Task<Json> sync(QString clientId, std::vector<SyncOp> ops);
    // GET "/sync/pull" with "since" when given and only the authorisation header. The body is left unread for
    // the database worker, and any status comes back with it. A failure below HTTP, and an answer larger than
    // maxBytes (declared or received: it is given up at once), throw ApiException with status 0.
    QCoro::Task<ApiRawAnswer> fetchPull(std::optional<QString> since, qint64 maxBytes);

private:
    QCoro::Task<std::optional<Json>> requestJson(QString method, QString path, ApiCallOptions options = {});
    // The request up to the answer's body: network failures, redirects and statuses of 400 and above throw
    // ApiException.
    QCoro::Task<QByteArray> fetchBody(QString method, QString path, ApiCallOptions options = {});

    QString m_baseUrl;
    std::optional<QString> m_token;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    QNetworkAccessManager* m_network = nullptr;
};

// Wire helpers shared by the endpoint classes.
namespace apiwire {

// The local time zone's offset from UTC right now, in whole minutes (east positive).
int localUtcOffsetMinutes();
// "YYYY-MM-DD" of a local date.
QString isoDate(const QDate& date);
// A path segment encoded like a URI component: all but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded.
QString pathComponent(const QString& text);

// Whether requests to this address may carry the session or a password: https, or plain http to this computer
// itself (a loopback address or "localhost"), where nothing crosses a network.
bool mayCarryCredentials(const QUrl& address);
// Throws ApiException (ApiRefusal::insecureAddress) unless mayCarryCredentials.
void requireSafeAddress(const QUrl& address);

// Collects what the TLS handshake of one reply holds against the server's certificate; read once the reply has
// finished.
class CertificateWatch
{
public:
    explicit CertificateWatch(QNetworkReply* reply);
    const std::vector<CertificateFault>& faults() const { return *m_faults; }

private:
    std::shared_ptr<std::vector<CertificateFault>> m_faults;
};
// The ApiException (status 0) for a reply that failed below HTTP: an untrusted certificate with its faults, or
// "Network error: " and the failure's text.
ApiException transportFailure(QNetworkReply& reply, const CertificateWatch& certificate);

// A successful answer's body as JSON, none for an empty body; a body that is not UTF-8 or not JSON throws
// FormatError. Thread-safe.
std::optional<Json> readAnswer(const QByteArray& raw);

// Hands the members of an answer that must be an object to `members` as streamJsonMembers reads them, with the
// failures readAnswer and requireObject give: an empty body or one that is no object throws TypeError naming
// `what`, one that is not UTF-8, not JSON or nested too deep FormatError. Thread-safe.
void streamAnswerMembers(const QByteArray& raw, const JsonMembers& members, const char* what);

// An answer that must be an object, read as readAnswer and requireObject read it, except that of its list
// `listKey` only the first `limit` elements are built: the others are read past, so a server that sends far more
// than a page costs the reading of its text, not the building of every element. Thread-safe.
Json readObjectWithListHead(const QByteArray& raw, const std::string& listKey, std::size_t limit, const char* what);

// The answer kinds an endpoint requires; anything else throws TypeError. The answer is moved, never copied.
Json requireObject(std::optional<Json> answer, const char* what);
Json requireObjectList(std::optional<Json> answer, const char* what);

} // namespace apiwire

} // namespace wb
