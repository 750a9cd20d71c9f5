// The account dialogs: administration, account properties, operator
// privileges and Log On.
#pragma once
#include <windows.h>

class QVUser;

// True when the dialog closed reporting a change.
bool RunAdminDialog(HWND parent);
// The new account, not yet in the list; null when cancelled.
QVUser* RunNewUserDialog(HWND parent, int highestLevel);
bool RunEditUserDialog(HWND parent, QVUser* user, int highestLevel);
// True on OK, the mask then holding the checked operator bits only.
bool RunAuthorizationDialog(HWND parent, unsigned long& mask);
// The matched account, null when none matched, current when cancelled.
QVUser* RunLogonDialog(HWND parent, QVUser* current);

enum {
    AdminList = 101, AdminNew = 102, AdminDelete = 103, AdminEdit = 104,
    UserName = 101, UserPassword = 102, UserNewPassword = 103, UserLevel = 104,
    AuthorizationFirstBox = 100,
    LogonPassword = 100, LogonName = 101, LogonChangePassword = 102,
    AccountHelp = 9,
};
