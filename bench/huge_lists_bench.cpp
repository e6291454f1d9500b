// Account lists over answers far larger than asked for, from a loopback stand-in of the service, each next to the
// same screen over an ordinary answer (the floor) in the same run:
// - the administration users tab when the server sends 100,000 users (about 21 MB) in one answer, from opening
//   to the first page drawn, with the process's peak memory; the floor is an answer of one page of 50;
// - the documents screen with 5,000 documents in the answer, from opening to the list drawn, with the memory
//   while it is shown and after it has gone; the floor is 60 documents.
// Every figure is the median of several runs, each in a fresh process. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/huge_lists_bench [runs]
#include "bench_support.h"

#include "data/api.h"
#include "state/app_scope.h"
#include "support/fake_service.h"
#include "support/memory_secure_store.h"
#include "ui/admin/users_tab.h"
#include "ui/documents/documents_page.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <string>

using namespace wb;

namespace {

// Starts the peak anew from what the process holds now, so the building of the answer does not count.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

std::string usersAnswer(int count)
{
    Json users = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(1000 + i);
        users.push_back({{"id", 1000 + i},
                         {"username", "user" + n},
                         {"email", "user" + n + "@example.test"},
                         {"full_name", "User Number " + n + " of the service with a longer name"},
                         {"is_admin", i % 40 == 0},
                         {"verified", i % 9 != 0},
                         {"created_at", "2025-01-02T10:00:00Z"},
                         {"tasks", i % 17},
                         {"avatar_url", nullptr}});
    }
    return Json{{"users", std::move(users)}, {"total", count}}.dump();
}

std::string documentsAnswer(int count)
{
    Json list = Json::array();
    for (int d = count; d >= 1; --d) {
        Json items = Json::array();
        for (int i = 0; i < 3; ++i)
            items.push_back({{"title", "Work item number " + std::to_string(i) + " of the month"},
                             {"hours", 2.5},
                             {"rate", 1500},
                             {"urgency", 1.0},
                             {"amount", 3750}});
        const char* kind = d % 2 ? "act" : "invoice";
        list.push_back({{"id", d},
                        {"kind", kind},
                        {"number", d},
                        {"employer_id", 1 + d % 3},
                        {"issued_on", "2025-03-31"},
                        {"total", 11250.0},
                        {"currency", "RUB"},
                        {"data",
                         {{"format", "ru"},
                          {"kind", kind},
                          {"number", d},
                          {"issued_on", "2025-03-31"},
                          {"currency", "RUB"},
                          {"items", std::move(items)},
                          {"total", 11250.0}}}});
    }
    return list.dump();
}

struct Env
{
    QTemporaryDir dir;
    test::FakeService service;
    std::unique_ptr<AppScope> scope;

    Env(std::string users, std::string documents)
    {
        service.on("GET", "/admin/users", [users = std::move(users)](const test::FakeRequest&) {
            return test::FakeAnswer::text(200, users, "application/json");
        });
        service.on("GET", "/employers",
                   test::FakeAnswer::json(Json::array({{{"id", 1}, {"name", "Acme"}, {"requisites", nullptr}},
                                                       {{"id", 2}, {"name", "Globex"}, {"requisites", nullptr}},
                                                       {{"id", 3}, {"name", "Initech"}, {"requisites", nullptr}}})));
        service.on("GET", "/documents", [documents = std::move(documents)](const test::FakeRequest&) {
            return test::FakeAnswer::text(200, documents, "application/json");
        });
        AppScope::Overrides o;
        o.dataDirectory = [this] { return dir.path(); };
        o.apiBaseUrl = service.baseUrl();
        o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
        scope = std::make_unique<AppScope>(o);
        scope->api().setToken(QStringLiteral("tok"));
    }
};

// One measurement in this process; prints ms=, peak_mb= and after_mb= (memory above the process before).
int measure(const QString& screen, int count)
{
    const bool admin = screen == QLatin1String("admin");
    Env env(admin ? usersAnswer(count) : std::string(), admin ? std::string() : documentsAnswer(count));
    resetPeak();
    const long before = bench::rssKb();
    QElapsedTimer clock;
    clock.start();
    double ms = 0;
    if (admin) {
        UsersTab tab(*env.scope);
        tab.resize(900, 1000);
        tab.show();
        test::waitUntil([&] { return !tab.busy() && !tab.rows().empty(); }, 600000);
        QCoreApplication::processEvents();
        tab.repaint();
        ms = static_cast<double>(clock.elapsed());
    } else {
        {
            DocumentsPage page(*env.scope);
            page.resize(1100, 900);
            page.show();
            test::waitUntil([&] { return page.documents().size() == static_cast<size_t>(count); }, 600000);
            QCoreApplication::processEvents();
            page.repaint();
            ms = static_cast<double>(clock.elapsed());
        }
        test::spin(50);
    }
    // What the allocator keeps once the screen has gone.
    malloc_trim(0);
    const long after = bench::rssKb();
    std::printf("ms=%.1f\npeak_mb=%.1f\nafter_mb=%.1f\n", ms, static_cast<double>(peakKb() - before) / 1024.0,
                static_cast<double>(after - before) / 1024.0);
    return 0;
}

struct Figure
{
    double ms;
    double peakMb;
    double afterMb;
};

Figure medianOf(const char* screen, int count, int runs)
{
    std::vector<double> ms;
    std::vector<double> peak;
    std::vector<double> after;
    for (int i = 0; i < runs; ++i) {
        const QByteArray out =
            bench::runChild({QStringLiteral("--measure"), QString::fromLatin1(screen), QString::number(count)});
        ms.push_back(bench::childValue(out, "ms"));
        peak.push_back(bench::childValue(out, "peak_mb"));
        after.push_back(bench::childValue(out, "after_mb"));
    }
    return {bench::median(ms), bench::median(peak), bench::median(after)};
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3].toInt());
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;

    const Figure page = medianOf("admin", 50, runs);
    const Figure all = medianOf("admin", 100'000, runs);
    std::printf("admin users, one page of 50 (floor): first page drawn in %7.0f ms, peak %+7.1f MB\n", page.ms,
                page.peakMb);
    std::printf("admin users, 100000 in one answer:   first page drawn in %7.0f ms, peak %+7.1f MB "
                "(goal < 1000 ms, < 300 MB)\n",
                all.ms, all.peakMb);
    const Figure few = medianOf("documents", 60, runs);
    const Figure many = medianOf("documents", 5000, runs);
    std::printf("documents, 60 (floor): drawn in %7.0f ms, peak %+7.1f MB, after leaving %+7.1f MB\n", few.ms,
                few.peakMb, few.afterMb);
    std::printf("documents, 5000:       drawn in %7.0f ms, peak %+7.1f MB, after leaving %+7.1f MB "
                "(goal < 1000 ms, memory returned)\n",
                many.ms, many.peakMb, many.afterMb);
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
