/*
 * Pins down how error codes become readable text, how the place of a throw reaches the handler
 * that reports it, and how installed hooks supply captions, owner windows and the name in notices.
 * Location cases throw through QVTHROW and look at the result inside the catch block, because
 * outside a handler the location reads UNKNOWN. The debug switch and the hooks outlive a single
 * case, so a case that changes them removes its entry or reinstalls the former hooks. Message box
 * cases read the boxes that testenv recorded.
 */
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/qvfile.h"
#include "link/qvglobal.h"
#include "platform/rwcoll.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <new>
#include <sstream>

TEST(ErrorText, TableEntriesAndFallback)
{
    // A code without a table entry falls back to its value in hex, taken as an unsigned 32-bit
    // number: 300 gives 0x12c and -1 gives 0xffffffff. 70000 gives 0x11170, which shows that the
    // code is not cut to 16 bits, where it would read 0x1170.
    struct { int code; const char* text; } cases[] = {
        {0, "This is not an error"},
        {19, "remote interface disabled"},
        {38, "process canceled by user (that's you)"},
        {215, "code not found in *.dat file"},
        {595, "remote processor not connected"},
        {655, "file max error"},
        {5, "Error #0x5 (no message available)."},
        {300, "Error #0x12c (no message available)."},
        {-1, "Error #0xffffffff (no message available)."},
        {70000, "Error #0x11170 (no message available)."},
    };
    for (const auto& c : cases) EXPECT_EQ(RWCString(c.text), GetErrorText(c.code)) << c.code;
}

TEST(ErrorText, ErrorObjectsCarryCodeAndText)
{
    QVerror plain(19);
    EXPECT_EQ(19, plain.code);
    EXPECT_EQ(RWCString("remote interface disabled"), plain.text);
    EXPECT_STREQ("remote interface disabled", plain.why());
    // The detail follows the table text of its code after a colon and a blank.
    QVerror detailed(625, "C:\\x.qvw");
    EXPECT_EQ(RWCString("file open failure: C:\\x.qvw"), detailed.text);
}

TEST(ErrorText, ErrorNoticeWritesNothingForCodeZero)
{
    // Code 0 has a text in the table, yet a notice for it must leave the stream untouched.
    std::ostringstream none;
    ErrorNotice(none, 0);
    EXPECT_TRUE(none.str().empty());
    std::ostringstream one;
    ErrorNotice(one, 16);
    // The closing zero byte is written to the stream as data. It is added as a one-character
    // string because a literal converted to std::string would stop before it.
    EXPECT_EQ(std::string("\n\x07\x02Message from ") + PersonalityName() + ": SoundEngine not responding" +
                  std::string(1, '\0'),
              one.str());
}

namespace {
// Stores the switch, has it read again, and returns what WriteError makes of an error thrown
// through the macro. A null value removes the entry, which tests the default.
std::string WriteErrorWithDebug(const char* value)
{
    IniWriteString("QVDPU", "debug", value);
    // Must follow the write, so that it sees the value just stored.
    ReadDebugDetail();
    std::ostringstream os;
    try {
        QVTHROW(QVerror(19));
    } catch (const QVerror& e) {
        WriteError(os, e);
    }
    return os.str();
}
} // namespace

TEST(ErrorText, DebugSwitchDecidesTheLocation)
{
    // The four words for no are recognised in any mix of case and leave the bare text with a full
    // stop.
    for (const char* off : {"False", "0", "OFF", "no"})
        EXPECT_EQ("\nremote interface disabled.", WriteErrorWithDebug(off)) << off;
    // A missing entry, an unknown word and an empty value all count as on, so the location is
    // hidden only on an explicit no.
    for (const char* on : {static_cast<const char*>(nullptr), "True", "Falsch", ""}) {
        std::string s = WriteErrorWithDebug(on);
        // Position 0 means that the output begins with this text. The \x02 at the start is matched
        // by the \x03 checked as the last character.
        EXPECT_EQ(0u, s.find("\n\x02remote interface disabled (File ")) << s;
        EXPECT_NE(std::string::npos, s.find("qverror_test.cpp, Line ")) << s;
        EXPECT_EQ("\x03", s.substr(s.size() - 1));
    }
    // Removes the entry and reads the switch again, so that later cases run with the default.
    IniWriteString("QVDPU", "debug", nullptr);
    ReadDebugDetail();
}

