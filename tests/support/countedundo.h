// An undo record that counts its deletions and undoes nothing.
#pragma once
#include "document/undo.h"

namespace testenv {

class CountedUndo : public UndoObjectBase {
public:
    explicit CountedUndo(int* deaths, const char* description = "edit") : UndoObjectBase(description), deaths(deaths) {}
    ~CountedUndo() override { ++*deaths; }
    void Undo() override {}
    int* deaths;
};

} // namespace testenv
