// The view windows: QVWindow shows a nested view (a block's child view) as a
// framed child window inside its configuration's window; QVMDIChildWindow
// shows a configuration's top view as an MDI child of the main frame. Both
// turn input into the view's mode dispatch in view units, paint the view at
// the program-wide zoom, start every command's chain (window, zoom, view,
// configuration, frame) and keep the view's placement.
//
// A view window is deleted at the next idle point after its window is
// destroyed, so that it may close itself from one of its own handlers.
#pragma once
#include "link/qvexec.h"
#include "platform/tmdi.h"
#include "platform/tscroll.h"

class QVView;
class QVConfig;
class TDC;
struct TimerAction;

// One row of the zoom table: a pixel length is a view length times
// numerator over denominator; the scroll unit is whole pixels and whole units.
struct ZoomRow {
    int percent;
    int numerator;
    int denominator;
    int scrollUnit;
    const char* menuText;
};
enum { ZoomFirstCommand = 625, ZoomRows = 10 };
const ZoomRow& ZoomTableRow(int index);
// The row in force for every view window.
const ZoomRow& CurrentZoom();
// Reads "ZoomPercent" the first time; a percent no row has leaves 100 %.
void InitCurrentZoom();
// Tests start a run afresh: 100 % and "ZoomPercent" unread.
void ResetCurrentZoom();

// The scroller of the view windows: a page is (client extent + 1) / unit - 1
// units, at least 1.
class TScrollerCompat : public TScroller {
public:
    TScrollerCompat(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
        : TScroller(window, xUnit, yUnit, xRange, yRange) {}
    void SetPageSize() override;
};

class QVWindow : public QVExecuter, public virtual TFrameWindow {
public:
    QVWindow(TWindow* parent, QVView* view, QVConfig* config);
    ~QVWindow() override;

    // In the order of the class's virtual table.
    const char* GetClassName() override;
    virtual void SetupSystemMenu();
    virtual void RestorePlacement();
    virtual void FocusNextWindow();
    bool Create() override;
    bool Execute(QVUserCommand& command) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    bool CanClose() override;
    virtual void SetCaption(const char* text);
    bool PreProcessMsg(MSG& msg) override;

    QVView* GetView() const { return view; }
    QVConfig* GetConfig() const { return config; }
    // The view goes without being told: it is being deleted.
    void ForgetView() { view = nullptr; }
    TScroller* GetScroller() const { return scroller; }
    int LayoutDepth() const { return layoutDepth; }
    bool IsCapturing() const { return captureTimer != nullptr; }

    // For the view core and the editing modes; rectangles and points in view units.
    void InvalidateViewRect(const TRect& rect);
    void InvalidateView();
    void RedrawViewRect(const TRect& rect);
    TDC* GetViewDC();
    void ReleaseViewDC(TDC* dc);
    void BringToTop();

    // Zoom, coordinates and scrolling.
    static long DeviceToView(long pixels);
    static long ViewToDevice(long units);
    static TPoint DeviceToView(const TPoint& p) { return TPoint(DeviceToView(p.x), DeviceToView(p.y)); }
    static TPoint ViewToDevice(const TPoint& p) { return TPoint(ViewToDevice(p.x), ViewToDevice(p.y)); }
    static TSize DeviceToView(const TSize& s) { return TSize(DeviceToView(s.cx), DeviceToView(s.cy)); }
    static TSize ViewToDevice(const TSize& s) { return TSize(ViewToDevice(s.cx), ViewToDevice(s.cy)); }
    TPoint GetScrollOrigin() const;
    TPoint ClientToView(const TPoint& p) const;
    TPoint ViewToClient(const TPoint& p) const;
    TRect ClientRectToView(const TRect& r) const;
    TRect ViewRectToClient(const TRect& r) const;
    TRect ClientRectToScreen(const TRect& r) const;
    TRect ScreenRectToClient(const TRect& r) const;
    static TSize ClientToWindowSize(const TSize& s);
    static TSize WindowToClientSize(const TSize& s);
    void ScrollToPixels(const TPoint& p);
    void SetScrollRangePixels(const TSize& s);
    void AdjustScroller();
    void SetScrollerAutoMode(bool on);
    void ScrollIntoView(const TRect& rect);
    void ViewRectToParentView(TRect& rect) const;
    bool CmZoom(QVUserCommand& command);
    bool QueryZoom(QVUserCommand& command, QVApprover& approver);

