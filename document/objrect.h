// The base of every view object that occupies a rectangle (all but wires):
// position, size, the edit-mode group id, and the drawing of marks.
#pragma once
#include "document/object.h"

// Derived classes that override Register, AddToTable, Unregister or ChangeId must pass on to these
// versions, or the object id loses its table entry.
class QVRectangleObject : public QVObject {
public:
    QVRectangleObject();
    ~QVRectangleObject() override;

    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void Show() override;
    void Invalidate() override;
    void Repaint() override;
    void Paint(PaintInfo* info) override;
    void ExportDxf(DXFexport* writer) override;
    bool IntersectsRect(long left, long top, long right, long bottom) override;
    TRect GetBounds() override;
    bool HitTest(long x, long y) override;
    bool Query(int code) override;
    void Move(MoveInfo* info) override;
    void AccessId(IdAccessInfo* info) override;

    // Separate from Paint so that an override with its own body can still draw the marks over it.
    virtual void PaintMarks(PaintInfo* info);
    virtual void UpdateSize();
    // The size UpdateSize adopts; the default is the current size.
    virtual TSize GetNaturalSize();

    long X() const { return x; }
    long Y() const { return y; }
    long Width() const { return width; }
    long Height() const { return height; }
    long GetObjectId() const { return objectId; }

protected:
    // The top left corner in view coordinates. Held as long, but limited to 16 bits when saved.
    long x, y;
    long width, height;
    // Zero means no id; such an object has no entry in the table.
    long objectId;
};
