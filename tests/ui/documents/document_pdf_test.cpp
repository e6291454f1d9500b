/*
 * Builds billing PDFs, acts and invoices in a Russian or an international form, from JSON sample
 * documents and reads them back with Poppler to check the result. The checks cover titles, party
 * requisite lines, the period and tax notes, the items table with its optional rush column and
 * locale number forms, and page breaks with a repeated header. They also cover margins, page size,
 * embedded fonts, metadata, rendering, yielding to the event loop, and malformed input that must
 * throw instead of giving bytes. Most text checks go through textLines, which collapses extracted
 * spacing so lines compare as drawn. The last part parses ToUnicode CMaps by hand to prove each
 * font's space glyph copies as a plain space.
 */
#include "ui/documents/document_pdf.h"

#include "document_samples.h"
#include "support/coro.h"
#include "support/temp_dir.h"
#include "ui/kit/format.h"
#include "ui/style/theme.h"

#include <QFontInfo>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wb {
namespace document_pdf_test {

using test::allText;
using test::pageTexts;
using test::sampleDocument;

QByteArray buildPdf(const Json& document)
{
    // The JSON is parsed into a BillingDocument first, then the builder's result is awaited. Any
    // exception from either step reaches the caller, and the failure tests below rely on that.
    return test::await(buildDocumentPdf(BillingDocument::fromJson(document)));
}

Json& dataOf(Json& document)
{
    // Returns a reference, so callers can edit the sample's payload in place.
    return document["data"];
}

QString plainSpaces(QString text)
{
    // Turns no-break spaces (U+00A0) into ordinary ones, so raw extracted text or money() output
    // can be compared against expectations typed with plain spaces.
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}

QStringList textLines(const QString& text)
{
    // Keeps one entry per extracted line, blank lines included as empty strings, so value(0) still
    // means the first line. simplified() also treats U+00A0 as whitespace.
    QStringList out;
    // The extraction pads columns with spaces; one space between words is what was drawn.
    for (const QString& line : text.split(QLatin1Char('\n')))
        out << line.simplified();
    return out;
}

// Text of the left or right half of a page: the two party blocks stand side by side.
QString leftHalf(const QByteArray& pdf)
{
    // The clip rectangle, in points, covers x 0 to 297 of the 595-point-wide page, which is its
    // left half. value(0) takes page one, or an empty string if there is none.
    return pageTexts(pdf, QRectF(0, 0, 297, 842)).value(0);
}
QString rightHalf(const QByteArray& pdf)
{
    // Covers x 298 to 596, the right half of page one.
    return pageTexts(pdf, QRectF(298, 0, 298, 842)).value(0);
}

// The words of a page with their boxes in points from the top left.
std::vector<std::pair<QString, QRectF>> wordBoxes(const QByteArray& pdf, int page)
{
    std::vector<std::pair<QString, QRectF>> out;
    // Each call parses the whole PDF again. The page index must exist, because the page is used
    // without a check.
    const auto doc = test::loadPdf(pdf);
    for (const auto& box : doc->page(page)->textList())
        out.emplace_back(box->text(), box->boundingBox());
    return out;
}

TEST(DocumentPdfTest, TitlesByKindAndFormat)
{
    struct Case
    {
        std::string format;
        std::string kind;
        QString title;
        QString dateLine; // empty: no date line
    };
    // An unknown kind under the ru format still gets the English invoice title, but no date line.
    // The en format is treated like intl.
    const std::vector<Case> cases{
        {"ru", "act", QStringLiteral("Акт № 12 от 31.03.2025"), QString()},
        {"ru", "invoice", QStringLiteral("Счёт на оплату № 12 от 31.03.2025"), QString()},
        {"intl", "act", QStringLiteral("Certificate of services rendered No. 12"), QStringLiteral("Date: 31 Mar 2025")},
        {"intl", "invoice", QStringLiteral("Invoice No. 12"), QStringLiteral("Date: 31 Mar 2025")},
        {"ru", "receipt", QStringLiteral("Invoice No. 12"), QString()},
        {"en", "act", QStringLiteral("Certificate of services rendered No. 12"), QStringLiteral("Date: 31 Mar 2025")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " " + c.kind);
        const QByteArray pdf = buildPdf(sampleDocument(c.format, c.kind));
        const QStringList text = textLines(allText(pdf));
        // The first extracted line must be the title alone.
        EXPECT_EQ(text.value(0), c.title);
        if (c.dateLine.isEmpty()) {
            // Checked on the raw text, because an absent date line has no exact line to look for.
            EXPECT_FALSE(allText(pdf).contains(QStringLiteral("Date:")));
        } else {
            EXPECT_TRUE(text.contains(c.dateLine)) << allText(pdf).toStdString();
        }
        const auto doc = test::loadPdf(pdf);
        // The PDF's Title metadata must equal the drawn title.
        EXPECT_EQ(doc->info(QStringLiteral("Title")), c.title);
    }
}

TEST(DocumentPdfTest, NumberTextIsWrittenUnchanged)
{
    Json doc = sampleDocument("intl", "invoice");
    // A number with a slash, digits and a hyphen checks that no formatting or padding touches it.
    dataOf(doc)["number"] = "2025/07-A";
    EXPECT_EQ(textLines(allText(buildPdf(doc))).value(0), QStringLiteral("Invoice No. 2025/07-A"));
}

TEST(DocumentPdfTest, PeriodLineNeedsBothDates)
{
    Json both = sampleDocument();
    EXPECT_TRUE(textLines(allText(buildPdf(both))).contains(QStringLiteral("Период: 01.03.2025 — 31.03.2025")));
    Json intl = sampleDocument("intl");
    EXPECT_TRUE(textLines(allText(buildPdf(intl))).contains(QStringLiteral("Period: 1 Mar 2025 — 31 Mar 2025")));

    // Only a start, only an end, or an explicit null: each must drop both the label and the dates.
    for (const Json& period : {Json{{"from", "2025-03-01"}}, Json{{"to", "2025-03-31"}}, Json(nullptr)}) {
        SCOPED_TRACE(period.dump());
        Json doc = sampleDocument();
        dataOf(doc)["period"] = period;
        const QString text = allText(buildPdf(doc));
        EXPECT_FALSE(text.contains(QStringLiteral("Период"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("01.03.2025")));
    }
    Json absent = sampleDocument();
    // A missing period key must behave like null.
    dataOf(absent).erase("period");
    EXPECT_FALSE(allText(buildPdf(absent)).contains(QStringLiteral("Период")));
}

TEST(DocumentPdfTest, RussianPartyLinesOfASoleProprietor)
{
    const QByteArray pdf = buildPdf(sampleDocument());
    // The executor's lines sit in the left half, so the customer's block cannot satisfy these
    // checks.
    const QStringList left = textLines(leftHalf(pdf));
    for (const QString& expected :
         {QStringLiteral("Исполнитель"), QStringLiteral("ИП Иванов Иван Иванович"), QStringLiteral("ИНН 500100732259"),
          QStringLiteral("ОГРНИП 304500116000157"), QStringLiteral("г. Москва, ул. Ленина, д. 1"),
          QStringLiteral("Р/с 40802810900000000001, АО «Банк»"),
          QStringLiteral("БИК 044525225, к/с 30101810400000000225"), QStringLiteral("E-mail: ivanov@example.com"),
          QStringLiteral("Тел.: +7 900 000-00-00")})
        EXPECT_TRUE(left.contains(expected)) << expected.toStdString() << "\n"
                                             << left.join(QLatin1Char('\n')).toStdString();
    // The international requisites have no place in the Russian form.
    EXPECT_FALSE(left.join(QLatin1Char('\n')).contains(QStringLiteral("SWIFT")));
    EXPECT_FALSE(left.join(QLatin1Char('\n')).contains(QStringLiteral("Russia")));

    const QStringList right = textLines(rightHalf(pdf));
    for (const QString& expected :
         {QStringLiteral("Заказчик"), QStringLiteral("ООО «Ромашка»"), QStringLiteral("ИНН 7701234567, КПП 770101001"),
          QStringLiteral("Основание: Договор № 3 от 01.02.2025"), QStringLiteral("E-mail: office@romashka.ru")})
        EXPECT_TRUE(right.contains(expected)) << expected.toStdString() << "\n"
                                              << right.join(QLatin1Char('\n')).toStdString();
    // The client's short name is not used while a legal name is there.
    EXPECT_FALSE(right.contains(QStringLiteral("Ромашка")));
}

TEST(DocumentPdfTest, RussianRequisiteVariants)
{
    struct Case
    {
        const char* what;
        std::function<void(Json& executor)> change;
        QString expectedLine;
        QString absent;
    };
    // Each case edits the executor and names one line that must appear and one text that must not.
    // Dropping or emptying corr_account leaves the к/с label without its number. A company status
    // switches the label to ОГРН and drops the ИП prefix. company_name takes the person's place
    // after ИП. Self-employed status names the person with the НПД remark.
    const std::vector<Case> cases{
        {"a bik without corr_account", [](Json& e) { e.erase("corr_account"); }, QStringLiteral("БИК 044525225, к/с"),
         QStringLiteral("30101810400000000225")},
        {"an empty corr_account", [](Json& e) { e["corr_account"] = ""; }, QStringLiteral("БИК 044525225, к/с"),
         QString()},
        {"a company with an ogrn",
         [](Json& e) {
             e["legal_status"] = "company";
             e["company_name"] = "ООО «Вектор»";
         },
         QStringLiteral("ОГРН 304500116000157"), QStringLiteral("ИП ")},
        {"the company name before the full name", [](Json& e) { e["company_name"] = "Вектор"; },
         QStringLiteral("ИП Вектор"), QStringLiteral("Иванов")},
        {"self-employed",
         [](Json& e) {
             e["legal_status"] = "self_employed";
             e.erase("ogrn");
         },
         QStringLiteral("Иванов Иван Иванович (самозанятый, плательщик НПД)"), QStringLiteral("ОГРН")},
        {"an account without a bank", [](Json& e) { e.erase("bank_name"); }, QStringLiteral("Р/с 40802810900000000001"),
         QStringLiteral("АО «Банк»")},
        {"no inn but a kpp",
         [](Json& e) {
             e.erase("inn");
             e["kpp"] = "770101001";
         },
         QStringLiteral("ОГРНИП 304500116000157"), QStringLiteral("КПП")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json doc = sampleDocument();
        c.change(dataOf(doc)["executor"]);
        const QByteArray pdf = buildPdf(doc);
        const QStringList left = textLines(leftHalf(pdf));
        // A long name wraps within its block.
        const QString block = left.join(QLatin1Char(' '));
        // The trailing space in the joined-block check means the expected text must be followed by
        // further words. It is found as a whole line or as the start of a wrapped one.
        EXPECT_TRUE(left.contains(c.expectedLine) || block.contains(c.expectedLine + QLatin1Char(' ')))
            << left.join(QLatin1Char('\n')).toStdString();
        // An empty string would be contained in every text, so an empty absent value skips the
        // check.
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(left.join(QLatin1Char('\n')).contains(c.absent)) << left.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(DocumentPdfTest, TaxNoteOnlyForASelfEmployedExecutorInRussian)
{
    // The quoted tax regime name appears only in the note, so finding it marks the note.
    const QString note = QStringLiteral("«Налог на профессиональный доход»");
    Json selfEmployed = sampleDocument();
    dataOf(selfEmployed)["executor"]["legal_status"] = "self_employed";
    EXPECT_TRUE(allText(buildPdf(selfEmployed)).contains(note));
    EXPECT_FALSE(allText(buildPdf(sampleDocument())).contains(note));
    Json intl = sampleDocument("intl");
    // In the international form, self-employed status must add neither the note nor the Russian
    // status word.
    dataOf(intl)["executor"]["legal_status"] = "self_employed";
    const QString intlText = allText(buildPdf(intl));
    EXPECT_FALSE(intlText.contains(note));
    EXPECT_FALSE(intlText.contains(QStringLiteral("самозанятый")));
}

TEST(DocumentPdfTest, InternationalPartyLines)
{
    const QByteArray pdf = buildPdf(sampleDocument("intl"));
    const QStringList left = textLines(leftHalf(pdf));
    for (const QString& expected :
         {QStringLiteral("From"), QStringLiteral("Иванов Иван Иванович"), QStringLiteral("г. Москва, ул. Ленина, д. 1"),
          QStringLiteral("Russia"), QStringLiteral("Bank: АО «Банк»"), QStringLiteral("Account / IBAN: RU0000000000"),
          QStringLiteral("SWIFT: BANKRUMM"), QStringLiteral("E-mail: ivanov@example.com")})
        EXPECT_TRUE(left.contains(expected)) << expected.toStdString() << "\n"
                                             << left.join(QLatin1Char('\n')).toStdString();
    const QString leftText = left.join(QLatin1Char('\n'));
    // The bare name, no ogrn, no Russian-only lines.
    EXPECT_FALSE(leftText.contains(QStringLiteral("ИП ")));
    EXPECT_FALSE(leftText.contains(QStringLiteral("304500116000157")));
    EXPECT_FALSE(leftText.contains(QStringLiteral("ИНН")));
    EXPECT_FALSE(leftText.contains(QStringLiteral("Тел.")));

    const QStringList right = textLines(rightHalf(pdf));
    for (const QString& expected : {QStringLiteral("Bill to"), QStringLiteral("ООО «Ромашка»"),
                                    QStringLiteral("Contract: Договор № 3 от 01.02.2025")})
        EXPECT_TRUE(right.contains(expected)) << expected.toStdString() << "\n"
                                              << right.join(QLatin1Char('\n')).toStdString();

    // Without an iban the account stands in.
    Json noIban = sampleDocument("intl");
    // Erasing the iban makes the account number fill the line. Erasing both then drops the line
    // altogether.
    dataOf(noIban)["executor"].erase("iban");
    EXPECT_TRUE(textLines(leftHalf(buildPdf(noIban))).contains(QStringLiteral("Account / IBAN: 40802810900000000001")));
    // A copy of the iban-less document, so the next erase leaves both keys missing.
    Json neither = noIban;
    dataOf(neither)["executor"].erase("account");
    EXPECT_FALSE(leftHalf(buildPdf(neither)).contains(QStringLiteral("Account / IBAN")));
}

TEST(DocumentPdfTest, CustomerWithEmptyLegalNameIsNamedByName)
{
    Json doc = sampleDocument();
    // An empty legal_name is treated like a missing one, and the short name is shown instead; both
    // variants are checked.
    dataOf(doc)["customer"]["legal_name"] = "";
    EXPECT_TRUE(textLines(rightHalf(buildPdf(doc))).contains(QStringLiteral("Ромашка")));
    dataOf(doc)["customer"].erase("legal_name");
    EXPECT_TRUE(textLines(rightHalf(buildPdf(doc))).contains(QStringLiteral("Ромашка")));
}

TEST(DocumentPdfTest, RussianInvoiceHasPayerAndOneSignature)
{
    const QByteArray invoice = buildPdf(sampleDocument("ru", "invoice"));
    const QString text = allText(invoice);
    EXPECT_TRUE(textLines(rightHalf(invoice)).contains(QStringLiteral("Плательщик")));
    EXPECT_FALSE(text.contains(QStringLiteral("Заказчик")));
    // "Исполнитель" heads the executor's block and the one signature.
    EXPECT_EQ(text.count(QStringLiteral("Исполнитель")), 2);
    // An invoice asks for no acceptance.
    EXPECT_FALSE(text.contains(QStringLiteral("Вышеперечисленные услуги")));

    const QString act = allText(buildPdf(sampleDocument("ru", "act")));
    EXPECT_EQ(act.count(QStringLiteral("Исполнитель")), 2);
    // The party label, the acceptance sentence and the second signature.
    EXPECT_EQ(act.count(QStringLiteral("Заказчик")), 3);
    EXPECT_TRUE(act.contains(QStringLiteral("Вышеперечисленные услуги выполнены полностью и в срок.")));

    // The international form labels the signatures Contractor and Client. An invoice shows no
    // Client text at all.
    const QString intlInvoice = allText(buildPdf(sampleDocument("intl", "invoice")));
    EXPECT_TRUE(intlInvoice.contains(QStringLiteral("Contractor")));
    EXPECT_FALSE(intlInvoice.contains(QStringLiteral("Client")));
    const QString intlAct = allText(buildPdf(sampleDocument("intl", "act")));
    EXPECT_TRUE(intlAct.contains(QStringLiteral("Contractor")));
    EXPECT_TRUE(intlAct.contains(QStringLiteral("Client")));
}

TEST(DocumentPdfTest, TableColumnsAndNumberForms)
{
    // The Russian form uses a comma decimal and spaced thousands. textLines turns the no-break
    // spaces into plain ones, so "1 500,00" can be typed as is.
    const QStringList ru = textLines(allText(buildPdf(sampleDocument())));
    EXPECT_TRUE(ru.contains(QStringLiteral("№ Наименование работ, услуг Часы Ставка Сумма")))
        << ru.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ru.contains(QStringLiteral("1 Разработка формы входа 10,50 1 500,00 15 750,00")))
        << ru.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ru.contains(QStringLiteral("Итого: 18 750,00 RUB")));
    EXPECT_TRUE(ru.contains(QStringLiteral("Без НДС")));
    EXPECT_TRUE(ru.contains(
        QStringLiteral("Всего оказано услуг 2 на сумму: Восемнадцать тысяч семьсот пятьдесят рублей 00 копеек")));

    const QStringList en = textLines(allText(buildPdf(sampleDocument("intl"))));
    EXPECT_TRUE(en.contains(QStringLiteral("№ Description Hours Rate Amount")))
        << en.join(QLatin1Char('\n')).toStdString();
    // The international form uses a point decimal and comma thousands. The item titles are still
    // printed as the data gives them.
    EXPECT_TRUE(en.contains(QStringLiteral("1 Разработка формы входа 10.50 1,500.00 15,750.00")));
    EXPECT_TRUE(en.contains(QStringLiteral("Total: 18,750.00 RUB")));
    EXPECT_TRUE(en.contains(QStringLiteral("Без НДС")));
    EXPECT_TRUE(en.contains(QStringLiteral("Amount in words: Восемнадцать тысяч семьсот пятьдесят рублей 00 копеек")));
}

TEST(DocumentPdfTest, AmountsRoundTheirExactHalfCentUpAsEveryScreenDoes)
{
    for (const char* format : {"ru", "intl"}) {
        SCOPED_TRACE(format);
        Json doc = sampleDocument(format);
        // 12.125 and 1234.625 are exact in binary with a true half in the third decimal. So they
        // must round up, to 12.13 and 1234.63, in both forms.
        dataOf(doc)["items"][0]["rate"] = 12.125;
        dataOf(doc)["items"][0]["amount"] = 1234.625;
        dataOf(doc)["total"] = 2.675;
        const bool ru = std::string(format) == "ru";
        const QStringList lines = textLines(plainSpaces(allText(buildPdf(doc))));
        EXPECT_TRUE(lines.contains(ru ? QStringLiteral("1 Разработка формы входа 10,50 12,13 1 234,63")
                                      : QStringLiteral("1 Разработка формы входа 10.50 12.13 1,234.63")))
            << lines.join(QLatin1Char('\n')).toStdString();
        // 2.675 is a little below the half as a double.
        EXPECT_TRUE(lines.contains(ru ? QStringLiteral("Итого: 2,67 RUB") : QStringLiteral("Total: 2.67 RUB")));
    }
}

TEST(DocumentPdfTest, VatNoteOnlyWhenTrue)
{
    // false and null both mean no tax note.
    for (const Json& vat : {Json(false), Json(nullptr)}) {
        Json doc = sampleDocument("intl");
        dataOf(doc)["vat_note"] = vat;
        EXPECT_FALSE(allText(buildPdf(doc)).contains(QStringLiteral("Без НДС")));
    }
}

TEST(DocumentPdfTest, RushColumnOnlyWhenAnUrgencyDiffersFromOne)
{
    struct Case
    {
        const char* what;
        std::vector<Json> urgencies; // null: absent
        QStringList cells;           // empty: no rush column
    };
    // Urgency counts as one when it is absent, null, 1 or 1.0. Any other value adds the column to
    // every row. The cell keeps the number as the JSON wrote it: 2 gives ×2, 2.0 gives ×2.0, and a
    // row with no urgency shows ×1.
    const std::vector<Case> cases{
        {"all one", {Json(1), Json(1.0)}, {}},
        {"absent and null", {Json(), Json(nullptr)}, {}},
        {"one at 1.5", {Json(1.5), Json()}, {QStringLiteral("×1.5"), QStringLiteral("×1")}},
        {"integer two and real two", {Json(2), Json(2.0)}, {QStringLiteral("×2"), QStringLiteral("×2.0")}},
        {"one written as a real", {Json(3), Json(1.0)}, {QStringLiteral("×3"), QStringLiteral("×1.0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& format : {std::string("ru"), std::string("intl")}) {
            Json doc = sampleDocument(format);
            for (std::size_t i = 0; i < c.urgencies.size(); ++i) {
                // A null in the first slot erases the key to test absence. A null in any other
                // slot writes an explicit JSON null.
                if (c.urgencies[i].is_null() && i == 0)
                    dataOf(doc)["items"][i].erase("urgency");
                else
                    dataOf(doc)["items"][i]["urgency"] = c.urgencies[i];
            }
            const QStringList text = textLines(allText(buildPdf(doc)));
            const QString header = format == "ru" ? QStringLiteral("Коэф.") : QStringLiteral("Rush");
            const QString all = text.join(QLatin1Char('\n'));
            if (c.cells.isEmpty()) {
                EXPECT_FALSE(all.contains(header));
                EXPECT_FALSE(all.contains(QStringLiteral("×")));
                // With no column there is nothing further to check for this format.
                continue;
            }
            EXPECT_TRUE(text.contains(format == "ru"
                                          ? QStringLiteral("№ Наименование работ, услуг Часы Ставка Коэф. Сумма")
                                          : QStringLiteral("№ Description Hours Rate Rush Amount")))
                << all.toStdString();
            const QString first = QStringLiteral("1 Разработка формы входа ") +
                                  (format == "ru" ? QStringLiteral("10,50 ") : QStringLiteral("10.50 "));
            // Row 1 must begin with its position, title and hours and hold its multiplier as a
            // space-bounded cell. The spaces stop ×1 from matching inside ×1.5.
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), [&](const QString& l) {
                return l.startsWith(first) && l.contains(QLatin1Char(' ') + c.cells[0] + QLatin1Char(' '));
            })) << all.toStdString();
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), [&](const QString& l) {
                return l.startsWith(QStringLiteral("2 Исправление ошибок")) &&
                       l.contains(QLatin1Char(' ') + c.cells[1] + QLatin1Char(' '));
            })) << all.toStdString();
        }
    }
}

