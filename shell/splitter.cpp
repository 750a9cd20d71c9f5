/*
 * Drags a bar between two panes by inverting an outline on the screen instead of moving the
 * window. Pressing the button captures the mouse and inverts the outline over the bar, a move
 * erases it and inverts it again further on, and the release erases it, gives its x to the left
 * pane as a width and has the frame lay out the panes. Inverting the same rectangle twice restores
 * the pixels, so outline must stay unchanged between the two calls.
 */
#include "shell/splitter.h"
#include "shell/frame.h"

namespace {
QVSplitter* g_splitter = nullptr;
}

QVSplitter* GetSplitter() { return g_splitter; }

DEFINE_RESPONSE_TABLE1(QVSplitter, TWindow)
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_SIZE,
    EV_WM_MOVE,
END_RESPONSE_TABLE;

QVSplitter::QVSplitter(TWindow* parent, QVFrameWindow* f, TWindow* left, TWindow* right)
    : TWindow(parent), width(::GetSystemMetrics(SM_CXFRAME)), cursor(::LoadCursorA(nullptr, IDC_SIZEWE)),
      frame(f), leftPane(left), rightPane(right)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    Attr.X = Attr.Y = Attr.W = Attr.H = 50;
    g_splitter = this;
}

QVSplitter::~QVSplitter()
{
    if (screenDC) ::ReleaseDC(nullptr, screenDC);
    if (g_splitter == this) g_splitter = nullptr;
}

void QVSplitter::GetWindowClass(WNDCLASSA& wc)
{
    TWindow::GetWindowClass(wc);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_ACTIVEBORDER + 1));
    wc.hCursor = cursor;
}

// The low bound is applied last, so it wins when the frame is narrower than two margins. With
// frameX 100, frameW 800 and margin 50 the range is 150 to 850 and 900 becomes 850; maximised on a
// screen 1024 wide it is 50 to 974.
int QVSplitter::ClampX(int x, bool maximised, int frameX, int frameW, int screenW, int margin)
{
    int left = maximised ? 0 : frameX;
    int low = left + margin;
    int high = (maximised ? screenW : frameW) + left - margin;
    if (x > high) x = high;
    if (x < low) x = low;
    return x;
}

// Where the layout puts the bar is what its outline starts from.
void QVSplitter::EvSize(UINT, const TSize& size)
{
    Attr.W = size.cx;
    Attr.H = size.cy;
}

void QVSplitter::EvMove(const TPoint& origin)
{
    Attr.X = origin.x;
    Attr.Y = origin.y;
}

void QVSplitter::EvLButtonDown(UINT, const TPoint& point)
{
    SetCapture();
    frameMaximised = frame && frame->IsZoomed() ? 1 : 0;
    outline = {Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H};
    // Attr is relative to the frame's client area, but the screen context needs screen
    // coordinates; the two points are the rectangle's corners.
    if (frame) ::MapWindowPoints(frame->HWindow, nullptr, reinterpret_cast<POINT*>(&outline), 2);
    screenDC = ::GetDC(nullptr);
    ::InvertRect(screenDC, &outline);
    anchorX = lastX = point.x;
    dragging = 1;
    ::ReleaseDC(nullptr, screenDC);
    screenDC = nullptr;
}

void QVSplitter::EvMouseMove(UINT, const TPoint& point)
{
    DefaultProcessing();
    TPoint p = point;
    ClientToScreen(p);
    if (!dragging || p.x == lastX || !frame) return;
    int x = ClampX(p.x, frameMaximised != 0, frame->Attr.X, frame->Attr.W, ::GetSystemMetrics(SM_CXFULLSCREEN), margin);
    screenDC = ::GetDC(nullptr);
    ::InvertRect(screenDC, &outline);
    // anchorX is where inside the bar the button went down, so the outline keeps that distance
    // from the pointer.
    outline.left = x - anchorX;
    outline.right = outline.left + width;
    lastX = x;
    ::InvertRect(screenDC, &outline);
    ::ReleaseDC(nullptr, screenDC);
    screenDC = nullptr;
}

void QVSplitter::EvLButtonUp(UINT, const TPoint&)
{
    if (!dragging) {
        DefaultProcessing();
        return;
    }
    // Erased before the panes move, while the pixels beneath are still the ones that were
    // inverted.
    screenDC = ::GetDC(nullptr);
    ::InvertRect(screenDC, &outline);
    POINT corner = {outline.left, outline.top};
    if (frame) ::ScreenToClient(frame->HWindow, &corner);
    if (leftPane) leftPane->Attr.W = corner.x;
    if (frame) frame->LayoutPanes();
    dragging = 0;
    ::ReleaseCapture();
    ::ReleaseDC(nullptr, screenDC);
    screenDC = nullptr;
}
