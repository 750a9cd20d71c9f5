// The base of every view object: layer, selection and marks, registration of
// its ids with its view's table, and the virtual operations through which the
// view, the editing commands, the compile and the configuration drive it.
#pragma once
#include "document/contable.h"
#include "document/qvcolect.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include "platform/tgeometry.h"
#include <windows.h>

class QVView;
class QVRegTable;
class QVTabbedPropertyEditor;
class DXFexport;
class TDC;

// Yes/no questions of Query.
enum {
    QueryIsObject = 1,
    QueryIsMovable = 2,
    QueryHasProperties = 3,
    QueryAcceptsGesture = 4,
    QueryIsPaintable = 5,
    QueryIsTextEditable = 6,
    QueryIsValueEditable = 7,
    QueryHasValue = 8,
    QueryIsRemovable = 9,
    QueryIsCopyable = 10,
    QuerySendValue = 11,
    QueryOpensOnDoubleClick = 12,
    QueryCanOpen = 13,
    QueryHasNodes = 14,
    QueryIsNode = 15,
    QueryIsSourceNode = 16,
    QueryIsSinkNode = 17,
    QueryIsAudioNode = 18,
    QueryIsControlNode = 19,
    QueryIsInternalNode = 20,
    QueryIsExternalNode = 21,
    QueryIsWire = 22,
    QueryCanConnect = 25,
    QueryIsAlgorithm = 26,
    QueryIsVirtualSet = 27,
    QueryIsSubPreset = 28,
    QueryNoSubPresetDomain = 29,
    QueryHasBitmap = 30,
    QueryHasLinkId = 31,
    QueryHasObjectId = 32,
    QueryHasWireGroupId = 33,
    QueryIsValueControl = 34,
    QueryIsSizable = 35,
    QueryCheckConnections = 37,
    QueryCheckWireEnds = 38,
    QueryCheckParameter = 39,
    QuerySetChildWindowOpen = 40,
    QueryClearChildWindowOpen = 41,
};

// Information requests of GetInfo.
enum {
    InfoAlgorithmText = 42,
    InfoAudioInputs = 43,
    InfoControlInputs = 44,
    InfoConnectionPoint = 45,
    InfoCloseChildWindows = 46,
    InfoGetNodeNumber = 47,
    InfoSetNodeNumber = 48,
    InfoChannels = 49,
    InfoLeftPerChannel = 50,
    InfoRightPerChannel = 51,
    InfoTopPerChannel = 52,
    InfoBottomPerChannel = 53,
    InfoWireEnds = 54,
};

// Attribute ids of the base classes.
enum {
    AttrLayer = 1001,
    AttrObjectId = 2008,
    AttrPosition = 4001,
    AttrSize = 4002,
};

// The context a view hands to each object it registers; a parent hands its
// set, channel and algorithm ids down to the objects of its child view.
struct RegisterInfo {
    QVRegTable* table;
    QVView* view;
    QVObject* owner;
    unsigned long setid;
    unsigned long chanid;
    unsigned long algid;
};

// One id rewritten by the renumbering of a table. Role 1: owner, 0: referrer.
struct ChangeIdInfo {
    int kind;
    int role;
    long oldid;
    long newid;
};

// Which: 0 a control's link id, 1 a rectangle's object id. Operation 0 get,
// 1 set; the current id comes back in oldid.
struct IdAccessInfo {
    int which;
    int operation;
    long oldid;
    long newid;
};

// Which: 0 the caption, 1 a control's value text. Operation 0 get, 1 set,
// 2 set by the user through the property editor.
struct TextAccessInfo {
    int which;
    int operation;
    RWCString text;
};

// A value from the engine.
struct UpdateValueInfo {
    long kind;
    long id;
    long word;
    long value;
    RWCString text;
};

struct VisitorInfo {
    QVObjectFunc function;
    void* data;
    int recurse;
};

// Type 0: offset by (a, b); 1: move to (a, b); 2: a node moved to (a, b).
struct MoveInfo {
    int type;
    long a, b;
    long snapx, snapy;
    long nodeid;
};

