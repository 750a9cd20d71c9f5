// Passwords: the scrambler, random passwords for new accounts and the two
// password dialogs. The password class itself is declared in link/.
#pragma once
#include "link/qvpassword.h"
#include "platform/rwstring.h"
#include <windows.h>

class QVUser;

// The built-in seed of the scrambler; the setting "PasswordSeed" replaces it.
constexpr long DefaultPasswordSeed = 0x2E5A71C3;
constexpr int MinPasswordLength = 2;
constexpr int MaxPasswordLength = 20;

// XOR with the generator restarted from the seed: applying it twice gives
// the string back.
void ScramblePassword(RWCString& text);
// n letters from 'a' to 'y'.
RWCString RandomPassword(int n);

// Null parent: the main frame window (none: no owner).
bool RunChangePasswordDialog(HWND parent, QVPassword& out);
bool RunEnterPasswordDialog(HWND parent, QVPassword& out);
// Stores a new password in the account; saving the file is the caller's.
bool ChangeUserPassword(HWND parent, QVUser* user);

// The dialogs' control ids.
enum { PasswordNewField = 102, PasswordRepeatField = 103, PasswordEnterField = 102, PasswordHelp = 9 };