TEST(DocumentPdfTest, SixtyItemsSpanPagesWithTheHeaderOnEach)
{
    // Sixty items overflow one page, so the table must go on with a repeated header.
    const QByteArray pdf = buildPdf(test::sampleWithItems(60));
    const QStringList pages = pageTexts(pdf);
    ASSERT_GE(pages.size(), 2);
    std::set<int> seen;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const QStringList text = textLines(pages[p]);
        // This is -1 when the page has no header line.
        const int header = text.indexOf(QStringLiteral("№ Наименование работ, услуг Часы Ставка Сумма"));
        int firstRow = -1;
        for (int l = 0; l < text.size(); ++l) {
            if (!text[l].contains(QStringLiteral("Работа по задаче номер ")))
                continue;
            if (firstRow < 0)
                firstRow = l;
            // A whole row on one line: position, title, hours, rate and amount.
            const int n = text[l].section(QLatin1Char(' '), 0, 0).toInt();
            // Item n is expected with hours 1.25·n, rate 2000 and amount 2500·n. For example, row
            // 4 reads 5,00 hours, 2 000,00 rate and 10 000,00 amount.
            EXPECT_EQ(text[l], QStringLiteral("%1 Работа по задаче номер %1 %2 %3 %4")
                                   .arg(n)
                                   .arg(plainSpaces(money(1.25 * n, QStringLiteral("ru"))),
                                        plainSpaces(money(2000, QStringLiteral("ru"))),
                                        plainSpaces(money(2500.0 * n, QStringLiteral("ru")))));
            // Each position must appear once across all pages. It must also be the largest so far
            // when seen, which proves rising order.
            EXPECT_TRUE(seen.insert(n).second) << "row " << n << " twice";
            EXPECT_EQ(*seen.rbegin(), n) << "rows out of order";
        }
        // Pages with no item rows need no header.
        if (firstRow >= 0) {
            EXPECT_GE(header, 0) << "no header on page " << p;
            EXPECT_LT(header, firstRow);
        }
    }
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 60);

    // The continued table starts at the top margin of the next page.
    for (const auto& [word, box] : wordBoxes(pdf, 1)) {
        if (word == QStringLiteral("Наименование")) {
            // The header word's top must lie within 8 points below the 40-point margin line.
            EXPECT_GT(box.top(), 40);
            EXPECT_LT(box.top(), 48);
        }
    }
}

