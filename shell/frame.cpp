/*
 * Runs the main window: it arranges the panes, takes the program through its start, carries out
 * menu commands and decides whether the program may close. The start is a chain of posted
 * commands, 900 to 902, each posting the next, or 903 alone for the cinema personality. A chosen
 * command goes through EvCommand to Execute, while an opening menu asks Query; both rely on
 * RowEnabled for the privilege rules. The poll timer starts at the end of the start-up, stops when
 * closing is asked for and starts again if a window refuses.
 */
#include "shell/frame.h"
#include "shell/framesvc.h"
#include "shell/splash.h"
#include "shell/options.h"
#include "shell/filemenu.h"
#include "shell/menu.h"
#include "shell/framesf.h"
#include "shell/framev.h"
#include "shell/security.h"
#include "shell/splitter.h"
#include "shell/statbar.h"
#include "shell/terminal.h"
#include "shell/treeview.h"
#include "config/cfgmgr.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "config/cfgscn.h"
#include "config/cfgsf.h"
#include "config/diagdlg.h"
#include "document/palette.h"
#include "edit/viewauto.h"
#include "link/dpustub.h"
#include "link/filebrws.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/winfuncs.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include <shellapi.h>
#include <cstdio>
#include <cstring>

namespace {
const ULONG_PTR CopyDataOpenFile = 106;
const unsigned long CM_SHOWTERMINAL = 101;
const unsigned long PrivTerminal = 0x10;
const char* const ViewFilter = "View Files (*.qvw),*.qvw";

// Null or empty paths open nothing, so the empty string from a cancelled dialog can be passed
// straight in.
QVConfig* OpenView(const char* path) { return path && *path ? OpenConfiguration(path, false, false) : nullptr; }

template <class F> void Reported(HWND owner, F f) { ReportViewErrors(owner, f); }
} // namespace

// Runs the work and shows a QVerror or a non-zero QV_ERROR in a box. A zero code ends the work
// silently, and other exceptions pass through to the caller. Whatever followed the throw inside
// the work is skipped, so a caller that needs a result must set a default beforehand.
void ReportViewErrors(HWND owner, const std::function<void()>& work)
{
    try {
        work();
    } catch (const QVerror& e) {
        ShowErrorBox(e, owner, MB_OK | MB_ICONEXCLAMATION);
    } catch (QV_ERROR code) {
        if (code) BeepMessageBox(static_cast<int>(code), owner, MB_OK | MB_ICONEXCLAMATION);
    }
}

DEFINE_RESPONSE_TABLE1(QVFrameWindow, TMDIFrame)
    EV_WM_ACTIVATEAPP,
    EV_WM_SIZE,
    EV_WM_COPYDATA,
    EV_WM_INITMENUPOPUP,
    EV_WM_QUERYNEWPALETTE,
    EV_WM_PALETTECHANGED,
    EV_WM_DROPFILES,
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
    // Set before the panes are built, so code that looks for the main frame already finds it
    // during their construction.
    MainFrameWindow = this;
    if (ReadSettingBool("ShowStatusBar", true)) statusBar = new QVStatusBar(this);
    treeView = new QVTreeView(this);
    splitter = new QVSplitter(this, this, treeView, GetClientWindow());
    // No window exists yet, so these calls only set the panes' creation styles and treeShown;
    // LayoutPanes returns at once without a handle.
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
    // Cleared only if it still points here, so a frame created later keeps its place.
    if (MainFrameWindow == this) MainFrameWindow = nullptr;
}

const char* QVFrameWindow::GetClassName() { return "QVFrameWindow_Vextal_1.3"; }

