// The frame processor's view packages against real files: what goes in, what
// comes out and where, the refusals, and that a failure keeps what was there.
#include "config/vextfile.h"
#include "platform/seams.h"
#include "platform/zip.h"
#include "platform/zipbuild.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <map>

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// The folder must end in a backslash, as the pattern and the file names are simply appended to it.
// Subfolders are skipped, and a folder that is empty or not there gives an empty map.
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA find;
    HANDLE h = ::FindFirstFileA((folder + "*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files[find.cFileName] = ReadFile(folder + find.cFileName);
    } while (::FindNextFileA(h, &find));
    ::FindClose(h);
    return files;
}

std::vector<std::string> Members(const std::string& archive)
{
    std::vector<std::string> names;
    EXPECT_EQ(ZipOk, ZipListMembers(archive, names));
    std::sort(names.begin(), names.end());
    return names;
}

// The text a package function raised; "" when it raised nothing.
template <class Fn> std::string Raised(Fn fn)
{
    // The package functions raise either a text or a QV_ERROR code; both become a string a test
    // can compare, such as "code 1". An exception of another type passes through and fails the
    // test.
    try {
        fn();
    } catch (const RWCString& text) {
        return text.str();
    } catch (QV_ERROR code) {
        return "code " + std::to_string(code);
    }
    return std::string();
}

int g_writes = 0;
// Refuses the write that brings the count to 2 and lets the rest through. Started from 0 it fails
// the second write, started from 1 the first.
bool FailSecondWrite() { return ++g_writes != 2; }

const char CommaText[] = "Commas are not allowed in file names saved to the Vextal. Please perform a File | Save "
                         "As... to fix this condition and then retry the operation.";

std::string Package(const std::vector<zipbuild::Member>& members) { return zipbuild::Build(members); }

} // namespace

TEST(VextalPackage, PacksTheViewAndItsPresetFilesAndKeepsNoBackup)
{
    testenv::TempDir dir;
    std::string view = dir.file("Plan.qvw"), pak = dir.file("Plan.pak");
    WriteFile(view, "view");
    EXPECT_EQ("", Raised([&] { VextalCopyViewFile(view.c_str(), pak.c_str()); }));
    EXPECT_EQ(std::vector<std::string>{"Plan.qvw"}, Members(pak)) << "no presets: the view alone";

    // Presets belong to a view by name: the same base name with an extension such as 00p or 05s. A
    // further suffix, as in Plan.00p.bak, or another base name, as in Other.01p, keeps a file out
    // of the package.
    WriteFile(dir.file("Plan.00p"), "preset 0");
    WriteFile(dir.file("Plan.05s"), "sub 5");
    WriteFile(dir.file("Plan.00p.bak"), "not a preset");
    WriteFile(dir.file("Other.01p"), "other view");
    // This time the package exists already, so the pack has to replace it, and Plan.old is the
    // backup that must be gone after success.
    EXPECT_EQ("", Raised([&] { VextalCopyViewFile(view.c_str(), pak.c_str()); }));
    EXPECT_EQ((std::vector<std::string>{"Plan.00p", "Plan.05s", "Plan.qvw"}), Members(pak));
    EXPECT_FALSE(testenv::Exists(dir.file("Plan.old"))) << "packing twice leaves no backup";

    // Unpacked elsewhere, the set comes back byte for byte.
    testenv::TempDir out;
    RWCString unpacked("unchanged");
    EXPECT_EQ("", Raised([&] { ExtractVextalViewFile(unpacked, out.path().c_str(), pak.c_str()); }));
    EXPECT_EQ(out.file("Plan.qvw"), unpacked.str());
    EXPECT_EQ((std::map<std::string, std::string>{{"Plan.00p", "preset 0"}, {"Plan.05s", "sub 5"}, {"Plan.qvw", "view"}}),
              Files(out.path()));
}