TEST(DocumentPdfTest, ContentStaysWithinTheMarginsOnEveryPage)
{
    // Eighty items give at least three pages, so a middle page with neither the title nor the
    // totals is also checked.
    const QByteArray pdf = buildPdf(test::sampleWithItems(80));
    const auto doc = test::loadPdf(pdf);
    ASSERT_GE(doc->numPages(), 3);
    for (int p = 0; p < doc->numPages(); ++p) {
        const auto page = wordBoxes(pdf, p);
        ASSERT_FALSE(page.empty());
        for (const auto& [word, box] : page) {
            // The margins are 40 points on each side of the 595.28 × 841.89 A4 page, with half a
            // point of slack for glyph boxes.
            EXPECT_GE(box.left(), 40 - 0.5) << word.toStdString();
            EXPECT_LE(box.right(), 595.28 - 40 + 0.5) << word.toStdString();
            EXPECT_GE(box.top(), 40 - 0.5) << word.toStdString();
            EXPECT_LE(box.bottom(), 841.89 - 40 + 0.5) << word.toStdString() << " on page " << p;
        }
    }
    // The title opens the first page at the margin.
    const auto first = wordBoxes(pdf, 0);
    // The first word on page one must be the title's first word, placed at the top-left corner of
    // the margins.
    EXPECT_EQ(first.front().first, QStringLiteral("Акт"));
    EXPECT_NEAR(first.front().second.left(), 40, 1.5);
    EXPECT_NEAR(first.front().second.top(), 40, 4);
}

