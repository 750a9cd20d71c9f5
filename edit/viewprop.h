// The Properties command's undo record: the objects the edit replaced (owned)
// and the edited clones now in the view (not owned).
#pragma once
#include "document/undo.h"

class UndoEditPropertiesObject : public UndoObject {
public:
    UndoEditPropertiesObject(QVView* view, const QVObjectList& oldObjects, const QVObjectList& newObjects);
    ~UndoEditPropertiesObject() override;
    void Undo() override;
    const QVObjectList& OldObjects() const { return oldObjects; }
    const QVObjectList& NewObjects() const { return newObjects; }

private:
    QVObjectList oldObjects;
    QVObjectList newObjects;
};