TEST(VextalPackage, RefusesACommaOrAMissingViewBeforeTouchingAnything)
{
    testenv::TempDir dir;
    // The comma sits in the folder and not in the file name, and the path is still refused. Both
    // files must keep their contents.
    std::string folder = dir.file("a,b\\");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    WriteFile(folder + "Plan.qvw", "view");
    WriteFile(folder + "Plan.pak", "earlier package");
    EXPECT_EQ(CommaText, Raised([&] { VextalCopyViewFile((folder + "Plan.qvw").c_str(), (folder + "Plan.pak").c_str()); }));
    EXPECT_EQ((std::map<std::string, std::string>{{"Plan.pak", "earlier package"}, {"Plan.qvw", "view"}}), Files(folder));

    // Presets without their view: no package that holds no view.
    std::string view = dir.file("Gone.qvw"), pak = dir.file("Gone.pak");
    // A preset alone is not enough. The look for the view has to come before the earlier package
    // is moved aside, or Gone.old would be left behind.
    WriteFile(dir.file("Gone.00p"), "preset");
    WriteFile(pak, "earlier package");
    EXPECT_EQ("Cannot find " + view, Raised([&] { VextalCopyViewFile(view.c_str(), pak.c_str()); }));
    EXPECT_EQ("earlier package", ReadFile(pak));
    EXPECT_FALSE(testenv::Exists(dir.file("Gone.old")));
}

TEST(VextalPackage, AFailedPackLeavesTheEarlierPackage)
{
    testenv::TempDir dir;
    std::string view = dir.file("Plan.qvw"), pak = dir.file("Plan.pak");
    WriteFile(view, "view");
    WriteFile(dir.file("Plan.00p"), "preset");
    WriteFile(pak, "earlier package");
    g_writes = 1; // the first write asked fails
    ZipSetWriteHook(&FailSecondWrite);
    std::string text = Raised([&] { VextalCopyViewFile(view.c_str(), pak.c_str()); });
    // The hook is global, so it comes out right after the call; left in, it would count and could
    // fail the writes of later tests.
    ZipSetWriteHook(nullptr);
    EXPECT_EQ(ZipStatusText(ZipErrWrite), text);
    EXPECT_EQ("earlier package", ReadFile(pak));
    EXPECT_EQ("earlier package", ReadFile(dir.file("Plan.old"))) << "the backup stays";
}

TEST(VextalPackage, UnpacksMembersFlatIntoTheFolderByTheirBareNames)
{
    // A member's folder part ends at its last backslash, slash or colon, so "x\y\Plan.qvw" and
    // "C:Plan.01s" land as Plan.qvw and Plan.01s, and "..\x.00p" lands inside the folder as x.00p.
    // The view is told by its extension whatever the case of its letters, as Plan.QVW shows.
    const struct {
        const char* name;
        std::vector<zipbuild::Member> members;
        bool trailing;
        std::map<std::string, std::string> files;
        const char* view; // the view path set, relative to the folder; "" unchanged
    } cases[] = {
        {"folders dropped", {{"x\\y\\Plan.qvw", "v"}, {"x/Plan.00p", "p"}, {"C:Plan.01s", "s"}}, true,
         {{"Plan.qvw", "v"}, {"Plan.00p", "p"}, {"Plan.01s", "s"}}, "Plan.qvw"},
        {"no trailing backslash", {{"Plan.QVW", "v"}}, false, {{"Plan.QVW", "v"}}, "Plan.QVW"},
        {"no view", {{"Plan.00p", "p"}}, true, {{"Plan.00p", "p"}}, ""},
        {"the last view wins", {{"A.qvw", "a"}, {"B.qvw", "b"}}, true, {{"A.qvw", "a"}, {"B.qvw", "b"}}, "B.qvw"},
        {"up and out stays in", {{"..\\x.00p", "p"}}, true, {{"x.00p", "p"}}, ""},
    };
    for (const auto& c : cases) {
        testenv::TempDir source, out;
        std::string pak = source.file("Up.pak");
        WriteFile(pak, Package(c.members));
        std::string folder = out.path();
        if (!c.trailing) folder.pop_back();
        RWCString view("unchanged");
        EXPECT_EQ("", Raised([&] { ExtractVextalViewFile(view, folder.c_str(), pak.c_str()); })) << c.name;
        EXPECT_EQ(c.files, Files(out.path())) << c.name;
        EXPECT_EQ(*c.view ? out.file(c.view) : std::string("unchanged"), view.str()) << c.name;
        // The package's own folder must hold the package and nothing else, so unpacking neither
        // deletes it nor leaves scratch files beside it.
        EXPECT_EQ((std::map<std::string, std::string>{{"Up.pak", ReadFile(pak)}}), Files(source.path())) << c.name;
    }
}

