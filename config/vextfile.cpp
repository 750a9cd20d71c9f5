#include "config/vextfile.h"
#include "platform/seams.h"
#include "platform/zip.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <windows.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

const char* const VextalSettingsFileName = "VextalSettingsVer1.0";

namespace {

bool g_uploadKnown = false;
RWCString g_uploadDir;

[[noreturn]] void Fail(const RWCString& text) { throw RWCString(text); }

RWCString WithExt(const char* path, const char* ext)
{
    FilePath p(path);
    p.SetExt(ext);
    return RWCString(p.path);
}

RWCString FolderOf(const char* path)
{
    FilePath p(path);
    p.SetName("");
    p.SetExt("");
    return RWCString(p.path);
}

bool SameText(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// The name after the last '\', '/' or ':' of a member name.
std::string BareName(const std::string& member)
{
    size_t at = member.find_last_of("\\/:");
    return at == std::string::npos ? member : member.substr(at + 1);
}

// A name Windows takes as a plain file in the folder: not empty, no dots
// alone, no character a file name cannot hold, and no device.
bool UsableName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("<>\"|?*", c)) return false;
    // Windows drops trailing dots and blanks, so such a name is another file.
    if (name.back() == '.' || name.back() == ' ') return false;
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : devices)
        if (stem == d) return false;
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
        stem[3] <= '9')
        return false;
    return true;
}

bool IsViewName(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot != std::string::npos && SameText(name.substr(dot), ".qvw");
}

// Preset files of the view in the folder that the unpacked set does not hold.
void RemoveStalePresets(const RWCString& view, const std::vector<ZipExtraction>& kept)
{
    for (const char* ext : {".??s", ".??p"}) {
        RWCString pattern = WithExt(view.data(), ext);
        RWCString folder = FolderOf(view.data());
        WIN32_FIND_DATAA found;
        HANDLE h = ::FindFirstFileA(pattern.data(), &found);
        if (h == INVALID_HANDLE_VALUE) continue;
        std::vector<std::string> stale;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // The system's search also matches short names: test the long one.
            if (!ZipMatchWildcard(BareName(pattern.str()).c_str(), found.cFileName)) continue;
            std::string path = (folder + found.cFileName).str();
            bool held = false;
            for (const ZipExtraction& x : kept) held = held || SameText(x.path, path);
            if (!held) stale.push_back(path);
        } while (::FindNextFileA(h, &found));
        ::FindClose(h);
        for (const std::string& p : stale) ::DeleteFileA(p.c_str());
    }
}

// Files made in the folder for one unpacking; whatever is left of them goes
// with the object.
class ScratchFiles {
public:
    explicit ScratchFiles(const RWCString& folder) : folder(folder) {}
    ~ScratchFiles()
    {
        for (const std::string& p : paths) ::DeleteFileA(p.c_str());
    }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;
    std::string Make()
    {
        char buffer[MAX_PATH];
        if (!::GetTempFileNameA(folder.data(), "vxt", 0, buffer)) Fail(ZipStatusText(ZipErrCreate));
        paths.push_back(buffer);
        return buffer;
    }
    void Keep(const std::string& path) { paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end()); }

private:
    RWCString folder;
    std::vector<std::string> paths;
};

// One target of the unpacking: the member's file, and where the earlier
// file waits until every target has been replaced.
struct Replacement {
    std::string target, fresh, aside;
    bool hadTarget = false, placed = false;
};

