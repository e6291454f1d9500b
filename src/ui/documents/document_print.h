#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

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

} // namespace wb
