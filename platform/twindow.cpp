/*
 * Ties a C++ object to a system window and carries messages from one to the other. Create
 * registers the class and makes the window; the object is stored as a window property, by which
 * StdWndProc finds it for later messages. ReceiveMessage records the current message, WindowProc
 * looks for a response table entry, and DefaultProcessing hands the recorded message to the
 * default procedure. WM_NCDESTROY ends the tie, after which the object may be condemned. Parents
 * own their child objects, and exceptions from handlers are held back until control is outside the
 * system's frames.
 */
#include "platform/twindow.h"
#include <algorithm>
#include <shellapi.h>
#include "platform/seams.h"
#include "platform/tapp.h"
#include "platform/tdc.h"

namespace {
// The key under which Attach stores the object pointer, GetWindowPtr reads it and Detach removes
// it; the three must agree.
const char* const ObjectProperty = "TWindow.Object";
}

TWindow* TWindow::CreatingWindow = nullptr;

// ---------------------------------------------------------------- enablers

void TMenuItemEnabler::Enable(bool enable)
{
    // The base call marks the enabler as handled, which is what RouteCommandEnable reports.
    TCommandEnabler::Enable(enable);
    ::EnableMenuItem(Menu, Position, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
}

void TMenuItemEnabler::SetCheck(int state)
{
    // A menu item shows only two states here, so Indeterminate appears unchecked.
    TCommandEnabler::SetCheck(state);
    ::CheckMenuItem(Menu, Position, MF_BYPOSITION | (state == Checked ? MF_CHECKED : MF_UNCHECKED));
}

void TMenuItemEnabler::SetText(const char* text)
{
    TCommandEnabler::SetText(text);
    // ModifyMenuA replaces the item's flags as well as its text, so the grayed and checked state
    // is read first and passed back in.
    UINT state = ::GetMenuState(Menu, Position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuA(Menu, Position, MF_BYPOSITION | MF_STRING | state, Id, text ? text : "");
}

// ---------------------------------------------------------------- life

DEFINE_RESPONSE_TABLE(TWindow)
    EV_WM_CREATE,
    EV_WM_CLOSE,
    EV_WM_DESTROY,
    EV_WM_PAINT,
END_RESPONSE_TABLE;

TWindow::TWindow()
{
    SetFlag(wfAutoCreate);
}

TWindow::TWindow(TWindow* parent, const char* title, TModule* module) : TWindow()
{
    Init(parent, title, module);
    if (!parent) {
        Attr.Style = WS_OVERLAPPEDWINDOW;
        Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    }
}

TWindow::TWindow(HWND handle, TModule* module)
{
    // An alias is never attached: GetWindowPtr does not find it through this handle, and its
    // messages do not come here.
    SetFlag(wfAlias);
    HWindow = handle;
    Module = module;
    if (handle) {
        Attr.Style = GetStyle();
        Attr.ExStyle = GetExStyle();
        Attr.Id = ::GetDlgCtrlID(handle);
        Title = GetWindowText();
    }
}

void TWindow::Init(TWindow* parent, const char* title, TModule* module)
{
    SetParent(parent);
    Title = title ? title : "";
    // A null module keeps the one already set, so a repeated Init from a derived constructor does
    // not lose it.
    if (module) Module = module;
}

TWindow::~TWindow()
{
    // Destroying the window sends WM_NCDESTROY, whose handling clears HWindow through Detach. By
    // now the derived parts are gone, so only handlers of this class and its bases can still run.
    if (HWindow) {
        if (IsFlagSet(wfAlias))
            HWindow = nullptr;
        else
            Destroy(0);
        // A window we could not destroy must not reach this object again.
        if (HWindow) Detach();
    }
    // Children whose windows are gone are still ours to delete.
    while (!Children.empty()) {
        // The loop ends because the child's destructor calls SetParent(nullptr), which takes it
        // out of this list.
        TWindow* child = Children.back();
        delete child; // removes itself from Children
    }
    SetParent(nullptr);
    // Destroying the window above may have condemned this object through WindowGone; left on that
    // list it would be deleted twice.
    TApplication::Uncondemn(this);
}

void TWindow::SetParent(TWindow* parent)
{
    if (parent == Parent) return;
    if (Parent) Parent->RemoveChild(this);
    Parent = parent;
    if (Parent) Parent->AddChild(this);
    // Only a WS_CHILD window is moved in the system too. With a null parent just the object link
    // changes.
    if (HWindow && parent && parent->HWindow && !IsFlagSet(wfAlias) && (GetStyle() & WS_CHILD))
        ::SetParent(HWindow, parent->HWindow);
}

void TWindow::AddChild(TWindow* child)
{
    if (std::find(Children.begin(), Children.end(), child) == Children.end()) Children.push_back(child);
}

void TWindow::RemoveChild(TWindow* child)
{
    Children.erase(std::remove(Children.begin(), Children.end(), child), Children.end());
}

void TWindow::ForEach(const std::function<void(TWindow&)>& f)
{
    // The callback may add or delete children, so it runs over a copy and checks that each pointer
    // is still listed before using it. If the call for A deletes B, B is skipped and C is still
    // visited; a child added meanwhile is not.
    std::vector<TWindow*> copy = Children;
    for (TWindow* w : copy)
        if (std::find(Children.begin(), Children.end(), w) != Children.end()) f(*w);
}

TWindow* TWindow::FirstThat(const std::function<bool(TWindow&)>& f)
{
    std::vector<TWindow*> copy = Children;
    for (TWindow* w : copy)
        if (std::find(Children.begin(), Children.end(), w) != Children.end() && f(*w)) return w;
    return nullptr;
}

TWindow* TWindow::ChildWithId(int id)
{
    return FirstThat([id](TWindow& w) { return w.GetId() == id; });
}

TApplication* TWindow::GetApplication() const
{
    return TApplication::Current();
}

// ---------------------------------------------------------------- creation

const char* TWindow::GetClassName()
{
    return "TWindow";
}

void TWindow::GetWindowClass(WNDCLASSA& wc)
{
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = StdWndProc;
    wc.hInstance = *GetModule();
    wc.hIcon = ::LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
    wc.hCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = GetClassName();
}

bool TWindow::Register()
{
    const char* name = GetClassName();
    WNDCLASSA wc = {};
    if (::GetClassInfoA(*GetModule(), name, &wc)) {
        // An existing class counts as ours only if it uses our procedure. Otherwise Create has to
        // subclass the window after making it.
        if (wc.lpfnWndProc == StdWndProc)
            ClearFlag(wfPredefinedClass);
        else
            SetFlag(wfPredefinedClass);
        return true;
    }
    wc = WNDCLASSA();
    GetWindowClass(wc);
    // Set again after GetWindowClass, so an override can change the look of the class but not its
    // procedure or name, on which creation and the lookup above depend.
    wc.lpfnWndProc = StdWndProc;
    wc.lpszClassName = name;
    if (!wc.hInstance) wc.hInstance = *GetModule();
    ClearFlag(wfPredefinedClass);
    return ::RegisterClassA(&wc) != 0;
}

HWND TWindow::PerformCreate(HMENU menuOrId)
{
    return ::CreateWindowExA(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style,
                             Attr.X, Attr.Y, Attr.W, Attr.H, Parent ? Parent->HWindow : nullptr,
                             menuOrId, *GetModule(), Attr.Param);
}

bool TWindow::Create()
{
    // Calling Create on a live window succeeds without doing anything, so callers need not check
    // first.
    if (HWindow) return true;
    if (IsFlagSet(wfAlias)) return false;
    if (Parent && !Parent->HWindow) return false;
    if (!Register()) return false;

    HMENU menuOrId = nullptr;
    // The same variable holds either a menu or a child id; this flag makes sure only a menu loaded
    // here is destroyed on failure.
    bool loadedMenu = false;
    if (Attr.Style & WS_CHILD)
        menuOrId = (HMENU)(INT_PTR)Attr.Id;
    else if (!Attr.Menu.IsNull()) {
        menuOrId = GetModule()->LoadMenu(Attr.Menu);
        loadedMenu = menuOrId != nullptr;
    }
    if (!Attr.AccelTable.IsNull() && !HAccel) HAccel = GetModule()->LoadAccelerators(Attr.AccelTable);

    bool predefined = IsFlagSet(wfPredefinedClass);
    // Creation nests, since a parent makes its children during its own WM_CREATE, so the previous
    // value is put back afterwards. A predefined class starts with its own procedure and is
    // attached below instead, so no object is offered.
    TWindow* saved = CreatingWindow;
    CreatingWindow = predefined ? nullptr : this;
    HWND h = PerformCreate(menuOrId);
    CreatingWindow = saved;

    if (!h) {
        if (loadedMenu) ::DestroyMenu(menuOrId);
        HWindow = nullptr;
        TApplication::ResumeThrow();
        return false;
    }
    // No WM_CREATE reached the object here, so SetupWindow is called by hand. The property is set
    // before the procedure is swapped, as StdWndProc needs it to find the object.
    if (predefined && !HWindow) {
        Attach(h);
        PrevWndProc = (WNDPROC)::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)StdWndProc);
        try {
            SetupWindow();
        } catch (...) {
            Destroy(0);
            throw;
        }
    }
    if (!HWindow && ::IsWindow(h) && !GetWindowPtr(h)) Attach(h); // never sent us a message
    TApplication::ResumeThrow();
    // The window may have been destroyed again during its setup, so the handle decides, not the
    // result of PerformCreate.
    return HWindow != nullptr;
}