TEST(DocumentPdfTest, PageSizeFontsAndDocumentInformation)
{
    // A one-second window on each side of the build bounds the CreationDate, since PDF dates have
    // whole-second precision.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QByteArray pdf = buildPdf(test::sampleWithItems(60));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const auto doc = test::loadPdf(pdf);
    ASSERT_TRUE(doc);
    for (int p = 0; p < doc->numPages(); ++p) {
        // A4 in points, in portrait, on every page.
        const QSizeF size = doc->page(p)->pageSizeF();
        EXPECT_NEAR(size.width(), 595.28, 0.005);
        EXPECT_NEAR(size.height(), 841.89, 0.005);
        EXPECT_EQ(doc->page(p)->orientation(), Poppler::Page::Portrait);
    }
    EXPECT_EQ(doc->info(QStringLiteral("Title")), QStringLiteral("Акт № 12 от 31.03.2025"));
    // Author is the executor's displayed name, including the ИП prefix.
    EXPECT_EQ(doc->info(QStringLiteral("Author")), QStringLiteral("ИП Иванов Иван Иванович"));
    const QDateTime created = doc->date(QStringLiteral("CreationDate"));
    EXPECT_TRUE(created.isValid());
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);

    QStringList names;
    for (const Poppler::FontInfo& font : doc->fonts()) {
        names << font.name();
        EXPECT_TRUE(font.isEmbedded()) << font.name().toStdString();
    }
    names.sort();
    // Exactly two faces, one regular and one bold, and each must be embedded.
    EXPECT_EQ(names, QStringList({QStringLiteral("Manrope-Bold"), QStringLiteral("Manrope-Regular")}));
}

