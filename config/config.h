// One open configuration: a view file's top view with its window, file name,
// undo list, compile options, the registration table of its ids (the
// configuration is one), its id counters, its state in links A and B, the
// control ids its objects show, a change group per link that polls them and
// the lines of its last compile.
#pragma once
#include "document/contable.h"
#include "link/qvexec.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include "qv/winfuncs.h"
#include <windows.h>
#include <cstdint>
#include <vector>

class QVView;
class QVCompileOptions;
class QVMDIChildWindow;
class UndoObjectBase;
class DpuLink;
class CompileInfo;
struct CompileResultItem;
struct TimerAction;

// One watched control id and the number of its watches.
struct ControlIdItem {
    ControlIdItem(unsigned long id, unsigned long count) : id(id), count(count) {}
    unsigned long id;
    unsigned long count;
};
typedef RWTPtrSlist<ControlIdItem> ControlIdList;

// The A/B selector and all-mute parameters of the engine.
enum : unsigned long { AllMuteParameter = 0x81000201, SelectorParameter = 0x81000301 };

// A configuration's state in one link.
enum { ConfigNotCompiled = 0, ConfigCompiled = 1, ConfigActivated = 2, ConfigWaiting = 3 };

class QVConfig : public QVRegTable, public QVExecuter {
public:
    explicit QVConfig(const char* name);
    ~QVConfig() override;

    virtual void DocumentChanged() {}
    // Id counters, one per registration kind; each holds the last id given.
    virtual void InitIdCounters();
    virtual void UpdateTitle();

    // Link states and change groups.
    virtual void LinkDropped(DpuLink* link);
    virtual void DestroyChangeGroup(DpuLink* link);
    virtual void ResetEngineState();
    // Raise QVerror on failure (38 when the reporter cancels).
    virtual void CreateChangeGroup(DpuLink* link, unsigned long& group, CompileInfo* reporter);
    virtual void AddToChangeGroup(DpuLink* link, unsigned long group, const ControlIdList& list, CompileInfo* reporter);
    virtual void RemoveFromChangeGroup(DpuLink* link, unsigned long group, const ControlIdList& list,
                                       CompileInfo* reporter);

    // Compile steps; each raises QVerror on failure (38 when the reporter
    // cancels).
    virtual void WaitForEngine(CompileInfo& reporter, bool allowAbort);
    virtual void ReadValues(CompileInfo& reporter);
    virtual void PrepareCompile(CompileInfo& reporter);
    virtual void RefreshEngine(CompileInfo& reporter);
    virtual void LockEngine(CompileInfo& reporter);
    virtual void UnlockEngine(CompileInfo& reporter);
    virtual void ClearEngine(CompileInfo& reporter);
    virtual void SetCompileOptions(CompileInfo& reporter);
    virtual void CreateDevices(CompileInfo& reporter);
    virtual void CreateSubPresetGroups(CompileInfo& reporter);
    virtual void CompileEngine(CompileInfo& reporter);
    virtual void LoadPreset(CompileInfo& reporter);
    virtual void SetValues(CompileInfo& reporter);
    virtual void RestoreValues(CompileInfo& reporter);
    virtual void StartEngine(CompileInfo& reporter);
    virtual void BuildChangeGroup(CompileInfo& reporter);
    virtual void CheckAllMute(CompileInfo& reporter);
    // True when state A is "Compiled" at the end.
    virtual bool Compile(CompileInfo& reporter);

    // Polling.
    virtual void Poll();
    virtual void FlushChangeGroupEdits();
    virtual void CheckWaitingLinks();
    virtual void ChooseActiveLink();
    virtual void Update();
    virtual void CheckHardwareFailure();
    // The link the configuration follows, its change group and its state;
    // true when that link is ready (it exists, compiled or activated).
    virtual bool GetActiveLink(DpuLink*& link, unsigned long& group, int& state);
    virtual bool GetActiveChangeGroup(DpuLink*& link, unsigned long& group);
    virtual bool IsActiveLinkReady(DpuLink*& link);
    virtual bool GetOtherLink(DpuLink*& link, unsigned long& group, int& state);
    virtual bool GetOtherChangeGroup(DpuLink*& link, unsigned long& group);
    virtual bool IsOtherLinkReady(DpuLink*& link);

