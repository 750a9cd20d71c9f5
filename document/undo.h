// The base of every undo record: a description and the undo itself. The
// configuration owns the records of its undo list.
#pragma once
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
