// The bulk view commands of the designer: automatic device definition (a
// view of annotated devices written out as the device library's files),
// automatic numbering of texts with counter expressions, and the up-rev flag
// for meters, LEDs and the controls that share their parameters.
#pragma once
#include "document/undo.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include "platform/tgeometry.h"

class QVView;
class QVObject;
class TWindow;

// ---- Automatic device definition

// One keyword text: its rectangle and its quoted value (empty for Exclude).
struct NamedRegion {
    long left, top, right, bottom;
    RWCString value;
};

// The regions of one keyword in view order; owns its records.
class NamedRegionList {
public:
    NamedRegionList() {}
    ~NamedRegionList() { list.clearAndDestroy(); }
    NamedRegionList(const NamedRegionList&) = delete;
    NamedRegionList& operator=(const NamedRegionList&) = delete;
    void Append(const TRect& r, const RWCString& value);
    const RWTPtrSlist<NamedRegion>& Regions() const { return list; }

private:
    RWTPtrSlist<NamedRegion> list;
};

// The keywords in the order they are tested; the first one contained wins.
enum AutoKeywordKind { AutoKeywordDefault, AutoKeywordRegion, AutoKeywordRelease };
struct AutoDefineKeyword {
    const char* keyword;
    int kind;
    int slot;    // default: 0 library, 1 subcategory, 2 category; region: list index
    bool quoted; // the text carries a quoted value
    bool upper;  // the value is upper-cased
};
enum {
    RegionLibrary, RegionSubCategory, RegionCategory, RegionDevice,
    RegionIncludeRelease, RegionExcludeRelease, RegionRelease, RegionExclude, RegionLists
};
enum { AutoDefineKeywordCount = 12 };
extern const AutoDefineKeyword AutoDefineKeywords[AutoDefineKeywordCount];

// An auto-define error: the message alone.
struct AutoDefineError {
    RWCString text;
};

// The caption of an object (text access which 0, get).
RWCString GetObjectText(QVObject* object);
bool ContainsKeyword(const RWCString& text, const char* keyword);
// Throws AutoDefineError.
RWCString ParseQuotedValue(const RWCString& text);
bool RegionContains(const NamedRegion& region, const TRect& r);
const NamedRegion* FindContainingRegion(const NamedRegionList& list, const TRect& r);
int CountContainingRegions(const NamedRegionList& list, const TRect& r);
RWCString JoinPath(const RWCString& a, const RWCString& b);
RWCString CollapseBlanks(const RWCString& text);
// A name that may stand as one folder or file name below the program folder.
bool IsValidFileNamePart(const RWCString& value);

bool AutoDefineDevices(QVView* view);
bool CanAutoDefineDevices(QVView* view);
// Asks for a folder and auto-defines every view file in it.
void AutoDefineAll(TWindow* frame);

// ---- Automatic numbering

struct NumberingState {
    long counters[26];
    long depth;
    QVObject* current;
    NumberingState();
};

// A numbering error: the message alone.
struct NumberingError {
    RWCString text;
};

// Replaces every expression in place; true when the text changed. Throws
// NumberingError.
bool ExpandNumbering(NumberingState& state, RWCString& text);
void NumberView(QVView* view, NumberingState& state);
void AutoNumberDevices(QVView* view);
bool CanAutoNumberDevices(QVView* view);

// The record of a bulk change that cannot be undone: undoing it says so.
class UndoNotAvailable : public UndoObject {
public:
    explicit UndoNotAvailable(QVView* view);
    void Undo() override;
};

// ---- Automatic up-rev of meters

// The ids of parameters with an up-rev control.
class UpRevIdSet {
public:
    UpRevIdSet();
    static unsigned Hash(const long& id);
    RWTValHashSet<long> ids;
};

void CollectUpRevId(QVObject* object, void* idSet);
void MarkUpRev(QVObject* object, void* idSet);
// Parameter 2 of every algorithm whose parameters 1 and 4 are both in the set.
void AddImpliedUpRevIds(UpRevIdSet& set);
void AutoUpRevMeters(QVView* view);
bool CanAutoUpRevMeters(QVView* view);
