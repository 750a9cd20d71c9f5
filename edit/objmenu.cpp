/*
 * Builds the menu of object kinds from the class registry and turns a chosen command id back into
 * a new object. The first call of Instance fills the entries, AppendItems hands them consecutive
 * ids and records the range, and CreateObject takes the id's distance from the start of that range
 * as the entry's index. No id creates anything until AppendItems has run.
 */
#include "edit/objmenu.h"
#include "document/classcast.h"
#include "document/object.h"
#include "document/qvcolect.h"
#include "link/qvexec.h"
#include <memory>

namespace {
QVobjectMenu* g_menu = nullptr;
} // namespace

bool QVobjectMenuEntry::CreateObject(QVObject*& object)
{
    // False means that nothing was made; true with a null object means that the thing made was no
    // QVObject.
    object = nullptr;
    QVCollectable* made = CreateShortHand(static_cast<short>(kind));
    if (!made) return false;
    object = ClassCast<QVObject>(made);
    // What is made but is no view object is the caller's to refuse; it is not kept.
    if (!object) delete made;
    return true;
}

QVobjectMenu::QVobjectMenu() : firstId(0), endId(0)
{
    entries.reserve(32);
    EnumShortHands(&QVobjectMenu::AddEntry, this);
}

QVobjectMenu::~QVobjectMenu()
{
    for (QVobjectMenuEntry* e : entries) delete e;
    entries.clear();
}

QVobjectMenu& QVobjectMenu::Instance()
{
    if (!g_menu) g_menu = new QVobjectMenu;
    return *g_menu;
}

void QVobjectMenu::DeleteInstance()
{
    delete g_menu;
    g_menu = nullptr;
}

void QVobjectMenu::AddEntry(short kind, const char* name, void* menu)
{
    if (!menu || !name || !*name) return;
    static_cast<QVobjectMenu*>(menu)->entries.push_back(new QVobjectMenuEntry(name, static_cast<unsigned short>(kind)));
}

void QVobjectMenu::AppendItems(HMENU popup, unsigned long& nextId)
{
    // With nextId 210 and three entries the range is 210 up to but not including 213, and the
    // caller goes on at 213. Ids are counted even without a popup.
    firstId = nextId;
    for (QVobjectMenuEntry* e : entries) {
        if (popup) ::AppendMenuA(popup, MF_STRING, nextId, e->name.data());
        ++nextId;
    }
    endId = nextId;
}

bool QVobjectMenu::Query(QVUserCommand&, QVApprover& approver)
{
    approver.Enable(true);
    return true;
}

bool QVobjectMenu::CreateObject(unsigned long id, QVObject*& object)
{
    object = nullptr;
    if (id < firstId || id >= endId) return false;
    size_t index = id - firstId;
    if (index >= entries.size()) return false;
    return entries[index]->CreateObject(object);
}

HMENU CreateObjectMenuPopup()
{
    QVobjectMenu& menu = QVobjectMenu::Instance();
    HMENU popup = ::CreatePopupMenu();
    unsigned long next = ObjectMenuFirstId;
    menu.AppendItems(popup, next);
    return popup;
}
