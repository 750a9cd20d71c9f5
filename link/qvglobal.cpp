/*
 * Gathers program-wide helpers: settings in one ini section, the program's personality, path
 * handling, file search, rectangle drawing and the check for a first instance. The typed settings
 * functions convert to and from ini text, and most of them accept a null key and then do nothing
 * or return a fallback. Personality, develop switches and two directories are read on first use
 * and kept in globals, so later changes to the settings go unnoticed until ResetProgramGlobals
 * clears them. The drawing functions put back the state of the context they change.
 */
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

QVFrameWindow* MainFrameWindow = nullptr;

namespace {
const char* const Section = "Tolmir";

// In these three, -1 means not determined yet; GetPersonality also returns it when nothing
// matches.
int g_personality = -1;
int g_developScreenfolkvale = -1;
int g_developVextal = -1;
char g_bitmapPath[260];
bool g_bitmapPathRead = false;
char g_viewPath[260];
bool g_viewPathRead = false;
int g_autoLoadCounter = 0;
// Red sits in the low byte, so this is full red; the 2 in the high byte is the platform's mark for
// a palette-relative colour.
COLORREF g_highlight = 0x020000FF;

int CopyOut(const char* from, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Cuts text that does not fit and returns the length actually stored: "C:\Bmps" into 4 bytes
    // leaves "C:\" and returns 3.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", from);
    return static_cast<int>(std::strlen(buffer));
}

// Saves and restores a context's pen, brush and drawing mode.
struct DCState {
    HDC dc; HGDIOBJ pen, brush; int rop;
    explicit DCState(HDC d) : dc(d), pen(::GetCurrentObject(d, OBJ_PEN)),
        brush(::GetCurrentObject(d, OBJ_BRUSH)), rop(::GetROP2(d)) {}
    ~DCState() { ::SelectObject(dc, pen); ::SelectObject(dc, brush); ::SetROP2(dc, rop); }
};
} // namespace

HWND GetMainWindowHandle()
{
    // Before there is a main frame, the splash window's handle stands in.
    if (MainFrameWindow) return GetFrameWindowHandle(MainFrameWindow);
    return GetSplashWindowHandle();
}

RWCString AddTrailingBackslash(const RWCString& path)
{
    // An empty path stays empty; a backslash added to it would turn it into the root directory.
    if (path.isNull() || path[path.length() - 1] == '\\') return path;
    return path + "\\";
}

void SplitPath(const RWCString& path, RWCString& drive, RWCString& dir, RWCString& name, RWCString& ext)
{
    // The system's rules, without its fixed-size part buffers: a part of
    // any length comes back whole.
    const char* s = path.data() ? path.data() : "";
    // "C:\a.b\show.v2.qv" splits into "C:", "\a.b\", "show.v2" and ".qv". The search for the dot
    // starts after the last separator, so dots in directories do not count, and the last dot wins.
    // Joining the four parts gives the path again.
    size_t length = std::strlen(s), at = 0;
    if (length >= 2 && s[1] == ':') at = 2;
    drive = RWCString(s, at);
    size_t nameAt = at;
    for (size_t i = at; i < length; ++i)
        if (s[i] == '\\' || s[i] == '/') nameAt = i + 1;
    dir = RWCString(s + at, nameAt - at);
    size_t dot = length;
    for (size_t i = nameAt; i < length; ++i)
        if (s[i] == '.') dot = i;
    name = RWCString(s + nameAt, dot - nameAt);
    ext = RWCString(s + dot, length - dot);
}

RWCString MergePath(const RWCString& drive, const RWCString& dir, const RWCString& name, const RWCString& ext)
{
    // Joined without a fixed buffer, then cut, so long parts cannot overrun.
    return JoinPathParts(drive.data(), dir.data(), name.data(), ext.data())(0, MergedPathMax);
}

