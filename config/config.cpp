#include "config/config.h"
#include "config/cfgdpu.h"
#include "config/cfgmgr.h"
#include "config/cfgopts.h"
#include "config/cfgwin.h"
#include "document/qvwfile.h"
#include "document/undo.h"
#include "document/view.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "platform/rwregexp.h"
#include <memory>
#include <vector>

namespace {
QVConfig* g_current = nullptr;

// The status fields a configuration owns while it is current.
const int OwnedFields[] = {6, 14, 0};
const int StatusMask = 5;

// The engine operations have no link to go through yet.
[[noreturn]] void NoEngine() { QVTHROW(QVerror(19)); }

bool IsPresetExtension(const RWCString& ext)
{
    static const RWCRegexp preset("^\\.[0-9][0-9][pPsS]");
    return ext.index(preset) == 0 || ext.compareTo(".scd", RWCString::ignoreCase) == 0;
}
} // namespace

QVConfig* GetCurrentConfiguration() { return g_current; }

QVConfig* CreateConfiguration(const char* name)
{
    switch (GetPersonality()) {
    case 0: return new QVConfigTS(name);
    // The processors' configurations come with their own modules.
    default: return nullptr;
    }
}

QVConfig::QVConfig(const char* n)
    : name(n ? n : ""), untitled(1), viewAttached(0), modified(0), changed(0), view(nullptr), window(nullptr),
      compileOptions(nullptr), compiling(0), pollAction(nullptr), pollGuard(0), stateA(ConfigNotCompiled),
      stateB(ConfigNotCompiled), linkA(nullptr), linkB(nullptr), changeGroupA(0), changeGroupB(0),
      hardwareFailure(0), activeLink(0)
{
    for (long& c : idCounters) c = 1;
    // The program's links are taken here once they exist; until then none.
    pollAction = AddTimerAction(&QVConfig::PollTimerProc, this, 0, ReadSettingInt("ConfigPollTime", 100));
}

QVConfig::~QVConfig()
{
    QVcursorWait wait;
    RemoveTimerAction(pollAction);
    pollAction = nullptr;
    bool quiet = IsUntouched();
    if (!quiet) SetStatusText(1, "Closing Configuration...", SB_IMAGE_BUSY);
    ResetEngineState();
    DeleteWindow();
    DetachView();
    delete view;
    view = nullptr;
    delete compileOptions;
    compileOptions = nullptr;
    undoList.clearAndDestroy();
    idsToAdd.clear();
    idsToRemove.clear();
    if (!quiet) SetStatusText(1, "Closed Configuration", SB_IMAGE_NONE);
    if (g_current == this) g_current = nullptr;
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
    try {
        if (argument) static_cast<QVConfig*>(argument)->Poll();
    } catch (...) {
        // The poll never ends its registration.
    }
    return TRUE;
}

// Commands belong to the command module.
bool QVConfig::Execute(QVUserCommand&) { return false; }
bool QVConfig::Query(QVUserCommand&, QVApprover&) { return false; }

// ---------------------------------------------------------------- ids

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

// The whole numbering of objects that enter from outside: missing ids first,
// then every id afresh.
void QVConfig::AssignIds(QVRegTable* table)
{
    NumberUnassignedIds(table);
    RenumberIds(table);
}

// ---------------------------------------------------------------- links

void QVConfig::LinkDropped(DpuLink* link)
{
    if (!link || (link != linkA && link != linkB)) return;
    bool isA = link == linkA;
    DestroyChangeGroup(link, isA ? changeGroupA : changeGroupB);
    int& state = isA ? stateA : stateB;
    state = (state == ConfigActivated || state == ConfigWaiting) ? ConfigWaiting : ConfigNotCompiled;
    activeLink = 0;
    UpdateStatus();
}

// No change group is made before change groups arrive: only the handle goes.
void QVConfig::DestroyChangeGroup(DpuLink*, unsigned long& group) { group = 0; }

void QVConfig::ResetEngineState()
{
    DestroyChangeGroup(linkA, changeGroupA);
    DestroyChangeGroup(linkB, changeGroupB);
    stateA = stateB = ConfigNotCompiled;
    activeLink = 0;
    hardwareFailure = 0;
}

