/*
 * Runs the windows that show a view, both nested in another view and as MDI documents. Messages
 * arrive through the response tables; the handlers turn client pixels into view units and pass
 * them to the view, while moves and sizes are written back to it. Commands go through zoom, view,
 * configuration and frame until one takes them. ReleaseView clears view and config when the window
 * goes, and a focus change can lead there, so handlers test view again after such calls. A nonzero
 * layoutDepth holds back scroller adjustment during layout.
 */
#include "edit/window.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "document/palette.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/viewshell.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "platform/tdc.h"
#include "platform/tdrop.h"
#include "qv/qvassert.h"
#include <vector>

namespace {
const unsigned long DesignerBit = 0x40000000ul;
const UINT CmNextWindow = 750;
const UINT CmWindowPropertiesId = 153;
const size_t CaptionMax = 48;

int g_cascade = 0;

bool IsDvcFile(const std::string& path)
{
    size_t slash = path.find_last_of("\\/:");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder, so C:\a.dvc\file is refused. The
    // comparison ignores case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return ::lstrcmpiA(path.c_str() + dot, ".dvc") == 0;
}

// Each system-menu position rewritten, appended when the menu is shorter.
void PutSystemItem(HMENU menu, int pos, UINT flags, UINT_PTR id, const char* text)
{
    if (pos < ::GetMenuItemCount(menu)) ::ModifyMenuA(menu, pos, MF_BYPOSITION | flags, id, text);
    else ::AppendMenuA(menu, flags, id, text);
}

TMDIClient* MainClient()
{
    TMDIFrame* mdi = dynamic_cast<TMDIFrame*>(TWindow::GetWindowPtr(GetMainWindowHandle()));
    TMDIClient* client = mdi ? mdi->GetClientWindow() : nullptr;
    // The answer is null when there is no MDI main window or its client has no handle.
    return client && client->HWindow ? client : nullptr;
}
} // namespace

// ---------------------------------------------------------------- window class

DEFINE_RESPONSE_TABLE1(QVWindow, TFrameWindow)
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
    EV_WM_MOVE,
    EV_WM_SIZE,
    EV_WM_GETMINMAXINFO,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
    EV_WM_ACTIVATE,
    EV_WM_MOUSEACTIVATE,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_INITMENUPOPUP,
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_RBUTTONDOWN,
    EV_WM_RBUTTONDBLCLK,
    EV_WM_NCLBUTTONDOWN,
    EV_WM_NCRBUTTONDOWN,
    EV_WM_CHAR,
    EV_WM_KEYDOWN,
    EV_WM_MEASUREITEM,
    EV_WM_DRAWITEM,
    EV_WM_SYSCOMMAND,
    EV_WM_SETCURSOR,
    EV_WM_DROPFILES,
END_RESPONSE_TABLE;

void TScrollerCompat::SetPageSize()
{
    if (!Window || !Window->HWindow) return;
    TRect c = Window->GetClientRect();
    if (c.Width() && XUnit > 0) {
        // A page is one unit less than what fits, so a strip of the old page stays in view: 239
        // pixels with a unit of 12 give 240 / 12 - 1 = 19. The minimum of 1 keeps paging moving in
        // a tiny window.
        XPage = (c.Width() + 1) / XUnit - 1;
        if (XPage < 1) XPage = 1;
    }
    if (c.Height() && YUnit > 0) {
        YPage = (c.Height() + 1) / YUnit - 1;
        if (YPage < 1) YPage = 1;
    }
}

// Serves QVMDIChildWindow, whose constructor makes the base Init calls itself and then calls
// Init(v, c).
QVWindow::QVWindow() {}

QVWindow::QVWindow(TWindow* parent, QVView* v, QVConfig* c) : TWindow(parent, ""), TFrameWindow(parent, "")
{
    TWindow::Init(parent, "", nullptr);
    TFrameWindow::Init(nullptr, false);
    Init(v, c);
}

void QVWindow::Init(QVView* v, QVConfig* c)
{
    // Has to come before the scroll unit is read below, since that depends on the zoom.
    InitCurrentZoom();
    view = v;
    config = c;
    Title.clear();
    Attr.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_VSCROLL | WS_HSCROLL | WS_SYSMENU |
                 WS_THICKFRAME;
    Attr.X = Attr.Y = 0;
    // A quarter of the screen is only a starting size; RestorePlacement asks the view for the real
    // one during setup.
    Attr.W = ::GetSystemMetrics(SM_CXSCREEN) / 4;
    Attr.H = ::GetSystemMetrics(SM_CYSCREEN) / 4;
    Attr.AccelTable = IsCinemaPersonality() ? "QVCINEMAACCELERATORS" : "QVWINDOWACCELERATORS";
    int unit = CurrentZoom().scrollUnit;
    if (!scroller) scroller = new TScrollerCompat(this, unit, unit, 0, 0);
    SetFlag(wfDeleteOnClose);
}