TEST(VextalPackage, RefusesNamesThatAreNoPlainFileBeforeWritingAnything)
{
    // Without their folder part these names leave "..", nothing at all, a device name (NUL, and
    // com1 even with an extension) or a name ending in a dot. Windows strips such a dot, so
    // "Plan.qvw." would hit Plan.qvw.
    for (const char* bad : {"a\\..", "C:..", "", "NUL", "dir\\com1.00p", "x\\", "Plan.qvw."}) {
        testenv::TempDir source, out;
        std::string pak = source.file("Up.pak");
        // The good member comes first: a check made member by member while writing would already
        // have replaced the earlier Plan.qvw. The names have to be checked before the first write.
        WriteFile(pak, Package({{"Plan.qvw", "v"}, {bad, "bad"}}));
        WriteFile(out.file("Plan.qvw"), "earlier");
        RWCString view("unchanged");
        std::string text = Raised([&] { ExtractVextalViewFile(view, out.path().c_str(), pak.c_str()); });
        // The reader itself takes an empty member name for damage.
        EXPECT_EQ(*bad ? std::string("The package holds a file that cannot be unpacked: \"") + bad + "\""
                       : std::string(ZipStatusText(ZipErrDamaged)),
                  text)
            << bad;
        EXPECT_EQ((std::map<std::string, std::string>{{"Plan.qvw", "earlier"}}), Files(out.path())) << bad;
        EXPECT_EQ("unchanged", view.str());
    }
}

TEST(VextalPackage, TheUnpackedSetIsWholeAndStalePresetsGo)
{
    testenv::TempDir source, out;
    std::string pak = source.file("Up.pak");
    WriteFile(pak, Package({{"Plan.qvw", "new view"}, {"Plan.00p", "new preset"}}));
    WriteFile(out.file("Plan.qvw"), "old view");
    WriteFile(out.file("Plan.00p"), "old preset");
    WriteFile(out.file("Plan.05p"), "stale preset");
    WriteFile(out.file("Plan.07s"), "stale sub");
    WriteFile(out.file("Other.05p"), "another view's");
    std::map<std::string, std::string> before = Files(out.path());

    // The second write fails: the earlier files stay and no scratch is left.
    RWCString view("unchanged");
    // Counting from 0, the first member is written and the second fails, so there is half a set to
    // clean up.
    g_writes = 0;
    ZipSetWriteHook(&FailSecondWrite);
    std::string text = Raised([&] { ExtractVextalViewFile(view, out.path().c_str(), pak.c_str()); });
    ZipSetWriteHook(nullptr);
    EXPECT_EQ(ZipStatusText(ZipErrWrite), text);
    EXPECT_EQ(before, Files(out.path()));
    EXPECT_EQ("unchanged", view.str());

    // After success the view's presets that the package lacks, Plan.05p and Plan.07s, are gone;
    // otherwise the new view would sit beside presets of the old one. Other.05p belongs to another
    // view and stays.
    EXPECT_EQ("", Raised([&] { ExtractVextalViewFile(view, out.path().c_str(), pak.c_str()); }));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"Plan.qvw", "new view"}, {"Plan.00p", "new preset"}, {"Other.05p", "another view's"}}),
              Files(out.path()));
}

