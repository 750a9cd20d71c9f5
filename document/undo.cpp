/*
 * Puts a view back to how it was before an edit: inserted objects come out, removed ones go back,
 * replaced ones change places again. Each Undo passes its lists and the interaction mode to the
 * view, then empties the lists, so the destructor has nothing left to destroy. A record dropped
 * without being undone destroys the objects it holds from the view.
 */
#include "document/undo.h"
#include "document/object.h"
#include "qv/qvassert.h"

UndoObject::UndoObject(QVView* v, const QVObjectList& list, const char* d, int m)
    : UndoObjectBase(d), view(v), objects(list), mode(m)
{
    PRECONDITION(view);
}

UndoObject::~UndoObject() { objects.clear(); }

UndoInsertObject::UndoInsertObject(QVView* v, const QVObjectList& list, const char* d, int m)
    : UndoObject(v, list, d, m)
{
}

void UndoInsertObject::Undo()
{
    if (view) view->RemoveInsertedObject(objects, static_cast<int>(mode));
    objects.clear();
}

UndoRemoveObject::UndoRemoveObject(QVView* v, const QVObjectList& list, const char* d, int m)
    : UndoObject(v, list, d, m)
{
}

UndoRemoveObject::~UndoRemoveObject() { objects.clearAndDestroy(); }

void UndoRemoveObject::Undo()
{
    // Once back in the view the objects are the view's again.
    if (view) view->ReinsertObjects(objects, static_cast<int>(mode));
    else objects.clearAndDestroy();
    objects.clear();
}

UndoReplaceObject::UndoReplaceObject(QVView* v, const QVObjectList& oldList, const QVObjectList& newList, int m)
    : UndoObject(v, QVObjectList(), "replace", m), oldObjects(oldList), newObjects(newList)
{
}

UndoReplaceObject::~UndoReplaceObject()
{
    oldObjects.clearAndDestroy();
    newObjects.clear();
}

void UndoReplaceObject::Undo()
{
    // The new objects go first: they are the ones in the view now.
    if (view) view->SwapReplacedObject(newObjects, oldObjects, static_cast<int>(mode));
    else oldObjects.clearAndDestroy();
    newObjects.clear();
    oldObjects.clear();
}
