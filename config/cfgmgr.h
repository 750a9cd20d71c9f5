// The configuration manager: the open configurations (each file opened at
// most once), the names of new untitled views and the recent-file list kept
// in the profile. Free functions over module-level lists.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

class QVConfig;
class QVMDIChildWindow;

typedef void (*ConfigFunc)(QVConfig* config, void* argument);
typedef bool (*ConfigTest)(QVConfig* config, void* argument);
typedef void (*ConfigWindowFunc)(QVMDIChildWindow* window, void* argument);
typedef bool (*ConfigWindowTest)(QVMDIChildWindow* window, void* argument);

void ConfigManagerInit();
void ConfigManagerExit();

QVConfig* NewConfiguration();
QVConfig* OpenConfiguration(const char* fileName, bool force = false, bool noHistory = false);
void CloseConfiguration(QVConfig* config);
QVConfig* FindConfiguration(const char* fileName);
void ForEachConfiguration(ConfigFunc fn, void* argument);
void ForEachConfigWindow(ConfigWindowFunc fn, void* argument);
QVConfig* FindConfigurationIf(ConfigTest test, void* argument);
QVMDIChildWindow* FindConfigWindowIf(ConfigWindowTest test, void* argument);
void CloseAllConfigWindows(QVConfig* spare);
void InvalidateAllChangeGroups();
unsigned ConfigurationCount();

bool GetFileHistoryEntry(unsigned index, RWCString& text);
void RecordFileHistory(const RWCString& fileName);
void LoadFileHistory();
void SaveFileHistory();
void AddToFileHistory(const RWCString& fileName);
RWCString FileHistoryKey(unsigned position);
unsigned FileHistoryCount();

// The pending untitled configuration (tests read it).
QVConfig* PendingUntitledConfiguration();
