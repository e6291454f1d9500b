/*
 * Checks DBusIdleSource against fake idle services on a dbus-daemon that the PrivateBus fixture
 * starts for each test, and checks the order in which platformIdleSources lists its sources. The
 * fixture opens two named connections to that bus: one serves the fakes and the sources under test
 * call through the other, so every call really crosses the bus. A test first calls
 * serveScreenSaver or serveMutter, which rely on the server connection made in SetUp. It then sets
 * the fake's answer and awaits idleSeconds, or a chain's probe.
 */
#include "idle_source.h"
#include "idle_source_dbus.h"
#include "support/coro.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wb {
namespace dbus_idle_source_test {

// Stand-ins for the desktop's idle services, served on a private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // GetSessionIdleTime returns this unchanged, and the source reads it as seconds, so 42 gives
    // 42.0.
    uint seconds = 42;
public Q_SLOTS:
    uint GetSessionIdleTime() { return seconds; }
};

class FakeMutter : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    // The stock Mutter endpoint reads this in thousandths of a second, so 1500 gives 1.5 and
    // 250000 gives 250.0.
    qulonglong milliseconds = 1500;
public Q_SLOTS:
    qulonglong GetIdletime() { return milliseconds; }
    // GetText and GetNegative reply with a value of the wrong type or the wrong sign, which
    // idleSeconds must turn into no answer.
    QString GetText() { return QStringLiteral("12"); }
    int GetNegative() { return -5; }
    // Never answers: the caller's timeout must end the wait.
    uint Hang()
    {
        // A delayed reply stops QtDBus from sending the return value; the held message is never
        // answered, so only the caller's timeout ends the call.
        setDelayedReply(true);
        m_held = message();
        return 0;
    }

private:
    QDBusMessage m_held;
};

// A bound for calls that are answered: a timeout only ends a wait, and a loaded machine may take a while.
constexpr int kAnsweredWithinMs = 30000;

