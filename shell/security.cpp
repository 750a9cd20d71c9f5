/*
 * Keeps track of who is logged on and carries out the user menu's commands. Log on and log off
 * both end in LogOnUser, which updates the status text, the audit log, the current user, the view
 * mode and the menus together. Logging off means logging on the default user, so a default user
 * must be set before any of this runs. The Can... tests serve twice: to enable the menu items and
 * to guard the commands themselves.
 */
#include "shell/security.h"
#include "shell/menu.h"
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "shell/password.h"
#include "shell/terminal.h"
#include "shell/user.h"
#include "platform/seams.h"
#include "shell/userdlg.h"

namespace {
SecurityLogSink g_sink = nullptr;

// Null and the default user both count as nobody in particular, so neither needs a log off line.
bool IsNamed(const QVUser* user) { return user && user != GetDefaultUser(); }
} // namespace

void SetSecurityLogSink(SecurityLogSink sink) { g_sink = sink; }

void SecurityLog(const char* text)
{
    // Ended by its line end, as the server ends its own lines: the next one,
    // whoever writes it, starts a line of its own.
    RWCString line = RWCString(text ? text : "") + "\n";
    if (g_sink)
        g_sink(line.data());
    else if (QVTerminalWindow* terminal = GetTerminalWindow())
        terminal->SendText(line.data());
}

void SecurityStartUp()
{
    SecurityLog(">>> System coming up");
    LoadPasswordCaseMode();
    LoadOperatorPrivileges();
    // The accounts must be loaded before FindDefaultUser searches them, and the default user must
    // be set before LogOnUser compares against it.
    LoadUsers();
    SetDefaultUser(FindDefaultUser());
    LogOnUser(GetDefaultUser());
}

void SecurityShutDown()
{
    SecurityLog("<<< System going down");
    QVUser* fallback = GetDefaultUser();
    // The default user is either in the list or a separate object made by FindDefaultUser. Just
    // the separate one is deleted here; the list destroys its own below, and a second delete would
    // follow otherwise.
    if (fallback && !QVUserListCollectables.containsReference(fallback)) delete fallback;
    // Both pointers are cleared before the list is destroyed, so that neither is left pointing to
    // a deleted account.
    SetDefaultUser(nullptr);
    SetCurrentUser(nullptr);
    QVUserListCollectables.clearAndDestroy();
}

QVUser* FindDefaultUser()
{
    RWCString password = DefaultPassword();
    for (QVUser* u : UserList())
        if (u->Password().str() == password.str()) return u;
    // Lives as the default account until shut-down; never saved.
    return new QVUser("Default User", QVPassword(password), PRIV_LEVEL_DESIGNER);
}

QVUser* LogOnUser(QVUser* user)
{
    // The default user blanks the status text and writes no log line. Logging on the current user
    // again skips both branches but still refreshes the menus. The comparison needs the previous
    // user, so SetCurrentUser comes after it.
    if (user == GetDefaultUser()) {
        SetStatus(4, "", SB_IMAGE_NONE, 5, 0);
    } else if (user != GetCurrentUser()) {
        RWCString name = DescribeUser(user, false);
        SetStatus(4, name.data(), SB_IMAGE_NONE, 5, 0);
        SecurityLog((name + " - Logged ON").data());
    }
    SetCurrentUser(user);
    if (!HasPrivilege(PRIV_DESIGNER_BIT)) SetViewMode(0);
    ResetFrameMenus();
    return user;
}

void LogOnDefaultUser() { LogOnUser(GetCurrentUser()); }

void LogOffUser(HWND, bool forced)
{
    // The name is taken now, because LogOnUser below replaces the current user.
    RWCString name = DescribeUser(GetCurrentUser(), false);
    SecurityLog((name + (forced ? " - Forced log OFF" : " - Logged OFF")).data());
    LogOnUser(GetDefaultUser());
}

// From the default user a log on is always possible; from a named user it needs the setting, which
// is off unless stored otherwise.
bool IsLogoffOnLogon() { return GetCurrentUser() == GetDefaultUser() || ReadSettingBool("LogoffOnLogon", false); }
bool CanLogOff() { return GetCurrentUser() != GetDefaultUser(); }
bool CanChangeOwnPassword() { return GetCurrentUser() != GetDefaultUser(); }
bool CanEditUserList() { return HasPrivilege(PRIV_SUPERVISOR_BIT); }
bool CanEditOperatorPrivileges() { return HasPrivilege(PRIV_SUPERVISOR_BIT); }

void CmLogOn(HWND parent)
{
    if (!IsLogoffOnLogon()) return;
    QVUser* current = GetCurrentUser();
    QVUser* user = RunLogonDialog(parent, current);
    // No user from the dialog is logged as a failed attempt, and the current user stays logged on.
    if (!user) {
        seam::MessageBeep(0xFFFFFFFF);
        SecurityLog("Failed log on attempt!");
        return;
    }
    if (user == current) return;
    // A change from user A to user B writes "A - Forced log OFF" and then "B - Logged ON", passing
    // through the default user in between.
    if (IsNamed(current)) LogOffUser(parent, true);
    LogOnUser(user);
}

void CmLogOff(HWND parent)
{
    if (!CanLogOff()) return;
    LogOffUser(parent, false);
}

void CmChangeOwnPassword(HWND parent)
{
    if (!CanChangeOwnPassword()) return;
    if (ChangeUserPassword(parent, GetCurrentUser())) SaveUsers();
}

void CmEditUserList(HWND parent)
{
    if (!CanEditUserList()) return;
    SecurityLog((DescribeUser(GetCurrentUser(), false) + " - Editing user database").data());
    if (RunAdminDialog(parent)) SaveUsers();
}

void CmEditOperatorPrivileges(HWND parent)
{
    if (!CanEditOperatorPrivileges()) return;
    // A local copy, so the stored privileges stay unchanged when the dialog returns false.
    unsigned long mask = GetOperatorPrivileges();
    if (RunAuthorizationDialog(parent, mask)) {
        SetOperatorPrivileges(mask);
        SaveOperatorPrivileges();
    }
}

// True means that the id belongs to this menu, even when the command's own check refused to act.
bool ExecuteSecurityCommand(unsigned long id, HWND parent)
{
    switch (id) {
    case CM_LOGON: CmLogOn(parent); return true;
    case CM_LOGOFF: CmLogOff(parent); return true;
    case CM_CHANGEPASSWORD: CmChangeOwnPassword(parent); return true;
    case CM_EDITUSERS: CmEditUserList(parent); return true;
    case CM_EDITOPERATOR: CmEditOperatorPrivileges(parent); return true;
    default: return false;
    }
}

// For an id of another menu, enabled is left untouched.
bool QuerySecurityCommand(unsigned long id, bool& enabled)
{
    switch (id) {
    case CM_LOGON: enabled = IsLogoffOnLogon(); return true;
    case CM_LOGOFF: enabled = CanLogOff(); return true;
    case CM_CHANGEPASSWORD: enabled = CanChangeOwnPassword(); return true;
    case CM_EDITUSERS: enabled = CanEditUserList(); return true;
    case CM_EDITOPERATOR: enabled = CanEditOperatorPrivileges(); return true;
    default: return false;
    }
}
