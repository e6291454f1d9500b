#pragma once

#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace wb::test {

// The fixture of the stand-ins that bill finished work: the owner's work is made in the real store over a
// temporary database and pushed by the real engine to a sync server (token "tok") on loopback, in UTC, while the
// fake clock stands still unless the test moves it. A suite adds the stand-in it checks on top of `http` and
// `sync`.
class PushedWorkTest : public ::testing::Test
{
protected:
    PushedWorkTest() { api.setToken(QStringLiteral("tok")); }
    ~PushedWorkTest() override { engine.dispose(); }

    // The task as the local database holds it now.
    Task local(const QString& uuid)
    {
        for (Task& t : await(db.allTasks()))
            if (t.uuid == uuid)
                return t;
        ADD_FAILURE() << "no local task " << uuid.toStdString();
        return {};
    }
    // A client pushed to the server, with the server id it was given.
    Employer client(const char* name, double rate, const char* color = "#112233")
    {
        const Employer made = await(store.createEmployer(QString::fromUtf8(name), rate, QString::fromUtf8(color)));
        await(engine.push());
        for (Employer& e : await(db.allEmployers()))
            if (e.uuid == made.uuid && e.id)
                return e;
        ADD_FAILURE() << "the client has no server id";
        return made;
    }
    // A project of the client, pushed to the server.
    Project project(const Employer& owner, const char* name, const char* code, const char* color = "#445566")
    {
        const Project made = await(store.createProject(QString::fromUtf8(name), QString::fromUtf8(color), owner.uuid,
                                                       QString::fromUtf8(code)));
        await(engine.push());
        return made;
    }
    // Times the task in stretches of the given seconds one minute apart, starting now; nothing is pushed.
    Task timeStretches(Task t, std::initializer_list<int> stretches)
    {
        for (int seconds : stretches) {
            t = await(store.startTimer(t));
            clock.advanceSeconds(seconds);
            t = await(store.stopTimer(t));
            clock.advanceSeconds(60);
        }
        return t;
    }

    ScopedTimeZone zone{"UTC0"};
    FakeClock clock;
    FakeService http;
    FakeSyncService sync{http};
    FakeTimerSource timers;
    TempDir dir;
    AppDb db{[this] { return dir.path(); }};
    Store store{db};
    Api api{http.baseUrl()};
    SyncEngine engine{api, db, store, timers};
};

} // namespace wb::test
