/*
 * Checks that a configuration's preset files are packed into an archive, unpacked from it again,
 * and left as they were when either step fails. The tests build a program folder on disk and
 * compare snapshots of its whole tree, so a stray, lost or altered file shows up. Failures come
 * from a zip write hook, a read-only target and a substituted rename function, and the raised
 * exception is turned into text for comparison. The hooks and the state behind them are global, so
 * they have to be reset before use and removed afterwards.
 */
#include "config/cfgscn.h"
#include "platform/seams.h"
#include "platform/zip.h"
#include "platform/zipbuild.h"
#include "platform/zipfixtures.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <map>
#include <random>

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// A program folder with its system folder, the configuration ZT500 and its
// view file, default archive and preset files; archives go beside.
struct Cinema {
    Cinema()
    {
        ::CreateDirectoryA(system.c_str(), nullptr);
        WriteFile(config, "view file");
        WriteFile(system + "ZT500.def", "default archive");
        WriteFile(system + "ZT500.00p", "preset 0");
        WriteFile(system + "ZT500.01s", "scene 1");
        WriteFile(system + "ZT500.02p", "preset 2");
        // The backup copy and the other program's preset are near misses: a pattern that is too
        // wide would pack them.
        WriteFile(system + "ZT500.00p.bak", "backup");
        WriteFile(system + "ZT400.00p", "other program");
    }
    // Maps the path below the root to the file's content. Empty folders and file attributes do not
    // appear, so a comparison says nothing about them.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        Collect(root.path(), "", files);
        return files;
    }
    // The folder has to end in a backslash, because names and the search pattern are appended to
    // it directly.
    static void Collect(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& files)
    {
        WIN32_FIND_DATAA find;
        HANDLE h = ::FindFirstFileA((folder + "*").c_str(), &find);
        if (h == INVALID_HANDLE_VALUE) return;
        do {
            std::string name = find.cFileName;
            // Following these two entries would walk the same folder again without end.
            if (name == "." || name == "..") continue;
            if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                Collect(folder + name + "\\", prefix + name + "\\", files);
            else
                files[prefix + name] = ReadFile(folder + name);
        } while (::FindNextFileA(h, &find));
        ::FindClose(h);
    }
    // The root has to stay the first member: the two paths below are built from it in order of
    // declaration, and the constructor body needs all three.
    testenv::TempDir root;
    std::string system = root.file("System\\");
    std::string config = system + "ZT500.cfg";
};

// Gives a QVerror as its code and a QVxmsg as its text, so one string comparison covers both the
// kind and the content of a failure. The function's own result is ignored, and any other exception
// type passes on to the test.
std::string RaisedText(bool (*fn)(const char*, const char*), const std::string& config, const std::string& archive)
{
    try {
        fn(config.c_str(), archive.c_str());
    } catch (const QVerror& e) {
        return "code " + std::to_string(e.code);
    } catch (const QVxmsg& e) {
        return e.text.str();
    }
    return "no failure";
}

std::vector<std::string> Members(const std::string& archive)
{
    std::vector<std::string> names;
    EXPECT_EQ(ZipOk, ZipListMembers(archive, names));
    return names;
}

int g_writes = 0;
// Fails exactly the second write counted since g_writes was last set to 0, so the caller has to
// zero it first. The first write succeeds, which leaves work to be undone.
bool FailSecondWrite() { return ++g_writes != 2; }

// The first file set aside cannot be moved back.
std::string g_firstAside;
// The first rename is taken to be the one that sets a file aside, and its target is remembered. A
// later rename that starts from that name fails, which blocks the way back; other renames are
// carried out as usual.
BOOL FirstAsideStuck(const char* from, const char* to)
{
    if (g_firstAside.empty()) g_firstAside = to;
    else if (g_firstAside == from) return FALSE;
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
}

} // namespace