void TWindow::SetupWindow()
{
    ForEach([](TWindow& child) {
        // During WM_CREATE this exception is caught by ReceiveMessage, which answers -1 and so
        // makes the system give up the parent window.
        if (!child.HWindow && child.IsFlagSet(wfAutoCreate) && !child.Create())
            throw TXWindow("A child window could not be created.");
    });
}

void TWindow::CleanupWindow()
{
}

void TWindow::Destroy(int)
{
    // HWindow is not cleared here but by WM_NCDESTROY, through WindowGone.
    if (HWindow) ::DestroyWindow(HWindow);
}

bool TWindow::CanClose()
{
    // The search stops at the first child that refuses, so later ones are not asked. Children
    // without a window have no say.
    return !FirstThat([](TWindow& w) { return w.HWindow && !w.CanClose(); });
}

void TWindow::CloseWindow(int retVal)
{
    bool agreed;
    if (IsFlagSet(wfMainWindow) && GetApplication())
        agreed = GetApplication()->CanClose();
    else
        agreed = CanClose();
    if (agreed) Destroy(retVal);
}

// ---------------------------------------------------------------- dispatch

TWindow* TWindow::GetWindowPtr(HWND h)
{
    return h ? static_cast<TWindow*>(::GetPropA(h, ObjectProperty)) : nullptr;
}

