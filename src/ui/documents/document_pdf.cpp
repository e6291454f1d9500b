#include "ui/documents/document_pdf.h"

#include <stdexcept>

namespace wb {

QCoro::Task<QByteArray> buildDocumentPdf(Json document)
{
    (void)document;
    throw std::runtime_error("not built yet");
    co_return QByteArray();
}

} // namespace wb
