/*
 * Checks the sectioned container file against headers assembled independently of QVFile, then the
 * plain file class, the reader for compressed files and the error texts they share. A container is
 * a 596-byte header with room for 16 section entries, followed by the section bytes. Writing goes
 * from BeginWriteSection through the returned stream to EndWriteSection or AbortWriteSection, and
 * reading needs EndReadSection before another section can be opened. Because the expected bytes do
 * not come from QVFile, a format change made alike in its reading and writing still fails here.
 */
#include "qv/qvfile.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <istream>
#include <iterator>
#include <ostream>
#include <vector>

namespace {

// Puts the lowest byte first whatever the byte order of the machine: 596 is 0x254 and becomes 54
// 02 00 00.
std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The used part of a 32-byte section entry, in file order. The end is the offset just past the
// last byte, so in a sound entry length equals end minus start.
struct Entry { uint32_t type, start, end, length, value; };

// The container header as the format lays it out, byte by byte.
std::string HandHeader(const std::vector<Entry>& entries, uint32_t count = UINT32_MAX)
{
    // Resulting offsets: banner at 0, the 0x1A byte at 31, magic at 32, version at 36, header size
    // at 40, count at 44, 32 zero bytes at 48, entries from 80 on.
    std::string h = "Quorvantis Data File.";
    h.resize(31, '\0');
    h += '\x1A';
    h += Le32(0x1F2E3D4C) + Le32(1) + Le32(596);
    // UINT32_MAX is the default and means the real number of entries, so it cannot be written as a
    // count this way. The huge count case patches the bytes instead.
    h += Le32(count == UINT32_MAX ? static_cast<uint32_t>(entries.size()) : count);
    h += std::string(32, '\0');
    for (const Entry& e : entries)
        h += Le32(e.type) + Le32(e.start) + Le32(e.end) + Le32(e.length) + Le32(e.value) + std::string(12, '\0');
    // Zeros fill the unused entries and the last four bytes. With two entries that is 80 + 64 + 14
    // * 32 + 4 = 596. More than 16 entries would make the unsigned subtraction wrap.
    h += std::string(32 * (16 - entries.size()) + 4, '\0');
    return h;
}

// Reads until the stream reports its end, so the result also shows where a section stops.
std::string ReadAll(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

// Gives false when the section cannot be opened, otherwise the result of closing it. The value is
// stored in the entry at the close, not at the start.
bool WriteSection(QVFile& f, uint32_t type, const std::string& bytes, uint32_t value)
{
    std::ostream* os = f.BeginWriteSection(type);
    if (!os) return false;
    os->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return f.EndWriteSection(value);
}

// Every case gets a folder of its own, and the container in it does not exist until the case makes
// it. The name is built from dir, so dir must stay declared first.
class QVFileTest : public ::testing::Test {
protected:
    testenv::TempDir dir;
    std::string name = dir.file("view.qvw");
};

TEST_F(QVFileTest, NewFileGetsTheBareHeaderAndSectionsAfterIt)
{
    QVFile f(name.c_str());
    // Opening a new name writes no header. Until Create has run there is nothing to back up and no
    // section can begin.
    EXPECT_FALSE(f.HasHeader());
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(f.Backup());
    EXPECT_EQ(nullptr, f.BeginWriteSection(7));
    ASSERT_TRUE(f.Create());
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(HandHeader({}), testenv::ReadFile(name));

    ASSERT_TRUE(WriteSection(f, 7, "abcde", 3));
    ASSERT_TRUE(WriteSection(f, 14, "xy", 0));
    // The first section takes 596 up to 601 and the second starts right there. Both entries are
    // already in the header while f is still open.
    EXPECT_EQ(HandHeader({{7, 596, 601, 5, 3}, {14, 601, 603, 2, 0}}) + "abcde" + "xy", testenv::ReadFile(name));
}

TEST_F(QVFileTest, HandBuiltFileReadsBackByTypeAndOccurrence)
{
    // Type 7 occurs twice with another type in between, so an occurrence is counted among entries
    // of the same type. Bytes after the last section belong to no entry and do no harm.
    testenv::WriteFile(name, HandHeader({{7, 596, 599, 3, 11}, {14, 599, 601, 2, 0}, {7, 601, 605, 4, 22}}) +
                                 "one" + "op" + "two!" + "trailing bytes");
    QVFile f(name.c_str());
    ASSERT_TRUE(f.IsValid());
    EXPECT_TRUE(f.HasSection(7, 1));
    EXPECT_TRUE(f.HasSection(7, 2));
    EXPECT_FALSE(f.HasSection(7, 3));
    // Occurrences count from 1, so 0 matches nothing.
    EXPECT_FALSE(f.HasSection(7, 0));
    EXPECT_FALSE(f.HasSection(8));
    uint32_t value = 0, start, end, length;
    EXPECT_TRUE(f.GetSectionValue(7, value, 2));
    EXPECT_EQ(22u, value);
    ASSERT_TRUE(f.SectionExtent(14, 1, start, end, length));
    EXPECT_EQ(599u, start);
    EXPECT_EQ(601u, end);
    EXPECT_EQ(2u, length);

    const char* expected[] = {"one", "two!"};
    for (int n = 1; n <= 2; ++n) {
        std::istream* in = f.BeginReadSection(7, n);
        ASSERT_NE(nullptr, in);
        // The refused call must not disturb the section being read, which is why its full text is
        // compared afterwards.
        EXPECT_EQ(nullptr, f.BeginReadSection(14)) << "one section at a time";
        EXPECT_EQ(expected[n - 1], ReadAll(*in)) << "the stream ends with its section";
        EXPECT_TRUE(f.EndReadSection());
    }
    EXPECT_EQ(nullptr, f.BeginReadSection(7, 3));
}

TEST_F(QVFileTest, SeventeenthSectionIsRefused)
{
    QVFile f(name.c_str());
    ASSERT_TRUE(f.Create());
    // Types 0 to 15 fill all the entries the header has room for.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(WriteSection(f, static_cast<uint32_t>(i), "s", 0)) << i;
    std::string before = testenv::ReadFile(name);
    EXPECT_EQ(nullptr, f.BeginWriteSection(7));
    // The refusal has to come before anything is written, or the file would have changed.
    EXPECT_EQ(before, testenv::ReadFile(name));
    QVFile again(name.c_str());
    EXPECT_TRUE(again.IsValid());
    EXPECT_TRUE(again.HasSection(15));
}

// The bytes overwrite a sound header at the offset, and valid is what IsValid must say afterwards.
struct HeaderCase { const char* what; size_t offset; std::string bytes; bool valid; };

TEST_F(QVFileTest, HeaderValidity)
{
    const HeaderCase cases[] = {
        {"another program's text", 0, "MZ\x90\0 this is no container", false},
        {"version 2", 36, Le32(2), false},
        {"wrong magic", 32, Le32(0x1F2E3D4D), false},
        {"wrong size", 40, Le32(597), false},
        {"banner runs on", 21, "!", false},
        {"count above 16", 44, Le32(17), false},
        {"huge count", 44, Le32(0xFFFFFFFF), false},
        {"count of 16", 44, Le32(16), true},
        {"bytes after the banner's zero", 25, "junk", true},
        {"end mark and reserved bytes", 31, std::string("\x00", 1), true},
        {"reserved field", 60, "ab", true},
    };
    for (const HeaderCase& c : cases) {
        // Unpatched, this file is valid: one section of one byte, 596 up to 597. Only the patch
        // can therefore cause a refusal.
        std::string h = HandHeader({{7, 596, 597, 1, 0}});
        h.replace(c.offset, c.bytes.size(), c.bytes);
        testenv::WriteFile(name, h + "x");
        QVFile f(name.c_str());
        // HasHeader asks only whether enough bytes are there, so it holds even where IsValid does
        // not.
        EXPECT_TRUE(f.HasHeader()) << c.what;
        EXPECT_EQ(c.valid, f.IsValid()) << c.what;
        // An invalid header closes the container to reading and writing alike, although the entry
        // for type 7 is still in it.
        if (!c.valid) {
            EXPECT_FALSE(f.HasSection(7)) << c.what;
            EXPECT_EQ(nullptr, f.BeginReadSection(7)) << c.what;
            EXPECT_EQ(nullptr, f.BeginWriteSection(7)) << c.what;
        }
    }
    // One byte less than the 596 of a full header.
    testenv::WriteFile(name, HandHeader({}).substr(0, 595));
    QVFile shortFile(name.c_str());
    EXPECT_FALSE(shortFile.HasHeader());
}

TEST_F(QVFileTest, EntriesOutsideTheFileAreRefused)
{
    // In the second entry 598 - 600 wraps to 0xFFFFFFFE in 32 bits, so its length agrees with its
    // bounds and only comparing start with end exposes it. The file ends at 600, which puts 700
    // outside.
    const Entry bad[] = {
        {7, 10, 20, 10, 0},        // inside the header
        {7, 600, 598, 0xFFFFFFFE, 0}, // ends before it starts
        {7, 596, 700, 104, 0},     // beyond the end of the file
        {7, 596, 598, 1000, 0},    // length disagrees
    };
    for (const Entry& e : bad) {
        testenv::WriteFile(name, HandHeader({e, {7, 596, 600, 4, 0}}) + "good");
        QVFile f(name.c_str());
        ASSERT_TRUE(f.IsValid());
        EXPECT_FALSE(f.HasSection(7, 1)) << e.start << ".." << e.end;
        EXPECT_EQ(nullptr, f.BeginReadSection(7, 1));
        std::istream* in = f.BeginReadSection(7, 2);
        ASSERT_NE(nullptr, in) << "the good entry still counts as the second";
        EXPECT_EQ("good", ReadAll(*in));
    }
}

TEST_F(QVFileTest, SectionsThatShareBytesAreRefused)
{
    // For each entry, found tells whether it may be used.
    struct Case { const char* what; std::vector<Entry> entries; std::vector<bool> found; };
    // An overlap rules out both sections, not just the later one. Since the end is exclusive, 596
    // to 600 and 600 to 604 share nothing, and neither does the empty range 600 to 600.
    const Case cases[] = {
        {"the second starts inside the first", {{7, 596, 600, 4, 0}, {14, 598, 602, 4, 0}, {8, 602, 604, 2, 0}},
         {false, false, true}},
        {"one inside the other", {{7, 596, 604, 8, 0}, {14, 598, 600, 2, 0}}, {false, false}},
        {"the same bytes twice", {{7, 596, 600, 4, 0}, {7, 596, 600, 4, 0}}, {false, false}},
        {"sections that only touch", {{7, 596, 600, 4, 0}, {14, 600, 604, 4, 0}}, {true, true}},
        {"an empty section inside another", {{7, 600, 600, 0, 0}, {14, 596, 604, 8, 0}}, {true, true}},
        {"an entry beyond the file taints nothing", {{7, 596, 900, 304, 0}, {14, 596, 604, 8, 0}}, {false, true}},
    };
    for (const Case& c : cases) {
        // Eight bytes of data make the file end at 604, so an entry ending at 900 is refused by
        // itself and is left out of the overlap check.
        testenv::WriteFile(name, HandHeader(c.entries) + "abcdefgh");
        QVFile f(name.c_str());
        ASSERT_TRUE(f.IsValid()) << c.what;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // The occurrence of entry i among the entries of its type.
            int occurrence = 0;
            // Each comparison adds 0 or 1. For two entries of type 7 the first gets occurrence 1
            // and the second 2.
            for (size_t j = 0; j <= i; ++j) occurrence += c.entries[j].type == c.entries[i].type;
            EXPECT_EQ(c.found[i], f.HasSection(c.entries[i].type, occurrence)) << c.what << ", entry " << i;
            std::istream* in = f.BeginReadSection(c.entries[i].type, occurrence);
            EXPECT_EQ(c.found[i], in != nullptr) << c.what << ", entry " << i;
            // Closes the section so that the next entry can be opened. It is also called when
            // nothing was opened.
            f.EndReadSection();
        }
    }
}

TEST_F(QVFileTest, AbortedSectionIsNotListed)
{
    QVFile f(name.c_str());
    ASSERT_TRUE(f.Create());
    std::ostream* os = f.BeginWriteSection(7);
    ASSERT_NE(nullptr, os);
    *os << "half";
    f.AbortWriteSection();
    EXPECT_FALSE(f.HasSection(7));
    ASSERT_TRUE(WriteSection(f, 14, "ok", 0));
    uint32_t start, end, length;
    ASSERT_TRUE(f.SectionExtent(14, 1, start, end, length));
    // The four bytes of the aborted section occupy 596 to 600, and the next section is appended
    // after them.
    EXPECT_EQ(600u, start) << "the aborted bytes stay in the file";
    EXPECT_FALSE(f.HasSection(7));
}

TEST_F(QVFileTest, DestructorEndsTheOpenSection)
{
    {
        QVFile f(name.c_str());
        ASSERT_TRUE(f.Create());
        std::ostream* os = f.BeginWriteSection(6);
        ASSERT_NE(nullptr, os);
        *os << "users";
    }
    // Compared after the scope has closed, because the destructor completes the entry. No value
    // was given, so it is 0.
    EXPECT_EQ(HandHeader({{6, 596, 601, 5, 0}}) + "users", testenv::ReadFile(name));
}

TEST_F(QVFileTest, ReadOnlyFileRefusesChanges)
{
    testenv::WriteFile(name, HandHeader({}));
    ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        // A read-only container still opens for reading, while each call that would change it
        // reports failure.
        QVFile f(name.c_str());
        EXPECT_TRUE(f.IsValid());
        EXPECT_TRUE(f.IsReadOnly());
        EXPECT_FALSE(f.Create());
        EXPECT_FALSE(f.Backup());
        EXPECT_FALSE(f.Delete());
        EXPECT_EQ(nullptr, f.BeginWriteSection(7));
    }
    // The attribute is lifted after this check, since Windows does not delete read-only files.
    EXPECT_EQ(HandHeader({}), testenv::ReadFile(name));
    ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(QVFileTest, SavingKeepsThePreviousVersionAsBak)
{
    for (const char* content : {"first", "second"}) {
        QVFile f(name.c_str());
        // The first pass finds no header and skips the backup. The second pass moves the first
        // content aside before writing its own.
        if (f.HasHeader()) {
            ASSERT_TRUE(f.Backup());
            EXPECT_EQ(dir.file("view.BAK"), f.BackupName().str());
            // The old content now lives under the backup name, so this object has no header until
            // Create writes a new one.
            EXPECT_FALSE(f.HasHeader());
        }
        ASSERT_TRUE(f.Create());
        ASSERT_TRUE(WriteSection(f, 7, content, 0));
        EXPECT_EQ(std::string(content) == "second", testenv::Exists(dir.file("view.BAK")));
    }
    {
        QVFile bak(dir.file("view.BAK").c_str());
        ASSERT_TRUE(bak.HasSection(7));
        EXPECT_EQ("first", ReadAll(*bak.BeginReadSection(7)));
    }

    // A failed save puts the previous version back.
    {
        // Backup turns the content "second" into the .BAK file, replacing "first". Delete then
        // removes the unfinished new file, and RestoreBackup brings "second" back under the
        // original name.
        QVFile f(name.c_str());
        ASSERT_TRUE(f.Backup());
        ASSERT_TRUE(f.Create());
        EXPECT_TRUE(f.Delete());
        EXPECT_TRUE(f.RestoreBackup());
        EXPECT_TRUE(f.IsValid());
        EXPECT_EQ("second", ReadAll(*f.BeginReadSection(7)));
    }
    EXPECT_FALSE(testenv::Exists(dir.file("view.BAK")));
    {
        QVFile f(name.c_str());
        ASSERT_TRUE(f.Backup());
        EXPECT_TRUE(f.DiscardBackup());
        EXPECT_FALSE(testenv::Exists(dir.file("view.BAK")));
        // With no backup pending, restoring counts as success and not as an error.
        EXPECT_TRUE(f.RestoreBackup()) << "nothing pending";
    }
}

TEST(QVfileErrorTest, ReasonTexts)
{
    // Numbers without a text come out in hex after a blank, negative ones as unsigned 32 bits: -9
    // gives 0xfffffff7. The rows sit on both sides of gaps in the table, such as 13 and 14.
    struct { int n; const char* text; } cases[] = {
        {0, ""}, {-1, "bad file handle"}, {-2, "bad file handle"}, {-3, "file format not valid"},
        {-8, "unrecognized compression algorithm"}, {-9, " 0xfffffff7"}, {2, "File not found"},
        {13, "Invalid data"}, {14, " 0xe"}, {36, "Sharing buffer exceeded"}, {37, " 0x25"},
        {72, "Redirection paused"}, {80, "File exists"}, {88, "Net write fault"}, {89, " 0x59"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, QVfileError::ReasonText(c.n).str()) << c.n;
    QVfileError e(5, "C:\\a.qvw");
    // The code is the general error number. The reason passed in is kept apart from it in
    // errorNumber.
    EXPECT_EQ(35, e.code);
    EXPECT_EQ("\nQVFile error on C:\\a.qvw - Access denied", e.text.str());
}

TEST(QVfilePlainTest, WritesReadsAndReportsAMissingFile)
{
    testenv::TempDir dir;
    std::string name = dir.file("plain.bin");
    {
        // Mode 1 writes and mode 0 reads. The inner scope closes the file first, since it cannot
        // be opened a second time while in use.
        QVfile out(name.c_str(), 1);
        EXPECT_EQ(5u, out.Write("hello", 5));
    }
    char buf[16] = {};
    {
        QVfile in(name.c_str(), 0);
        EXPECT_EQ(5u, in.Read(buf, sizeof buf));
        // At the end of the file a read gives 0 bytes and does not throw.
        EXPECT_EQ(0u, in.Read(buf, sizeof buf));
        EXPECT_THROW(QVfile(name.c_str(), 0), QVfileError) << "no sharing";
    }
    EXPECT_EQ("hello", std::string(buf, 5));
    try {
        QVfile missing(dir.file("none.bin").c_str(), 0);
        ADD_FAILURE();
    } catch (const QVfileError& e) {
        EXPECT_EQ(2, e.errorNumber);
        EXPECT_EQ("\nQVFile error on " + dir.file("none.bin") + " - File not found", e.text.str());
    }
    // A mode other than 0 and 1 is refused even though the file exists.
    EXPECT_THROW(QVfile(name.c_str(), 2), QVfileError);
}

// SZDD, the LZ expansion library's format: magic, 'A', the missing character,
// the expanded length, then groups of a flag byte (bit set: literal) and
// literals or (position, length) pairs into a 4096-byte window of blanks that
// is filled from 0xFF0.
std::string Szdd(const std::string& body, uint32_t expanded, char method = 'A')
{
    // The header takes 8 + 1 + 1 + 4 = 14 bytes before the body.
    return std::string("SZDD\x88\xF0\x27\x33", 8) + method + '_' + Le32(expanded) + body;
}

TEST(QVLZfileTest, ExpandsACompressedFile)
{
    testenv::TempDir dir;
    std::string name = dir.file("data.tx_");
    // "abc", then 9 bytes copied from window 0xFF0, then "-xyz".
    std::string body = std::string("\xF7") + "abc" + "\xF0\xF6" + "-xyz";
    // Flag byte 0xF7 is read from its lowest bit: three literals, one pair, four literals. The
    // pair F0 F6 gives position 0xFF0 and length 6 + 3 = 9. Only three bytes are there when the
    // copy starts, so it reads its own output and repeats "abc". In all, 3 + 9 + 4 = 16 bytes.
    testenv::WriteFile(name, Szdd(body, 16));
    QVLZfile f(name.c_str(), 0);
    EXPECT_EQ(16, f.Size());
    char buf[32] = {};
    // Five bytes end in the middle of the copied run, so the second read must resume inside a
    // pair.
    long n = f.Read(buf, 5);
    EXPECT_EQ(5, n);
    EXPECT_EQ(16, f.Size()) << "the size leaves the read position alone";
    n += f.Read(buf + 5, sizeof buf - 5);
    EXPECT_EQ(16, n);
    EXPECT_EQ("abcabcabcabc-xyz", std::string(buf, 16));
}

TEST(QVLZfileTest, PlainFileReadsAsItIsAndUnknownMethodIsRefused)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("plain.txt"), "not compressed");
    {
        QVLZfile f(dir.file("plain.txt").c_str(), 0);
        EXPECT_EQ(14, f.Size());
        char buf[32] = {};
        EXPECT_EQ(14, f.Read(buf, sizeof buf));
        EXPECT_EQ("not compressed", std::string(buf));
    }
    // The literal is split after \xFF because the following letters are hex digits and would be
    // taken into the escape.
    testenv::WriteFile(dir.file("odd.tx_"), Szdd("\xFF" "abcdefgh", 8, 'Q'));
    try {
        QVLZfile f(dir.file("odd.tx_").c_str(), 0);
        ADD_FAILURE();
    } catch (const QVfileError& e) {
        EXPECT_EQ(-8, e.errorNumber);
        EXPECT_NE(std::string::npos, e.text.str().find("unrecognized compression algorithm"));
    }
    // The handle went with the failed object: the file opens again.
    QVLZfile again(dir.file("plain.txt").c_str(), 0);
}

} // namespace