TEST(ScreenSettings, FoldersAndNamesComeFromTheProgramFile)
{
    seam::SetProgramFile("C:\\Cinema\\Bin\\zt500.exe");
    EXPECT_STREQ("C:\\Cinema\\Bin\\", ScreenProgramDir());
    EXPECT_STREQ("C:\\Cinema\\Bin\\User Files\\", ScreenSettingsDir());
    EXPECT_STREQ("C:\\Cinema\\Bin\\System\\", ScreenSystemDir());
    // Only the base name is passed in; the folder is derived from the program file set above.
    EXPECT_STREQ("C:\\Cinema\\Bin\\System\\ZT500.cfg", ScreenConfigFileName("ZT500"));
    seam::SetProgramFile("");
    // The default archive is named after the configuration's path and stays in its folder,
    // whatever the program folder is.
    EXPECT_STREQ("D:\\Sys\\ZT500.def", ScreenDefaultSettingsName("D:\\Sys\\ZT500.cfg"));
    EXPECT_STREQ("ZT500", ScreenBaseName("D:\\Sys\\ZT500.cfg"));
    EXPECT_STREQ("ScreenfolkvaleSettingsVer1.0", ScreenSettingsVersionName);
}

TEST(ScreenSettings, SavingPacksThePresetFilesAndLeavesNoBackup)
{
    Cinema c;
    std::string archive = c.root.file("Mine.scn");
    EXPECT_TRUE(SaveScreenSettingsArchive(c.config.c_str(), archive.c_str()));
    // The list is compared in order and in full, so it also proves that the view file, the default
    // archive, the .bak file and ZT400.00p stayed out.
    EXPECT_EQ((std::vector<std::string>{"ZT500.00p", "ZT500.01s", "ZT500.02p"}), Members(archive));
    EXPECT_FALSE(testenv::Exists(c.root.file("Mine.old")));

    // Over an existing archive: the backup goes once the new one is written.
    ::DeleteFileA((c.system + "ZT500.02p").c_str());
    EXPECT_TRUE(SaveScreenSettingsArchive(c.config.c_str(), archive.c_str()));
    // The deleted preset must be gone from the archive as well: a save writes it anew and does not
    // add to the earlier members.
    EXPECT_EQ((std::vector<std::string>{"ZT500.00p", "ZT500.01s"}), Members(archive));
    EXPECT_FALSE(testenv::Exists(c.root.file("Mine.old")));
}

TEST(ScreenSettings, AFolderWithACommaIsOneFolder)
{
    testenv::TempDir root;
    // If the folder were handed on in a comma-separated list, it would break into two wrong paths
    // and no preset would be found.
    std::string folder = root.file("Hall 1, left\\");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    WriteFile(folder + "ZT500.cfg", "view");
    WriteFile(folder + "ZT500.00p", "preset");
    std::string archive = root.file("a.scn");
    EXPECT_TRUE(SaveScreenSettingsArchive((folder + "ZT500.cfg").c_str(), archive.c_str()));
    EXPECT_EQ(std::vector<std::string>{"ZT500.00p"}, Members(archive));
}

TEST(ScreenSettings, AFailedSavePutsTheEarlierArchiveBackAndKeepsTheBackup)
{
    Cinema c;
    std::string archive = c.root.file("Mine.scn");
    WriteFile(archive, "earlier archive");
    g_writes = 0;
    ZipSetWriteHook(&FailSecondWrite);
    std::string text = RaisedText(&SaveScreenSettingsArchive, c.config, archive);
    // The hook applies to all zip writing, so it is taken off before anything else is done with
    // archives.
    ZipSetWriteHook(nullptr);
    EXPECT_EQ(ZipStatusText(ZipErrWrite), text);
    EXPECT_EQ("earlier archive", ReadFile(archive));
    // After a failure the earlier content exists twice, as the archive itself and as the backup,
    // whereas a successful save removes the backup.
    EXPECT_EQ("earlier archive", ReadFile(c.root.file("Mine.old")));

    // No preset files at all: nothing to save is a failure too.
    testenv::TempDir empty;
    WriteFile(empty.file("ZT500.cfg"), "view");
    EXPECT_EQ(ZipStatusText(ZipErrNoFiles), RaisedText(&SaveScreenSettingsArchive, empty.file("ZT500.cfg"), archive));
    // This second failure happens with Mine.old still present from the first, and the archive must
    // survive that as well.
    EXPECT_EQ("earlier archive", ReadFile(archive));
}

