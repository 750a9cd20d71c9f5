/*
 * Carries out an approver's decisions on a single menu item, which is found by command id, so its
 * position does not matter.
 */
#include "link/qvexec.h"

void QVMenuApprover::Enable(bool e) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (e ? MF_ENABLED : MF_GRAYED)); }
void QVMenuApprover::Delete() { ::DeleteMenu(menu, id, MF_BYCOMMAND); }
void QVMenuApprover::Check(bool on) { ::CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
void QVMenuApprover::SetText(const char* text)
{
    ::ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING, id, text ? text : "");
}