QVWindow::~QVWindow()
{
    StopCaptureTimer();
    // Destroying the window may already release the view through CleanupWindow. The call after it
    // covers a window that was never created, and finds null pointers otherwise. The scroller goes
    // last because message handlers still use it until then.
    if (HWindow) Destroy(0);
    ReleaseView();
    delete scroller;
    scroller = nullptr;
}

const char* QVWindow::GetClassName() { return "QVWindow"; }

void QVWindow::GetWindowClass(WNDCLASSA& wc)
{
    TFrameWindow::GetWindowClass(wc);
    // Without the two redraw styles, a change of size does not invalidate the whole window. The
    // null brush leaves the background to the view's painting, and the null cursor leaves the
    // choice to WM_SETCURSOR.
    wc.style = (CS_DBLCLKS | CS_BYTEALIGNWINDOW) & ~(CS_HREDRAW | CS_VREDRAW);
    wc.hCursor = nullptr;
    wc.hbrBackground = nullptr;
    wc.hIcon = ::LoadIconA(GetInstanceHandle(), "view");
    // Falls back to the program's own icon when the instance has none of that name.
    if (!wc.hIcon) wc.hIcon = ::LoadIconA(::GetModuleHandleA(nullptr), "view");
}

bool QVWindow::Create()
{
    if (!TFrameWindow::Create()) return false;
    SetupSystemMenu();
    Show(SW_SHOW);
    if (::GetFocus() != HWindow) SetFocus();
    // The MDI window gets its scroller from its first WM_SIZE.
    if (!dynamic_cast<QVMDIChildWindow*>(this)) AdjustScroller();
    // The view learns of the window last, once it is placed, shown and focused. If creation fails,
    // the view is never attached.
    if (view) view->AttachWindow(this);
    return true;
}

void QVWindow::SetupWindow()
{
    TFrameWindow::SetupWindow();
    RestoreAndAcceptDrops();
}

void QVWindow::RestoreAndAcceptDrops()
{
    RestorePlacement();
    DragAcceptFiles(true);
}

void QVWindow::CleanupWindow() { ReleaseView(); }

void QVWindow::ReleaseView()
{
    StopCaptureTimer();
    if (view) {
        // The member is cleared before the view is told, so a nested call to ReleaseView finds
        // nothing left and the view is detached only once. The configuration below is handled the
        // same way.
        QVView* v = view;
        view = nullptr;
        v->DetachWindow(this);
    }
    if (config) {
        QVConfig* c = config;
        config = nullptr;
        // The configuration may be deleted here; nothing of it is used after.
        c->WindowDestroyed(dynamic_cast<QVMDIChildWindow*>(this));
    }
    TFrameWindow::CleanupWindow();
}

// Null when the parent is not a view window, as for an MDI window. The placement code uses this to
// choose between view units and pixels.
QVWindow* QVWindow::ParentViewWindow() const { return dynamic_cast<QVWindow*>(Parent); }

void QVWindow::SetupSystemMenu()
{
    if (!HWindow) return;
    ::GetSystemMenu(HWindow, TRUE);
    // The call above with TRUE puts the standard menu back, so a repeated setup starts from the
    // same items. This one fetches the window's own copy for changing.
    HMENU menu = ::GetSystemMenu(HWindow, FALSE);
    if (!menu) return;
    // Every item vanishes: owner-drawn, without an id, measured 0 by 0.
    for (int pos = 0; ::ModifyMenuA(menu, pos, MF_BYPOSITION | MF_OWNERDRAW, 0, nullptr); ++pos) {}
    PutSystemItem(menu, 0, MF_STRING, SC_MOVE, "&Move");
    PutSystemItem(menu, 1, MF_STRING, SC_SIZE, "&Size");
    PutSystemItem(menu, 2, MF_SEPARATOR, 0, nullptr);
    PutSystemItem(menu, 3, MF_STRING, SC_CLOSE, "&Close");
    PutSystemItem(menu, 4, MF_SEPARATOR, 0, nullptr);
    PutSystemItem(menu, 5, MF_STRING, CmNextWindow, "&Next Window");
    PutSystemItem(menu, 6, MF_STRING, CmWindowPropertiesId, "&Window Properties...");
}

void QVWindow::SetCaption(const char* text)
{
    std::string t = text ? text : "", shown;
    // The limit counts characters of the source, including dropped carriage returns. A text of 50
    // characters shows at most 48 and then the dots; one of exactly 48 gets no dots.
    for (size_t i = 0; i < t.size() && i < CaptionMax; ++i) {
        if (t[i] == '\n') shown += ' ';
        else if (t[i] != '\r') shown += t[i];
    }
    if (t.size() > CaptionMax) shown += "...";
    TWindow::SetCaption(shown.c_str());
}

bool QVWindow::CanClose() { return HasControlModePrivilege(); }

bool QVWindow::PreProcessMsg(MSG& msg) { return TFrameWindow::PreProcessMsg(msg); }