void TWindow::Attach(HWND h)
{
    HWindow = h;
    ::SetPropA(h, ObjectProperty, this);
}

void TWindow::Detach()
{
    if (!HWindow) return;
    // The property may belong to another object, as with an alias, and is then left alone.
    if (GetWindowPtr(HWindow) == this) ::RemovePropA(HWindow, ObjectProperty);
    // The old procedure is put back only while ours is on top; if someone subclassed after us,
    // restoring it would cut them out of the chain.
    if (PrevWndProc && (WNDPROC)::GetWindowLongPtrA(HWindow, GWLP_WNDPROC) == StdWndProc)
        ::SetWindowLongPtrA(HWindow, GWLP_WNDPROC, (LONG_PTR)PrevWndProc);
    PrevWndProc = nullptr;
    HWindow = nullptr;
}

TWindow* TWindow::TakeCreatingWindow(HWND h)
{
    TWindow* w = CreatingWindow;
    if (!w) return nullptr;
    // Cleared before anything else runs, so the object takes one window and the next unknown
    // handle is not attached to it.
    CreatingWindow = nullptr;
    w->Attach(h);
    return w;
}

LRESULT CALLBACK TWindow::StdWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TWindow* w = GetWindowPtr(h);
    // The first message comes before the property exists, so the object being created claims the
    // handle. Windows with no object get plain default handling.
    if (!w) w = TakeCreatingWindow(h);
    if (!w) return ::DefWindowProcA(h, msg, wp, lp);
    return w->ReceiveMessage(h, msg, wp, lp);
}