// A dbus-daemon of the test's own, so the user's session bus is never involved.
class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // --print-address=1 writes the bus address to standard output, which SetUp reads below;
        // the unix:dir address puts the socket inside the temporary folder.
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                               QStringLiteral("--print-address=1"),
                               QStringLiteral("--address=unix:dir=") + m_dir.path()});
        m_daemon.start();
        // Generous bounds: a loaded machine can take seconds to start the daemon.
        if (!m_daemon.waitForStarted(30000))
            GTEST_SKIP() << "dbus-daemon is not available";
        // Waits until a whole line is readable; if nothing arrives within the bound, readLine
        // gives an empty string and the assertion below fails.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(30000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());

        // Qt hands back the existing connection when a name is already in use, so both names must
        // be disconnected in TearDown before the next test connects again.
        m_server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_serverName));
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_clientName));
        ASSERT_TRUE(m_server->isConnected());
        ASSERT_TRUE(m_client->isConnected());
    }

    void TearDown() override
    {
        m_server.reset();
        m_client.reset();
        // Disconnecting by name closes the connection, so the next test's connectToBus with the
        // same name reaches its own new daemon.
        QDBusConnection::disconnectFromBus(m_serverName);
        QDBusConnection::disconnectFromBus(m_clientName);
        // When the daemon never started there is nothing to stop.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    void serveScreenSaver()
    {
        ASSERT_TRUE(m_server->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        ASSERT_TRUE(m_server->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                             QDBusConnection::ExportAllSlots));
    }

    void serveMutter()
    {
        ASSERT_TRUE(m_server->registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
        ASSERT_TRUE(m_server->registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &m_mutter,
                                             QDBusConnection::ExportAllSlots));
    }

    static DBusIdleSource::Endpoint mutterMethod(const char* method)
    {
        // Starting from the stock Mutter endpoint keeps the service and object path that
        // serveMutter registers; only the method and the unit change. With one second per unit a
        // raw answer passes unchanged, so -5 reaches the sign check as -5.
        DBusIdleSource::Endpoint endpoint = DBusIdleSource::mutterIdleMonitor();
        endpoint.method = QString::fromLatin1(method);
        endpoint.secondsPerUnit = 1.0;
        return endpoint;
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    const QString m_serverName = QStringLiteral("wb-test-idle-server");
    const QString m_clientName = QStringLiteral("wb-test-idle-client");
    std::unique_ptr<QDBusConnection> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    FakeScreenSaver m_screenSaver;
    FakeMutter m_mutter;
};

TEST_F(PrivateBus, readsEachServiceInItsOwnUnit)
{
    serveScreenSaver();
    serveMutter();
    m_screenSaver.seconds = 42;
    m_mutter.milliseconds = 1500;
    DBusIdleSource screenSaver(DBusIdleSource::freedesktopScreenSaver(), *m_client, kAnsweredWithinMs);
    DBusIdleSource mutter(DBusIdleSource::mutterIdleMonitor(), *m_client, kAnsweredWithinMs);
    EXPECT_EQ(test::await(screenSaver.idleSeconds()), std::optional<double>(42.0));
    EXPECT_EQ(test::await(mutter.idleSeconds()), std::optional<double>(1.5));
}

TEST_F(PrivateBus, answersNoneForAnythingButANonNegativeNumber)
{
    serveMutter();
    struct Case
    {
        const char* what;
        DBusIdleSource::Endpoint endpoint;
        int timeoutMs;
    };
    // The screensaver is not served in this test, so its name has no owner. GetIdleTime differs
    // from the fake's GetIdletime only in letter case, and D-Bus treats it as another method. Hang
    // gets 50 ms so that its wait ends quickly.
    const std::vector<Case> cases = {
        {"nobody owns the name", DBusIdleSource::freedesktopScreenSaver(), kAnsweredWithinMs},
        {"unknown method", mutterMethod("GetIdleTime"), kAnsweredWithinMs},
        {"text answer", mutterMethod("GetText"), kAnsweredWithinMs},
        {"negative answer", mutterMethod("GetNegative"), kAnsweredWithinMs},
        {"no answer within the timeout", mutterMethod("Hang"), 50},
    };
    for (const Case& c : cases) {
        DBusIdleSource source(c.endpoint, *m_client, c.timeoutMs);
        EXPECT_EQ(test::await(source.idleSeconds()), std::nullopt) << c.what;
    }
}

TEST_F(PrivateBus, answersNoneWithoutABus)
{
    // The address names a socket that does not exist, so the connection is not connected; the
    // source, built here without a timeout argument, must still answer, with nothing.
    DBusIdleSource source(
        DBusIdleSource::freedesktopScreenSaver(),
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("wb-test-no-bus")));
    EXPECT_EQ(test::await(source.idleSeconds()), std::nullopt);
    // The failed connection keeps its name until it is disconnected.
    QDBusConnection::disconnectFromBus(QStringLiteral("wb-test-no-bus"));
}

TEST_F(PrivateBus, chainFallsThroughToTheServiceThatIsThere)
{
    serveMutter();
    m_mutter.milliseconds = 250000;
    IdleSourceList sources;
    sources.push_back(
        std::make_unique<DBusIdleSource>(DBusIdleSource::freedesktopScreenSaver(), *m_client, kAnsweredWithinMs));
    sources.push_back(
        std::make_unique<DBusIdleSource>(DBusIdleSource::mutterIdleMonitor(), *m_client, kAnsweredWithinMs));
    IdleSourceChain chain(std::move(sources));
    // The screensaver comes first in the chain but has no owner on this bus, so probe moves on to
    // Mutter and keeps it.
    ASSERT_TRUE(test::await(chain.probe()));
    EXPECT_EQ(chain.activeName(), QStringLiteral("mutter"));
    EXPECT_EQ(test::await(chain.idleSeconds()), std::optional<double>(250.0));
}

TEST(PlatformIdleSources, desktopServicesFirstAndX11OnlyOnXcb)
{
    QStringList names;
    for (const auto& source : platformIdleSources())
        names.append(source->name());
    QStringList expected = {QStringLiteral("screensaver"), QStringLiteral("mutter")};
#if defined(WB_HAVE_XSS)
    // xss is expected only when the build defines WB_HAVE_XSS and the program runs on the xcb
    // platform, and then after the two desktop services.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        expected.append(QStringLiteral("xss"));
#endif
    EXPECT_EQ(names, expected);
}

} // namespace dbus_idle_source_test
} // namespace wb

#include "dbus_idle_source_test.moc"
