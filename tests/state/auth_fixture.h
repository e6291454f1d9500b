#pragma once

#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "state/auth_notifier.h"
#include "support/coro.h"
#include "support/fake_auth.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wb::test {

// A signed-out AuthNotifier over a real database in a temporary directory, the fake service and an in-memory
// key store, with every console line of the test kept.
inline QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

inline const QString kTokenKey = qs("hl_token");

// Every debug-console line while a test runs, so a test can prove what never reaches it.
inline std::vector<QString>* g_messages = nullptr;
inline void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_messages)
        g_messages->push_back(text);
}

struct AuthFixture : ::testing::Test
{
    test::TempDir dir;
    AppDb db{[this] { return dir.path(); }};
    Store store{db};
    test::FakeService service;
    test::FakeAuth fakeAuth{service};
    Api api{service.baseUrl()};
    test::MemorySecureStore storage;
    test::FakeTimerSource timers;
    std::unique_ptr<SyncEngine> engine;
    int engineAsked = 0;
    std::vector<QString> messages;
    QtMessageHandler previousHandler = nullptr;

    const FakeAccount alice{1, "alice", "wonderland", "en", true, false};
    const FakeAccount bob{2, "bob", "builder", std::nullopt, true, true};
    const FakeAccount carol{3, "carol", "unverified", "ru", false, false};

    AuthFixture()
    {
        fakeAuth.addAccount(alice);
        fakeAuth.addAccount(bob);
        fakeAuth.addAccount(carol);
        g_messages = &messages;
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    ~AuthFixture() override
    {
        // Answers still on their way use the fake's helpers, which go before the service does.
        service.stop();
        qInstallMessageHandler(previousHandler);
        g_messages = nullptr;
    }

    // Counts the client's replies (of requests whose "Authorization" is `authorization`; any when empty) once the
    // client has let go of them: a reply goes only after the code that awaited it has read its answer and acted
    // on it, so this is the sign that a late answer has been dealt with.
    std::shared_ptr<int> countRepliesLetGo(QByteArray authorization = {})
    {
        auto gone = std::make_shared<int>(0);
        QObject::connect(api.networkManager(), &QNetworkAccessManager::finished, api.networkManager(),
                         [gone, authorization](QNetworkReply* reply) {
                             if (authorization.isEmpty() ||
                                 reply->request().rawHeader("Authorization") == authorization)
                                 QObject::connect(reply, &QObject::destroyed, [gone] { ++*gone; });
                         });
        return gone;
    }

    std::unique_ptr<AuthNotifier> makeAuth()
    {
        return std::make_unique<AuthNotifier>(
            api, storage, db,
            [this]() -> SyncEngine* {
                ++engineAsked;
                if (!engine)
                    engine = std::make_unique<SyncEngine>(api, db, store, timers);
                return engine.get();
            },
            &timers);
    }
    std::unique_ptr<AuthNotifier> readyAuth()
    {
        auto auth = makeAuth();
        EXPECT_TRUE(test::waitUntil([&] { return auth->value().ready; }));
        return auth;
    }
    std::unique_ptr<AuthNotifier> signedIn(const FakeAccount& who)
    {
        auto auth = readyAuth();
        EXPECT_EQ(await(auth->login(QString::fromStdString(who.username), QString::fromStdString(who.password))),
                  std::nullopt);
        EXPECT_TRUE(auth->value().loggedIn);
        return auth;
    }

    std::size_t tasks()
    {
        return await(db.run([](AppDbTxn& t) { return t.allTasks().size(); }));
    }
    std::size_t ops()
    {
        return await(db.run([](AppDbTxn& t) { return t.allOps().size(); }));
    }
    std::optional<QString> meta(const char* key) { return await(db.getMeta(qs(key))); }
    std::size_t requests(const char* method, const char* path) { return service.requestsTo(method, path).size(); }
    void storeToken(const std::string& token) { storage.values.insert(kTokenKey, QString::fromStdString(token)); }

    bool anyMessageHolds(const QString& secret) const
    {
        for (const QString& m : messages)
            if (m.contains(secret))
                return true;
        return false;
    }
    // Every file under the data directory, searched byte for byte.
    bool anyFileHolds(const QString& secret) const
    {
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret.toUtf8()))
                return true;
        }
        return false;
    }
};

inline AuthState signedInAs(const FakeAccount& a)
{
    return AuthState::signedIn(QString::fromStdString(a.username), a.id,
                               a.locale ? std::optional<QString>(QString::fromStdString(*a.locale)) : std::nullopt);
}

} // namespace wb::test