TEST(VextalPackage, UnpackingFailsOnAMissingOrBadPackage)
{
    testenv::TempDir dir;
    RWCString view("unchanged");
    std::string missing = dir.file("None.pak");
    EXPECT_EQ("Cannot find " + missing, Raised([&] { ExtractVextalViewFile(view, dir.path().c_str(), missing.c_str()); }));
    std::string junk = dir.file("Junk.pak");
    WriteFile(junk, "not an archive at all, only text");
    EXPECT_EQ(ZipStatusText(ZipErrNotZip), Raised([&] { ExtractVextalViewFile(view, dir.path().c_str(), junk.c_str()); }));
    std::string empty = dir.file("Empty.pak");
    // A well-formed package without members is not an archive error. It raises a QV_ERROR code and
    // not a text, hence "code 1" below.
    WriteFile(empty, Package({}));
    EXPECT_EQ("code 1", Raised([&] { ExtractVextalViewFile(view, dir.path().c_str(), empty.c_str()); }));
    EXPECT_EQ("unchanged", view.str());
}

TEST(VextalPackage, TheUploadFolderIsMadeOnceBesideTheProgramAndItsFileIsScratch)
{
    testenv::TempDir dir;
    seam::SetProgramFile(dir.file("vextal.exe"));
    // The folder name is cached for the run, so the reset is needed before the new program path
    // counts. It is done again at the end, or later tests would get a folder inside this test's
    // temporary directory.
    ResetUploadDirectory();
    EXPECT_EQ(dir.file("Upload\\"), GetUploadDirectory().str());
    EXPECT_TRUE(DirectoryExists(dir.file("Upload").c_str()));
    EXPECT_EQ(dir.file("Upload\\Upload.tmp"), GetUploadTempFile().str());
    // Cached: another program file changes nothing within the run.
    seam::SetProgramFile("C:\\Elsewhere\\vextal.exe");
    EXPECT_EQ(dir.file("Upload\\"), GetUploadDirectory().str());
    EXPECT_FALSE(DirectoryExists(dir.file("Upload\\Upload.tmp").c_str()));
    EXPECT_FALSE(DirectoryExists(""));

    // However the upload ends, the file goes.
    for (bool fails : {false, true}) {
        try {
            // The object owns the temporary file: its destructor removes it on the normal way out
            // and also when the throw unwinds the block. The unpacked Plan.qvw is not part of that
            // and stays.
            QVUploadTempFile upload;
            EXPECT_EQ(GetUploadTempFile(), upload.Path());
            WriteFile(upload.Path().str(), Package({{"Plan.qvw", "v"}}));
            RWCString view;
            ExtractVextalViewFile(view, GetUploadDirectory().data(), upload.Path().data());
            if (fails) throw RWCString("failed");
        } catch (const RWCString&) {
        }
        EXPECT_FALSE(testenv::Exists(GetUploadTempFile().str())) << fails;
        EXPECT_TRUE(testenv::Exists(dir.file("Upload\\Plan.qvw")));
    }
    seam::SetProgramFile("");
    ResetUploadDirectory();
}

TEST(VextalPackage, ATargetThatCannotBeReplacedPutsTheEarlierFilesBack)
{
    testenv::TempDir source, out;
    std::string pak = source.file("Up.pak");
    WriteFile(pak, Package({{"Plan.qvw", "new view"}, {"Plan.00p", "new preset"}}));
    WriteFile(out.file("Plan.qvw"), "old view");
    WriteFile(out.file("Plan.00p"), "old preset");
    // Held open without sharing, the second target cannot move.
    HANDLE held = ::CreateFileA(out.file("Plan.00p").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    RWCString view("unchanged");
    // Plan.qvw comes before the held file, so its replacement has to be undone when Plan.00p
    // refuses. The text names the file that stood in the way.
    EXPECT_EQ(std::string(ZipStatusText(ZipErrReplace)) + ": " + out.file("Plan.00p"),
              Raised([&] { ExtractVextalViewFile(view, out.path().c_str(), pak.c_str()); }));
    ::CloseHandle(held);
    // Compared only after the handle is closed: held without sharing, Plan.00p could not be opened
    // for reading.
    EXPECT_EQ((std::map<std::string, std::string>{{"Plan.qvw", "old view"}, {"Plan.00p", "old preset"}}),
              Files(out.path()))
        << "no scratch left";
    EXPECT_EQ("unchanged", view.str());
}