TEST(ScreenSettings, LoadingTakesOnlyTheConfigurationsPresetFiles)
{
    Cinema c;
    std::string archive = c.root.file("Hall.scn");
    WriteFile(archive, zipfixture::Cinema());
    // Taken after the archive is written, so the archive itself is part of what must not change.
    std::map<std::string, std::string> before = c.Files();
    EXPECT_TRUE(LoadScreenSettingsArchive(c.config.c_str(), archive.c_str()));

    // ZT500.00p and zt500.01S (its stored name kept, the earlier ZT500.01s
    // gone); never the view file, the default archive, a longer name, a name
    // with a folder or one that climbs out, nor another program's file.
    std::map<std::string, std::string> want = before;
    // The map tells upper and lower case apart while the file system does not. The replaced scene
    // file therefore needs its old spelling erased and the archive's spelling added.
    want["System\\ZT500.00p"] = "preset 0 from archive\n";
    want.erase("System\\ZT500.01s");
    want["System\\zt500.01S"] = "scene 1 from archive\n";
    EXPECT_EQ(want, c.Files());
}

TEST(ScreenSettings, LoadingRefusesWhatHoldsNoSettings)
{
    Cinema c;
    std::map<std::string, std::string> before = c.Files();
    std::string missing = c.root.file("Gone.scn");
    EXPECT_EQ("Cannot find " + missing, RaisedText(&LoadScreenSettingsArchive, c.config, missing));

    std::string archive = c.root.file("Other.scn");
    WriteFile(archive, zipfixture::OtherProgram());
    // The snapshot is older than this archive, so the archive's content is entered by hand to keep
    // the final comparison exact.
    before["Other.scn"] = zipfixture::OtherProgram();
    EXPECT_EQ("The file does not contain settings applicable to the ZT500 program",
              RaisedText(&LoadScreenSettingsArchive, c.config, archive));

    WriteFile(archive, "no archive");
    before["Other.scn"] = "no archive";
    EXPECT_EQ(ZipStatusText(ZipErrNotZip), RaisedText(&LoadScreenSettingsArchive, c.config, archive));
    // One comparison covers all three refusals: none of them may have touched a preset or left a
    // scratch file behind.
    EXPECT_EQ(before, c.Files());
}

TEST(ScreenSettings, AFailedUnpackLeavesEveryPresetFileAsItWas)
{
    Cinema c;
    std::string archive = c.root.file("Hall.scn");
    WriteFile(archive, zipfixture::Cinema());
    std::map<std::string, std::string> before = c.Files();

    // The second member's write fails.
    g_writes = 0;
    ZipSetWriteHook(&FailSecondWrite);
    // The first member is already unpacked when the second write fails, so the load has something
    // to clean up.
    std::string text = RaisedText(&LoadScreenSettingsArchive, c.config, archive);
    ZipSetWriteHook(nullptr);
    EXPECT_EQ(ZipStatusText(ZipErrWrite), text);
    EXPECT_EQ(before, c.Files());

    // The second target is read-only: the first, already replaced, comes back.
    std::string readOnly = c.system + "ZT500.01s";
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    // The read-only attribute lets the unpacking succeed and stops the load only while files are
    // being replaced, one step later than the write failure above.
    text = RaisedText(&LoadScreenSettingsArchive, c.config, archive);
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The message names the target in the archive's spelling, zt500.01S, although the file on disk
    // is ZT500.01s.
    EXPECT_EQ(std::string(ZipStatusText(ZipErrReplace)) + ": " + c.system + "zt500.01S", text);
    EXPECT_EQ(before, c.Files());

    // And the first earlier file cannot return: it stays under its scratch
    // name, the only copy of it.
    g_firstAside.clear();
    seam::SetRenameFile(&FirstAsideStuck);
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    text = RaisedText(&LoadScreenSettingsArchive, c.config, archive);
    ::SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    seam::SetRenameFile(nullptr);
    // The text is the same as before: the error reported is the failed replacement, not the failed
    // attempt to restore.
    EXPECT_EQ(std::string(ZipStatusText(ZipErrReplace)) + ": " + c.system + "zt500.01S", text);
    std::map<std::string, std::string> after = c.Files();
    // The remembered name is a full path. Cutting off the system folder and putting "System\" in
    // front turns it into a key of the snapshot.
    std::string kept = "System\\" + g_firstAside.substr(c.system.size());
    // The test has to stop here if the file is missing, because the lookup below would otherwise
    // create an empty entry for it.
    ASSERT_EQ(1u, after.count(kept)) << kept;
    EXPECT_EQ(before["System\\ZT500.00p"], after[kept]);
    after.erase(kept);
    before.erase("System\\ZT500.00p");
    // With the kept copy and the preset it came from taken out, the remaining files must match the
    // first snapshot exactly.
    EXPECT_EQ(before, after);
}