void QVWindow::FocusNextWindow()
{
    if (!Parent) return;
    std::vector<TWindow*> ring;
    // Only siblings that have a window take part in the ring.
    Parent->ForEach([&](TWindow& w) { if (w.HWindow) ring.push_back(&w); });
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == this) {
            // The remainder wraps the last one round to the first: with three windows, index 2
            // goes to (2 + 1) % 3 = 0. A lone window focuses itself.
            ring[(i + 1) % ring.size()]->SetFocus();
            return;
        }
}

// ---------------------------------------------------------------- commands

LRESULT QVWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    QVUserCommand command(id);
    if (Execute(command)) return 0;
    return TFrameWindow::EvCommand(id, hWndCtl, notifyCode);
}

bool QVWindow::Execute(QVUserCommand& command)
{
    switch (command.Id()) {
    case 110:
    case 111:
    case 112:
    case 113:
        // Accelerators pass no menu: the bit is tested here again.
        if (!HasPrivilege(DesignerBit)) {
            InsufficientPrivilege();
            return true;
        }
        if (command.Id() == 110) PrintView(this, view);
        else if (command.Id() == 111) PrinterSetup(this);
        else if (config && command.Id() == 112) FileMenuSave(config);
        else if (config) FileMenuSaveAs(config);
        // Reported as handled even without a configuration, so that nothing further down sees
        // these ids.
        return true;
    case CmNextWindow: FocusNextWindow(); return true;
    default: break;
    }
    // The first taker wins, so the view can claim an id before the configuration, and both before
    // the frame. Query asks in the same order, which keeps a menu item's state with the object
    // that will run it.
    if (CmZoom(command)) return true;
    if (view && view->Execute(command)) return true;
    if (config && config->Execute(command)) return true;
    return FrameExecute(command);
}

bool QVWindow::Query(QVUserCommand& command, QVApprover& approver)
{
    switch (command.Id()) {
    case 110:
    case 111:
    case 112:
    case 113: approver.Enable(HasPrivilege(DesignerBit)); return true;
    case CmNextWindow: {
        int others = 0;
        // This window is not counted, so the item is enabled only when another open sibling
        // exists.
        if (Parent) Parent->ForEach([&](TWindow& w) { if (w.HWindow && &w != this) ++others; });
        approver.Enable(others > 0);
        return true;
    }
    default: break;
    }
    if (QueryZoom(command, approver)) return true;
    if (view && view->Query(command, approver)) return true;
    if (config && config->Query(command, approver)) return true;
    if (FrameQuery(command, approver)) return true;
    // A command that nobody answered for still gets a state, but the result tells the caller that
    // it was not claimed.
    approver.Enable(HasPrivilege(1));
    return false;
}

void QVWindow::EvInitMenuPopup(HMENU popup, UINT, bool)
{
    if (!popup) return;
    for (int pos = ::GetMenuItemCount(popup) - 1; pos >= 0; --pos) {
        UINT id = ::GetMenuItemID(popup, pos);
        // Separators have id 0 and submenus report -1; neither is a command.
        if (id == 0 || id == (UINT)-1) continue;
        QVUserCommand command(id);
        QVMenuApprover approver(popup, id);
        Query(command, approver);
    }
}

void QVWindow::EvSysCommand(UINT cmd, const TPoint&)
{
    // Windows uses the low four bits of system commands for itself, so they are masked off. The
    // window's own ids lie below 0xF000 and are compared whole further down: 750 masked would
    // become 736 and never match.
    if ((cmd & 0xFFF0) >= 0xF000) {
        switch (cmd & 0xFFF0) {
        case SC_SIZE:
            // Returning without the default processing is what refuses the resize. Moving is
            // refused the same way.
            if (!view || view->IsSizeable()) DefaultProcessing();
            return;
        case SC_MOVE:
            if (!view || view->IsMovable()) DefaultProcessing();
            return;
        case SC_NEXTWINDOW: FocusNextWindow(); return;
        default: DefaultProcessing(); return;
        }
    }
    if (cmd == CmWindowPropertiesId) {
        // Through the view's row, which tests its privilege bit again.
        QVUserCommand command(CmWindowPropertiesId);
        if (view) view->Execute(command);
        return;
    }
    if (cmd == CmNextWindow) {
        FocusNextWindow();
        return;
    }
    DefaultProcessing();
}

bool QVWindow::EvSetCursor(HWND, UINT hitTest, UINT)
{
    // With a nonzero size mode the border shows a plain arrow in place of the sizing cursors.
    // Returning true stops the default from setting its own cursor.
    if (hitTest != HTCLIENT && view && view->SizeMode() != 0) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return true;
    }
    return DefaultProcessing() != 0;
}

void QVWindow::EvMeasureItem(UINT, MEASUREITEMSTRUCT& item)
{
    item.itemWidth = 0;
    item.itemHeight = 0;
}

// ---------------------------------------------------------------- painting

