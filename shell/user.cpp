#include "shell/user.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"

const char* const PrivilegeLevelNames[5] = {"No Access", "Operator", "Supervisor", "Designer", "Super User"};

namespace {
unsigned long g_operatorMask = 1;
int g_currentLevel = PRIV_LEVEL_NONE;
} // namespace

unsigned long PrivilegeMask(int level)
{
    switch (level) {
    case PRIV_LEVEL_OPERATOR: return g_operatorMask;
    case PRIV_LEVEL_SUPERVISOR: return 0x3FFFFFFFul;
    case PRIV_LEVEL_DESIGNER: return 0x7FFFFFFFul;
    case PRIV_LEVEL_SUPERUSER: return 0xFFFFFFFFul;
    default: return 0;
    }
}

void LoadOperatorPrivileges()
{
    // The cinema processor's operator rights are fixed.
    g_operatorMask = GetPersonality() == 1 ? 0x73ul : static_cast<unsigned long>(ReadSettingInt("Profile", 1));
}

void SaveOperatorPrivileges() { WriteSettingInt("Profile", static_cast<int>(g_operatorMask)); }
unsigned long GetOperatorPrivileges() { return g_operatorMask; }
void SetOperatorPrivileges(unsigned long mask) { g_operatorMask = mask; }

int CurrentUserLevel() { return g_currentLevel; }
void SetCurrentUserLevel(int level) { g_currentLevel = level; }

bool HasPrivilege(unsigned long mask) { return (PrivilegeMask(g_currentLevel) & mask) != 0; }

void InsufficientPrivilege()
{
    ::MessageBeep(0xFFFFFFFF);
    SetStatus(1, "Insufficient Privilege", SB_IMAGE_NONE, 5, 0);
}
