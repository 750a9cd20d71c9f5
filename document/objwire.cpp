/*
 * Joins two nodes by id and draws, hit-tests, exports and traces the line between them. A wire
 * enters itself in the registry table as referrer of both node ids; it finds its nodes there, and
 * nodes find their wires the same way. Show orders the ends and reads their connection points,
 * Move updates one point, and both then call ComputeRoute, which fills the bent route when
 * orthogonal wiring is on. Painting, invalidation, export and hit testing follow that route if
 * there is one, else the straight line.
 */
#include "document/objwire.h"
#include "document/palette.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/tdc.h"
#include "platform/tgdi.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <cstdlib>

namespace {
bool g_orthoWiring = false;

// The high byte 2 marks these as palette-relative. TraceSignal compares a wire's colour with them
// as whole values, so a plain RGB(255, 0, 0) does not count as WireRed.
const COLORREF WireRed = 0x020000FF;
const COLORREF WireGreen = 0x0200FF00;
const COLORREF WireBlue = 0x02FF0000;
const COLORREF WireYellow = 0x0200FFFF;

// Trims the span at both ends to ja..jb and derives from c an offset k that staggers neighbouring
// wires in steps of 6. For a = 100, b = 340, c = 50 the margin is min(30, 18) = 18, ja = 118, jb =
// 322, s = 202 and k = 24, so WireStartJog gives 142 and WireEndJog 298.
void Jog(long a, long b, long& ja, long& jb, long c, long& k)
{
    long m = std::min<long>((b - a) / 8, 18);
    ja = a + m;
    jb = b - m;
    long s = ((jb - ja + 2) / 12) * 12 - 2;
    // A span too short for one step of 12 gives -2 or less here; 1 makes the remainder, and so k,
    // zero. Otherwise s is at most jb - ja, which keeps the jog between ja and jb for a c of zero
    // or more.
    if (s < 2) s = 1;
    k = ((c / 12) * 6) % s;
}

void Set(QVWireObject::OrthoParms& r, std::initializer_list<POINT> pts)
{
    // There is no bounds check: a route may hold at most the six points of OrthoParms.
    r.count = 0;
    for (const POINT& p : pts) r.points[r.count++] = p;
}

POINT P(long x, long y)
{
    POINT p = {static_cast<LONG>(x), static_cast<LONG>(y)};
    return p;
}

} // namespace

long WireEndJog(long a, long b, long c)
{
    long ja, jb, k;
    Jog(a, b, ja, jb, c, k);
    return jb - k;
}

long WireStartJog(long a, long b, long c)
{
    long ja, jb, k;
    Jog(a, b, ja, jb, c, k);
    return ja + k;
}

// Every segment is horizontal or vertical, and IntersectsRect relies on that. Horizontal flow
// leaves s to the right and enters e from the left; vertical flow leaves downwards and enters from
// above. An end that lies ahead takes one jog, or none if the two are in line; any other takes a
// six-point detour.
void WireRoute(POINT s, POINT e, bool vertical, QVWireObject::OrthoParms& r)
{
    long sx = s.x, sy = s.y, ex = e.x, ey = e.y;
    if (!vertical) {
        if (sx < ex) {
            if (sy < ey) {
                long j = WireEndJog(sx, ex, sy);
                Set(r, {s, P(j, sy), P(j, ey), e});
            } else if (ey < sy) {
                long j = WireStartJog(sx, ex, sy);
                Set(r, {s, P(j, sy), P(j, ey), e});
            } else {
                Set(r, {s, e});
            }
        } else if (sy + 107 < ey) {
            // The gap is wide enough to cross back halfway between the ends. From (300, 100) to
            // (100, 400): mid = 250, j1 = 364 and j2 = 77, so the wire runs right to 364, down to
            // 250, left to 77, down to 400 and right to 100.
            long mid = (sy + ey) / 2;
            long j1 = WireEndJog(sx, sx + 75, sy), j2 = WireEndJog(ex - 75, ex, ey);
            Set(r, {s, P(j1, sy), P(j1, mid), P(j2, mid), P(j2, ey), e});
        } else if (ey + 107 < sy) {
            long mid = (sy + ey) / 2;
            long j1 = WireStartJog(sx, sx + 75, sy), j2 = WireStartJog(ex - 75, ex, ey);
            Set(r, {s, P(j1, sy), P(j1, mid), P(j2, mid), P(j2, ey), e});
        } else {
            // The ends are too close in height to pass between them, so the wire goes round, 107
            // below the lower one.
            long d = std::max(sy, ey) + 107;
            long j1 = WireEndJog(sx, sx + 75, sy), j2 = WireStartJog(ex - 75, ex, ey);
            Set(r, {s, P(j1, sy), P(j1, d), P(j2, d), P(j2, ey), e});
        }
    } else {
        if (sy < ey) {
            if (sx < ex) {
                long j = WireEndJog(sy, ey, sx);
                Set(r, {s, P(sx, j), P(ex, j), e});
            } else if (ex < sx) {
                long j = WireStartJog(sy, ey, sx);
                Set(r, {s, P(sx, j), P(ex, j), e});
            } else {
                Set(r, {s, e});
            }
        } else if (sx + 107 < ex || ex + 107 < sx) {
            long mid = (sx + ex) / 2;
            long j1 = WireStartJog(sy, sy + 75, sx), j2 = WireStartJog(ey - 75, ey, ex);
            Set(r, {s, P(sx, j1), P(mid, j1), P(mid, j2), P(ex, j2), e});
        } else {
            long d = std::max(sx, ex) + 107;
            long j1 = WireEndJog(sy, sy + 75, sx), j2 = WireStartJog(ey - 75, ey, ex);
            Set(r, {s, P(sx, j1), P(d, j1), P(d, j2), P(ex, j2), e});
        }
    }
}

