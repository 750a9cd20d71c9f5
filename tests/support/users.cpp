/*
 * Makes one account per level from 0 to 4 the current user, built on first use; other levels leave
 * nobody logged on.
 */
#include "support/users.h"
#include "shell/user.h"
#include <memory>

namespace testenv {

void LogOnLevel(int level)
{
    // Static, so the account passed on as a raw pointer outlives this call.
    static std::unique_ptr<QVUser> accounts[5];
    if (level < 0 || level > 4) {
        SetCurrentUser(nullptr);
        return;
    }
    if (!accounts[level]) accounts[level].reset(new QVUser("Test Account", QVPassword("testing"), level));
    SetCurrentUser(accounts[level].get());
}

} // namespace testenv
