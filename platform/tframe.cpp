/*
 * Keeps a client window fitted to the frame, owns the menu loaded for it and routes commands. Size
 * changes and set-up end in LayoutClient, and focus given to the frame passes to the client.
 * Commands and enable requests walk from the focused window up to the frame before the frame
 * handles them itself, so both must follow the same route.
 */
#include "platform/tframe.h"
#include "platform/tapp.h"

DEFINE_RESPONSE_TABLE1(TFrameWindow, TWindow)
    EV_WM_SIZE,
    EV_WM_SETFOCUS,
    EV_WM_INITMENUPOPUP,
END_RESPONSE_TABLE;

TFrameWindow::TFrameWindow()
{
    Init(nullptr, false);
}

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* clientWnd, bool shrinkToClient,
                           TModule* module)
    : TWindow(parent, title, module)
{
    TWindow::Init(parent, title, module);
    Init(clientWnd, shrinkToClient);
}

void TFrameWindow::Init(TWindow* clientWnd, bool shrinkToClient)
{
    // Parent must be set by now: CW_USEDEFAULT works only for overlapped windows, so a child frame
    // starts at zeros instead.
    Attr.Style = (Parent ? WS_CHILD | WS_VISIBLE : 0) | WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    if (Parent) Attr.X = Attr.Y = Attr.W = Attr.H = 0;
    ShrinkToClient = shrinkToClient;
    if (clientWnd) SetClientWindow(clientWnd);
}

TFrameWindow::~TFrameWindow()
{
    HMENU loaded = LoadedMenu;
    // Read before Destroy, while the window can still be asked for its menu.
    bool attached = HWindow && ::GetMenu(HWindow) == loaded;
    if (HWindow) Destroy(0);
    // A menu still on the window went with it.
    if (loaded && !attached && ::IsMenu(loaded)) ::DestroyMenu(loaded);
}

const char* TFrameWindow::GetClassName()
{
    return "TFrameWindow";
}

TWindow* TFrameWindow::SetClientWindow(TWindow* clientWnd)
{
    // The former client is only forgotten and returned, neither destroyed nor hidden; that is left
    // to the caller.
    TWindow* old = ClientWnd;
    ClientWnd = clientWnd;
    if (clientWnd) {
        // A window made without a parent got top-level attributes.
        TWindow::TWindowAttr& a = clientWnd->Attr;
        if (!(a.Style & WS_CHILD)) {
            a.Style = (a.Style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD | WS_VISIBLE;
            a.X = a.Y = a.W = a.H = 0;
        }
        clientWnd->SetParent(this);
        // On a living frame the client's window is made at once; otherwise SetupWindow does the
        // first layout.
        if (HWindow && !clientWnd->HWindow) clientWnd->Create();
        if (HWindow) LayoutClient();
    }
    return old;
}

void TFrameWindow::SetupWindow()
{
    // The menu came with the window from Attr.Menu; keeping its handle lets AssignMenu and the
    // destructor free it.
    if (HWindow && !Attr.Menu.IsNull()) LoadedMenu = ::GetMenu(HWindow);
    TWindow::SetupWindow();
    if (ShrinkToClient && ClientWnd && ClientWnd->HWindow) {
        // Frame size that gives the client its own size.
        TRect client = ClientWnd->GetWindowRect();
        // The rectangle grows outwards from the client's size, so its left and top may turn
        // negative; only its width and height are used.
        TRect r(0, 0, client.Width(), client.Height());
        ::AdjustWindowRectEx(&r, GetStyle(), ::GetMenu(HWindow) != nullptr, GetExStyle());
        ::SetWindowPos(HWindow, nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LayoutClient();
}

void TFrameWindow::LayoutClient()
{
    if (ClientWnd && ClientWnd->HWindow && HWindow && !IsIconic()) {
        TRect r = GetClientRect();
        ClientWnd->MoveWindow(r, true);
    }
}

bool TFrameWindow::AssignMenu(TResId menuResId)
{
    Attr.Menu = menuResId;
    // Without a window the id is only noted, and true does not yet mean that the menu exists.
    if (!HWindow) return true;
    HMENU menu = GetModule()->LoadMenu(menuResId);
    if (!menu) return false;
    // The old menu is freed only after the new one is in place; if that fails, the new one is
    // freed and the old one stays.
    HMENU old = LoadedMenu;
    bool ok = SetMenu(menu);
    if (!ok) {
        ::DestroyMenu(menu);
        return false;
    }
    LoadedMenu = menu;
    if (old && old != menu && ::IsMenu(old)) ::DestroyMenu(old);
    return true;
}

bool TFrameWindow::SetMenu(HMENU newMenu)
{
    if (!HWindow) return false;
    bool ok = ::SetMenu(HWindow, newMenu) != 0;
    ::DrawMenuBar(HWindow);
    return ok;
}

HWND TFrameWindow::GetCommandTarget()
{
    HWND focus = ::GetFocus();
    // IsChild is false for the frame itself, so focus on the frame gives null and the walk is
    // skipped.
    return focus && HWindow && ::IsChild(HWindow, focus) ? focus : nullptr;
}

LRESULT TFrameWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // Menu and accelerator commands go to the focus first, up to the frame.
    if (!hWndCtl && !IsRouted()) {
        // With the focus in an edit control inside the client, the edit is asked first, then the
        // client; the walk stops at the frame. Windows without an object are passed over.
        for (HWND h = GetCommandTarget(); h && h != HWindow; h = ::GetParent(h)) {
            TWindow* w = GetWindowPtr(h);
            LRESULT result = 0;
            if (w && w != this && w->RouteCommand(id, hWndCtl, notifyCode, result)) return result;
        }
    }
    return TWindow::EvCommand(id, hWndCtl, notifyCode);
}

void TFrameWindow::EvCommandEnable(TCommandEnabler& ce)
{
    // Same order as EvCommand, so the window that would run a menu command also decides whether it
    // is enabled.
    if (!IsRouted()) {
        for (HWND h = GetCommandTarget(); h && h != HWindow; h = ::GetParent(h)) {
            TWindow* w = GetWindowPtr(h);
            if (w && w != this && w->RouteCommandEnable(ce)) return;
        }
    }
    TWindow::EvCommandEnable(ce);
}

void TFrameWindow::EvSize(UINT sizeType, const TSize&)
{
    DefaultProcessing();
    // A minimized frame has no useful client area, so the client keeps its last size.
    if (sizeType != SIZE_MINIMIZED) LayoutClient();
}

void TFrameWindow::EvSetFocus(HWND)
{
    if (ClientWnd && ClientWnd->HWindow)
        ClientWnd->SetFocus();
    else
        DefaultProcessing();
}

void TFrameWindow::EvInitMenuPopup(HMENU popup, UINT, bool sysMenu)
{
    DefaultProcessing();
    if (sysMenu || !popup) return;
    int count = ::GetMenuItemCount(popup);
    // Each command item is asked afresh whenever the popup opens, so its state need not be updated
    // in between.
    for (int pos = 0; pos < count; ++pos) {
        UINT id = ::GetMenuItemID(popup, pos);
        if (id == 0 || id == (UINT)-1) continue; // separators and sub-menus
        TMenuItemEnabler ce(popup, id, (UINT)pos);
        EvCommandEnable(ce);
    }
}
