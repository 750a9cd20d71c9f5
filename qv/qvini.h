// The program's profile file qv.ini: where it lies and the primitive reads and
// writes every setting is built on.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

extern const char* const QVIniFileName; // "qv.ini"

struct IniLocation {
    RWCString fileName;
    RWCString directory; // empty: the bare name, resolved in the Windows folder
};

int GetExeDirectory(char* buffer, int size);
bool IsRootedPath(const char* path);

RWCString GetIniPath(const char* fileName);
bool CheckIniWritable(const char* path);

int IniGetString(const char* section, const char* key, const char* def, char* buffer, int size);
int IniGetInt(const char* section, const char* key, int def);
BOOL IniWriteString(const char* section, const char* key, const char* value);
BOOL IniGetBool(const char* section, const char* key, BOOL def);
BOOL ParseBool(const char* text, BOOL def);
int IniGetDirectory(const char* key, const char* def, char* buffer, int size);
RWCString IniGetStringValue(const char* section, const char* key, const char* def);
int DpuIniGetInt(const char* section, const char* key, int def);
