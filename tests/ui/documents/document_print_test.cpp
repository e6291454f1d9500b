/*
 * Tests the printing of built billing-document PDFs along two paths. SystemDocumentPrinter hands a
 * QPrinter to a dialog callback, and only when that callback returns true does it write the chosen
 * pages to the printer's output file. The tests expect that output to begin with the original
 * bytes. paintPdfPages instead draws the pages onto any QPrinter and returns how many it drew.
 * Helpers such as chosenPages and pdfWithPages are also checked alone, as is the
 * DocumentPrinter::current/setCurrent switch. Each coroutine is driven to completion with
 * test::await, and sample PDFs come from a per-item-count cache.
 */
#include "ui/documents/document_print.h"

#include "document_samples.h"
#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"
#include "ui/documents/document_pdf.h"
#include "models/errors.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace wb {
namespace document_print_test {

QByteArray samplePdf(int items)
{
    // Keyed by item count and never cleared, so each size is built once per test run however many
    // tests ask for it; building is awaited synchronously on first use.
    static std::map<int, QByteArray> built;
    auto it = built.find(items);
    if (it == built.end())
        it =
            built.emplace(items, test::await(buildDocumentPdf(BillingDocument::fromJson(test::sampleWithItems(items)))))
                .first;
    return it->second;
}

// Yields an empty array when the file cannot be opened, so a missing output file compares unequal
// to any non-empty PDF instead of failing here.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Counts the pixels a page rendering has inked.
int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).value() < 160;
    return n;
}

// For each pixel row of a page rendering, whether it holds any ink.
std::vector<bool> inkedRows(const QImage& image)
{
    std::vector<bool> rows(static_cast<std::size_t>(image.height()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() && !rows[static_cast<std::size_t>(y)]; ++x)
            rows[static_cast<std::size_t>(y)] = image.pixelColor(x, y).value() < 160;
    return rows;
}

TEST(DocumentPrintTest, PrintToFileWritesTheOriginalBytes)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("chosen.pdf"));
    const QByteArray pdf = samplePdf(2);
    QString docName;
    SystemDocumentPrinter printer([&](QPrinter& p) -> QCoro::Task<bool> {
        docName = p.docName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        co_return true;
    });
    test::await(printer.print(QStringLiteral("act-12.pdf"), pdf));
    EXPECT_EQ(docName, QStringLiteral("act-12.pdf"));
    EXPECT_EQ(fileBytes(path), pdf);
}

TEST(DocumentPrintTest, TheChosenPagesFollowThePrintersRange)
{
    struct Case
    {
        const char* what;
        QPrinter::PrintRange range;
        QString ranges; // as the dialog's page field reads them; empty for none
        int pageCount;
        std::vector<int> pages;
    };
    // The page counts are zero-based in the expectations: "3-4,1,4" over five pages names pages 3,
    // 4, 1 and 4 again, giving {0, 2, 3} sorted with the duplicate once; "2-9" over four pages is
    // clipped to {1, 2, 3}; a page range with no ranges falls back to every page.
    const Case cases[] = {
        {"every page", QPrinter::AllPages, {}, 3, {0, 1, 2}},
        {"every page, a range set but not chosen", QPrinter::AllPages, u"1-1"_qs, 3, {0, 1, 2}},
        {"the first of two", QPrinter::PageRange, u"1-1"_qs, 2, {0}},
        {"the second of two", QPrinter::PageRange, u"2"_qs, 2, {1}},
        {"a range past the end is cut", QPrinter::PageRange, u"2-9"_qs, 4, {1, 2, 3}},
        {"a range wholly past the end", QPrinter::PageRange, u"5-9"_qs, 2, {}},
        {"several ranges, each page once", QPrinter::PageRange, u"3-4,1,4"_qs, 5, {0, 2, 3}},
        {"a page range with no ranges", QPrinter::PageRange, {}, 2, {0, 1}},
        {"no pages", QPrinter::AllPages, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer;
        printer.setPageRanges(QPageRanges::fromString(c.ranges));
        printer.setPrintRange(c.range);
        // AllPages ignores any ranges stored on the printer, as the second case shows.
        EXPECT_EQ(chosenPages(printer, c.pageCount), c.pages);
    }
}

TEST(DocumentPrintTest, PrintToFileKeepsOnlyThePagesOfTheRangeWithTheirText)
{
    // Sixty items make the document run to at least three pages, which the assertion below
    // requires before any range is tried.
    const QByteArray pdf = samplePdf(60);
    const QStringList original = test::pageTexts(pdf);
    ASSERT_GE(original.size(), 3);
    struct Case
    {
        int from;
        int to;
    };
    // The last case asks for five pages more than exist, to check that the end of the range is
    // clipped rather than refused.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{2, 3}, Case{1, static_cast<int>(original.size()) + 5}}) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("chosen.pdf"));
        SystemDocumentPrinter printer([&](QPrinter& p) -> QCoro::Task<bool> {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(c.from, c.to);
            co_return true;
        });
        test::await(printer.print(QStringLiteral("act-12.pdf"), pdf));
        const QByteArray written = fileBytes(path);
        // The expected last page is clipped to the document length, e.g. with four pages and the
        // range 1 to 9, last is 4 and all four pages are expected.
        const int last = std::min(c.to, static_cast<int>(original.size()));
        // The range is one-based, so page from sits at index from - 1 of the original list.
        EXPECT_EQ(test::pageTexts(written), original.mid(c.from - 1, last - c.from + 1));
        // Nothing of the document was redrawn: the file begins with the bytes as built.
        EXPECT_TRUE(written.startsWith(pdf));
        // pdftotext reads it as well as poppler's library does.
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Waits up to 60 seconds for the external tool, which must be on the PATH.
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
        // pdftotext ends each page with a form feed, so counting them counts the pages it could
        // read.
        EXPECT_EQ(pdftotext.readAllStandardOutput().count('\f'), last - c.from + 1);
    }
}

