/*
 * Builds dialog templates as a run of 16-bit words and runs dialogs from such a template or from a
 * resource. Execute and Create leave the object in the static CreatingDialog and call the system;
 * StdDlgProc ties the new window to it on its first message. From then on messages go through
 * ReceiveMessage to the response table, and WM_INITDIALOG leads to SetupWindow. The wfModal flag
 * must be right before the window exists, because Destroy and the destructor choose their way of
 * ending the dialog by it.
 */
#include "platform/tdialog.h"
#include "platform/tapp.h"

// ---------------------------------------------------------------- template

TDialogTemplate::TDialogTemplate(const char* caption, int x, int y, int cx, int cy, DWORD style,
                                 const char* fontName, WORD pointSize)
{
    // The flag must agree with the font words after the caption: set without them, the system
    // would read item data as a font.
    if (fontName) style |= DS_SETFONT;
    else style &= ~DS_SETFONT;
    // Two DWORDs take words 0 to 3, which puts the item count at index 4, where AddItem and Count
    // expect it.
    AddDword(style);
    AddDword(0);  // extended style
    AddWord(0);   // item count, raised by AddItem
    AddWord((WORD)x);
    AddWord((WORD)y);
    AddWord((WORD)cx);
    AddWord((WORD)cy);
    AddWord(0);   // no menu
    AddWord(0);   // the dialog class
    AddString(caption);
    if (fontName) {
        AddWord(pointSize);
        AddString(fontName);
    }
}

void TDialogTemplate::AddString(const char* text)
{
    if (!text) text = "";
    // A length of -1 makes the count include the closing zero: "OK" gives 3.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<WCHAR> wide(n > 0 ? n : 1, 0);
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    for (WCHAR c : wide) AddWord((WORD)c);
    if (n <= 0) AddWord(0);
}

TDialogTemplate& TDialogTemplate::AddItem(const char* windowClass, int id, const char* text, DWORD style,
                                          int x, int y, int cx, int cy, DWORD exStyle)
{
    // Each item must start on a DWORD boundary. Without a font, the caption "A" ends the header at
    // 13 words, so one zero is added and the item starts at word 14. Growing the vector can move
    // it, so call Get again after adding items.
    AlignDword();
    AddDword(style | WS_CHILD);
    AddDword(exStyle);
    AddWord((WORD)x);
    AddWord((WORD)y);
    AddWord((WORD)cx);
    AddWord((WORD)cy);
    AddWord((WORD)id);
    AddString(windowClass);
    AddString(text);
    AddWord(0); // no creation data
    ++Words[4];
    return *this;
}

TDialogTemplate& TDialogTemplate::AddButton(int id, const char* text, int x, int y, int cx, int cy, bool isDefault)
{
    return AddItem("BUTTON", id, text, WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                   x, y, cx, cy);
}

TDialogTemplate& TDialogTemplate::AddCheckBox(int id, const char* text, int x, int y, int cx, int cy)
{
    return AddItem("BUTTON", id, text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, cx, cy);
}

TDialogTemplate& TDialogTemplate::AddStatic(int id, const char* text, int x, int y, int cx, int cy)
{
    // No WS_TABSTOP, so the Tab key passes over the text.
    return AddItem("STATIC", id, text, WS_VISIBLE | SS_LEFT, x, y, cx, cy);
}

TDialogTemplate& TDialogTemplate::AddEdit(int id, const char* text, int x, int y, int cx, int cy)
{
    return AddItem("EDIT", id, text, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, x, y, cx, cy);
}

// ---------------------------------------------------------------- dialog

TDialog* TDialog::CreatingDialog = nullptr;

// This table is searched before TWindow's, so WM_CLOSE and WM_PAINT stop here and go on to the
// dialog manager. Its default for WM_CLOSE posts IDCANCEL, which brings the close box to CmCancel.
DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
    EV_MESSAGE(WM_INITDIALOG, EvInitDialog),
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
    EV_WM_CLOSE,
    EV_WM_PAINT,
END_RESPONSE_TABLE;

TDialog::TDialog()
{
    Init(TResId(), nullptr);
}

TDialog::TDialog(TWindow* parent, TResId resId, TModule* module) : TWindow(parent, nullptr, module)
{
    // TWindow is a virtual base: when a further derived class is built, the initializer above is
    // ignored, and this call still sets parent and module.
    TWindow::Init(parent, nullptr, module);
    Init(resId, nullptr);
}

TDialog::TDialog(TWindow* parent, const DLGTEMPLATE* dialogTemplate, TModule* module)
    : TWindow(parent, nullptr, module)
{
    TWindow::Init(parent, nullptr, module);
    Init(TResId(), dialogTemplate);
}

void TDialog::Init(TResId resId, const DLGTEMPLATE* dialogTemplate)
{
    ResId = resId;
    Template = dialogTemplate;
    DisableAutoCreate();
    // Neither Execute nor Create passes this style on; the window gets its style from the
    // template.
    Attr.Style = WS_POPUP;
}

TDialog::~TDialog()
{
    // EndDialog only marks a modal dialog to end, so its window outlives this call and must be
    // detached from the dying object.
    if (HWindow) {
        if (IsModal()) {
            ::EndDialog(HWindow, IDCANCEL);
            Detach();
        } else {
            Destroy(IDCANCEL);
        }
    }
}

namespace {
// While a dialog is being made, no window of ours may take it for its own.
struct TNoCreatingWindow {
    // The destructor puts the saved pointer back when the block is left, so an outer window
    // creation can go on.
    TNoCreatingWindow(TWindow*& slot) : Slot(slot), Saved(slot) { Slot = nullptr; }
    ~TNoCreatingWindow() { Slot = Saved; }
    TWindow*& Slot;
    TWindow* Saved;
};
} // namespace

