#include "shell/frame.h"
#include "shell/framesf.h"
#include "shell/framev.h"
#include "shell/security.h"
#include "shell/splitter.h"
#include "shell/statbar.h"
#include "shell/terminal.h"
#include "shell/treeview.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "qv/qvini.h"
#include "qv/winfuncs.h"
#include "platform/seams.h"

namespace {
const ULONG_PTR CopyDataOpenFile = 106;
const unsigned long CM_SHOWTERMINAL = 101;
const unsigned long PrivTerminal = 0x10;
} // namespace

DEFINE_RESPONSE_TABLE1(QVFrameWindow, TMDIFrame)
    EV_WM_ACTIVATEAPP,
    EV_WM_SIZE,
    EV_WM_COPYDATA,
    EV_COMMAND(900, CmInitialize),
    EV_COMMAND(901, CmLoadViews),
    EV_COMMAND(902, CmReady),
    EV_COMMAND(903, CmCinemaStartUp),
END_RESPONSE_TABLE;

QVMDIClient::QVMDIClient()
{
    Attr.Style = (Attr.Style & ~WS_BORDER) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

QVFrameWindow::QVFrameWindow(TWindow*, const char* title) : TMDIFrame(title, TResId(), new QVMDIClient)
{
    MainFrameWindow = this;
    if (ReadSettingBool("ShowStatusBar", true)) statusBar = new QVStatusBar(this);
    treeView = new QVTreeView(this);
    splitter = new QVSplitter(this, this, treeView, GetClientWindow());
    if (ReadSettingBool("ShowTreeView", false))
        ShowTreeView();
    else
        HideTreeView();
    Attr.AccelTable = "QVFRAMEWINDOWACCELERATORS";
}

QVFrameWindow::~QVFrameWindow()
{
    // The inactive program's hold goes with the frame.
    if (inactiveHeld) {
        RestorePollTimer();
        inactiveHeld = false;
    }
    statusBar = nullptr;
    treeView = nullptr;
    splitter = nullptr;
    if (MainFrameWindow == this) MainFrameWindow = nullptr;
}

const char* QVFrameWindow::GetClassName() { return "QVFrameWindow_Vextal_1.3"; }

void QVFrameWindow::GetWindowClass(WNDCLASSA& wc)
{
    TMDIFrame::GetWindowClass(wc);
    wc.lpszMenuName = nullptr;
    wc.style = (wc.style | CS_BYTEALIGNWINDOW | CS_DBLCLKS) & ~(CS_HREDRAW | CS_VREDRAW);
    wc.hIcon = ::LoadIconA(GetInstanceHandle(), ReadSettingBool("TervokCursor", true) ? "tervok" : "zquor");
}

RWCString QVFrameWindow::InternetURL() { return ReadSettingString("InternetURL", "http://www.tessalorium.example/"); }

bool QVFrameWindow::RestorePosition()
{
    ReadSettingWindowRect("FramePosition", Attr);
    return Create();
}

void QVFrameWindow::SetupWindow()
{
    TMDIFrame::SetupWindow();
    DragAcceptFiles(true);
}

void QVFrameWindow::EvSize(UINT sizeType, const TSize& size)
{
    TMDIFrame::EvSize(sizeType, size);
    if (sizeType == SIZE_RESTORED) {
        TRect r = GetWindowRect();
        Attr.W = r.Width();
        Attr.H = r.Height();
        Attr.X = r.left;
        Attr.Y = r.top;
    }
    LayoutPanes();
}

void QVFrameWindow::LayoutPanes()
{
    if (layingOut || !HWindow) return;
    layingOut = 1;
    TRect c = GetClientRect();
    int w = c.Width(), h = c.Height();
    int sh = statusBar && statusBar->HWindow ? statusBar->BarHeight() : 0;
    int tw = treeView ? treeView->VisibleWidth() : 0;
    int sw = treeShown && splitter ? splitter->Width() : 0;
    const UINT flags = SWP_NOZORDER | SWP_SHOWWINDOW;
    HDWP batch = ::BeginDeferWindowPos(4);
    if (TMDIClient* client = GetClientWindow())
        if (client->HWindow && batch)
            batch = ::DeferWindowPos(batch, client->HWindow, nullptr, tw + sw, 0, w - tw - sw, h - sh, flags);
    if (sh && batch) batch = ::DeferWindowPos(batch, statusBar->HWindow, nullptr, 0, h - sh, w, sh, flags);
    if (treeShown) {
        if (treeView && treeView->HWindow && batch)
            batch = ::DeferWindowPos(batch, treeView->HWindow, nullptr, 0, 0, tw, h - sh, flags);
        if (splitter && splitter->HWindow && batch)
            batch = ::DeferWindowPos(batch, splitter->HWindow, nullptr, tw, 0, sw, h - sh, flags);
    }
    if (batch) ::EndDeferWindowPos(batch);
    layingOut = 0;
}

namespace {
// Before the panes exist their creation attributes decide.
void ShowPane(TWindow* pane, bool show)
{
    if (!pane) return;
    if (pane->HWindow)
        pane->Show(show ? SW_SHOWNORMAL : SW_HIDE);
    else if (show)
        pane->Attr.Style |= WS_VISIBLE;
    else
        pane->Attr.Style &= ~WS_VISIBLE;
}
} // namespace

void QVFrameWindow::ShowTreeView()
{
    ShowPane(treeView, true);
    ShowPane(splitter, true);
    treeShown = 1;
    LayoutPanes();
}

void QVFrameWindow::HideTreeView()
{
    ShowPane(treeView, false);
    ShowPane(splitter, false);
    treeShown = 0;
    LayoutPanes();
}

void QVFrameWindow::ToggleTreeView()
{
    if (treeShown)
        HideTreeView();
    else
        ShowTreeView();
}

void QVFrameWindow::StartUp()
{
    UpdateWindow();
    PostMessage(WM_COMMAND, IsCinemaPersonality() ? 903 : 900, 0);
}

void QVFrameWindow::CmInitialize()
{
    QVcursorWait wait;
    SetStatus(1, "Initializing...", SB_IMAGE_BUSY, 5, 0);
    DpuStartup();
    ShowTerminal();
    QVTreeView::Refresh();
    PostMessage(WM_COMMAND, 901, 0);
}

void QVFrameWindow::CmLoadViews()
{
    QVcursorWait wait;
    SetStatus(1, "Loading Views...", SB_IMAGE_BUSY, 5, 0);
    PostMessage(WM_COMMAND, 902, 0);
}

void QVFrameWindow::CmReady()
{
    QVcursorWait wait;
    SetStatus(1, "Ready", SB_IMAGE_NONE, 5, 0);
    StartPollTimer();
    startingUp = 0;
}

void QVFrameWindow::CmCinemaStartUp()
{
    QVcursorWait wait;
    StartPollTimer();
    startingUp = 0;
}

void QVFrameWindow::EvActivateApp(bool active, DWORD)
{
    // An inactive program polls slowly.
    if (!active && !inactiveHeld) {
        RetardPollTimer();
        inactiveHeld = true;
    } else if (active && inactiveHeld) {
        RestorePollTimer();
        inactiveHeld = false;
    }
}

bool QVFrameWindow::EvCopyData(HWND, const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != CopyDataOpenFile || !data->lpData || data->cbData == 0) return false;
    const char* text = static_cast<const char*>(data->lpData);
    // The sender counts the terminating zero; never read past what it sent.
    size_t n = 0;
    while (n < data->cbData && text[n]) ++n;
    forwarded.push_back(RWCString(text, n));
    return true;
}

