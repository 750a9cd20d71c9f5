// Who is logged on: start-up and shut-down of the accounts, log on and log
// off with their audit lines, and the commands of the user menu.
#pragma once
#include "shell/menu.h"
#include <windows.h>

class QVUser;

// The audit line: "\n" and the text to the server's terminal output through
// the terminal window; dropped while there is none.
void SecurityLog(const char* text);
// Tests record the audit lines here in place of the terminal (null: none).
typedef void (*SecurityLogSink)(const char* line);
void SetSecurityLogSink(SecurityLogSink sink);

void SecurityStartUp();
void SecurityShutDown();
QVUser* FindDefaultUser();
QVUser* LogOnUser(QVUser* user);
void LogOnDefaultUser();
void LogOffUser(HWND parent, bool forced);


bool IsLogoffOnLogon();
bool CanLogOff();
bool CanChangeOwnPassword();
bool CanEditUserList();
bool CanEditOperatorPrivileges();

void CmLogOn(HWND parent);
void CmLogOff(HWND parent);
void CmChangeOwnPassword(HWND parent);
void CmEditUserList(HWND parent);
void CmEditOperatorPrivileges(HWND parent);

enum { CM_LOGON = 401, CM_LOGOFF = 402, CM_CHANGEPASSWORD = 403, CM_EDITUSERS = 404, CM_EDITOPERATOR = 405 };
// The user menu's commands for the frame: false when id is none of them.
bool ExecuteSecurityCommand(unsigned long id, HWND parent);
bool QuerySecurityCommand(unsigned long id, bool& enabled);
