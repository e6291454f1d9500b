#pragma once

#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/prefs.h"
#include "support/fake_auth.h"
#include "support/fake_clients_service.h"
#include "support/fake_documents_service.h"
#include "support/fake_public_report_service.h"
#include "support/fake_reports_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"

#include <QFile>

#include <memory>
#include <optional>

namespace wb::test {

// The provider scope of every shell, screen and widget test that needs one: a temporary data directory, the
// fake service's address, an in-memory key store (seeded through `storedToken` before the scope is made) and
// timers that move only when the test says so. The service answers sign-in; `answerSync` makes it a sync
// server too, `answerClients` also answers the clients' requisites and report links over what was synced,
// `answerReports` and `answerDocuments` the reports and the billing documents of that work,
// `answerPublicReports` the public report that a client opens with one of those links, and `refusePushes` makes
// it refuse every other request (so queued changes stay in the outbox).
struct ShellScope
{
    TempDir dir;
    FakeService service;
    FakeAuth auth{service};
    std::optional<FakeSyncService> sync;
    std::optional<FakeClientsService> clients;
    std::optional<FakeReportsService> reports;
    std::optional<FakeDocumentsService> documents;
    std::optional<FakePublicReportService> publicReports;
    FakeTimerSource timers;
    MemorySecureStore* keys = nullptr;
    // Where the scope keeps its files when not in `dir` (set before `make`).
    QString dataDirectory;
    std::unique_ptr<AppScope> scope;

    const FakeAccount alice{1, "alice", "wonderland", "en", true, false};
    const FakeAccount carol{3, "carol", "unverified", "ru", false, false};

    ShellScope()
    {
        auth.addAccount(alice);
        auth.addAccount(carol);
    }
    ~ShellScope()
    {
        // The key store read of the start-up restore must not outlive the store.
        if (scope)
            waitUntil([this] { return scope->auth().value().ready; });
        scope.reset();
        service.stop();
    }

    FakeSyncService& answerSync()
    {
        if (!sync)
            sync.emplace(service);
        return *sync;
    }
    FakeClientsService& answerClients()
    {
        if (!clients)
            clients.emplace(service, answerSync());
        return *clients;
    }
    // A reports server too, over the sync server's records (token "tok").
    FakeReportsService& answerReports()
    {
        if (!reports)
            reports.emplace(service, answerSync());
        return *reports;
    }
    // A documents server too, over the sync server's records and the clients' requisites, issuing for alice (token
    // "tok"); her own requisites are set through `auth`.
    FakeDocumentsService& answerDocuments()
    {
        if (!documents)
            documents.emplace(service, answerSync(), answerClients(), auth, alice.username);
        return *documents;
    }
    // The public report of the clients' report links over the sync server's records; it wants no sign-in.
    FakePublicReportService& answerPublicReports()
    {
        if (!publicReports)
            publicReports.emplace(service, answerSync(), answerClients());
        return *publicReports;
    }
    void refusePushes()
    {
        service.setFallback([](const FakeRequest&) { return FakeAnswer{503, R"({"detail":"down"})"}; });
    }

    // Points the data directory at a plain file (before `make`), so the database cannot open and every list fails.
    bool blockDataDirectory()
    {
        QFile blocker(dir.file(QStringLiteral("not-a-dir")));
        if (!blocker.open(QIODevice::WriteOnly))
            return false;
        blocker.close();
        dataDirectory = blocker.fileName();
        return true;
    }

    // Makes the scope; with a token the stored session of that token is restored.
    AppScope& make(const std::string& storedToken = {})
    {
        AppScope::Overrides o;
        const QString path = dataDirectory.isEmpty() ? dir.path() : dataDirectory;
        o.dataDirectory = [path] { return path; };
        o.apiBaseUrl = service.baseUrl();
        o.timers = &timers;
        const QString token = QString::fromStdString(storedToken);
        o.secureStore = [this, token] {
            auto store = std::make_unique<MemorySecureStore>();
            if (!token.isEmpty())
                store->values.insert(QStringLiteral("hl_token"), token);
            keys = store.get();
            return store;
        };
        o.prefsStore = [path] {
            return std::make_unique<PrefsStore>(PrefsBackend::atPath(path + QStringLiteral("/prefs.json")));
        };
        scope = std::make_unique<AppScope>(std::move(o));
        return *scope;
    }
};

} // namespace wb::test
