#include "ui/kit/error_text.h"

#include "data/api_exception.h"
#include "data/sqlite.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"

#include <QDebug>
#include <QException>
#include <QStringList>
#include <QTextDocument>

namespace wb {

namespace {

QString commonError(const QString& e)
{
    return L10nContext::instance().t(QStringLiteral("common.error"), {{QStringLiteral("e"), e}});
}

// The local database's failure by what the user can mend; SQLite's own words stay in the log.
QString databaseFailureKey(int code)
{
    // SQLite says a full disk so when the shared-memory file of its journal cannot grow.
    if (code == SQLITE_IOERR_SHMSIZE)
        return QStringLiteral("error.dbFull");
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

bool isMarkup(const QString& body)
{
    const QString start = body.left(512).trimmed();
    return start.startsWith(QLatin1Char('<')) && Qt::mightBeRichText(start);
}

QString certificateFaultText(CertificateFault fault)
{
    const L10nContext& l10n = L10nContext::instance();
    switch (fault) {
    case CertificateFault::unknownIssuer:
        return l10n.t(QStringLiteral("net.cert.unknownIssuer"));
    case CertificateFault::expired:
        return l10n.t(QStringLiteral("net.cert.expired"));
    case CertificateFault::notYetValid:
        return l10n.t(QStringLiteral("net.cert.notYetValid"));
    case CertificateFault::otherHost:
        return l10n.t(QStringLiteral("net.cert.otherHost"));
    case CertificateFault::revoked:
        return l10n.t(QStringLiteral("net.cert.revoked"));
    case CertificateFault::other:
        break;
    }
    return l10n.t(QStringLiteral("net.cert.other"));
}

} // namespace

std::optional<QString> serverProblemText(const ApiException& error)
{
    const L10nContext& l10n = L10nContext::instance();
    switch (error.refusal) {
    case ApiRefusal::untrustedCertificate: {
        QStringList reasons;
        for (const CertificateFault fault : error.certificateFaults)
            reasons.append(certificateFaultText(fault));
        if (reasons.isEmpty())
            reasons.append(certificateFaultText(CertificateFault::other));
        return l10n.t(QStringLiteral("net.untrustedCertificate"),
                      {{QStringLiteral("reasons"), reasons.join(QStringLiteral("; "))}});
    }
    case ApiRefusal::insecureAddress:
        return l10n.t(QStringLiteral("net.insecureAddress"), {{QStringLiteral("address"), error.address}});
    case ApiRefusal::redirected:
        if (error.address.isEmpty())
            return l10n.t(QStringLiteral("net.redirectedNowhere"));
        return l10n.t(QStringLiteral("net.redirected"), {{QStringLiteral("address"), error.address}});
    case ApiRefusal::none:
        break;
    }
    // A proxy's error page (nginx's "502 Bad Gateway") names the proxy, not the cause; the status says which
    // of the server's failures it was. The service's own error object says it in its own words.
    if (error.status >= 500 && !error.detail())
        return l10n.t(QStringLiteral("net.serverFailed"), {{QStringLiteral("status"), error.status}});
    if (error.status >= 400 && isMarkup(error.body))
        return l10n.t(QStringLiteral("net.errorPage"), {{QStringLiteral("status"), error.status}});
    return std::nullopt;
}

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
    if (const std::optional<QString> problem = serverProblemText(*api))
        return *problem;
    if (api->status == 0)
        return L10nContext::instance().t(QStringLiteral("account.offline"));
    if (const std::optional<QString> detail = api->detail())
        return commonError(*detail);
    if (api->body.trimmed().isEmpty())
        return L10nContext::instance().t(QStringLiteral("error.unexpected"));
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