bool MakeUniqueFileName(RWCString& path)
{
    RWCString drive, dir, name, ext;
    SplitPath(path, drive, dir, name, ext);
    // The number is always added to the original name, so a taken "a.qv" leads to "a 1.qv" and
    // then "a 2.qv", not "a 1 2.qv". No file is created, so the name is free only as of the check.
    for (int n = 1; FileExists(path); ++n) {
        char num[16];
        std::snprintf(num, sizeof num, " %d", n);
        path = drive + dir + name + num + ext;
    }
    return true;
}

QVfsIterator::QVfsIterator(const RWCString& dir, const RWCString& pat)
    : directory(AddTrailingBackslash(dir)), pattern(pat), started(0), finished(0), handle(nullptr)
{
    std::memset(&find, 0, sizeof find);
}

QVfsIterator::~QVfsIterator()
{
    if (handle) ::FindClose(handle);
}

bool QVfsIterator::Next()
{
    while (!finished) {
        // The first call opens the search and later calls advance it. Entries that Accept turns
        // down are skipped, and once finished is set, further calls return false without asking
        // the system.
        if (!started) {
            started = 1;
            HANDLE h = ::FindFirstFileA((directory + pattern).data(), &find);
            if (h == INVALID_HANDLE_VALUE) { finished = 1; break; }
            // Stored only when valid, because a failed search yields INVALID_HANDLE_VALUE, which
            // is not null and would reach FindClose in the destructor.
            handle = h;
        } else if (!::FindNextFileA(handle, &find)) {
            finished = 1;
            break;
        }
        if (Accept()) return true;
    }
    return false;
}

COLORREF GetHighlightColor() { return g_highlight; }
void SetHighlightColor(COLORREF colour) { g_highlight = colour; }

void DrawHighlightRect(HDC dc, const RECT& r)
{
    // Its destructor runs after the pen is deleted, and a pen must not be deleted while selected.
    // That is why the old pen is also put back by hand below.
    DCState keep(dc);
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, 1, g_highlight);
    ::SelectObject(dc, pen);
    ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::SetROP2(dc, R2_COPYPEN);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, keep.pen);
    ::DeleteObject(pen);
}

void DrawStippleRect(HDC dc, const RECT& r, COLORREF colour)
{
    // 0xAA is 10101010 and 0x55 is 01010101, so the rows form a checkerboard. CreateBitmap wants
    // each row padded to 16 bits, hence WORD.
    static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = ::CreatePatternBrush(bits);
    // A monochrome pattern brush paints its 0 bits in the text colour and its 1 bits in the
    // background colour. The two passes below use this to colour half of the pixels and leave the
    // other half as they were.
    COLORREF oldText = ::GetTextColor(dc), oldBk = ::GetBkColor(dc);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    // Blacken the pattern's 0 bits, then put the colour on them.
    ::SetTextColor(dc, 0x02000000);
    ::SetBkColor(dc, 0x02FFFFFF);
    ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x00A000C9); // DPa
    ::SetTextColor(dc, colour);
    ::SetBkColor(dc, 0x02000000);
    ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x00FA0089); // DPo
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBk);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
}

void DrawHatchRect(HDC dc, const RECT& r, COLORREF colour, int hatchStyle)
{
    DCState keep(dc);
    // Lets the old picture show between the hatch lines. DCState does not cover the background
    // mode, so it is restored separately.
    int oldBkMode = ::SetBkMode(dc, TRANSPARENT);
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, 1, colour);
    HBRUSH brush = ::CreateHatchBrush(hatchStyle, colour);
    ::SelectObject(dc, pen);
    ::SelectObject(dc, brush);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, keep.pen);
    ::SelectObject(dc, keep.brush);
    ::SetBkMode(dc, oldBkMode);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

int GetDevelopScreenfolkvale()
{
    if (g_developScreenfolkvale < 0) g_developScreenfolkvale = ReadSettingBool("DevelopScreenfolkvale", false) ? 1 : 0;
    return g_developScreenfolkvale;
}

int GetDevelopVextal()
{
    if (g_developVextal < 0) g_developVextal = ReadSettingBool("DevelopVextal", false) ? 1 : 0;
    return g_developVextal;
}

