/*
 * These tests check that the API client sends a password or token only to an HTTPS address or to
 * this computer over plain HTTP, that it refuses an untrusted certificate and names the
 * certificate fault, and that it never follows a redirect. Each case drives Api calls through
 * await against a FakeService, then inspects the ApiException fields and the requests the service
 * recorded. EventStream runs on a fake timer source, so its wait after a refusal passes without
 * real time. The TLS tests change Qt's process-wide default SSL configuration and always put the
 * saved one back.
 */
#include "data/api.h"
#include "data/event_stream.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"
#include "platform/async.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::FakeService;
using wb::test::FakeTls;
using wb::test::tlsFixture;

namespace api_transport_test {

QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// What a call raised, or an ApiException of status -1 when it raised none.
ApiException failureOf(const std::function<void()>& call)
{
    // Only ApiException is caught; any other exception leaves the test as an error.
    try {
        call();
    } catch (const ApiException& e) {
        return e;
    }
    // ADD_FAILURE is non-fatal, so the test goes on; the -1 status then also fails any caller
    // check such as status == 0.
    ADD_FAILURE() << "no ApiException";
    return ApiException(-1, {});
}

// Listens until the stream ends, whatever it ends with.
QCoro::Task<> listenToEnd(EventStream& stream, std::optional<QString> token, QUrl url, bool& finished)
{
    // A refused or redirected stream ends by throwing, so every exception is swallowed here and
    // the flag still gets set.
    try {
        auto listening = stream.listen({}, {}, std::move(token), std::move(url));
        co_await listening;
    } catch (...) {
    }
    // Set on both normal and exceptional ends; the caller's waitUntil relies on it to stop.
    finished = true;
}

// The service's login and account answers, so that a call that gets through succeeds.
void serveSignIn(FakeService& service)
{
    // The token "tok-1" returned here is the one later expected in the Authorization header of the
    // /auth/me request.
    service.on("POST", "/auth/login", FakeAnswer::json(Json{{"token", "tok-1"}, {"id", 1}, {"username", "ann"}}));
    service.on("GET", "/auth/me", FakeAnswer::json(Json{{"id", 1}, {"username", "ann"}}));
    service.on("GET", "/health", FakeAnswer::json(Json{{"status", "ok"}}));
}

TEST(ApiTransportTest, OnlyEncryptedOrLoopbackAddressesMayCarryCredentials)
{
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://api.example.com/api", true},
        {"HTTPS://API.EXAMPLE.COM/api", true},
        {"https://192.0.2.7:8443/api", true},
        {"http://127.0.0.1:8000/api", true},
        {"http://127.8.9.10/api", true},
        {"http://[::1]:8000/api", true},
        {"http://localhost:8000/api", true},
        {"http://LocalHost/api", true},
        {"http://api.example.com/api", false},
        {"http://192.0.2.7:8000/api", false},
        {"http://10.0.0.1/api", false},
        {"http://[::2]/api", false},
        {"http://128.0.0.1/api", false},
        {"http://localhost.example.com/api", false},
        {"http://127.0.0.1.example.com/api", false},
        {"http://0.0.0.0:8000/api", false},
        {"ftp://127.0.0.1/api", false},
        {"127.0.0.1:8000/api", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(apiwire::mayCarryCredentials(QUrl(qs(c.address))), c.allowed);
    }
}

TEST(ApiTransportTest, APlainHttpAddressOfAnotherComputerSendsNoPasswordAndNoToken)
{
    // A documentation address that routes nowhere: a request that went out would fail as a network error (or
    // hang), never as a refusal.
    Api api(qs("http://192.0.2.7:8000/api"));
    const ApiException login = failureOf([&] { await(api.login(qs("ann"), qs("secret"))); });
    // A refusal has status 0 and an address reduced to scheme, host and port, without the /api
    // path.
    EXPECT_EQ(login.status, 0);
    EXPECT_EQ(login.refusal, ApiRefusal::insecureAddress);
    EXPECT_EQ(login.address, qs("http://192.0.2.7:8000"));
    EXPECT_TRUE(login.body.startsWith(qs("Network error: "))) << login.body.toStdString();
    // The error text must not echo the password.
    EXPECT_FALSE(login.body.contains(qs("secret")));

    // The token is set only after login was refused, so any later call that went out would carry
    // it.
    api.setToken(qs("tok-secret"));
    EXPECT_EQ(failureOf([&] { await(api.me()); }).refusal, ApiRefusal::insecureAddress);
    EXPECT_EQ(failureOf([&] { await(api.fetchPull(std::nullopt, 1024)); }).refusal, ApiRefusal::insecureAddress);
    // checkHealth reports the refusal in its failure field instead of throwing, and health() just
    // answers false.
    const HealthCheck health = await(api.checkHealth());
    EXPECT_FALSE(health.ok);
    ASSERT_TRUE(health.failure);
    EXPECT_EQ(health.failure->refusal, ApiRefusal::insecureAddress);
    EXPECT_FALSE(await(api.health()));

    test::FakeTimerSource timers;
    EventStream stream(*api.networkManager(), timers);
    EXPECT_THROW(await(stream.listen({}, {}, api.token(), api.url(qs("/sync/events")))), EventStreamError);
    // No client means listen refused before any connection was made.
    EXPECT_FALSE(stream.hasClient());
}

TEST(ApiTransportTest, PlainHttpToThisComputerStaysAllowed)
{
    FakeService service;
    serveSignIn(service);
    // The literal loopback address and the name localhost both reach the FakeService on its own
    // port.
    for (const QString& host : {qs("127.0.0.1"), qs("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        Api api(qs("http://") + host + qs(":") + QString::number(service.port()) + qs("/api"));
        EXPECT_EQ(await(api.login(qs("ann"), qs("pw"))).value("token", ""), "tok-1");
        EXPECT_TRUE(await(api.health()));
    }
}

// ----- TLS --------------------------------------------------------------------------------------------------

class ApiTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also skips the test body.
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "this Qt has no TLS backend";
    }

    // Trusts the test authority for the rest of the test, as a system with its certificate installed does.
    void trustTestAuthority()
    {
        QFile file(QString::fromStdString(tlsFixture("authority.pem")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The authority is added to the saved default's list rather than replacing it, so
        // authorities already trusted stay trusted.
        QSslConfiguration config = m_saved;
        QList<QSslCertificate> authorities = config.caCertificates();
        authorities.append(QSslCertificate::fromData(file.readAll(), QSsl::Pem));
        config.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    // The default configuration is process-wide; without this restore, trust would leak into later
    // tests.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    static FakeTls serving(const char* certificate)
    {
        // Every fixture certificate is served with the same key, server.key.
        return FakeTls{tlsFixture(certificate), tlsFixture("server.key")};
    }

    // Captured when the fixture is built, before any test changes the default.
    QSslConfiguration m_saved = QSslConfiguration::defaultConfiguration();
};

TEST_F(ApiTlsTest, AnUntrustedCertificateSaysWhyAndNothingIsSentOverIt)
{
    const struct
    {
        const char* certificate;
        bool trustAuthority;
        CertificateFault fault;
    } cases[] = {
        {"self_signed.pem", false, CertificateFault::unknownIssuer},
        {"loopback.pem", false, CertificateFault::unknownIssuer},
        {"expired.pem", true, CertificateFault::expired},
        {"other_host.pem", true, CertificateFault::otherHost},
    };
    // Without the authority, a self-signed certificate and loopback.pem both fail as
    // unknownIssuer. With it trusted, expired.pem and other_host.pem fail only on the fault they
    // were made for, which must appear among the reported faults.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        if (c.trustAuthority)
            trustTestAuthority();
        FakeService service(serving(c.certificate));
        serveSignIn(service);
        Api api(service.baseUrl());

        const ApiException login = failureOf([&] { await(api.login(qs("ann"), qs("secret"))); });
        EXPECT_EQ(login.status, 0);
        EXPECT_EQ(login.refusal, ApiRefusal::untrustedCertificate);
        EXPECT_NE(std::find(login.certificateFaults.begin(), login.certificateFaults.end(), c.fault),
                  login.certificateFaults.end());
        EXPECT_TRUE(login.body.startsWith(qs("Network error: "))) << login.body.toStdString();

        api.setToken(qs("tok-secret"));
        const HealthCheck health = await(api.checkHealth());
        EXPECT_FALSE(health.ok);
        ASSERT_TRUE(health.failure);
        EXPECT_EQ(health.failure->refusal, ApiRefusal::untrustedCertificate);
        EXPECT_EQ(failureOf([&] { await(api.fetchPull(std::nullopt, 1024)); }).refusal,
                  ApiRefusal::untrustedCertificate);
        // Zero requests means each call stopped at the handshake, before any HTTP request crossed.
        EXPECT_EQ(service.requestCount(), 0u) << "no request may cross a connection to an untrusted server";
        // Each case starts again from the saved configuration, so a case that does not trust the
        // authority really lacks it.
        QSslConfiguration::setDefaultConfiguration(m_saved);
    }
}

TEST_F(ApiTlsTest, ATrustedCertificateCarriesTheSession)
{
    // The same loopback.pem refused above as unknownIssuer is accepted once its authority is
    // trusted.
    trustTestAuthority();
    FakeService service(serving("loopback.pem"));
    serveSignIn(service);
    Api api(service.baseUrl());
    EXPECT_EQ(await(api.login(qs("ann"), qs("pw"))).value("token", ""), "tok-1");
    EXPECT_EQ(await(api.me()).value("username", ""), "ann");
    const HealthCheck health = await(api.checkHealth());
    EXPECT_TRUE(health.ok);
    EXPECT_FALSE(health.failure);
    const auto me = service.requestsTo("GET", "/auth/me");
    // Exactly one /auth/me request, carrying the token the login answer returned.
    ASSERT_EQ(me.size(), 1u);
    EXPECT_EQ(me[0].header("Authorization"), "Bearer tok-1");
}

// ----- Redirects --------------------------------------------------------------------------------------------

TEST(ApiRedirectTest, ARedirectIsNeverFollowedAndNamesItsTarget)
{
    FakeService elsewhere;
    serveSignIn(elsewhere);
    // Every path answers, so a followed redirect would succeed and show up in this server's
    // request count.
    elsewhere.setFallback([](const FakeRequest&) { return FakeAnswer::json(Json::object()); });
    const std::string target = "http://127.0.0.1:" + std::to_string(elsewhere.port());
    const struct
    {
        const char* name;
        int status;
        std::string location;
        QString shown;
    } cases[] = {
        // The address shown is the API address to set, not the one request's.
        {"moved to another port", 301, target + "/api/auth/login", QString::fromStdString(target + "/api")},
        {"kept method, another port", 307, target + "/api/auth/login?next=1", QString::fromStdString(target + "/api")},
        {"upgrade to https", 308, "https://127.0.0.1:1/api/auth/login", qs("https://127.0.0.1:1/api")},
        {"same server, another path", 302, "/api/v2/auth/login", qs("/v2")},
        // A front page keeps no API path: no address is offered to set.
        {"to the site's front page", 301, "https://127.0.0.1:1/", qs("-")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        // Each case gets a fresh server that answers every request with this status and Location.
        const auto redirect = [&c](const FakeRequest&) {
            FakeAnswer a = FakeAnswer::text(c.status, "<html><body>Moved</body></html>", "text/html");
            a.headers.push_back({"Location", c.location});
            return a;
        };
        service.setFallback(redirect);
        // Clearing the target's requests makes its count below reflect only this case.
        elsewhere.clearRequests();
        Api api(service.baseUrl());

        const ApiException login = failureOf([&] { await(api.login(qs("ann"), qs("secret"))); });
        EXPECT_EQ(login.status, 0);
        EXPECT_EQ(login.refusal, ApiRefusal::redirected);
        if (c.shown == qs("-"))
            EXPECT_EQ(login.address, QString());
        else if (c.shown.startsWith(QLatin1Char('/')))
            EXPECT_EQ(login.address, service.baseUrl() + c.shown);
        else
            EXPECT_EQ(login.address, c.shown);

        api.setToken(qs("tok-secret"));
        EXPECT_EQ(failureOf([&] { await(api.me()); }).refusal, ApiRefusal::redirected);
        EXPECT_FALSE(await(api.health()));
        // fetchPull returns the non-200 response instead of throwing.
        EXPECT_NE(await(api.fetchPull(std::nullopt, 1024)).status, 200);
        test::FakeTimerSource timers;
        EventStream stream(*api.networkManager(), timers);
        bool streamEnded = false;
        // Listening runs detached, and the wait polls until the stream reports the redirect status
        // itself as its status.
        detach(listenToEnd(stream, api.token(), api.url(qs("/sync/events")), streamEnded));
        ASSERT_TRUE(test::waitUntil([&] { return stream.status() != 0; }));
        EXPECT_EQ(stream.status(), c.status);
        // Advancing the fake timers by the refused wait lets the stream end without real time
        // passing, so listenToEnd sets streamEnded.
        timers.advance(EventStream::kRefusedWaitMs);
        ASSERT_TRUE(test::waitUntil([&] { return streamEnded; }));

        // One request per call reached the redirecting server; none went on with the password or the token.
        EXPECT_EQ(elsewhere.requestCount(), 0u);
        // One login and one /auth/me request reached the redirecting server, which shows that no
        // call retried.
        EXPECT_EQ(service.requestsTo("POST", "/auth/login").size(), 1u);
        EXPECT_EQ(service.requestsTo("GET", "/auth/me").size(), 1u);
    }
}

} // namespace api_transport_test
