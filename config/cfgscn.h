// The cinema personality's folders and names, and its settings archives: ZIP
// files of a configuration's preset files (<base>.??s and <base>.??p).
#pragma once
#include "platform/rwstring.h"

// Each folder ends in a backslash; all are built from the program file.
RWCString ScreenProgramDir();
RWCString ScreenSettingsDir();
RWCString ScreenSystemDir();
// The view file of the processor program of that name in the system folder.
RWCString ScreenConfigFileName(const char* name);
// The path with the extension ".def": a configuration's default archive.
RWCString ScreenDefaultSettingsName(const char* path);
// The name part of a path, without drive, folder or extension.
RWCString ScreenBaseName(const char* path);

// The processor's file that holds its current settings archive.
extern const char* const ScreenSettingsVersionName;

// Failures raise a text (QVxmsg); callers catch QVerror before it.
// Packs the configuration's preset files into the archive; the earlier
// archive is kept as ".old" while writing and put back when writing fails.
bool SaveScreenSettingsArchive(const char* configFile, const char* archive);
// Unpacks the archive's members of the configuration into its folder. Only
// bare names that match the configuration's preset patterns are taken; the
// preset files change only once every member is out, all together or none.
bool LoadScreenSettingsArchive(const char* configFile, const char* archive);
