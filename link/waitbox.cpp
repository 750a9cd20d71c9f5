/*
 * Lets a long operation keep a box on screen without returning to the message loop. Creating the
 * box runs SetupWindow, which disables the owners; each question about OK or Cancel first pumps
 * the pending messages, whose handlers set a flag, then reads and clears that flag. Hiding,
 * closing, destroying or deleting the box gives the owners back through EnableOwners, and two
 * flags record which of them this box disabled.
 */
#include "link/waitbox.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qverror.h"

namespace {
// No parent means the main frame.
TWindow* OwnerOrFrame(TWindow* parent)
{
    if (parent) return parent;
    HWND frame = GetMainWindowHandle();
    return frame ? TWindow::GetWindowPtr(frame) : nullptr;
}
} // namespace

// ---------------------------------------------------------------- QVPMDialog

DEFINE_RESPONSE_TABLE1(QVPMDialog, TDialog)
    EV_WM_SYSCOMMAND,
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
END_RESPONSE_TABLE;

QVPMDialog::QVPMDialog(TWindow* parent, TResId templateName)
    : TDialog(parent, templateName), okPressed(0), cancelPressed(0), mainFrameDisabled(0), parentDisabled(0),
      parentIsDialog(0)
{
}

// Deleting a box that was not closed still frees its owners. After ~QVcancelWindow this is a
// second Destroy, but the disabled flags are 0 by then, so nothing is enabled twice.
QVPMDialog::~QVPMDialog() { QVPMDialog::Destroy(IDCANCEL); }

void QVPMDialog::SetupWindow()
{
    TDialog::SetupWindow();
    CenterWindow(HWindow);
    ::SetFocus(HWindow);
    DisableOwners();
}

void QVPMDialog::DisableOwners()
{
    // The frame counts its disables, so this box may add only one; the flag keeps a repeated call
    // from adding another that EnableOwners would not undo.
    if (MainFrameWindow && !mainFrameDisabled) {
        FrameEnableFrame(MainFrameWindow, false);
        mainFrameDisabled = 1;
    }
    if (Parent) {
        parentIsDialog = dynamic_cast<TDialog*>(Parent) != nullptr;
        if (parentIsDialog && !parentDisabled && Parent->HWindow) {
            ::EnableWindow(Parent->HWindow, FALSE);
            parentDisabled = 1;
        }
    }
}

void QVPMDialog::EnableOwners()
{
    // The frame may have gone meanwhile; then there is nothing to give back.
    if (mainFrameDisabled && MainFrameWindow) FrameEnableFrame(MainFrameWindow, true);
    mainFrameDisabled = 0;
    if (parentDisabled && Parent && Parent->HWindow) ::EnableWindow(Parent->HWindow, TRUE);
    parentDisabled = 0;
    if (Parent && Parent->HWindow && ::IsWindow(Parent->HWindow)) ::SetFocus(Parent->HWindow);
}

void QVPMDialog::Destroy(int retVal)
{
    // Must come before the window goes: with its owner still disabled, Windows would activate some
    // other window instead.
    EnableOwners();
    TDialog::Destroy(retVal);
}

void QVPMDialog::CloseWindow(int retVal)
{
    EnableOwners();
    TDialog::CloseWindow(retVal);
}

