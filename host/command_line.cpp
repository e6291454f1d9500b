#include "command_line.h"

#include "wb_build_config.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace wb {

std::optional<int> answerInformationOptions(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform", "-reverse"): read as one option each, never as a run of
    // letters that could spell -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Workbloom, a time tracker for freelancers and small teams."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    // Read by the application library; listed here so the help names it.
    const QCommandLineOption apiUrl(
        QStringLiteral("api-url"),
        QStringLiteral("The server's API address, ending in /api (instead of WORKBLOOM_API_URL; by default %1).")
            .arg(QString::fromUtf8(WB_DEFAULT_API_URL)),
        QStringLiteral("url"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(apiUrl);
    parser.addPositionalArgument(QStringLiteral("route"),
                                 QStringLiteral("The screen to open first, for example /archive."),
                                 QStringLiteral("[route]"));
    // Options it does not know (Qt's, or a later version's) are no reason to refuse a start.
    (void)parser.parse(arguments);

    if (parser.isSet(help)) {
        // The help's first line names the program as it was started; that takes an application object.
        QCoreApplication application(argc, argv);
        QString text = parser.helpText();
        text += QStringLiteral("\nEnvironment:\n"
                               "  WORKBLOOM_API_URL   The server's API address, ending in /api.\n"
                               "  WORKBLOOM_DATA_DIR  The folder of the local database and preferences\n"
                               "                      (by default ~/.local/share/workbloom/workbloom).\n");
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(version)) {
        // The version the application library reports (main sets it before asking).
        const QString line = QCoreApplication::applicationName() + QLatin1Char(' ') +
                             QCoreApplication::applicationVersion() + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

} // namespace wb