QVWireObject::QVWireObject() : startId(0), endId(0), start{0, 0}, end{0, 0}, colour(PaletteBlack), route(nullptr) {}

QVWireObject::QVWireObject(long s, long e)
    : startId(s), endId(e), start{0, 0}, end{0, 0}, colour(PaletteBlack), route(nullptr)
{
}

// The route belongs to this wire alone, which is why CopyTo copies its contents and not the
// pointer.
QVWireObject::~QVWireObject() { delete route; }

QVCollectable* QVWireObject::Creator() { return new QVWireObject; }

void QVWireObject::ClassInit()
{
    RegisterShortHand(40, &Creator, nullptr);
    g_orthoWiring = ReadSettingBool("OrthoWiring", false);
}

void QVWireObject::ClassExit() {}
bool QVWireObject::OrthoWiring() { return g_orthoWiring; }
void QVWireObject::SetOrthoWiring(bool on) { g_orthoWiring = on; }

void QVWireObject::SaveAttributes(SaveInfo* info)
{
    QVObject::SaveAttributes(info);
    SaveLongAttr(info, AttrWireStart, startId);
    SaveLongAttr(info, AttrWireEnd, endId);
    if (colour != PaletteBlack) SaveColorAttr(info, AttrWireColor, colour);
}

void QVWireObject::RestoreAttribute(short id, RestoreInfo* info)
{
    switch (id) {
    case AttrWireStart: startId = RestoreLong(info); break;
    case AttrWireEnd: endId = RestoreLong(info); break;
    case AttrWireColor: colour = RestoreColor(info); break;
    default: QVObject::RestoreAttribute(id, info);
    }
}

QVObject* QVWireObject::CopyTo(QVObject* other)
{
    QVObject::CopyTo(other);
    if (QVWireObject* w = dynamic_cast<QVWireObject*>(other)) {
        w->startId = startId;
        w->endId = endId;
        w->start = start;
        w->end = end;
        w->colour = colour;
        if (route) {
            if (!w->route) w->route = new OrthoParms;
            *w->route = *route;
        }
    }
    return other;
}

void QVWireObject::Register(RegisterInfo* info)
{
    QVObject::Register(info);
    if (!table) return;
    table->AddReferrer(RegKindNode, startId, this);
    table->AddReferrer(RegKindNode, endId, this);
}

void QVWireObject::AddToTable(QVRegTable* t)
{
    QVObject::AddToTable(t);
    t->AddReferrer(RegKindNode, startId, this);
    t->AddReferrer(RegKindNode, endId, this);
}

void QVWireObject::Unregister()
{
    if (registered && table) {
        table->RemoveReferrer(RegKindNode, startId, this);
        table->RemoveReferrer(RegKindNode, endId, this);
    }
    QVObject::Unregister();
}

// Role 0 is a reference to an id, where QVExternalNodeObject uses role 1 for an id it owns. Only
// the stored id changes; the table entries stay under the old one, so a change belongs before
// registration.
void QVWireObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    if (info->kind == RegKindNode && info->role == 0 && info->oldid == startId) startId = info->newid;
    else if (info->kind == RegKindNode && info->role == 0 && info->oldid == endId) endId = info->newid;
    else QVObject::ChangeId(info);
}

long QVWireObject::GetId(int) { return 0; }