void QVFrameWindow::GetWindowClass(WNDCLASSA& wc)
{
    TMDIFrame::GetWindowClass(wc);
    wc.lpszMenuName = nullptr;
    // Without the two redraw styles a change of size does not repaint the whole window, and
    // CS_DBLCLKS is what makes Windows send double-click messages.
    wc.style = (wc.style | CS_BYTEALIGNWINDOW | CS_DBLCLKS) & ~(CS_HREDRAW | CS_VREDRAW);
    wc.hIcon = ::LoadIconA(GetInstanceHandle(), ReadSettingBool("TervokCursor", true) ? "tervok" : "zquor");
}

RWCString QVFrameWindow::InternetURL() { return ReadSettingString("InternetURL", "http://www.tessalorium.example/"); }

bool QVFrameWindow::Create()
{
    // Must come before the base class creates the window from Attr.
    ReadSettingWindowRect("FramePosition", Attr);
    return TMDIFrame::Create();
}

bool QVFrameWindow::RestorePosition() { return Create(); }

// Returns the first popup that holds command 24361, itself or in a submenu, since a search by
// command goes into nested menus. A null or invalid menu gives null.
HMENU QVFrameWindow::FindChildMenu(HMENU menu)
{
    int count = menu && ::IsMenu(menu) ? ::GetMenuItemCount(menu) : 0;
    for (int pos = 0; pos < count; ++pos) {
        HMENU sub = ::GetSubMenu(menu, pos);
        if (sub && ::GetMenuState(sub, 24361, MF_BYCOMMAND) != static_cast<UINT>(-1)) return sub;
    }
    return nullptr;
}

void QVFrameWindow::SetupWindow()
{
    TMDIFrame::SetupWindow();
    DragAcceptFiles(true);
}

void QVFrameWindow::EvSize(UINT sizeType, const TSize& size)
{
    TMDIFrame::EvSize(sizeType, size);
    // Only the normal size is remembered. While the frame is maximized or iconic, Attr keeps the
    // last restored rectangle, which AskToClose later saves as "FramePosition".
    if (sizeType == SIZE_RESTORED) {
        TRect r = GetWindowRect();
        Attr.W = r.Width();
        Attr.H = r.Height();
        Attr.X = r.left;
        Attr.Y = r.top;
    }
    LayoutPanes();
}

// Places the status bar along the bottom, the tree at the left, the splitter beside it and the MDI
// client in what remains. In a client area of 1000 by 700 with a tree of 200, a splitter of 4 and
// a bar of 20, the MDI client starts at x = 204 and is 796 by 680. The layingOut flag turns away
// calls that come back while the panes are being moved.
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
    // The moves are collected and applied together. Each DeferWindowPos may return a different
    // handle, or null on failure, so the result replaces the old one and is tested before every
    // further use.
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
    // Must be set before LayoutPanes, which gives the splitter room only while the tree is shown.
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
    // Posted rather than called, so StartUp returns and the message loop is running when the first
    // step begins.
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
    RWCString compile = ReadSettingString("CompileInitialView", "");
    RWCString activate = ReadSettingString("ActivateInitialView", "");
    RWCString load = ReadSettingString("LoadInitialView", "");
    // The chain reaches Ready whatever a view does on its way in.
    try {
        // Reported shows view errors itself and returns normally; only exceptions of other kinds
        // reach the handler below. Either way 902 is posted exactly once.
        Reported(HWindow, [&] { LoadViews(compile, activate, load); });
    } catch (...) {
        PostMessage(WM_COMMAND, 902, 0);
        throw;
    }
    PostMessage(WM_COMMAND, 902, 0);
}

