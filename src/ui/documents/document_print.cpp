/*
 * Prints a finished PDF. SystemDocumentPrinter::print sets up a high-resolution A4 QPrinter and
 * lets a chooser configure it; by default the chooser is the system print dialog, awaited without
 * a nested event loop. For PDF output it writes the bytes to the chosen file, first cut down by
 * pdfWithPages when a page range keeps fewer pages. For any other output, paintPdfPages renders
 * the chosen pages onto the printer through poppler. Both paths use chosenPages to turn the
 * printer's range into sorted zero-based indexes. DocumentPrinter::current returns the printer
 * installed with setCurrent, or a function-local SystemDocumentPrinter when none is installed.
 */
#include "ui/documents/document_print.h"

#include "models/errors.h"
#include "platform/async.h"

#include <QApplication>
#include <QPageRanges>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>
#include <QSaveFile>

#include <poppler-qt6.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>

namespace wb {

namespace {

// Waits for the print dialog's answer without a nested event loop; a dialog destroyed unanswered (its window
// closed) counts as cancelled.
class DialogAnswer
{
public:
    // The dialog is held through a QPointer. If it is already gone, await_ready is true and the
    // coroutine goes on at once with no result, which reads as rejected.
    explicit DialogAnswer(QPrintDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // The lambda holds its own copy of the shared state, so it can record the answer after
        // this awaiter is gone. Only the first answer resumes the waiter; the destroyed signal
        // that follows a finished one finds a result already set and returns.
        auto state = m_state;
        auto answer = [state, waiter](int result) {
            if (state->result)
                return;
            state->result = result;
            waiter.resume();
        };
        // finished uses the dialog as its context and so ends with the dialog. destroyed has no
        // context object, so it still fires while the dialog is being deleted.
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, answer);
        QObject::connect(m_dialog, &QObject::destroyed, [answer] { answer(QDialog::Rejected); });
        // open() shows the dialog window-modal and returns at once; the coroutine stays suspended
        // until one of the two handlers resumes it.
        m_dialog->open();
    }
    // A missing result counts as rejected; only Accepted gives true.
    bool await_resume() const { return m_state->result.value_or(QDialog::Rejected) == QDialog::Accepted; }

private:
    struct State
    {
        std::optional<int> result;
    };
    QPointer<QPrintDialog> m_dialog;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

QCoro::Task<bool> askPrintDialog(QPrinter& printer)
{
    // When there is an active window, the dialog is its child, so closing that window destroys the
    // dialog and the wait ends as a cancel.
    auto* dialog = new QPrintDialog(&printer, QApplication::activeWindow());
    // Only print to file and page ranges are offered besides all pages, since selection and
    // current page are turned off.
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The guard notices if the dialog is destroyed during the wait, so deleteLater is only called
    // on a dialog that still exists.
    QPointer<QPrintDialog> guard(dialog);
    const bool accepted = co_await DialogAnswer(dialog);
    // The answer arrives inside the dialog's own signal; it is deleted once that has returned.
    if (guard)
        guard->deleteLater();
    co_return accepted;
}

// Made on first use and kept for the rest of the program.
SystemDocumentPrinter& systemPrinter()
{
    static SystemDocumentPrinter printer;
    return printer;
}

// Set by setCurrent; while it is null, current() gives the system printer.
DocumentPrinter* g_printer = nullptr;

} // namespace

SystemDocumentPrinter::SystemDocumentPrinter() : m_choose(askPrintDialog) {}

SystemDocumentPrinter::SystemDocumentPrinter(Chooser choose) : m_choose(std::move(choose)) {}

QCoro::Task<> SystemDocumentPrinter::print(QString name, QByteArray pdf)
{
    // HighResolution gives the printer its own device resolution, to which paintPdfPages scales
    // each page.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(name);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // A false answer from the chooser ends the print with nothing done.
    if (!co_await m_choose(*printer))
        co_return;
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        // Printing to a PDF file keeps the document exactly as built, fonts and text included; a page range
        // leaves out the other pages.
        const QString path = printer->outputFileName();
        if (path.isEmpty())
            throw UserError(QStringLiteral("error.saveFile"), "no file chosen to print to");
        // Only a page range makes poppler parse the PDF here. Its page count bounds the ranges,
        // and when the ranges keep every page, the bytes are saved untouched.
        if (printer->printRange() == QPrinter::PageRange) {
            const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
            if (!document || document->isLocked())
                throw UserError(QStringLiteral("error.print"), "the document to print is no readable PDF");
            const int count = document->numPages();
            const std::vector<int> pages = chosenPages(*printer, count);
            if (static_cast<int>(pages.size()) != count)
                pdf = pdfWithPages(std::move(pdf), pages);
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw UserError(QStringLiteral("error.saveFile"),
                            "cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        co_return;
    }
    // Any other output format gets the chosen pages drawn onto the printer.
    co_await paintPdfPages(std::move(pdf), *printer);
}

// Example for a 4-page document with the ranges 5–3 and 2: the first range is turned round and
// clipped to 3..4, giving indexes 2 and 3; the second adds 1; sorting gives 1, 2, 3.
std::vector<int> chosenPages(const QPrinter& printer, int pageCount)
{
    std::vector<int> pages;
    if (printer.printRange() != QPrinter::PageRange || printer.pageRanges().isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            pages.push_back(i);
        return pages;
    }
    // taken marks the pages already listed, so overlapping ranges add each page only once. With a
    // count of 0 or less every clipped range is empty, so the table is never read.
    std::vector<bool> taken(static_cast<std::size_t>(std::max(0, pageCount)), false);
    for (const QPageRanges::Range& range : printer.pageRanges().toRangeList()) {
        const int from = std::max(1, std::min(range.from, range.to));
        const int to = std::min(pageCount, std::max(range.from, range.to));
        for (int page = from; page <= to; ++page) {
            if (!taken[static_cast<std::size_t>(page - 1)]) {
                taken[static_cast<std::size_t>(page - 1)] = true;
                pages.push_back(page - 1);
            }
        }
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Reads the trailer, follows /Root to the page tree, then appends a new version of that tree that
// lists only the kept pages.
QByteArray pdfWithPages(QByteArray pdf, const std::vector<int>& pages)
{
    const auto unreadable = [](const char* what) {
        return UserError(QStringLiteral("error.print"), std::string("the document to print: ") + what);
    };
    if (pages.empty())
        throw UserError(QStringLiteral("error.print"), "the chosen pages are not in the document");
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // lastIndexOf from -1 would search from the end, so a missing startxref is turned straight
    // into a missing trailer.
    const qsizetype trailer = startxref < 0 ? -1 : pdf.lastIndexOf("trailer", startxref);
    if (trailer < 0)
        throw unreadable("no trailer");
    const QString tail = QString::fromLatin1(pdf.mid(trailer));
    static const QRegularExpression rootRef(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    // /Info is optional; it is carried into the new trailer only when the old trailer names it.
    static const QRegularExpression infoRef(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression sizeOf(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression previous(QStringLiteral("startxref\\s+(\\d+)"));
    const auto root = rootRef.match(tail);
    const auto info = infoRef.match(tail);
    const auto size = sizeOf.match(tail);
    const auto prev = previous.match(tail);
    if (!root.hasMatch() || !size.hasMatch() || !prev.hasMatch())
        throw unreadable("an unexpected trailer");

    // The newest definition of an object: an incremental update appends later ones.
    const QString text = QString::fromLatin1(pdf);
    // Finds the last "N G obj" header in the whole file and returns the text between it and the
    // next endobj, so an object redefined by a later update is read in its newest form. The
    // lookbehind keeps 12 from matching inside 112. An object that is not found, or has no endobj,
    // gives an empty string.
    const auto objectText = [&text](const QString& number, const QString& generation) -> QString {
        const QRegularExpression head(QStringLiteral("(?<![0-9])%1\\s+%2\\s+obj\\b").arg(number, generation));
        qsizetype at = -1;
        for (auto it = head.globalMatch(text); it.hasNext();)
            at = it.next().capturedEnd();
        if (at < 0)
            return {};
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), at);
        return end < 0 ? QString() : text.mid(at, end - at);
    };
    static const QRegularExpression pagesRef(QStringLiteral("/Pages\\s+(\\d+)\\s+(\\d+)\\s+R"));
    // Root object, then its /Pages reference, then the page tree object itself.
    const auto tree = pagesRef.match(objectText(root.captured(1), root.captured(2)));
    if (!tree.hasMatch())
        throw unreadable("no page tree");
    const QString treeText = objectText(tree.captured(1), tree.captured(2));
    static const QRegularExpression kidsList(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression countOf(QStringLiteral("/Count\\s+\\d+"));
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+(\\d+)\\s+R"));
    // The tree must list its kids in one bracketed array and carry a /Count, because both are
    // rewritten below.
    const auto kids = kidsList.match(treeText);
    if (!kids.hasMatch() || !countOf.match(treeText).hasMatch())
        throw unreadable("an unexpected page tree");
    QStringList refs;
    // Each kid is kept as its "N G R" text in the tree's order, so index i names page i.
    for (auto it = ref.globalMatch(kids.captured(1)); it.hasNext();)
        refs << it.next().captured(0);
    QStringList kept;
    // Pages are taken in the order given, so the list from chosenPages keeps them ascending; an
    // index past the last kid throws.
    for (const int page : pages) {
        if (page < 0 || page >= refs.size())
            throw unreadable("a page it does not have");
        kept << refs[page];
    }
    // A flat tree, as Qt's writer makes it: the kids are the pages themselves.
    static const QRegularExpression pageType(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    for (const QString& kid : kept) {
        const auto parts = ref.match(kid);
        if (!pageType.match(objectText(parts.captured(1), parts.captured(2))).hasMatch())
            throw unreadable("a nested page tree");
    }
    // Only the kids array and the count change; every other entry of the tree object stays as
    // written.
    QString replaced = treeText;
    replaced.replace(kids.capturedStart(), kids.capturedLength(), QStringLiteral("/Kids [") + kept.join(u' ') + u']');
    replaced.replace(countOf, QStringLiteral("/Count %1").arg(kept.size()));

    if (!pdf.endsWith('\n'))
        pdf += '\n';
    const qsizetype objectAt = pdf.size();
    const QByteArray id = tree.captured(1).toLatin1() + ' ' + tree.captured(2).toLatin1();
    // The tree is appended under its own number and generation, so this becomes its newest
    // definition. Pages left out stay in the file but are no longer reachable from the tree.
    pdf += id + " obj" + replaced.toLatin1() + "endobj\n";
    const qsizetype xrefAt = pdf.size();
    // Single-entry cross-reference subsection for the new tree, in the same fixed-width form
    // finishPdf uses.
    pdf += "xref\n" + tree.captured(1).toLatin1() + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           ' ' + tree.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    // The new trailer keeps /Size and /Root, /Info when there was one, and links to the previous
    // section through /Prev.
    pdf += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1() + ' ' +
           root.captured(2).toLatin1() + " R\n";
    if (info.hasMatch())
        pdf += "/Info " + info.captured(1).toLatin1() + '\n';
    pdf += "/Prev " + prev.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

QCoro::Task<int> paintPdfPages(QByteArray pdf, QPrinter& printer)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked())
        throw UserError(QStringLiteral("error.print"), "the document to print is no readable PDF");
    // Poppler's QPainter backend draws each page onto the given painter rather than into an image.
    document->setRenderBackend(Poppler::Document::QPainterBackend);
    const std::vector<int> pages = chosenPages(printer, document->numPages());
    if (pages.empty())
        throw UserError(QStringLiteral("error.print"), "the chosen pages are not in the document");
    QPainter painter;
    if (!painter.begin(&printer))
        throw UserError(QStringLiteral("error.print"), "the printer cannot start");
    const qreal resolution = printer.resolution();
    // The printable area in device pixels, measured from the painter's origin.
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int drawn = 0;
    for (const int i : pages) {
        // A page that poppler cannot give is skipped and not counted.
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        // The event loop gets a turn before each page after the first one drawn, and only then
        // does a new page begin, so the print never starts or ends with a blank page.
        if (drawn > 0) {
            co_await NextTurn{};
            printer.newPage();
        }
        // Page size in points turned into device pixels: an A4 page at 600 dpi becomes about 4961
        // × 7016.
        const QSizeF size = page->pageSizeF() * resolution / 72.0;
        // The scale never exceeds 1: a page is only ever shrunk, by the tighter of the two ratios,
        // and an empty size is drawn unscaled.
        const qreal scale =
            size.isEmpty() ? 1.0 : std::min({1.0, area.width() / size.width(), area.height() / size.height()});
        painter.save();
        // The offset centres the scaled page in the printable area.
        painter.translate(area.left() + (area.width() - size.width() * scale) / 2,
                          area.top() + (area.height() - size.height() * scale) / 2);
        painter.scale(scale, scale);
        // Rendered at the printer's own resolution, so the output matches the size computed above;
        // restore then drops this page's transform before the next.
        page->renderToPainter(&painter, resolution, resolution);
        painter.restore();
        ++drawn;
    }
    painter.end();
    co_return drawn;
}

DocumentPrinter& DocumentPrinter::current()
{
    return g_printer ? *g_printer : systemPrinter();
}

void DocumentPrinter::setCurrent(DocumentPrinter* printer)
{
    g_printer = printer;
}

} // namespace wb
