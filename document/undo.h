// Undo records: the base of every record (a description and the undo itself)
// and the three records every editing command shares: objects inserted,
// objects removed and objects replaced by others. The configuration owns the
// records of its undo list; a record owns the objects it took out of the view.
#pragma once
#include "document/view.h"
#include "platform/rwstring.h"

class UndoObjectBase {
public:
    explicit UndoObjectBase(const char* description) : description(description ? description : "") {}
    virtual ~UndoObjectBase() {}
    UndoObjectBase(const UndoObjectBase&) = delete;
    UndoObjectBase& operator=(const UndoObjectBase&) = delete;
    virtual void Undo() = 0;
    RWCString GetDescription() const { return description; }

protected:
    RWCString description;
};

// A record of an edit of one view, made in one interaction mode. The list is
// a copy of the caller's; the caller keeps its own list.
class UndoObject : public UndoObjectBase {
public:
    UndoObject(QVView* view, const QVObjectList& objects, const char* description, int mode);
    ~UndoObject() override;
    QVView* GetView() const { return view; }
    const QVObjectList& Objects() const { return objects; }
    int Mode() const { return mode; }

protected:
    QVView* view; // not owned
    QVObjectList objects;
    long mode;
};

// The objects are in the view: the record does not own them.
class UndoInsertObject : public UndoObject {
public:
    UndoInsertObject(QVView* view, const QVObjectList& objects, const char* description, int mode);
    void Undo() override;
};

// The objects were taken out of the view: the record owns those still listed.
class UndoRemoveObject : public UndoObject {
public:
    UndoRemoveObject(QVView* view, const QVObjectList& objects, const char* description, int mode);
    ~UndoRemoveObject() override;
    void Undo() override;
};

// The old objects were taken out and belong to the record; the new ones are
// in the view and are not owned. The base list stays empty.
class UndoReplaceObject : public UndoObject {
public:
    UndoReplaceObject(QVView* view, const QVObjectList& oldObjects, const QVObjectList& newObjects, int mode);
    ~UndoReplaceObject() override;
    void Undo() override;
    const QVObjectList& OldObjects() const { return oldObjects; }
    const QVObjectList& NewObjects() const { return newObjects; }

protected:
    QVObjectList oldObjects;
    QVObjectList newObjects;
};