TEST(DocumentPrintTest, ARangeOutsideTheDocumentPrintsNothingAndSaysSo)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("chosen.pdf"));
    SystemDocumentPrinter printer([&](QPrinter& p) -> QCoro::Task<bool> {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(7, 9);
        co_return true;
    });
    // Pages 7 to 9 do not exist in the two-item sample; the print must throw a UserError before
    // any output file is created.
    EXPECT_THROW(test::await(printer.print(QStringLiteral("act-12.pdf"), samplePdf(2))), UserError);
    EXPECT_FALSE(QFile::exists(path));

    // The painter path refuses the same out-of-document range with the same error type.
    QPrinter painted(QPrinter::HighResolution);
    painted.setOutputFormat(QPrinter::PdfFormat);
    painted.setOutputFileName(dir.file(QStringLiteral("painted.pdf")));
    painted.setPrintRange(QPrinter::PageRange);
    painted.setFromTo(7, 9);
    EXPECT_THROW(test::await(paintPdfPages(samplePdf(2), painted)), UserError);
}

TEST(DocumentPrintTest, BytesThatAreNoPdfOfTheWritersFormCannotBeCut)
{
    // Each input must fail: bytes that are no PDF, an empty page list, and page index 5 in a
    // document with fewer pages.
    EXPECT_THROW(pdfWithPages(QByteArray("not a pdf"), {0}), UserError);
    QByteArray pdf = samplePdf(2);
    EXPECT_THROW(pdfWithPages(pdf, {}), UserError);
    EXPECT_THROW(pdfWithPages(pdf, {5}), UserError);
}

TEST(DocumentPrintTest, CancelledDialogPrintsNothing)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("chosen.pdf"));
    SystemDocumentPrinter printer([&](QPrinter& p) -> QCoro::Task<bool> {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        // Returning false is how the callback reports a cancelled dialog.
        co_return false;
    });
    test::await(printer.print(QStringLiteral("act-12.pdf"), samplePdf(2)));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DocumentPrintTest, UnwritableFileFailsThePrint)
{
    test::TempDir dir;
    SystemDocumentPrinter printer([&](QPrinter& p) -> QCoro::Task<bool> {
        p.setOutputFormat(QPrinter::PdfFormat);
        // The folder is never created, so writing the file fails; only some std::exception is
        // required.
        p.setOutputFileName(dir.file(QStringLiteral("no-such-folder/act.pdf")));
        co_return true;
    });
    EXPECT_THROW(test::await(printer.print(QStringLiteral("act-12.pdf"), samplePdf(2))), std::exception);
}