TEST(ErrorText, UnknownAndToolsErrorsNameTypeAndLocation)
{
    std::ostringstream os;
    try {
        // The macro also accepts types outside the QVerror family. The report then names the type
        // of the exception.
        QVTHROW(std::runtime_error("x"));
    } catch (...) {
        WriteUnknownError(os);
    }
    EXPECT_NE(std::string::npos, os.str().find("UNKNOWN exception: Name std::runtime_error (File ")) << os.str();
    std::ostringstream tools;
    WriteToolsError(tools, RWxmsg("index out of range"));
    EXPECT_EQ(0u, tools.str().find("\n\x02TOOLS.H++ exception: index out of range (File "));
}

TEST(ThrowLocation, TravelsWithItsErrorAndNoOtherException)
{
    // The offset counts the lines from here down to the QVTHROW below, so nothing may be inserted
    // or removed between the two, not even a comment.
    const int throwLine = __LINE__ + 3;
    QVerror first(0);
    try {
        QVTHROW(QVerror(19));
    } catch (const QVerror& e) {
        // The exception object ends with its handler, so the copy has to carry the throw line out
        // for the checks further down.
        first = e;
        EXPECT_NE(std::string::npos, ThrowLocationText().str().find("qverror_test.cpp, Line " + std::to_string(throwLine)))
            << ThrowLocationText();
    }
    // A later throw does not move the location of the error already caught.
    try {
        QVTHROW(QVfileError(2, "plan.qvw"));
    } catch (const QVfileError& e) {
        EXPECT_NE(first.throwLine, e.throwLine);
    }
    EXPECT_EQ(throwLine, first.throwLine);
    // With the error passed in, the location can be read outside a handler too.
    EXPECT_EQ(std::string::npos, ThrowLocationText(first).str().find("UNKNOWN"));

    // Exceptions not raised through the macro carry no location, whatever was
    // thrown before them.
    auto unknownIn = [](auto raise) {
        std::ostringstream os;
        try {
            // Runs inside the try block so that the location is asked for while the exception is
            // still being handled.
            raise();
        } catch (...) {
            EXPECT_EQ("File UNKNOWN, Line UNKNOWN", ThrowLocationText().str());
            WriteUnknownError(os);
        }
        return os.str();
    };
    // Reading position 3 of an empty list makes the library itself throw.
    EXPECT_NE(std::string::npos, unknownIn([] { RWTValSlist<int>().at(3); }).find("(File UNKNOWN, Line UNKNOWN)"));
    EXPECT_NE(std::string::npos, unknownIn([] { throw std::bad_alloc(); }).find("(File UNKNOWN, Line UNKNOWN)"));
    EXPECT_NE(std::string::npos, unknownIn([] { throw QVerror(4); }).find("(File UNKNOWN, Line UNKNOWN)"));
    // A bare enum value has no room for a location, so even the macro leaves it unknown.
    EXPECT_NE(std::string::npos, unknownIn([] { QVTHROW(static_cast<QV_ERROR>(38)); }).find("(File UNKNOWN, Line UNKNOWN)"));
    EXPECT_EQ("File UNKNOWN, Line UNKNOWN", ThrowLocationText().str()) << "outside a handler";
}

namespace {
// Hooks with a fixed name and an owner window that each test sets. While owner is null, MainWindow
// offers no window.
struct FakeHooks : QVErrorHooks {
    HINSTANCE ResourceInstance() const override { return ::GetModuleHandleA(nullptr); }
    HWND MainWindow() const override { return owner; }
    const char* PersonalityName() const override { return "Stand-in"; }
    HWND owner = nullptr;
};
} // namespace