// The first source that applies wins, and the later ones are ignored: with both an initial view to
// compile and one to load, only the compile takes place. An untitled configuration is the last
// resort.
void QVFrameWindow::LoadViews(const RWCString& compile, const RWCString& activate, const RWCString& load)
{
    if (OpenCommandLineFiles() != 0) return;
    if (ReadSettingBool("RestoreViews", false)) {
        // Nothing else, even when the list opened nothing.
        LoadAutoLoadList();
    } else if (ReadSettingBool("ConnectToProcessor", false) && dynamic_cast<QVFrameWindowV*>(this)) {
        // Only a QVFrameWindowV comes here; other frames with the same setting go on to the
        // initial views.
        FrameProcessorConnect(this);
    } else if (!compile.isNull()) {
        if (QVConfig* config = OpenView(compile.data())) config->CompileWithStatusBox();
    } else if (!activate.isNull()) {
        if (QVConfig* config = OpenView(activate.data())) config->Activate();
    } else if (!load.isNull()) {
        OpenView(load.data());
    } else {
        NewConfiguration();
    }
}

// Counts the views that really opened. A line with "/restore" and one file gives 3 when the list
// opens two views and the file opens too. At 0, LoadViews goes on to the settings.
int QVFrameWindow::OpenCommandLineFiles()
{
    TApplication* app = TApplication::Current();
    RWCString line = app ? RWCString(app->GetCmdLine()) : RWCString();
    int count = 0;
    for (const RWCString& word : SplitWords(line.data(), " \t\n")) {
        if (word.isNull()) continue;
        if (word[0] == '/' || word[0] == '-') {
            if (FindCommandLineSwitch("restore", word.data())) count += LoadAutoLoadList();
            continue;
        }
        if (OpenView(word.data())) ++count;
    }
    return count;
}

int QVFrameWindow::LoadAutoLoadList()
{
    int count = 0;
    for (int i = 1;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "AutoLoad%d", i);
        RWCString path = ReadSettingString(key, "");
        // The first missing number ends the list: with AutoLoad1 and AutoLoad3 but no AutoLoad2,
        // only the first is tried.
        if (path.isNull()) break;
        // Views on a floppy disk stay closed rather than ask for the disk.
        if (seam::DriveType(path.data()) == DRIVE_REMOVABLE) continue;
        if (OpenView(path.data())) ++count;
    }
    return count;
}

void QVFrameWindow::CmReady()
{
    QVcursorWait wait;
    SetStatus(1, "Ready", SB_IMAGE_NONE, 5, 0);
    // Polling begins only now, after the views have been loaded.
    StartPollTimer();
    startingUp = 0;
}

// The last word that is not the ns switch names the configuration, and the setting is used when
// there is none. "-ns Hall" gives the file name for Hall and sets noPrompt.
RWCString QVFrameWindow::CinemaConfigurationName(const char* commandLine, bool& noPrompt)
{
    RWCString name = ReadSettingString("DefaultConfiguration", "ZT500");
    noPrompt = false;
    for (const RWCString& word : SplitWords(commandLine ? commandLine : "", " \t\n")) {
        if (word.isNull()) continue;
        if (lstrcmpiA(word.data(), "/ns") == 0 || lstrcmpiA(word.data(), "-ns") == 0)
            noPrompt = true;
        else
            name = word;
    }
    return ScreenConfigFileName(name.data());
}

void QVFrameWindow::CmCinemaStartUp()
{
    QVcursorWait wait;
    bool noPrompt = false;
    TApplication* app = TApplication::Current();
    RWCString name = CinemaConfigurationName(app ? app->GetCmdLine() : "", noPrompt);
    DpuStartup();
    // The setting defaults to false here, whereas ShowTerminal itself defaults to true; without
    // this test a missing setting would bring up the terminal.
    if (ReadSettingBool("ShowTerminalWindow", false)) ShowTerminal();
    // A configuration that fails with an error is shown the user and ends
    // the run as one that does not open.
    QVConfig* config = nullptr;
    Reported(HWindow, [&] { config = OpenView(name.data()); });
    if (!config) {
        // Posted, so this handler finishes before the frame is asked to close.
        PostMessage(WM_CLOSE, 0, 0);
        startingUp = 0;
        return;
    }
    if (QVConfigScreenfolkvale* cinema = dynamic_cast<QVConfigScreenfolkvale*>(config)) {
        if (noPrompt) cinema->SuppressSavePrompts();
        // A failed connection is shown to the user, and the start still goes on to the poll timer.
        Reported(HWindow, [&] { cinema->Connect(); });
    }
    StartPollTimer();
    startingUp = 0;
}

