#include "config/cfgscn.h"
#include "config/config.h"
#include "platform/seams.h"
#include "platform/zip.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include <windows.h>
#include <cstring>
#include <vector>

const char* const ScreenSettingsVersionName = "ScreenfolkvaleSettingsVer1.0";

namespace {

RWCString FolderOf(const char* path)
{
    FilePath p(path);
    p.SetName("");
    p.SetExt("");
    return RWCString(p.path);
}

// A member of the configuration: a bare name that the writer's own patterns
// match. Names come from outside, so nothing that could reach another
// folder, another of the configuration's files or an invalid name is taken.
bool BelongsTo(const std::string& name, const RWCString& base)
{
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    if (name.find("..") != std::string::npos) return false;
    return ZipMatchWildcard((base + ".??s").data(), name.c_str()) ||
           ZipMatchWildcard((base + ".??p").data(), name.c_str());
}

bool SameName(const std::string& a, const std::string& b)
{
    return RWCString(a).compareTo(b.c_str(), RWCString::ignoreCase) == 0;
}

// Empty files made in a folder, removed with the object unless kept.
class ScratchFiles {
public:
    explicit ScratchFiles(const RWCString& folder) : folder(folder) {}
    ~ScratchFiles()
    {
        for (const std::string& p : paths) ::DeleteFileA(p.c_str());
    }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;
    // The file stays when the others go.
    void Keep(const std::string& path)
    {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path) paths.erase(paths.begin() + static_cast<long>(i--));
    }
    // A new empty file; empty when none could be made.
    std::string Make()
    {
        char buf[MAX_PATH];
        if (!::GetTempFileNameA(folder.data(), "scn", 0, buf)) return std::string();
        paths.push_back(buf);
        return buf;
    }
private:
    RWCString folder;
    std::vector<std::string> paths;
};

// One preset file being replaced: its new content, and where the earlier
// file waits until every file has been replaced.
struct Replacement {
    std::string target, fresh, aside;
    bool hadTarget = false;
    bool done = false;
};

void Restore(std::vector<Replacement>& list, ScratchFiles& scratch)
{
    for (size_t i = list.size(); i-- > 0;) {
        Replacement& r = list[i];
        if (r.done) {
            ::DeleteFileA(r.target.c_str());
            r.done = false;
        }
        // An earlier file that cannot go back stays under its scratch name:
        // it may be the only copy left.
        if (r.hadTarget && !seam::RenameFile(r.aside.c_str(), r.target.c_str())) scratch.Keep(r.aside);
        r.hadTarget = false;
    }
}

// Puts every fresh file in place; on a failure the earlier files return.
void ReplaceAll(std::vector<Replacement>& list, ScratchFiles& scratch)
{
    for (Replacement& r : list) {
        DWORD attributes = ::GetFileAttributesA(r.target.c_str());
        bool moved = true;
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A read-only preset is the user's to keep.
            moved = !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) &&
                    seam::RenameFile(r.target.c_str(), r.aside.c_str());
            r.hadTarget = moved;
        }
        if (moved) {
            moved = seam::RenameFile(r.fresh.c_str(), r.target.c_str()) != 0;
            r.done = moved;
        }
        if (!moved) {
            Restore(list, scratch);
            QVTHROW(QVxmsg(RWCString(ZipStatusText(ZipErrReplace)) + ": " + r.target.c_str()));
        }
    }
}

} // namespace

RWCString ScreenProgramDir() { return FolderOf(seam::ProgramFile().c_str()); }

RWCString ScreenSettingsDir() { return ScreenProgramDir() + "User Files\\"; }

RWCString ScreenSystemDir() { return ScreenProgramDir() + "System\\"; }

RWCString ScreenConfigFileName(const char* name) { return ScreenSystemDir() + name + ".cfg"; }

RWCString ScreenDefaultSettingsName(const char* path)
{
    FilePath p(path);
    p.SetExt(".def");
    return RWCString(p.path);
}

RWCString ScreenBaseName(const char* path) { return RWCString(FilePath(path).name); }

bool SaveScreenSettingsArchive(const char* configFile, const char* archive)
{
    QVcursorWait wait;
    FilePath backupPath(archive);
    backupPath.SetExt(".old");
    const char* backup = backupPath.path;
    bool backedUp = FileExists(archive) && ::CopyFileA(archive, backup, FALSE);

    RWCString stem = FolderOf(configFile) + ScreenBaseName(configFile);
    std::vector<std::string> patterns{(stem + ".??s").str(), (stem + ".??p").str()};
    int status = ZipCreateArchive(archive, patterns);
    if (status == ZipOk) {
        if (backedUp) ::DeleteFileA(backup);
        return true;
    }
    if (backedUp) ::CopyFileA(backup, archive, FALSE);
    QVTHROW(QVxmsg(ZipStatusText(status)));
}

bool LoadScreenSettingsArchive(const char* configFile, const char* archive)
{
    QVcursorWait wait;
    if (!FileExists(archive)) QVTHROW(QVxmsg(RWCString("Cannot find ") + archive));

    std::vector<std::string> names;
    int status = ZipListMembers(archive, names);
    if (status != ZipOk) QVTHROW(QVxmsg(ZipStatusText(status)));

    RWCString base = ScreenBaseName(configFile);
    RWCString folder = FolderOf(configFile);
    if (folder.isNull()) folder = ".\\";
    std::vector<std::string> chosen;
    for (const std::string& name : names) {
        if (!BelongsTo(name, base)) continue;
        // Names that differ only in case are one file here: the first counts.
        bool seen = false;
        for (const std::string& c : chosen) seen = seen || SameName(c, name);
        if (!seen) chosen.push_back(name);
    }
    if (chosen.empty())
        QVTHROW(QVxmsg(RWCString("The file does not contain settings applicable to the ") + base + " program"));

    // Every member out into the folder first; the preset files change only
    // once all are out.
    ScratchFiles scratch(folder);
    std::vector<ZipExtraction> extractions;
    std::vector<Replacement> replacements;
    for (const std::string& name : chosen) {
        Replacement r;
        r.target = (folder + name.c_str()).str();
        r.fresh = scratch.Make();
        r.aside = scratch.Make();
        if (r.fresh.empty() || r.aside.empty()) QVTHROW(QVxmsg(ZipStatusText(ZipErrCreate)));
        extractions.push_back(ZipExtraction{name, r.fresh});
        replacements.push_back(r);
    }
    status = ZipExtractMembers(archive, extractions);
    if (status != ZipOk) QVTHROW(QVxmsg(ZipStatusText(status)));
    ReplaceAll(replacements, scratch);
    return true;
}
