// Two account lists over answers from a loopback stand-in of the service:
// - the documents screen with 60 documents of 200 items each (about 1.5 MB), from opening to the list drawn,
//   next to a plain list widget filled from the same answer fetched the same way (the floor); both as the first
//   screen of a fresh process and as in a running program, where the window, its fonts, date formats and icons
//   and the connection to the service are already in use (the screen, or the plain list, was shown once before
//   over an empty answer);
// - the administration users list, page after page of 50 through "more", each page from the click to the new
//   rows drawn, next to one page shown alone in a fresh list (the floor).
// Medians of several runs. Run: QT_QPA_PLATFORM=offscreen build/test/bench/lists_bench [runs]
#include "bench_support.h"

#include "data/account_api.h"
#include "data/documents_api.h"
#include "data/api.h"
#include "state/app_scope.h"
#include "support/fake_service.h"
#include "support/memory_secure_store.h"
#include "ui/admin/users_tab.h"
#include "ui/documents/documents_page.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>
#include <string>

using namespace wb;

namespace {

constexpr int kDocuments = 60;
constexpr int kItems = 200;
// With 900 users and pages of 50, the administration list has 18 pages, so adminPages clicks
// "more" 17 times and main keeps kUsers / 50 = 18 medians.
constexpr int kUsers = 18 * 50;

// Documents are numbered 60 down to 1: odd numbers are acts and even ones invoices, and employer
// ids cycle through 1 to 3 so each names one of the three employers Env serves. Each total is 3750
// × 200 = 750,000, the sum of its item amounts.
Json documentsAnswer()
{
    Json list = Json::array();
    for (int d = kDocuments; d >= 1; --d) {
        Json items = Json::array();
        for (int i = 0; i < kItems; ++i)
            items.push_back({{"title", "Work item number " + std::to_string(i) + " of the month, with some detail"},
                             {"hours", 2.5},
                             {"rate", 1500},
                             {"urgency", 1.0},
                             {"amount", 3750}});
        const char* kind = d % 2 ? "act" : "invoice";
        Json data = {{"format", "ru"},
                     {"kind", kind},
                     {"number", d},
                     {"issued_on", "2025-03-31"},
                     {"currency", "RUB"},
                     {"executor", {{"full_name", "Иванов Иван Иванович"}, {"inn", "770000000000"}}},
                     {"customer", {{"name", "Acme"}, {"inn", "7700000001"}}},
                     {"items", std::move(items)},
                     {"period", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}},
                     {"total", 3750.0 * kItems},
                     {"total_words", "Семьсот пятьдесят тысяч рублей 00 копеек"},
                     {"vat_note", true}};
        list.push_back({{"id", d},
                        {"kind", kind},
                        {"number", d},
                        {"employer_id", 1 + d % 3},
                        {"issued_on", "2025-03-31"},
                        {"total", 3750.0 * kItems},
                        {"currency", "RUB"},
                        {"data", std::move(data)}});
    }
    return list;
}

// Serves the users from offset up to offset + limit, cut off at kUsers. For example, offset 850
// and limit 50 give users 850 to 899, and offset 900 gives an empty list. The total is always 900,
// whatever page is asked for.
Json usersPage(int offset, int limit)
{
    Json users = Json::array();
    for (int i = offset; i < std::min(kUsers, offset + limit); ++i) {
        const std::string n = std::to_string(1000 + i);
        users.push_back({{"id", 1000 + i},
                         {"username", "user" + n},
                         {"email", "user" + n + "@example.test"},
                         {"full_name", "User Number " + n},
                         {"is_admin", i % 40 == 0},
                         {"email_verified", i % 9 != 0},
                         {"created_at", "2025-01-02T10:00:00Z"},
                         {"tasks_count", i % 17},
                         {"avatar_url", nullptr}});
    }
    return {{"users", std::move(users)}, {"total", kUsers}};
}

struct Env
{
    QTemporaryDir dir;
    test::FakeService service;
    std::unique_ptr<AppScope> scope;

