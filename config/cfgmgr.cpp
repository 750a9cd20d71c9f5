/*
 * Tracks the open configurations and the recent files in module-level lists. NewConfiguration and
 * OpenConfiguration create a configuration, run its opening step and append it to QVConfigList
 * only when that worked; the list owns it until CloseConfiguration or ConfigManagerExit deletes
 * it. An untitled view noted in g_pending gives way to the next file opened, provided it is still
 * untouched. ConfigManagerInit loads the history and ConfigManagerExit saves it; AddToFileHistory
 * changes only the list in memory.
 */
#include "config/cfgmgr.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"
#include "qv/qvini.h"
#include "platform/rwcoll.h"
#include <cstdio>
#include <list>

namespace {
RWTPtrSlist<QVConfig> QVConfigList;
std::list<CIString> FileHistoryList;
// Points at an entry of QVConfigList without owning it, so it must be cleared before that entry is
// deleted.
QVConfig* g_pending = nullptr;

// A new configuration once its opening step worked; deleted when it failed or threw.
QVConfig* Started(QVConfig* config, bool (QVConfig::*step)())
{
    if (!config) return nullptr;
    bool ok = false;
    try {
        ok = (config->*step)();
    } catch (...) {
        delete config;
        throw;
    }
    if (ok) return config;
    delete config;
    return nullptr;
}
// Rises with every name tried and is not reset: with Noname00.qvw and Noname01.qvw on disk, the
// first new view becomes Noname02.qvw and the counter stands at 3.
unsigned g_untitledCounter = 0;
const unsigned HistoryKeys = 9;

RWCString WithBackslash(const char* folder)
{
    RWCString f(folder ? folder : "");
    if (!f.isNull() && f(f.length() - 1) != '\\') f += "\\";
    return f;
}

// The drive type of the drive a path lies on; 1 (no root) when it names none.
UINT DriveTypeOf(const RWCString& path)
{
    // A network path such as \\server\views has no drive letter, so it ends here and counts as
    // neither fixed nor removable for the callers.
    if (path.length() < 2 || path(1) != ':') return DRIVE_NO_ROOT_DIR;
    char root[4] = {path(0), ':', '\\', 0};
    return ::GetDriveTypeA(root);
}

// The walks go over a copy; one closed by an earlier callback is skipped.
RWTPtrSlist<QVConfig> Snapshot() { return QVConfigList; }
bool Listed(QVConfig* c) { return QVConfigList.contains(c); }
} // namespace

// ---------------------------------------------------------------- start and end

void ConfigManagerInit()
{
    // LoadFileHistory only appends, so entries from an earlier start have to go first.
    FileHistoryList.clear();
    LoadFileHistory();
}

void ConfigManagerExit()
{
    SaveFileHistory();
    g_pending = nullptr;
    while (QVConfig* c = QVConfigList.removeFirst()) delete c;
}

// ---------------------------------------------------------------- configurations

QVConfig* NewConfiguration()
{
    char exe[MAX_PATH] = "";
    GetExeDirectory(exe, sizeof exe);
    RWCString fallback = WithBackslash(exe) + "views\\";
    char buffer[MAX_PATH] = "";
    ReadSettingText("LastViewDirectory", fallback.data(), buffer, sizeof buffer);
    RWCString folder = WithBackslash(buffer);
    // Untitled views go only to a fixed disk.
    if (DriveTypeOf(folder) != DRIVE_FIXED) folder = fallback;
    char name[MAX_PATH + 32];
    do {
        std::snprintf(name, sizeof name, "%sNoname%02u.qvw", folder.data(), g_untitledCounter++);
    } while (FileExists(name));
    QVConfig* config = Started(CreateConfiguration(name), &QVConfig::New);
    if (!config) return nullptr;
    QVConfigList.append(config);
    // Only the first untitled view is held as pending; later ones do not replace it.
    if (!g_pending) g_pending = config;
    return config;
}

QVConfig* OpenConfiguration(const char* fileName, bool force, bool noHistory)
{
    PRECONDITION(fileName != NULL);
    if (!fileName) return nullptr;
    if (!force)
        if (QVConfig* open = FindConfiguration(fileName)) {
            open->ShowWindow();
            return open;
        }
    // The configuration knows its file by the full path.
    char full[MAX_PATH * 2];
    // The call returns 0 on failure and the needed size when the buffer is too small; in both
    // cases the name is used as given.
    DWORD n = ::GetFullPathNameA(fileName, sizeof full, full, nullptr);
    QVConfig* config = Started(CreateConfiguration(n > 0 && n < sizeof full ? full : fileName), &QVConfig::Open);
    if (!config) return nullptr;
    QVConfigList.append(config);
    if (!noHistory) AddToFileHistory(fileName);
    // Runs only after the new file opened, so a failed open leaves the untitled view in place. The
    // pointer is dropped afterwards even when the view was edited and stays open.
    if (g_pending && g_pending->IsUntouched()) CloseConfiguration(g_pending);
    g_pending = nullptr;
    return config;
}

