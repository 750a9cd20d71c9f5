// A wire joins two nodes of one view by their node ids; it takes the nodes'
// connection points each time it is shown and when a node moves.
#pragma once
#include "document/object.h"

enum { AttrWireStart = 2004, AttrWireEnd = 2005, AttrWireColor = 5000 };

class QVWireObject : public QVObject {
public:
    struct OrthoParms {
        long count;
        POINT points[6];
    };

    QVWireObject();
    QVWireObject(long startId, long endId);
    ~QVWireObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit();
    static bool OrthoWiring();
    static void SetOrthoWiring(bool on);

    short GetShortHand() const override { return 40; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    QVObject* NewInstance() override { return new QVWireObject; }
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void Show() override;
    void Hide() override;
    void Invalidate() override;
    void Paint(PaintInfo* info) override;
    void ExportDxf(DXFexport* writer) override;
    bool IntersectsRect(long left, long top, long right, long bottom) override;
    TRect GetBounds() override;
    bool HitTest(long x, long y) override;
    bool Query(int code) override;
    bool GetInfo(int code, void* data) override;
    void Move(MoveInfo* info) override;
    void TraceSignal(TraceWireInfo* info) override;
    COLORREF GetColor() override { return colour; }
    void SetColor(COLORREF c) override;

    // The pen the wire draws with: colour and style.
    void PenFor(const PaintInfo& info, COLORREF& penColour, int& style) const;
    void ComputeRoute();

    long StartId() const { return startId; }
    long EndId() const { return endId; }
    POINT StartPoint() const { return start; }
    POINT EndPoint() const { return end; }
    void SetPoints(long sx, long sy, long ex, long ey)
    {
        start.x = sx;
        start.y = sy;
        end.x = ex;
        end.y = ey;
    }
    const OrthoParms* Route() const { return route; }

private:
    long startId, endId;
    POINT start, end;
    COLORREF colour;
    OrthoParms* route;
};

// The jogs of an orthogonal route: a coordinate inside [a, b] staggered by c.
long WireEndJog(long a, long b, long c);
long WireStartJog(long a, long b, long c);
// The route from s to e; vertical flow for control wires.
void WireRoute(POINT s, POINT e, bool vertical, QVWireObject::OrthoParms& route);