void QVConfig::CreateChangeGroup(DpuLink*, unsigned long&) { NoEngine(); }
void QVConfig::AddToChangeGroup(unsigned long) {}
void QVConfig::RemoveFromChangeGroup(unsigned long) {}
void QVConfig::WaitForEngine() { NoEngine(); }
void QVConfig::ReadValues() { NoEngine(); }
void QVConfig::PrepareCompile() { NoEngine(); }
void QVConfig::RefreshEngine() { NoEngine(); }
void QVConfig::LockEngine() { NoEngine(); }
void QVConfig::UnlockEngine() { NoEngine(); }
void QVConfig::ClearEngine() { NoEngine(); }
void QVConfig::SetCompileOptions() { NoEngine(); }
void QVConfig::CreateDevices() { NoEngine(); }
void QVConfig::CreateSubPresetGroups() { NoEngine(); }
void QVConfig::CompileEngine() { NoEngine(); }
void QVConfig::LoadPreset() { NoEngine(); }
void QVConfig::SetValues() { NoEngine(); }
void QVConfig::RestoreValues() { NoEngine(); }
void QVConfig::StartEngine() { NoEngine(); }
void QVConfig::BuildChangeGroup() { NoEngine(); }
void QVConfig::CheckAllMute() { NoEngine(); }
bool QVConfig::Compile() { NoEngine(); }
bool QVConfig::CompileWithStatusBox() { NoEngine(); }
void QVConfig::ShowCompileResults() {}
bool QVConfig::Activate() { NoEngine(); }
void QVConfig::Deactivate() {}
void QVConfig::BreakLock() {}

// Nothing to poll before change groups exist.
void QVConfig::Poll() {}
void QVConfig::FlushChangeGroupEdits() {}
void QVConfig::CheckWaitingLinks() {}
void QVConfig::ChooseActiveLink() {}
void QVConfig::Update() {}
void QVConfig::CheckHardwareFailure() {}
void QVConfig::SetValue(unsigned long, short) {}
void QVConfig::SetString(unsigned long, const char*) {}
void QVConfig::ValueRead(unsigned long, short, const char*) {}
void QVConfig::InvalidateChangeGroup() {}
void QVConfig::WatchId(unsigned long) {}
void QVConfig::UnwatchId(unsigned long) {}

static bool Ready(DpuLink* link, int state) { return link && (state == ConfigCompiled || state == ConfigActivated); }

// With no choice made, link A while it is ready, else link B when that is.
static bool ActiveIsB(int choice, DpuLink* a, int stateA, DpuLink* b, int stateB)
{
    return choice == 2 || (choice == 0 && !Ready(a, stateA) && Ready(b, stateB));
}

bool QVConfig::GetActiveLink(DpuLink*& link, unsigned long& group, int& state)
{
    bool b = ActiveIsB(activeLink, linkA, stateA, linkB, stateB);
    link = b ? linkB : linkA;
    group = b ? changeGroupB : changeGroupA;
    state = b ? stateB : stateA;
    return Ready(link, state);
}

bool QVConfig::GetOtherLink(DpuLink*& link, unsigned long& group, int& state)
{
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

// The links' own names join with the link objects.
RWCString QVConfig::LinkLocationName(DpuLink*) const { return RWCString(); }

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
        delete options;
        return false;
    }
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
    for (int f : OwnedFields) SetStatusFieldOwner(f, this);
    UpdateStatus();
}

bool QVConfig::IsCurrent() const { return g_current == this; }

void QVConfig::UpdateStatus()
{
    if (GetStatusFieldOwner(6) != static_cast<const void*>(this)) return;
    DpuLink* active = nullptr;
    DpuLink* other = nullptr;
    unsigned long group = 0, otherGroup = 0;
    int state = 0, otherState = 0;
    GetActiveLink(active, group, state);
    GetOtherLink(other, otherGroup, otherState);
    RWCString activeName = LinkLocationName(active), otherName = LinkLocationName(other);
    RWCString text = LinkStatusText(activeName.data(), state, other && active ? otherName.data() : nullptr, otherState);
    int image = state == ConfigNotCompiled ? 4 : (state == ConfigCompiled ? 5 : 0);
    SetStatusText(6, text.data(), image);
    const char* mark = IsChanged() ? "Changed" : (IsModified() ? "Modified" : "");
    SetStatusText(14, mark, *mark ? 8 : 0);
    SetStatus(0, nullptr, SB_IMAGE_NONE, StatusMask, 0);
}