TEST(DocumentPdfTest, PdffontsSeesBothFacesEmbedded)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("act.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buildPdf(sampleDocument()));
    file.close();
    QProcess pdffonts;
    // The poppler-utils command-line tool is an outside check of embedding. The test fails if the
    // tool is not installed.
    pdffonts.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(pdffonts.waitForFinished(30000))
        << "pdffonts (poppler-utils) is needed: " << pdffonts.errorString().toStdString();
    ASSERT_EQ(pdffonts.exitCode(), 0);
    const QStringList rows =
        QString::fromUtf8(pdffonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 2) << rows.join(QLatin1Char('\n')).toStdString();
    for (const QString& row : rows) {
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        EXPECT_TRUE(cols.value(0).startsWith(QStringLiteral("Manrope-"))) << row.toStdString();
        // name, type (two words), encoding, then "emb"
        EXPECT_EQ(cols.value(4), QStringLiteral("yes")) << row.toStdString();
    }
}

TEST(DocumentPdfTest, TheAppsOwnManropeRegistrationSurvives)
{
    // Registers the app's own Manrope faces first, so the builder must work alongside an already
    // registered family of the same name.
    registerFonts();
    const QByteArray pdf = buildPdf(sampleDocument("intl"));
    QStringList names;
    for (const Poppler::FontInfo& font : test::loadPdf(pdf)->fonts())
        names << font.name();
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Manrope-Bold"), QStringLiteral("Manrope-Regular")}));
    // The app's registration must still resolve to Manrope after the build.
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Manrope")));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Manrope"))).family(), QStringLiteral("Manrope"));
}