    // emptyFirst: the first documents asked for are none.
    explicit Env(bool emptyFirst = false)
    {
        // The answer is built and serialised once, before any clock starts, so each request is
        // served the same prebuilt text and building it never counts in a figure.
        const std::string documents = documentsAnswer().dump();
        service.on("GET", "/employers",
                   test::FakeAnswer::json(Json::array({{{"id", 1}, {"name", "Acme"}, {"requisites", nullptr}},
                                                       {{"id", 2}, {"name", "Globex"}, {"requisites", nullptr}},
                                                       {{"id", 3}, {"name", "Initech"}, {"requisites", nullptr}}})));
        // The flag is held through a shared_ptr because the lambda is const: the pointer cannot
        // change, but the bool it points to can. With emptyFirst, the first request gets "[]" and
        // every later one gets all 60 documents; without it, every request gets the full list.
        service.on("GET", "/documents",
                   [documents, empty = std::make_shared<bool>(emptyFirst)](const test::FakeRequest&) {
                       test::FakeAnswer a;
                       a.body = *empty ? std::string("[]") : documents;
                       *empty = false;
                       return a;
                   });
        service.on("GET", "/admin/users", [](const test::FakeRequest& r) {
            const auto q = test::queryParams(r.query);
            // A missing offset counts as 0 and a missing limit as 50; a value that is not a number
            // makes std::stoi throw.
            const int offset = q.count("offset") ? std::stoi(q.at("offset")) : 0;
            const int limit = q.count("limit") ? std::stoi(q.at("limit")) : 50;
            return test::FakeAnswer::json(usersPage(offset, limit));
        });
        AppScope::Overrides o;
        o.dataDirectory = [this] { return dir.path(); };
        o.apiBaseUrl = service.baseUrl();
        o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
        scope = std::make_unique<AppScope>(o);
        scope->api().setToken(QStringLiteral("tok"));
    }
};

// From opening the screen to its list drawn, with the given number of documents.
void showDocuments(AppScope& scope, size_t count)
{
    DocumentsPage page(scope);
    page.resize(1100, 900);
    page.show();
    // For a count of 0 the size test holds at once, before any answer has come. Waiting also for
    // the visible "docsEmpty" placeholder makes the call return only once the empty answer has
    // actually been shown.
    test::waitUntil(
        [&] {
            const auto* empty = page.findChild<QWidget*>(QStringLiteral("docsEmpty"));
            return page.documents().size() == count && (count > 0 || (empty && empty->isVisible()));
        },
        60000);
    QCoreApplication::processEvents();
    page.repaint();
}

// Env(warm) makes the first answer empty only in the warm case. That empty screen is shown and
// closed before the clock starts, so the timed showing gets the full 60 on a window, connection
// and fonts already in use. In the cold case the first request already gets the full list.
double documentsScreen(bool warm)
{
    Env env(warm);
    if (warm)
        showDocuments(*env.scope, 0);
    QElapsedTimer clock;
    clock.start();
    showDocuments(*env.scope, kDocuments);
    return static_cast<double>(clock.elapsed());
}

// Employers are awaited before documents, so the two requests run one after the other. done is set
// only after every row has been added; if either request throws, it stays false and the wait in
// showPlainList runs out its 60 seconds.
QCoro::Task<> fillPlainList(AppScope& scope, QListWidget& list, bool& done)
{
    auto clients = scope.accountApi().employers();
    co_await std::move(clients);
    auto asking = scope.documentsApi().documents();
    const std::vector<BillingDocument> documents = co_await std::move(asking);
    for (const BillingDocument& d : documents)
        list.addItem(d.number + QStringLiteral(" · ") + d.issuedOn);
    done = true;
}

void showPlainList(AppScope& scope)
{
    QListWidget list;
    list.resize(1100, 900);
    list.show();
    bool done = false;
    auto filling = fillPlainList(scope, list, done);
    test::waitUntil([&] { return done; }, 60000);
    QCoreApplication::processEvents();
    list.repaint();
}

// This mirrors documentsScreen with a plain list: in the warm case the list is first filled over
// the empty answer, then timed over the full one.
double documentsFloor(bool warm)
{
    Env env(warm);
    if (warm)
        showPlainList(*env.scope);
    QElapsedTimer clock;
    clock.start();
    showPlainList(*env.scope);
    return static_cast<double>(clock.elapsed());
}

