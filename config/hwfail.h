// The dialog of a hardware failure the engine reported: the message, and a
// choice between recompiling and leaving the engine stopped.
#pragma once
#include "platform/rwstring.h"
#include "platform/tdialog.h"

enum { HardwareFailText = 100, HardwareFailRecompile = 101, HardwareFailCancel = 2, HardwareFailHelp = 9 };

class HardwareFailDialog : public TDialog {
public:
    HardwareFailDialog(TWindow* parent, const char* text);
    // HardwareFailRecompile or HardwareFailCancel.
    int Execute() override;

protected:
    void SetupWindow() override;
    void CmRecompile() { Destroy(HardwareFailRecompile); }
    void CmCancel() override { Destroy(HardwareFailCancel); }
    void CmHelp();

    RWCString text;

    DECLARE_RESPONSE_TABLE(HardwareFailDialog);
};
