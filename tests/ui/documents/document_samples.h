/*
 * Builds JSON fixtures shaped like a billing document from the server, and reads PDFs back for
 * assertions. sampleDocument fixes every field except format and kind. sampleWithItems replaces
 * only its item list, to produce documents long enough to span pages. loadPdf parses bytes with
 * Poppler, and pageTexts and allText extract text so tests can compare pages by content.
 */
#pragma once

#include "models/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <poppler-qt6.h>

#include <memory>
#include <string>

namespace wb::test {

// A billing document as the server answers it: a Russian act of a sole proprietor for a company, two items.
inline Json sampleDocument(const std::string& format = "ru", const std::string& kind = "act")
{
    // Each amount equals hours times rate: 10.5 × 1500 = 15750 and 2 × 1500 = 3000, which add up
    // to the total of 18750 below.
    Json items = Json::array();
    items.push_back({{"title", "Разработка формы входа"}, {"hours", 10.5}, {"rate", 1500}, {"amount", 15750}});
    items.push_back({{"title", "Исправление ошибок"}, {"hours", 2}, {"rate", 1500}, {"amount", 3000}});
    // Kind, number, issue date and currency appear both at the top level and inside data, taken
    // from the same parameters so the two never disagree.
    return Json{{"id", 7},
                {"kind", kind},
                {"number", 12},
                {"issued_on", "2025-03-31"},
                {"total", 18750},
                {"currency", "RUB"},
                {"data",
                 {{"format", format},
                  {"kind", kind},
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
                    {"corr_account", "30101810400000000225"},
                    {"country", "Russia"},
                    {"iban", "RU0000000000"},
                    {"swift", "BANKRUMM"},
                    {"email", "ivanov@example.com"},
                    {"phone", "+7 900 000-00-00"}}},
                  {"customer",
                   {{"name", "Ромашка"},
                    {"legal_name", "ООО «Ромашка»"},
                    {"inn", "7701234567"},
                    {"kpp", "770101001"},
                    {"address", "г. Москва, Тверская, 5"},
                    {"contract", "Договор № 3 от 01.02.2025"},
                    {"email", "office@romashka.ru"}}},
                  {"items", items},
                  {"period", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}},
                  {"total", 18750},
                  {"total_words", "Восемнадцать тысяч семьсот пятьдесят рублей 00 копеек"},
                  {"vat_note", true}}}};
}

// A document with `count` items of distinct titles.
inline Json sampleWithItems(int count, const std::string& format = "ru")
{
    // Only the item list is replaced; both total fields and total_words keep the two-item sample's
    // values.
    Json doc = sampleDocument(format);
    Json items = Json::array();
    // Items are numbered from 1, and each amount equals its hours times the rate, e.g. item 3 has
    // 3.75 hours at 2000, giving 7500.
    for (int i = 1; i <= count; ++i)
        items.push_back({{"title", "Работа по задаче номер " + std::to_string(i)},
                         {"hours", 1.25 * i},
                         {"rate", 2000},
                         {"amount", 2500 * i}});
    doc["data"]["items"] = items;
    return doc;
}

inline std::unique_ptr<Poppler::Document> loadPdf(const QByteArray& bytes)
{
    // Poppler returns a null pointer when the bytes cannot be parsed, so callers must check before
    // use.
    return Poppler::Document::loadFromData(bytes);
}

// The text of every page; no-break spaces read as plain ones, so the expectations can be typed.
inline QStringList pageTexts(const QByteArray& bytes, const QRectF& area = QRectF())
{
    QStringList pages;
    const auto doc = loadPdf(bytes);
    // Unreadable bytes give an empty list rather than an error, so a comparison against expected
    // pages simply fails.
    if (!doc)
        return pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        // A null rectangle, the default, makes Poppler return the whole page's text; a given area
        // limits it to that region.
        QString text = doc->page(i)->text(area);
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        pages << text;
    }
    return pages;
}

inline QString allText(const QByteArray& bytes)
{
    // Pages are joined with newlines, so text can be searched across the whole document at once.
    return pageTexts(bytes).join(QLatin1Char('\n'));
}

} // namespace wb::test
