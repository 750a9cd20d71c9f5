/*
 * Keeps one view in step with the sound engine over up to two links, A and B. Controls register
 * their ids through WatchId and UnwatchId; the timer poll sends those edits to the change groups,
 * attaches waiting links, picks the link to follow and reads its changed values, which ValueRead
 * hands to the view's objects. SetValue and SetString go the other way, to the followed link first
 * and then to its mirror. A failed request usually ends in LinkDropped, which sets the state that
 * decides whether a later poll tries again. The view must be attached before its ids are numbered,
 * and detached before it is deleted.
 */
#include "config/config.h"
#include "config/cfgdpu.h"
#include "config/cfgmgr.h"
#include "config/cfgsf.h"
#include "config/cfgv.h"
#include "config/cfgopts.h"
#include "config/cfgwin.h"
#include "document/qvwfile.h"
#include "document/undo.h"
#include "document/view.h"
#include "config/compinfo.h"
#include "config/hwfail.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "platform/rwregexp.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Not an owning pointer: MakeCurrent sets it, and the destructor clears it when it still names the
// dying object.
QVConfig* g_current = nullptr;

// 16383, the highest number an algorithm may get; error 268 is thrown instead of going past it.
const long MaxAlgorithmNumber = 0x3FFF;

// The status fields a configuration owns while it is current.
const int OwnedFields[] = {6, 14, 0};
const int StatusMask = 5;

const char HardwareFailureText[] =
    "Tessalorium has detected a hardware failure and has shutdown all audio processing. Please see the terminal "
    "window for more information and report this to the manufacturer. You may recompile to attempt to restart the "
    "audio processing.";

bool IsPresetExtension(const RWCString& ext)
{
    // Takes a dot, two digits and a P or S in either case: ".01p" and ".12S" match, ".1p" does
    // not. The extension must come with its dot, since the match has to start at position 0.
    static const RWCRegexp preset("^\\.[0-9][0-9][pPsS]");
    return ext.index(preset) == 0 || ext.compareTo(".scd", RWCString::ignoreCase) == 0;
}
} // namespace

QVConfig* GetCurrentConfiguration() { return g_current; }

QVConfig* CreateConfiguration(const char* name)
{
    // The personality alone picks the class. Any value but 0, 1 or 2 gives null, so the caller has
    // to test the result.
    switch (GetPersonality()) {
    case 0: return new QVConfigTS(name);
    case 1: return new QVConfigScreenfolkvale(name);
    case 2: return new QVConfigVextal(name);
    default: return nullptr;
    }
}

QVConfig::QVConfig(const char* n)
    : name(n ? n : ""), untitled(1), viewAttached(0), modified(0), changed(0), view(nullptr), window(nullptr),
      compileOptions(nullptr), compiling(0), pollAction(nullptr), pollGuard(0), stateA(ConfigNotCompiled),
      stateB(ConfigNotCompiled), linkA(nullptr), linkB(nullptr), changeGroupA(0), changeGroupB(0),
      hardwareFailure(0), activeLink(0)
{
    // A counter holds the last id given out, so the first NextId gives 2. Id 0 is kept for objects
    // not yet numbered.
    for (long& c : idCounters) c = 1;
    // Either link may be null afterwards; the methods below test for that before they use one.
    GetDpuLinks(linkA, linkB);
    // The timer holds a bare pointer to this object, so the action must be removed before the
    // object goes. The interval comes from the setting, with 100 as the default.
    pollAction = AddTimerAction(&QVConfig::PollTimerProc, this, 0, ReadSettingInt("ConfigPollTime", 100));
}

QVConfig::~QVConfig()
{
    QVcursorWait wait;
    // Comes first, so that no poll can reach a configuration that is partly torn down.
    RemoveTimerAction(pollAction);
    pollAction = nullptr;
    // Asked while the view and the counters are still there; an untouched configuration closes
    // without status messages.
    bool quiet = IsUntouched();
    if (!quiet) SetStatusText(1, "Closing Configuration...", SB_IMAGE_BUSY);
    // Gives the change groups back while the ids are still held. An UnwatchId that comes later in
    // the teardown finds no group and deletes its item at once instead of queueing it.
    ResetEngineState();
    DeleteWindow();
    DetachView();
    delete view;
    view = nullptr;
    delete compileOptions;
    compileOptions = nullptr;
    undoList.clearAndDestroy();
    compileResults.clearAndDestroy();
    idsToAdd.clear();
    idsToRemove.clearAndDestroy();
    // The buckets own the items still watched. Items waiting for removal have already left their
    // bucket and went with idsToRemove above, so no item is deleted twice.
    for (auto& bucket : controlIds) {
        for (ControlIdItem* item : bucket) delete item;
        bucket.clear();
    }
    if (!quiet) SetStatusText(1, "Closed Configuration", SB_IMAGE_NONE);
    if (g_current == this) g_current = nullptr;
    // The 0 in the list is a field number, not an end mark. A field taken over by another
    // configuration since then is left alone.
    for (int f : OwnedFields)
        if (GetStatusFieldOwner(f) == static_cast<void*>(this)) {
            SetStatus(f, "", SB_IMAGE_NONE, StatusMask, 0);
            // A later configuration at this address must not inherit the field.
            SetStatusFieldOwner(f, nullptr);
        }
}

void QVConfig::SetStatusText(int field, const char* text, int image) { SetStatus(field, text, image, StatusMask, 0); }

