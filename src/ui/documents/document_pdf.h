#pragma once

#include "models/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace wb {

// Lays out one billing document the server issued (a `BillingDocument`; only its "data" is read) as an A4 PDF
// with both Manrope faces embedded. Fails, giving no bytes, when "data" lacks a required field or holds one of
// the wrong kind, or when a font cannot be read.
//
// The work runs on the calling (GUI) thread in slices, handing the event loop a turn between pages, so a
// document of hundreds of rows never freezes the window.
QCoro::Task<QByteArray> buildDocumentPdf(Json document);

// The same with the regular and the bold font file named; the one above passes the bundled Manrope files.
QCoro::Task<QByteArray> buildDocumentPdf(Json document, QString regularFontFile, QString boldFontFile);

} // namespace wb