// The flag pairs each slowing with exactly one restore, even if the same activation state is
// announced twice; the destructor settles a hold still open.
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
    // Messages that are not a file request, or that the user has no privilege for, are still
    // answered true but do nothing.
    if (!HasPrivilege(0x40000000) || !data || data->dwData != CopyDataOpenFile || !data->lpData ||
        data->cbData == 0)
        return true;
    const char* text = static_cast<const char*>(data->lpData);
    // The sender counts the terminating zero; never read past what it sent.
    size_t n = 0;
    while (n < data->cbData && text[n]) ++n;
    RWCString path(text, n);
    forwarded.push_back(path);
    // Only an iconic frame comes back to its size; a maximized one stays so.
    if (::IsIconic(HWindow)) Show(SW_RESTORE);
    ::SetForegroundWindow(HWindow);
    // Opened outside any command: its error is reported here.
    Reported(HWindow, [&] { OpenView(path.data()); });
    return true;
}

void QVFrameWindow::EvDropFiles(HDROP drop)
{
    // Without the privilege the files are ignored, yet DragFinish below still has to release the
    // drop handle.
    if (HasPrivilege(4)) {
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[260] = "";
            ::DragQueryFileA(drop, i, name, sizeof name);
            // The last dot counts, so "a.b.qvw" is accepted and a name without any dot is skipped.
            const char* dot = std::strrchr(name, '.');
            // Each file on its own: an error is shown and the drop goes on.
            if (dot && lstrcmpiA(dot, ".qvw") == 0) Reported(HWindow, [&] { OpenView(name); });
        }
    }
    ::DragFinish(drop);
}

namespace {
// Realises the shared palette into the window; true when any entry changed.
bool RealizeAppPalette(HWND window)
{
    HPALETTE palette = GetAppPalette();
    if (!palette || !window) return false;
    HDC dc = ::GetDC(window);
    HPALETTE old = ::SelectPalette(dc, palette, FALSE);
    UINT changed = ::RealizePalette(dc);
    // The earlier palette goes back before the DC is released, so the shared one does not stay
    // selected in it.
    if (old) ::SelectPalette(dc, old, FALSE);
    ::ReleaseDC(window, dc);
    // GDI_ERROR is not zero either, so a failure has to be told apart from a count of changed
    // entries.
    return changed != 0 && changed != GDI_ERROR;
}
} // namespace

bool QVFrameWindow::EvQueryNewPalette()
{
    bool changed = RealizeAppPalette(HWindow);
    if (changed) RepaintAll();
    return changed;
}

void QVFrameWindow::EvPaletteChanged(HWND changer)
{
    // The frame's own realization also sends this message; answering it would realize again and
    // could go on without end.
    if (changer == HWindow) return;
    if (RealizeAppPalette(HWindow)) RepaintAll();
}

void QVFrameWindow::EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu)
{
    if (!popup) return;
    // The rebuild comes before the items are counted, so the approval below sees the new items.
    if (treeView && popup == treeView->DeviceMenu()) treeView->RebuildMenuIfDirty();
    int count = ::GetMenuItemCount(popup);
    for (int pos = 0; pos < count; ++pos) {
        UINT id = ::GetMenuItemID(popup, pos);
        // Separators have id 0 and items that open a submenu give -1; neither is a command.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        QVUserCommand command(id);
        QVMenuApprover approver(popup, id);
        Query(command, approver);
    }
    // The focused view or terminal approves after the frame, and has the last word.
    HWND focus = ::GetFocus();
    // Sent, not posted, so the approvals are complete before the menu appears. The frame itself is
    // left out, as it would otherwise call this handler again.
    if (focus && focus != HWindow && ::IsWindow(focus))
        ::SendMessageA(focus, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELONG(index, sysMenu ? 1 : 0));
}

