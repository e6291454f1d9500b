// Billing PDFs as the printer gets them: an act and an invoice in the Russian and the international format, each
// page rendered by poppler at 96 dpi and stacked on a grey backdrop. The PDF does not follow the theme or the
// language, so every pass draws the same pages.

#include "snapshot_registry.h"

#include "models/json.h"
#include "ui/documents/document_pdf.h"

#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace wb::snapshot {
namespace documents_pdf_snapshots {

// Builds items rows with hours 2.5 + i, rate 1500 and amount 1500 × hours, the second row scaled
// by 1.5 and carrying urgency 1.5. With 3 items the amounts are 3750, 7875 and 6750, total 18375.
// Titles repeat every four rows, so long documents cycle through them. Currency is RUB for the
// "ru" format and USD otherwise; legal status depends on kind.
Json sampleDocument(const std::string& format, const std::string& kind, int items)
{
    Json rows = Json::array();
    double total = 0;
    const std::vector<std::string> titles{"Разработка формы входа и восстановления пароля",
                                          "Исправление ошибок синхронизации", "Консультация по архитектуре",
                                          "Подготовка отчёта"};
    for (int i = 0; i < items; ++i) {
        const double amount = 1500 * (2.5 + i) * (i == 1 ? 1.5 : 1);
        total += amount;
        rows.push_back({{"title", titles[static_cast<std::size_t>(i) % titles.size()]},
                        {"hours", 2.5 + i},
                        {"rate", 1500},
                        {"amount", amount},
                        {"urgency", i == 1 ? Json(1.5) : Json(1)}});
    }
    return Json{{"data",
                 {{"format", format},
                  {"kind", kind},
                  {"number", 12},
                  {"issued_on", "2025-03-31"},
                  {"currency", format == "ru" ? "RUB" : "USD"},
                  {"executor",
                   {{"full_name", "Иванов Иван Иванович"},
                    {"legal_status", kind == "act" ? "self_employed" : "ip"},
                    {"inn", "500100732259"},
                    {"ogrn", "304500116000157"},
                    {"address", "г. Москва, ул. Ленина, д. 1, кв. 15"},
                    {"account", "40802810900000000001"},
                    {"bank_name", "АО «Банк»"},
                    {"bik", "044525225"},
                    {"corr_account", "30101810400000000225"},
                    {"country", "Russia"},
                    {"iban", "RU0000000000000000000"},
                    {"swift", "BANKRUMM"},
                    {"email", "ivanov@example.com"},
                    {"phone", "+7 900 000-00-00"}}},
                  {"customer",
                   {{"name", "Ромашка"},
                    {"legal_name", "ООО «Ромашка»"},
                    {"inn", "7701234567"},
                    {"kpp", "770101001"},
                    {"address", "г. Москва, Тверская ул., д. 5"},
                    {"contract", "Договор № 3 от 01.02.2025"},
                    {"country", "Russia"},
                    {"email", "office@romashka.ru"}}},
                  {"items", rows},
                  {"period", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}},
                  {"total", total},
                  {"total_words", format == "ru" ? "Двадцать одна тысяча рублей 00 копеек" : "Twenty-one thousand"},
                  {"vat_note", true}}}};
}

// Runs the asynchronous PDF build to completion before returning. The lambda coroutine starts at
// once; if it finishes without suspending, done is already true and the loop is skipped. The check
// matters because a quit issued before exec is lost, and exec would then block.
QByteArray build(const Json& doc)
{
    QEventLoop loop;
    QByteArray out;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        auto building = buildDocumentPdf(BillingDocument::fromJson(doc));
        out = co_await std::move(building);
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
    return out;
}

// The pages side by side, 16 apart, on a grey backdrop.
QImage renderPages(const QByteArray& pdf)
{
    // loadFromData returns null for data it cannot parse; the loop condition tests doc, so an
    // unreadable PDF gives no pages and a plain grey image of 16 × 32 px.
    const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    std::vector<QImage> pages;
    for (int i = 0; doc && i < doc->numPages(); ++i) {
        doc->setRenderHint(Poppler::Document::Antialiasing);
        doc->setRenderHint(Poppler::Document::TextAntialiasing);
        // Rendered at 96 dpi on both axes. Two pages 794 px wide give an image 16 + 810 + 810 =
        // 1636 px wide and 32 px taller than the tallest page; pages are top-aligned at y = 16.
        pages.push_back(doc->page(i)->renderToImage(96, 96));
    }
    int width = 16;
    int height = 0;
    for (const QImage& p : pages) {
        width += p.width() + 16;
        height = std::max(height, p.height());
    }
    QImage out(width, height + 32, QImage::Format_RGB32);
    out.fill(QColor(0x9E, 0x9E, 0x9E));
    QPainter painter(&out);
    int x = 16;
    for (const QImage& p : pages) {
        painter.drawImage(x, 16, p);
        x += p.width() + 16;
    }
    return out;
}

void addDocument(const QString& name, const std::string& format, const std::string& kind, int items)
{
    // The builder's empty label is ignored; the renderer captures format, kind and items by value
    // and builds the PDF afresh on every call.
    add({name, [] { return new QLabel; },
         [format, kind, items](QWidget*) { return renderPages(build(sampleDocument(format, kind, items))); }});
}

// Adds five PDF snapshots during dynamic initialization of this file's globals: the short act and
// invoice in both formats, plus a 45-row Russian act.
const bool registered = [] {
    addDocument(QStringLiteral("document_pdf_act_ru"), "ru", "act", 4);
    addDocument(QStringLiteral("document_pdf_invoice_ru"), "ru", "invoice", 3);
    addDocument(QStringLiteral("document_pdf_act_intl"), "intl", "act", 3);
    addDocument(QStringLiteral("document_pdf_invoice_intl"), "intl", "invoice", 4);
    // Enough rows for a second page with the header row repeated.
    addDocument(QStringLiteral("document_pdf_act_ru_long"), "ru", "act", 45);
    return true;
}();

} // namespace documents_pdf_snapshots
} // namespace wb::snapshot
