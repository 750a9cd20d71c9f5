// Edit-mode moving: the state of one drag and the undo record of a move.
#pragma once
#include "document/undo.h"
#include "document/view.h"
#include "platform/rwcoll.h"
#include "platform/rwcollect.h"

struct TimerAction;

// An object's bounds at button down.
class CollRect : public RWCollectable {
public:
    CollRect(QVObject* object, const TRect& bounds)
        : left(bounds.left), top(bounds.top), right(bounds.right), bottom(bounds.bottom), object(object)
    {
    }
    ~CollRect() override;
    long left, top, right, bottom;
    QVObject* object;
};

struct MoveModeData {
    MoveModeData(long x, long y, long delay);
    ~MoveModeData();
    MoveModeData(const MoveModeData&) = delete;
    MoveModeData& operator=(const MoveModeData&) = delete;

    long startx, starty;
    long dx, dy;
    long lowx, lowy;     // the box may not pass x 0 or y 0
    long remainx, remainy; // the box's corner off the snap grid
    long left, top, right, bottom;
    bool drawn;   // the outlines are on the screen
    bool moved;   // the objects followed at least once
    bool applied; // the objects stand at the offset
    TimerAction* timer;
    long delay;
    RWTPtrSlist<CollRect> rects;
};

class UndoMoveObject : public UndoObject {
public:
    UndoMoveObject(QVView* view, const QVObjectList& objects, long dx, long dy, int mode);
    ~UndoMoveObject() override;
    void Undo() override;
    long dx, dy;
};