void QVWindow::MapToView(HDC dc, const TPoint& origin)
{
    // Maps denominator view units to numerator pixels, so at 150% two units cover three pixels. In
    // isotropic mode the window extent must be set before the viewport extent. The origin is in
    // view units and lands on the top left pixel.
    const ZoomRow& z = CurrentZoom();
    ::SetMapMode(dc, MM_ISOTROPIC);
    ::SetWindowExtEx(dc, z.denominator, z.denominator, nullptr);
    ::SetViewportExtEx(dc, z.numerator, z.numerator, nullptr);
    ::SetViewportOrgEx(dc, 0, 0, nullptr);
    ::SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
}

void QVWindow::PaintOffScreen(HDC dc, HPALETTE palette, HDC memdc, const TRect& vr, const TRect& pixels)
{
    // The view must not be null here; both callers test it first. If either the context or the
    // bitmap cannot be made, nothing is drawn and only the cleanup runs.
    HDC off = ::CreateCompatibleDC(dc);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, pixels.Width() + 8, pixels.Height() + 8);
    if (off && bmp) {
        HGDIOBJ oldBmp = ::SelectObject(off, bmp);
        HPALETTE oldPal = palette ? ::SelectPalette(off, palette, FALSE) : nullptr;
        if (palette) ::RealizePalette(off);
        // The bitmap starts at the corner of vr, while dc keeps the scroll origin. Both use the
        // same scale, so the copy can name the same view coordinates on each side.
        MapToView(off, vr.TopLeft());
        {
            // The wrappers end with this block, before the handles under them are restored and
            // deleted.
            TDC offdc(off), mem(memdc);
            view->Paint(offdc, mem, vr);
        }
        ::BitBlt(dc, vr.left, vr.top, vr.Width(), vr.Height(), off, vr.left, vr.top, SRCCOPY);
        if (palette) ::SelectPalette(off, oldPal, FALSE);
        ::SelectObject(off, oldBmp);
    }
    if (bmp) ::DeleteObject(bmp);
    if (off) ::DeleteDC(off);
}

void QVWindow::EvPaint()
{
    {
        // The inner block ends the paint context before the scroller's EndView is called.
        TPaintDC paint(HWindow);
        TRect pixels(paint.Ps.rcPaint);
        if (view) {
            HDC dc = paint;
            // Rounded outward, so the view may draw a little beyond the invalid pixels; the clip
            // region of the paint context cuts that off.
            TRect vr = ClientRectToView(pixels);
            HPALETTE palette = GetAppPalette();
            HPALETTE oldPal = palette ? ::SelectPalette(dc, palette, FALSE) : nullptr;
            if (palette) ::RealizePalette(dc);
            TRect clip;
            int clipType = ::GetClipBox(dc, &clip);
            // A quarter of the screen's area, worked out once: 1920 by 1080 gives 518400 pixels.
            static const long threshold =
                (long)::GetSystemMetrics(SM_CXSCREEN) * ::GetSystemMetrics(SM_CYSCREEN) / 4;
            // Set only after the clip box has been read. The scroll origin converts to whole view
            // units because of the zoom table's scroll units.
            MapToView(dc, DeviceToView(GetScrollOrigin()));
            HDC memdc = ::CreateCompatibleDC(dc);
            HPALETTE memPal = palette && memdc ? ::SelectPalette(memdc, palette, FALSE) : nullptr;
            if (palette && memdc) ::RealizePalette(memdc);
            // A large area that is one rectangle is painted straight to the window, without a
            // bitmap of that size. A small or irregular one goes through the bitmap, and an empty
            // or failed region is skipped.
            if (clipType == SIMPLEREGION && pixels.Area() > threshold) {
                TDC direct(dc), mem(memdc);
                view->Paint(direct, mem, vr);
            } else if (clipType != NULLREGION && clipType != ERROR) {
                PaintOffScreen(dc, palette, memdc, vr, pixels);
            }
            if (memdc) {
                // The old palette is selected back before the context is deleted.
                if (palette) ::SelectPalette(memdc, memPal, FALSE);
                ::DeleteDC(memdc);
            }
            if (palette) ::SelectPalette(dc, oldPal, FALSE);
        }
    }
    if (scroller) scroller->EndView();
}

void QVWindow::RedrawViewRect(const TRect& rect)
{
    if (!view || !HWindow) return;
    // Two extra units take in drawing that reaches past the right and bottom edges. The trip to
    // pixels and back then rounds outward to whole zoom steps. This paints at once, whereas
    // InvalidateViewRect waits for the next WM_PAINT.
    TRect grown(rect.left, rect.top, rect.right + 2, rect.bottom + 2);
    TRect pixels = ViewRectToClient(grown);
    TRect vr = ClientRectToView(pixels);
    TClientDC dc(HWindow);
    HPALETTE palette = GetAppPalette();
    HPALETTE oldPal = palette ? ::SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) ::RealizePalette(dc);
    MapToView(dc, DeviceToView(GetScrollOrigin()));
    HDC memdc = ::CreateCompatibleDC(dc);
    HPALETTE memPal = palette && memdc ? ::SelectPalette(memdc, palette, FALSE) : nullptr;
    PaintOffScreen(dc, palette, memdc, vr, pixels);
    if (memdc) {
        if (palette) ::SelectPalette(memdc, memPal, FALSE);
        ::DeleteDC(memdc);
    }
    if (palette) ::SelectPalette(dc, oldPal, FALSE);
}