TEST(DocumentPdfTest, RendersInkOnThePage)
{
    const auto doc = test::loadPdf(buildPdf(sampleDocument()));
    // Rendered at 72 dpi, one pixel per point, so a 595.28 × 841.89 point page becomes 595 × 842
    // pixels.
    const QImage image = doc->page(0)->renderToImage(72, 72);
    ASSERT_EQ(image.size(), QSize(595, 842));
    // The grey header band of the table and dark text.
    int dark = 0;
    int headerGrey = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A value below 80 counts as dark ink. The table's header band is expected in exact
            // EEEEEE grey.
            dark += c.value() < 80;
            headerGrey += c.red() == 0xEE && c.green() == 0xEE && c.blue() == 0xEE;
        }
    }
    EXPECT_GT(dark, 500);
    EXPECT_GT(headerGrey, 500);
    // Nothing in the margins.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The 40-point margins with one pixel of slack for anti-aliasing. Every pixel outside
            // must be pure white.
            if (x >= 39 && x <= 556 && y >= 39 && y <= 802)
                continue;
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
        }
    }
}

TEST(DocumentPdfTest, LongDocumentGivesTheEventLoopTurns)
{
    // A zero-interval timer fires only when the event loop runs, so the count shows how often the
    // builder yielded while it worked.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    const QByteArray pdf = buildPdf(test::sampleWithItems(500));
    ticker.stop();
    const auto doc = test::loadPdf(pdf);
    ASSERT_GE(doc->numPages(), 10);
    // At least one event-loop turn for every two pages.
    EXPECT_GE(turns, doc->numPages() / 2);
    // Item 500, the last one, must appear exactly once on the last page. The trailing space keeps
    // the match to that exact number.
    EXPECT_EQ(textLines(pageTexts(pdf).last()).filter(QStringLiteral("Работа по задаче номер 500 ")).size(), 1);
}

