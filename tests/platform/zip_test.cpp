/*
 * Exercises the archive reader and writer of platform/zip.h through real files in temporary
 * folders. Reading is checked against ready-made archives and against ones that zipbuild assembles
 * and the tests then edit at known offsets; writing is checked by reading the new archive back.
 * The rule behind the failure tests is all or nothing: a call that fails must keep an earlier file
 * as it was and leave no extra file behind, which FilesIn shows by listing the whole folder.
 * Failing writes come from a hook that FailWrite installs, whose counters are globals of this
 * file.
 */
#include "platform/zip.h"
#include "platform/zipbuild.h"
#include "platform/zipfixtures.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <random>

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// Yields 320 bytes, 20 times a 16-byte line. The hello.txt of the fixtures is compared with it, so
// the two must change together.
std::string Hello()
{
    std::string s;
    for (int i = 0; i < 20; ++i) s += "hello, settings\n";
    return s;
}
// Byte i is the low eight bits of 7 * i * i + i, so i = 1 gives 8 and i = 2 gives 30. The sequence
// repeats after 256 bytes, which leaves deflate matches to find. The table.bin of the fixtures
// must equal it.
std::string Table()
{
    std::string s;
    for (int i = 0; i < 700; ++i) s += static_cast<char>((i * i * 7 + i) & 255);
    return s;
}

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA find;
    // The star is appended directly, so the folder has to end in a backslash.
    HANDLE h = ::FindFirstFileA((folder + "*").c_str(), &find);
    // A folder that cannot be searched looks the same to the caller as an empty one.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // Only the two dot entries are dropped; subfolders stay in the list.
        if (std::strcmp(find.cFileName, ".") && std::strcmp(find.cFileName, "..")) names.push_back(find.cFileName);
    } while (::FindNextFileA(h, &find));
    ::FindClose(h);
    // The search order depends on the file system. Byte order puts capitals first, so expected
    // lists need "Plan.03p" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

int g_writes = 0;
int g_failAt = 0;
// Counts from 1 and returns false, which makes the write fail, on exactly one call. With g_failAt
// = 2 the calls give true, false, true.
bool CountingWrite() { return ++g_writes != g_failAt; }

// Fails the n-th write of a new file for the life of the object.
struct FailWrite {
    // The hook is a plain function without a context, so its state is global and two of these
    // objects must not overlap. The count restarts here, before the hook is set, so that n is
    // relative to this object.
    explicit FailWrite(int n)
    {
        g_writes = 0;
        g_failAt = n;
        ZipSetWriteHook(&CountingWrite);
    }
    // Without this the hook would stay active in later tests.
    ~FailWrite() { ZipSetWriteHook(nullptr); }
};

} // namespace

