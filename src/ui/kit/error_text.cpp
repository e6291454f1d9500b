#include "ui/kit/error_text.h"

#include "data/api_exception.h"
#include "data/sqlite.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"

#include <QDebug>
#include <QException>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace wb {

namespace {

QString commonError(const QString& e)
{
    return L10nContext::instance().t(QStringLiteral("common.error"), {{QStringLiteral("e"), e}});
}

// The local database's failure by what the user can mend; SQLite's own words stay in the log.
QString databaseFailureKey(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("error.dbFull");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("error.dbReadOnly");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("error.dbDamaged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("error.dbBusy");
    case SQLITE_CANTOPEN:
    // Only the opening fails without a code: no data folder, or none could be made.
    case SQLITE_OK:
        return QStringLiteral("error.dbOpen");
    default:
        return QStringLiteral("error.db");
    }
}

// What the user is told of a failure that is no answer of the server: the error's own sentence when it has one,
// else the kind of thing that went wrong.
QString failureSentence(const std::exception& error)
{
    const L10nContext& l10n = L10nContext::instance();
    if (const auto* told = dynamic_cast<const UserError*>(&error))
        return l10n.t(told->key());
    if (dynamic_cast<const TypeError*>(&error) || dynamic_cast<const FormatError*>(&error))
        return commonError(l10n.t(QStringLiteral("common.badAnswer")));
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return l10n.t(databaseFailureKey(db->code()));
    return l10n.t(QStringLiteral("error.unexpected"));
}

// The words of an error page a server or a proxy in front of it answered with: its text without the markup,
// shortened; the status when the page holds no text.
QString pageText(const ApiException& error)
{
    constexpr qsizetype kLimit = 300;
    QString text = QTextDocumentFragment::fromHtml(error.body.left(64 * 1024)).toPlainText().simplified();
    if (text.isEmpty())
        return QStringLiteral("HTTP %1").arg(error.status);
    if (text.size() > kLimit)
        text = text.left(kLimit - 1) + QChar(0x2026);
    return text;
}

bool isMarkup(const QString& body)
{
    const QString start = body.left(512).trimmed();
    return start.startsWith(QLatin1Char('<')) && Qt::mightBeRichText(start);
}

} // namespace

QString errorText(const std::exception& error)
{
    const auto* api = dynamic_cast<const ApiException*>(&error);
    if (!api) {
        // Qt hands over an error thrown on a worker thread wrapped; the sentence belongs to the error inside.
        if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error); wrapped && wrapped->exception())
            return errorText(wrapped->exception());
        // The user reads a sentence in the interface language; the details, in the program's words, go to the log.
        qWarning().noquote() << "Shown as a failure:" << exceptionText(error);
        return failureSentence(error);
    }
    if (api->status == 0)
        return L10nContext::instance().t(QStringLiteral("account.offline"));
    const std::optional<Json> json = api->json();
    if (json && json->is_object()) {
        const auto it = json->find("detail");
        if (it != json->end() && it->is_string())
            return commonError(QString::fromStdString(it->get<std::string>()));
    }
    if (api->body.trimmed().isEmpty())
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    if (isMarkup(api->body))
        return commonError(pageText(*api));
    return commonError(api->body);
}

QString errorText(std::exception_ptr error)
{
    if (!error)
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        qWarning().noquote() << "Shown as a failure:" << exceptionText(std::current_exception());
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
    }
}

} // namespace wb
