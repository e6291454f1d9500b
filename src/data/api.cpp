/*
 * Sends every request of the client through one QNetworkAccessManager and turns its replies into
 * bytes, JSON or ApiException. Api::call and Api::fetch both reach fetchBody. It builds headers
 * from the token and the options, refuses addresses that may not carry credentials and sends the
 * verb. It then sorts the reply into a transport failure, a refused redirect, a truncated body, an
 * HTTP error or a body, and call runs readAnswer on that body. The token is the state the
 * endpoints share: login sets it, logout clears it, and every later request carries it. fetchPull
 * handles its reply itself so it can cap the answer's size.
 */
#include "data/api.h"

#include "models/clock.h"
#include "models/errors.h"
#include "models/json_read.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QUtf8StringView>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace wb {
namespace {

// Frees the reply through the event loop, so leaving fetchBody by return or by throw never
// destroys a reply while Qt is still inside its signals.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// An extra header replaces a base header of the same name; names compare without regard to case.
void putHeader(ApiHeaders& headers, const QString& name, const QString& value)
{
    // Example: an extra "content-type" overwrites the base "Content-Type" value in its place; a
    // name not yet present is appended.
    for (auto& [existing, existingValue] : headers) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            existingValue = value;
            return;
        }
    }
    headers.append({name, value});
}

// Failures below HTTP: no connection, name resolution, TLS, a dropped or timed-out transfer, a broken answer.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Codes below ContentAccessDenied are Qt's connection and proxy errors. Content and server
    // errors, such as ContentNotFoundError for a 404, are left to the status check, so the
    // server's body becomes the message.
    if (error == QNetworkReply::NoError)
        return false;
    return error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

void applyCommonAttributes(QNetworkRequest& request)
{
    // Every request stands alone: no cookies kept or sent. No redirect is followed: Qt would send the request
    // again with its headers and body, the session token or a password, to wherever the answer points. The
    // service never redirects its API, so one means a deployment that moved (to https, another host); the user
    // is told the target instead.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

bool isRedirect(int status)
{
    // 304 Not Modified names no new location, so it is not taken for a moved API.
    return status >= 300 && status < 400 && status != 304;
}

// The API address a redirect of the request for `path` points at: the user is told to set it as the server
// address, so it is the target less the request's own path, never the address of one request. A target that
// does not keep the request's path (a site's front page) names no API address.
QString redirectedApiAddress(const QUrl& target, const QString& path)
{
    // Example: path "/auth/me" and a target path "/v1/auth/me" leave "/v1", which together with
    // the target's scheme and host becomes the suggested address.
    QString targetPath = target.path();
    if (!targetPath.endsWith(path))
        return {};
    targetPath.chop(path.size());
    QUrl address = target;
    address.setPath(targetPath);
    return address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

ApiException redirectRefusal(const QNetworkReply& reply, const QString& path)
{
    const QUrl target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // A relative Location is resolved against the reply's URL; an empty one gives neither a target
    // text nor a suggested address.
    const QUrl resolved = target.isEmpty() ? QUrl() : reply.url().resolved(target);
    const QString where = resolved.toString(QUrl::RemoveUserInfo);
    return ApiException::refused(ApiRefusal::redirected,
                                 QStringLiteral("Network error: the server redirects the request to ") +
                                     (where.isEmpty() ? QStringLiteral("another address") : where) +
                                     QStringLiteral("; it was not followed"),
                                 {}, resolved.isEmpty() ? QString() : redirectedApiAddress(resolved, path));
}

CertificateFault faultOf(QSslError::SslError error)
{
    // Several chain and trust errors collapse into unknownIssuer; every code not listed becomes
    // other.
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
        return CertificateFault::unknownIssuer;
    case QSslError::CertificateExpired:
        return CertificateFault::expired;
    case QSslError::CertificateNotYetValid:
        return CertificateFault::notYetValid;
    case QSslError::HostNameMismatch:
        return CertificateFault::otherHost;
    case QSslError::CertificateRevoked:
        return CertificateFault::revoked;
    default:
        return CertificateFault::other;
    }
}

// Qt writes header values as given, so a line break in one (a pasted password, say) would start a header of
// its own on the wire. The request is not made, which callers see like any other failure to make it; the
// value stays out of the text, as it may be a secret.
void setHeaders(QNetworkRequest& request, const ApiHeaders& headers)
{
    // NUL is refused along with CR and LF.
    const auto unsafe = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
    };
    // All pairs are checked before any header is set.
    for (const auto& [name, value] : headers) {
        if (unsafe(name))
            throw ApiException(0, QStringLiteral("Network error: a header name holds a line break"));
        if (unsafe(value))
            throw ApiException(0, QStringLiteral("Network error: the value of the header ") + name +
                                      QStringLiteral(" holds a line break"));
    }
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toLatin1(), value.toUtf8());
}

} // namespace

