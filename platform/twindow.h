// The window object: one C++ object per window, its messages dispatched
// through response tables (platform/tevent.h) and otherwise handed to the
// window's default procedure.
//
// Ownership: a window object owns its child window objects and deletes them
// in its destructor. A window flagged wfDeleteOnClose (MDI children by
// default) is condemned once its window is destroyed and deleted at the next
// idle point of the message loop, so a handler may close its own window.
//
// Virtual bases: TWindow and TFrameWindow are virtual bases (a class may
// derive from TFrameWindow and from TMDIChild at once). The most derived class
// initialises them; so every constructor body calls the Init of its bases
// with its own arguments, as the classes here do.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/tevent.h"
#include "platform/tgeometry.h"
#include "platform/tmodule.h"

class TApplication;
class TDC;

// A window that could not be made.
class TXWindow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asked whether a command is enabled, checked or retitled.
class TCommandEnabler {
public:
    enum { Unchecked = 0, Checked = 1, Indeterminate = 2 };
    explicit TCommandEnabler(UINT id) : Id(id) {}
    virtual ~TCommandEnabler() {}
    UINT GetId() const { return Id; }
    virtual void Enable(bool enable = true) { Handled = true; }
    virtual void SetCheck(int state) { Handled = true; }
    virtual void SetText(const char* text) { Handled = true; }
    bool WasHandled() const { return Handled; }
protected:
    UINT Id;
    bool Handled = false;
};

// The enabler of one item of a menu, addressed by position.
class TMenuItemEnabler : public TCommandEnabler {
public:
    TMenuItemEnabler(HMENU menu, UINT id, UINT position) : TCommandEnabler(id), Menu(menu), Position(position) {}
    void Enable(bool enable = true) override;
    void SetCheck(int state) override;
    void SetText(const char* text) override;
    HMENU GetMenu() const { return Menu; }
    UINT GetPosition() const { return Position; }
private:
    HMENU Menu;
    UINT Position;
};

class TWindow : public virtual TEventHandler {
public:
    enum TWindowFlag {
        wfAlias = 0x01,           // wraps a window it did not create; never destroys it
        wfAutoCreate = 0x02,      // created with its parent
        wfMainWindow = 0x04,      // the application's main window
        wfPredefinedClass = 0x08, // a class of the system or of others, subclassed
        wfDeleteOnClose = 0x10,   // condemned once its window is destroyed
        wfModal = 0x20,           // a dialog running modally
    };

    // Creation attributes, read by Create.
    struct TWindowAttr {
        DWORD Style = WS_CHILD | WS_VISIBLE;
        DWORD ExStyle = 0;
        int X = 0, Y = 0, W = 0, H = 0;
        TResId Menu;         // top-level windows: menu resource
        int Id = 0;          // child windows: control id
        void* Param = nullptr;
        TResId AccelTable;
    };

    TWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
    // An alias of a window made elsewhere: helpers only, no dispatch.
    explicit TWindow(HWND handle, TModule* module = nullptr);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND HWindow = nullptr;
    TWindowAttr Attr;
    TWindow* Parent = nullptr;

    // Makes the window (and its auto-create children). False when it cannot.
    virtual bool Create();
    // Destroys the window; the object stays.
    virtual void Destroy(int retVal = 0);
    // Destroys the window when it agrees (CanClose; for the main window the
    // application's CanClose).
    virtual void CloseWindow(int retVal = 0);
    // Default: every child window agrees.
    virtual bool CanClose();

