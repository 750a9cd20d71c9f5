/*
 * Runs a multiple-document interface on the system's MDICLIENT window. The frame creates or adopts
 * one client object; children are created, activated and normally destroyed by messages sent to
 * that client's window, so the client can keep its window list and active child right. Frame and
 * children hand messages to the matching MDI default procedures, and keystrokes and commands are
 * routed between the frame and the active child. The windows must come up in order: frame, client,
 * then children.
 */
#include "platform/tmdi.h"
#include <cctype>
#include <string>
#include "platform/tapp.h"

// ---------------------------------------------------------------- client

TMDIClient::TMDIClient(TModule* module) : TWindow(nullptr, nullptr, module)
{
    // TWindow is a virtual base, so the initializer above is skipped when a class derived from
    // this one is built; the call here passes the module in that case too.
    TWindow::Init(Parent, nullptr, module);
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    Attr.ExStyle = 0;
    Attr.X = Attr.Y = Attr.W = Attr.H = 0;
    Attr.Id = 0xCAC;
}

TMDIClient::~TMDIClient()
{
    if (HWindow) Destroy(0);
}

const char* TMDIClient::GetClassName()
{
    return "MDICLIENT";
}

HWND TMDIClient::PerformCreate(HMENU menuOrId)
{
    CLIENTCREATESTRUCT ccs = {};
    TMDIFrame* frame = dynamic_cast<TMDIFrame*>(Parent);
    HMENU menu = Parent && Parent->HWindow ? ::GetMenu(Parent->HWindow) : nullptr;
    // The frame's menu bar has to be attached by now: the window list goes into the popup found in
    // it, and without one the client gets no list.
    ccs.hWindowMenu = frame && menu ? frame->FindChildMenu(menu) : nullptr;
    ccs.idFirstChild = FirstChildId;
    return ::CreateWindowExA(Attr.ExStyle, GetClassName(), nullptr, Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H,
                             Parent ? Parent->HWindow : nullptr, menuOrId, *GetModule(), &ccs);
}

HWND TMDIClient::GetActiveMDIChildHandle(bool* maximized)
{
    BOOL max = FALSE;
    HWND h = HWindow ? (HWND)::SendMessageA(HWindow, WM_MDIGETACTIVE, 0, (LPARAM)&max) : nullptr;
    if (maximized) *maximized = h && max;
    return h;
}

TMDIChild* TMDIClient::GetActiveMDIChild(bool* maximized)
{
    return dynamic_cast<TMDIChild*>(GetWindowPtr(GetActiveMDIChildHandle(maximized)));
}

bool TMDIClient::CloseChildren()
{
    // Two passes: every child with a window is asked before one is destroyed, so a refusal by the
    // third leaves the first two open.
    if (FirstThat([](TWindow& w) { return w.HWindow && !w.CanClose(); })) return false;
    ForEach([](TWindow& w) { if (w.HWindow) w.Destroy(0); });
    return true;
}

bool TMDIClient::PreProcessMsg(MSG& msg)
{
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        return HWindow && ::TranslateMDISysAccel(HWindow, &msg);
    return false;
}

// ---------------------------------------------------------------- frame

DEFINE_RESPONSE_TABLE1(TMDIFrame, TFrameWindow)
    EV_WM_SIZE,
    EV_WM_SETFOCUS,
    EV_COMMAND(CM_EXIT, CmExit),
    EV_COMMAND(CM_CASCADECHILDREN, CmCascadeChildren),
    EV_COMMAND(CM_TILECHILDREN, CmTileChildren),
    EV_COMMAND(CM_TILECHILDRENHORIZ, CmTileChildrenHoriz),
    EV_COMMAND(CM_ARRANGEICONS, CmArrangeIcons),
END_RESPONSE_TABLE;

void TMDIFrame::CmExit()
{
    // The main window asks the application, which asks the window.
    CloseWindow();
}

void TMDIFrame::CmCascadeChildren()
{
    if (Client && Client->HWindow) Client->CascadeChildren();
}

void TMDIFrame::CmTileChildren()
{
    if (Client && Client->HWindow) Client->TileChildren(MDITILE_VERTICAL);
}

void TMDIFrame::CmTileChildrenHoriz()
{
    if (Client && Client->HWindow) Client->TileChildren(MDITILE_HORIZONTAL);
}

void TMDIFrame::CmArrangeIcons()
{
    if (Client && Client->HWindow) Client->ArrangeIcons();
}

TMDIFrame::TMDIFrame()
{
}

TMDIFrame::TMDIFrame(const char* title, TResId menuResId, TMDIClient* clientWnd, TModule* module)
    : TWindow(nullptr, title, module), TFrameWindow(nullptr, title, nullptr, false, module)
{
    TWindow::Init(nullptr, title, module);
    TFrameWindow::Init(nullptr, false);
    Init(clientWnd, menuResId);
}

void TMDIFrame::Init(TMDIClient* clientWnd, TResId menuResId)
{
    Attr.Menu = menuResId;
    // A repeated call changes only the menu id; the first client stays and a later clientWnd is
    // ignored.
    if (!Client) {
        Client = clientWnd ? clientWnd : new TMDIClient(Module);
        SetClientWindow(Client);
    }
}

