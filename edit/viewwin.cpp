// The view's side of its window: attaching and detaching it, opening and
// closing it, and where it goes and how large it is.
#include "config/config.h"
#include "document/object.h"
#include "document/view.h"
#include "document/viewsvc.h"
#include "edit/window.h"
#include "qv/qvassert.h"

namespace {
const long Unlimited = 0x3fffffff;

struct Widen {
    TRect r;
};
void WidenBy(QVObject* object, void* data)
{
    TRect& r = static_cast<Widen*>(data)->r;
    TRect b = object->GetBounds();
    if (b.left < r.left) r.left = b.left;
    if (b.top < r.top) r.top = b.top;
    if (b.right > r.right) r.right = b.right;
    if (b.bottom > r.bottom) r.bottom = b.bottom;
}
} // namespace

void QVView::AttachWindow(QVWindow* w)
{
    if (window || !w) return;
    window = w;
    w->SetCaption(name.data());
    WindowOpened();
    if (owner) owner->Query(QuerySetChildWindowOpen);
}

void QVView::DetachWindow(QVWindow* w)
{
    if (!w || w != window) return;
    window = nullptr;
    WindowClosing();
    if (owner) owner->Query(QueryClearChildWindowOpen);
}

void QVView::OpenWindow()
{
    // A view outside any configuration (a clipboard, a file being checked) has
    // no window to open in; its blocks may still remember open child windows.
    QVConfig* configuration = GetConfig();
    if (!configuration || window) return;
    // The top view's window is its configuration's own.
    if (!owner) return;
    // While the configuration's window is being made it is already its top view's.
    TWindow* parent = configuration->GetWindow();
    if (!parent && configuration->GetView()) parent = configuration->GetView()->GetWindow();
    if (!parent || !parent->HWindow) return;
    QVWindow* w = new QVWindow(parent, this, configuration);
    if (!w->Create()) {
        w->ForgetView();
        delete w;
    }
}

void QVView::CloseWindow()
{
    if (!window) return;
    QVWindow* w = window;
    // Its destruction detaches it; the object goes at the next idle point.
    if (w->HWindow) w->Destroy(0);
    else DeleteViewWindow(w);
    if (window == w) DetachWindow(w);
    POSTCONDITION(window == NULL);
}

void QVView::SetWindowPosition(long x, long y)
{
    if (positionMode == 2) return;
    windowX = x;
    windowY = y;
}

TPoint QVView::GetWindowPosition(long defaultX, long defaultY)
{
    if (positionMode == 0 && owner) {
        windowX = defaultX;
        windowY = defaultY;
        QVView* ownerView = owner->GetView();
        if (ownerView && ownerView->GetWindow()) {
            TRect b = owner->GetBounds();
            ownerView->GetWindow()->ViewRectToParentView(b);
            // 48 units below the block's top, never lower than where the
            // window stands. A window being opened is not attached yet and
            // stands only where it was made (the parent's top), so it takes
            // the place below the block.
            windowX = b.left;
            windowY = b.top + 48;
            if (window && defaultY < windowY) windowY = defaultY;
        }
        return TPoint((int)windowX, (int)windowY);
    }
    if (windowX == -1) return TPoint((int)defaultX, (int)defaultY);
    return TPoint((int)windowX, (int)windowY);
}

bool QVView::IsMovable() const { return positionMode != 2; }

void QVView::SetWindowSize(long w, long h)
{
    if (sizeMode == 1) return;
    windowWidth = w;
    windowHeight = h;
}

TSize QVView::GetStoredWindowSize(long defaultW, long defaultH) const
{
    if (windowWidth == -1) return TSize((int)defaultW, (int)defaultH);
    return TSize((int)windowWidth, (int)windowHeight);
}

TSize QVView::GetMaxWindowSize() const
{
    if (sizeMode == 1) return TSize((int)windowWidth, (int)windowHeight);
    return TSize((int)Unlimited, (int)Unlimited);
}

TSize QVView::GetWindowSize()
{
    if (sizeMode == 1) return TSize((int)windowWidth, (int)windowHeight);
    return Extent();
}

bool QVView::IsSizeable() const { return sizeMode == 0; }

void QVView::AutoSizeWindow()
{
    Widen widen = {TRect((int)Unlimited, (int)Unlimited, 0, 0)};
    if (!selection.isEmpty()) {
        for (QVObject* o : selection) WidenBy(o, &widen);
    } else {
        ApplyToObjects(&WidenBy, &widen);
    }
    if (widen.r.left == Unlimited) widen.r.left = 0;
    if (widen.r.top == Unlimited) widen.r.top = 0;
    windowWidth = widen.r.right + widen.r.left;
    windowHeight = widen.r.bottom + widen.r.top;
}