    // The poll-clock action of a held left button.
    static BOOL CaptureTick(void* window);

protected:
    QVWindow();
    void Init(QVView* view, QVConfig* config);
    void GetWindowClass(WNDCLASSA& wc) override;
    void SetupWindow() override;
    void CleanupWindow() override;
    virtual void RestoreAndAcceptDrops();
    virtual void ReleaseView();
    // The view window the parent is, or none.
    QVWindow* ParentViewWindow() const;
    // Where the window stands in its parent's client area, restored.
    TRect PlacementInParent() const;
    // The device-context mapping to view units, with the window origin given.
    static void MapToView(HDC dc, const TPoint& origin);
    void PaintOffScreen(HDC dc, HPALETTE palette, HDC memdc, const TRect& viewRect, const TRect& pixels);
    // What the context menu shows; tests look at the fetch.
    virtual HMENU FetchContextMenu();

    void EvPaint();
    bool EvEraseBkgnd(HDC) { return true; }
    void EvMove(const TPoint& p);
    void EvSize(UINT sizeType, const TSize& size);
    void EvGetMinMaxInfo(MINMAXINFO& info);
    void EvHScroll(UINT code, UINT pos, HWND control);
    void EvVScroll(UINT code, UINT pos, HWND control);
    void EvActivate(UINT, bool, HWND) { DefaultProcessing(); }
    UINT EvMouseActivate(HWND, UINT, UINT) { return MA_ACTIVATE; }
    void EvSetFocus(HWND lost);
    void EvKillFocus(HWND gained);
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
    void EvLButtonDown(UINT flags, const TPoint& p);
    void EvMouseMove(UINT flags, const TPoint& p);
    void EvLButtonUp(UINT flags, const TPoint& p);
    void EvLButtonDblClk(UINT flags, const TPoint& p);
    void EvRButtonDown(UINT flags, const TPoint& p);
    void EvRButtonDblClk(UINT flags, const TPoint& p) { EvRButtonDown(flags, p); }
    void EvNCLButtonDown(UINT hitTest, const TPoint& p);
    void EvNCRButtonDown(UINT hitTest, const TPoint& p);
    void EvChar(UINT key, UINT repeat, UINT flags);
    void EvKeyDown(UINT key, UINT repeat, UINT flags);
    void EvMeasureItem(UINT, MEASUREITEMSTRUCT& item);
    void EvDrawItem(UINT, DRAWITEMSTRUCT&) {}
    void EvSysCommand(UINT cmd, const TPoint& p);
    bool EvSetCursor(HWND, UINT hitTest, UINT mouseMsg);
    void EvDropFiles(HDROP drop);

    void StopCaptureTimer();
    void TakeFocus();

    QVView* view = nullptr;
    QVConfig* config = nullptr;
    int layoutDepth = 0;
    TimerAction* captureTimer = nullptr;
    TScrollerCompat* scroller = nullptr;

    // Raises the layout depth for its lifetime.
    struct LayoutScope {
        explicit LayoutScope(QVWindow& w) : W(w) { ++W.layoutDepth; }
        ~LayoutScope() { --W.layoutDepth; }
        QVWindow& W;
    };

    DECLARE_RESPONSE_TABLE(QVWindow);
};

class QVMDIChildWindow : public QVWindow, public virtual TMDIChild {
public:
    // No client means the main frame's MDI client.
    QVMDIChildWindow(TMDIClient* client, QVView* view, QVConfig* config);
    ~QVMDIChildWindow() override;

    const char* GetClassName() override;
    void SetupSystemMenu() override;
    void FocusNextWindow() override { FocusFirstChild(); }
    virtual void FocusFirstChild();
    bool Create() override;
    bool Execute(QVUserCommand& command) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool CanClose() override;
    void SetCaption(const char* text) override;
    bool PreProcessMsg(MSG& msg) override;
    void Destroy(int retVal = 0) override { TMDIChild::Destroy(retVal); }

    // The cascade counter of the program's MDI windows; tests start it afresh.
    static void ResetCascade();
    // How many cascade steps fit the screen: at least 1.
    static int CascadeModulus(int screenHeight, int captionHeight);

protected:
    HWND PerformCreate(HMENU menuOrId) override { return TMDIChild::PerformCreate(menuOrId); }
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override { return TMDIChild::DefWindowProc(msg, wp, lp); }

    void EvMDIActivate(HWND activated, HWND deactivated);
    void EvActivate(UINT, bool, HWND) { DefaultProcessing(); }
    UINT EvMouseActivate(HWND, UINT, UINT) { return MA_ACTIVATE; }
    void EvSetFocus(HWND lost);
    void EvKillFocus(HWND gained);
    void EvSysCommand(UINT cmd, const TPoint& p);

    DECLARE_RESPONSE_TABLE(QVMDIChildWindow);
};

// The handle is a view window of this program.
bool IsViewWindowHandle(HWND window);
// The device inserted at a screen point of a view window; false when the
// handle is no view window, or the user may not place devices.
bool DropDeviceOnViewWindow(HWND window, int screenX, int screenY, const char* path);