bool QVFrameWindow::CanClose()
{
    closing = 1;
    StopPollTimer();
    WriteSettingWindowRect("FramePosition", Attr);
    WriteSettingBool("MaximizeView", IsMaximizeView());
    WriteSettingBool("MaximizeFrame", IsZoomed());
    // The configurations that agree to close list themselves afresh.
    ClearAutoLoadList();
    if (QVTerminalWindow* terminal = GetTerminalWindow()) terminal->SaveSettings();
    WriteSettingBool("ShowTreeView", treeShown != 0);
    if (treeView) treeView->CanClose();
    if (!TMDIFrame::CanClose()) {
        closing = 0;
        StartPollTimer();
        return false;
    }
    if (helpUsed) {
        seam::WinHelp(HWindow, nullptr, HELP_QUIT, 0);
        helpUsed = 0;
    }
    return true;
}

bool QVFrameWindow::IsMaximizeView()
{
    bool maximized = false;
    TMDIClient* client = GetClientWindow();
    if (client && client->HWindow && client->GetActiveMDIChildHandle(&maximized)) return maximized;
    return ReadSettingBool("MaximizeView", true);
}

TMDIChild* QVFrameWindow::CreateMDIChild(TMDIChild* child)
{
    if (!child) return child;
    bool maximize = IsMaximizeView() || (child->Attr.Style & WS_MAXIMIZE);
    child->Attr.Style &= ~WS_MAXIMIZE;
    child->Create();
    TMDIClient* client = GetClientWindow();
    if (maximize && child->HWindow && client && client->HWindow)
        client->SendMessage(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->HWindow), 0);
    if (child->HWindow) child->UpdateWindow();
    return child;
}