// Puts every fresh file in place, all of them or, after a failure, none.
void ReplaceAll(std::vector<Replacement>& list, ScratchFiles& scratch)
{
    for (size_t i = 0; i < list.size(); ++i) {
        Replacement& r = list[i];
        bool ok = true;
        if (::GetFileAttributesA(r.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            ok = ::MoveFileExA(r.target.c_str(), r.aside.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
            r.hadTarget = ok;
        }
        if (ok) ok = r.placed = ::MoveFileExA(r.fresh.c_str(), r.target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        if (ok) continue;
        for (size_t j = i + 1; j-- > 0;) {
            Replacement& back = list[j];
            if (back.placed) ::DeleteFileA(back.target.c_str());
            // An earlier file that cannot return stays under its scratch name.
            if (back.hadTarget && !::MoveFileExA(back.aside.c_str(), back.target.c_str(), MOVEFILE_REPLACE_EXISTING))
                scratch.Keep(back.aside);
        }
        Fail(RWCString(ZipStatusText(ZipErrReplace)) + ": " + r.target.c_str());
    }
}

} // namespace

void VextalCopyViewFile(const char* viewPath, const char* packagePath)
{
    QVcursorWait wait;
    RWCString view(viewPath ? viewPath : "");
    // The member list below is comma-separated.
    if (std::strchr(view.data(), ','))
        Fail("Commas are not allowed in file names saved to the Vextal. Please perform a File | Save As... to fix "
             "this condition and then retry the operation.");
    // A package without its view would replace the processor's saved one
    // with nothing to open.
    RWCString viewFile = WithExt(view.data(), ".qvw");
    DWORD attributes = view.isNull() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(viewFile.data());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(RWCString("Cannot find ") + viewFile);

    RWCString backup = WithExt(packagePath, ".old");
    bool backedUp = FileExists(packagePath) && ::CopyFileA(packagePath, backup.data(), FALSE);

    std::vector<std::string> patterns;
    for (const char* ext : {".??s", ".??p", ".qvw"}) patterns.push_back(WithExt(view.data(), ext).str());
    int status = ZipCreateArchive(packagePath, patterns);
    if (status == ZipOk) {
        if (backedUp) ::DeleteFileA(backup.data());
        return;
    }
    if (backedUp) ::CopyFileA(backup.data(), packagePath, FALSE);
    Fail(ZipStatusText(status));
}

void ExtractVextalViewFile(RWCString& viewPath, const char* folder, const char* packagePath)
{
    QVcursorWait wait;
    if (!packagePath || !FileExists(packagePath)) Fail(RWCString("Cannot find ") + (packagePath ? packagePath : ""));

    std::vector<std::string> names;
    int status = ZipListMembers(packagePath, names);
    if (status != ZipOk) Fail(ZipStatusText(status));
    if (names.empty()) throw QV_ERROR(1);

    RWCString dir(folder ? folder : "");
    if (dir.isNull()) dir = ".";
    if (dir.data()[dir.length() - 1] != '\\') dir += "\\";

    RWCString view = viewPath;
    bool haveView = false;
    std::vector<ZipExtraction> list;
    for (const std::string& member : names) {
        std::string bare = BareName(member);
        if (!UsableName(bare))
            Fail(RWCString("The package holds a file that cannot be unpacked: \"") + member.c_str() + "\"");
        std::string target = (dir + bare.c_str()).str();
        if (IsViewName(bare)) {
            view = target.c_str();
            haveView = true;
        }
        // Members that land on one file: the later one is taken.
        for (size_t i = 0; i < list.size(); ++i)
            if (SameText(list[i].path, target)) list.erase(list.begin() + static_cast<long>(i--));
        list.push_back(ZipExtraction{member, target});
    }
    // Every member out under a scratch name first; the targets change only
    // once all are out.
    ScratchFiles scratch(dir);
    std::vector<Replacement> replacements;
    std::vector<ZipExtraction> out;
    for (const ZipExtraction& x : list) {
        Replacement r;
        r.target = x.path;
        r.fresh = scratch.Make();
        r.aside = scratch.Make();
        replacements.push_back(r);
        out.push_back(ZipExtraction{x.member, r.fresh});
    }
    status = ZipExtractMembers(packagePath, out);
    if (status != ZipOk) Fail(ZipStatusText(status));
    ReplaceAll(replacements, scratch);
    if (haveView) RemoveStalePresets(view, list);
    viewPath = view;
}

RWCString GetUploadDirectory()
{
    if (!g_uploadKnown) {
        g_uploadDir = FolderOf(seam::ProgramFile().c_str()) + "Upload\\";
        // A folder that cannot be made shows in the file operations after.
        if (!DirectoryExists(g_uploadDir.data())) ::CreateDirectoryA(g_uploadDir.data(), nullptr);
        g_uploadKnown = true;
    }
    return g_uploadDir;
}

RWCString GetUploadTempFile() { return GetUploadDirectory() + "Upload.tmp"; }

bool DirectoryExists(const char* path)
{
    return path && *path && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void ResetUploadDirectory()
{
    g_uploadKnown = false;
    g_uploadDir = RWCString();
}

QVUploadTempFile::QVUploadTempFile() : path(GetUploadTempFile()) { ::DeleteFileA(path.data()); }

QVUploadTempFile::~QVUploadTempFile() { ::DeleteFileA(path.data()); }
