/*
 * Runs a dialog that shows a hardware failure text and reduces every way of ending it to two
 * answers, recompile or cancel.
 */
#include "config/hwfail.h"
#include "link/winhelp.h"

DEFINE_RESPONSE_TABLE1(HardwareFailDialog, TDialog)
    EV_COMMAND(HardwareFailRecompile, CmRecompile),
    EV_COMMAND(HardwareFailCancel, CmCancel),
    EV_COMMAND(HardwareFailHelp, CmHelp),
END_RESPONSE_TABLE;

HardwareFailDialog::HardwareFailDialog(TWindow* parent, const char* t)
    : TDialog(parent, "HARDWAREFAILDIALOG"), text(t ? t : "")
{
}

int HardwareFailDialog::Execute()
{
    int result = TDialog::Execute();
    // A dialog that could not be shown leaves the engine stopped.
    return result == HardwareFailRecompile ? HardwareFailRecompile : HardwareFailCancel;
}

// The text waits in its own copy until now, because its control exists only once the window does.
void HardwareFailDialog::SetupWindow()
{
    TDialog::SetupWindow();
    SetDlgItemText(HardwareFailText, text.data());
}

void HardwareFailDialog::CmHelp() { ShowHelpTopic("Hardware Failure Dialog"); }