    // Life cycle.
    virtual bool Open();
    virtual bool New();
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
    virtual bool IsSame(const QVConfig* other) const { return this == other; }
    virtual void AttachView();
    virtual void DetachView();
    virtual bool IsUntitled() const { return untitled != 0; }
    virtual void SetUntitled() { untitled = 1; }
    virtual bool IsModified() const { return modified != 0; }
    virtual bool IsChanged() const { return IsCompiled() && changed != 0; }
    // A fresh new view nobody has touched.
    virtual bool IsUntouched() const { return untitled && !modified; }
    virtual bool HasChangeGroup() const { return changeGroupA != 0 || changeGroupB != 0; }
    virtual bool IsCompiled() const { return stateA == ConfigCompiled; }
    virtual bool Save();
    virtual bool SaveAs(const char* newName);
    virtual void UpdateStatus();
    // 0 do not close, 1 close, 2 close and discard the changes.
    virtual int CanClose();
    virtual const RWCString& GetName() const { return name; }
    virtual void MakeCurrent();
    virtual bool IsCurrent() const;
    virtual void ShowWindow();
    virtual void CloseWindow();
    virtual void DeleteWindow();
    virtual void WindowDestroyed(QVMDIChildWindow* window);
    virtual QVMDIChildWindow* GetWindow() const { return window; }
    virtual QVView* GetView() const { return view; }
    virtual DpuLink* GetLink() const { return linkA; }

    // Undo list, newest record first; at most "UndoLevels" (default 10).
    virtual bool CanUndo() const { return !undoList.isEmpty(); }
    virtual void GetUndoMenuText(RWCString& text) const;
    virtual void Undo();
    virtual void AddUndo(UndoObjectBase* undo);
    virtual void TrimUndo();

    // Id numbering over the eight counters.
    virtual void AssignIds(QVRegTable* table);
    virtual void NumberUnassignedIds(QVRegTable* table);
    virtual void RenumberIds(QVRegTable* table);
    // The next id of the kind; 0 (and no change) outside 0..7.
    virtual long NextId(int kind);
    // QVerror 268, changing nothing, when numbering the table (and, with
    // renumber, renumbering it) would carry algorithm ids past 0x3FFF.
    void CheckIdRoom(QVRegTable* table, bool renumber) const;

    // Values.
    virtual void SetValue(unsigned long controlId, short value);
    virtual void SetString(unsigned long controlId, const char* text);
    virtual void ValueRead(unsigned long controlId, short value, const char* text);
    virtual void InvalidateChangeGroup();
    virtual void WatchId(unsigned long controlId);
    virtual void UnwatchId(unsigned long controlId);

    // Following, or waiting to follow, what an engine runs under this name.
    virtual bool IsActivated() const
    {
        return stateA == ConfigActivated || stateA == ConfigWaiting || stateB == ConfigActivated ||
               stateB == ConfigWaiting;
    }
    virtual void Deactivate();
    virtual void Activate();

    virtual bool CompileWithStatusBox();
    virtual bool HasCompileResults() const { return !compileResults.isEmpty(); }
    virtual void ShowCompileResults();
    virtual bool CanEditCompileOptions() const;
    virtual bool EditCompileOptions();
    virtual void Focus() {}
    virtual void BreakLock();

