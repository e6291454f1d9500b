#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QPrinter;

namespace wb {

// Hands a finished PDF to the system's print dialog under a document name ("act-12.pdf") and completes when the
// user has printed, saved or cancelled. The application uses the system dialog; tests install their own.
class DocumentPrinter
{
public:
    virtual ~DocumentPrinter() = default;
    virtual QCoro::Task<> print(QString name, QByteArray pdf) = 0;

    // The printer in use: the one set last, else the system print dialog.
    static DocumentPrinter& current();
    // Installs a printer (null goes back to the system dialog); the caller keeps it alive while installed.
    static void setCurrent(DocumentPrinter* printer);
};

// The system printer. It lets the user pick a printer, then either saves the PDF unchanged (printing to a PDF
// file) or draws its pages onto the chosen printer. A file that cannot be written fails the print.
class SystemDocumentPrinter final : public DocumentPrinter
{
public:
    // Lets the user set up the printer (its name is already the document's); completes with false on cancel.
    using Chooser = std::function<QCoro::Task<bool>(QPrinter& printer)>;

    // Asks through the system print dialog, opened window-modal over the active window.
    SystemDocumentPrinter();
    explicit SystemDocumentPrinter(Chooser choose);

    QCoro::Task<> print(QString name, QByteArray pdf) override;

private:
    Chooser m_choose;
};

// The pages a printer's settings ask for, counted from 0, in order and each once: every page unless the range is
// a page range, else the pages of its ranges (counted from 1) that the document has. A range past the last page
// gives none.
std::vector<int> chosenPages(const QPrinter& printer, int pageCount);

// The same PDF showing only the given pages (counted from 0), in that order: its page tree is replaced by an
// incremental update, so every byte of the pages, their fonts and their text stays as built. Throws when the
// bytes are no PDF of the form Qt's writer gives.
QByteArray pdfWithPages(QByteArray pdf, const std::vector<int>& pages);

// Draws the PDF's pages (those of the printer's page range when it has one) onto the printer through poppler's
// QPainter backend, so text stays vector outlines; each page keeps its size unless it must shrink to fit the
// printable area, and is centred there. Gives the number of pages drawn; throws when the bytes are no PDF or
// the printer cannot start.
QCoro::Task<int> paintPdfPages(QByteArray pdf, QPrinter& printer);

} // namespace wb
