// Program-wide state and helpers: personality, folders, settings of the
// program's own profile section, the AutoLoad list, the single-instance guard,
// paths and directory iteration, highlight drawing.
#pragma once
#include "platform/rwstring.h"
#include "qv/strtools.h"
#include <windows.h>

class QVFrameWindow;

// The main frame window; set and cleared by the frame itself.
extern QVFrameWindow* MainFrameWindow;
HWND GetMainWindowHandle();

// Paths and files (FileExists and the other file-name tools are those of
// qv/strtools.h).
RWCString AddTrailingBackslash(const RWCString& path);
void SplitPath(const RWCString& path, RWCString& drive, RWCString& dir, RWCString& name, RWCString& ext);
// The joined path, cut to at most MergedPathMax characters.
constexpr size_t MergedPathMax = 260;
RWCString MergePath(const RWCString& drive, const RWCString& dir, const RWCString& name, const RWCString& ext);
bool MakeUniqueFileName(RWCString& path);

class QVfsIterator {
public:
    QVfsIterator(const RWCString& directory, const RWCString& pattern);
    virtual bool Accept() { return true; }
    virtual ~QVfsIterator();
    bool Next();
    RWCString Name() const { return RWCString(find.cFileName); }
    RWCString Path() const { return directory + find.cFileName; }
    const WIN32_FIND_DATAA& Data() const { return find; }
protected:
    WIN32_FIND_DATAA find;
    RWCString directory;
    RWCString pattern;
    BYTE started;
    BYTE finished;
    HANDLE handle;
};

// Highlight drawing.
COLORREF GetHighlightColor();
void SetHighlightColor(COLORREF colour);
void DrawHighlightRect(HDC dc, const RECT& rect);
void DrawStippleRect(HDC dc, const RECT& rect, COLORREF colour);
void DrawHatchRect(HDC dc, const RECT& rect, COLORREF colour, int hatchStyle);

// Personality: 0 the design program, 1 the cinema processor, 2 the frame processor.
int GetDevelopScreenfolkvale();
int GetDevelopVextal();
int GetPersonality();
int IsCinemaPersonality();
const char* PersonalityName();
RWCString PersonalityNameString();
const char* ReleaseName();
const char* AboutNoticeText();
const char* RightsText();
RWCString BuildDateText();
RWCString GetLogoFileName();

// Data folders, each ending in a backslash.
RWCString GetDevicePath();
int GetBitmapPath(char* buffer, int size);
int GetViewPath(char* buffer, int size);

// Settings of section "Tolmir".
bool ReadSettingBool(const char* key, bool def);
void WriteSettingBool(const char* key, bool value);
int ReadSettingInt(const char* key, int def);
void WriteSettingInt(const char* key, int value);
int ReadSettingText(const char* key, const char* def, char* buffer, int size);
RWCString ReadSettingString(const char* key, const char* def);
void WriteSettingString(const char* key, const char* value);
bool ReadSettingWindowRect(const char* key, int& x, int& y, int& w, int& h);
void WriteSettingWindowRect(const char* key, int x, int y, int w, int h);
// Any creation-attribute record with X, Y, W, H.
template <class Attr> bool ReadSettingWindowRect(const char* key, Attr& a)
    { return ReadSettingWindowRect(key, a.X, a.Y, a.W, a.H); }
template <class Attr> void WriteSettingWindowRect(const char* key, const Attr& a)
    { WriteSettingWindowRect(key, a.X, a.Y, a.W, a.H); }
COLORREF ReadSettingColor(const char* key, COLORREF def);
void WriteSettingColor(const char* key, COLORREF colour);

// Views to reopen at the next start.
void ClearAutoLoadList();
void AddAutoLoadFile(const char* fileName);

// Start and end hooks of the view-object modules.
void InitObjectModules();
void ExitObjectModules();

class InstanceManager {
public:
    InstanceManager();
    ~InstanceManager();
    bool IsFirstInstance() const { return first != 0; }
    InstanceManager(const InstanceManager&) = delete;
    InstanceManager& operator=(const InstanceManager&) = delete;
private:
    HANDLE mutex;
    BYTE first;
};

// Clears the cached personality, develop switches and folders (tests only).
void ResetProgramGlobals();
