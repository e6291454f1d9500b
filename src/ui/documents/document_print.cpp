#include "ui/documents/document_print.h"

#include "models/errors.h"
#include "platform/async.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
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
    explicit DialogAnswer(QPrintDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto state = m_state;
        auto answer = [state, waiter](int result) {
            if (state->result)
                return;
            state->result = result;
            waiter.resume();
        };
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, answer);
        QObject::connect(m_dialog, &QObject::destroyed, [answer] { answer(QDialog::Rejected); });
        m_dialog->open();
    }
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
    auto* dialog = new QPrintDialog(&printer, QApplication::activeWindow());
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    QPointer<QPrintDialog> guard(dialog);
    const bool accepted = co_await DialogAnswer(dialog);
    // The answer arrives inside the dialog's own signal; it is deleted once that has returned.
    if (guard)
        guard->deleteLater();
    co_return accepted;
}

SystemDocumentPrinter& systemPrinter()
{
    static SystemDocumentPrinter printer;
    return printer;
}

DocumentPrinter* g_printer = nullptr;

} // namespace

SystemDocumentPrinter::SystemDocumentPrinter() : m_choose(askPrintDialog) {}

SystemDocumentPrinter::SystemDocumentPrinter(Chooser choose) : m_choose(std::move(choose)) {}

QCoro::Task<> SystemDocumentPrinter::print(QString name, QByteArray pdf)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(name);
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (!co_await m_choose(*printer))
        co_return;
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        // Printing to a PDF file keeps the document exactly as built, fonts and text included.
        const QString path = printer->outputFileName();
        if (path.isEmpty())
            throw UserError(QStringLiteral("error.saveFile"), "no file chosen to print to");
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw UserError(QStringLiteral("error.saveFile"),
                            "cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        co_return;
    }
    co_await paintPdfPages(std::move(pdf), *printer);
}

QCoro::Task<int> paintPdfPages(QByteArray pdf, QPrinter& printer)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked())
        throw UserError(QStringLiteral("error.print"), "the document to print is no readable PDF");
    document->setRenderBackend(Poppler::Document::QPainterBackend);
    int first = 0;
    int last = document->numPages() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, std::max(printer.toPage(), printer.fromPage()) - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw UserError(QStringLiteral("error.print"), "the printer cannot start");
    const qreal resolution = printer.resolution();
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    int drawn = 0;
    for (int i = first; i <= last; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        if (drawn > 0) {
            co_await NextTurn{};
            printer.newPage();
        }
        const QSizeF size = page->pageSizeF() * resolution / 72.0;
        const qreal scale =
            size.isEmpty() ? 1.0 : std::min({1.0, area.width() / size.width(), area.height() / size.height()});
        painter.save();
        painter.translate(area.left() + (area.width() - size.width() * scale) / 2,
                          area.top() + (area.height() - size.height() * scale) / 2);
        painter.scale(scale, scale);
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