TEST(DocumentPdfTest, MalformedDocumentsFailWithoutBytes)
{
    struct Case
    {
        const char* what;
        std::function<void(Json& doc)> change;
        const char* message; // a part of the error text
    };
    // Each case breaks one field of a valid sample. The error text must name that field, and no
    // bytes may come out.
    const std::vector<Case> cases{
        {"no data", [](Json& d) { d.erase("data"); }, "\"data\""},
        {"data a list", [](Json& d) { d["data"] = Json::array(); }, "\"data\""},
        {"document a text", [](Json& d) { d = "act"; }, "document"},
        {"no kind", [](Json& d) { d["data"].erase("kind"); }, "\"kind\""},
        {"kind a number", [](Json& d) { d["data"]["kind"] = 1; }, "\"kind\""},
        {"format a number", [](Json& d) { d["data"]["format"] = 1; }, "\"format\""},
        {"number a list", [](Json& d) { d["data"]["number"] = Json::array({12}); }, "\"number\""},
        {"no issue date", [](Json& d) { d["data"].erase("issued_on"); }, "\"issued_on\""},
        {"issue date not a date", [](Json& d) { d["data"]["issued_on"] = "31.03.2025"; }, "\"issued_on\""},
        {"issue date a number", [](Json& d) { d["data"]["issued_on"] = 20250331; }, "\"issued_on\""},
        {"no currency", [](Json& d) { d["data"].erase("currency"); }, "\"currency\""},
        {"no executor", [](Json& d) { d["data"].erase("executor"); }, "\"executor\""},
        {"executor a list", [](Json& d) { d["data"]["executor"] = Json::array(); }, "\"executor\""},
        {"executor inn a number", [](Json& d) { d["data"]["executor"]["inn"] = 500100732259; }, "\"inn\""},
        {"no customer", [](Json& d) { d["data"].erase("customer"); }, "\"customer\""},
        {"customer a text", [](Json& d) { d["data"]["customer"] = "ООО"; }, "\"customer\""},
        {"customer without legal name and name",
         [](Json& d) {
             d["data"]["customer"].erase("legal_name");
             d["data"]["customer"].erase("name");
         },
         "\"name\""},
        {"customer name a number",
         [](Json& d) {
             d["data"]["customer"]["legal_name"] = "";
             d["data"]["customer"]["name"] = 5;
         },
         "\"name\""},
        {"no items", [](Json& d) { d["data"].erase("items"); }, "\"items\""},
        {"items an object", [](Json& d) { d["data"]["items"] = Json::object(); }, "\"items\""},
        {"an item a number", [](Json& d) { d["data"]["items"][1] = 5; }, "items[1]"},
        {"an item without title", [](Json& d) { d["data"]["items"][0].erase("title"); }, "\"title\""},
        {"hours a text", [](Json& d) { d["data"]["items"][0]["hours"] = "10"; }, "\"hours\""},
        {"no rate", [](Json& d) { d["data"]["items"][1].erase("rate"); }, "\"rate\""},
        {"amount null", [](Json& d) { d["data"]["items"][1]["amount"] = nullptr; }, "\"amount\""},
        {"urgency a text", [](Json& d) { d["data"]["items"][0]["urgency"] = "x2"; }, "\"urgency\""},
        {"period a list", [](Json& d) { d["data"]["period"] = Json::array(); }, "period"},
        {"period start a number", [](Json& d) { d["data"]["period"]["from"] = 1; }, "\"from\""},
        {"period end not a date", [](Json& d) { d["data"]["period"]["to"] = "soon"; }, "\"to\""},
        {"no total", [](Json& d) { d["data"].erase("total"); }, "\"total\""},
        {"total a text", [](Json& d) { d["data"]["total"] = "18750"; }, "\"total\""},
        {"words a number", [](Json& d) { d["data"]["total_words"] = 18750; }, "\"total_words\""},
        {"vat note a text", [](Json& d) { d["data"]["vat_note"] = "yes"; }, "\"vat_note\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json doc = sampleDocument();
        c.change(doc);
        bool gaveBytes = false;
        try {
            // Getting past the build means no exception was thrown, so the byte count is reported
            // and the case fails.
            const QByteArray bytes = buildPdf(doc);
            gaveBytes = true;
            ADD_FAILURE() << "built " << bytes.size() << " bytes";
        } catch (const std::exception& e) {
            // Matched as a substring, so the error may carry more context around the field's name.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(gaveBytes);
    }
}

TEST(DocumentPdfTest, OptionalFieldsMayBeAbsent)
{
    Json doc = sampleDocument();
    for (const char* key : {"format", "number", "period", "total_words", "vat_note"})
        dataOf(doc).erase(key);
    // Empty items, an empty executor and a customer with only a short name must still build.
    dataOf(doc)["items"] = Json::array();
    dataOf(doc)["executor"] = Json::object();
    dataOf(doc)["customer"] = Json{{"name", "Ромашка"}};
    const QString text = allText(buildPdf(doc));
    // No format reads as the international one; no number leaves the title's end empty.
    EXPECT_EQ(textLines(text).value(0), QStringLiteral("Certificate of services rendered No."));
    EXPECT_TRUE(text.contains(QStringLiteral("Description")));
    // The total comes from the total field rather than from summing the items, which are empty
    // here.
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 18,750.00 RUB")));
}

TEST(DocumentPdfTest, IssueDateKeepsItsDayThePeriodIsReadLocally)
{
    Json doc = sampleDocument();
    // A full timestamp with an offset; the title must still show the day as written, 31.03.2025.
    dataOf(doc)["issued_on"] = "2025-03-31T23:30:00+03:00";
    EXPECT_EQ(textLines(allText(buildPdf(doc))).value(0), QStringLiteral("Акт № 12 от 31.03.2025"));
}

TEST(DocumentPdfTest, UnreadableFontFailsWithoutBytes)
{
    test::TempDir dir;
    const QString notAFont = dir.file(QStringLiteral("not-a-font.ttf"));
    QFile file(notAFont);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no font");
    file.close();
    const QString bold = QStringLiteral(":/fonts/Manrope-700.ttf");
    // A missing file and a file that is not a font are each tried as the regular face and as the
    // bold face.
    for (const QString& regular : {dir.file(QStringLiteral("missing.ttf")), notAFont}) {
        SCOPED_TRACE(regular.toStdString());
        EXPECT_THROW(test::await(buildDocumentPdf(BillingDocument::fromJson(sampleDocument()), regular, bold)),
                     std::exception);
        EXPECT_THROW(test::await(buildDocumentPdf(BillingDocument::fromJson(sampleDocument()), bold, regular)),
                     std::exception);
    }
    // The bundled files themselves build.
    EXPECT_FALSE(test::await(buildDocumentPdf(BillingDocument::fromJson(sampleDocument()),
                                              QStringLiteral(":/fonts/Manrope-400.ttf"), bold))
                     .isEmpty());
}

// The decoded stream of the PDF object `number`; empty when it is not there.
QByteArray objectStream(const QByteArray& pdf, int number)
{
    // Object headers start a line, so the leading newline stops "11 0 obj" from matching a search
    // for object 1.
    const QByteArray head = "\n" + QByteArray::number(number) + " 0 obj";
    qsizetype at = pdf.indexOf(head);
    if (at < 0)
        return {};
    // The object's text runs from its header up to its endobj.
    const qsizetype end = pdf.indexOf("endobj", at);
    const QByteArray object = pdf.mid(at, end - at);
    qsizetype start = object.indexOf("stream");
    if (start < 0)
        return {};
    // 6 is the length of "stream". The keyword's line end, CRLF or LF, is skipped before the data
    // starts.
    start += 6;
    if (object.mid(start, 2) == "\r\n")
        start += 2;
    else if (object.at(start) == '\n')
        ++start;
    QByteArray data = object.mid(start, object.lastIndexOf("endstream") - start);
    // Only the dictionary before the data is searched for the filter name.
    if (!object.left(start).contains("/FlateDecode"))
        return data;
    // qUncompress wants the zlib stream behind its expected length, big-endian.
    QByteArray framed(4, '\0');
    // 16 << 20 is 16 MiB, passed as the expected decompressed size.
    const quint32 room = 16u << 20;
    for (int i = 0; i < 4; ++i)
        framed[i] = static_cast<char>((room >> (24 - 8 * i)) & 0xFF);
    return qUncompress(framed + data);
}

std::vector<QByteArray> hexCodes(const QByteArray& line)
{
    std::vector<QByteArray> out;
    // Captures the digits of each <...> hex string on a line, including an empty one.
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]*)>"));
    for (const auto& match : hex.globalMatch(QString::fromLatin1(line)))
        out.push_back(match.captured(1).toLatin1());
    return out;
}

