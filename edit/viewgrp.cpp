// Group and ungroup, and the lookup through which the selection completes
// groups. A fresh id comes from the configuration's counter, so it never
// meets an id already handed out there.
#include "edit/viewgrp.h"
#include "config/config.h"
#include "document/contable.h"
#include "document/object.h"
#include "document/viewmode.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"

namespace {
// Gives the selected objects a shared id or takes it away, and finds the objects that share one.
// RuleOf picks the kind of id by view mode, and the commands and the lookup all go through it.
// Regroup writes the ids and hands the old ones to an UndoGroupObject, whose Undo comes back
// through RestoreGroupIds. Id 0 stands for no group throughout.
const unsigned long DesignerBit = 0x40000000ul;

// The rule of a mode; false for the modes without groups.
struct GroupRule {
    int groupQuery;
    int lookupQuery;
    int which;
    int kind;
};

// Leaves rule untouched when it returns false, so callers must test the result first.
bool RuleOf(int mode, GroupRule& rule)
{
    if (mode == MODE_GESTURE) rule = {QueryIsValueControl, QueryHasLinkId, 0, RegKindLink};
    else if (mode == MODE_EDIT) rule = {QueryIsSizable, QueryHasObjectId, 1, RegKindObject};
    else return false;
    return true;
}

// Writes the new id and returns the one it replaced, which Regroup keeps for undo. The 1 asks for
// a write; CollectLinkedObjects passes 0 to read.
long SetId(QVObject* object, int which, long id)
{
    IdAccessInfo info = {which, 1, 0, id};
    object->AccessId(&info);
    return info.oldid;
}
} // namespace

// Takes the items out of the caller's list, which ends up empty; this record then owns them, but
// not the objects they point to.
UndoGroupObject::UndoGroupObject(QVView* view, RWTPtrSlist<UndoGroupItem>& list, const char* description, int mode)
    : UndoObject(view, QVObjectList(), description, mode)
{
    while (UndoGroupItem* i = list.removeFirst()) items.append(i);
}

UndoGroupObject::~UndoGroupObject() { items.clearAndDestroy(); }

void UndoGroupObject::Undo()
{
    if (view) view->RestoreGroupIds(items, static_cast<int>(mode));
    items.clearAndDestroy();
}

// Appends to list without clearing it. An object with no group in this mode, or with id 0, comes
// back alone, so the result holds at least the object itself unless it is null.
void QVView::CollectLinkedObjects(QVObject* object, QVObjectList& list)
{
    PRECONDITION(object != NULL);
    PRECONDITION(config != NULL);
    if (!object) return;
    GroupRule rule;
    if (!config || !RuleOf(GetViewMode(), rule) || !object->Query(rule.lookupQuery)) {
        list.append(object);
        return;
    }
    IdAccessInfo info = {rule.which, 0, 0, 0};
    object->AccessId(&info);
    PRECONDITION(info.oldid);
    if (!info.oldid) {
        list.append(object);
        return;
    }
    QVObjectList owners; // the table's answer replaces a list's contents
    config->FindOwner(rule.kind, info.oldid, owners);
    for (QVObject* o : owners) list.append(o);
    // An object outside the table still forms its own group.
    if (!owners.contains(object)) list.append(object);
}

bool QVView::CanGroup()
{
    GroupRule rule;
    return HasPrivilege(DesignerBit) && RuleOf(GetViewMode(), rule) && selection.entries() >= 2;
}

// One object is enough here, while CanGroup needs two.
bool QVView::CanUngroup()
{
    GroupRule rule;
    return HasPrivilege(DesignerBit) && RuleOf(GetViewMode(), rule) && !selection.isEmpty();
}

namespace {
void Regroup(QVView* view, QVConfig* config, bool group)
{
    int mode = GetViewMode();
    GroupRule rule;
    if (!RuleOf(mode, rule)) return;
    QVObjectList candidates;
    for (QVObject* o : view->Selection())
        if (o->Query(group ? rule.groupQuery : rule.lookupQuery)) candidates.append(o);
    // Leaving before NextId means that a command with no fitting object uses up no id and adds no
    // undo record.
    if (candidates.isEmpty()) return;
    long id = group ? config->NextId(rule.kind) : 0;
    RWTPtrSlist<UndoGroupItem> items;
    // Stores the old id as the new one is set. Grouping objects with ids 7 and 0 under a fresh 12
    // records 7 and 0, and undo writes those back.
    for (QVObject* o : candidates) items.append(new UndoGroupItem(o, SetId(o, rule.which, id), rule.which));
    view->AddUndo(new UndoGroupObject(view, items, group ? "group" : "ungroup", mode));
}
} // namespace

void QVView::CmGroup()
{
    PRECONDITION(config != NULL);
    if (!config || !CanGroup()) return;
    Regroup(this, GetConfig(), true);
}

void QVView::CmUngroup()
{
    PRECONDITION(config != NULL);
    if (!config || !CanUngroup()) return;
    Regroup(this, GetConfig(), false);
}

void QVView::CmReserved452() {}

void QVView::RestoreGroupIds(RWTPtrSlist<UndoGroupItem>& items, int mode)
{
    OpenInMode(mode);
    // Read before the loop empties the list. One value serves all the items because Regroup gives
    // each the same which.
    int which = items.isEmpty() ? 0 : items.first()->which;
    QVObjectList reselect;
    while (UndoGroupItem* item = items.removeFirst()) {
        PRECONDITION(item->object);
        if (item->object) {
            SetId(item->object, which, item->id);
            reselect.append(item->object);
        }
        delete item;
    }
    SelectList(reselect, true);
}
