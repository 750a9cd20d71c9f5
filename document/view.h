// One view: its objects in z-order (the first lies on top), the selection,
// eight per-layer lists of what the current mode can touch, its window's
// placement, its background, and the configuration and owner it belongs to.
#pragma once
#include "document/qvcolect.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include <windows.h>

class QVObject;
class QVWindow;
class QVConfig;

enum { ViewLayers = 8, ViewNoMode = 5 };

class QVView : public QVCollectable {
public:
    QVView();
    ~QVView() override;
    QVView(const QVView&) = delete;
    QVView& operator=(const QVView&) = delete;

    short GetShortHand() const override { return 1; }

    // The parent object whose child view this is; none for a top view.
    QVObject* OwnerObject() const { return owner; }
    QVWindow* GetWindow() const { return window; }

    // With a window: marks the background for repainting and invalidates the
    // rectangle, or repaints it at once. Without one, nothing.
    void InvalidateRect(long left, long top, long right, long bottom);
    void RedrawRect(long left, long top, long right, long bottom);

protected:
    QVWindow* window;
    QVConfig* config;
    QVObject* owner;
    unsigned long setid, chanid, algid;
    RWCString name;
    RWTPtrSlist<QVObject> selection;
    RWTPtrSlist<QVObject> layerLists[ViewLayers];
    RWTPtrSlist<QVObject> objects;
    bool layerListsValid;
    bool buttonDown;
    bool gesturing;
    bool rubberBanding;
    bool typing;
    bool hoverSelect;
    long extentWidth, extentHeight;
    long windowX, windowY;
    long positionMode;
    long windowWidth, windowHeight;
    long sizeMode;
    long layerListMode;
    void* gestdata;
    void* wiredata;
    void* movedata;
    void* rubberdata;
    void* typedata;
    QVObject* idObject;
    COLORREF backgroundColor;
    DWORD lastPaintTick;
    BYTE backgroundPending;
};

// Layers are named "1" to "8".
const char* LayerName(int n);
int LayerByName(const char* name);
typedef void (*LayerNameFunc)(const char* name, void* data);
void EnumLayerNames(LayerNameFunc fn, void* data);

COLORREF GetDefaultBackgroundColor();