TEST(DocumentPrintTest, PainterPathDrawsEveryPageAsVectors)
{
    const QByteArray pdf = samplePdf(60);
    const auto source = test::loadPdf(pdf);
    ASSERT_GE(source->numPages(), 2);

    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The whole sheet printable: the pages land at their own size and place.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // The return value is the number of pages painted, expected to equal the source's page count.
    EXPECT_EQ(test::await(paintPdfPages(pdf, printer)), source->numPages());

    const auto printed = test::loadPdf(fileBytes(path));
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->numPages(), source->numPages());
    for (int i = 0; i < printed->numPages(); ++i) {
        SCOPED_TRACE(i);
        // Both documents are rendered at the same 36 dpi, so equal page sizes give equal image
        // sizes, which is asserted next.
        const QImage original = source->page(i)->renderToImage(36, 36);
        const QImage copy = printed->page(i)->renderToImage(36, 36);
        ASSERT_EQ(copy.size(), original.size());
        // The same lines of ink at the same heights; anti-aliasing differs between the two renderers.
        const std::vector<bool> rows = inkedRows(original);
        const std::vector<bool> copied = inkedRows(copy);
        int mismatched = 0;
        for (std::size_t y = 0; y < rows.size(); ++y)
            mismatched += rows[y] != copied[y];
        // More than 20 inked rows shows the source page is not blank, so the row comparison means
        // something.
        EXPECT_GT(std::count(rows.begin(), rows.end(), true), 20);
        // At most one row in twenty may differ, e.g. an A4 page about 421 rows high at 36 dpi
        // allows 21 mismatched rows.
        EXPECT_LE(mismatched, static_cast<int>(rows.size()) / 20);
        const int ink = inkedPixels(original);
        // The copy must carry more than half the source's ink, so missing text would fail here.
        EXPECT_GT(inkedPixels(copy), ink / 2);
        // Outlines come out a little heavier than the font renderer's glyphs at this coarse resolution.
        EXPECT_LT(inkedPixels(copy), ink * 3);
    }
    // Vectors keep the file small; a page image at printer resolution would take megabytes.
    EXPECT_LT(fileBytes(path).size(), 2 * 1024 * 1024);
}

TEST(DocumentPrintTest, PainterPathHonoursThePageRange)
{
    const QByteArray pdf = samplePdf(60);
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    // Pages 2 to 9 are asked for; expecting pages - 1 assumes the document has at most nine pages,
    // so the range runs to its end.
    printer.setFromTo(2, 9);
    const int pages = test::loadPdf(pdf)->numPages();
    EXPECT_EQ(test::await(paintPdfPages(pdf, printer)), pages - 1);
    EXPECT_EQ(test::loadPdf(fileBytes(path))->numPages(), pages - 1);
}

TEST(DocumentPrintTest, PainterPathRefusesBytesThatAreNoPdf)
{
    test::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
    // Unlike the cutting path, any std::exception is accepted here.
    EXPECT_THROW(test::await(paintPdfPages(QByteArrayLiteral("not a pdf"), printer)), std::exception);
}

TEST(DocumentPrintTest, SystemDialogOpensWithoutBlockingAndCancels)
{
    // Built without a callback, so a real QPrintDialog is shown.
    SystemDocumentPrinter printer;
    bool finished = false;
    // The coroutine outlives the lambda object, so what it uses comes as parameters, not as captures.
    auto printing = [](SystemDocumentPrinter& printer, bool& finished) -> QCoro::Task<> {
        co_await printer.print(QStringLiteral("invoice-7.pdf"), samplePdf(2));
        finished = true;
    }(printer, finished);
    QPointer<QPrintDialog> dialog;
    // Polls the top-level widgets until a visible print dialog appears; the QPointer turns null on
    // its own once that dialog is destroyed.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible())
                dialog = d;
        }
        return !dialog.isNull();
    }));
    EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("invoice-7.pdf"));
    // The print call is still suspended while the dialog is open, which shows the dialog did not
    // block the event loop.
    EXPECT_FALSE(finished);
    // Rejecting the dialog acts as the user cancelling, after which the print coroutine must
    // finish.
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    ASSERT_TRUE(test::waitUntil([&] {
        // Flushes pending deleteLater deletions, so the dialog is shown to be destroyed after the
        // print ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }));
}

TEST(DocumentPrintTest, CurrentPrinterIsTheInstalledOneElseTheSystemOne)
{
    // With nothing installed, current() returns a SystemDocumentPrinter.
    DocumentPrinter& system = DocumentPrinter::current();
    EXPECT_NE(dynamic_cast<SystemDocumentPrinter*>(&system), nullptr);
    SystemDocumentPrinter mine([](QPrinter&) -> QCoro::Task<bool> { co_return false; });
    DocumentPrinter::setCurrent(&mine);
    EXPECT_EQ(&DocumentPrinter::current(), &mine);
    // Installing null restores the same default instance, checked by address.
    DocumentPrinter::setCurrent(nullptr);
    EXPECT_EQ(&DocumentPrinter::current(), &system);
}

} // namespace document_print_test
} // namespace wb