void QVWindow::InvalidateViewRect(const TRect& rect)
{
    if (!HWindow || IsIconic()) return;
    // Grown by the same two units as in RedrawViewRect.
    TRect r = ViewRectToClient(TRect(rect.left, rect.top, rect.right + 2, rect.bottom + 2));
    ::InvalidateRect(HWindow, &r, FALSE);
}

void QVWindow::InvalidateView()
{
    if (!HWindow || IsIconic()) return;
    ::InvalidateRect(HWindow, nullptr, FALSE);
}

TDC* QVWindow::GetViewDC()
{
    if (!HWindow) return nullptr;
    // The caller owns the context and hands it back through ReleaseViewDC. It keeps the zoom and
    // scroll origin of this moment, so it must not be held across a scroll or zoom. Without a
    // window the result is null.
    TClientDC* dc = new TClientDC(HWindow);
    MapToView(*dc, DeviceToView(GetScrollOrigin()));
    return dc;
}

void QVWindow::ReleaseViewDC(TDC* dc) { delete dc; }

// ---------------------------------------------------------------- placement memory

// The window's rectangle in its parent's client area. While minimized it is
// the one the window goes back to: the icon's would be saved with the view
// and reopen as a sliver.
TRect QVWindow::PlacementInParent() const
{
    if (IsIconic()) {
        WINDOWPLACEMENT placement;
        // GetWindowPlacement needs the length filled in beforehand. If the call fails, the current
        // rectangle is used.
        placement.length = sizeof placement;
        if (::GetWindowPlacement(HWindow, &placement)) return TRect(placement.rcNormalPosition);
    }
    TRect wr = GetWindowRect();
    TPoint a = wr.TopLeft(), b = wr.BottomRight();
    Parent->ScreenToClient(a);
    Parent->ScreenToClient(b);
    return TRect(a, b);
}

void QVWindow::EvSize(UINT sizeType, const TSize& size)
{
    {
        LayoutScope scope(*this);
        TFrameWindow::EvSize(sizeType, size);
    }
    // The page lengths follow the client area, so they are worked out again after each change of
    // size.
    if (scroller) scroller->SetPageSize();
    // Size messages can arrive with no view attached, and then there is nowhere to store the size.
    if (!Parent || !view || !Parent->HWindow) return;
    // The size argument is not used, because it leaves out the room taken by scroll bars. Working
    // from the outer size stores the same value whether or not the bars show.
    TSize client = WindowToClientSize(PlacementInParent().Size());
    view->SetWindowSize(DeviceToView(client.cx), DeviceToView(client.cy));
    if (sizeType != SIZE_MINIMIZED) AdjustScroller();
    // The parent is adjusted even when this window is minimized, since its extent in the parent
    // has changed.
    if (QVWindow* parent = ParentViewWindow()) parent->AdjustScroller();
}

void QVWindow::EvMove(const TPoint&)
{
    DefaultProcessing();
    if (!Parent || !view || !Parent->HWindow) return;
    TPoint p = PlacementInParent().TopLeft();
    QVWindow* parent = ParentViewWindow();
    // ClientToView adds the parent's scroll origin, so the stored position does not depend on how
    // far the parent is scrolled. Without a parent view the pixels are stored as they are, which
    // RestorePlacement expects.
    if (parent) p = parent->ClientToView(p);
    view->SetWindowPosition(p.x, p.y);
    if (parent) parent->AdjustScroller();
}

void QVWindow::EvGetMinMaxInfo(MINMAXINFO& info)
{
    DefaultProcessing();
    // Set after the default processing, which would otherwise put the system's minimum back.
    info.ptMinTrackSize.x = 0;
    info.ptMinTrackSize.y = 0;
}

void QVWindow::EvHScroll(UINT code, UINT pos, HWND)
{
    LayoutScope scope(*this);
    if (scroller) scroller->HScroll(code, (int)pos);
}

void QVWindow::EvVScroll(UINT code, UINT pos, HWND)
{
    LayoutScope scope(*this);
    if (scroller) scroller->VScroll(code, (int)pos);
}

// ---------------------------------------------------------------- focus

void QVWindow::TakeFocus()
{
    if (HWindow && ::GetFocus() != HWindow) SetFocus();
}

void QVWindow::StopCaptureTimer()
{
    if (!captureTimer) return;
    TimerAction* t = captureTimer;
    // Cleared before the action is removed, so a nested call finds no timer and does not remove it
    // twice.
    captureTimer = nullptr;
    RemoveTimerAction(t);
}