// Operation 0 press, 1 drag, 2 release, 3 cancel, 4 double click, 5 open.
struct GestureInfo {
    int operation;
    long dx, dy;
    long factor;
};

struct PaintInfo {
    TDC* dc;
    TDC* memdc; // for bitmap transfers
    bool drawSelection;
    COLORREF background;
    COLORREF contrast;      // ContrastTextColor of the background
    bool darkBackground;    // the contrast colour is white
};

// One signal trace of the compile.
enum {
    statestart = 0,
    stateworking = 1,
    stateloop = 2,
    statenotconnected = 3,
    statemultiple = 4,
    statenosource = 5,
    statefound = 6,
};
enum { TraceRedWire = 1, TraceGreenWire = 2, TraceBlueWire = 4 };

struct TraceWireInfo {
    int kind; // 0 audio, 1 control
    int flags;
    int state;
    QVObject* destalg;
    unsigned long destsetid, destchanid, destalgid;
    int destinput;
    QVObject* lastobject;
    QVObject* currobject;
    QVObject* nextobject;
    RWTPtrSlist<QVObject> visited;
    QVObject* sourcealg;
    unsigned long sourcesetid, sourcechanid, sourcealgid;
    int sourceoutput;
};

class QVObject : public QVCollectable {
public:
    QVObject();
    ~QVObject() override;

    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    virtual QVObject* NewInstance() = 0;
    virtual QVObject* CopyTo(QVObject* other);
    virtual void Register(RegisterInfo* info);
    virtual void AddToTable(QVRegTable* table);
    virtual void Unregister();
    virtual void ChangeId(ChangeIdInfo* info);
    virtual long GetId(int kind);
    virtual void Show();
    virtual void Hide();
    virtual void Invalidate();
    virtual void Repaint();
    virtual void Paint(PaintInfo* info);
    virtual void ExportDxf(DXFexport* writer);
    virtual bool IntersectsRect(long left, long top, long right, long bottom);
    virtual TRect GetBounds();
    virtual bool HitTest(long x, long y);
    virtual void ForEach(VisitorInfo* info);
    virtual bool Query(int code);
    virtual bool GetInfo(int code, void* data);
    virtual void Move(MoveInfo* info);
    virtual void Gesture(GestureInfo* info);
    virtual void UpdateValue(UpdateValueInfo* info);
    virtual void TraceSignal(TraceWireInfo* info);
    virtual const char* GetTypeName();
    virtual unsigned long GetPropertyPages();
    virtual void GetProperties(QVTabbedPropertyEditor* editor);
    virtual void SetProperties(QVTabbedPropertyEditor* editor);
    virtual COLORREF GetColor();
    virtual void SetColor(COLORREF colour);
    virtual void CollectNodes(RWTPtrSlist<QVObject>& nodes);
    virtual void AccessText(TextAccessInfo* info);
    virtual void AccessId(IdAccessInfo* info);

    void SetSelected(bool on);
    void SetErrorMark(bool on);
    void SetHighlightMark(bool on);
    void SetOrphanMark(bool on);

    // A copy with the same ids, neither registered nor shown; none when the
    // class makes no instance.
    QVObject* Clone();

    QVView* GetView() const { return view; }
    QVRegTable* GetTable() const { return table; }
    short GetLayer() const { return layer; }
    void SetLayer(short l) { layer = l; }
    bool IsSelected() const { return selected; }
    bool HasErrorMark() const { return errormark; }
    bool HasHighlightMark() const { return highlightmark; }
    bool HasOrphanMark() const { return orphanmark; }
    bool IsRegistered() const { return registered; }
    bool IsShown() const { return shown; }
    // Where the object stood in its view's drawing list when it was last
    // taken out (RW_NPOS: never), so that undo puts it back there.
    size_t PlaceInView() const { return placeInView; }
    void SetPlaceInView(size_t at) { placeInView = at; }

protected:
    QVView* view;
    QVRegTable* table;
    short layer;
    // One byte, selected the lowest bit.
    unsigned char selected : 1;
    unsigned char errormark : 1;
    unsigned char highlightmark : 1;
    unsigned char orphanmark : 1;
    unsigned char registered : 1;
    unsigned char shown : 1;
    size_t placeInView;
};
