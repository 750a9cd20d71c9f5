// The window services the view core and the document call, through the
// view's window.
#include "document/editsvc.h"
#include "document/viewsvc.h"
#include "edit/window.h"
#include "platform/tapp.h"
#include "platform/tdc.h"

// Like the other calls here, it does nothing without a window, so a view that has none can call
// it.
void WindowInvalidateViewRect(QVWindow* window, int left, int top, int right, int bottom)
{
    if (window) window->InvalidateViewRect(TRect(left, top, right, bottom));
}

void WindowRedrawViewRect(QVWindow* window, int left, int top, int right, int bottom)
{
    if (window) window->RedrawViewRect(TRect(left, top, right, bottom));
}

void WindowInvalidateView(QVWindow* window)
{
    if (window) window->InvalidateView();
}

void WindowUpdateWindow(QVWindow* window)
{
    // A window object without a handle has nothing to paint yet.
    if (window && window->HWindow) window->UpdateWindow();
}

void WindowSetCaption(QVWindow* window, const char* text)
{
    if (window) window->SetCaption(text);
}

void WindowAdjustScroller(QVWindow* window)
{
    if (window) window->AdjustScroller();
}

void WindowSetScrollerAutoMode(QVWindow* window, bool on)
{
    if (window) window->SetScrollerAutoMode(on);
}

TDC* WindowGetViewDC(QVWindow* window) { return window ? window->GetViewDC() : nullptr; }

// Counterpart of WindowGetViewDC. If there is no window to take the context back, it is deleted
// here.
void WindowReleaseViewDC(QVWindow* window, TDC* dc)
{
    if (window) window->ReleaseViewDC(dc);
    else delete dc;
}

void DeleteViewWindow(QVWindow* window)
{
    if (!window) return;
    // The window must drop its view first, even where it lives on, because the view is going away.
    window->ForgetView();
    // A configuration's window belongs to its configuration.
    if (dynamic_cast<QVMDIChildWindow*>(window)) return;
    // With a handle the window goes through Destroy; without one it is deleted directly, unless it
    // is already condemned and would be deleted twice.
    if (window->HWindow) window->Destroy(0);
    else if (!TApplication::IsCondemned(window)) delete window;
}