void QVWindow::EvSetFocus(HWND)
{
    DefaultProcessing();
    PRECONDITION(::GetFocus() == HWindow);
    // A child window's caption shows active while it holds the focus.
    ::FlashWindow(HWindow, TRUE);
    if (view) view->GotFocus();
    BringToTop();
}

void QVWindow::EvKillFocus(HWND)
{
    StopCaptureTimer();
    if (view) view->LostFocus();
    // FlashWindow with TRUE flips the caption, so the call after this undoes the one made in
    // EvSetFocus. The two handlers have to stay paired, or the caption shows the wrong state.
    DefaultProcessing();
    ::FlashWindow(HWindow, TRUE);
}

void QVWindow::BringToTop()
{
    if (!HWindow) return;
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // With strict ordering off, the window simply goes on top of its siblings.
    if (!ReadSettingBool("StrictZOrder", true)) {
        ::SetWindowPos(HWindow, HWND_TOP, 0, 0, 0, 0, flags);
        return;
    }
    QVWindow* parent = ParentViewWindow();
    if (!parent || !parent->HWindow) return;
    std::vector<HWND> inside;
    // The walk goes from the top down and ends at the first child that is not a view window.
    for (HWND h = ::GetWindow(parent->HWindow, GW_CHILD); h && IsViewWindowHandle(h); h = ::GetWindow(h, GW_HWNDNEXT)) {
        QVWindow* w = dynamic_cast<QVWindow*>(TWindow::GetWindowPtr(h));
        // Collects the siblings whose views lie inside this one's view. They must stay above it,
        // or raising this window would cover them.
        if (w != this && w->view && view && w->view->IsInside(view)) inside.push_back(h);
    }
    if (inside.empty()) {
        ::SetWindowPos(HWindow, HWND_TOP, 0, 0, 0, 0, flags);
        return;
    }
    HDWP batch = ::BeginDeferWindowPos((int)inside.size() + 1);
    HWND after = HWND_TOP;
    for (HWND h : inside) {
        // Each window goes directly below the one before it. With A and B inside, the order
        // becomes A, B, this window, then the rest. A failed call gives a null batch, and the
        // remaining steps are skipped.
        if (batch) batch = ::DeferWindowPos(batch, h, after, 0, 0, 0, 0, flags);
        after = h;
    }
    if (batch) batch = ::DeferWindowPos(batch, HWindow, after, 0, 0, 0, 0, flags);
    if (batch) ::EndDeferWindowPos(batch);
}

// ---------------------------------------------------------------- mouse and keys

void QVWindow::EvLButtonDown(UINT, const TPoint& p)
{
    if (!view) return;
    TakeFocus();
    SetCapture();
    // The capture is taken first, because CaptureTick gives up when the window does not hold it.
    if (!captureTimer) captureTimer = AddTimerAction(&QVWindow::CaptureTick, this, 0, 0);
    if (!view) return; // the focus may have taken it
    TPoint v = ClientToView(p);
    view->ButtonDown(v.x, v.y);
}

void QVWindow::EvMouseMove(UINT, const TPoint& p)
{
    if (!view) return;
    TPoint v = ClientToView(p);
    view->MouseMove(v.x, v.y);
    // Scrolling at the edge happens only during a drag and only while AutoMode is on.
    if (HWindow && ::GetCapture() == HWindow && scroller && scroller->AutoMode) {
        LayoutScope scope(*this);
        scroller->AutoScroll();
    }
}

void QVWindow::EvLButtonUp(UINT, const TPoint& p)
{
    if (!view) return;
    if (::GetCapture() == HWindow) ::ReleaseCapture();
    StopCaptureTimer();
    // Releasing the capture sends messages that can take the view away, so it is tested again
    // before use.
    if (!view) return;
    TPoint v = ClientToView(p);
    view->ButtonUp(v.x, v.y);
}

void QVWindow::EvLButtonDblClk(UINT, const TPoint& p)
{
    if (!view) return;
    TakeFocus();
    // No timer is started here, unlike in EvLButtonDown.
    SetCapture();
    if (!view) return;
    TPoint v = ClientToView(p);
    view->DoubleClick(v.x, v.y);
}

BOOL QVWindow::CaptureTick(void* argument)
{
    QVWindow* w = static_cast<QVWindow*>(argument);
    // Losing the capture or the window ends the ticks. The field is cleared so that
    // StopCaptureTimer does not later remove an action the clock has already dropped.
    if (!w || !w->HWindow || ::GetCapture() != w->HWindow || !w->scroller) {
        // The clock drops the action once this answers false.
        if (w) w->captureTimer = nullptr;
        return FALSE;
    }
    if (w->scroller->AutoMode) {
        TPoint p;
        seam::GetCursorPos(&p);
        w->ScreenToClient(p);
        TRect c = w->GetClientRect();
        // Outside the client area a mouse held still sends no messages. The tick passes the
        // position on as a move, so scrolling and dragging continue.
        if (p.x < c.left || p.y < c.top || p.x > c.right || p.y > c.bottom) w->EvMouseMove(0, p);
    }
    return TRUE;
}

