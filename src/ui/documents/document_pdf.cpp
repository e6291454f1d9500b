/*
 * Turns a billing document into PDF bytes. Its data is read and checked, the layout code cuts it
 * into bands and flows them onto pages, and each page's slices are painted through a QPainter onto
 * a QPdfWriter that writes into an in-memory buffer. Before every page after the first, the
 * coroutine gives the event loop a turn. When painting ends, finishPdf rewrites the page box to
 * A4's exact size and appends an incremental update carrying the title, author, creator, producer
 * and creation date.
 */
#include "ui/documents/document_pdf.h"

#include "models/errors.h"
#include "platform/async.h"
#include "ui/documents/document_layout.h"
#include "ui/documents/document_texts.h"
#include "ui/documents/pdf_fonts.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtDebug>

#include <coroutine>
#include <stdexcept>
#include <utility>

namespace wb {

namespace {

// Resource paths of the bundled faces that the one-argument overload passes on.
const QString kRegularFontFile = QStringLiteral(":/fonts/Manrope-400.ttf");
const QString kBoldFontFile = QStringLiteral(":/fonts/Manrope-700.ttf");

// Encodes a string as a PDF hex string in UTF-16BE behind its byte order mark. Each UTF-16 code
// unit becomes four upper-case hex digits, so "Ab" gives <FEFF00410062>, and a surrogate pair
// comes out as its two units in turn.
QByteArray pdfText(const QString& s)
{
    QByteArray out("<FEFF");
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// QPdfWriter writes page boxes in whole points and has no author entry. The box numbers are patched in place
// (same length, so the cross-reference offsets hold); the document information is replaced by an incremental
// update, the standard way to change an object of a finished PDF.
QByteArray finishPdf(QByteArray pdf, QSizeF writtenSize, const QString& title, const QString& author,
                     const QDateTime& created)
{
    // Prints both numbers with 'f' at the default six decimals, so the written box and the exact
    // box are compared as text; 595.28 gives 595.280000.
    auto box = [](qreal w, qreal h) -> QByteArray {
        return "/MediaBox [0 0 " + QByteArray::number(w, 'f') + ' ' + QByteArray::number(h, 'f') + ']';
    };
    const QByteArray written = box(writtenSize.width(), writtenSize.height());
    const QByteArray exact = box(billingpdf::kPageWidth, billingpdf::kPageHeight);
    // When the lengths differ, the bytes are left as written and the page box keeps its whole
    // points.
    if (written != exact && written.size() == exact.size())
        pdf.replace(written, exact);

    // Searching backwards from the last startxref finds the newest trailer in the file.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer", startxref);
    const QString tail = QString::fromLatin1(pdf.mid(trailer, pdf.size() - trailer));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression previous(QStringLiteral("startxref\\s+(\\d+)"));
    const auto infoMatch = info.match(tail);
    const auto rootMatch = root.match(tail);
    const auto sizeMatch = size.match(tail);
    const auto previousMatch = previous.match(tail);
    // If any piece is missing, the PDF is returned as it stands, page box patch included, and no
    // update is appended.
    if (startxref < 0 || trailer < 0 || !infoMatch.hasMatch() || !rootMatch.hasMatch() || !sizeMatch.hasMatch() ||
        !previousMatch.hasMatch()) {
        qWarning() << "billing document: unexpected PDF trailer; the author is not recorded";
        return pdf;
    }
    // The appended object must begin on a line of its own.
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    // Byte offset of the new Info object, needed for its cross-reference entry.
    const qsizetype objectAt = pdf.size();
    // The update redefines the very object the old trailer names as /Info, with the same number
    // and generation, so a reader takes this newest definition.
    const QByteArray objectId = infoMatch.captured(1).toLatin1() + ' ' + infoMatch.captured(2).toLatin1();
    // Every text is a hex string, so any character survives; the creation date is written in UTC
    // with a Z suffix.
    pdf += objectId + " obj\n<<\n/Title " + pdfText(title) + "\n/Author " + pdfText(author) + "\n/Creator " +
           pdfText(QStringLiteral("Workbloom")) + "\n/Producer " + pdfText(QStringLiteral("Qt " QT_VERSION_STR)) +
           "\n/CreationDate (D:" + created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    // A one-entry cross-reference subsection: the offset is padded to ten digits and the
    // generation to five, the fixed-width form each entry takes.
    pdf += "xref\n" + infoMatch.captured(1).toLatin1() + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           ' ' + infoMatch.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    // The new trailer keeps /Size and /Root, points /Info at the redefinition and /Prev at the
    // previous cross-reference section, and ends with startxref pointing at the new section.
    pdf += "trailer\n<<\n/Size " + sizeMatch.captured(1).toLatin1() + "\n/Root " + rootMatch.captured(1).toLatin1() +
           "\n/Info " + objectId + " R\n/Prev " + previousMatch.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document)
{
    return buildDocumentPdf(std::move(document), kRegularFontFile, kBoldFontFile);
}

QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document, QString regularFontFile, QString boldFontFile)
{
    // Everything is checked before the first byte: a malformed document or an unreadable font gives nothing.
    BillingDocument::DataReading reading = document.readData();
    if (!reading.data)
        throw TypeError(reading.fault.toStdString());
    // The data is moved out of the reading; from here on, doc is the only copy the layout sees.
    const BillingDocumentData doc = std::move(*reading.data);
    const billingpdf::DocumentFonts fonts(regularFontFile, boldFontFile);
    const QString title = billingpdf::titleLine(doc);
    const QString author = billingpdf::executorName(doc);

    // The writer fills bytes through buffer; both live in the coroutine frame, so they survive the
    // suspensions between pages.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one device unit is one point, which is what the layout's kPageWidth and
    // kPageHeight assume.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Workbloom"));
    // The page size the writer really uses, in points. finishPdf compares its box with A4's exact
    // one, and the translate below makes up the difference.
    const QSizeF writtenSize = writer.pageLayout().fullRectPoints().size();

    // The layout is made for the writer itself, so the text metrics match the device the bands are
    // painted on.
    const billingpdf::DocumentBands laidOut = billingpdf::layOutDocument(doc, fonts, &writer);
    const billingpdf::Pages pages = billingpdf::flow(laidOut.bands);

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("billing document: cannot start the PDF");
    painter.setRenderHint(QPainter::Antialiasing);
    // The writer's page is whole points high, the page box is patched to A4's exact height: the content moves by
    // the difference so the top margin stays 40.
    painter.translate(0, writtenSize.height() - billingpdf::kPageHeight);
    // Slices are painted in page order; each one draws the part of its band from `from` to `to` at
    // the height `top`.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            co_await NextTurn{};
            writer.newPage();
        }
        for (const billingpdf::Slice& slice : pages[i])
            slice.band->paint(painter, slice.top, slice.from, slice.to);
    }
    painter.end();
    buffer.close();
    // The finished bytes get their exact page box and their document information from finishPdf.
    co_return finishPdf(std::move(bytes), writtenSize, title, author, QDateTime::currentDateTimeUtc());
}

} // namespace wb