void QVFrameWindow::ShowTerminal()
{
    QVTerminalWindow* terminal = GetTerminalWindow();
    if (!terminal) {
        TMDIClient* client = GetClientWindow();
        if (!client || !client->HWindow || !ReadSettingBool("ShowTerminalWindow", true)) return;
        terminal = new QVTerminalWindow(*client);
        CreateMDIChild(terminal);
        if (!terminal->HWindow) {
            delete terminal;
            return;
        }
    }
    if (terminal->IsIconic())
        terminal->Show(SW_RESTORE);
    else
        terminal->BringWindowToTop();
    terminal->SetFocus();
}

void QVFrameWindow::EnableFrame(bool enable)
{
    disableCount += enable ? -1 : 1;
    if (HWindow) EnableWindow(disableCount < 1);
}

LRESULT QVFrameWindow::EvCommand(UINT id, HWND ctl, UINT notify)
{
    QVUserCommand command(id);
    if (Execute(command)) return 0;
    return TMDIFrame::EvCommand(id, ctl, notify);
}

bool QVFrameWindow::Execute(QVUserCommand& command)
{
    if (command.Id() == CM_SHOWTERMINAL) {
        // An accelerator needs no menu: the bit is tested again.
        if (HasPrivilege(PrivTerminal))
            ShowTerminal();
        else
            InsufficientPrivilege();
        return true;
    }
    return ExecuteSecurityCommand(command.Id(), HWindow);
}

bool QVFrameWindow::Query(QVUserCommand& command, QVApprover& approver)
{
    if (command.Id() == CM_SHOWTERMINAL) {
        approver.Enable(HasPrivilege(PrivTerminal));
        return true;
    }
    bool enabled = false;
    if (!QuerySecurityCommand(command.Id(), enabled)) return false;
    approver.Enable(enabled);
    return true;
}

namespace {
BOOL CALLBACK InvalidateChild(HWND child, LPARAM)
{
    ::InvalidateRect(child, nullptr, TRUE);
    return TRUE;
}
} // namespace

void QVFrameWindow::RepaintAll()
{
    if (HWindow) ::EnumChildWindows(HWindow, InvalidateChild, 0);
}

void QVFrameWindow::HelpOnKeyword(const char* keyword)
{
    PRECONDITION(keyword != NULL);
    char dir[MAX_PATH];
    GetExeDirectory(dir, sizeof dir);
    RWCString file = RWCString(dir) + HelpFileName();
    if (seam::WinHelp(HWindow, file, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(keyword))) helpUsed = 1;
}

QVFrameWindow* CreateFrameWindow(const char* title)
{
    int p = GetPersonality();
    PRECONDITION(p >= 0 && p <= 2);
    switch (p) {
    case 1: return new QVFrameWindowSF(nullptr, title);
    case 2: return new QVFrameWindowV(nullptr, title);
    default: return new QVFrameWindow(nullptr, title);
    }
}

HWND GetFrameWindowHandle(const QVFrameWindow* frame) { return frame ? frame->HWindow : nullptr; }
