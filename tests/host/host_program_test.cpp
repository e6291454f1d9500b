#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wb {
namespace host_program_test {

// The program's environment: a throw-away home and data folder, a server address nobody listens on, and neither
// the user's session bus nor their keyring.
QProcessEnvironment programEnvironment(const test::TempDir& home, const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WORKBLOOM_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("WORKBLOOM_API_URL"), QStringLiteral("http://127.0.0.1:9/api"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// The real program, started the way a desktop session would start it, but in a throw-away home and against a
// server address nobody listens on.
TEST(HostProgram, startsStaysUpAndQuitsCleanlyOnSigterm)
{
    test::TempDir home;
    test::TempDir data;
    const QProcessEnvironment env = programEnvironment(home, data.path());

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

// One run of the real program and everything it has written to its console so far.
struct ProgramRun
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    void start(const QProcessEnvironment& env, const QStringList& arguments)
    {
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(WB_HOST_BINARY), arguments);
        ASSERT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
    }
    // Reads until the output holds `text` or the program has ended; the deadline only bounds a hang.
    bool waitFor(const char* text)
    {
        const QDeadlineTimer deadline(60000);
        while (!output.contains(text) && process->state() == QProcess::Running && !deadline.hasExpired()) {
            process->waitForReadyRead(100);
            output += process->readAll();
        }
        output += process->readAll();
        return output.contains(text);
    }
    bool waitForEnd()
    {
        const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(60000);
        output += process->readAll();
        return ended;
    }
    ~ProgramRun()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
};

TEST(HostProgram, aSecondStartOnTheSameDataFolderHandsItsRouteToTheFirstAndEnds)
{
    test::TempDir home;
    test::TempDir data;
    const QProcessEnvironment env = programEnvironment(home, data.path());

    ProgramRun first;
    first.start(env, {});
    ASSERT_TRUE(first.waitFor("idle time")) << first.output.toStdString();

    // The same folder under another spelling is the same folder.
    ProgramRun second;
    second.start(env, {QStringLiteral("--api-url"), QStringLiteral("http://127.0.0.1:9/other"),
                       QStringLiteral("/verify-email?token=abc")});
    QProcessEnvironment otherSpelling = env;
    otherSpelling.insert(QStringLiteral("WORKBLOOM_DATA_DIR"), data.path() + QStringLiteral("/./"));
    ProgramRun third;
    third.start(otherSpelling, {QStringLiteral("/reports")});

    for (ProgramRun* later : {&second, &third}) {
        ASSERT_TRUE(later->waitForEnd()) << later->output.toStdString();
        EXPECT_EQ(later->process->exitStatus(), QProcess::NormalExit) << later->output.toStdString();
        EXPECT_EQ(later->process->exitCode(), 0) << later->output.toStdString();
        EXPECT_FALSE(later->output.contains("idle time")) << "a later start never runs the application";
    }
    EXPECT_TRUE(first.waitFor("handed over the route /verify-email")) << first.output.toStdString();
    EXPECT_TRUE(first.waitFor("handed over the route /reports")) << first.output.toStdString();
    EXPECT_FALSE(first.output.contains("token=abc")) << "a one-time token stays out of the log";
    EXPECT_EQ(first.process->state(), QProcess::Running);

    first.process->terminate();
    ASSERT_TRUE(first.waitForEnd());
    EXPECT_EQ(first.process->exitCode(), 0) << first.output.toStdString();
}

TEST(HostProgram, theLockOfAKilledProgramIsTakenOver)
{
    test::TempDir home;
    test::TempDir data;
    const QProcessEnvironment env = programEnvironment(home, data.path());

    ProgramRun killed;
    killed.start(env, {});
    ASSERT_TRUE(killed.waitFor("idle time")) << killed.output.toStdString();
    killed.process->kill();
    ASSERT_TRUE(killed.waitForEnd());
    const QString lock = data.file(QStringLiteral("workbloom.lock"));
    ASSERT_TRUE(QFileInfo::exists(lock)) << "the killed program left its lock";
    EXPECT_EQ(QFileInfo(lock).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner)
        << "readable by its owner only";

    ProgramRun next;
    next.start(env, {});
    ASSERT_TRUE(next.waitFor("idle time")) << next.output.toStdString();
    EXPECT_EQ(next.process->state(), QProcess::Running) << next.output.toStdString();

    // It listens where the killed one did.
    ProgramRun later;
    later.start(env, {QStringLiteral("/archive")});
    ASSERT_TRUE(later.waitForEnd()) << later.output.toStdString();
    EXPECT_EQ(later.process->exitCode(), 0) << later.output.toStdString();
    EXPECT_TRUE(next.waitFor("handed over the route /archive")) << next.output.toStdString();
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
