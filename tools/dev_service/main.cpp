// A local stand-in of the Workbloom service for trying the app by hand: sign-in, synchronisation, the clients'
// requisites and report links, and reports on 127.0.0.1. Prints the API address to use with WORKBLOOM_API_URL;
// account "demo" / "demo".
#include "support/fake_auth.h"
#include "support/fake_clients_service.h"
#include "support/fake_reports_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    wb::test::FakeService http;
    wb::test::FakeAuth auth(http);
    auth.addAccount({.id = 1, .username = "demo", .password = "demo", .locale = std::nullopt});
    wb::test::FakeSyncService sync(http);
    const auto tokenValid = [&auth](const std::string& token) { return auth.tokenValid(token); };
    sync.setTokenCheck(tokenValid);
    wb::test::FakeClientsService clients(http, sync);
    clients.setTokenCheck(tokenValid);
    wb::test::FakeReportsService reports(http, sync);
    reports.setTokenCheck(tokenValid);
    std::printf("%s\n", http.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    const int rc = app.exec();
    // The service's thread calls into the fakes, so it stops before they go.
    http.stop();
    return rc;
}
