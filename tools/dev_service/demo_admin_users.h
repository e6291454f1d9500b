#pragma once

namespace wb::test {

class FakeAdminUsersService;

// The accounts the administration screen lists: "demo" (id 1, administrator) and "guest" (id 2) first, then
// about 120 made-up ones with varied names and registration days, some unconfirmed, some without an e-mail, a
// few administrators, so that search and paging can be tried.
void addDemoAdminUsers(FakeAdminUsersService& users);

} // namespace wb::test