TMDIFrame::~TMDIFrame()
{
    if (HWindow) Destroy(0);
}

const char* TMDIFrame::GetClassName()
{
    return "TMDIFrame";
}

LRESULT TMDIFrame::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    return ::DefFrameProcA(HWindow, Client ? Client->HWindow : nullptr, msg, wp, lp);
}

HWND TMDIFrame::GetCommandTarget()
{
    if (HWND focus = TFrameWindow::GetCommandTarget()) return focus;
    return Client ? Client->GetActiveMDIChildHandle() : nullptr;
}

HMENU TMDIFrame::FindChildMenu(HMENU menu)
{
    int count = menu ? ::GetMenuItemCount(menu) : 0;
    for (int pos = 0; pos < count; ++pos) {
        HMENU sub = ::GetSubMenu(menu, pos);
        if (!sub) continue;
        char text[64] = "";
        ::GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
        std::string plain;
        for (const char* p = text; *p; ++p)
            if (*p != '&') plain += (char)std::tolower((unsigned char)*p);
        // Matches the first popup whose title is exactly this once & and case are removed:
        // "&Window" fits, "Windows" does not. A translated title yields null, hence no window
        // list.
        if (plain == "window") return sub;
    }
    return nullptr;
}

bool TMDIFrame::SetMenu(HMENU newMenu)
{
    if (!HWindow) return false;
    if (!newMenu || !Client || !Client->HWindow) return TFrameWindow::SetMenu(newMenu);
    ::SendMessageA(Client->HWindow, WM_MDISETMENU, (WPARAM)newMenu, (LPARAM)FindChildMenu(newMenu));
    ::DrawMenuBar(HWindow);
    // WM_MDISETMENU returns the old menu, so success is read from the frame itself.
    return ::GetMenu(HWindow) == newMenu;
}

// ---------------------------------------------------------------- child

DEFINE_RESPONSE_TABLE1(TMDIChild, TFrameWindow)
    EV_WM_SETFOCUS,
END_RESPONSE_TABLE;

TMDIChild::TMDIChild()
{
    Init();
}

TMDIChild::TMDIChild(TMDIClient& parent, const char* title, TWindow* clientWnd, bool shrinkToClient,
                     TModule* module)
    : TWindow(&parent, title, module), TFrameWindow(&parent, title, clientWnd, shrinkToClient, module)
{
    TWindow::Init(&parent, title, module);
    TFrameWindow::Init(clientWnd, shrinkToClient);
    Init();
}

void TMDIChild::Init()
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION |
                 WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    Attr.ExStyle = 0;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    SetFlag(wfDeleteOnClose);
}

TMDIChild::~TMDIChild()
{
    // Called here because the virtual call still reaches TMDIChild::Destroy; in a base destructor
    // it would not, and the client would miss the message.
    if (HWindow) Destroy(0);
}

const char* TMDIChild::GetClassName()
{
    return "TMDIChild";
}

HWND TMDIChild::PerformCreate(HMENU)
{
    // WM_MDICREATE goes to the client's window, so that must exist first. The menu argument is
    // unused because the client numbers its children itself.
    if (!Parent || !Parent->HWindow) return nullptr;
    MDICREATESTRUCTA cs = {};
    cs.szClass = GetClassName();
    cs.szTitle = Title.c_str();
    cs.hOwner = *GetModule();
    cs.x = Attr.X;
    cs.y = Attr.Y;
    cs.cx = Attr.W;
    cs.cy = Attr.H;
    cs.style = Attr.Style;
    cs.lParam = (LPARAM)Attr.Param;
    return (HWND)::SendMessageA(Parent->HWindow, WM_MDICREATE, 0, (LPARAM)&cs);
}

LRESULT TMDIChild::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    return ::DefMDIChildProcA(HWindow, msg, wp, lp);
}

void TMDIChild::Destroy(int retVal)
{
    if (!HWindow) return;
    // The client must do the destroying to update its active child and window list; retVal has no
    // place in that message and is dropped. A window no longer under the client takes the ordinary
    // route.
    if (Parent && Parent->HWindow && ::IsChild(Parent->HWindow, HWindow))
        ::SendMessageA(Parent->HWindow, WM_MDIDESTROY, (WPARAM)HWindow, 0);
    else
        TWindow::Destroy(retVal);
}

void TMDIChild::Activate()
{
    if (HWindow && Parent && Parent->HWindow) ::SendMessageA(Parent->HWindow, WM_MDIACTIVATE, (WPARAM)HWindow, 0);
}

bool TMDIChild::PreProcessMsg(MSG& msg)
{
    // The parent is the MDI client; its parent is the frame, whose window receives the translated
    // commands.
    TWindow* frame = Parent ? Parent->Parent : nullptr;
    if (HAccel && frame && frame->HWindow && ::TranslateAcceleratorA(frame->HWindow, HAccel, &msg)) return true;
    return TFrameWindow::PreProcessMsg(msg);
}

void TMDIChild::EvSetFocus(HWND)
{
    // DefMDIChildProc activates the child that gets the focus.
    DefaultProcessing();
    // Passes the focus on to the inner window, after the activation above, so that typing lands
    // there.
    if (ClientWnd && ClientWnd->HWindow) ClientWnd->SetFocus();
}