QString unicodeOf(const QByteArray& hex)
{
    QString text;
    // Reads four hex digits per UTF-16 code unit, so <00410042> gives "AB". A trailing group
    // shorter than four digits is dropped.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16)));
    return text;
}

// Every ToUnicode map of the document: for each font, the text each of its glyph codes copies as.
std::vector<std::map<unsigned, QString>> toUnicodeMaps(const QByteArray& pdf)
{
    std::vector<std::map<unsigned, QString>> maps;
    // Matches each font's /ToUnicode reference. A CMap object shared by several fonts is parsed
    // only once, through seen.
    static const QRegularExpression reference(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    std::set<int> seen;
    for (const auto& match : reference.globalMatch(QString::fromLatin1(pdf))) {
        const int number = match.captured(1).toInt();
        if (!seen.insert(number).second)
            continue;
        const QByteArray cmap = objectStream(pdf, number);
        std::map<unsigned, QString> map;
        enum
        {
            none,
            chars,
            ranges
        } section = none;
        for (const QByteArray& raw : cmap.split('\n')) {
            const QByteArray line = raw.trimmed();
            // Section keywords follow a count on the same line, so the check uses endsWith.
            if (line.endsWith("beginbfchar"))
                section = chars;
            else if (line.endsWith("beginbfrange"))
                section = ranges;
            else if (line.startsWith("endbf"))
                section = none;
            else if (section == chars) {
                const auto codes = hexCodes(line);
                // A bfchar line maps one code to its text; for example, <0003> <0020> maps code 3
                // to a space.
                if (codes.size() == 2)
                    map[codes[0].toUInt(nullptr, 16)] = unicodeOf(codes[1]);
            } else if (section == ranges) {
                const auto codes = hexCodes(line);
                if (codes.size() < 3)
                    continue;
                const unsigned from = codes[0].toUInt(nullptr, 16);
                const unsigned to = codes[1].toUInt(nullptr, 16);
                // The array form lists one destination per code. The loop also stops when the
                // array runs out before the range does.
                if (line.contains('[')) {
                    for (unsigned c = from; c <= to && c - from + 2 < codes.size(); ++c)
                        map[c] = unicodeOf(codes[c - from + 2]);
                } else {
                    // Otherwise the codes run to consecutive characters from the third value; for
                    // example, <10> <12> <0041> gives A, B and C.
                    const unsigned first = codes[2].toUInt(nullptr, 16);
                    for (unsigned c = from; c <= to; ++c)
                        map[c] = QString(QChar(static_cast<char16_t>(first + (c - from))));
                }
            }
        }
        maps.push_back(std::move(map));
    }
    return maps;
}

TEST(DocumentPdfTest, SpacesCopyAsSpacesInEveryFont)
{
    // The app's own registration of the same family must not bring the unmended faces back.
    for (const bool appFonts : {false, true}) {
        SCOPED_TRACE(appFonts ? "with the app's fonts" : "alone");
        // The registration stays in force for the rest of the process, so only the second pass
        // runs with the app's fonts.
        if (appFonts)
            registerFonts();
        for (const char* format : {"ru", "intl"}) {
            SCOPED_TRACE(format);
            const QByteArray pdf = buildPdf(sampleDocument(format));
            const auto maps = toUnicodeMaps(pdf);
            ASSERT_EQ(maps.size(), 2u) << "one map for the regular and one for the bold face";
            for (const auto& map : maps) {
                ASSERT_FALSE(map.empty());
                int spaces = 0;
                for (const auto& [code, text] : map) {
                    EXPECT_FALSE(text.contains(QChar(u'\t'))) << "glyph code " << code << " copies as a tab";
                    EXPECT_FALSE(text.isEmpty()) << "glyph code " << code << " copies as nothing";
                    spaces += text == QStringLiteral(" ");
                }
                EXPECT_EQ(spaces, 1) << "the space glyph copies as U+0020";
            }
            // What a viewer extracts from the page holds the same spaces.
            const QString text = allText(pdf);
            // The viewer's extracted text must be free of tabs and must show a plain space between
            // the words of the title.
            EXPECT_FALSE(text.contains(QChar(u'\t')));
            EXPECT_TRUE(
                plainSpaces(text).contains(QString::fromUtf8(format == std::string("ru") ? "Акт № 12" : "No. 12")))
                << text.left(200).toStdString();
        }
    }
}

} // namespace document_pdf_test
} // namespace wb