bool QVPMDialog::PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit belongs to the application's loop: put it back and stop.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return true;
        }
        // A message the dialog has taken must not be dispatched again. HWindow is tested for each
        // message, as handling an earlier one can destroy the box.
        if (HWindow && ::IsDialogMessageA(HWindow, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return false;
}

// The base handlers, which would close the dialog, are not called, so the box stays open after a
// press.
void QVPMDialog::CmOk() { okPressed = 1; }
void QVPMDialog::CmCancel() { cancelPressed = 1; }

void QVPMDialog::EvSysCommand(UINT command, const TPoint&)
{
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060.
    if ((command & 0xFFF0) == SC_CLOSE) CmCancel();
    else DefaultProcessing();
}

int QVPMDialog::OkPressed()
{
    PumpMessages();
    int r = okPressed;
    okPressed = 0;
    return r;
}

int QVPMDialog::CancelPressed()
{
    PumpMessages();
    int r = cancelPressed;
    cancelPressed = 0;
    return r;
}

// ---------------------------------------------------------------- QVPMPSDialog

QVPMPSDialog::QVPMPSDialog(TWindow* parent, TResId templateName) : QVPMDialog(parent, templateName), cancelDisabled(0)
{
}

QVPMPSDialog::~QVPMPSDialog() {}

void QVPMPSDialog::SetupWindow()
{
    QVPMDialog::SetupWindow();
    cancelDisabled = !HasPrivilege(0x4);
    if (cancelDisabled) {
        HWND cancel = GetDlgItem(IDCANCEL);
        if (cancel) ::EnableWindow(cancel, FALSE);
    }
}

int QVPMPSDialog::CancelPressed()
{
    // Asked even when Cancel does not count: the call keeps messages flowing and clears the flag,
    // which the close box can set although the button is disabled.
    int r = QVPMDialog::CancelPressed();
    return cancelDisabled ? 0 : r;
}

// ---------------------------------------------------------------- wait boxes

bool CancelAllowed(int cancelMode)
{
    switch (cancelMode) {
    case 0: return true;
    case 1: return HasPrivilege(0x1);
    default: return false;
    }
}

DEFINE_RESPONSE_TABLE1(QVcancelWindow, QVPMDialog)
    EV_WM_SETCURSOR,
END_RESPONSE_TABLE;

QVcancelWindow::QVcancelWindow(TWindow* parent, int cancelMode, const char* caption, const char* message)
    : QVPMDialog(OwnerOrFrame(parent), CancelAllowed(cancelMode) ? "CANCEL_DIALOG_1" : "WAIT_DIALOG_1")
{
    // Creates the window while the object is still under construction, so a SetupWindow overridden
    // in a derived class would not be reached.
    Open(caption, message);
}

QVcancelWindow::QVcancelWindow(TWindow* parent, TResId templateName, const char* caption, const char* message)
    : QVPMDialog(OwnerOrFrame(parent), templateName)
{
    Open(caption, message);
}

QVcancelWindow::~QVcancelWindow() { Destroy(0); }

void QVcancelWindow::Open(const char* caption, const char* message)
{
    if (caption) SetCaption(caption);
    // Without its template the operation still runs, only unseen.
    if (!Create()) return;
    SetDlgItemText(100, message ? message : "");
    TWindow::Show(SW_SHOW);
    // Paints now, since the operation may not pump messages for a while.
    UpdateWindow();
}

bool QVcancelWindow::EvSetCursor(HWND, UINT hitTest, UINT)
{
    if (hitTest == 0) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        return true;
    }
    return DefaultProcessing() != 0;
}

void QVcancelWindow::Hide()
{
    // The owners return while the box is still visible, so the focus has somewhere to go. This
    // also clears the flags, which lets Show disable the owners again.
    EnableOwners();
    TWindow::Show(SW_HIDE);
}

void QVcancelWindow::Show()
{
    TWindow::Show(SW_SHOW);
    DisableOwners();
}

// The joined message is a temporary that lives until the base constructor returns, and Open has
// used it by then.
QVcancelWindowEx::QVcancelWindowEx(TWindow* parent, int cancelMode, const char* caption, const char* activity)
    : QVcancelWindow(parent, CancelAllowed(cancelMode) ? TResId("CANCEL_DIALOG_2") : TResId("WAIT_DIALOG_2"),
                     caption, (RWCString("Please wait while ") + (activity ? activity : "") + ".").data())
{
}

QVcancelWindowEx::~QVcancelWindowEx() {}

void QVcancelWindowEx::SetStatus(const char* text)
{
    SetDlgItemText(101, (RWCString("Status: ") + (text ? text : "")).data());
    // A Cancel press handled here only sets the flag, which stays set until ThrowIfCanceled asks.
    PumpMessages();
    UpdateWindow();
}

int QVcancelWindowEx::ThrowIfCanceled()
{
    // The code itself: the handlers of long operations tell a code from an
    // error object and report the object as unexpected.
    if (WasCanceled()) QVTHROW(static_cast<QV_ERROR>(38));
    return 0;
}

// Can leave by exception, so call it only where the work may be abandoned; a box on the stack then
// frees its owners as it unwinds.
void QVcancelWindowEx::Step(const char* text)
{
    SetStatus(text);
    ThrowIfCanceled();
}