    // Accelerators and dialog keys before a message is dispatched.
    virtual bool PreProcessMsg(MSG& msg);
    // Idle time of the message loop; true asks for more.
    virtual bool IdleAction(long idleCount);
    // WM_PAINT: dc is a TPaintDC, rect the area to paint.
    virtual void Paint(TDC& dc, bool erase, TRect& rect);
    // WM_COMMAND: the response table, else the default procedure.
    virtual LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode);
    // The EV_COMMAND_ENABLE entries.
    virtual void EvCommandEnable(TCommandEnabler& ce);

    // Runs the default procedure for the message being handled.
    LRESULT DefaultProcessing();

    // A frame passes a command on to this window (its command target): its
    // EvCommand runs, and its default procedure is not called. True when
    // this window handled it.
    bool RouteCommand(UINT id, HWND hWndCtl, UINT notifyCode, LRESULT& result);
    bool RouteCommandEnable(TCommandEnabler& ce);

    void SetFlag(UINT f) { Flags |= f; }
    void ClearFlag(UINT f) { Flags &= ~f; }
    bool IsFlagSet(UINT f) const { return (Flags & f) != 0; }
    void EnableAutoCreate() { SetFlag(wfAutoCreate); }
    void DisableAutoCreate() { ClearFlag(wfAutoCreate); }

    TModule* GetModule() const { return Module ? Module : &TModule::Default(); }
    TApplication* GetApplication() const;
    void SetParent(TWindow* parent);

    // Children, in the order they were added.
    size_t NumChildren() const { return Children.size(); }
    void ForEach(const std::function<void(TWindow&)>& f);
    TWindow* FirstThat(const std::function<bool(TWindow&)>& f);
    TWindow* ChildWithId(int id);

    // The object of a window of ours, or null.
    static TWindow* GetWindowPtr(HWND h);

    HWND GetHandle() const { return HWindow; }
    operator HWND() const { return HWindow; }
    bool IsWindow() const { return HWindow && ::IsWindow(HWindow); }
    int GetId() const { return HWindow ? ::GetDlgCtrlID(HWindow) : Attr.Id; }

    void SetCaption(const char* title);
    const char* GetCaption() const { return Title.c_str(); }
    int GetWindowText(char* buf, int size) const;
    std::string GetWindowText() const;
    void SetWindowText(const char* text) { ::SetWindowTextA(HWindow, text); }

    bool Show(int cmdShow) { return ::ShowWindow(HWindow, cmdShow) != 0; }
    bool ShowWindow(int cmdShow) { return Show(cmdShow); }
    void Invalidate(bool erase = true) { ::InvalidateRect(HWindow, nullptr, erase); }
    void InvalidateRect(const TRect& r, bool erase = true) { ::InvalidateRect(HWindow, &r, erase); }
    void Validate() { ::ValidateRect(HWindow, nullptr); }
    void UpdateWindow() { ::UpdateWindow(HWindow); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
    bool PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::PostMessageA(HWindow, msg, wp, lp) != 0; }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(HWindow, id, ms, nullptr); }
    bool KillTimer(UINT_PTR id) { return ::KillTimer(HWindow, id) != 0; }
    // Through the message-box seam; no caption means the application's name.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    TRect GetClientRect() const;
    TRect GetWindowRect() const;
    bool MoveWindow(int x, int y, int w, int h, bool repaint = false)
    { return ::MoveWindow(HWindow, x, y, w, h, repaint) != 0; }
    bool MoveWindow(const TRect& r, bool repaint = false) { return MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint); }
    bool SetWindowPos(HWND after, int x, int y, int w, int h, UINT flags)
    { return ::SetWindowPos(HWindow, after, x, y, w, h, flags) != 0; }
    void ClientToScreen(TPoint& p) const { ::ClientToScreen(HWindow, &p); }
    void ScreenToClient(TPoint& p) const { ::ScreenToClient(HWindow, &p); }
    HWND SetFocus() { return ::SetFocus(HWindow); }
    bool EnableWindow(bool enable) { return ::EnableWindow(HWindow, enable) != 0; }
    bool IsWindowEnabled() const { return ::IsWindowEnabled(HWindow) != 0; }
    bool IsWindowVisible() const { return ::IsWindowVisible(HWindow) != 0; }
    bool IsIconic() const { return ::IsIconic(HWindow) != 0; }
    bool IsZoomed() const { return ::IsZoomed(HWindow) != 0; }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongA(HWindow, GWL_STYLE); }
    void SetStyle(DWORD style) { ::SetWindowLongA(HWindow, GWL_STYLE, (LONG)style); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongA(HWindow, GWL_EXSTYLE); }
    void SetExStyle(DWORD style) { ::SetWindowLongA(HWindow, GWL_EXSTYLE, (LONG)style); }
    bool BringWindowToTop() { return ::BringWindowToTop(HWindow) != 0; }
    HWND SetCapture() { return ::SetCapture(HWindow); }
    void DragAcceptFiles(bool accept);
    HMENU GetMenu() const { return ::GetMenu(HWindow); }
    HMENU GetSystemMenu(bool revert = false) const { return ::GetSystemMenu(HWindow, revert); }
    void DrawMenuBar() { ::DrawMenuBar(HWindow); }
    void SetRedraw(bool redraw) { ::SendMessageA(HWindow, WM_SETREDRAW, redraw, 0); }
    HWND GetParentH() const { return ::GetParent(HWindow); }

    // Dialog items (child windows by id).
    HWND GetDlgItem(int id) const { return ::GetDlgItem(HWindow, id); }
    void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(HWindow, id, text); }
    int GetDlgItemText(int id, char* buf, int size) const;
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value, bool isSigned = true) { ::SetDlgItemInt(HWindow, id, (UINT)value, isSigned); }
    int GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0)
    { return ::SendDlgItemMessageA(HWindow, id, msg, wp, lp); }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(HWindow, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(HWindow, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(HWindow, first, last, check); }

    // The accelerator table used by PreProcessMsg (Attr.AccelTable is loaded
    // at creation; a table set here is the caller's to free).
    void SetAcceleratorTable(HACCEL accel) { HAccel = accel; }
    HACCEL GetAcceleratorTable() const { return HAccel; }

protected:
    TWindow();
    void Init(TWindow* parent, const char* title, TModule* module);

    // After the window exists (during WM_CREATE, WM_INITDIALOG, or after
    // creation for predefined classes): creates the auto-create children.
    virtual void SetupWindow();
    // While the window is being destroyed (WM_DESTROY).
    virtual void CleanupWindow();
    // The window class; registered on first use with GetWindowClass.
    virtual const char* GetClassName();
    virtual void GetWindowClass(WNDCLASSA& wc);
    virtual HWND PerformCreate(HMENU menuOrId);
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);

    // Handlers of TWindow's own table.
    int EvCreate(CREATESTRUCTA& cs);
    void EvClose();
    void EvDestroy();
    void EvPaint();

    // Default handlers: each runs the default procedure; a derived handler
    // may call them.
    bool EvEraseBkgnd(HDC) { return DefaultProcessing() != 0; }
    void EvSize(UINT, const TSize&) { DefaultProcessing(); }
    void EvMove(const TPoint&) { DefaultProcessing(); }
    void EvTimer(UINT) { DefaultProcessing(); }
    void EvSetFocus(HWND) { DefaultProcessing(); }
    void EvKillFocus(HWND) { DefaultProcessing(); }
    void EvActivate(UINT, bool, HWND) { DefaultProcessing(); }
    void EvActivateApp(bool, DWORD) { DefaultProcessing(); }
    UINT EvMouseActivate(HWND, UINT, UINT) { return (UINT)DefaultProcessing(); }
    void EvSysCommand(UINT, const TPoint&) { DefaultProcessing(); }
    void EvInitMenuPopup(HMENU, UINT, bool) { DefaultProcessing(); }
    void EvGetMinMaxInfo(MINMAXINFO&) { DefaultProcessing(); }
    void EvHScroll(UINT, UINT, HWND) { DefaultProcessing(); }
    void EvVScroll(UINT, UINT, HWND) { DefaultProcessing(); }
    bool EvSetCursor(HWND, UINT, UINT) { return DefaultProcessing() != 0; }
    bool EvCopyData(HWND, const COPYDATASTRUCT*) { return DefaultProcessing() != 0; }
    void EvDropFiles(HDROP) { DefaultProcessing(); }
    bool EvQueryNewPalette() { return DefaultProcessing() != 0; }
    void EvPaletteChanged(HWND) { DefaultProcessing(); }
    void EvMeasureItem(UINT, MEASUREITEMSTRUCT&) { DefaultProcessing(); }
    void EvDrawItem(UINT, DRAWITEMSTRUCT&) { DefaultProcessing(); }
    void EvLButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
    void EvLButtonUp(UINT, const TPoint&) { DefaultProcessing(); }
    void EvLButtonDblClk(UINT, const TPoint&) { DefaultProcessing(); }
    void EvRButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
    void EvRButtonUp(UINT, const TPoint&) { DefaultProcessing(); }
    void EvRButtonDblClk(UINT, const TPoint&) { DefaultProcessing(); }
    void EvMButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
    void EvMButtonUp(UINT, const TPoint&) { DefaultProcessing(); }
    void EvMouseMove(UINT, const TPoint&) { DefaultProcessing(); }
    void EvNCLButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
    void EvNCRButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
    void EvKeyDown(UINT, UINT, UINT) { DefaultProcessing(); }
    void EvKeyUp(UINT, UINT, UINT) { DefaultProcessing(); }
    void EvChar(UINT, UINT, UINT) { DefaultProcessing(); }
    void EvSysKeyDown(UINT, UINT, UINT) { DefaultProcessing(); }
    void EvSysKeyUp(UINT, UINT, UINT) { DefaultProcessing(); }

    // The message being handled (null outside dispatch).
    struct TCurrentEvent {
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
        bool Defaulted;   // the default procedure was asked for
        bool Routed;      // a command passed on by a frame: no default procedure
        TCurrentEvent* Prev;
    };
    const TCurrentEvent* GetCurrentEvent() const { return CurrentEvent; }

    bool IsRouted() const { return CurrentEvent && CurrentEvent->Routed; }

    // Dispatch from a window or dialog procedure.
    LRESULT ReceiveMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool* defaulted = nullptr);
    void Attach(HWND h);
    void Detach();
    bool Register();
    static LRESULT CALLBACK StdWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    // The object whose window is being made: it takes the first message that
    // arrives for a window without an object.
    static TWindow* CreatingWindow;
    static TWindow* TakeCreatingWindow(HWND h);

    std::string Title;
    TModule* Module = nullptr;
    HACCEL HAccel = nullptr;

private:
    friend class TApplication;
    struct TEventScope;
    void AddChild(TWindow* child);
    void RemoveChild(TWindow* child);
    void WindowGone();

    UINT Flags = 0;
    std::vector<TWindow*> Children;
    TCurrentEvent* CurrentEvent = nullptr;
    int DispatchDepth = 0;
    WNDPROC PrevWndProc = nullptr;

    DECLARE_RESPONSE_TABLE(TWindow);
};
