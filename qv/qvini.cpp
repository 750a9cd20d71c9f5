/*
 * Settles which folder a profile file lies in, then reads and writes its settings through the
 * platform's profile calls. GetIniPath tries the folder named in WIN.INI, then the program's own
 * folder, and otherwise falls back on the bare name; it keeps the result in a cache shared by
 * later calls. The string, integer and write primitives ask for that path each time, and the
 * readers of flags, directories, text and lenient numbers go through IniGetString.
 */
#include "qv/qvini.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "platform/seams.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* const QVIniFileName = "qv.ini";

namespace {

// Settled once per name for the whole run.
struct LocationCache {
    // Owned pointers, so a location returned by Find stays where it is when the vector grows.
    std::vector<IniLocation*> entries;
    LocationCache() { entries.reserve(64); }
    ~LocationCache() { for (IniLocation* e : entries) delete e; }
    IniLocation* Find(const char* name)
    {
        for (IniLocation* e : entries)
            if (e->fileName.compareTo(name, RWCString::ignoreCase) == 0) return e;
        return nullptr;
    }
};
LocationCache& Cache()
{
    static LocationCache cache;
    return cache;
}

void IniMessage(const RWCString& text) { PlainMessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION); }

// The static string keeps the text alive after the return; the pointer serves until the next call
// assigns the string anew.
const char* IniFile() { static RWCString path; path = GetIniPath(QVIniFileName); return path.data(); }

} // namespace

int GetExeDirectory(char* buffer, int size)
{
    std::string dir = seam::ProgramFolder();
    if (size <= 0) return 0;
    // A short buffer gets the first size - 1 characters, and the count returned is what was
    // stored, not the full length.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", dir.c_str());
    return static_cast<int>(std::strlen(buffer));
}

bool IsRootedPath(const char* path)
{
    if (!path) return false;
    // A drive, then a folder that starts at the root and ends in a backslash.
    size_t n = std::strlen(path);
    // The shortest rooted path is "C:\", where path[2] is also the last character. "C:\QV" fails
    // for want of the closing backslash, which GetIniPath needs because it appends the file name
    // directly.
    if (n < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return false;
    return path[2] == '\\' && path[n - 1] == '\\';
}

bool CheckIniWritable(const char* path)
{
    DWORD attr = ::GetFileAttributesA(path);
    // A missing file fails here, which sends GetIniPath on to its next place.
    if (attr == INVALID_FILE_ATTRIBUTES) return false;
    if (attr & FILE_ATTRIBUTE_READONLY) {
        if (!::SetFileAttributesA(path, attr & ~FILE_ATTRIBUTE_READONLY))
            IniMessage(RWCString("QV.INI error: ") + path + " is read-only.");
    }
    return true;
}

RWCString GetIniPath(const char* fileName)
{
    if (IniLocation* e = Cache().Find(fileName)) return e->directory + e->fileName;
    // Stored before the search, so the places are tried and their messages shown once per name.
    IniLocation* entry = new IniLocation{RWCString(fileName), RWCString()};
    Cache().entries.push_back(entry);

    char value[260] = "";
    seam::GetWinIniString("Tessalorium", fileName, "", value, 260);
    if (value[0]) {
        // A bad WIN.INI entry is reported but does not end the search: the directory stays empty
        // and the program's folder is tried next.
        if (!IsRootedPath(value))
            IniMessage(RWCString("QV.INI path error in WIN.INI:\n") + value + " not rooted.");
        else if (!CheckIniWritable((RWCString(value) + fileName).data()))
            IniMessage(RWCString("QV.INI path error in WIN.INI:\n") + value + fileName + " not accessible.");
        else
            entry->directory = value;
    }
    if (entry->directory.isNull()) {
        char exe[MAX_PATH];
        GetExeDirectory(exe, sizeof exe);
        if (CheckIniWritable((RWCString(exe) + fileName).data())) entry->directory = exe;
    }
    if (entry->directory.isNull()) {
        char windir[MAX_PATH];
        UINT n = ::GetWindowsDirectoryA(windir, sizeof windir);
        RWCString inWindows = RWCString(windir, n) + "\\" + fileName;
        if (!FileExists(inWindows)) {
            SYSTEMTIME t;
            ::GetLocalTime(&t);
            char date[16];
            // Writing one value under the bare name makes the platform create the file in the
            // Windows folder. 5 March 2024 is stored as 03/05/24.
            std::snprintf(date, sizeof date, "%02u/%02u/%02u", t.wMonth, t.wDay, t.wYear % 100);
            ::WritePrivateProfileStringA("Date", "Created", date, fileName);
        }
    }
    return entry->directory + entry->fileName;
}

int IniGetString(const char* section, const char* key, const char* def, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    return static_cast<int>(::GetPrivateProfileStringA(section, key, def ? def : "", buffer,
                                                       static_cast<DWORD>(size), IniFile()));
}

int IniGetInt(const char* section, const char* key, int def)
{
    return static_cast<int>(::GetPrivateProfileIntA(section, key, def, IniFile()));
}

BOOL IniWriteString(const char* section, const char* key, const char* value)
{
    // The platform deletes the key when the value is null, and the whole section when the key is
    // null.
    return ::WritePrivateProfileStringA(section, key, value, IniFile());
}

BOOL ParseBool(const char* text, BOOL def)
{
    if (!text) return def;
    static const char* const yes[] = {"TRUE", "ON", "1", "YES"};
    static const char* const no[] = {"FALSE", "OFF", "0", "NO"};
    for (const char* w : yes) if (_stricmp(text, w) == 0) return TRUE;
    for (const char* w : no) if (_stricmp(text, w) == 0) return FALSE;
    return def;
}

BOOL IniGetBool(const char* section, const char* key, BOOL def)
{
    // An absent key leaves empty text, which matches no word and so yields the default. Longer
    // values are cut to nine characters, still too long to pass for a listed word.
    char buf[10] = "";
    IniGetString(section, key, "", buf, sizeof buf);
    return ParseBool(buf, def);
}

int IniGetDirectory(const char* key, const char* def, char* buffer, int size)
{
    char value[260] = "";
    IniGetString("Directories", key, def, value, sizeof value);
    RWCString dir(value);
    // The backslash goes on before the root test, which requires it. "C:\SND" becomes "C:\SND\"
    // and is kept, "SND" becomes "SND\" behind the program's folder, and an empty value becomes
    // that folder alone.
    if (!dir.isNull() && dir[dir.length() - 1] != '\\') dir += "\\";
    if (!IsRootedPath(dir)) {
        char exe[MAX_PATH];
        GetExeDirectory(exe, sizeof exe);
        dir.prepend(exe);
    }
    if (!buffer || size <= 0) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", dir.data());
    return static_cast<int>(std::strlen(buffer));
}

RWCString IniGetStringValue(const char* section, const char* key, const char* def)
{
    char buf[80] = "";
    IniGetString(section, key, def, buf, sizeof buf);
    return RWCString(buf);
}

int DpuIniGetInt(const char* section, const char* key, int def)
{
    char defText[16], buf[80] = "";
    // The default travels as text, so an absent key is parsed the same way as a stored one.
    std::snprintf(defText, sizeof defText, "%d", def);
    IniGetString(section, key, defText, buf, sizeof buf);
    const char* p = buf;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    // Text without a leading number gives the default, while anything after the number is ignored:
    // "12 ms" gives 12.
    return end == p ? def : static_cast<int>(v);
}
