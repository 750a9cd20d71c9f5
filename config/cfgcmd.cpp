// The configuration's commands: compile, activate, deactivate, compile
// results and options, focus, break lock, close and undo.
#include "config/cfgcmd.h"
#include "config/config.h"
#include "link/shellsvc.h"

namespace {
bool IsConfigCommand(unsigned long id)
{
    // The commands run without a gap from 117 to 124; undo, 24321, lies apart and needs its own
    // test.
    return (id >= CM_COMPILE && id <= CM_CLOSECONFIG) || id == CM_EDITUNDO;
}

// A greyed item can still be reached by its accelerator: the right is
// tested again before anything runs.
bool MayRunView()
{
    if (HasPrivilege(RunViewPrivilege)) return true;
    InsufficientPrivilege();
    return false;
}
} // namespace

// Returns true for each command listed in cfgcmd.h, even one it greys, and false for others, whose
// approver it leaves untouched.
bool QVConfig::Query(QVUserCommand& command, QVApprover& approver)
{
    unsigned long id = command.Id();
    if (!IsConfigCommand(id)) return false;
    try {
        switch (id) {
        case CM_COMPILE:
        case CM_ACTIVATE:
        case CM_FOCUS:
        case CM_BREAKLOCK:
        case CM_CLOSECONFIG: approver.Enable(HasPrivilege(RunViewPrivilege)); break;
        case CM_DEACTIVATE: approver.Enable(IsActivated() && HasPrivilege(RunViewPrivilege)); break;
        case CM_COMPILERESULTS: approver.Enable(HasCompileResults()); break;
        case CM_COMPILEOPTIONS: approver.Enable(CanEditCompileOptions()); break;
        case CM_EDITUNDO: {
            RWCString text;
            GetUndoMenuText(text);
            // The text is set before the enabling, so the item names its undo step even while
            // greyed.
            approver.SetText(text.data());
            approver.Enable(HasPrivilege(DesignerPrivilege) && CanUndo());
            break;
        }
        }
    } catch (...) {
        // An exception while finding out the state greys the item instead of escaping into the
        // menu code.
        approver.Disable();
    }
    return true;
}

// True means the command was taken, not that it ran: one refused for lack of the right also
// returns true, so it is not offered elsewhere.
bool QVConfig::Execute(QVUserCommand& command)
{
    switch (command.Id()) {
    case CM_COMPILE:
        if (MayRunView()) CompileWithStatusBox();
        return true;
    case CM_ACTIVATE:
        if (MayRunView()) Activate();
        return true;
    case CM_DEACTIVATE:
        if (MayRunView()) Deactivate();
        return true;
    case CM_COMPILERESULTS: ShowCompileResults(); return true;
    case CM_COMPILEOPTIONS: EditCompileOptions(); return true;
    case CM_FOCUS:
        if (MayRunView()) Focus();
        return true;
    case CM_BREAKLOCK:
        if (MayRunView()) BreakLock();
        return true;
    case CM_CLOSECONFIG:
        if (MayRunView()) CloseWindow();
        return true;
    case CM_EDITUNDO:
        // Without the designer right this does nothing and shows no message, unlike the commands
        // that go through MayRunView.
        if (HasPrivilege(DesignerPrivilege)) Undo();
        return true;
    default: return false;
    }
}
