#pragma once

#include <QString>
#include <QStringList>

namespace wb {

// The addresses this build talks to. The API base address is a build setting that a run may replace with
// WORKBLOOM_API_URL or "--api-url"; it then stays fixed for the run.
class AppConfig
{
public:
    // The server API base address, without a trailing slash. Precedence: "--api-url", then WORKBLOOM_API_URL,
    // then the build's default.
    static QString apiBaseUrl();
    // The service's web site: scheme, host and a non-default port of the API base address, no path.
    static QString webAppUrl();
    static QString webAppUrlOf(const QString& apiBase);

    static QString privacyPolicyUrl();
    static QString supportEmail();
    static QString productSiteUrl();

    // Takes "--api-url <url>" / "--api-url=<url>" out of the program's arguments (the first one being the
    // program itself) and returns the program followed by the arguments that are not options, in their order.
    static QStringList applyCommandLine(const QStringList& arguments);
    // The same list without applying anything: for the arguments a later start hands to the running program,
    // which keeps its own server.
    static QStringList withoutOptions(const QStringList& arguments);

    // Drops a command-line override again (tests).
    static void resetOverride();

    static QString normalizedBase(QString url);
};

} // namespace wb