Api::Api(QString baseUrl, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_network(new QNetworkAccessManager(this))
{
}

Api::~Api() = default;

void Api::setToken(std::optional<QString> token)
{
    m_token = std::move(token);
}

void Api::setTransferTimeout(int ms)
{
    m_transferTimeoutMs = ms;
}

QUrl Api::url(const QString& path, const ApiQuery& query) const
{
    QUrl address(m_baseUrl + path);
    if (!query.isEmpty()) {
        QByteArray encoded;
        for (const auto& [key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            // Each key and value is encoded on its own, and the query is set in strict mode. A
            // value "a&b" therefore becomes a%26b and never a second parameter.
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        address.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return address;
}

ApiHeaders Api::baseHeaders(bool json) const
{
    ApiHeaders headers;
    if (json)
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    // An empty token sends no Authorization header, the same as no token at all.
    if (m_token && !m_token->isEmpty())
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *m_token});
    return headers;
}

QNetworkRequest Api::authorizedRequest(const QString& path, const ApiQuery& query) const
{
    QNetworkRequest request(url(path, query));
    applyCommonAttributes(request);
    setHeaders(request, baseHeaders(false));
    return request;
}

QCoro::Task<std::optional<Json>> Api::call(QString method, QString path, ApiCallOptions options)
{
    co_return co_await requestJson(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<QByteArray> Api::fetch(QString method, QString path, ApiCallOptions options)
{
    co_return co_await fetchBody(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<QByteArray> Api::fetchBody(QString method, QString path, ApiCallOptions options)
{
    enum class Verb
    {
        Get,
        Post,
        Put,
        Patch,
        Delete
    };
    Verb verb;
    // Only these five verbs are known; any other throws invalid_argument before anything is sent.
    if (method == QLatin1String("GET"))
        verb = Verb::Get;
    else if (method == QLatin1String("POST"))
        verb = Verb::Post;
    else if (method == QLatin1String("PUT"))
        verb = Verb::Put;
    else if (method == QLatin1String("PATCH"))
        verb = Verb::Patch;
    else if (method == QLatin1String("DELETE"))
        verb = Verb::Delete;
    else
        throw std::invalid_argument("Unsupported method " + method.toStdString());

    ApiHeaders headers;
    QByteArray payload;
    switch (verb) {
    case Verb::Get:
        headers = baseHeaders(false);
        for (const auto& [name, value] : options.headers)
            putHeader(headers, name, value);
        break;
    // DELETE is built from the base headers alone and carries no payload.
    case Verb::Delete:
        headers = baseHeaders(false);
        break;
    case Verb::Post:
    case Verb::Put:
    case Verb::Patch:
        // The JSON Content-Type is added only when no raw bytes are sent. With bytes, the given
        // content type, or application/octet-stream, is put in after the extra headers, so it
        // wins.
        headers = baseHeaders(!options.bytes.has_value());
        for (const auto& [name, value] : options.headers)
            putHeader(headers, name, value);
        if (options.bytes) {
            putHeader(headers, QStringLiteral("Content-Type"),
                      options.contentType.value_or(QStringLiteral("application/octet-stream")));
            payload = *options.bytes;
        } else if (options.body) {
            payload = QByteArray::fromStdString(compact(*options.body));
        }
        break;
    }

    QNetworkRequest request(url(path, options.query));
    // The check runs on the final URL before any header is set, so the token and body never leave
    // for a refused address.
    apiwire::requireSafeAddress(request.url());
    applyCommonAttributes(request);
    // A transfer that makes no progress for this many milliseconds is aborted by Qt; it arrives
    // with no HTTP status and so fails as transport.
    request.setTransferTimeout(m_transferTimeoutMs);
    setHeaders(request, headers);

    ReplyPtr reply;
    switch (verb) {
    case Verb::Get:
        reply.reset(m_network->get(request));
        break;
    case Verb::Delete:
        reply.reset(m_network->deleteResource(request));
        break;
    case Verb::Post:
        reply.reset(m_network->post(request, payload));
        break;
    case Verb::Put:
        reply.reset(m_network->put(request, payload));
        break;
    case Verb::Patch:
        reply.reset(m_network->sendCustomRequest(request, QByteArrayLiteral("PATCH"), payload));
        break;
    }

    // The watch connects before the first await, so certificate errors raised during the handshake
    // are recorded for transportFailure.
    const apiwire::CertificateWatch certificate(reply.get());
    QNetworkReply* pending = reply.get();
    co_await pending;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute means no HTTP answer arrived; it counts as 0 and is treated as a
    // transport failure.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status <= 0 || isTransportFailure(reply->error()))
        throw apiwire::transportFailure(*reply, certificate);
    if (isRedirect(status))
        throw redirectRefusal(*reply, path);

    QByteArray raw = reply->readAll();
    // Qt at times finishes a reply whose connection closed early without an error. A body shorter than the length
    // the answer declared is a lost connection, never an answer (Qt drops the length when it decompresses).
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // Example: a declared length of 1000 with only 600 bytes read throws, even when the status is
    // 200.
    if (declared.isValid() && raw.size() < declared.toLongLong())
        throw ApiException(0, QStringLiteral("Network error: the connection closed before the whole answer arrived"));
    if (status >= 400)
        throw ApiException(status, QString::fromUtf8(raw));
    co_return raw;
}

QCoro::Task<std::optional<Json>> Api::requestJson(QString method, QString path, ApiCallOptions options)
{
    auto fetching = fetchBody(std::move(method), std::move(path), std::move(options));
    const QByteArray raw = co_await fetching;
    co_return apiwire::readAnswer(raw);
}

// ----- Endpoints -----------------------------------------------------------------------------------------

QCoro::Task<Json> Api::login(QString username, QString password)
{
    auto pending = requestJson(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                               {.body = Json::object({{"username", toStd(username)}, {"password", toStd(password)}})});
    auto answer = co_await std::move(pending);
    Json session = apiwire::requireObject(std::move(answer), "login");
    // The token is stored as soon as the login answer is read, so the very next request carries
    // it.
    m_token = jsonread::optText(session, "token");
    co_return session;
}

QCoro::Task<> Api::logout()
{
    // The failure is held until the token is cleared, so the local session ends even when the
    // server call fails, and the caller still sees the error.
    std::exception_ptr failure;
    try {
        auto pending = requestJson(QStringLiteral("POST"), QStringLiteral("/auth/logout"));
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    m_token.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Api::endSession(QString token)
{
    ApiCallOptions options;
    // putHeader lets this header replace the stored token's, so any given session can be ended
    // without touching m_token.
    options.headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token});
    auto pending = requestJson(QStringLiteral("POST"), QStringLiteral("/auth/logout"), std::move(options));
    co_await std::move(pending);
}

QCoro::Task<Json> Api::me()
{
    auto pending = requestJson(QStringLiteral("GET"), QStringLiteral("/auth/me"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(std::move(answer), "me");
}

QCoro::Task<> Api::setLocale(QString locale)
{
    auto pending = requestJson(QStringLiteral("PATCH"), QStringLiteral("/auth/me"),
                               {.body = Json::object({{"locale", toStd(locale)}})});
    co_await std::move(pending);
}

QCoro::Task<bool> Api::health()
{
    auto checking = checkHealth();
    co_return (co_await std::move(checking)).ok;
}

QCoro::Task<HealthCheck> Api::checkHealth()
{
    HealthCheck check;
    // Only an ApiException is kept as the failure; any other exception still gives ok false, with
    // no failure set.
    try {
        auto pending = requestJson(QStringLiteral("GET"), QStringLiteral("/health"));
        co_await std::move(pending);
        check.ok = true;
    } catch (const ApiException& e) {
        check.failure = e;
    } catch (...) {
    }
    co_return check;
}

QCoro::Task<Json> Api::sync(QString clientId, std::vector<SyncOp> ops)
{
    Json list = Json::array();
    for (const SyncOp& op : ops)
        list.push_back(op.toJson());
    // The batch carries the client's current Clock time as sent_at.
    Json body = Json::object({{"client_id", toStd(clientId)}, {"sent_at", toStd(Clock::now().toText())}});
    body["ops"] = std::move(list);
    auto pending = requestJson(QStringLiteral("POST"), QStringLiteral("/sync"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(std::move(answer), "sync");
}

QCoro::Task<ApiRawAnswer> Api::fetchPull(std::optional<QString> since, qint64 maxBytes)
{
    ApiQuery query;
    if (since)
        query.append({QStringLiteral("since"), *since});
    // authorizedRequest sends no Content-Type and no extra headers; the address check is applied
    // here by hand.
    QNetworkRequest request = authorizedRequest(QStringLiteral("/sync/pull"), query);
    apiwire::requireSafeAddress(request.url());
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    const apiwire::CertificateWatch certificate(reply);
    // Declared or received, an answer beyond the limit is given up at once instead of being kept in memory.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
                         // Qt reports total as -1 when no length is declared, so then only the
                         // received bytes can trip the limit. A declared 20 MiB against an 8 MiB
                         // cap aborts on the first progress signal.
                         if (*tooLarge || (received <= maxBytes && total <= maxBytes))
                             return;
                         *tooLarge = true;
                         // Queued, so the abort runs after the handler returns rather than inside
                         // the reply's own emission.
                         QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                     });
    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    // deleteLater keeps the reply until the event loop runs again, so its status and body can
    // still be read below.
    reply->deleteLater();

    // Checked before the status, since the aborted reply would otherwise read as a plain transport
    // failure; maxBytes 8388608 reads "8 MiB".
    if (*tooLarge)
        throw ApiException(
            0, QStringLiteral("Network error: the answer is larger than %1 MiB").arg(maxBytes / (1024 * 1024)));
    ApiRawAnswer out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only status 0, or a 200 that carries an error, throws; any other status is returned with its
    // body for the caller to judge.
    if (out.status == 0 || (out.status == 200 && reply->error() != QNetworkReply::NoError))
        throw apiwire::transportFailure(*reply, certificate);
    out.body = reply->readAll();
    co_return out;
}

// ----- Wire helpers --------------------------------------------------------------------------------------

namespace apiwire {

// Positive east of UTC: a zone at +5:30 gives 330.
int localUtcOffsetMinutes()
{
    // Integer division truncates toward zero, as the server expects.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QString pathComponent(const QString& text)
{
    // Everything except letters, digits and -._~!*'() is encoded, the slash included, so "a/b"
    // gives "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()-_.")));
}

bool mayCarryCredentials(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = address.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

void requireSafeAddress(const QUrl& address)
{
    if (mayCarryCredentials(address))
        return;
    // Only the origin goes into the message, without user info, path or query, so nothing from the
    // URL beyond scheme, host and port is shown.
    const QString origin =
        address.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    throw ApiException::refused(ApiRefusal::insecureAddress,
                                QStringLiteral("Network error: ") + origin +
                                    QStringLiteral(" is not an encrypted address; nothing was sent to it"),
                                {}, origin);
}

CertificateWatch::CertificateWatch(QNetworkReply* reply) : m_faults(std::make_shared<std::vector<CertificateFault>>())
{
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [faults = m_faults](const QList<QSslError>& errors) {
        for (const QSslError& error : errors) {
            const CertificateFault fault = faultOf(error.error());
            if (std::find(faults->begin(), faults->end(), fault) == faults->end())
                faults->push_back(fault);
        }
    });
}

ApiException transportFailure(QNetworkReply& reply, const CertificateWatch& certificate)
{
    const QString text = QStringLiteral("Network error: ") + reply.errorString();
    // The errors are reported before the handshake is given up; a handshake that failed for another reason
    // (no common protocol) reports none.
    if (reply.error() == QNetworkReply::SslHandshakeFailedError && !certificate.faults().empty())
        return ApiException::refused(ApiRefusal::untrustedCertificate, text, certificate.faults());
    return ApiException(0, text);
}

std::optional<Json> readAnswer(const QByteArray& raw)
{
    // An empty body, as from a 204, gives no answer rather than an error; requireObject turns that
    // into TypeError where an object is needed.
    if (raw.isEmpty())
        return std::nullopt;
    const std::string_view text(raw.constData(), static_cast<size_t>(raw.size()));
    Json parsed = parseJson(text);
    if (!parsed.is_discarded())
        return parsed;
    // The parser itself refuses bytes that are not UTF-8, so only a refused answer needs the check, and it
    // builds no string.
    if (!QUtf8StringView(raw.constData(), raw.size()).isValidUtf8())
        throw FormatError("The server's answer is not valid UTF-8");
    if (jsonDepth(text) > kMaxJsonDepth)
        throw FormatError("The server's answer is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    throw FormatError("The server's answer is not JSON");
}

// Reads the answer member by member through the callbacks instead of building one value. An empty
// body or a non-object top level gives TypeError naming `what`, and the other failures use
// readAnswer's texts.
void streamAnswerMembers(const QByteArray& raw, const JsonMembers& members, const char* what)
{
    const std::string_view text(raw.constData(), static_cast<size_t>(raw.size()));
    if (text.empty())
        throw TypeError(std::string("Expected an object in the answer of ") + what);
    switch (streamJsonMembers(text, members)) {
    case JsonStreamEnd::complete:
        return;
    case JsonStreamEnd::notObject:
        throw TypeError(std::string("Expected an object in the answer of ") + what);
    case JsonStreamEnd::tooDeep:
        throw FormatError("The server's answer is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    case JsonStreamEnd::notJson:
        break;
    }
    if (!QUtf8StringView(raw.constData(), raw.size()).isValidUtf8())
        throw FormatError("The server's answer is not valid UTF-8");
    throw FormatError("The server's answer is not JSON");
}

Json readObjectWithListHead(const QByteArray& raw, const std::string& listKey, std::size_t limit, const char* what)
{
    Json out = Json::object();
    const JsonMembers members{
        .onList = [&](const std::string& key, std::size_t) { out[key] = Json::array(); },
        .onItem = [&](const std::string& key, Json&& item) { out[key].push_back(std::move(item)); },
        .onValue = [&](const std::string& key, Json&& value) { out[key] = std::move(value); },
        .wantsItem = [&](const std::string& key, std::size_t index) { return key != listKey || index < limit; },
    };
    streamAnswerMembers(raw, members, what);
    return out;
}

Json requireObject(std::optional<Json> answer, const char* what)
{
    // A missing answer from an empty body fails the same way as a non-object.
    if (!answer || !answer->is_object())
        throw TypeError(std::string("Expected an object in the answer of ") + what);
    return std::move(*answer);
}

Json requireObjectList(std::optional<Json> answer, const char* what)
{
    if (!answer || !answer->is_array())
        throw TypeError(std::string("Expected a list in the answer of ") + what);
    // A single non-object item fails the whole list.
    for (const Json& item : *answer) {
        if (!item.is_object())
            throw TypeError(std::string("Expected a list of objects in the answer of ") + what);
    }
    return std::move(*answer);
}

} // namespace apiwire

} // namespace wb
