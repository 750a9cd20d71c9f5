// Logs on an account of the level a test needs (outside the account list).
#pragma once

namespace testenv {
void LogOnLevel(int level);
// An account of the level logged on for the life of the object; nobody after.
struct LoggedOn {
    explicit LoggedOn(int level) { LogOnLevel(level); }
    ~LoggedOn() { LogOnLevel(-1); }
    LoggedOn(const LoggedOn&) = delete;
    LoggedOn& operator=(const LoggedOn&) = delete;
};
}