int GetPersonality()
{
    // The develop settings come before the program's file name, and the first of them wins if both
    // are on. An unknown result is not kept, so the next call searches again.
    if (g_personality != -1) return g_personality;
    if (GetDevelopScreenfolkvale() == 1) return g_personality = 1;
    if (GetDevelopVextal() == 1) return g_personality = 2;
    RWCString drive, dir, name, ext;
    SplitPath(RWCString(seam::ProgramFile()), drive, dir, name, ext);
    static const struct { const char* prefix; int personality; } names[] = {
        {"tolmir", 0}, {"zt500", 1}, {"vextal", 2}, {"v-extal", 2}};
    // Only the beginning has to match, in either case: "ZT500-2.exe" gives 1.
    for (const auto& n : names)
        if (_strnicmp(name.data(), n.prefix, std::strlen(n.prefix)) == 0) return g_personality = n.personality;
    return -1;
}

int IsCinemaPersonality()
{
    int p = GetPersonality();
    // Three answers are possible, and -1 for unknown counts as true in a plain condition, so
    // compare with 1.
    return p == -1 ? -1 : (p == 1 ? 1 : 0);
}

const char* PersonalityName()
{
    switch (GetPersonality()) {
    case 0: return "Tessalorium";
    case 1: return "Screenfolkvale";
    case 2: return "Vextal";
    default: return "(Unknown Personality)";
    }
}

RWCString PersonalityNameString() { return RWCString(PersonalityName()); }
const char* ReleaseName() { return GetPersonality() == 2 ? "Release 1.3b" : "(Unknown Release)"; }
const char* AboutNoticeText() { return "Sound system design and operation"; }
const char* RightsText() { return "All rights reserved."; }
RWCString BuildDateText() { return RWCString(__DATE__) + "  " + __TIME__; }
RWCString GetLogoFileName() { return ReadSettingString("LogoFileName", "tklog.bmp"); }

RWCString GetDevicePath()
{
    // Read afresh on each call, unlike the bitmap and view paths.
    char buf[260];
    IniGetDirectory("DevicePath", "Devices", buf, sizeof buf);
    return RWCString(buf);
}

int GetBitmapPath(char* buffer, int size)
{
    if (!g_bitmapPathRead) {
        IniGetDirectory("BitmapPath", "Bmps", g_bitmapPath, sizeof g_bitmapPath);
        g_bitmapPathRead = true;
    }
    return CopyOut(g_bitmapPath, buffer, size);
}

int GetViewPath(char* buffer, int size)
{
    if (!g_viewPathRead) {
        IniGetDirectory("ViewPath", "Views", g_viewPath, sizeof g_viewPath);
        g_viewPathRead = true;
    }
    return CopyOut(g_viewPath, buffer, size);
}

bool ReadSettingBool(const char* key, bool def)
{
    if (!key) return def;
    char buf[10] = "";
    IniGetString(Section, key, "", buf, sizeof buf);
    // The default applies only to an empty value; text that is present but not recognised gives
    // false.
    if (!buf[0]) return def;
    static const char* const yes[] = {"True", "Yes", "On", "1"};
    // Compares beginnings without regard to case, so "yes", "TRUE" and also "10" count as true.
    for (const char* w : yes)
        if (_strnicmp(buf, w, std::strlen(w)) == 0) return true;
    return false;
}

void WriteSettingBool(const char* key, bool value)
{
    if (key) IniWriteString(Section, key, value ? "True" : "False");
}

int ReadSettingInt(const char* key, int def) { return key ? IniGetInt(Section, key, def) : def; }

void WriteSettingInt(const char* key, int value)
{
    if (!key) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", value);
    IniWriteString(Section, key, buf);
}

int ReadSettingText(const char* key, const char* def, char* buffer, int size)
{
    if (!buffer) return 0;
    // The buffer is left untouched here, so the caller must not read it after passing a null key.
    if (!key) return 0;
    return IniGetString(Section, key, def ? def : "", buffer, size);
}

