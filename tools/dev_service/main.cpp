// A local stand-in of the Workbloom service for trying the app by hand: sign-in, synchronisation, the clients'
// requisites and report links, reports, billing documents, the public report a link opens, the survey and its
// results, the administration endpoints (users, figures, house ads) and the house ads the board shows, on
// 127.0.0.1. Prints the API address to use with WORKBLOOM_API_URL; account "demo" / "demo", whose own requisites
// are filled so that a document can be issued once a client has its requisites. "demo" is the only administrator
// of the sign-in accounts, so its deletion is refused; "guest" / "guest" is a plain account whose profile starts
// empty and which can be deleted. The administration list holds about 120 more made-up users.
// The mails of registration and password reset are not sent: their links are printed to stderr as the command
// that opens them, and the fixed links "/verify-email?token=demo-verify" and "/reset-password?token=demo-reset"
// work once each for "demo".
// With "--log-pushes" it prints the body of every push of queued changes to stderr.
// With "--archived N" (or WORKBLOOM_DEV_ARCHIVED=N) the server also holds N archived tasks of "demo", for trying
// a long archive after a full download; with "--tasks N" (or WORKBLOOM_DEV_TASKS=N), N board tasks with five time
// entries each, for trying a first sign-in of a large account.
// "--port N" listens on that port, so a restarted service (which has forgotten every session) answers at the same
// address; "--tls CERT KEY" serves HTTPS with that certificate and key (PEM files), for trying a certificate the
// system does not trust.
// "--fail-sync FILE": while FILE exists, every push of queued changes is answered 503 and nothing applied, for
// trying a service that is down for a while (touch the file, then remove it). "--slow FILE": while FILE exists,
// every answer but the event stream waits as many seconds as the file holds (40 when it holds no number).
#include "demo_admin_users.h"
#include "models/instant.h"
#include "support/fake_admin_users_service.h"
#include "support/fake_ads_service.h"
#include "support/fake_auth.h"
#include "support/fake_clients_service.h"
#include "support/fake_documents_service.h"
#include "support/fake_public_report_service.h"
#include "support/fake_reports_service.h"
#include "support/fake_service.h"
#include "support/fake_survey_service.h"
#include "support/fake_sync_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// How many records of a kind to seed: "<option> N" on the command line, else the environment variable, else none.
int countToSeed(const char* option, const char* variable)
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QLatin1String(option));
    if (at >= 0 && at + 1 < args.size())
        return std::max(0, args[at + 1].toInt());
    return std::max(0, qEnvironmentVariableIntValue(variable));
}

// The text after `option` on the command line, or none.
std::optional<QString> argumentAfter(const char* option, int offset = 1)
{
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QString::fromLatin1(option));
    if (at < 0 || at + offset >= args.size())
        return std::nullopt;
    return args[at + offset];
}

std::optional<wb::test::FakeTls> tlsToServe()
{
    const auto certificate = argumentAfter("--tls", 1);
    const auto key = argumentAfter("--tls", 2);
    if (!certificate || !key)
        return std::nullopt;
    return wb::test::FakeTls{certificate->toStdString(), key->toStdString()};
}