TEST(ErrorHooks, CaptionsOwnersAndNoticesComeFromTheInstalledHooks)
{
    FakeHooks fake;
    fake.owner = ::CreateWindowA("STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The call returns the hooks that were active before, which must be kept to be installed
    // again.
    QVErrorHooks* program = InstallErrorHooks(&fake);
    ASSERT_NE(nullptr, program);
    testenv::ClearMessageBoxes();
    PlainMessageBox("text", nullptr, MB_OK);
    std::ostringstream notice;
    ErrorNotice(notice, 19);

    // Without hooks: the own module's texts, no owner, no name.
    InstallErrorHooks(nullptr);
    EXPECT_EQ(RWCString("remote interface disabled"), GetErrorText(19));
    BeepMessageBox(19, nullptr, MB_OK);
    std::ostringstream bare;
    NoticeHeader(bare);
    // The null result proves that no hooks were active during the calls above. The program's hooks
    // return before the box count is asserted, so a failed count leaves no pointer to the local
    // fake.
    EXPECT_EQ(nullptr, InstallErrorHooks(program));

    auto& boxes = testenv::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Stand-in", boxes[0].caption);
    EXPECT_EQ(fake.owner, boxes[0].owner);
    EXPECT_EQ(std::string("\n\x07\x02Message from Stand-in: remote interface disabled") + std::string(1, '\0'),
              notice.str());
    EXPECT_EQ("", boxes[1].caption);
    EXPECT_EQ(nullptr, boxes[1].owner);
    EXPECT_EQ("\n\x07\x02Message from : ", bare.str());
    ::DestroyWindow(fake.owner);
}

// The list of recorded boxes is shared by all tests. Clearing it first lets every case count its
// boxes from index 0.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { testenv::ClearMessageBoxes(); }
    // Creates a popup that stays hidden, since WS_VISIBLE is not set. The caller destroys it.
    static HWND MakeWindow(const char* title)
    {
        return ::CreateWindowA("STATIC", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(MessageBoxes, CaptionFollowsTheOwner)
{
    HWND titled = MakeWindow("Plan A");
    HWND untitled = MakeWindow("");
    // A real main window, so a box given no owner shows whose it becomes.
    FakeHooks main;
    main.owner = MakeWindow("Main");
    QVErrorHooks* program = InstallErrorHooks(&main);
    // The three calls cover the three sources of a caption: the owner's title, a fixed name when
    // that title is empty, and the hooks' name when no owner is given.
    PlainMessageBox("one", titled, MB_OK);
    PlainMessageBox("two", untitled, MB_OK);
    PlainMessageBox("three", nullptr, MB_OK);
    InstallErrorHooks(program);
    auto& boxes = testenv::MessageBoxes();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("Plan A", boxes[0].caption);
    EXPECT_EQ(titled, boxes[0].owner);
    EXPECT_EQ("Darer Ozuro", boxes[1].caption);
    EXPECT_EQ(untitled, boxes[1].owner);
    EXPECT_EQ("Stand-in", boxes[2].caption);
    EXPECT_EQ(main.owner, boxes[2].owner);
    ::DestroyWindow(main.owner);
    ::DestroyWindow(titled);
    ::DestroyWindow(untitled);
}

TEST_F(MessageBoxes, ErrorBoxesAddTheExclamationIcon)
{
    // The queued answer is what the next box returns, so this has to come before the call.
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(IDCANCEL, BeepMessageBox(34, nullptr, MB_OKCANCEL));
    ShowErrorBox(QVerror(625, "plan.qvw"), nullptr, MB_OK);
    auto& boxes = testenv::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("cannot find server", boxes[0].text);
    // The icon is added to the caller's button flags and does not replace them.
    EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONEXCLAMATION), boxes[0].flags);
    EXPECT_EQ("file open failure: plan.qvw", boxes[1].text);
}
