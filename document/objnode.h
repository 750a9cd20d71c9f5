// Nodes: the connection points of the signal flow. External nodes sit on a
// parent's edge, internal nodes stand for them inside its child view; wires
// join nodes by node id.
#pragma once
#include "document/objrect.h"
#include "platform/rwstring.h"

class QVBitMap;

// The node type's bit fields; as stored, audio is the lowest bit.
struct NodeType {
    unsigned short audio : 1;
    unsigned short control : 1;
    unsigned short sink : 1;
    unsigned short source : 1;
    unsigned short left : 1;
    unsigned short top : 1;
    unsigned short right : 1;
    unsigned short bottom : 1;

    NodeType() : audio(0), control(0), sink(0), source(0), left(0), top(0), right(0), bottom(0) {}
    unsigned short Bits() const;
    static NodeType FromBits(unsigned short bits);
    // Whether the type names a kind, a direction and a side.
    bool IsComplete() const { return (audio || control) && (sink || source) && (left || top || right || bottom); }
    // 0 left, 1 top, 2 right, 3 bottom, -1 none.
    int Side() const;
};

enum {
    NodeAudio = 0x01,
    NodeControl = 0x02,
    NodeSink = 0x04,
    NodeSource = 0x08,
    NodeLeft = 0x10,
    NodeTop = 0x20,
    NodeRight = 0x40,
    NodeBottom = 0x80,
    NodeAudioInput = NodeAudio | NodeSink | NodeLeft,
    NodeControlInput = NodeControl | NodeSink | NodeTop,
    NodeAudioOutput = NodeAudio | NodeSource | NodeRight,
    NodeControlOutput = NodeControl | NodeSource | NodeBottom,
};

enum {
    AttrNodeType = 1009,
    AttrNodeId = 2003,
    AttrPortId = 2006,
    AttrNodeNumber = 1005,
    AttrNodeName = 6000,
};

class QVNodeObject : public QVRectangleObject {
public:
    QVNodeObject();
    ~QVNodeObject() override;

    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void Paint(PaintInfo* info) override;
    void ExportDxf(DXFexport* writer) override;
    bool Query(int code) override;
    bool GetInfo(int code, void* data) override;
    void Move(MoveInfo* info) override;
    TSize GetNaturalSize() override;

    // The class start and end hooks of the node base: nothing to do.
    static void ClassInit() {}
    static void ClassExit() {}
    // Refuses (FileError 3) a node read from a file whose type lacks a kind,
    // a direction or a side; other objects pass.
    static void CheckRestored(QVObject* object);

    virtual QVBitMap* GetBitmap();
    virtual TSize GetNodeSize();
    virtual TPoint GetConnectionPoint();

    NodeType GetNodeType() const { return nt; }
    void SetNodeType(unsigned short bits) { nt = NodeType::FromBits(bits); }
    long GetNodeId() const { return nodeId; }
    long GetPortId() const { return portId; }
    short GetNodeNumber() const { return nodeNumber; }
    void SetNodeNumber(short n) { nodeNumber = n; }
    const RWCString& GetName() const { return nodeName; }
    void SetName(const char* s) { nodeName = s ? s : ""; }
    void Place(long px, long py) { x = px; y = py; }

protected:
    void SetIds(long node, long port) { nodeId = node; portId = port; }
    // "Audio"/"Cntrl", "Input"/"Output" of the type's side.
    const char* KindWord() const;
    const char* DirectionWord() const;

    NodeType nt;
    long nodeId;
    long portId;
    short nodeNumber;
    RWCString nodeName;
};

// The closed three-point outline of a node pointing away from its parent:
// c the connection point, bounds the node's, side 0 left .. 3 bottom.
void NodeTriangle(int side, const TPoint& c, const TRect& bounds, POINT out[3]);

enum { NodeSides = 4 };

// Selecting a bitmap into a context costs far more than the blit of a node,
// so the pictures of both node classes are also kept side by side in one
// sheet: painting selects that once and copies each picture from its place.
// Class 0 external, 1 internal; none clears the class's pictures.
void SetNodePictures(int nodeClass, QVBitMap* const pictures[NodeSides]);
// A node class's pictures got from the program's bitmap folder (white shows
// the background) and made the class's; and given back at the class's end.
void TakeNodePictures(int nodeClass, QVBitMap* pictures[NodeSides], const char* const names[NodeSides]);
void ReleaseNodePictures(int nodeClass, QVBitMap* pictures[NodeSides]);
// The sheet holding the picture and where it starts in it; none when the
// picture is not on the sheet.
HBITMAP NodePictureSheet(const QVBitMap* picture, int& offset);