void QVWireObject::Show()
{
    QVRegTable* config = table;
    PRECONDITION(config != NULL);
    if (!config) return;
    SetOrphanMark(false);
    QVObject* from = config->FirstOwner(RegKindNode, startId);
    QVObject* to = config->FirstOwner(RegKindNode, endId);
    // The start is always the source end.
    if (from && from->Query(QueryIsSinkNode)) {
        // Needs no table update, since the wire is a referrer under both ids alike. It must come
        // before ComputeRoute, which asks the start node for the flow direction.
        std::swap(startId, endId);
        std::swap(from, to);
    }
    TPoint c;
    if (from && from->GetInfo(InfoConnectionPoint, &c)) start = c;
    else if (!from) SetOrphanMark(true);
    if (to && to->GetInfo(InfoConnectionPoint, &c)) end = c;
    else if (!to) SetOrphanMark(true);
    ComputeRoute();
    QVObject::Show();
}

void QVWireObject::Hide() { QVObject::Hide(); }

void QVWireObject::ComputeRoute()
{
    if (!g_orthoWiring || !table) return;
    if (!route) route = new OrthoParms();
    QVObject* from = table->FirstOwner(RegKindNode, startId);
    WireRoute(start, end, from && from->Query(QueryIsControlNode), *route);
}

void QVWireObject::Invalidate()
{
    if (!view) return;
    if (!route) {
        TRect r = GetBounds();
        view->InvalidateRect(r.left, r.top, r.right, r.bottom);
        return;
    }
    // Each leg gets its own thin rectangle, as a route can run outside the box around its ends.
    // The margin of 1 keeps straight legs from giving an empty rectangle.
    for (long i = 0; i + 1 < route->count; ++i) {
        const POINT& a = route->points[i];
        const POINT& b = route->points[i + 1];
        view->InvalidateRect(std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 1,
                             std::max(a.y, b.y) + 1);
    }
}

// Black adapts to the background through info.contrast, and a colour equal to the background is
// shifted to its highlight or shadow to stay visible. The marks then override it in a fixed order,
// orphan, error, highlight, selection, and only the first that holds counts.
void QVWireObject::PenFor(const PaintInfo& info, COLORREF& penColour, int& style) const
{
    penColour = colour;
    if (colour == PaletteBlack) {
        penColour = info.contrast;
    } else if (colour == info.background) {
        COLORREF hi, sh;
        HighlightShadowColors(info.background, hi, sh);
        penColour = info.darkBackground ? hi : sh;
    }
    style = PS_SOLID;
    if (orphanmark) {
        penColour = WireGreen;
        style = PS_DOT;
    } else if (errormark) {
        penColour = WireBlue;
        style = PS_DASH;
    } else if (highlightmark) {
        penColour = WireYellow;
        style = PS_DASH;
    } else if (selected && info.drawSelection) {
        penColour = WireRed;
    }
}

void QVWireObject::Paint(PaintInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info || !info->dc) return;
    HDC dc = *info->dc;
    COLORREF penColour;
    int style;
    PenFor(*info, penColour, style);
    TPen pen(penColour, 1, style);
    HGDIOBJ old = ::SelectObject(dc, pen);
    if (route && route->count >= 2) {
        ::Polyline(dc, route->points, static_cast<int>(route->count));
    } else {
        ::MoveToEx(dc, start.x, start.y, nullptr);
        ::LineTo(dc, end.x, end.y);
    }
    // The pen has to leave the device context before TPen's destructor runs at the end of this
    // function, because GDI does not delete a selected pen.
    if (old) ::SelectObject(dc, old);
}

void QVWireObject::ExportDxf(DXFexport* writer)
{
    if (route && route->count >= 2) {
        for (long i = 0; i + 1 < route->count; ++i)
            DXFexportLine(writer, route->points[i].x, route->points[i].y, route->points[i + 1].x,
                          route->points[i + 1].y);
    } else {
        DXFexportLine(writer, start.x, start.y, end.x, end.y);
    }
}

