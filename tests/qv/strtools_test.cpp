/*
 * Checks the string, path, file, stream and packed-number helpers by comparing their results with
 * literal values. Most tests build their input in memory; those that need real files create them
 * in a temporary folder. The length-prefixed strings are tested in both directions, with lengths
 * at and beyond the limit and with damaged data, where a failing read must also leave its target
 * empty. Refused arguments surface as exceptions, which the tests catch to see that nothing was
 * changed or written.
 */
#include "qv/strtools.h"
#include "platform/rwstream.h"
#include "platform/rwtime.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

TEST(FilePathTest, SplitsMergesAndReplacesParts)
{
    // The parts keep their separators: the drive its colon, the folder both backslashes, the
    // extension its dot. Joining them therefore gives the path back.
    FilePath p("C:\\VIEWS\\PLAN.QVW");
    EXPECT_STREQ("C:", p.drive);
    EXPECT_STREQ("\\VIEWS\\", p.dir);
    EXPECT_STREQ("PLAN", p.name);
    EXPECT_STREQ(".QVW", p.ext);
    EXPECT_STREQ("C:\\VIEWS\\PLAN.QVW", p.path);
    // Each setter must rebuild the joined path as well as its part, so path is compared after the
    // change.
    p.SetExt(".BAK");
    EXPECT_STREQ("C:\\VIEWS\\PLAN.BAK", p.path);
    p.SetName("Amp");
    p.SetDrive("D:");
    EXPECT_STREQ("D:\\VIEWS\\Amp.BAK", static_cast<const char*>(p));
    // Neither part has its separator here: the folder lacks the closing backslash and the
    // extension its dot.
    p.SetDir("\\a\\b");
    p.SetExt("txt");
    EXPECT_STREQ("D:\\a\\b\\Amp.txt", p.path) << "the platform's merge adds the separators";

    // The last dot after the last separator starts the extension, so a.b.c splits into a.b and .c,
    // while the dot in dir.x belongs to the folder. A server and share count as folder with an
    // empty drive, and forward slashes separate too.
    struct { const char* in; const char* drive; const char* dir; const char* name; const char* ext; } cases[] = {
        {"", "", "", "", ""},
        {"name", "", "", "name", ""},
        {"a.b.c", "", "", "a.b", ".c"},
        {"dir.x\\file", "", "dir.x\\", "file", ""},
        {"C:file.qvw", "C:", "", "file", ".qvw"},
        {"\\\\server\\share\\v.qvw", "", "\\\\server\\share\\", "v", ".qvw"},
        {"c:/x/y.z", "c:", "/x/", "y", ".z"},
    };
    for (const auto& c : cases) {
        FilePath f(c.in);
        EXPECT_STREQ(c.drive, f.drive) << c.in;
        EXPECT_STREQ(c.dir, f.dir) << c.in;
        EXPECT_STREQ(c.name, f.name) << c.in;
        EXPECT_STREQ(c.ext, f.ext) << c.in;
        EXPECT_STREQ(c.in, f.path) << c.in;
    }
    // Over-long input is cut to the parts' sizes, never beyond them.
    std::string huge = "C:\\" + std::string(400, 'd') + "\\" + std::string(400, 'n') + "." + std::string(400, 'e');
    // The input has 1205 characters. The folder part alone would be 402 with its backslashes and
    // is cut to 255; the joined path stops at 259, which leaves room for the terminator in
    // MAX_PATH.
    FilePath big(huge.c_str());
    EXPECT_EQ(255u, std::strlen(big.dir));
    EXPECT_EQ(255u, std::strlen(big.name));
    EXPECT_EQ(259u, std::strlen(big.path));
}

