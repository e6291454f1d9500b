#pragma once

#include "models/json.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace wb {

// Lays out one billing document the server issued (a `BillingDocument`; only its "data" is read) as an A4 PDF
// with both Manrope faces embedded. Fails, giving no bytes, when "data" lacks a required field or holds one of
// the wrong kind, or when a font cannot be read.
QCoro::Task<QByteArray> buildDocumentPdf(Json document);

} // namespace wb