bool QVWireObject::IntersectsRect(long left, long top, long right, long bottom)
{
    if (route) {
        for (long i = 0; i + 1 < route->count; ++i) {
            const POINT& a = route->points[i];
            const POINT& b = route->points[i + 1];
            if (left <= std::max(a.x, b.x) && std::min(a.x, b.x) <= right && std::min(a.y, b.y) <= bottom &&
                top <= std::max(a.y, b.y))
                return true;
        }
        return false;
    }
    long sx = start.x, sy = start.y, ex = end.x, ey = end.y;
    if (sx == ex) return left <= sx && sx <= right && top < std::max(sy, ey) && std::min(sy, ey) < bottom;
    if (sy == ey) return top <= sy && sy <= bottom && left < std::max(sx, ex) && std::min(sx, ex) < right;
    // 64 bits: a rectangle far from the wire overflows 32.
    long long dx = static_cast<long long>(ex) - sx, dy = static_cast<long long>(ey) - sy;
    // Clips the slanted wire by position along the line, scaled to 0..32767; dx and dy are
    // non-zero after the returns above. Wire (0, 0) to (100, 100) against left 40, top 0, right
    // 60, bottom 30: x allows 13106..19660 and y allows 0..9830, so lo = 13106 exceeds hi = 9830
    // and they miss.
    long long tx1 = (static_cast<long long>(left) - sx) * 32767 / dx;
    long long tx2 = (static_cast<long long>(right) - sx) * 32767 / dx;
    long long ty1 = (static_cast<long long>(top) - sy) * 32767 / dy;
    long long ty2 = (static_cast<long long>(bottom) - sy) * 32767 / dy;
    long long xlo = std::min(tx1, tx2), xhi = std::max(tx1, tx2);
    long long ylo = std::min(ty1, ty2), yhi = std::max(ty1, ty2);
    long long lo = std::max({xlo, ylo, 0LL}), hi = std::min({xhi, yhi, 32767LL});
    return lo <= hi;
}

TRect QVWireObject::GetBounds()
{
    return TRect(std::min(start.x, end.x) - 1, std::min(start.y, end.y) - 1, std::max(start.x, end.x) + 1,
                 std::max(start.y, end.y) + 1);
}

bool QVWireObject::HitTest(long x, long y)
{
    // The tolerance is 2 on each side. A point within 6 of an end, measured on the larger axis,
    // misses: on a wire from (0, 0) to (100, 0), x = 6 misses and x = 7 hits.
    if (!IntersectsRect(x - 2, y - 2, x + 2, y + 2)) return false;
    long ds = std::max(std::labs(x - start.x), std::labs(y - start.y));
    long de = std::max(std::labs(x - end.x), std::labs(y - end.y));
    return ds > 6 && de > 6;
}

bool QVWireObject::Query(int code)
{
    switch (code) {
    case QueryIsPaintable:
    case QueryIsWire: return true;
    case QueryIsMovable:
    case QueryHasProperties: return false;
    case QueryCheckConnections:
    case QueryCheckWireEnds: {
        // This query also changes state: it sets or clears the orphan mark. Without a table the
        // wire counts as connected.
        bool orphan = table && (!table->HasOwners(RegKindNode, startId) || !table->HasOwners(RegKindNode, endId));
        SetOrphanMark(orphan);
        return orphan;
    }
    default: return QVObject::Query(code);
    }
}

bool QVWireObject::GetInfo(int code, void* data)
{
    if (code != InfoWireEnds) return false;
    if (data) {
        long* ends = static_cast<long*>(data);
        ends[0] = startId;
        ends[1] = endId;
    }
    return true;
}

void QVWireObject::Move(MoveInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info || info->type != 2) return;
    // Invalidating before and after the change repaints both the old and the new position.
    Invalidate();
    if (info->nodeid == startId) {
        start.x = info->a;
        start.y = info->b;
    } else if (info->nodeid == endId) {
        end.x = info->a;
        end.y = info->b;
    }
    ComputeRoute();
    Invalidate();
}

// Takes one step of a trace, from the node in lastobject to the node at the other end, whichever
// way the wire was entered. On success the state stays stateworking; a second visit ends in
// stateloop.
void QVWireObject::TraceSignal(TraceWireInfo* traceinfo)
{
    PRECONDITION(traceinfo != NULL);
    if (!traceinfo) return;
    TraceWireInfo& info = *traceinfo;
    QVRegTable* config = table;
    PRECONDITION(info.currobject == this);
    PRECONDITION(info.state == stateworking);
    PRECONDITION(info.lastobject != NULL);
    PRECONDITION(config != NULL);
    if (info.visited.contains(this)) {
        info.state = stateloop;
        return;
    }
    info.visited.append(this);
    if (!info.lastobject->Query(QueryIsNode)) {
        info.state = statenosource;
        return;
    }
    long n = info.lastobject->GetId(RegKindNode);
    long farId;
    if (n == startId) farId = endId;
    else if (n == endId) farId = startId;
    else {
        info.state = statenosource;
        return;
    }
    info.nextobject = config->FirstOwner(RegKindNode, farId);
    if (!info.nextobject) {
        info.state = statenotconnected;
        return;
    }
    if (colour == WireRed) info.flags |= TraceRedWire;
    else if (colour == WireGreen) info.flags |= TraceGreenWire;
    else if (colour == WireBlue) info.flags |= TraceBlueWire;
}

void QVWireObject::SetColor(COLORREF c)
{
    if (c == PaletteWhite) c = PaletteBlack;
    if (c == colour) return;
    colour = c;
    Invalidate();
}
