#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <vector>

namespace wb {
namespace host_program_test {

// The real program, started the way a desktop session would start it, but in a throw-away home and against a
// server address nobody listens on.
TEST(HostProgram, startsStaysUpAndQuitsCleanlyOnSigterm)
{
    test::TempDir home;
    test::TempDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WORKBLOOM_DATA_DIR"), data.path());
    env.insert(QStringLiteral("WORKBLOOM_API_URL"), QStringLiteral("http://127.0.0.1:9/api"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // Neither the user's session bus nor their keyring.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(WB_HOST_BINARY), {QStringLiteral("/")});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

    // Start-up has reached the event loop once the host says where its idle time comes from (or that nothing
    // answers): its own handler of SIGTERM is in place by then. A fixed wait would be too short for a slow machine
    // and send the signal while the default action still ends the program. The deadline only bounds a hang.
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!output.contains("idle time") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(100);
        output += program.readAll();
    }
    ASSERT_TRUE(output.contains("idle time")) << output.toStdString();
    // Still running: start-up went through without a crash or an early exit.
    ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    output += program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
}

// A question about the program is answered on standard output and the program ends, as a command-line program
// does: no window, so no display is needed (none is given here, not even the offscreen one).
TEST(HostProgram, answersHelpAndVersionOnTheTerminalWithoutADisplay)
{
    struct Case
    {
        QStringList arguments;
        QByteArray expected;
    };
    const QByteArray version = QByteArrayLiteral("workbloom " WB_EXPECTED_VERSION "\n");
    const std::vector<Case> cases = {
        {{QStringLiteral("--help")}, QByteArrayLiteral("--api-url <url>")},
        {{QStringLiteral("-h")}, QByteArrayLiteral("[route]")},
        {{QStringLiteral("/archive"), QStringLiteral("--help")}, QByteArrayLiteral("WORKBLOOM_DATA_DIR")},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("-v")}, version},
        {{QStringLiteral("--api-url"), QStringLiteral("http://127.0.0.1:9/api"), QStringLiteral("--version")}, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        test::TempDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(WB_HOST_BINARY), c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        if (c.expected == version)
            EXPECT_EQ(out, version);
        else
            EXPECT_TRUE(out.contains(c.expected)) << out.toStdString();
    }
}

} // namespace host_program_test
} // namespace wb
