#pragma once

#include "models/documents.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace wb {

// Lays out one billing document the server issued (only its data is read) as an A4 PDF with both Manrope faces
// embedded. Fails, giving no bytes, when its data could not be read (a required field lacking or of the wrong
// kind: the document's dataFault), or when a font cannot be read.
//
// The work runs on the calling (GUI) thread in slices, handing the event loop a turn between pages, so a
// document of hundreds of rows never freezes the window.
QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document);

// The same with the regular and the bold font file named; the one above passes the bundled Manrope files.
QCoro::Task<QByteArray> buildDocumentPdf(BillingDocument document, QString regularFontFile, QString boldFontFile);

} // namespace wb
