/*
 * Answers one extra command ahead of the base frame: Execute opens the preferences dialog for it,
 * Query keeps it enabled whatever the state, and other ids fall through to QVFrameWindow.
 */
#include "shell/framesf.h"
#include "shell/prefdlg.h"

enum { CM_SOVADEBUGTOOLS = 809 };

QVFrameWindowSF::QVFrameWindowSF(TWindow* parent, const char* title) : QVFrameWindow(parent, title) {}

QVFrameWindowSF::~QVFrameWindowSF() {}

bool QVFrameWindowSF::Execute(QVUserCommand& command)
{
    if (command.Id() == CM_SOVADEBUGTOOLS) {
        RunPreferencesDialog(this);
        return true;
    }
    return QVFrameWindow::Execute(command);
}

bool QVFrameWindowSF::Query(QVUserCommand& command, QVApprover& approver)
{
    if (command.Id() == CM_SOVADEBUGTOOLS) {
        approver.Enable(true);
        return true;
    }
    return QVFrameWindow::Query(command, approver);
}