    // Beside the slots: reading what the slots keep.
    void AdoptView(QVView* view, QVCompileOptions* options);
    long IdCounter(int kind) const { return kind >= 0 && kind < RegKinds ? idCounters[kind] : 0; }
    size_t UndoCount() const { return undoList.entries(); }
    UndoObjectBase* NewestUndo() const { return undoList.first(); }
    QVCompileOptions* GetCompileOptions() const { return compileOptions; }
    int ModifiedCount() const { return modified; }
    int ChangedCount() const { return changed; }
    int LinkState(int which) const { return which == 0 ? stateA : stateB; }
    DpuLink* LinkOf(int which) const { return which == 0 ? linkA : linkB; }
    unsigned long ChangeGroup(int which) const { return which == 0 ? changeGroupA : changeGroupB; }
    int ActiveLinkChoice() const { return activeLink; }
    bool HasHardwareFailure() const { return hardwareFailure != 0; }
    bool IsCompiling() const { return compiling != 0; }
    const RWTPtrSlist<CompileResultItem>& CompileResults() const { return compileResults; }
    TimerAction* PollAction() const { return pollAction; }
    // The watched item of an id as the set keeps it (reduced); none when unwatched.
    const ControlIdItem* FindWatched(unsigned long controlId) const;
    size_t WatchedCount() const;
    size_t PendingAdds() const { return idsToAdd.entries(); }
    size_t PendingRemoves() const { return idsToRemove.entries(); }

    // Field 6: the state word of the active link, or both links by name.
    static RWCString LinkStatusText(const char* activeName, int activeState, const char* otherName, int otherState);
    static const char* StateWord(int state);

    static BOOL PollTimerProc(void* argument);

protected:
    // The location name of a link as the status bar shows it.
    virtual RWCString LinkLocationName(DpuLink* link) const;
    // Copies (or, from an untitled view, moves) the preset files.
    void CopyPresetFiles(const RWCString& oldName, const RWCString& newName, bool wasUntitled);
    void SetStatusText(int field, const char* text, int image);
    void SendIds(bool add, DpuLink* link, unsigned long group, const ControlIdList& list, CompileInfo* reporter);
    // The set's item of an id, already reduced; none when unwatched.
    ControlIdItem* FindItem(unsigned long id) const;
    std::vector<ControlIdItem*>& BucketOf(unsigned long id) { return controlIds[id % ControlIdBuckets]; }
    void SetValueOrString(unsigned long controlId, short value, const char* text);
    // One engine algorithm of an algorithm object: the set-wide one, or the
    // one of a channel with every input traced to its source.
    void CreateSetAlgorithm(CompileInfo& reporter, QVObject* object);
    void CreateAlgorithm(CompileInfo& reporter, QVObject* object, int channel);
    void CheckCancel(CompileInfo& reporter);
    void KeepCompileResults(CompileInfo& reporter);
    static void EchoCallback(uint32_t id, int16_t value, const char* text, void* user);

    RWCString name;
    int untitled;
    int viewAttached;
    int modified;
    int changed;
    QVView* view;
    QVMDIChildWindow* window;
    QVCompileOptions* compileOptions;
    long idCounters[RegKinds];
    RWTPtrSlist<UndoObjectBase> undoList;
    int compiling;
    TimerAction* pollAction;
    int pollGuard;
    int stateA, stateB;
    DpuLink* linkA;
    DpuLink* linkB;
    unsigned long changeGroupA, changeGroupB;
    int hardwareFailure;
    int activeLink; // 0 none chosen, 1 link A, 2 link B
    RWTPtrSlist<CompileResultItem> compileResults;
    // Watched since the last flush: items of the set, not owned.
    ControlIdList idsToAdd;
    // No longer watched, waiting for the flush: owned.
    ControlIdList idsToRemove;
    enum { ControlIdBuckets = 64 };
    std::vector<ControlIdItem*> controlIds[ControlIdBuckets];
};

// "UseAlgIdInChangeGroup" is read at the first watch of a run and kept; this
// starts a new run.
void ResetConfigRunSettings();

// The configuration whose window is active; none at start.
QVConfig* GetCurrentConfiguration();

// A new configuration of the personality's class; none for a personality
// whose configuration is not available. It only constructs.
QVConfig* CreateConfiguration(const char* name);

// QvdpuConfigNameSet: tells the link's engine the configuration's new name.
bool QvdpuConfigNameSet(DpuLink* link, const char* name);
