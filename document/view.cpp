#include "document/view.h"
#include "document/editsvc.h"
#include "document/object.h"
#include "qv/qvassert.h"

namespace {
const char* const LayerNames[ViewLayers] = {"1", "2", "3", "4", "5", "6", "7", "8"};
COLORREF g_defaultBackground = 0x02BFBFBF;
} // namespace

QVView::QVView()
    : window(nullptr), config(nullptr), owner(nullptr), setid(0), chanid(0), algid(0), layerListsValid(false),
      buttonDown(false), gesturing(false), rubberBanding(false), typing(false), hoverSelect(true),
      extentWidth(-1), extentHeight(-1), windowX(-1), windowY(-1), positionMode(0), windowWidth(-1),
      windowHeight(-1), sizeMode(0), layerListMode(ViewNoMode), gestdata(nullptr), wiredata(nullptr),
      movedata(nullptr), rubberdata(nullptr), typedata(nullptr), idObject(nullptr),
      backgroundColor(g_defaultBackground), lastPaintTick(0), backgroundPending(0)
{
}

QVView::~QVView()
{
    for (auto& list : layerLists) list.clear();
    selection.clear();
    objects.clearAndDestroy();
}

void QVView::InvalidateRect(long left, long top, long right, long bottom)
{
    if (!window) return;
    backgroundPending = 1;
    WindowInvalidateViewRect(window, left, top, right, bottom);
}

void QVView::RedrawRect(long left, long top, long right, long bottom)
{
    if (window) WindowRedrawViewRect(window, left, top, right, bottom);
}

const char* LayerName(int n) { return n >= 0 && n < ViewLayers ? LayerNames[n] : "bad layer"; }

int LayerByName(const char* name)
{
    PRECONDITION(name != NULL);
    for (int i = 0; i < ViewLayers; ++i)
        if (::lstrcmpiA(name, LayerNames[i]) == 0) return i;
    return -1;
}

void EnumLayerNames(LayerNameFunc fn, void* data)
{
    if (!fn) return;
    for (const char* n : LayerNames) fn(n, data);
}

COLORREF GetDefaultBackgroundColor() { return g_defaultBackground; }
