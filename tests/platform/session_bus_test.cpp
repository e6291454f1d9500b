/*
 * Checks sessionBusFoundWithoutLaunch against a table of bus addresses and runtime directories. A
 * usable address, or a listening socket named "bus" in the runtime directory, counts as found. A
 * plain file or folder of that name, an empty directory, a launching address and the address
 * meaning none do not. Each row runs under SCOPED_TRACE, so a failure names its case.
 */
#include "platform/session_bus.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <gtest/gtest.h>

using namespace wb;

namespace session_bus_test {

TEST(SessionBus, IsFoundOnlyWhereNoneHasToBeLaunched)
{
    test::TempDir withBus;
    QLocalServer bus;
    ASSERT_TRUE(bus.listen(withBus.path() + QStringLiteral("/bus")));
    test::TempDir withFile;
    {
        QFile plain(withFile.path() + QStringLiteral("/bus"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    test::TempDir withFolder;
    ASSERT_TRUE(QDir(withFolder.path()).mkdir(QStringLiteral("bus")));
    // Holds nothing, so it stands for a runtime directory without a bus. Passed with the abstract
    // address, it shows that the address alone decides that case.
    test::TempDir empty;

    const struct
    {
        const char* name;
        QByteArray address;
        QString runtimeDir;
        bool found;
    } cases[] = {
        {"an address", "unix:path=/run/user/1000/bus", QString(), true},
        {"an abstract address", "unix:abstract=/tmp/dbus-x,guid=1", empty.path(), true},
        {"the user's bus socket", QByteArray(), withBus.path(), true},
        {"a blank address and the socket", "  ", withBus.path(), true},
        {"nothing at all", QByteArray(), QString(), false},
        {"a runtime folder without a bus", QByteArray(), empty.path(), false},
        {"a plain file named bus", QByteArray(), withFile.path(), false},
        {"a folder named bus", QByteArray(), withFolder.path(), false},
        {"an address that launches a bus", "autolaunch:", withBus.path(), false},
        {"a launching address with options", "autolaunch:scope=x", QString(), false},
        {"the address that stands for none", "disabled:", withBus.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sessionBusFoundWithoutLaunch(c.address, c.runtimeDir), c.found);
    }
}

} // namespace session_bus_test
