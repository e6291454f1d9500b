#include "ui/documents/document_print.h"

namespace wb {

namespace {

class SystemPrinter final : public DocumentPrinter
{
public:
    QCoro::Task<> print(QString name, QByteArray pdf) override
    {
        (void)name;
        (void)pdf;
        co_return;
    }
};

DocumentPrinter* g_printer = nullptr;

} // namespace

DocumentPrinter& DocumentPrinter::current()
{
    static SystemPrinter system;
    return g_printer ? *g_printer : system;
}

void DocumentPrinter::setCurrent(DocumentPrinter* printer)
{
    g_printer = printer;
}

} // namespace wb
