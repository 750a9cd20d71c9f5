/*
 * Adds comparison and search by value to a pointer list whose storage and links are handled by
 * list_. Searches compare pointers first and call isEqual only when both sides are non-null, so
 * null entries are allowed and a null target finds one.
 */
#include "platform/rwslistc.h"

RWCollectable* RWSlistCollectables::newSpecies() const { return new RWSlistCollectables; }
RWCollectable* RWSlistCollectables::copy() const { return new RWSlistCollectables(*this); }
RWClassID RWSlistCollectables::isA() const { return RW_SLISTCOLLECTABLES_ID; }

RWBoolean RWSlistCollectables::isEqual(const RWCollectable* other) const
{
    auto* o = dynamic_cast<const RWSlistCollectables*>(other);
    // Equal counts are required before the walk, because b advances without an end check of its
    // own.
    if (!o || o->entries() != entries()) return false;
    auto b = o->list_.begin();
    for (RWCollectable* a : list_) {
        if (a != *b && !(a && *b && a->isEqual(*b))) return false;
        ++b;
    }
    return true;
}

void RWSlistCollectables::apply(RWapplyCollectable fn, void* data) const
{
    const_cast<RWTPtrSlist<RWCollectable>&>(list_).apply(fn, data);
}

RWCollectable* RWSlistCollectables::find(const RWCollectable* target) const
{
    for (RWCollectable* p : list_)
        if (p == target || (p && target && p->isEqual(target))) return p;
    // Null also comes back when the entry found is itself null; index tells the two cases apart.
    return nullptr;
}

size_t RWSlistCollectables::index(const RWCollectable* target) const
{
    size_t i = 0;
    for (RWCollectable* p : list_) {
        if (p == target || (p && target && p->isEqual(target))) return i;
        ++i;
    }
    return RW_NPOS;
}

RWCollectable* RWSlistCollectables::remove(const RWCollectable* target)
{
    // An iterator is used because its remove unlinks the entry it stands on, without a second
    // search.
    RWTPtrSlistIterator<RWCollectable> it(list_);
    while (++it) {
        RWCollectable* p = it.key();
        if (p == target || (p && target && p->isEqual(target))) return it.remove();
    }
    return nullptr;
}

RWCollectable* RWSlistCollectables::append(RWCollectable* p)
{
    list_.append(p);
    return p;
}

RWCollectable* RWSlistCollectables::prepend(RWCollectable* p)
{
    list_.prepend(p);
    return p;
}

RWCollectable* RWSlistCollectablesIterator::findNext(const RWCollectable* target)
{
    // Moves before comparing, so repeated calls find successive matches.
    while (++it_) {
        RWCollectable* p = it_.key();
        if (p == target || (p && target && p->isEqual(target))) return p;
    }
    return nullptr;
}