// Archived tasks of ordinary length, one a minute, every third with notes and every seventh paid.
void seedArchived(wb::test::FakeSyncService& sync, int count)
{
    const wb::Instant base = wb::Instant::parse(QStringLiteral("2025-01-01T09:00:00Z"));
    for (int i = 0; i < count; ++i) {
        const std::string at = base.plusSeconds(60LL * i).toText().toStdString();
        wb::Json task = {{"uuid", "dev-archived-" + std::to_string(i)},
                         {"id", 500000 + i},
                         {"number", 1000 + i},
                         {"v", 1},
                         {"title", "Archived task " + std::to_string(i) + " with a title of ordinary length"},
                         {"description", i % 3 ? "" : "Some notes about the work that was done."},
                         {"status", "done"},
                         {"project_code", "ARC"},
                         {"total_seconds", 60.0 * (i % 500)},
                         {"urgency", 1.0},
                         {"archived_at", at},
                         {"deleted_at", nullptr},
                         {"paid_at", i % 7 == 3 ? wb::Json(at) : wb::Json(nullptr)},
                         {"created_at", at},
                         {"updated_at", at}};
        sync.putTask(std::move(task));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    wb::test::FakeService http(tlsToServe(), argumentAfter("--port").value_or(QStringLiteral("0")).toInt());
    wb::test::FakeAuth auth(http);
    auth.addAccount({.id = 1, .username = "demo", .password = "demo", .locale = std::nullopt, .isAdmin = true});
    auth.addAccount({.id = 2, .username = "guest", .password = "guest", .locale = std::nullopt});
    auth.addVerificationToken("demo", "demo-verify");
    auth.addResetToken("demo", "demo-reset");
    auth.setMailbox([](const wb::test::FakeAuth::Mail& mail) {
        const char* route = mail.kind == "reset" ? "/reset-password" : "/verify-email";
        std::fprintf(stderr, "mail to %s: workbloom \"%s?token=%s\"\n", mail.to.c_str(), route, mail.token.c_str());
        std::fflush(stderr);
    });
    wb::test::FakeSyncService sync(http);
    const auto tokenValid = [&auth](const std::string& token) { return auth.tokenValid(token); };
    // The administration endpoints answer the accounts whose sign-in record says administrator.
    const auto isAdministrator = [&auth](const std::string& token) {
        const std::optional<std::string> name = auth.usernameOf(token);
        const std::optional<wb::test::FakeAccount> account = name ? auth.account(*name) : std::nullopt;
        return account && account->isAdmin;
    };
    sync.setTokenCheck(tokenValid);
    seedArchived(sync, countToSeed("--archived", "WORKBLOOM_DEV_ARCHIVED"));
    sync.putBoardTasks(countToSeed("--tasks", "WORKBLOOM_DEV_TASKS"),
                       wb::Instant::parse(QStringLiteral("2024-01-01T09:00:00Z")), "dev-task-");
    wb::test::FakeClientsService clients(http, sync);
    clients.setTokenCheck(tokenValid);
    wb::test::FakeReportsService reports(http, sync);
    reports.setTokenCheck(tokenValid);
    auth.setFullName("demo", "Демо Пользователь");
    auth.setRequisites("demo", wb::Json::object({{"legal_status", "self_employed"},
                                                 {"inn", "500100732259"},
                                                 {"bank_name", "АО «Демо-Банк»"},
                                                 {"bik", "044525225"},
                                                 {"account", "40817810099910004312"},
                                                 {"corr_account", "30101810400000000225"},
                                                 {"address", "Москва, ул. Примерная, 1"},
                                                 {"country", "Russia"},
                                                 {"email", "demo@example.test"}}));
    wb::test::FakeDocumentsService documents(http, sync, clients, auth, "demo");
    documents.setTokenCheck(tokenValid);
    // A client opens a report link without signing in: the link's password is the only check.
    wb::test::FakePublicReportService publicReports(http, sync, clients);
    // The survey: anybody answers it; its results are for administrators only ("demo").
    wb::test::FakeSurveyService survey(http);
    survey.setTokenCheck(tokenValid);
    survey.setAdminCheck(isAdministrator);
    survey.setResponseLimit(5);
    survey.addResponse({{"tracking", "В таблице, вручную"}, {"team", "solo"}, {"needs", {"timer", "invoices"}}},
                       "anna@example.com", true, "2026-03-05T11:07:09.250000Z");
    survey.addResponse({{"tracking", "Никак"}, {"team", "small"}, {"needs", {"reports"}}, {"platforms", {"mac"}}},
                       std::nullopt, false, "2026-03-06T08:30:00.000125Z");
    // Users and their figures for the administration screen.
    wb::test::FakeAdminUsersService adminUsers(http);
    adminUsers.setTokenCheck(tokenValid);
    adminUsers.setAdminCheck(isAdministrator);
    wb::test::addDemoAdminUsers(adminUsers);
    // House ads: administrators manage them, the board shows them. The full-screen ad may come after every
    // stopped timer here (no gap), so it can be tried by hand without waiting half an hour.
    wb::test::FakeAdsService houseAds(http);
    houseAds.setTokenCheck(tokenValid);
    houseAds.setAdminCheck(isAdministrator);
    houseAds.setInterstitialMinutes(0);
    houseAds.addAd({{"placement", "banner"},
                    {"title", "Workbloom Pro"},
                    {"body", "Отчёты и счета в один клик"},
                    {"cta", "Узнать больше"},
                    {"url", "https://example.com/pro"},
                    {"weight", 5}});
    houseAds.addAd({{"placement", "interstitial"},
                    {"title", "Расскажите, что улучшить"},
                    {"body", "Два вопроса, одна минута"},
                    {"cta", "Ответить"},
                    {"url", "https://example.com/survey"}});
    // With "--log-pushes" every pushed batch is printed to stderr as it arrived, to see what a change sent.
    QTimer pushLog;
    std::size_t logged = 0;
    if (QCoreApplication::arguments().contains(QStringLiteral("--log-pushes"))) {
        QObject::connect(&pushLog, &QTimer::timeout, [&http, &logged] {
            const std::vector<wb::test::FakeRequest> pushes = http.requestsTo("POST", "/sync");
            for (; logged < pushes.size(); ++logged)
                std::fprintf(stderr, "push: %s\n", pushes[logged].body.c_str());
            std::fflush(stderr);
        });
        pushLog.start(200);
    }
    // The switch files are looked at five times a second, so a fault starts and ends about when the user asks.
    QTimer faultSwitches;
    const std::optional<QString> failSyncFile = argumentAfter("--fail-sync");
    const std::optional<QString> slowFile = argumentAfter("--slow");
    if (failSyncFile || slowFile) {
        QObject::connect(&faultSwitches, &QTimer::timeout, [&] {
            if (failSyncFile)
                sync.setPushStatus(QFileInfo::exists(*failSyncFile) ? 503 : 200);
            if (slowFile) {
                QFile file(*slowFile);
                std::chrono::seconds delay{0};
                if (file.open(QIODevice::ReadOnly)) {
                    bool ok = false;
                    const int seconds = QString::fromUtf8(file.read(32)).trimmed().toInt(&ok);
                    delay = std::chrono::seconds(ok && seconds >= 0 ? seconds : 40);
                }
                http.setExtraDelay(delay);
            }
        });
        faultSwitches.start(200);
    }
    std::printf("%s\n", http.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    const int rc = app.exec();
    // The service's thread calls into the fakes, so it stops before they go.
    http.stop();
    return rc;
}
