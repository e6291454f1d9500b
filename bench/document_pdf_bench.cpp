// Building billing PDFs: a 10-item document (goal: under 50 ms) and a 500-item one over many pages (goal: under
// 1 s), with the file sizes. Run: QT_QPA_PLATFORM=offscreen build/test/bench/document_pdf_bench
#include "models/json.h"
#include "ui/documents/document_pdf.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace wb;

namespace {

// Builds the billing document as JSON with `items` rows. Row i has 1.25 × i hours, a rate of 2000,
// an amount of 2500 × i, and urgency 1.5 on every seventh row (1 otherwise). For example, row 14
// has 17.5 hours, an amount of 35000 and urgency 1.5. The header fields are fixed, so only the row
// count differs between the two measurements.
Json document(int items)
{
    Json rows = Json::array();
    for (int i = 1; i <= items; ++i)
        rows.push_back({{"title", "Разработка и проверка задачи номер " + std::to_string(i) + " по договору"},
                        {"hours", 1.25 * i},
                        {"rate", 2000},
                        {"amount", 2500 * i},
                        {"urgency", i % 7 == 0 ? Json(1.5) : Json(1)}});
    return Json{{"data",
                 {{"format", "ru"},
                  {"kind", "act"},
                  {"number", 12},
                  {"issued_on", "2025-03-31"},
                  {"currency", "RUB"},
                  {"executor",
                   {{"full_name", "Иванов Иван Иванович"},
                    {"legal_status", "ip"},
                    {"inn", "500100732259"},
                    {"ogrn", "304500116000157"},
                    {"address", "г. Москва, ул. Ленина, д. 1"},
                    {"account", "40802810900000000001"},
                    {"bank_name", "АО «Банк»"},
                    {"bik", "044525225"},
                    {"corr_account", "30101810400000000225"}}},
                  {"customer", {{"name", "Ромашка"}, {"legal_name", "ООО «Ромашка»"}, {"inn", "7701234567"}}},
                  {"items", rows},
                  {"period", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}},
                  {"total", 1000000},
                  {"total_words", "Один миллион рублей 00 копеек"},
                  {"vat_note", true}}}};
}

// Runs one PDF build to its end and returns the bytes. The coroutine starts at once: if the build
// finishes without suspending, `out` is already filled and exec() is skipped; otherwise exec()
// runs until the coroutine quits the loop.
QByteArray buildOnce(const Json& doc)
{
    QEventLoop loop;
    QByteArray out;
    auto run = [&]() -> QCoro::Task<> {
        auto building = buildDocumentPdf(BillingDocument::fromJson(doc));
        out = co_await std::move(building);
        loop.quit();
    }();
    if (out.isEmpty())
        loop.exec();
    return out;
}

void measure(int items, int runs, double goalMs)
{
    const Json doc = document(items);
    // This first build is not timed, so one-off loading costs stay out of the figures.
    buildOnce(doc); // warm-up: ICU data, font engines
    std::vector<double> times;
    qsizetype size = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // `size` keeps only the last run's byte count; every run builds the same document.
        size = buildOnce(doc).size();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // After sorting, front() is the best run and back() the worst. The median is read at index
    // size/2, which for 20 runs is index 10, the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::printf("%4d items: median %7.1f ms, best %7.1f ms, worst %7.1f ms (goal < %.0f ms), %lld bytes\n", items,
                times[times.size() / 2], times.front(), times.back(), goalMs, static_cast<long long>(size));
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The 10-item document is built 20 times against a 50 ms goal; the 500-item one is built 5
    // times against 1000 ms.
    measure(10, 20, 50);
    measure(500, 5, 1000);
    return 0;
}