// Stacks the current message for as long as it is handled. A handler that sends another message to
// the same window gets its own event back afterwards, even after an exception. The window object
// must outlive the scope, which is why WindowGone condemns and does not delete.
struct TWindow::TEventScope {
    TEventScope(TWindow& w, TCurrentEvent& ev) : W(w), Ev(ev)
    {
        Ev.Prev = W.CurrentEvent;
        W.CurrentEvent = &Ev;
        ++W.DispatchDepth;
    }
    ~TEventScope()
    {
        W.CurrentEvent = Ev.Prev;
        --W.DispatchDepth;
    }
    TWindow& W;
    TCurrentEvent& Ev;
};

LRESULT TWindow::ReceiveMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool* defaulted)
{
    TCurrentEvent ev = {msg, wp, lp, false, false, nullptr};
    LRESULT result = 0;
    {
        TEventScope scope(*this, ev);
        try {
            result = WindowProc(msg, wp, lp);
        } catch (...) {
            // Nothing may unwind through the system's frames.
            TApplication::SuspendThrow(std::current_exception());
            // An answer of -1 to WM_CREATE makes the system abandon the window, so CreateWindowExA
            // returns null.
            result = msg == WM_CREATE ? -1 : 0;
        }
    }
    // WM_NCDESTROY is the last message, so the handle is dropped only after the default procedure
    // had its chance to use it.
    if (msg == WM_NCDESTROY && HWindow == h) WindowGone();
    if (defaulted) *defaulted = ev.Defaulted;
    return result;
}

void TWindow::WindowGone()
{
    Detach();
    if (IsFlagSet(wfDeleteOnClose) && !IsFlagSet(wfMainWindow)) TApplication::Condemn(this);
}

LRESULT TWindow::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // Commands are looked up by id and notification code as well, which the plain message lookup
    // below does not carry.
    if (msg == WM_COMMAND) return EvCommand(LOWORD(wp), (HWND)lp, HIWORD(wp));
    TEventInfo ei(msg);
    if (Find(ei)) return ei.Dispatch(wp, lp);
    return DefaultProcessing();
}

LRESULT TWindow::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // A subclassed window keeps its original behaviour by going through the procedure it had
    // before.
    if (PrevWndProc) return ::CallWindowProcA(PrevWndProc, HWindow, msg, wp, lp);
    return ::DefWindowProcA(HWindow, msg, wp, lp);
}

LRESULT TWindow::DefaultProcessing()
{
    if (!CurrentEvent) return 0;
    // Set even when the default procedure is not run, because RouteCommand reads it to learn that
    // the target did not handle the command.
    CurrentEvent->Defaulted = true;
    if (CurrentEvent->Routed || !HWindow) return 0;
    return DefWindowProc(CurrentEvent->Msg, CurrentEvent->WParam, CurrentEvent->LParam);
}

LRESULT TWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    TEventInfo ei(WM_COMMAND, id, notifyCode, hWndCtl);
    if (Find(ei)) return ei.Dispatch(MAKEWPARAM(id, notifyCode), (LPARAM)hWndCtl);
    return DefaultProcessing();
}

void TWindow::EvCommandEnable(TCommandEnabler& ce)
{
    TEventInfo ei(WM_COMMAND_ENABLE, ce.GetId());
    // Without an entry the enabler stays untouched, and WasHandled tells the caller so.
    if (Find(ei)) ei.Dispatch(0, (LPARAM)&ce);
}

bool TWindow::RouteCommand(UINT id, HWND hWndCtl, UINT notifyCode, LRESULT& result)
{
    // Marked as routed, so DefaultProcessing only notes the request. A handler that itself calls
    // DefaultProcessing therefore counts as not having handled the command.
    TCurrentEvent ev = {WM_COMMAND, MAKEWPARAM(id, notifyCode), (LPARAM)hWndCtl, false, true, nullptr};
    TEventScope scope(*this, ev);
    result = EvCommand(id, hWndCtl, notifyCode);
    return !ev.Defaulted;
}

bool TWindow::RouteCommandEnable(TCommandEnabler& ce)
{
    TCurrentEvent ev = {WM_COMMAND_ENABLE, 0, (LPARAM)&ce, false, true, nullptr};
    TEventScope scope(*this, ev);
    EvCommandEnable(ce);
    // Judged by the enabler and not by Defaulted, since a missing entry does not call
    // DefaultProcessing here.
    return ce.WasHandled();
}