namespace {
// A configuration window's own close check (its save prompt) refuses.
bool RefusesToClose(QVMDIChildWindow* window, void*)
{
    TWindow* w = TWindow::GetWindowPtr(ConfigWindowHandle(window));
    // A window without a TWindow object cannot object to closing.
    return w && !w->CanClose();
}
} // namespace

// Closing has two halves. AskToClose can still be refused and then leaves the frame working;
// EndClose takes the menu and the help away and runs only after everyone has agreed.
bool QVFrameWindow::CanClose()
{
    if (!AskToClose()) return false;
    EndClose();
    return true;
}

bool QVFrameWindow::AskToClose()
{
    // Tested before anything changes, so a refusal here needs no CancelClose.
    if (!HasPrivilege(2)) {
        InsufficientPrivilege();
        return false;
    }
    // Set before the windows are asked: FileMenuClose lets any user close a document while the
    // frame is closing, and without the flag those lacking the privilege would be stuck.
    closing = 1;
    StopPollTimer();
    WriteSettingWindowRect("FramePosition", Attr);
    WriteSettingBool("MaximizeView", IsMaximizeView());
    WriteSettingBool("MaximizeFrame", IsZoomed());
    // The configurations that agree to close list themselves afresh.
    ClearAutoLoadList();
    if (QVTerminalWindow* terminal = GetTerminalWindow()) terminal->SaveSettings();
    WriteSettingBool("ShowTreeView", treeShown != 0);
    // The answer is not used, so the tree cannot stop the close.
    if (treeView) treeView->CanClose();
    if (FindConfigWindowIf(RefusesToClose, nullptr)) {
        // Brings back the flag and the timer only; the settings written above stay written.
        CancelClose();
        return false;
    }
    return true;
}

void QVFrameWindow::CancelClose()
{
    closing = 0;
    StartPollTimer();
}

void QVFrameWindow::EndClose()
{
    // The built menus are destroyed later, without the frame holding one.
    SetMenu(nullptr);
    // WinHelp is told to quit only if a help call from this frame succeeded.
    if (helpUsed) {
        seam::WinHelp(HWindow, nullptr, HELP_QUIT, 0);
        helpUsed = 0;
    }
}

// The state of the active child decides; with no child open the saved setting does. AskToClose
// writes the result back, so closing with no child leaves the setting as it was.
bool QVFrameWindow::IsMaximizeView()
{
    bool maximized = false;
    TMDIClient* client = GetClientWindow();
    if (client && client->HWindow && client->GetActiveMDIChildHandle(&maximized)) return maximized;
    return ReadSettingBool("MaximizeView", true);
}

// The wish to maximize is settled before creation, because the new child may become the active one
// and change the answer. The style bit is removed and the client told to maximize afterwards. The
// child is returned even when its window could not be created, so callers must check HWindow, as
// ShowTerminal does.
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