HMENU QVWindow::FetchContextMenu() { return GetContextMenu(); }

void QVWindow::EvRButtonDown(UINT, const TPoint& p)
{
    if (!view) return;
    TakeFocus();
    // While a drag holds the capture, no menu is opened.
    if (::GetCapture() == HWindow) return;
    HMENU menu = FetchContextMenu();
    if (!menu) return;
    // Brings the items up to date through EvInitMenuPopup before the menu is shown.
    SendMessage(WM_INITMENUPOPUP, (WPARAM)menu, 0);
    TPoint s = p;
    ClientToScreen(s);
    seam::TrackPopupMenu(menu, TPM_RIGHTBUTTON, s.x, s.y, HWindow);
}

void QVWindow::EvNCLButtonDown(UINT, const TPoint&)
{
    TakeFocus();
    DefaultProcessing();
    // For a press on the title bar, the default processing returns only when the move has ended,
    // so the window is raised after that.
    BringToTop();
}

void QVWindow::EvNCRButtonDown(UINT, const TPoint&)
{
    TakeFocus();
    DefaultProcessing();
    BringToTop();
}

void QVWindow::EvChar(UINT key, UINT, UINT)
{
    if (view) QVView::TypingChar(view, key);
}

void QVWindow::EvKeyDown(UINT key, UINT, UINT)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        // Page Up and Page Down scroll vertically, but Home and End go to the left and right ends
        // and keep the vertical position.
        if (!scroller) return;
        if (key == VK_PRIOR) scroller->ScrollTo(scroller->XPos, scroller->YPos - scroller->YPage);
        else if (key == VK_NEXT) scroller->ScrollTo(scroller->XPos, scroller->YPos + scroller->YPage);
        else if (key == VK_HOME) scroller->ScrollTo(0, scroller->YPos);
        else scroller->ScrollTo(scroller->XRange, scroller->YPos);
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        if (view) QVView::TypingArrowKey(view, key);
        return;
    default: DefaultProcessing();
    }
}

// ---------------------------------------------------------------- drops

void QVWindow::EvDropFiles(HDROP drop)
{
    TDropInfo info(drop);
    if (view && HasPrivilege(DesignerBit)) {
        UINT n = info.DragQueryFileCount();
        for (UINT i = 0; i < n; ++i) {
            std::string path = info.DragQueryFile(i, MAX_PATH);
            // Only the first .dvc file is inserted and any after it are ignored. A drop without
            // one goes on to the frame.
            if (!IsDvcFile(path)) continue;
            TakeFocus();
            TPoint p;
            info.DragQueryPoint(p);
            // The path and point are already copied, so the drop can be ended before the view
            // inserts the device.
            info.DragFinish();
            if (!view) return;
            TPoint v = ClientToView(p);
            view->InsertDeviceAt(path.c_str(), v.x, v.y);
            return;
        }
    }
    FrameEvDropFiles(drop);
}

bool IsViewWindowHandle(HWND window) { return dynamic_cast<QVWindow*>(TWindow::GetWindowPtr(window)) != nullptr; }

bool DropDeviceOnViewWindow(HWND window, int screenX, int screenY, const char* path)
{
    QVWindow* w = dynamic_cast<QVWindow*>(TWindow::GetWindowPtr(window));
    // The type is tested before the privilege, so a drop on some other window brings up no
    // message.
    if (!w) return false;
    // The tree's drop path gates by the same bit as a drop on the window.
    if (!HasPrivilege(DesignerBit)) {
        InsufficientPrivilege();
        return false;
    }
    if (w->HWindow && ::GetFocus() != w->HWindow) w->SetFocus();
    // Read after the focus change, which can release the view. A view window without a view still
    // reports the drop as taken.
    QVView* view = w->GetView();
    if (!view) return true;
    TPoint p(screenX, screenY);
    w->ScreenToClient(p);
    TPoint v = w->ClientToView(p);
    view->InsertDeviceAt(path ? path : "", v.x, v.y);
    return true;
}

// ---------------------------------------------------------------- the MDI window

DEFINE_RESPONSE_TABLE2(QVMDIChildWindow, QVWindow, TMDIChild)
    EV_WM_MDIACTIVATE,
    EV_WM_ACTIVATE,
    EV_WM_MOUSEACTIVATE,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_SYSCOMMAND,
END_RESPONSE_TABLE;