BOOL QVConfig::PollTimerProc(void* argument)
{
    // Nothing thrown by a poll gets out to the timer. The guard in Poll clears its flag on the way
    // out, so the next tick polls again.
    try {
        if (argument) static_cast<QVConfig*>(argument)->Poll();
    } catch (...) {
        // The poll never ends its registration.
    }
    return TRUE;
}

// ---------------------------------------------------------------- ids

void QVConfig::InitIdCounters()
{
    // Starts from the highest id in the table, so that new ids cannot meet ones read from a file:
    // with 7 as the highest, NextId gives 8. An empty table leaves the counter at 1.
    for (int k = 0; k < RegKinds; ++k) {
        long highest = HighestId(k);
        idCounters[k] = highest > 1 ? highest : 1;
    }
}

long QVConfig::NextId(int kind)
{
    // An unknown kind gives 0, the same value an unnumbered object has.
    if (kind < 0 || kind >= RegKinds) return 0;
    // Tested before the counter moves: at 16382 the call still gives 16383, and the next call
    // throws with the counter unchanged.
    if (kind == RegKindAlgorithm && idCounters[kind] >= MaxAlgorithmNumber) QVTHROW(QVerror(268));
    return ++idCounters[kind];
}

// The algorithm ids a numbering of the table gives out: one per owner of id
// 0, and, renumbering, one per other id that has an owner.
static long AlgorithmIdsNeeded(QVRegTable* table, bool unassigned, bool renumber)
{
    ConnectingPointTable* t = table ? table->Table(RegKindAlgorithm) : nullptr;
    if (!t) return 0;
    // An example: id 0 with three owners and two other owned ids need 5 when both flags are set, 2
    // when only renumbering and 3 when only the missing ids are numbered. An id without owners
    // costs nothing.
    long needed = 0;
    RWTPtrSlist<ConnectingPoint> points = t->Points();
    for (size_t i = 0; i < points.entries(); ++i) {
        ConnectingPoint* p = points[i];
        if (p->Id() == 0) needed += unassigned ? static_cast<long>(p->OwnerCount()) : 0;
        else if (renumber && p->OwnerCount() > 0) ++needed;
    }
    return needed;
}

// Algorithm ids live in 14 bits of every engine and control id.
void QVConfig::CheckIdRoom(QVRegTable* table, bool renumber) const
{
    // Throws before any id is changed. With the counter at 16380, three more ids fit exactly and a
    // fourth is refused.
    if (idCounters[RegKindAlgorithm] + AlgorithmIdsNeeded(table, true, renumber) > MaxAlgorithmNumber)
        QVTHROW(QVerror(268));
}

void QVConfig::NumberUnassignedIds(QVRegTable* table)
{
    PRECONDITION(table != NULL);
    if (!table) return;
    CheckIdRoom(table, false);
    // The table numbers on from the counter it is given and returns the one to go on from, so the
    // result has to be stored for NextId to follow.
    for (int k = 0; k < RegKinds; ++k) idCounters[k] = table->NumberUnassigned(k, idCounters[k]);
}

void QVConfig::RenumberIds(QVRegTable* table)
{
    PRECONDITION(table != NULL);
    if (!table) return;
    // Does not use CheckIdRoom, because that also counts the owners of id 0, which are not counted
    // for a plain renumbering.
    if (idCounters[RegKindAlgorithm] + AlgorithmIdsNeeded(table, false, true) > MaxAlgorithmNumber)
        QVTHROW(QVerror(268));
    for (int k = 0; k < RegKinds; ++k) idCounters[k] = table->Renumber(k, idCounters[k]);
}

// The whole numbering of objects that enter from outside: missing ids first,
// then every id afresh.
void QVConfig::AssignIds(QVRegTable* table)
{
    // Checked before either step touches the table. RenumberIds makes its own check against the
    // counters that the first step leaves.
    CheckIdRoom(table, true);
    NumberUnassignedIds(table);
    RenumberIds(table);
}

// ---------------------------------------------------------------- links

void QVConfig::LinkDropped(DpuLink* link)
{
    // A null link or one of another configuration is ignored, so callers need not test first.
    if (!link || (link != linkA && link != linkB)) return;
    bool isA = link == linkA;
    // Clears the group number too, so the requests that follow no longer name a group on this
    // link.
    DestroyChangeGroup(link);
    int& state = isA ? stateA : stateB;
    // An activated link goes back to waiting, and the next poll looks for the file again. A
    // compiled link falls to not compiled, where polls leave it until a new compile or Activate.
    state = (state == ConfigActivated || state == ConfigWaiting) ? ConfigWaiting : ConfigNotCompiled;
    // Forgets the choice, so that ActiveIsB can turn to the other link at once if that one is
    // ready.
    activeLink = 0;
    UpdateStatus();
}

// Brings both links back to not compiled. The pending lists can be dropped without loss, because
// CreateChangeGroup later sends the whole set of watched ids.
void QVConfig::ResetEngineState()
{
    DestroyChangeGroup(linkA);
    DestroyChangeGroup(linkB);
    stateA = stateB = ConfigNotCompiled;
    // The items of the ids to add stay in the set; the others are owned.
    idsToAdd.clear();
    idsToRemove.clearAndDestroy();
    activeLink = 0;
    UpdateStatus();
}

void QVConfig::Activate()
{
    QVcursorWait wait;
    SetStatusText(1, "Activating...", SB_IMAGE_BUSY);
    ResetEngineState();
    // Both links only start to wait here. The check that follows attaches those whose engine
    // already runs the file of this name; the rest are asked again by each poll.
    if (linkA) stateA = ConfigWaiting;
    if (linkB) stateB = ConfigWaiting;
    CheckWaitingLinks();
    SetStatusText(1, "", SB_IMAGE_NONE);
    UpdateStatus();
}