TEST(Zip, WildcardsMatchOneOrAnyCharactersIgnoringCase)
{
    struct { const char* pattern; const char* name; bool match; } cases[] = {
        {"ZT500.??p", "zt500.01P", true},  {"ZT500.??p", "ZT500.0p", false}, {"ZT500.??p", "ZT500.001p", false},
        {"ZT500.??s", "ZT500.00p", false}, {"*.scn", "a.b.SCN", true},       {"*", "", true},
        {"?", "", false},                  {"a*", "", false},                 {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},        {"*a", "ba", true},                {"**x", "x", true},
        {"*?*?", "ab", true},              {"*?*?", "a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.match, ZipMatchWildcard(c.pattern, c.name)) << c.pattern << " " << c.name;
}

TEST(Zip, ReadsArchivesOfAStandardToolByteForByte)
{
    testenv::TempDir dir;
    struct { const char* what; std::string bytes; bool withEmpty; } cases[] = {
        {"stored", zipfixture::Stored(), true},
        {"deflated", zipfixture::Deflated(), true},
        {"deflated with data descriptors", zipfixture::Streamed(), true},
        {"stored with data descriptors", zipfixture::StreamedStored(), false},
        {"deflated with extra fields", zipfixture::Extras(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir.file("a.zip"), c.bytes);
        std::vector<std::string> names;
        ASSERT_EQ(ZipOk, ZipListMembers(dir.file("a.zip"), names));
        std::vector<std::string> want{"hello.txt", "table.bin"};
        // The expected order is that of the members in the archive, with the empty one last.
        if (c.withEmpty) want.push_back("empty.dat");
        EXPECT_EQ(want, names);
        std::vector<ZipExtraction> list;
        // From the second case on these destinations already exist, so extraction also has to
        // replace files.
        for (const std::string& n : names) list.push_back({n, dir.file("out-" + n)});
        ASSERT_EQ(ZipOk, ZipExtractMembers(dir.file("a.zip"), list));
        EXPECT_EQ(Hello(), ReadFile(dir.file("out-hello.txt")));
        EXPECT_EQ(Table(), ReadFile(dir.file("out-table.bin")));
        if (c.withEmpty) {
            EXPECT_EQ("", ReadFile(dir.file("out-empty.dat")));
        }
    }
}

TEST(Zip, WritesMatchingFilesUnderBareNamesAndReadsThemBack)
{
    testenv::TempDir dir;
    // A comma in a folder's name is only a character.
    std::string folder = dir.file("one, two\\");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    ::CreateDirectoryA((folder + "Sub.01p").c_str(), nullptr);
    std::mt19937 random(7);
    std::string big;
    // Only 64 byte values occur, about six bits of content in each byte, so the data shrinks to
    // roughly three quarters but stays large. The fixed seed gives the same bytes on each run.
    for (int i = 0; i < 300000; ++i) big += static_cast<char>(random() % 64);
    WriteFile(folder + "Plan.00p", big);
    WriteFile(folder + "plan.01S", "scene");
    WriteFile(folder + "Plan.02p", "");
    WriteFile(folder + "Plan.cfg", "view");
    // Begins like a match but is longer than the pattern, so it must stay out.
    WriteFile(folder + "Plan.00p.bak", "old");
    WriteFile(dir.file("Plan.03p"), "elsewhere");

    std::string archive = dir.file("out.scn");
    ASSERT_EQ(ZipOk, ZipCreateArchive(archive, {folder + "PLAN.??s", folder + "plan.??P"}));
    std::vector<std::string> names;
    ASSERT_EQ(ZipOk, ZipListMembers(archive, names));
    // This order follows neither the patterns, which would put plan.01S first, nor byte order,
    // which would put Plan.02p before plan.01S. The names keep the case they have on disk, not
    // that of the pattern.
    EXPECT_EQ((std::vector<std::string>{"Plan.00p", "plan.01S", "Plan.02p"}), names);
    ASSERT_EQ(ZipOk, ZipExtractMembers(archive, {{"Plan.00p", dir.file("a")}, {"plan.01S", dir.file("b")},
                                                 {"Plan.02p", dir.file("c")}}));
    EXPECT_EQ(big, ReadFile(dir.file("a")));
    EXPECT_EQ("scene", ReadFile(dir.file("b")));
    EXPECT_EQ("", ReadFile(dir.file("c")));
    // A second archive in place of the first; nothing is left beside it.
    ASSERT_EQ(ZipOk, ZipCreateArchive(archive, {folder + "*.cfg"}));
    // The vector still holds three names from the first listing, so ZipListMembers has to replace
    // its contents, not add to them.
    ASSERT_EQ(ZipOk, ZipListMembers(archive, names));
    EXPECT_EQ(std::vector<std::string>{"Plan.cfg"}, names);
    EXPECT_EQ((std::vector<std::string>{"Plan.03p", "a", "b", "c", "one, two", "out.scn"}), FilesIn(dir.path()));
}

TEST(Zip, AFailedWriteLeavesTheEarlierArchiveAndNothingBeside)
{
    testenv::TempDir dir;
    WriteFile(dir.file("x.00p"), "zero");
    WriteFile(dir.file("x.01p"), "one");
    std::string archive = dir.file("x.scn");
    WriteFile(archive, "earlier");
    // Each n must reach a write, so packing these two small files has to call the hook at least
    // six times. A writer that merges its writes into fewer calls would succeed for the higher n
    // and needs a lower limit here.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        FailWrite fail(n);
        EXPECT_EQ(ZipErrWrite, ZipCreateArchive(archive, {dir.file("x.??p")}));
        EXPECT_EQ("earlier", ReadFile(archive));
        EXPECT_EQ((std::vector<std::string>{"x.00p", "x.01p", "x.scn"}), FilesIn(dir.path()));
    }
    // The hook is gone by now, as each FailWrite ends with its round. A folder without a match and
    // a folder that does not exist have separate statuses.
    EXPECT_EQ(ZipErrNoFiles, ZipCreateArchive(archive, {dir.file("y.??p")}));
    EXPECT_EQ(ZipErrSearch, ZipCreateArchive(archive, {dir.file("absent\\x.??p")}));
    EXPECT_EQ("earlier", ReadFile(archive));
}

TEST(Zip, AFailedExtractionLeavesNoFileAtAnyDestination)
{
    testenv::TempDir dir;
    std::string archive = dir.file("a.zip");
    WriteFile(archive, zipfixture::Deflated());
    WriteFile(dir.file("kept"), "earlier");
    // The first write succeeds and the second fails, so the call stops after work has begun.
    // Neither the new destination nor a temporary file may remain, and the existing one must keep
    // its old content.
    FailWrite fail(2);
    EXPECT_EQ(ZipErrWrite, ZipExtractMembers(archive, {{"hello.txt", dir.file("new")}, {"table.bin", dir.file("kept")}}));
    EXPECT_EQ((std::vector<std::string>{"a.zip", "kept"}), FilesIn(dir.path()));
    EXPECT_EQ("earlier", ReadFile(dir.file("kept")));
}

TEST(Zip, RefusesWhatItDoesNotTakeWithAStatusOfItsOwn)
{
    testenv::TempDir dir;
    using namespace zipbuild;
    std::string text = "some text to pack, some text to pack";
    Layout l;
    std::string good = Build({{"a.txt", text}}, &l);

    struct Case {
        const char* what;
        std::string bytes;
        // The statuses expected from ZipListMembers and ZipExtractMembers. They differ where the
        // directory can be read but the member itself is refused.
        int list, extract;
    };
    std::vector<Case> cases;
    // Applies one change to a fresh copy of the good archive, so the cases do not affect each
    // other. The change is a plain function pointer, so the lambdas cannot capture and get the
    // layout as an argument.
    auto edit = [&](const char* what, void (*change)(std::string&, const Layout&), int list, int extract) {
        std::string b = good;
        change(b, l);
        cases.push_back({what, b, list, extract});
    };
    cases.push_back({"empty file", "", ZipErrNotZip, ZipErrNotZip});
    cases.push_back({"text", "not an archive at all, only words", ZipErrNotZip, ZipErrNotZip});
    cases.push_back({"encrypted by a standard tool", zipfixture::Encrypted(), ZipOk, ZipErrEncrypted});
    // With no archive comment the end record is 22 bytes long; 21 of them are not accepted as one.
    cases.push_back({"end record cut", good.substr(0, good.size() - 1), ZipErrNotZip, ZipErrNotZip});
    // Keeps the 30-byte local header, the 5-byte name and 5 bytes of data. The directory follows
    // at once, so the offset in the end record now points past its real start.
    cases.push_back({"data cut", good.substr(0, 40) + good.substr(l.central[0]), ZipErrDamaged, ZipErrDamaged});
    edit("other method", [](std::string& b, const Layout& l) {
        // Both headers get the same number, so they still agree and only the method is left to
        // refuse.
        Set16(b, l.central[0] + CentralMethod, 12);
        Set16(b, l.local[0] + LocMethod, 12);
    }, ZipOk, ZipErrMethod);
    // 0x41 sets bit 0, encrypted, and bit 6, strong encryption.
    edit("strong encryption", [](std::string& b, const Layout& l) { Set16(b, l.central[0] + CentralFlags, 0x41); },
         ZipOk, ZipErrEncrypted);
    edit("two disks", [](std::string& b, const Layout& l) { Set16(b, l.end + EndDisk, 1); }, ZipErrMultiDisk, ZipErrMultiDisk);
    edit("member on another disk", [](std::string& b, const Layout& l) { Set16(b, l.central[0] + CentralDisk, 1); },
         ZipErrMultiDisk, ZipErrMultiDisk);
    // In the ZIP format a field of all ones says that the real value stands in a 64-bit record.
    edit("64-bit size", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralSize, 0xFFFFFFFF); },
         ZipErrZip64, ZipErrZip64);
    edit("64-bit count", [](std::string& b, const Layout& l) { Set16(b, l.end + EndTotal, 0xFFFF); }, ZipErrZip64, ZipErrZip64);
    // One byte more than 64 MiB. Listing accepts it; only extraction applies the cap.
    edit("size above the cap", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralSize, 0x4000001); },
         ZipOk, ZipErrTooLarge);
    // The text has 36 bytes. Its stream is intact, so a wrong size in either direction is reported
    // as a checksum error, not as damage.
    edit("size too small", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralSize, 5); },
         ZipOk, ZipErrCrc);
    edit("size too large", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralSize, 500); },
         ZipOk, ZipErrCrc);
    edit("checksum", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralCrc, 1); }, ZipOk, ZipErrCrc);
    edit("compressed size past the directory",
         [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralCompressed, 0x10000); }, ZipOk, ZipErrDamaged);
    // Three bytes end the stream before its final block is complete.
    edit("compressed size short", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralCompressed, 3); },
         ZipOk, ZipErrDamaged);
    edit("offset past the directory", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralOffset, 0x7FFF); },
         ZipErrDamaged, ZipErrDamaged);
    // Offset 9 lies before the directory, so listing accepts it, but no local header signature
    // starts there.
    edit("offset inside the data", [](std::string& b, const Layout& l) { Set32(b, l.central[0] + CentralOffset, 9); },
         ZipOk, ZipErrDamaged);
    edit("name length past the directory",
         [](std::string& b, const Layout& l) { Set16(b, l.central[0] + CentralNameLength, 0xFFFF); }, ZipErrDamaged, ZipErrDamaged);
    // Listing still succeeds, as this number stands in the local header and not in the directory.
    edit("local extra length past the data",
         [](std::string& b, const Layout& l) { Set16(b, l.local[0] + LocExtraLength, 0xFFFF); }, ZipOk, ZipErrDamaged);
    edit("directory offset", [](std::string& b, const Layout& l) { Set32(b, l.end + EndDirectoryOffset, 0xFFFFFF); },
         ZipErrDamaged, ZipErrDamaged);
    // Less than the 46 bytes that a single directory record needs.
    edit("directory size", [](std::string& b, const Layout& l) { Set32(b, l.end + EndDirectorySize, 3); },
         ZipErrDamaged, ZipErrDamaged);
    edit("more members than the directory holds", [](std::string& b, const Layout& l) {
        // Both counts change together, so they agree with each other and only the directory, with
        // its one record, contradicts them.
        Set16(b, l.end + EndOnDisk, 2);
        Set16(b, l.end + EndTotal, 2);
    }, ZipErrDamaged, ZipErrDamaged);
    // The data starts at 30 + 5 = 35. The low three bits of 0xFF announce a final block of the
    // reserved type 3, which inflate rejects.
    edit("deflate stream broken", [](std::string& b, const Layout& l) { b[l.local[0] + 35] = '\xFF'; }, ZipOk, ZipErrDamaged);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string archive = dir.file("bad.zip");
        WriteFile(archive, c.bytes);
        std::vector<std::string> names;
        EXPECT_EQ(c.list, ZipListMembers(archive, names));
        // The encrypted fixture has member names of its own, so the name comes from the listing
        // when there is one.
        std::string member = c.list == ZipOk && !names.empty() ? names[0] : "a.txt";
        EXPECT_EQ(c.extract, ZipExtractMembers(archive, {{member, dir.file("out")}}));
        EXPECT_EQ(std::vector<std::string>{"bad.zip"}, FilesIn(dir.path()));
    }
    WriteFile(dir.file("good.zip"), good);
    // Member names are compared with case, unlike the wildcard patterns.
    EXPECT_EQ(ZipErrNoMember, ZipExtractMembers(dir.file("good.zip"), {{"A.TXT", dir.file("out")}}));
    EXPECT_EQ(ZipErrOpen, ZipExtractMembers(dir.file("absent.zip"), {{"a.txt", dir.file("out")}}));
    EXPECT_STREQ("The archive is damaged", ZipStatusText(ZipErrDamaged));
}