QVMDIChildWindow::QVMDIChildWindow(TMDIClient* client, QVView* v, QVConfig* c)
    : TWindow(client ? client : MainClient(), ""), TFrameWindow(client ? client : MainClient(), ""),
      TMDIChild(*(client ? client : MainClient()), "")
{
    // The main client stands in when none is given, so it has to exist by then; the base
    // initializer above already takes a reference to it.
    TMDIClient* parent = client ? client : MainClient();
    TWindow::Init(parent, "", nullptr);
    TFrameWindow::Init(nullptr, false);
    TMDIChild::Init();
    // Sets the style, position and size of a nested window, which the lines below replace. It must
    // therefore come before them.
    QVWindow::Init(v, c);
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_VSCROLL | WS_HSCROLL |
                 WS_THICKFRAME;
    if (IsCinemaPersonality()) Attr.Style |= WS_MAXIMIZE | WS_MAXIMIZEBOX;
    else Attr.Style |= WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    int caption = ::GetSystemMetrics(SM_CYCAPTION);
    int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    // Each new window starts one title bar further right and down. The offset stays under a ninth
    // of the screen height, so with a height of seven eighths the window still fits on the screen.
    Attr.X = Attr.Y = g_cascade * caption;
    g_cascade = (g_cascade + 1) % CascadeModulus(screenH, caption);
    Attr.W = screenW * 7 / 8;
    Attr.H = screenH * 7 / 8;
}

QVMDIChildWindow::~QVMDIChildWindow()
{
    // Deleted by its configuration, which has already let it go.
    config = nullptr;
    // Destroyed here, not in the base destructor, so that virtual calls made on the way still
    // reach this class.
    if (HWindow) Destroy(0);
}

void QVMDIChildWindow::ResetCascade() { g_cascade = 0; }

int QVMDIChildWindow::CascadeModulus(int screenHeight, int captionHeight)
{
    // A screen lower than nine captions would divide by zero.
    int modulus = captionHeight > 0 ? (screenHeight / captionHeight) / 9 : 1;
    return modulus < 1 ? 1 : modulus;
}

const char* QVMDIChildWindow::GetClassName() { return QVWindow::GetClassName(); }

bool QVMDIChildWindow::Create() { return QVWindow::Create(); }

void QVMDIChildWindow::SetupSystemMenu()
{
    if (!HWindow) return;
    // The standard menu is kept and extended. Unlike the nested window's version it is not reset
    // first, so a second call would append the items again.
    HMENU menu = ::GetSystemMenu(HWindow, FALSE);
    if (!menu) return;
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, CmNextWindow, "&First Child");
}

void QVMDIChildWindow::FocusFirstChild()
{
    TWindow* first = FirstThat([](TWindow& w) { return w.HWindow != nullptr; });
    if (first) first->SetFocus();
}

bool QVMDIChildWindow::Execute(QVUserCommand& command)
{
    // Tested before the base class, where the same id moves to the next sibling instead of the
    // first child.
    if (command.Id() == CmNextWindow) {
        FocusFirstChild();
        return true;
    }
    return QVWindow::Execute(command);
}

bool QVMDIChildWindow::Query(QVUserCommand& command, QVApprover& approver)
{
    if (command.Id() == CmNextWindow) {
        approver.Enable(FirstThat([](TWindow& w) { return w.HWindow != nullptr; }) != nullptr);
        return true;
    }
    return QVWindow::Query(command, approver);
}

bool QVMDIChildWindow::CanClose()
{
    PRECONDITION(config != NULL);
    if (!config) return true;
    return FileMenuClose(config);
}

void QVMDIChildWindow::SetCaption(const char* text) { TWindow::SetCaption(text); }

bool QVMDIChildWindow::PreProcessMsg(MSG& msg)
{
    // The window's own table before the MDI child's translation for the frame.
    return TFrameWindow::PreProcessMsg(msg) || TMDIChild::PreProcessMsg(msg);
}

void QVMDIChildWindow::EvMDIActivate(HWND activated, HWND)
{
    DefaultProcessing();
    // Both the window losing and the one gaining activation get this message. Only the one gaining
    // it takes the menu and makes its configuration current. A null handle means that no MDI
    // window becomes active, and the frame goes back to menu 0; on a plain switch the losing
    // window does nothing.
    if (activated == HWindow) {
        SetFrameMenu(1);
        if (config) config->MakeCurrent();
    } else if (!activated) {
        SetFrameMenu(0);
    }
}

void QVMDIChildWindow::EvSetFocus(HWND)
{
    // Neither flashes the caption nor raises the window, as the nested version does; the MDI
    // client looks after both.
    DefaultProcessing();
    if (view) view->GotFocus();
}

void QVMDIChildWindow::EvKillFocus(HWND)
{
    StopCaptureTimer();
    if (view) view->LostFocus();
    DefaultProcessing();
}

void QVMDIChildWindow::EvSysCommand(UINT cmd, const TPoint&)
{
    UINT sc = cmd & 0xFFF0;
    // In this personality the window can't be closed, minimized or restored from the system menu;
    // the beep is the only answer.
    if (IsCinemaPersonality() && (sc == SC_CLOSE || sc == SC_MINIMIZE || sc == SC_RESTORE)) {
        seam::MessageBeep(0xFFFFFFFF);
        return;
    }
    if (cmd == CmNextWindow) {
        FocusFirstChild();
        return;
    }
    // The base handler is not called, so the view's IsSizeable and IsMovable do not hold back an
    // MDI window.
    DefaultProcessing();
}