// Leaves the links not compiled rather than waiting, so CheckWaitingLinks passes them over and
// they do not attach again by themselves.
void QVConfig::Deactivate()
{
    QVcursorWait wait;
    SetStatusText(1, "Deactivating...", SB_IMAGE_BUSY);
    ResetEngineState();
    SetStatusText(1, "", SB_IMAGE_NONE);
    UpdateStatus();
}

void QVConfig::CheckWaitingLinks()
{
    bool attached = false;
    for (int side = 0; side < 2; ++side) {
        DpuLink* link = side == 0 ? linkA : linkB;
        // References, because the new state and the group number have to reach the members of the
        // side being handled.
        int& state = side == 0 ? stateA : stateB;
        unsigned long& group = side == 0 ? changeGroupA : changeGroupB;
        if (!link || state != ConfigWaiting) continue;
        int found = 0;
        // A failed question leaves the link waiting for the next poll.
        if (DpuIsFileCompiled(link, found, name.data()) != 0 || !found) continue;
        state = ConfigActivated;
        attached = true;
        // If the group cannot be made or filled, LinkDropped destroys what there is of it and sets
        // the link back to waiting. The other side is still handled.
        try {
            CreateChangeGroup(link, group, nullptr);
        } catch (const QVerror&) {
            LinkDropped(link);
        }
    }
    if (attached) UpdateStatus();
}

void QVConfig::CheckHardwareFailure()
{
    // Asks only about link A, and only for a configuration that is compiled there, not one merely
    // activated. While a compile runs or a failure is already known, the engine is not asked.
    if (compiling || !linkA || hardwareFailure || stateA != ConfigCompiled) return;
    // Starts at 0, so a question that leaves it untouched counts as no failure.
    int failed = 0;
    DpuHasHardwareFailure(linkA, failed);
    hardwareFailure = failed;
    if (!hardwareFailure) return;
    HWND owner = ConfigWindowHandle(window);
    HardwareFailDialog dialog(owner ? TWindow::GetWindowPtr(owner) : nullptr, HardwareFailureText);
    // The flag stays set: one dialog per failure, until a compile clears it.
    if (dialog.Execute() == HardwareFailRecompile) CompileWithStatusBox();
}

