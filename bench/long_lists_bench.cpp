// The report links dialog and the administration ads tab given 80,000 rows by the server: time until shown, the
// cost of "Show more", and memory per row. Run: QT_QPA_PLATFORM=offscreen build/test/bench/long_lists_bench
#include "state/app_scope.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "ui/admin/ads_tab.h"
#include "ui/settings/report_links_dialog.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using namespace wb;

namespace {

// The row count for both lists, and the divisor that turns the RSS growth into bytes per row in
// report.
constexpr int kRows = 80'000;

// Resident set size in kB, read from the VmRSS line of /proc/self/status; 0 if the file can't be
// opened or has no such line, so on systems without that file every per-row figure prints as 0.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void report(const char* what, double shownMs, double moreMs, long before, long after)
{
    // The kB growth is scaled to bytes per row: a growth of 16,000 kB gives 16,000 × 1024 / 80,000
    // = 204.8, printed as 205. The figure can be negative if RSS shrank in between.
    const double perRow = static_cast<double>(after - before) * 1024.0 / kRows;
    std::printf("%s with %d rows: shown in %.1f ms, \"Show more\" in %.1f ms, %.0f bytes per row (RSS)\n", what, kRows,
                shownMs, moreMs, perRow);
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    // Offscreen is only a default; a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The data directory lambda captures dir by reference, so dir is declared before scope and
    // outlives it.
    QTemporaryDir dir;
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);

    {
        std::vector<ReportLink> links;
        // The baseline is taken before the rows are made, so the figure counts the parsed records
        // as well as the widgets.
        long before = rssKb();
        for (int i = 0; i < kRows; ++i)
            links.push_back(
                ReportLink::fromJson(Json{{"id", i + 1},
                                          {"employer_id", 1},
                                          {"token", "tok" + std::to_string(i) + "abcdefghijklmnopqrstuvwxyz0123456789"},
                                          {"created_at", "2026-03-01T09:00:00Z"}}));
        Employer client;
        client.uuid = QStringLiteral("c1");
        client.id = 1;
        client.name = QStringLiteral("Acme");
        QElapsedTimer shown;
        // The clock starts before the dialog is built, so the shown time covers construction,
        // preview, show and one pass of the event loop.
        shown.start();
        ReportLinksDialog dialog(scope, client);
        // The rows are moved in, so links is empty afterwards.
        dialog.preview(ReportLinksState{std::move(links), false, std::nullopt});
        dialog.resize(600, 800);
        dialog.show();
        // A single pass: work the dialog posts during this pass is not counted in the shown time.
        QCoreApplication::processEvents();
        const double shownMs = ms(shown);
        QElapsedTimer more;
        more.start();
        dialog.moreButton()->click();
        QCoreApplication::processEvents();
        const double moreMs = ms(more);
        // RSS is read while the dialog is still alive inside this block, so its widgets are
        // counted; leaving the block destroys it before the ads tab's baseline is taken.
        report("report links dialog", shownMs, moreMs, before, rssKb());
    }
    {
        std::vector<AdminAd> ads;
        long before = rssKb();
        for (int i = 0; i < kRows; ++i)
            ads.push_back(AdminAd::fromJson(Json{{"id", i + 1},
                                                 {"title", "House ad number " + std::to_string(i)},
                                                 {"placement", "banner"},
                                                 {"locale", "en"},
                                                 {"is_active", true},
                                                 {"impressions", 1000 + i},
                                                 {"clicks", i}}));
        QElapsedTimer shown;
        shown.start();
        AdsTab tab(scope);
        tab.preview(std::move(ads), std::nullopt);
        tab.resize(1000, 800);
        tab.show();
        QCoreApplication::processEvents();
        const double shownMs = ms(shown);
        QElapsedTimer more;
        more.start();
        tab.moreButton()->click();
        QCoreApplication::processEvents();
        const double moreMs = ms(more);
        // Measured the same way as the dialog, against a baseline taken after the dialog was
        // destroyed.
        report("ads tab", shownMs, moreMs, before, rssKb());
    }
    return 0;
}