bool TWindow::PreProcessMsg(MSG& msg)
{
    return HAccel && HWindow && ::TranslateAcceleratorA(HWindow, HAccel, &msg);
}

bool TWindow::IdleAction(long idleCount)
{
    bool more = false;
    // Each child with a window gets its turn, even after one has asked for more.
    ForEach([&](TWindow& w) { if (w.HWindow && w.IdleAction(idleCount)) more = true; });
    return more;
}

void TWindow::Paint(TDC&, bool, TRect&)
{
}

// ---------------------------------------------------------------- own table

int TWindow::EvCreate(CREATESTRUCTA&)
{
    // The default procedure goes first; if it refuses with -1, no children are made.
    LRESULT r = DefaultProcessing();
    if (r == -1) return -1;
    SetupWindow();
    return (int)r;
}

void TWindow::EvClose()
{
    CloseWindow();
}

void TWindow::EvDestroy()
{
    // Cleanup runs while the child windows still exist, as the system destroys them after the
    // parent's WM_DESTROY.
    CleanupWindow();
    DefaultProcessing();
    if (IsFlagSet(wfMainWindow)) ::PostQuitMessage(0);
}

void TWindow::EvPaint()
{
    // A predefined class paints itself; opening a paint DC here would use up the update region
    // before it could.
    if (IsFlagSet(wfPredefinedClass)) {
        DefaultProcessing();
        return;
    }
    TPaintDC dc(HWindow);
    TRect rect(dc.Ps.rcPaint);
    Paint(dc, dc.Ps.fErase != 0, rect);
}

// ---------------------------------------------------------------- helpers

void TWindow::SetCaption(const char* title)
{
    Title = title ? title : "";
    if (HWindow) ::SetWindowTextA(HWindow, Title.c_str());
}

int TWindow::GetWindowText(char* buf, int size) const
{
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    return ::GetWindowTextA(HWindow, buf, size);
}

std::string TWindow::GetWindowText() const
{
    int n = ::GetWindowTextLengthA(HWindow);
    if (n <= 0) return std::string();
    // The length excludes the terminator, so a text of 4 characters needs 5 bytes. The result is
    // then cut to what was really copied, as the reported length may be too large.
    std::string s(n + 1, '\0');
    n = ::GetWindowTextA(HWindow, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

int TWindow::GetDlgItemText(int id, char* buf, int size) const
{
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    return ::GetDlgItemTextA(HWindow, id, buf, size);
}

std::string TWindow::GetDlgItemText(int id) const
{
    HWND item = GetDlgItem(id);
    if (!item) return std::string();
    int n = ::GetWindowTextLengthA(item);
    if (n <= 0) return std::string();
    std::string s(n + 1, '\0');
    n = ::GetWindowTextA(item, &s[0], n + 1);
    s.resize(n > 0 ? n : 0);
    return s;
}

int TWindow::GetDlgItemInt(int id, bool* translated, bool isSigned) const
{
    BOOL ok = FALSE;
    UINT v = ::GetDlgItemInt(HWindow, id, &ok, isSigned);
    // A result of 0 is ambiguous: only this flag tells a real 0 from text that is no number.
    if (translated) *translated = ok != FALSE;
    return (int)v;
}

LRESULT TWindow::SendMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = ::SendMessageA(HWindow, msg, wp, lp);
    // A handler in the receiving window may have thrown and had its exception held by
    // ReceiveMessage; this is the first point back outside the system's frames.
    TApplication::ResumeThrow();
    return r;
}

int TWindow::MessageBox(const char* text, const char* caption, UINT type)
{
    if (!caption) {
        TApplication* app = GetApplication();
        // With no application or an empty name the caption stays null and is passed on as such.
        if (app && *app->GetName()) caption = app->GetName();
    }
    return seam::MessageBox(HWindow, text, caption, type);
}

TRect TWindow::GetClientRect() const
{
    TRect r;
    // Without a window the rectangle stays as default-constructed.
    if (HWindow) ::GetClientRect(HWindow, &r);
    return r;
}

TRect TWindow::GetWindowRect() const
{
    TRect r;
    if (HWindow) ::GetWindowRect(HWindow, &r);
    return r;
}

void TWindow::DragAcceptFiles(bool accept)
{
    ::DragAcceptFiles(HWindow, accept);
}