void QVConfig::BreakLock()
{
    DpuLink* links[2] = {linkA, linkB};
    // A missing link counts as not locked. Both are asked once, before any message box opens.
    bool locked[2] = {linkA && DpuIsEngineLocked(linkA), linkB && DpuIsEngineLocked(linkB)};
    HWND owner = ConfigWindowHandle(window);
    if (!locked[0] && !locked[1]) {
        ShowMessageBox(owner, "The sound engine is not currently locked.", "Sound Engine Not Locked",
                       MB_ICONEXCLAMATION);
        return;
    }
    // Each locked link gets its own question with No as the default button; the reply for A has no
    // bearing on B.
    for (int i = 0; i < 2; ++i) {
        if (!locked[i]) continue;
        RWCString caption = "Break Sound Engine Lock - ";
        caption += links[i]->Location();
        caption += " ?";
        int reply = ShowMessageBox(owner,
                                   "The sound engine is currently locked. This normally means a configuration is "
                                   "being compiled or hardware diagnostics are running. If a communications error "
                                   "occured during one of these operations, the sound engine could be stuck in the "
                                   "locked state. Are you absolutely sure you want to break the lock?",
                                   caption.data(), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
        if (reply == IDYES) DpuUnlockEngineQuiet(links[i]);
    }
}

// ---------------------------------------------------------------- watched ids

namespace {
// -1 until the setting has been read, then 0 or 1, so that the setting is not looked up for every
// id.
int g_useAlgId = -1;

unsigned long Reduce(unsigned long id)
{
    if (g_useAlgId < 0) g_useAlgId = ReadSettingBool("UseAlgIdInChangeGroup", true) ? 1 : 0;
    // Clears the low eight bits: 0x1234 and 0x1256 both become 0x1200 and share one watched item.
    // With the setting off, each id stands for itself.
    return g_useAlgId ? (id & ~0xFFul) : id;
}
} // namespace

// Makes the next Reduce read the setting again. Items already stored keep the ids they were
// reduced to.
void ResetConfigRunSettings() { g_useAlgId = -1; }

// Expects an id that has been through Reduce; a full control id could look in the wrong bucket.
ControlIdItem* QVConfig::FindItem(unsigned long id) const
{
    for (ControlIdItem* item : controlIds[id % ControlIdBuckets])
        if (item->id == id) return item;
    return nullptr;
}

const ControlIdItem* QVConfig::FindWatched(unsigned long controlId) const { return FindItem(Reduce(controlId)); }

// Counts distinct reduced ids, not watchers: two controls on the same id count as one.
size_t QVConfig::WatchedCount() const
{
    size_t n = 0;
    for (const auto& bucket : controlIds) n += bucket.size();
    return n;
}

void QVConfig::WatchId(unsigned long controlId)
{
    if (!controlId) return;
    unsigned long id = Reduce(controlId);
    // A further watcher only raises the count. The engine hears of an id just with its first
    // watcher.
    if (ControlIdItem* item = FindItem(id)) {
        ++item->count;
        return;
    }
    ControlIdItem* item = new ControlIdItem(id, 1);
    BucketOf(id).push_back(item);
    // Without a group there is nothing to queue, since CreateChangeGroup sends the whole set.
    if (!HasChangeGroup()) return;
    // A removal still pending would take the id out again after the add.
    for (size_t i = 0; i < idsToRemove.entries();) {
        // Once an entry is removed the next one moves to index i, so i advances only past entries
        // that stay.
        if (idsToRemove.at(i)->id == id) delete idsToRemove.removeAt(i);
        else ++i;
    }
    // Sent by the next FlushChangeGroupEdits. The bucket still owns the item; this list only
    // borrows it.
    idsToAdd.append(item);
}

void QVConfig::UnwatchId(unsigned long controlId)
{
    if (!controlId) return;
    unsigned long id = Reduce(controlId);
    ControlIdItem* item = FindItem(id);
    if (!item) return;
    // With two watchers the first call takes the count from 2 to 1 and ends here; only the last
    // one lets the id go.
    if (--item->count > 0) return;
    std::vector<ControlIdItem*>& bucket = BucketOf(id);
    // FindItem took the item from this same bucket, so the search cannot come back empty.
    bucket.erase(std::find(bucket.begin(), bucket.end(), item));
    // Also kept from a dropped link: the list must never hold a deleted item.
    idsToAdd.remove(item);
    // With a group, idsToRemove becomes the owner and keeps the id until the flush has sent it.
    // Without one, nobody needs the item any more.
    if (HasChangeGroup()) idsToRemove.append(item);
    else delete item;
}

// ---------------------------------------------------------------- change groups

void QVConfig::CreateChangeGroup(DpuLink* link, unsigned long& group, CompileInfo* reporter)
{
    uint32_t made = 0;
    int status = DpuCreateChangeGroup(link, made, 0);
    // Stored before the status is tested and before the ids are sent. If either step throws,
    // LinkDropped can still find the group and destroy it.
    group = made;
    if (status) QVTHROW(QVerror(status));
    ControlIdList all;
    for (const auto& bucket : controlIds)
        for (ControlIdItem* item : bucket) all.append(item);
    AddToChangeGroup(link, group, all, reporter);
}

void QVConfig::AddToChangeGroup(DpuLink* link, unsigned long group, const ControlIdList& list, CompileInfo* reporter)
{
    SendIds(true, link, group, list, reporter);
}

void QVConfig::RemoveFromChangeGroup(DpuLink* link, unsigned long group, const ControlIdList& list,
                                     CompileInfo* reporter)
{
    SendIds(false, link, group, list, reporter);
}

// Batches of a quarter of the poll buffer, so that each request fits it.
void QVConfig::SendIds(bool add, DpuLink* link, unsigned long group, const ControlIdList& list, CompileInfo* reporter)
{
    // Group 0 means that there is none. Callers rely on this when a link was dropped between their
    // own test and this call.
    if (list.isEmpty() || !link || !group) return;
    // An id takes four bytes. A buffer of 1000 gives batches of 250, so 600 ids go out as 250, 250
    // and 100.
    size_t batch = static_cast<size_t>(GetPollBufferSize(link) / 4);
    std::vector<uint32_t> ids;
    ids.reserve(batch);
    auto send = [&] {
        int count = static_cast<int>(ids.size());
        int status = add ? DpuAddToChangeGroup(link, static_cast<uint32_t>(group), ids.data(), count)
                         : DpuRemoveFromChangeGroup(link, static_cast<uint32_t>(group), ids.data(), count);
        // The engine need not know every id of a view.
        if (status && status != 145) QVTHROW(QVerror(status));
        ids.clear();
    };
    for (ControlIdItem* item : list) {
        ids.push_back(static_cast<uint32_t>(item->id));
        if (ids.size() < batch) continue;
        send();
        // Cancelling is possible after each full batch, but not after the shorter last one.
        // Batches already sent are not taken back.
        if (reporter && reporter->Tick()) QVTHROW(QVerror(38));
    }
    if (!ids.empty()) send();
}

void QVConfig::InvalidateChangeGroup()
{
    if (changeGroupA) DpuInvalidateChangeGroup(linkA, static_cast<uint32_t>(changeGroupA));
    if (changeGroupB) DpuInvalidateChangeGroup(linkB, static_cast<uint32_t>(changeGroupB));
}

void QVConfig::DestroyChangeGroup(DpuLink* link)
{
    if (!link) return;
    // The result of the request is not looked at: the number is cleared either way, so a second
    // call does nothing and a broken link cannot keep a dead group.
    if (link == linkA && changeGroupA) {
        DpuDestroyChangeGroup(linkA, static_cast<uint32_t>(changeGroupA));
        changeGroupA = 0;
    } else if (link == linkB && changeGroupB) {
        DpuDestroyChangeGroup(linkB, static_cast<uint32_t>(changeGroupB));
        changeGroupB = 0;
    }
}

void QVConfig::FlushChangeGroupEdits()
{
    // Without a group the lists wait for one.
    if (!HasChangeGroup()) return;
    if (idsToAdd.isEmpty() && idsToRemove.isEmpty()) return;
    QVcursorWait wait;
    if (changeGroupA) {
        try {
            // Additions go before removals. An id is not in both lists, because WatchId strikes a
            // pending removal and UnwatchId a pending addition.
            if (!idsToAdd.isEmpty()) AddToChangeGroup(linkA, changeGroupA, idsToAdd, nullptr);
            if (!idsToRemove.isEmpty()) {
                // Values still waiting in the groups reach the controls first.
                Update();
                // Update may have dropped link A. Its group is then 0, and this call does nothing.
                RemoveFromChangeGroup(linkA, changeGroupA, idsToRemove, nullptr);
            }
        } catch (const QVerror&) {
            LinkDropped(linkA);
        }
    }
    if (changeGroupB) {
        try {
            if (!idsToAdd.isEmpty()) AddToChangeGroup(linkB, changeGroupB, idsToAdd, nullptr);
            if (!idsToRemove.isEmpty()) RemoveFromChangeGroup(linkB, changeGroupB, idsToRemove, nullptr);
        } catch (const QVerror&) {
            LinkDropped(linkB);
        }
    }
    // Cleared only after both links have had their turn, and also when one failed: a dropped link
    // gets the full set with its next group. The added items live on in their buckets, while the
    // removed ones end here.
    idsToAdd.clear();
    idsToRemove.clearAndDestroy();
}

// ---------------------------------------------------------------- polling

void QVConfig::Poll()
{
    // A message pump inside a poll reaches it again: that one does nothing.
    if (pollGuard) return;
    // Clears the flag on a throw as well. Otherwise one failed poll would block every later one.
    struct Guard {
        int& flag;
        explicit Guard(int& f) : flag(f) { flag = 1; }
        ~Guard() { flag = 0; }
    } guard(pollGuard);
    // The order matters: the groups get their edits first, waiting links may then join, and the
    // link to follow is chosen among those before its values are read.
    FlushChangeGroupEdits();
    CheckWaitingLinks();
    // The failure dialog and a recompile started from it run inside the guard, so other polls do
    // nothing until they are over.
    CheckHardwareFailure();
    ChooseActiveLink();
    Update();
}

void QVConfig::ChooseActiveLink()
{
    int before = activeLink;
    activeLink = 0;
    // There is a choice only while both links have a group. Otherwise it stays 0, and ActiveIsB
    // goes by which link is ready.
    if (linkA && linkB && changeGroupA && changeGroupB) {
        int16_t value = 0;
        RWCString text;
        // Link A is asked on behalf of both: 1 or more means follow A, 0 or less means follow B.
        // If the question fails, A is dropped and the choice stays 0.
        if (DpuGetValue(linkA, SelectorParameter, value, text) != 0) LinkDropped(linkA);
        else activeLink = value > 0 ? 1 : 2;
    }
    // Without a switch nothing is invalidated; otherwise every poll would read all values again.
    if (activeLink == before) return;
    // The newly followed group brings every value at the next read.
    InvalidateChangeGroup();
    UpdateStatus();
}

void QVConfig::Update()
{
    DpuLink* link = nullptr;
    unsigned long group = 0;
    if (GetActiveChangeGroup(link, group)) {
        int more = 0;
        // The callback runs during this call, once for a value read, and passes it through
        // ValueRead to the objects.
        if (DpuReadChangeGroup(link, static_cast<uint32_t>(group), &QVConfig::EchoCallback, this, &more) != 0) {
            LinkDropped(link);
            // The dropped link has no group left, so this reaches only the other one. As the
            // followed link from now on, it must bring all its values, not just later changes.
            InvalidateChangeGroup();
        } else if (GetStatusFieldOwner(0) == static_cast<void*>(this)) {
            // A full buffer: the rest comes with the next poll.
            SetStatus(0, more ? "Updating..." : nullptr, more ? SB_IMAGE_BUSY : SB_IMAGE_NONE, StatusMask, 1);
        }
    }
    // Works out the roles again. After a drop above, the surviving link is the followed one and
    // the other is not ready, so the invalidated group is not emptied here.
    if (GetOtherChangeGroup(link, group)) {
        // Only empties the engine's list of changes.
        if (DpuReadChangeGroup(link, static_cast<uint32_t>(group), nullptr, nullptr, nullptr) != 0) LinkDropped(link);
    }
}

// ---------------------------------------------------------------- values

void QVConfig::EchoCallback(uint32_t id, int16_t value, const char* text, void* user)
{
    // The configuration passes itself as the user pointer with each request that wants an answer;
    // this turns it back into the object.
    if (user) static_cast<QVConfig*>(user)->ValueRead(id, value, text);
}

static void DeliverValue(QVObject* object, void* data)
{
    if (object) object->UpdateValue(static_cast<UpdateValueInfo*>(data));
}

void QVConfig::ValueRead(unsigned long controlId, short value, const char* text)
{
    // Lives on the stack and may point into the engine's text, so an object must copy what it
    // wants to keep during UpdateValue.
    UpdateValueInfo info = {2, static_cast<long>(controlId), 0, static_cast<long>(value), text ? text : ""};
    // Looks up the full control id, not the reduced form under which WatchId stores it.
    ForEachReferrer(RegKindControl, static_cast<long>(controlId), &DeliverValue, &info);
}

void QVConfig::SetValue(unsigned long controlId, short value) { SetValueOrString(controlId, value, nullptr); }

// A null text becomes an empty string, so that it still goes out as a string and not as the value
// 0.
void QVConfig::SetString(unsigned long controlId, const char* text) { SetValueOrString(controlId, 0, text ? text : ""); }

// A text of none sends the value.
void QVConfig::SetValueOrString(unsigned long controlId, short value, const char* text)
{
    uint32_t id = static_cast<uint32_t>(controlId);
    // Only the followed link is asked for an echo. The mirror stays silent, so the objects do not
    // get the same value twice.
    auto send = [&](DpuLink* link, bool echo) {
        DpuValueCallback callback = echo ? &QVConfig::EchoCallback : nullptr;
        void* user = echo ? this : nullptr;
        int status = text ? DpuSetString(link, id, text, callback, user) : DpuSetValue(link, id, value, callback, user);
        // The engine need not know every id of a view.
        return status == 145 ? 0 : status;
    };
    DpuLink* link = nullptr;
    if (IsActiveLinkReady(link)) {
        // The mirror is written only after the followed link has taken the value. If the mirror
        // fails, only that link is dropped.
        if (send(link, true) == 0) {
            DpuLink* other = nullptr;
            if (IsOtherLinkReady(other) && send(other, false) != 0) LinkDropped(other);
        } else {
            // Dropping resets the choice, so the question below can name the other link. With none
            // ready, the value is sent nowhere.
            LinkDropped(link);
            // Once to whichever link follows now, without a mirror.
            DpuLink* next = nullptr;
            if (IsActiveLinkReady(next) && send(next, true) != 0) LinkDropped(next);
        }
    }
    DocumentChanged();
}

// A waiting link is not ready, even though it was attached before.
static bool Ready(DpuLink* link, int state) { return link && (state == ConfigCompiled || state == ConfigActivated); }

// With no choice made, link A while it is ready, else link B when that is.
static bool ActiveIsB(int choice, DpuLink* a, int stateA, DpuLink* b, int stateB)
{
    // Choice 1 gives A even when A is not ready, and so does choice 0 when neither link is. Choice
    // 2 gives B in any case.
    return choice == 2 || (choice == 0 && !Ready(a, stateA) && Ready(b, stateB));
}

bool QVConfig::GetActiveLink(DpuLink*& link, unsigned long& group, int& state)
{
    // The three results are filled in even when the answer is false; UpdateStatus shows the state
    // of a link that is not ready this way.
    bool b = ActiveIsB(activeLink, linkA, stateA, linkB, stateB);
    link = b ? linkB : linkA;
    group = b ? changeGroupB : changeGroupA;
    state = b ? stateB : stateA;
    return Ready(link, state);
}

bool QVConfig::GetOtherLink(DpuLink*& link, unsigned long& group, int& state)
{
    // The exact opposite of the test in GetActiveLink, so the two can never name the same side.
    bool b = !ActiveIsB(activeLink, linkA, stateA, linkB, stateB);
    link = b ? linkB : linkA;
    group = b ? changeGroupB : changeGroupA;
    state = b ? stateB : stateA;
    return Ready(link, state);
}

bool QVConfig::GetActiveChangeGroup(DpuLink*& link, unsigned long& group)
{
    int state;
    return GetActiveLink(link, group, state);
}

bool QVConfig::IsActiveLinkReady(DpuLink*& link)
{
    unsigned long group;
    int state;
    return GetActiveLink(link, group, state);
}

bool QVConfig::GetOtherChangeGroup(DpuLink*& link, unsigned long& group)
{
    int state;
    return GetOtherLink(link, group, state);
}

bool QVConfig::IsOtherLinkReady(DpuLink*& link)
{
    unsigned long group;
    int state;
    return GetOtherLink(link, group, state);
}

RWCString QVConfig::LinkLocationName(DpuLink* link) const { return link ? link->Location() : RWCString(); }

const char* QVConfig::StateWord(int state)
{
    switch (state) {
    case ConfigNotCompiled: return "Not Compiled";
    case ConfigCompiled: return "Compiled";
    case ConfigActivated: return "Activated";
    case ConfigWaiting: return "Waiting";
    default: return "";
    }
}

RWCString QVConfig::LinkStatusText(const char* activeName, int activeState, const char* otherName, int otherState)
{
    // A single link shows just its state, such as "Compiled". With two links called Left and Right
    // the text is "Left(Compiled) Right(Waiting)", the followed one first.
    if (!otherName) return StateWord(activeState);
    RWCString text(activeName ? activeName : "");
    text += "(";
    text += StateWord(activeState);
    text += ") ";
    text += otherName;
    text += "(";
    text += StateWord(otherState);
    text += ")";
    return text;
}

// ---------------------------------------------------------------- life cycle

bool QVConfig::New()
{
    PRECONDITION(view == NULL);
    if (view) return false;
    view = new QVView;
    untitled = 1;
    QVcursorWait wait;
    SetStatusText(1, "Initializing...", SB_IMAGE_BUSY);
    // The view gets its name before it is attached and before a window is made from it.
    UpdateTitle();
    AttachView();
    ShowWindow();
    SetStatusText(1, "Ready", SB_IMAGE_NONE);
    return true;
}

bool QVConfig::Open()
{
    PRECONDITION(view == NULL);
    if (view) return false;
    QVView* read = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(name.data(), read, options, GetPersonality() != 1);
    untitled = 0;
    if (!read) {
        // Options may have been read although the view was not. Nothing has taken them over yet,
        // so they are freed here.
        delete options;
        return false;
    }
    // From here on the configuration owns both, and its destructor deletes them.
    view = read;
    compileOptions = options;
    QVcursorWait wait;
    SetStatusText(1, "Initializing...", SB_IMAGE_BUSY);
    UpdateTitle();
    AttachView();
    ShowWindow();
    SetStatusText(1, "Ready", SB_IMAGE_NONE);
    return true;
}

// Takes over the view and its options without opening a window. When a view is already there,
// neither is taken and both stay with the caller.
void QVConfig::AdoptView(QVView* v, QVCompileOptions* options)
{
    PRECONDITION(view == NULL);
    if (view) return;
    view = v;
    compileOptions = options;
    untitled = 0;
    if (view) view->SetName(name.data());
    AttachView();
}

void QVConfig::AttachView()
{
    // The flag makes a second call harmless; attaching twice would register the objects twice.
    if (!view || viewAttached) return;
    RegisterInfo record = {this, nullptr, nullptr, 0, 0, 0};
    view->Attach(&record);
    viewAttached = 1;
    // Must follow Attach, which fills the table that the highest ids are read from.
    InitIdCounters();
}

void QVConfig::DetachView()
{
    if (!viewAttached || !view) return;
    // The objects leave the table before it is emptied.
    view->Detach();
    Clear();
    viewAttached = 0;
}

void QVConfig::UpdateTitle()
{
    if (!view) return;
    view->SetName(name.data());
    if (window) ConfigWindowSetTitle(window, name.data());
    UpdateStatus();
}

void QVConfig::MakeCurrent()
{
    g_current = this;
    // Takes the fields from the configuration that was current. Its UpdateStatus then finds
    // another owner and writes nothing more.
    for (int f : OwnedFields) SetStatusFieldOwner(f, this);
    UpdateStatus();
}

bool QVConfig::IsCurrent() const { return g_current == this; }

void QVConfig::UpdateStatus()
{
    // Owning field 6 stands for all the fields written below, as MakeCurrent takes them together.
    if (GetStatusFieldOwner(6) != static_cast<const void*>(this)) return;
    DpuLink* active = nullptr;
    DpuLink* other = nullptr;
    unsigned long group = 0, otherGroup = 0;
    int state = 0, otherState = 0;
    GetActiveLink(active, group, state);
    GetOtherLink(other, otherGroup, otherState);
    RWCString activeName = LinkLocationName(active), otherName = LinkLocationName(other);
    // The second name is passed only when both links exist; a lone link is shown without names.
    RWCString text = LinkStatusText(activeName.data(), state, other && active ? otherName.data() : nullptr, otherState);
    int image = state == ConfigNotCompiled ? 4 : (state == ConfigCompiled ? 5 : 0);
    SetStatusText(6, text.data(), image);
    // "Changed" wins when both marks apply.
    const char* mark = IsChanged() ? "Changed" : (IsModified() ? "Modified" : "");
    SetStatusText(14, mark, *mark ? 8 : 0);
    SetStatus(0, nullptr, SB_IMAGE_NONE, StatusMask, 0);
}

void QVConfig::ShowWindow()
{
    QVFrameWindow* FrameWindow = MainFrameWindow;
    PRECONDITION(FrameWindow != NULL);
    if (!FrameWindow) return;
    // There is one window for a configuration: a second request only brings it to the front.
    if (window) {
        ConfigWindowToTop(window);
        return;
    }
    // May be null when the frame cannot take the window, which is why the other methods test it.
    window = CreateConfigWindow(view, this);
}

void QVConfig::CloseWindow()
{
    // The window's destruction leads to WindowDestroyed, which deletes this configuration, so a
    // caller must not count on the object afterwards.
    if (window) ConfigWindowClose(window);
}

void QVConfig::DeleteWindow()
{
    if (!window) return;
    QVMDIChildWindow* w = window;
    // Cleared before the deletion. WindowDestroyed then sees a window it no longer knows and does
    // not close the configuration a second time.
    window = nullptr;
    DeleteConfigWindow(w);
}

void QVConfig::WindowDestroyed(QVMDIChildWindow* w)
{
    if (!w || w != window) return;
    // Cleared first, so that the destructor does not delete the window that is already being
    // destroyed.
    window = nullptr;
    // Deletes this configuration.
    CloseConfiguration(this);
}

// ---------------------------------------------------------------- saving

bool QVConfig::Save()
{
    PRECONDITION(view != NULL);
    if (!view) return false;
    // After a failure the marks and the undo records stay as they were, so the user can try again.
    if (!SaveViewFile(name.data(), view, compileOptions)) return false;
    untitled = 0;
    modified = 0;
    // The count of edits starts at zero with the save, and older undo records would take it below
    // that. The separate changed count is kept.
    undoList.clearAndDestroy();
    UpdateStatus();
    return true;
}

bool QVConfig::SaveAs(const char* newName)
{
    PRECONDITION(newName != NULL);
    if (!newName) return false;
    QVcursorWait wait;
    // Both are kept before Save, which clears the untitled mark. The old name is needed to go back
    // after a failure, and the mark decides whether presets are copied or moved.
    RWCString oldName = name;
    bool wasUntitled = IsUntitled();
    name = newName;
    UpdateTitle();
    if (!Save()) {
        name = oldName;
        UpdateTitle();
        return false;
    }
    RecordFileHistory(name);
    RefreshTreeView();
    // Without the setting, or when the names differ only in case, there are no presets to copy and
    // the name is not sent to link A.
    if (!ReadSettingBool("EnablePresetCopyOnSaveAs", true) || oldName.compareTo(name, RWCString::ignoreCase) == 0)
        return true;
    // Another spelling of the same file has the same presets.
    if (IsSameFile(oldName.data(), name.data())) return true;
    CopyPresetFiles(oldName, name, wasUntitled);
    if (IsCompiled()) {
        HWND owner = ConfigWindowHandle(window);
        // The file is already saved at this point, so a failure here is shown to the user and
        // SaveAs still succeeds.
        try {
            QvdpuConfigNameSet(linkA, name.data());
        } catch (QV_ERROR code) {
            ShowMessageBox(owner, GetErrorText(code).data(), "Qvdpu Problem", MB_ICONEXCLAMATION | MB_OK);
        } catch (const QVxmsg& e) {
            ShowMessageBox(owner, e.text.data(), "Qvdpu Problem", MB_ICONEXCLAMATION | MB_OK);
        } catch (...) {
            ShowMessageBox(nullptr, "Unknown failure in QvdpuConfigNameSet", "Qvdpu Problem", MB_ICONEXCLAMATION | MB_OK);
        }
    }
    SetStatusText(1, "Ready", SB_IMAGE_NONE);
    return true;
}

void QVConfig::CopyPresetFiles(const RWCString& oldName, const RWCString& newName, bool wasUntitled)
{
    SetStatusText(1, "Copying presets...", SB_IMAGE_BUSY);
    RWCString oldDrive, oldDir, oldBase, oldExt, newDrive, newDir, newBase, newExt;
    SplitPath(oldName, oldDrive, oldDir, oldBase, oldExt);
    SplitPath(newName, newDrive, newDir, newBase, newExt);
    // The walk is done before anything is copied or moved.
    std::vector<RWCString> sources;
    QVfsIterator walk(oldDrive + oldDir, oldBase + ".*");
    while (walk.Next()) {
        if (walk.Data().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        RWCString d, p, base, ext;
        SplitPath(walk.Name(), d, p, base, ext);
        // "Plan.*" also finds "Plan.x.01p", whose presets are not this view's.
        if (base.compareTo(oldBase, RWCString::ignoreCase) != 0 || !IsPresetExtension(ext)) continue;
        sources.push_back(walk.Path());
    }
    bool failed = false;
    for (const RWCString& source : sources) {
        RWCString d, p, base, ext;
        SplitPath(source, d, p, base, ext);
        // Only the base name and the place change: for a view renamed from Plan to Hall,
        // "Plan.01p" becomes "Hall.01p".
        RWCString target = MergePath(newDrive, newDir, newBase, ext);
        // A preset file is never copied onto itself, nor deleted as moved.
        if (IsSameFile(source.data(), target.data())) continue;
        // FALSE lets the copy replace a preset already there under the new name. One failure does
        // not stop the others; a single message follows at the end.
        if (!::CopyFileA(source.data(), target.data(), FALSE)) {
            failed = true;
            continue;
        }
        // Reached only after a successful copy, so the presets of an untitled view are moved
        // without losing one that could not be copied.
        if (wasUntitled) ::DeleteFileA(source.data());
    }
    if (failed)
        ShowMessageBox(ConfigWindowHandle(window),
                       "An unexpected error occured while copying one or more of the preset files associated with "
                       "the current view. Please check the condition of these files and re-create or manually copy "
                       "them as required.",
                       "Preset Copy Failed", MB_ICONEXCLAMATION | MB_OK);
    SetStatusText(1, "Ready", SB_IMAGE_NONE);
}

int QVConfig::CanClose()
{
    // 1 means close with nothing left to save, 2 close and give up the changes, 0 stay open.
    int answer = 1;
    if (IsModified()) {
        if (window) ConfigWindowFocus(window);
        RWCString text = name;
        text += IsUntitled() ? " has not been saved. Save before closing?" : " has changed. Save changes before closing?";
        int reply = ShowMessageBox(ConfigWindowHandle(window), text.data(), "Save View", MB_ICONQUESTION | MB_YESNOCANCEL);
        if (reply == IDYES) {
            // Giving up the file browser or a failed save also keeps the view open.
            if (!FileMenuSave(this)) return 0;
        } else if (reply == IDNO) {
            answer = 2;
        } else {
            // Cancel, or a box that could not ask: nothing is lost by staying.
            return 0;
        }
    }
    // Asked after the save, so a view that has just received its name is recorded too. One that is
    // still untitled has no file to load again.
    if (MainFrameWindow && FrameIsClosing() && !IsUntitled()) AddAutoLoadFile(name.data());
    return answer;
}

// ---------------------------------------------------------------- undo

void QVConfig::GetUndoMenuText(RWCString& text) const
{
    if (undoList.isEmpty()) {
        text = "&Undo \tCtrl+Z";
        return;
    }
    text = "&Undo ";
    // The first record is the newest, the one that Undo takes next.
    text += undoList.first()->GetDescription();
    text += " \tCtrl+Z";
}

void QVConfig::Undo()
{
    if (undoList.isEmpty()) return;
    QVcursorWait wait;
    // Taken off the list before it runs and freed even if it throws, so the same record cannot run
    // twice.
    std::unique_ptr<UndoObjectBase> record(undoList.removeFirst());
    RWCString text = "Undoing ";
    text += record->GetDescription();
    text += "...";
    SetStatusText(1, text.data(), SB_IMAGE_BUSY);
    record->Undo();
    record.reset();
    // Reverses the step AddUndo made: one edit and its undo leave both counts where they were.
    --modified;
    --changed;
    SetStatusText(1, "Undone", SB_IMAGE_NONE);
    UpdateStatus();
}

void QVConfig::AddUndo(UndoObjectBase* undo)
{
    if (!undo) return;
    // The list takes over the record and keeps the newest in front.
    undoList.prepend(undo);
    ++modified;
    ++changed;
    UpdateStatus();
    int levels = ReadSettingInt("UndoLevels", 10);
    // A negative setting counts as 0. With 0 the new record is deleted below at once, so the
    // caller must not use it after this call. The counts go on regardless: after 12 edits with 10
    // levels, ten undos leave 2, and the view still counts as modified.
    size_t keep = levels < 0 ? 0 : static_cast<size_t>(levels);
    while (undoList.entries() > keep) delete undoList.removeLast();
}

void QVConfig::TrimUndo()
{
    // Keeps the newer half, rounded down: of 7 records 3 stay, and a single one goes.
    size_t keep = undoList.entries() / 2;
    while (undoList.entries() > keep) delete undoList.removeLast();
}
