// Privilege levels of the logged-on user.
#pragma once

enum { PRIV_LEVEL_NONE = 0, PRIV_LEVEL_OPERATOR, PRIV_LEVEL_SUPERVISOR, PRIV_LEVEL_DESIGNER, PRIV_LEVEL_SUPERUSER };

extern const char* const PrivilegeLevelNames[5];

unsigned long PrivilegeMask(int level);
void LoadOperatorPrivileges();
void SaveOperatorPrivileges();
unsigned long GetOperatorPrivileges();
void SetOperatorPrivileges(unsigned long mask);

// The level of the account logged on; No Access while nobody is.
int CurrentUserLevel();
void SetCurrentUserLevel(int level);
