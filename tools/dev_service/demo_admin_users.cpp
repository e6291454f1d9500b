/*
 * Fills a fake administration users service with two fixed accounts and 120 generated ones. Every
 * field of a generated user comes from its loop index by modular arithmetic, so the list is the
 * same on each run, except for creation times, which count back from the current clock.
 */
#include "demo_admin_users.h"

#include "models/clock.h"
#include "models/instant.h"
#include "support/fake_admin_users_service.h"

#include <array>
#include <string>

namespace wb::test {

void addDemoAdminUsers(FakeAdminUsersService& users)
{
    // Guest's creation time is the moment of seeding, making it the newest account.
    const std::string now = Clock::now().toText().toStdString();
    users.addUser({.id = 1,
                   .email = "demo@example.test",
                   .username = "demo",
                   .fullName = "Демо Пользователь",
                   .isAdmin = true,
                   .verified = true,
                   .tasks = 12,
                   .createdAt = "2024-01-15T09:00:00Z"});
    users.addUser({.id = 2,
                   .email = "guest@example.test",
                   .username = "guest",
                   .fullName = std::nullopt,
                   .isAdmin = false,
                   .verified = true,
                   .tasks = 0,
                   .createdAt = now});

    static const std::array<const char*, 12> first = {"Анна",  "Борис", "Olga",   "Kenji", "Marie", "Luca",
                                                      "Дарья", "Иван",  "Sophie", "Wei",   "Yuki",  "Giulia"};
    static const std::array<const char*, 10> last = {"Петрова", "Smith",  "Tanaka", "Rossi", "Dubois",
                                                     "Иванов",  "Müller", "Chen",   "Sato",  "Bianchi"};
    static const std::array<const char*, 12> login = {"anna",  "boris", "olga",   "kenji", "marie", "luca",
                                                      "darya", "ivan",  "sophie", "wei",   "yuki",  "giulia"};
    const Instant today = Clock::now();
    for (int i = 0; i < 120; ++i) {
        FakeAdminUser u;
        // Generated ids run from 10 to 129.
        u.id = 10 + i;
        // The i + 1 suffix keeps usernames unique although the 12 logins repeat; for example, i =
        // 12 gives "anna13".
        u.username = std::string(login[i % login.size()]) + std::to_string(i + 1);
        // Every ninth has signed up with a login only.
        if (i % 9 != 4)
            u.email = u.username + "@example.test";
        // Some never gave a name; one has a very long one to see the row cut it.
        if (i % 5 != 3)
            u.fullName = std::string(first[i % first.size()]) + " " + last[(i / 3) % last.size()];
        // Row 17 already has an address because 17 % 9 is 8, so only its length changes.
        if (i == 17)
            u.email = "a.very.long.address.of.someone.who.likes.long.names." + u.username + "@example.test";
        // i = 5, 42, 79 and 116 are administrators, which gives ids 15, 52, 89 and 126.
        u.isAdmin = i % 37 == 5;
        // i = 2, 9, …, 114 are unverified, which is 17 users.
        u.verified = i % 7 != 2;
        // Task counts stay within 0..96; for example, i = 8 gives 104 % 97 = 7.
        u.tasks = (i * 13) % 97;
        // Spread over the last two years, a few within the last week.
        u.createdAt =
            today.plusSeconds(-static_cast<std::int64_t>(i) * 6 * 24 * 3600 - i * 3571).toText().toStdString();
        users.addUser(u);
    }
}

} // namespace wb::test
