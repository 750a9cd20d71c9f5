// Control mode. The view core has already selected what was pressed; the
// gesture goes to every selected object that takes gestures, so one drag
// moves all the selected faders together.
#include "edit/viewgest.h"
#include "document/object.h"
#include "document/viewmode.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "link/qvglobal.h"

namespace {
// Turns mouse input in Control mode into numbered operations sent to the selected objects that
// accept gestures: 0 press, 1 drag, 2 release, 3 cancel, 4 double-click. GestureButtonDown
// allocates the gesture state, with its fixed target list and running offset, and hangs it on the
// view. Moves add to that offset, and release or cancel frees the state, so gesturing and gestdata
// are set and cleared together.
const long NormalFactor = 12;
int g_latency = -1;

bool Held(int vk) { return (seam::KeyState(vk) & 0x8000) != 0; }

void Send(const QVObjectList& targets, int operation, long dx, long dy, long factor)
{
    // A copy: an object's answer may change the selection it came from.
    QVObjectList walk(targets);
    for (QVObject* o : walk) {
        GestureInfo info = {operation, dx, dy, factor};
        o->Gesture(&info);
    }
}
} // namespace

int GesturePaintLatency()
{
    // A negative value means not read yet. A negative setting is stored as 0, which turns off the
    // forced repaint in GestureMouseMove.
    if (g_latency < 0) {
        g_latency = ReadSettingInt("GesturePaintLatency", 30);
        if (g_latency < 0) g_latency = 0;
    }
    return g_latency;
}

void ResetGesturePaintLatency() { g_latency = -1; }

void QVView::GestureButtonDown(long x, long y)
{
    PRECONDITION(gesturing == FALSE);
    PRECONDITION(gestdata == NULL);
    if (gesturing || gestdata) return;
    gesturing = true;
    GestModeData* data = new GestModeData;
    data->lastx = x;
    data->lasty = y;
    data->dx = data->dy = 0;
    data->factor = NormalFactor;
    for (QVObject* o : selection)
        if (o->Query(QueryAcceptsGesture)) data->targets.append(o);
    // With no target the view goes back to idle, so a caller must test gesturing before it sends a
    // release.
    if (data->targets.isEmpty()) {
        delete data;
        gesturing = false;
        return;
    }
    gestdata = data;
    Send(data->targets, 0, 0, 0, data->factor);
}

void QVView::GestureMouseMove(long x, long y)
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(gestdata != NULL);
    GestModeData* data = static_cast<GestModeData*>(gestdata);
    if (!gesturing || !data) return;
    // Each step is scaled on its own, so pressing or letting go of Shift in mid-drag causes no
    // jump. Five pixels add 60 normally and 5 with Shift or the right button held.
    long sx = (x - data->lastx) * data->factor, sy = (y - data->lasty) * data->factor;
    if (Held(VK_SHIFT) || Held(VK_RBUTTON)) {
        sx /= data->factor;
        sy /= data->factor;
    }
    data->dx += sx;
    data->dy += sy;
    data->lastx = x;
    data->lasty = y;
    Send(data->targets, 1, data->dx, data->dy, data->factor);
    int latency = GesturePaintLatency();
    // Forces a paint during a fast drag once more than the latency has passed since the last one.
    // The unsigned difference stays right when the tick counter wraps.
    if (backgroundPending && latency != 0 &&
        static_cast<DWORD>(seam::TickCount() - lastPaintTick) > static_cast<DWORD>(latency))
        UpdateWindow();
}

void QVView::GestureButtonUp(long, long)
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(gestdata != NULL);
    GestModeData* data = static_cast<GestModeData*>(gestdata);
    if (!gesturing || !data) return;
    // Sends the offset of the last move; the release position itself is not added.
    Send(data->targets, 2, data->dx, data->dy, data->factor);
    gesturing = false;
    gestdata = nullptr;
    delete data;
}

void QVView::GestureCancel()
{
    PRECONDITION(gesturing == TRUE);
    PRECONDITION(gestdata != NULL);
    GestModeData* data = static_cast<GestModeData*>(gestdata);
    if (!gesturing || !data) return;
    Send(data->targets, 3, 0, 0, 1);
    gesturing = false;
    gestdata = nullptr;
    delete data;
}

void QVView::GestureDoubleClick(long x, long y)
{
    QVObjectList walk(selection);
    bool opened = false;
    for (QVObject* o : walk) {
        if (!o->Query(QueryOpensOnDoubleClick)) continue;
        GestureInfo info = {4, 0, 0, 1};
        o->Gesture(&info);
        opened = true;
    }
    // If nothing opened, the double-click counts as one more press and release.
    if (opened || gesturing) return;
    GestureButtonDown(x, y);
    if (gesturing) GestureButtonUp(x, y);
}

void QVView::GestureModeEnter() {}
void QVView::GestureModeLeave() {}