TEST(FileNamesTest, ExistenceFullNamesAndSameFile)
{
    testenv::TempDir dir;
    std::string name = dir.file("Plan.qvw");
    testenv::WriteFile(name, "x");
    EXPECT_TRUE(FileExists(name.c_str()));
    EXPECT_TRUE(FileExists(dir.path().c_str())) << "a folder exists too";
    EXPECT_FALSE(FileExists(dir.file("none.qvw").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(FileExists(""));

    // The current directory belongs to the whole process, so it is saved here and put back before
    // the temporary folder is removed.
    char previous[MAX_PATH];
    ::GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(::SetCurrentDirectoryA(dir.path().c_str()));
    EXPECT_EQ(RWCString(name.c_str()).compareTo(FullFileName("Plan.qvw"), RWCString::ignoreCase), 0);
    EXPECT_TRUE(IsSameFile("Plan.qvw", name.c_str())) << "relative and full";
    EXPECT_TRUE(IsSameFile("PLAN.QVW", name.c_str())) << "case ignored";
    // The folder sub does not exist; the dots are resolved in the text of the name alone.
    EXPECT_TRUE(IsSameFile(".\\sub\\..\\Plan.qvw", name.c_str())) << "dots resolved";
    EXPECT_TRUE(IsSameFile("later.qvw", dir.file("later.qvw").c_str())) << "names of files not yet there";
    EXPECT_FALSE(IsSameFile("Plan.qvw", "Plan.bak"));
    EXPECT_FALSE(IsSameFile("Plan.qvw", ""));
    EXPECT_FALSE(IsSameFile(nullptr, "Plan.qvw"));
    ::SetCurrentDirectoryA(previous);
    EXPECT_TRUE(FullFileName("").isNull());
}

TEST(LittleEndianTest, WordsReadAndWriteLowByteFirst)
{
    // Three of the bytes have their top bit set, so a helper that read them as signed char would
    // smear ones over the higher bits.
    const uint8_t bytes[] = {0x34, 0x92, 0xFF, 0x80};
    EXPECT_EQ(0x9234u, GetLE16(bytes));
    EXPECT_EQ(0x80FF9234u, GetLE32(bytes)) << "high bytes are not sign-extended";
    uint8_t out[4] = {};
    PutLE32(out, 0x80FF9234u);
    EXPECT_EQ(0, std::memcmp(bytes, out, 4));
    PutLE16(out, 0xBEEF);
    EXPECT_EQ(0xEF, out[0]);
    EXPECT_EQ(0xBE, out[1]);
    // Byte 3 still holds 0x80 from the 32-bit write above.
    EXPECT_EQ(0x80, out[3]) << "a 16-bit word leaves the bytes after it";
}

TEST(FileHandleTest, OpensReportsAndTellsTheTime)
{
    testenv::TempDir dir;
    std::string name = dir.file("f.bin");
    testenv::WriteFile(name, "x");
    // Share mode 0 keeps other opens out, so this handle has to be closed before the FileHandle
    // below can open the file.
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SYSTEMTIME st = {2019, 7, 0, 14, 13, 45, 17, 500};  // local 2019-07-14 13:45:17.5
    FILETIME local, utc;
    ::SystemTimeToFileTime(&st, &local);
    ::LocalFileTimeToFileTime(&local, &utc);
    ::SetFileTime(h, nullptr, nullptr, &utc);
    ::CloseHandle(h);
    {
        FileHandle f(name.c_str(), _O_RDONLY | _O_BINARY);
        EXPECT_TRUE(f.IsOpen());
        EXPECT_EQ(0, f.Error());
        EXPECT_EQ("", f.ErrorText().str());
        // The file was stamped 17.5 seconds past the minute, and the expected time is the even
        // second below it, 16.
        EXPECT_EQ(RWTime(RWDate(14, 7, 2019), 13, 45, 16), f.ModifiedTime()) << "two-second steps";
    }
    FileHandle missing(dir.file("none").c_str(), _O_RDONLY);
    EXPECT_FALSE(missing.IsOpen());
    // The error number of the failed open is kept in the object and can be asked for later; the
    // modified time is then the zero time.
    EXPECT_EQ(ENOENT, missing.Error());
    EXPECT_FALSE(missing.ErrorText().isNull());
    EXPECT_EQ(RWTime(0LL), missing.ModifiedTime());
    {
        FileHandle created(dir.file("new.bin").c_str(), _O_CREAT | _O_WRONLY, _S_IREAD | _S_IWRITE);
        EXPECT_TRUE(created.IsOpen());
    }
    EXPECT_TRUE(testenv::Exists(dir.file("new.bin")));
}

TEST(QVdynaStreamTest, FreezesItsTextOnce)
{
    QVdynaStream s;
    s << "key " << 42;
    // Taking the text freezes the stream: what is inserted afterwards is dropped, and later calls
    // return the same pointer.
    const char* t = s.str();
    EXPECT_STREQ("key 42", t);
    s << " more";
    EXPECT_EQ(t, s.str());
    EXPECT_STREQ("key 42", s.str());
    QVdynaStream empty;
    EXPECT_STREQ("", empty.str());
}

TEST(QVTokenizerTest, SplitsWordsAndQuotes)
{
    // A run of delimiters counts as one. A quote groups words only at the start of a token, so
    // ab"cd ef" splits at the blank and keeps its quotes. An empty pair of quotes gives no token,
    // and an unclosed quote runs to the end of the text.
    struct { const char* text; const char* delims; std::vector<std::string> words; } cases[] = {
        {"a \"b c\" d", " ", {"a", "b c", "d"}},
        {"  one\ttwo\n three  ", " \t\n", {"one", "two", "three"}},
        {"x \"\" y", " ", {"x", "y"}},
        {"\"open to the end", " ", {"open to the end"}},
        {"ab\"cd ef\"", " ", {"ab\"cd", "ef\""}},
        {"", " ", {}},
        {"   ", " ", {}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        QVTokenizer t(c.text, c.delims);
        // Asserted, not just expected, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(c.words.size(), t.entries()) << c.text;
        for (size_t i = 0; i < t.entries(); ++i) EXPECT_EQ(c.words[i], t[i].str()) << c.text;
        EXPECT_EQ(t.entries(), SplitWords(c.text, c.delims).size());
    }
    QVTokenizer none(nullptr, nullptr);
    EXPECT_TRUE(none.isEmpty());
}

// Runs the writer against a binary stream over a string and returns the raw bytes, so the tests
// can compare the exact stored form.
std::string Bytes(const std::function<void(RWvostream&)>& write)
{
    std::ostringstream out;
    RWbostream s(out);
    write(s);
    return out.str();
}

TEST(ShortStringTest, WritesAndReadsTheLengthPrefixedForm)
{
    // The expected strings are given explicit lengths, because a literal would otherwise end at
    // its first zero byte.
    EXPECT_EQ(std::string("\0\0", 2), Bytes([](RWvostream& s) { PutShortString(s, ""); }));
    EXPECT_EQ(std::string("\3\0abc", 5), Bytes([](RWvostream& s) { PutShortString(s, "abc"); }));
    std::string max(32767, 'm');
    // 32767 is the largest length a signed 16-bit field can hold; with the two length bytes that
    // makes 32769.
    EXPECT_EQ(32769u, Bytes([&](RWvostream& s) { PutShortString(s, max); }).size());

    // Too long for the length field: refused, nothing written, the stream
    // left as it was.
    EXPECT_TRUE(FitsShortString(max));
    EXPECT_FALSE(FitsShortString(std::string(32768, 'x')));
    std::ostringstream out;
    RWbostream s(out);
    EXPECT_THROW(PutShortString(s, std::string(32768, 'x')), ShortStringTooLong);
    // 65539 has 3 as its low 16 bits, so a check made after narrowing would let it through and
    // write a three-character string.
    EXPECT_THROW(PutShortString(s, std::string(65536 + 3, 'x')), ShortStringTooLong) << "not cut to its low 16 bits";
    EXPECT_TRUE(s.good());
    EXPECT_EQ(0u, out.str().size());

    // Holds a string of length 0 and then one of length 2. The empty one must replace the old text
    // and leave the stream at the next length.
    std::istringstream in(std::string("\0\0\2\0hi", 6));
    RWbistream is(in);
    RWCString text = "old";
    GetShortString(is, text);
    EXPECT_EQ("", text.str());
    GetShortString(is, text);
    EXPECT_EQ("hi", text.str());
    EXPECT_TRUE(is.good());
}

TEST(ShortStringTest, DamagedLengthsFailTheStream)
{
    // The literals are split after the length bytes because a, b and c are hex digits and would be
    // drawn into the escape before them.
    struct { std::string bytes; } cases[] = {
        {std::string("\xFF\xFF" "abc", 5)},   // -1
        {std::string("\x00\x80" "abc", 5)},   // -32768
        {std::string("\x10\x00" "abc", 5)},   // beyond the data
        {std::string("\x01", 1)},             // no whole length
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        RWbistream is(in);
        RWCString text = "old";
        GetShortString(is, text);
        EXPECT_TRUE(is.fail());
        EXPECT_EQ("", text.str());
        // The first read consumed its stream and left it failed, so the buffer variant gets a
        // fresh one over the same bytes.
        std::istringstream in2(c.bytes);
        RWbistream is2(in2);
        char buf[8] = "old";
        GetShortStringInto(is2, buf, sizeof buf);
        EXPECT_TRUE(is2.fail());
        EXPECT_STREQ("", buf);
    }
    // A negative length reads nothing after it.
    std::istringstream in(std::string("\xFF\xFF" "abc", 5));
    RWbistream is(in);
    RWCString text;
    GetShortString(is, text);
    EXPECT_EQ('a', in.peek());
}

TEST(ShortStringTest, IntoABufferKeepsWhatFits)
{
    // The first string is stored with length 8 but the buffer holds 4 characters and the
    // terminator. The rest is skipped and the stream marked as failed, so the reader stands at the
    // second length field.
    std::istringstream in(std::string("\x08\x00" "abcdefgh" "\x02\x00" "xy", 14));
    RWbistream is(in);
    char buf[5];
    GetShortStringInto(is, buf, sizeof buf);
    EXPECT_STREQ("abcd", buf);
    EXPECT_TRUE(is.fail());
    // The failure flag has to be cleared first, or the next read would fail without reading
    // anything.
    is.clear();
    GetShortStringInto(is, buf, sizeof buf);
    EXPECT_STREQ("xy", buf) << "all 8 characters were consumed";
    EXPECT_TRUE(is.good());
}

TEST(QVstrfTest, FormatsAndRefusesWhatDoesNotFit)
{
    QVstrf a(16, "%s-%04d", "ab", 7);
    EXPECT_STREQ("ab-0007", a.str());
    // Seven characters and the terminator fill the 8 bytes exactly; this is the longest text that
    // is accepted.
    QVstrf exact(8, "%s", "1234567");
    EXPECT_STREQ("1234567", exact);
    // The first text is one character too long: its length 8 is not below the buffer size 8.
    for (const char* text : {"12345678", "far too long for the buffer"}) {
        try {
            QVstrf b(8, "%s", text);
            ADD_FAILURE() << text;
        } catch (const testenv::AssertionFailure& e) {
            // The catch block checks the condition named in the message, so an assertion from
            // somewhere else does not pass for the expected one.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("ret != (-1) && ret < len, file strtools"))
                << e.what();
        }
    }
    std::ostringstream os;
    FormatToStream(os, "%s=%i", "n", 3) << ";";
    EXPECT_EQ("n=3;", os.str());
    RWCString s = "QvShMem_";
    AppendFormatted(s, "CliMutex_%s", "loc1");
    EXPECT_EQ("QvShMem_CliMutex_loc1", s.str());
    EXPECT_EQ(RWCString("abc").hash(), HashString("abc"));
    EXPECT_NE(HashString("abc"), HashString("ABC"));
}

TEST(QVstrfTest, LongFormattedTextsArriveWhole)
{
    // The helpers' text has no limit of its own: 99, 100 and far more characters.
    for (size_t n : {99u, 100u, 101u, 5000u}) {
        std::string text(n, 'x');
        std::ostringstream os;
        FormatToStream(os, "%s|%d", text.c_str(), 7);
        EXPECT_EQ(text + "|7", os.str()) << n;
        RWCString s = "<";
        AppendFormatted(s, "%s", text.c_str());
        EXPECT_EQ("<" + text, s.str()) << n;
    }
    RWCString empty = "keep";
    AppendFormatted(empty, "%s", "");
    EXPECT_EQ("keep", empty.str());
}

TEST(PackedIdTest, FieldsAndSteps)
{
    // Field 0 is the low 8 bits and field 1 starts at bit 8. Bit 30 decides how far field 1
    // reaches: when set, it ends at bit 21 and field 2 begins at bit 22; when clear, it runs to
    // bit 29. Here 0x1234 gives 0x34 and 0x12 with or without the bit.
    unsigned long v = 0x40001234;
    EXPECT_EQ(0x34ul, GetIdField(v, 0));
    EXPECT_EQ(0x12ul, GetIdField(v, 1));
    EXPECT_EQ(0x12ul, GetIdField(0x1234, 1));
    EXPECT_EQ(3ul, GetIdField(0x00C00000, 2));
    EXPECT_EQ(0x3FFFul, GetIdField(0x7FFFFF00, 1)) << "bits 8-21 with bit 30";
    EXPECT_EQ(0x3FFFFFul, GetIdField(0x3FFFFF00, 1)) << "bits 8-29 without";
    EXPECT_EQ(0xFFul, GetIdField(0x3FC00000, 2));
    EXPECT_EQ(0xAul, GetIdField(0x0A000000, 3));
    EXPECT_EQ(1ul, GetIdField(0x40000000, 4));
    EXPECT_EQ(1ul, GetIdField(0x80000000, 5));
    EXPECT_EQ(0ul, GetIdField(0x7FFFFFFF, 5));

    // The steps add 1, 0x100 and 0x400000, one unit at the lowest bit of each field, which gives
    // 0x400101.
    unsigned long id = 0;
    IncrementIdField(id, 0);
    IncrementIdField(id, 1);
    IncrementIdField(id, 2);
    EXPECT_EQ(0x400101ul, id);
    DecrementIdField(id, 2);
    // The field is already 0 here. A plain subtraction would wrap the number and spoil the other
    // fields.
    DecrementIdField(id, 2);
    EXPECT_EQ(0x101ul, id) << "a field at 0 stays";
    DecrementIdField(id, 0);
    DecrementIdField(id, 0);
    EXPECT_EQ(0x100ul, id);

    // Reading accepts fields 0 to 5, but stepping only 0 to 2.
    for (int bad : {-1, 6}) EXPECT_THROW(GetIdField(1, bad), testenv::AssertionFailure);
    for (int bad : {-1, 3}) {
        EXPECT_THROW(IncrementIdField(id, bad), testenv::AssertionFailure);
        EXPECT_THROW(DecrementIdField(id, bad), testenv::AssertionFailure);
    }
    // The refused steps must not have touched the number.
    EXPECT_EQ(0x100ul, id);
}

TEST(PackedIdTest, HexTextForms)
{
    std::ostringstream os;
    // The id is padded to eight hex digits. The 255 after it would print as ff if the hex setting
    // were left on the stream.
    WriteHexId(os, 0x1AB) << " " << 255;
    EXPECT_EQ("0x000001ab 255", os.str()) << "the stream is left decimal";
    std::ostringstream rec;
    WriteIdRecord(rec, {0x80000001, 12, 0}) << " ";
    // The second number is decimal and the third hex; the third is left out with its dot when it
    // is 0, as in the record above.
    WriteIdRecord(rec, {0x2A, 3, 0xBEEF}) << " " << 10;
    EXPECT_EQ("0x80000001.12 0x0000002a.3.beef 10", rec.str());
}

} // namespace