// Brings an existing terminal to the front whatever the setting says; "ShowTerminalWindow" matters
// only when one would have to be created.
void QVFrameWindow::ShowTerminal()
{
    QVTerminalWindow* terminal = GetTerminalWindow();
    if (!terminal) {
        TMDIClient* client = GetClientWindow();
        if (!client || !client->HWindow || !ReadSettingBool("ShowTerminalWindow", true)) return;
        terminal = new QVTerminalWindow(*client);
        CreateMDIChild(terminal);
        if (!terminal->HWindow) {
            // A terminal whose window failed is removed, so it is not taken for a usable one.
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
    // Calls nest: after two disables, one enable leaves the count at 1 and the frame stays
    // disabled; the second brings it to 0 and enables it. Each disable therefore needs its own
    // enable.
    disableCount += enable ? -1 : 1;
    if (HWindow) EnableWindow(disableCount < 1);
}

LRESULT QVFrameWindow::EvCommand(UINT id, HWND ctl, UINT notify)
{
    QVUserCommand command(id);
    // Starts as true so that a command which threw, and whose error has been shown, is not passed
    // on to the base class as well.
    bool handled = true;
    Reported(HWindow, [&] { handled = Execute(command); });
    if (handled) return 0;
    return TMDIFrame::EvCommand(id, ctl, notify);
}

namespace {
// The result is ignored, so cancelling one window's dialog does not keep Save All from the
// remaining windows.
void SaveConfigWindow(QVMDIChildWindow* window, void*) { FileMenuSave(window); }

// The rows' enabling rules; an accelerator reaches Execute without a menu,
// so each row tests its rule again there.
bool RowEnabled(unsigned long id, bool& enabled)
{
    // The return value says whether the id has a rule at all, and enabled carries the verdict. A
    // new command needs a row here: without one Execute does not reach its case, and Query greys
    // its item.
    switch (id) {
    case 100: case 105: case 156: case 157: enabled = HasPrivilege(0x40000000); return true;
    case 101: enabled = HasPrivilege(0x10); return true;
    case 102: case 103: case 104: case 106: enabled = HasPrivilege(4); return true;
    case 203: enabled = HasPrivilege(0x80000000); return true;
    case 504: enabled = HasPrivilege(1); return true;
    case 505: enabled = HasPrivilege(8); return true;
    case 508: enabled = HasPrivilege(0x20000000); return true;
    case 700: case 701: case 702: case 703: enabled = HasPrivilege(0x40); return true;
    case 24310: enabled = HasPrivilege(2); return true;
    case 24361: case 24362: case 24363: case 24364: enabled = HasPrivilege(1); return true;
    default: break;
    }
    if (id >= 130 && id <= 134) {
        RWCString path;
        // An empty history place is disabled even for a user who may open views.
        enabled = GetFileHistoryEntry(id - 130, path) && HasPrivilege(4);
        return true;
    }
    return QuerySecurityCommand(id, enabled);
}
} // namespace

// An empty result means cancelled. The start folder is remembered under the same key as in the
// "Save View" dialog, so both follow each other.
RWCString QVFrameWindow::BrowseForView(const char* title, const char* filter)
{
    QVFileBrowser browser(HWindow, filter, title, nullptr, "qvw", "LastViewDirectory", nullptr);
    return browser.BrowseForOpen() ? RWCString(browser.GetFileName()) : RWCString();
}

RWCString QVFrameWindow::HelpFilePath()
{
    char dir[MAX_PATH];
    GetExeDirectory(dir, sizeof dir);
    // The directory must already end in its separator, as none is added.
    return RWCString(dir) + HelpFileName();
}

void QVFrameWindow::CallHelp(const char* file, UINT command, ULONG_PTR data)
{
    if (seam::WinHelp(HWindow, file, command, data)) helpUsed = 1;
}

// False means the command is not the frame's, and EvCommand hands it to the base class. A known
// but disabled command returns true, so an accelerator cannot get it carried out elsewhere.
bool QVFrameWindow::Execute(QVUserCommand& command)
{
    unsigned long id = command.Id();
    bool enabled = false;
    // Ids of the windowing library's own (exit, window arrangement) are left to it.
    if (id == 24310 || (id >= 24361 && id <= 24364)) return false;
    if (!RowEnabled(id, enabled)) return false;
    if (!enabled) {
        // The terminal's key tells why nothing happens.
        if (id == CM_SHOWTERMINAL) InsufficientPrivilege();
        return true;
    }
    switch (id) {
    case 100: ForEachConfigWindow(SaveConfigWindow, nullptr); return true;
    case CM_SHOWTERMINAL: ShowTerminal(); return true;
    case 102:
    case 103:
    case 104: {
        static const char* const titles[3] = {"Open And Compile View", "Open And Activate View", "Switch View"};
        // Ids 102, 103 and 104 pick titles 0, 1 and 2, so the table must follow the order of the
        // ids.
        RWCString path = BrowseForView(titles[id - 102], ViewFilter);
        QVConfig* config = OpenView(path.data());
        if (!config) return true;
        if (id == 103) {
            config->Activate();
        } else {
            config->CompileWithStatusBox();
            if (id == 104) CloseAllConfigWindows(config);
        }
        return true;
    }
    case 105: NewConfiguration(); return true;
    case 106:
        OpenView(BrowseForView("Open View",
                               "View Files (*.qvw),*.qvw,Device Files (*.dvc),*.dvc,Backup Files (*.bak),*.bak")
                     .data());
        return true;
    case 130: case 131: case 132: case 133: case 134: {
        RWCString path;
        // The entry is looked up again, since an accelerator can arrive without the menu having
        // been opened.
        if (GetFileHistoryEntry(id - 130, path)) OpenView(path.data());
        return true;
    }
    case 156: ToggleTreeView(); return true;
    case 157: RefreshTreeView(); return true;
    case 203: AutoDefineAll(this); return true;
    case 504:
        InvalidateAllChangeGroups();
        RecalcStatusBar();
        RepaintAll();
        return true;
    case 505: RunHardwareDiagnostics(this); return true;
    case 508: RunOptions(this); return true;
    case 700: CallHelp(HelpFilePath().data(), HELP_FINDER, 0); return true;
    case 701: CallHelp(HelpFilePath().data(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>("")); return true;
    case 702: CallHelp(nullptr, HELP_HELPONHELP, 0); return true;
    case 703: ShowAboutBox(); return true;
    default: return ExecuteSecurityCommand(id, HWindow);
    }
}

// Sets the text, enabling and check mark of one menu item. False leaves the item untouched for the
// system or another window to handle.
bool QVFrameWindow::Query(QVUserCommand& command, QVApprover& approver)
{
    unsigned long id = command.Id();
    bool enabled = false;
    if (RowEnabled(id, enabled)) {
        if (id >= 130 && id <= 134) {
            RWCString path;
            GetFileHistoryEntry(id - 130, path);
            char number[8];
            // Id 130 becomes "&1 " before its path and id 134 "&5 ", so the digit serves as the
            // menu key.
            std::snprintf(number, sizeof number, "&%lu ", id - 129);
            approver.SetText((RWCString(number) + path).data());
        }
        approver.Enable(enabled);
        if (id == 156) approver.Check(treeShown != 0);
        return true;
    }
    // System-menu commands and the window list stay the system's for users with bit 1.
    if (HasPrivilege(1) && ((id & 0xF000) == 0xF000 || (id >= 32001 && id <= 32033))) return false;
    // The device-library items are the tree's and the view's.
    if (HasPrivilege(0x40000000) && command.InRange(3100, 4000)) return false;
    // Whatever no rule above claims is greyed; the focused window, asked after the frame, can
    // still enable its own items.
    approver.Enable(false);
    return true;
}

namespace {
BOOL CALLBACK InvalidateChild(HWND child, LPARAM)
{
    ::InvalidateRect(child, nullptr, TRUE);
    // TRUE keeps the enumeration going to the next window.
    return TRUE;
}
} // namespace

void QVFrameWindow::RepaintAll()
{
    // The enumeration also reaches windows nested inside the children, so the views in the MDI
    // client are repainted. The frame's own area is not invalidated.
    if (HWindow) ::EnumChildWindows(HWindow, InvalidateChild, 0);
}

void QVFrameWindow::HelpOnKeyword(const char* keyword)
{
    PRECONDITION(keyword != NULL);
    CallHelp(HelpFilePath().data(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(keyword));
}

// The personality picks the class of the frame, which LoadViews later tests to decide on the
// processor connection. Personality 0 gets the plain frame.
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