TEST(ScreenSettings, SavedSettingsComeBackAndDamagedOnesChangeNothingOutside)
{
    Cinema c;
    std::string archive = c.root.file("Hall.scn");
    ASSERT_TRUE(SaveScreenSettingsArchive(c.config.c_str(), archive.c_str()));
    // This snapshot includes the new archive and later serves as the reference for the damaged
    // ones.
    std::map<std::string, std::string> saved = c.Files();
    WriteFile(c.system + "ZT500.00p", "changed");
    ASSERT_TRUE(LoadScreenSettingsArchive(c.config.c_str(), archive.c_str()));
    EXPECT_EQ(saved, c.Files());

    // Damaged copies of an archive with a member that climbs out.
    using namespace zipbuild;
    std::string good = Build({{"ZT500.00p", "preset 0 again"}, {"..\\ZT500.03p", "escape"}, {"ZT500.01s", "scene", 0}});
    std::string damaged = c.root.file("Damaged.scn");
    // The fixed seed produces the same damage on every run, so a failing round can be repeated by
    // its number.
    std::mt19937 random(105);
    for (int n = 0; n < 300; ++n) {
        std::string b = good;
        // Odd rounds cut the archive to a random shorter length, possibly zero. Even rounds flip
        // one to three bits at random places.
        if (n % 2) b.resize(random() % b.size());
        else
            for (int k = 1 + random() % 3; k > 0; --k) b[random() % b.size()] ^= static_cast<char>(1 << (random() % 8));
        WriteFile(damaged, b);
        // A damaged archive may load or be refused with a QVxmsg; both are accepted. Another
        // exception type ends the test as a failure.
        try {
            LoadScreenSettingsArchive(c.config.c_str(), damaged.c_str());
        } catch (const QVxmsg&) {
        }
        for (const auto& f : c.Files()) {
            const std::string& name = f.first;
            // Files of the configuration's own preset pattern in the system folder may change,
            // since damaged content can still load. They also carry over from round to round,
            // because the folder is not rebuilt.
            bool preset = name.compare(0, 7, "System\\") == 0 &&
                          (ZipMatchWildcard("System\\ZT500.??p", name.c_str()) ||
                           ZipMatchWildcard("System\\ZT500.??s", name.c_str()));
            if (preset) continue;
            // The member "..\ZT500.03p" would land one level above the system folder, as ZT500.03p
            // in the root. That name is neither in the snapshot nor the archive's own, so it would
            // be caught here.
            ASSERT_TRUE(saved.count(name) || name == "Damaged.scn") << n << " wrote " << name;
            if (name != "Damaged.scn") {
                ASSERT_EQ(saved[name], f.second) << n << " changed " << name;
            }
        }
    }
}