void QVConfig::ShowWindow()
{
    QVFrameWindow* FrameWindow = MainFrameWindow;
    PRECONDITION(FrameWindow != NULL);
    if (!FrameWindow) return;
    if (window) {
        ConfigWindowToTop(window);
        return;
    }
    window = CreateConfigWindow(view, this);
}

void QVConfig::CloseWindow()
{
    if (window) ConfigWindowClose(window);
}

void QVConfig::DeleteWindow()
{
    if (!window) return;
    QVMDIChildWindow* w = window;
    window = nullptr;
    DeleteConfigWindow(w);
}

void QVConfig::WindowDestroyed(QVMDIChildWindow* w)
{
    if (!w || w != window) return;
    window = nullptr;
    // Deletes this configuration.
    CloseConfiguration(this);
}

// ---------------------------------------------------------------- saving

bool QVConfig::Save()
{
    PRECONDITION(view != NULL);
    if (!view) return false;
    if (!SaveViewFile(name.data(), view, compileOptions)) return false;
    untitled = 0;
    modified = 0;
    undoList.clearAndDestroy();
    UpdateStatus();
    return true;
}

bool QVConfig::SaveAs(const char* newName)
{
    PRECONDITION(newName != NULL);
    if (!newName) return false;
    QVcursorWait wait;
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
    if (!ReadSettingBool("EnablePresetCopyOnSaveAs", true) || oldName.compareTo(name, RWCString::ignoreCase) == 0)
        return true;
    // Another spelling of the same file has the same presets.
    if (IsSameFile(oldName.data(), name.data())) return true;
    CopyPresetFiles(oldName, name, wasUntitled);
    if (IsCompiled()) {
        HWND owner = ConfigWindowHandle(window);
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
        RWCString target = MergePath(newDrive, newDir, newBase, ext);
        // A preset file is never copied onto itself, nor deleted as moved.
        if (IsSameFile(source.data(), target.data())) continue;
        if (!::CopyFileA(source.data(), target.data(), FALSE)) {
            failed = true;
            continue;
        }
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
    int answer = 1;
    if (IsModified()) {
        if (window) ConfigWindowFocus(window);
        RWCString text = name;
        text += IsUntitled() ? " has not been saved. Save before closing?" : " has changed. Save changes before closing?";
        int reply = ShowMessageBox(ConfigWindowHandle(window), text.data(), "Save View", MB_ICONQUESTION | MB_YESNOCANCEL);
        if (reply == IDYES) {
            if (!FileMenuSave(this)) return 0;
        } else if (reply == IDNO) {
            answer = 2;
        } else {
            // Cancel, or a box that could not ask: nothing is lost by staying.
            return 0;
        }
    }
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
    text += undoList.first()->GetDescription();
    text += " \tCtrl+Z";
}

void QVConfig::Undo()
{
    if (undoList.isEmpty()) return;
    QVcursorWait wait;
    std::unique_ptr<UndoObjectBase> record(undoList.removeFirst());
    RWCString text = "Undoing ";
    text += record->GetDescription();
    text += "...";
    SetStatusText(1, text.data(), SB_IMAGE_BUSY);
    record->Undo();
    record.reset();
    --modified;
    --changed;
    SetStatusText(1, "Undone", SB_IMAGE_NONE);
    UpdateStatus();
}

void QVConfig::AddUndo(UndoObjectBase* undo)
{
    if (!undo) return;
    undoList.prepend(undo);
    ++modified;
    ++changed;
    UpdateStatus();
    int levels = ReadSettingInt("UndoLevels", 10);
    size_t keep = levels < 0 ? 0 : static_cast<size_t>(levels);
    while (undoList.entries() > keep) delete undoList.removeLast();
}

void QVConfig::TrimUndo()
{
    size_t keep = undoList.entries() / 2;
    while (undoList.entries() > keep) delete undoList.removeLast();
}