int TDialog::Execute()
{
    if (HWindow) return -1;
    if (!Template && ResId.IsNull()) return -1;
    HWND owner = Parent ? Parent->HWindow : nullptr;
    HINSTANCE inst = *GetModule();
    // Set before the call, since handlers run inside it and may already ask IsModal.
    SetFlag(wfModal);
    INT_PTR r;
    {
        TNoCreatingWindow guard(CreatingWindow);
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG and carry no object pointer;
        // StdDlgProc finds the object here.
        CreatingDialog = this;
        r = Template ? ::DialogBoxIndirectParamA(inst, Template, owner, StdDlgProc, (LPARAM)this)
                     : ::DialogBoxParamA(inst, ResId, owner, StdDlgProc, (LPARAM)this);
        // Still set only if no message claimed it, as when creation failed early; it must not
        // catch a later dialog.
        if (CreatingDialog == this) CreatingDialog = nullptr;
    }
    ClearFlag(wfModal);
    if (HWindow) Detach();
    ReturnValue = (int)r;
    // Comes last because it may throw: by now the flag is cleared and the return value stored.
    TApplication::ResumeThrow();
    return (int)r;
}

bool TDialog::Create()
{
    if (HWindow) return true;
    if (!Template && ResId.IsNull()) return false;
    HWND owner = Parent ? Parent->HWindow : nullptr;
    HINSTANCE inst = *GetModule();
    ClearFlag(wfModal);
    HWND h;
    {
        TNoCreatingWindow guard(CreatingWindow);
        CreatingDialog = this;
        h = Template ? ::CreateDialogIndirectParamA(inst, Template, owner, StdDlgProc, (LPARAM)this)
                     : ::CreateDialogParamA(inst, ResId, owner, StdDlgProc, (LPARAM)this);
        if (CreatingDialog == this) CreatingDialog = nullptr;
    }
    TApplication::ResumeThrow();
    // The handle alone is not enough: the object must still be attached to that window after the
    // handlers have run.
    return h && HWindow == h;
}

void TDialog::Destroy(int retVal)
{
    // Stored even without a window. For a modal dialog Execute stores the value again once the
    // system's loop has ended, after the current handler returns.
    ReturnValue = retVal;
    if (!HWindow) return;
    if (IsModal())
        ::EndDialog(HWindow, retVal);
    else
        ::DestroyWindow(HWindow);
}

bool TDialog::PreProcessMsg(MSG& msg)
{
    if (TWindow::PreProcessMsg(msg)) return true;
    // A modal dialog's own loop already does this. True means IsDialogMessage has processed the
    // message, so the caller must not dispatch it again.
    return HWindow && !IsModal() && ::IsDialogMessageA(HWindow, &msg);
}

void TDialog::CmOk()
{
    CloseWindow(IDOK);
}

void TDialog::CmCancel()
{
    // Goes straight to Destroy, so cancelling does not ask CanClose as CmOk does.
    Destroy(IDCANCEL);
}

void TDialog::SetupWindow()
{
    TWindow::SetupWindow();
    if (!Title.empty()) ::SetWindowTextA(HWindow, Title.c_str());
}

LRESULT TDialog::DefWindowProc(UINT, WPARAM, LPARAM)
{
    // DefaultProcessing has marked the message as not handled; the dialog
    // manager's default runs when the dialog procedure returns.
    return 0;
}

LRESULT TDialog::EvInitDialog(WPARAM, LPARAM)
{
    HWND before = ::GetFocus();
    SetupWindow();
    // TRUE lets the dialog manager focus the first control, unless set-up
    // moved the focus itself.
    return ::GetFocus() == before ? TRUE : FALSE;
}

INT_PTR CALLBACK TDialog::StdDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // A static_cast cannot go down from a virtual base, hence the dynamic_cast; it gives null for
    // a window not yet attached.
    TDialog* d = dynamic_cast<TDialog*>(GetWindowPtr(h));
    if (!d) {
        d = CreatingDialog;
        // The pointer was passed as a TDialog*, so it must be read back as exactly that type.
        if (!d && msg == WM_INITDIALOG) d = reinterpret_cast<TDialog*>(lp);
        if (!d) return FALSE;
        // Cleared at once, so that a dialog opened by this one's handlers is not mistaken for it.
        CreatingDialog = nullptr;
        d->Attach(h);
    }
    // Tells an exception thrown during this message from one that was already waiting.
    bool hadThrow = TApplication::HasSuspendedThrow();
    bool defaulted = false;
    LRESULT r = d->ReceiveMessage(h, msg, wp, lp, &defaulted);
    // A modal dialog whose handler threw ends, so that Execute can throw.
    if (!hadThrow && TApplication::HasSuspendedThrow() && d->IsModal() && d->HWindow == h) ::EndDialog(h, IDCANCEL);
    if (defaulted) return FALSE;
    switch (msg) {
    // For these messages the system takes the result from the return value itself, such as the
    // brush for WM_CTLCOLORSTATIC. Other results go through DWLP_MSGRESULT: a handler's 2 is
    // stored there and TRUE returned, and the sender receives 2.
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON:
        return (INT_PTR)r;
    default:
        // The handler may have destroyed the window.
        if (::IsWindow(h)) ::SetWindowLongPtrA(h, DWLP_MSGRESULT, r);
        return TRUE;
    }
}
