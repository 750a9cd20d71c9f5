// The object-kind menu: every registered class with a menu name, in registry
// order, offered under the command ids its items received.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <vector>

class QVObject;
class QVUserCommand;
class QVApprover;

class QVobjectMenuEntry {
public:
    QVobjectMenuEntry(const char* name, unsigned short kind) : name(name ? name : ""), kind(kind) {}
    // A fresh object of the entry's kind from the registry's creator.
    bool CreateObject(QVObject*& object);
    RWCString name;
    unsigned short kind;
};

class QVobjectMenu {
public:
    QVobjectMenu();
    ~QVobjectMenu();
    QVobjectMenu(const QVobjectMenu&) = delete;
    QVobjectMenu& operator=(const QVobjectMenu&) = delete;

    static QVobjectMenu& Instance();
    // At program exit.
    static void DeleteInstance();

    static void AddEntry(short kind, const char* name, void* menu);
    // One string item per entry from next id on; records the range.
    void AppendItems(HMENU popup, unsigned long& nextId);
    bool Query(QVUserCommand& command, QVApprover& approver);
    // Ids outside the recorded range create nothing.
    bool CreateObject(unsigned long id, QVObject*& object);

    size_t Entries() const { return entries.size(); }
    const QVobjectMenuEntry& Entry(size_t i) const { return *entries[i]; }
    unsigned long FirstId() const { return firstId; }
    unsigned long EndId() const { return endId; }

private:
    std::vector<QVobjectMenuEntry*> entries;
    unsigned long firstId;
    unsigned long endId;
};

enum { ObjectMenuFirstId = 210, ObjectMenuEndId = 230 };

// The popup of the menus: the items start at id 210.
HMENU CreateObjectMenuPopup();
