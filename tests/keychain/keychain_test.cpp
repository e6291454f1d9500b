#include "data/api.h"
#include "data/app_db.h"
#include "state/auth_notifier.h"
#include "state/secure_store.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace wb;
using wb::test::await;

// These tests talk to a real key store and must only run inside with_keyring.sh, which gives them one of
// their own; run directly they would reach the user's keyring.
namespace keychain_test {

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray mode()
{
    return qgetenv("WB_KEYSTORE_MODE");
}

bool anyFileUnder(const QString& root, const QByteArray& secret)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
            return true;
    }
    return false;
}

TEST(SecretService, WritesReadsAndDeletesTheToken)
{
    if (mode() != "keyring")
        GTEST_SKIP() << "needs the private secret service of with_keyring.sh";
    KeychainSecureStore store;
    const QString key = qs("hl_token");
    const QString first = qs("tok-real-keyring-1f9c");
    const QString second = qs("tok-real-keyring-77ab");

    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, first));
    EXPECT_EQ(await(store.read(key)), first);
    await(store.write(key, second));
    EXPECT_EQ(await(store.read(key)), second);

    // Another service name is another entry.
    KeychainSecureStore other(qs("WorkbloomOther"));
    EXPECT_EQ(await(other.read(key)), std::nullopt);

    // The value is in the encrypted keyring only, never in a plain file.
    EXPECT_FALSE(anyFileUnder(QString::fromLocal8Bit(qgetenv("WB_KEYSTORE_HOME")), second.toUtf8()));

    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(key))) << "removing an empty key succeeds";
}

TEST(NoSessionBus, EveryOperationFailsPromptlyWithATypedError)
{
    if (mode() != "nobus")
        GTEST_SKIP() << "needs the bus-less environment of with_keyring.sh --no-bus";
    KeychainSecureStore store;
    QElapsedTimer clock;
    clock.start();
    try {
        await(store.write(qs("hl_token"), qs("tok-no-bus-5e21")));
        ADD_FAILURE() << "a write without a session bus succeeded";
    } catch (const SecureStoreException& e) {
        EXPECT_NE(e.code, 0);
        EXPECT_FALSE(e.message.contains(qs("tok-no-bus-5e21")));
        // Refused before the key store library is asked at all: asked, it would launch a bus daemon and a key
        // ring of its own (given a display), which outlive the program.
        EXPECT_TRUE(e.message.contains(qs("session bus"))) << e.message.toStdString();
    }
    EXPECT_THROW(await(store.read(qs("hl_token"))), SecureStoreException);
    EXPECT_THROW(await(store.remove(qs("hl_token"))), SecureStoreException);
    EXPECT_LT(clock.elapsed(), 20000) << "no operation may wait for a bus that is not there";
    EXPECT_FALSE(anyFileUnder(QString::fromLocal8Bit(qgetenv("WB_KEYSTORE_HOME")), QByteArray("tok-no-bus-5e21")));
}

TEST(NoSessionBus, TheUserStillSignsInForTheRun)
{
    if (mode() != "nobus")
        GTEST_SKIP() << "needs the bus-less environment of with_keyring.sh --no-bus";
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    QString deadUrl;
    {
        test::FakeService gone;
        deadUrl = gone.baseUrl();
    }
    Api api(deadUrl);
    KeychainSecureStore store;
    AuthNotifier auth(api, store, db, [] { return static_cast<SyncEngine*>(nullptr); });
    ASSERT_TRUE(test::waitUntil([&] { return auth.value().ready; }));
    EXPECT_EQ(auth.value(), AuthState::signedOut());

    await(auth.acceptSession(Json{{"token", "tok-no-bus-run"}, {"id", 9}, {"username", "nobus"}, {"locale", "en"}}));
    EXPECT_TRUE(auth.value().loggedIn);
    EXPECT_TRUE(auth.sessionKeptInMemoryOnly());
    EXPECT_EQ(api.token(), qs("tok-no-bus-run"));

    await(auth.logout());
    EXPECT_EQ(auth.value(), AuthState::signedOut());
    EXPECT_EQ(api.token(), std::nullopt);
}

} // namespace keychain_test