TEST(Zip, DamagedArchivesEndInAStatusOrAWholeResult)
{
    testenv::TempDir dir;
    using namespace zipbuild;
    Layout l;
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    // One member each that is deflated, stored, and deflated with a data descriptor, so that
    // damage can reach each way of reading.
    std::string good = Build({{"a.txt", text}, {"b.bin", Table(), 0}, {"c.txt", Hello(), 8, 0, true}}, &l);
    std::vector<size_t> numbers;
    // Collects 47 positions: six in each of three local headers, eight in each of three directory
    // records and five in the end record.
    for (size_t at : l.local)
        for (size_t f : {LocFlags, LocMethod, LocCompressed, LocSize, LocNameLength, LocExtraLength})
            numbers.push_back(at + f);
    for (size_t at : l.central)
        for (size_t f : {CentralFlags, CentralMethod, CentralCompressed, CentralSize, CentralNameLength,
                         CentralExtraLength, CentralCommentLength, CentralOffset})
            numbers.push_back(at + f);
    for (size_t f : {EndOnDisk, EndTotal, EndDirectorySize, EndDirectoryOffset, EndCommentLength}) numbers.push_back(l.end + f);

    std::mt19937 random(20);
    // Values at the edges of 16 and 32 bits, where sums of offsets and lengths tend to overflow.
    // The 9 in the draw below must match their count.
    const uint32_t lies[] = {0, 1, 2, 0x7F, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    int whole = 0;
    for (int n = 0; n < 1000; ++n) {
        std::string b = good;
        // Rounds take turns: cut the archive short, flip one to four bits, or overwrite one of the
        // collected numbers.
        switch (n % 3) {
        case 0: b.resize(random() % b.size()); break;
        case 1:
            for (int k = 1 + random() % 4; k > 0; --k) b[random() % b.size()] ^= static_cast<char>(1 << (random() % 8));
            break;
        default: {
            size_t at = numbers[random() % numbers.size()];
            // The second choice stays below the archive size plus 64, so it often gives an offset
            // that is plausible but wrong.
            uint32_t v = random() % 2 ? lies[random() % 9] : static_cast<uint32_t>(random() % (b.size() + 64));
            // The width is drawn without regard to the field, so a write may change half a number
            // or spill into the next one. Four bytes at the comment length would pass the end of
            // the archive; that round leaves it intact.
            if (random() % 2) Set16(b, at, v & 0xFFFF);
            else if (at + 4 <= b.size()) Set32(b, at, v);
        }
        }
        std::string archive = dir.file("m.zip");
        WriteFile(archive, b);
        std::vector<std::string> names;
        int status = ZipListMembers(archive, names);
        ASSERT_LE(status, 0);
        if (status != ZipOk) continue;
        std::vector<ZipExtraction> list;
        // The outputs are numbered because damaged names may be repeated or unusable as paths.
        for (size_t i = 0; i < names.size() && i < 3; ++i) list.push_back({names[i], dir.file("out" + std::to_string(i))});
        status = ZipExtractMembers(archive, list);
        ASSERT_LE(status, 0);
        std::vector<std::string> files = FilesIn(dir.path());
        if (status == ZipOk) {
            ++whole;
            // Success means one file for each request, plus m.zip itself.
            ASSERT_EQ(list.size() + 1, files.size()) << n;
        } else {
            ASSERT_EQ(std::vector<std::string>{"m.zip"}, files) << n;
        }
        // The next round counts files again, so this round's outputs must go.
        for (const ZipExtraction& x : list) ::DeleteFileA(x.path.c_str());
    }
    // Without this the test would also pass if the reader refused each archive.
    EXPECT_GT(whole, 0);
}

// Left in the working folder for the host's own zip tool: the zip_interop
// test reads it with unzip and compares each member with its file.
TEST(Zip, LeavesAnArchiveForAStandardTool)
{
    const std::string folder = "zip-interop\\";
    // An earlier run leaves the folder in place, and CreateDirectoryA fails on one that exists.
    testenv::RemoveTree(folder);
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    std::mt19937 random(1);
    std::string noise, text;
    // Bytes with no pattern, which deflate cannot shrink, next to text that packs well and an
    // empty file.
    for (int i = 0; i < 200000; ++i) noise += static_cast<char>(random());
    for (int i = 0; i < 5000; ++i) text += "preset line " + std::to_string(i) + "\r\n";
    WriteFile(folder + "noise.dat", noise);
    WriteFile(folder + "Text.DAT", text);
    WriteFile(folder + "empty.dat", "");
    // Text.DAT must match despite its case, while out.zip in the same folder does not match.
    ASSERT_EQ(ZipOk, ZipCreateArchive(folder + "out.zip", {folder + "*.dat"}));
}
