/*
 * Asks the cinema configuration's two questions and collects what a compile says during a connect.
 * Each button handler passes its answer to Destroy, and the caller gets it from Execute. The
 * reporter only stores the compile's lines, from which FailureReason picks the cause once the
 * compile has failed.
 */
#include "config/cfgsfdlg.h"
#include "link/waitbox.h"
#include "link/winhelp.h"

// ---------------------------------------------------------------- CanCloseDialog

DEFINE_RESPONSE_TABLE1(CanCloseDialog, TDialog)
    EV_COMMAND(CanCloseSaveFile, CmSaveFile),
    EV_COMMAND(CanCloseSaveProcessor, CmSaveProcessor),
    EV_COMMAND(CanCloseNo, CmNo),
END_RESPONSE_TABLE;

CanCloseDialog::CanCloseDialog(TWindow* parent, bool possible)
    : TDialog(parent, "CANCLOSEDIALOG"), processorSavePossible(possible ? 1 : 0)
{
}

void CanCloseDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // Saving to a file stays possible in both cases; only the processor button depends on the
    // flag.
    if (processorSavePossible) {
        SetDlgItemText(CanCloseText,
                       "The current screen settings in the cinema processor have not been saved and will not be "
                       "retained when the cinema processor is powered off. Would you like to save the settings to "
                       "the cinema processor now?");
    } else {
        SetDlgItemText(CanCloseText,
                       "The current screen settings on the computer screen have not been saved and will be lost "
                       "when the application closes. Would you like to save them now?");
        ::EnableWindow(GetDlgItem(CanCloseSaveProcessor), FALSE);
    }
}

// ---------------------------------------------------------------- ContinueCancelExitDialog

DEFINE_RESPONSE_TABLE1(ContinueCancelExitDialog, TDialog)
    EV_COMMAND(ContinueButton, CmContinue),
    EV_COMMAND(CancelButton, CmCancelButton),
    EV_COMMAND(ExitButton, CmExit),
END_RESPONSE_TABLE;

ContinueCancelExitDialog::ContinueCancelExitDialog(TWindow* parent, const char* m, const char* c)
    : TDialog(parent, "CONTINUECANCELEXITDIALOG"), message(m ? m : ""), caption(c ? c : "")
{
}

void ContinueCancelExitDialog::SetupWindow()
{
    // The controls exist only after this call, so the constructor keeps the texts until then.
    TDialog::SetupWindow();
    SetCaption(caption.data());
    SetDlgItemText(ContinueCancelExitText, message.data());
}

void ContinueCancelExitDialog::CmExit()
{
    // The close arrives once this dialog and its caller have unwound.
    CloseMainWindow();
    // The same answer as Cancel, so the caller needs no third case.
    Destroy(2);
}

// ---------------------------------------------------------------- CompileInfoPM

CompileInfoPM::CompileInfoPM(QVConfig* config, DpuLink* link, QVPMDialog* d) : CompileInfo(config, link), dialog(d) {}

CompileInfoPM::~CompileInfoPM() {}

int CompileInfoPM::Tick()
{
    // The connect decides about cancelling, not the compile inside it.
    if (dialog) dialog->CancelPressed();
    return 0;
}

HWND CompileInfoPM::GetHWindow() { return dialog ? dialog->HWindow : nullptr; }

void CompileInfoPM::SetLine(int line, const RWCString& text)
{
    // Lines outside 0 to 15 are dropped without an error.
    if (line >= 0 && line < Lines) lines[line] = text;
}

int CompileInfoPM::GetLine(int line, RWCString& text)
{
    // An empty line counts as missing, and the caller's text is then left as it was.
    if (line < 0 || line >= Lines || lines[line].isNull()) return 0;
    text = lines[line];
    return 1;
}

RWCString CompileInfoPM::FailureReason() const
{
    if (lines[0] != "Compile failed because:") return RWCString();
    // Leading blanks go: "  no memory" gives "no memory". A line of blanks stops at its end and
    // gives an empty text.
    const char* reason = lines[1].data();
    while (*reason == ' ') ++reason;
    return reason;
}
