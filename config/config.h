// One open configuration: a view file's top view with its registration table
// (the configuration is one), id counters, compile options and undo list.
// This is the share the document layer relies on; the file, window, link and
// compile operations join it with their own modules.
#pragma once
#include "document/contable.h"
#include "link/qvexec.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"

class QVView;
class QVCompileOptions;
class UndoObjectBase;

class QVConfig : public QVRegTable, public QVExecuter {
public:
    explicit QVConfig(const char* name);
    ~QVConfig() override;

    bool Execute(QVUserCommand& command) override;

    virtual void DocumentChanged() {}

    // Id counters, one per registration kind; each holds the last id given.
    virtual void InitIdCounters();
    // The next id of the kind; 0 (and no change) outside 0..7.
    virtual long NextId(int kind);
    virtual void NumberUnassignedIds(QVRegTable* table);
    virtual void RenumberIds(QVRegTable* table);
    long IdCounter(int kind) const { return kind >= 0 && kind < RegKinds ? idCounters[kind] : 0; }

    // Starts an empty untitled view and attaches it.
    virtual bool New();
    // Takes the view (and options) read from a file and attaches it.
    void AdoptView(QVView* view, QVCompileOptions* options);
    virtual void AttachView();
    virtual void DetachView();

    // The newest record first; at most "UndoLevels" (default 10) kept.
    virtual void AddUndo(UndoObjectBase* undo);
    size_t UndoCount() const { return undoList.entries(); }
    UndoObjectBase* NewestUndo() const { return undoList.first(); }

    const RWCString& GetName() const { return name; }
    QVView* GetView() const { return view; }
    QVCompileOptions* GetCompileOptions() const { return compileOptions; }
    bool IsUntitled() const { return untitled != 0; }
    void SetUntitled() { untitled = 1; }
    bool IsModified() const { return modified != 0; }
    bool IsUntouched() const { return untitled && !modified; }

protected:
    RWCString name;
    int untitled;
    int viewAttached;
    int modified;
    int changed;
    QVView* view;
    QVCompileOptions* compileOptions;
    long idCounters[RegKinds];
    RWTPtrSlist<UndoObjectBase> undoList;
};