RWCString ReadSettingString(const char* key, const char* def)
{
    if (!key) return RWCString();
    // Limits the text to this buffer; longer values need ReadSettingText with a larger one.
    char buf[128] = "";
    IniGetString(Section, key, def ? def : "", buf, sizeof buf);
    return RWCString(buf);
}

void WriteSettingString(const char* key, const char* value)
{
    if (key) IniWriteString(Section, key, value);
}

bool ReadSettingWindowRect(const char* key, int& x, int& y, int& w, int& h)
{
    if (!key) return false;
    char buf[30] = "";
    IniGetString(Section, key, "", buf, sizeof buf);
    // Parsed into a local array first, so the caller's four values stay unchanged unless all four
    // numbers are there.
    int v[4];
    if (std::sscanf(buf, "%i %i %i %i", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    x = v[0]; y = v[1]; w = v[2]; h = v[3];
    return true;
}

void WriteSettingWindowRect(const char* key, int x, int y, int w, int h)
{
    if (!key) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%i %i %i %i", x, y, w, h);
    IniWriteString(Section, key, buf);
}

COLORREF ReadSettingColor(const char* key, COLORREF def)
{
    char buf[20] = "";
    IniGetString(Section, key, "", buf, sizeof buf);
    unsigned c[3];
    if (!buf[0] || std::sscanf(buf, "%u %u %u", &c[0], &c[1], &c[2]) != 3) return def;
    // "300 0 16" is clamped to 255, 0, 16 and becomes 0x021000FF.
    for (unsigned& x : c) if (x > 255) x = 255;
    return 0x02000000 + c[0] + c[1] * 256 + c[2] * 65536;
}

void WriteSettingColor(const char* key, COLORREF colour)
{
    if (!key) return;
    char buf[40];
    // The high byte is not written; ReadSettingColor adds it again, so 0x020000FF is stored as
    // "255 0 0".
    std::snprintf(buf, sizeof buf, "%i %i %i", static_cast<int>(colour & 0xFF),
                  static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
    IniWriteString(Section, key, buf);
}

void ClearAutoLoadList()
{
    for (int i = 1;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "AutoLoad%i", i);
        // The first empty entry ends the list, so entries behind a gap are not reached.
        if (ReadSettingString(key, "").isNull()) break;
        WriteSettingString(key, nullptr);
    }
    g_autoLoadCounter = 0;
}

void AddAutoLoadFile(const char* fileName)
{
    char key[32];
    // Counts up before use, so the first file after a clear goes to AutoLoad1, where
    // ClearAutoLoadList begins. Without that clear, a shorter new list would leave old entries
    // behind its end.
    std::snprintf(key, sizeof key, "AutoLoad%i", ++g_autoLoadCounter);
    WriteSettingString(key, fileName);
}

// InitObjectModules and ExitObjectModules live with the object kinds they
// start, in document/.

InstanceManager::InstanceManager() : mutex(nullptr), first(0)
{
    // The mutex is never waited on; its mere existence under this name is the signal.
    mutex = ::CreateMutexA(nullptr, FALSE, "QV_IM_MUTEX");
    // Opening an existing mutex also succeeds, and only the last error tells the difference, so it
    // must be read before any other system call. If no mutex could be made, first is 0.
    first = (mutex && ::GetLastError() != ERROR_ALREADY_EXISTS) ? 1 : 0;
}

InstanceManager::~InstanceManager()
{
    // The name lasts as long as some process holds a handle, so the manager must live as long as
    // the instance should be noticed.
    if (mutex) ::CloseHandle(mutex);
}

void ResetProgramGlobals()
{
    g_personality = -1;
    g_developScreenfolkvale = -1;
    g_developVextal = -1;
    // Clearing the flags is enough, as the next request overwrites the stored paths. The highlight
    // colour and main window pointer are not reset.
    g_bitmapPathRead = g_viewPathRead = false;
    g_autoLoadCounter = 0;
}
