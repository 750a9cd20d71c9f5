#include "config/config.h"
#include "config/cfgopts.h"
#include "document/undo.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"

QVConfig::QVConfig(const char* n)
    : name(n), untitled(1), viewAttached(0), modified(0), changed(0), view(nullptr), compileOptions(nullptr)
{
    for (long& c : idCounters) c = 1;
}

QVConfig::~QVConfig()
{
    DetachView();
    delete view;
    view = nullptr;
    delete compileOptions;
    compileOptions = nullptr;
    undoList.clearAndDestroy();
}

bool QVConfig::Execute(QVUserCommand&) { return false; }

void QVConfig::InitIdCounters()
{
    for (int k = 0; k < RegKinds; ++k) {
        long highest = HighestId(k);
        idCounters[k] = highest > 1 ? highest : 1;
    }
}

long QVConfig::NextId(int kind)
{
    if (kind < 0 || kind >= RegKinds) return 0;
    return ++idCounters[kind];
}

void QVConfig::NumberUnassignedIds(QVRegTable* table)
{
    PRECONDITION(table != NULL);
    if (!table) return;
    for (int k = 0; k < RegKinds; ++k) idCounters[k] = table->NumberUnassigned(k, idCounters[k]);
}

void QVConfig::RenumberIds(QVRegTable* table)
{
    PRECONDITION(table != NULL);
    if (!table) return;
    for (int k = 0; k < RegKinds; ++k) idCounters[k] = table->Renumber(k, idCounters[k]);
}

bool QVConfig::New()
{
    PRECONDITION(view == NULL);
    if (view) return false;
    view = new QVView;
    untitled = 1;
    view->SetName(name.data());
    AttachView();
    return true;
}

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
    if (!view || viewAttached) return;
    RegisterInfo record = {this, nullptr, nullptr, 0, 0, 0};
    view->Attach(&record);
    viewAttached = 1;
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

void QVConfig::AddUndo(UndoObjectBase* undo)
{
    if (!undo) return;
    undoList.prepend(undo);
    ++modified;
    ++changed;
    int levels = ReadSettingInt("UndoLevels", 10);
    size_t keep = levels < 0 ? 0 : static_cast<size_t>(levels);
    while (undoList.entries() > keep) delete undoList.removeLast();
}