void CloseConfiguration(QVConfig* config)
{
    if (config && config == g_pending) g_pending = nullptr;
    // Removal comes before deletion and decides it: a pointer no longer in the list is ignored, so
    // closing twice does not delete twice.
    if (!config || !QVConfigList.remove(config)) return;
    delete config;
}

QVConfig* FindConfiguration(const char* fileName)
{
    if (!fileName) return nullptr;
    for (QVConfig* c : QVConfigList)
        if (IsSameFile(c->GetName().data(), fileName)) return c;
    return nullptr;
}

void ForEachConfiguration(ConfigFunc fn, void* argument)
{
    if (!fn) return;
    // Configurations that a callback opens are not in the copy and are not visited.
    for (QVConfig* c : Snapshot())
        if (Listed(c)) fn(c, argument);
}

void ForEachConfigWindow(ConfigWindowFunc fn, void* argument)
{
    if (!fn) return;
    for (QVConfig* c : Snapshot())
        if (Listed(c))
            if (QVMDIChildWindow* w = c->GetWindow()) fn(w, argument);
}

QVConfig* FindConfigurationIf(ConfigTest test, void* argument)
{
    if (!test) return nullptr;
    for (QVConfig* c : Snapshot())
        if (Listed(c) && test(c, argument)) return c;
    return nullptr;
}

QVMDIChildWindow* FindConfigWindowIf(ConfigWindowTest test, void* argument)
{
    if (!test) return nullptr;
    for (QVConfig* c : Snapshot())
        if (Listed(c))
            if (QVMDIChildWindow* w = c->GetWindow())
                if (test(w, argument)) return w;
    return nullptr;
}

void CloseAllConfigWindows(QVConfig* spare)
{
    for (QVConfig* c : Snapshot())
        if (c != spare && Listed(c)) c->CloseWindow();
}

void InvalidateAllChangeGroups()
{
    ForEachConfiguration([](QVConfig* c, void*) { c->InvalidateChangeGroup(); }, nullptr);
}

unsigned ConfigurationCount() { return static_cast<unsigned>(QVConfigList.entries()); }

QVConfig* PendingUntitledConfiguration() { return g_pending; }

// ---------------------------------------------------------------- recent files

RWCString FileHistoryKey(unsigned position)
{
    char key[32];
    // Positions count from 0 and keys from 1: position 0 gives LastFile1.
    std::snprintf(key, sizeof key, "LastFile%u", position + 1);
    return RWCString(key);
}

bool GetFileHistoryEntry(unsigned index, RWCString& text)
{
    unsigned i = 0;
    for (const CIString& entry : FileHistoryList)
        if (i++ == index) {
            text = entry;
            return true;
        }
    text = "";
    return false;
}

unsigned FileHistoryCount() { return static_cast<unsigned>(FileHistoryList.size()); }

void RecordFileHistory(const RWCString& fileName) { AddToFileHistory(fileName); }

void AddToFileHistory(const RWCString& fileName)
{
    CIString name(fileName);
    // Taking the name out before putting it in front keeps it listed once and moves a reopened
    // file to the top. The list has no limit here; SaveFileHistory stops after nine.
    FileHistoryList.remove(name);
    FileHistoryList.push_front(name);
}

void LoadFileHistory()
{
    for (unsigned p = 0; p < HistoryKeys; ++p) {
        char value[128] = "";
        ReadSettingText(FileHistoryKey(p).data(), "", value, sizeof value);
        CIString name(value);
        // An empty key does not end the loop, so later keys are still read.
        if (name.isNull()) continue;
        bool listed = false;
        for (const CIString& entry : FileHistoryList) listed = listed || entry == name;
        if (listed) continue;
        // A floppy is not asked whether the file is there.
        if (DriveTypeOf(name) == DRIVE_REMOVABLE) continue;
        if (!FileExists(name.data())) continue;
        // Appending keeps the saved order, newest first; AddToFileHistory would reverse it.
        FileHistoryList.push_back(name);
    }
}

void SaveFileHistory()
{
    unsigned p = 0;
    for (const CIString& entry : FileHistoryList) {
        if (p == HistoryKeys) break;
        WriteSettingString(FileHistoryKey(p++).data(), entry.data());
    }
    // With three entries, LastFile4 to LastFile9 are written with null.
    for (; p < HistoryKeys; ++p) WriteSettingString(FileHistoryKey(p).data(), nullptr);
}