// Per page, from the click on "more" to the new rows drawn.
std::vector<double> adminPages()
{
    Env env;
    UsersTab tab(*env.scope);
    tab.resize(900, 1000);
    tab.show();
    // A page counts as drawn only when the tab is idle, holds exactly the expected number of rows
    // and every one of them is visible. An event pass and a repaint then follow, so layout and
    // painting are inside the figure.
    auto settled = [&](size_t rows) {
        test::waitUntil(
            [&] {
                if (tab.busy() || tab.rows().size() != rows)
                    return false;
                for (AdminUserRow* row : tab.rows())
                    if (!row->isVisible())
                        return false;
                return true;
            },
            60000);
        QCoreApplication::processEvents();
        tab.repaint();
    };
    std::vector<double> ms;
    QElapsedTimer clock;
    clock.start();
    // The first page is timed from the tab being shown, not from a click; it is the floor the
    // later pages are compared with.
    settled(50);
    ms.push_back(static_cast<double>(clock.elapsed()));
    // shown runs 100, 150, … 900, which gives 17 clicks and 18 figures in all; these are printed
    // as page1 to page18 and read back by name in main.
    for (size_t shown = 100; shown <= kUsers; shown += 50) {
        clock.restart();
        tab.moreButton()->click();
        settled(shown);
        ms.push_back(static_cast<double>(clock.elapsed()));
    }
    return ms;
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
    // Any state word other than "warm" runs the cold case.
    if (args.size() == 3 && args[1] == QLatin1String("--documents")) {
        std::printf("ms=%.1f\n", documentsScreen(args[2] == QLatin1String("warm")));
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--documents-floor")) {
        std::printf("ms=%.1f\n", documentsFloor(args[2] == QLatin1String("warm")));
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--admin")) {
        const std::vector<double> pages = adminPages();
        for (size_t i = 0; i < pages.size(); ++i)
            std::printf("page%zu=%.1f\n", i + 1, pages[i]);
        return 0;
    }
    // A non-numeric first argument reads as 0, which std::max turns into a single run; with no
    // arguments there are 3 runs.
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    auto medianMs = [&](const char* mode, const char* state) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i)
            ms.push_back(
                bench::childValue(bench::runChild({QString::fromLatin1(mode), QString::fromLatin1(state)}), "ms"));
        return bench::median(ms);
    };
    // For each state the floor is measured first and then the screen. The ratio is printed as 0
    // when the floor is 0, which keeps it from dividing by zero.
    for (const char* state : {"cold", "warm"}) {
        const double floor = medianMs("--documents-floor", state);
        const double screen = medianMs("--documents", state);
        std::printf("documents, %d documents of %d items, %s: screen drawn in %.0f ms, plain list %.0f ms (x%.2f)\n",
                    kDocuments, kItems,
                    std::strcmp(state, "warm") == 0 ? "in a running program" : "first screen of the process", screen,
                    floor, floor > 0 ? screen / floor : 0.0);
    }
    std::printf("(goal: below 120 ms in a running program)\n");

    // One vector per page, 18 in all. Each child run adds one figure to every page, so each median
    // is taken over runs figures.
    std::vector<std::vector<double>> pages(kUsers / 50);
    for (int i = 0; i < runs; ++i) {
        const QByteArray out = bench::runChild({QStringLiteral("--admin")});
        for (size_t p = 0; p < pages.size(); ++p)
            pages[p].push_back(bench::childValue(out, ("page" + std::to_string(p + 1)).c_str()));
    }
    // The ratios divide each page's median by page 1's; when page 1 is 0 they are printed as 0.
    const double first = bench::median(pages[0]);
    std::printf("administration users, 50 a page; page 1 (shown alone, the floor): %.1f ms\n", first);
    for (size_t p = 1; p < pages.size(); ++p)
        std::printf("  page %2zu after \"more\": %6.1f ms (x%.2f page 1)\n", p + 1, bench::median(pages[p]),
                    first > 0 ? bench::median(pages[p]) / first : 0.0);
    std::printf("(goal: every page the same, < 50 ms; median of %d runs)\n", runs);
    return 0;
}
