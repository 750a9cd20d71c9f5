// The terminal window: its character rules on a fixed clock, painting and
// scrolling, the log file, its commands and settings, and the server's text
// through links A and B of the real stand-in server.
#include "config/cfgmgr.h"
#include "shell/terminal.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "shell/security.h"
#include "shell/statbar.h"
#include "shell/user.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "platform/tdc.h"
#include "support/mainframe.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The stamp that FixedClock produces, with its trailing space. It is 17 characters wide and counts
// towards the line width, so a stamped line holds 83 characters of text before the break at column
// 100.
const std::string S = "[12/19/26 08:05] ";

// Stands in for the system clock, so that expected texts can hold a constant stamp. A struct tm
// counts years from 1900 and months from 0: 126 and 11 come out as 26 and 12 in S.
void FixedClock(struct tm& now)
{
    now = {};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 19;
    now.tm_hour = 8;
    now.tm_min = 5;
}

// Counts the beeps since SetUp. A test that has already caused some sets it back to 0 before the
// step it measures.
int g_beeps = 0;
BOOL CountBeep(UINT)
{
    ++g_beeps;
    return TRUE;
}

// Settings outlive a window and a test, so SetUp and TearDown both remove these keys. A test that
// writes another terminal setting has to add its key here, or the value leaks into the tests that
// follow.
const char* const Keys[] = {"TimeStamp", "AutoWrap", "TerminalPosition", "MaximizeView", "FileLogging", "LogFileName",
                            "TerminalFont", "TerminalFontStyle", "TerminalFontHeight", "TerminalFontWeight",
                            "TerminalFontItalic", "TerminalFontColor", "EnableWriteToTerm", "ShowTerminalWindow",
                            "LastLogFileDirectory"};

// Gives each test a frame, a superuser, the fixed clock and counted beeps, but no terminal window
// yet. Tests write their settings first and then call Make, because the window takes its switches
// from the settings when it is created.
class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* k : Keys) WriteSettingString(k, nullptr);
        // A window of known size, not maximised.
        WriteSettingBool("MaximizeView", false);
        // The numbers are left, top, width and height. The width must stay well below 100 columns
        // of the default font: the wrap test needs fewer than 75 visible columns, and the
        // scrolling tests need something to scroll sideways.
        WriteSettingString("TerminalPosition", "0 0 420 300");
        frame = testenv::OpenTestFrame();
        ASSERT_TRUE(frame->HWindow);
        testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);
        terminalseam::SetClock(&FixedClock);
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
    }
    void TearDown() override
    {
        // As the program closes: the menu bar the terminal set goes first.
        if (frame && frame->HWindow) frame->SetMenu(nullptr);
        // The window goes before the frame that shows it and before the links it polls. The check
        // for nullptr below holds because deleting the window also clears what GetTerminalWindow
        // returns.
        delete GetTerminalWindow();
        testenv::CloseTestFrame(frame);
        TApplication::DeleteCondemned();
        EXPECT_EQ(nullptr, GetTerminalWindow());
        DeleteDpuLinks();
        testenv::ClearMessageBoxes();
        terminalseam::SetClock(nullptr);
        terminalseam::SetLogFileDialog(nullptr);
        terminalseam::SetFontDialog(nullptr);
        // The EnableWriteToTerm switch is remembered after its first reading. Without this reset,
        // a test that turned it on would leave it on for later tests.
        terminalseam::ResetWriteToTerminal();
        seam::SetMessageBeep(nullptr);
        seam::SetKeyState(nullptr);
        testenv::LogOnLevel(-1);
        for (const char* k : Keys) WriteSettingString(k, nullptr);
    }
    // A fresh terminal window with these switches.
    QVTerminalWindow* Make(bool stamps, bool wrap)
    {
        if (QVTerminalWindow* old = GetTerminalWindow()) delete old;
        WriteSettingBool("TimeStamp", stamps);
        WriteSettingBool("AutoWrap", wrap);
        frame->ShowTerminal();
        QVTerminalWindow* t = GetTerminalWindow();
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one. The test goes on after a failure and may receive null.
        EXPECT_TRUE(t && t->HWindow);
        return t;
    }
    static std::string Text(QVTerminalWindow* t) { return t->BufferText().str(); }
    static std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }

    QVFrameWindow* frame = nullptr;
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

} // namespace

// ---------------------------------------------------------------- characters

TEST_F(Terminal, CharactersFollowTheirRules)
{
    // In these texts \x02 starts red and \x03 ends it. Literals are split after such an escape
    // where needed, because a hex escape swallows all hex digits that follow: "\x07b" would be one
    // character, not a bell and a b.
    const struct {
        const char* name;
        bool stamps, wrap;
        // The expected text is the raw buffer, with markers, stamps and inserted line breaks. For
        // example, 120 red characters become \x02, 100 of them, a line feed, a second \x02 and the
        // other 20, so that each line can be painted red on its own.
        std::string in, want;
    } cases[] = {
        {"carriage return empties the line", true, false, "abc\rde", S + "de"},
        {"CR LF leaves an empty line, not a stamp", true, false, "x\r\n", "\n"},
        {"a line end leaves no stamp waiting", true, false, "a\n", S + "a\n"},
        {"an empty line gets no stamp", true, false, "a\n\nb", S + "a\n\n" + S + "b"},
        {"a red line is stamped before its marker", true, false, "\x02" "r\x03\n", S + "\x02" "r\x03\n"},
        {"every line is stamped", true, false, "a\nb", S + "a\n" + S + "b"},
        {"no stamps", false, false, "a\nb\r\n", "a\n\n"},
        {"150 columns break at 100", false, false, Repeat('a', 150), Repeat('a', 100) + "\n" + Repeat('a', 50)},
        {"the continuation has no stamp", true, false, "\n" + Repeat('a', 150),
         "\n" + S + Repeat('a', 83) + "\n" + Repeat('a', 67)},
        {"markers take no columns", false, false, "\x02" + Repeat('r', 99) + "\x03" + "x",
         "\x02" + Repeat('r', 99) + "\x03" + "x"},
        {"a red word stays red across the break", false, false, "\x02" + Repeat('r', 120) + "\x03x",
         "\x02" + Repeat('r', 100) + "\n\x02" + Repeat('r', 20) + "\x03x"},
        {"a line feed ends the highlight", false, false, "\x02" "a\n" + Repeat('b', 101),
         "\x02" "a\n" + Repeat('b', 100) + "\nb"},
        {"backspace takes the line end with it", false, false, "ab\nc\b", "ab"},
        {"backspace takes tabs and markers", false, false, "ab\t\x02" "c\b", "ab"},
        {"backspace on an empty buffer is kept", false, false, "\b", "\b"},
        {"bell leaves no trace", false, false, "a\x07" "b", "ab"},
        {"form feed clears", false, false, "abc\ndef\x0c" "g", "g"},
        {"form feed stamps the cleared buffer", true, false, "abc\x0c" "g", S + "g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVTerminalWindow* t = Make(c.stamps, c.wrap);
        ASSERT_TRUE(t);
        // The length is passed along, so the text need not end in a null character.
        t->AppendChars(c.in.data(), c.in.size());
        EXPECT_EQ(c.want, Text(t));
        // The count covers everything stored, so markers, line feeds and stamps add to it although
        // markers take no column on the screen.
        EXPECT_EQ(static_cast<long>(c.want.size()), t->CharacterCount());
    }
}

TEST_F(Terminal, WrapOnBreaksAtTheVisibleWidth)
{
    QVTerminalWindow* t = Make(false, true);
    int v = t->VisibleColumns();
    ASSERT_GT(v, 10);
    // Fewer than 75 columns means that 150 characters need at least three lines, so a continuation
    // line has to break again as well.
    ASSERT_LT(v, 75);
    EXPECT_EQ(v, t->WrapWidth());
    t->AppendText(Repeat('a', 150).c_str());
    std::string want;
    // Builds full lines of v characters and a shorter last one, with line feeds only between them.
    // At 60 columns this gives 60, 60 and 30; at 50 it gives three full lines and no line feed at
    // the end.
    for (int left = 150; left > 0; left -= v) {
        if (!want.empty()) want += "\n";
        want += Repeat('a', left < v ? left : v);
    }
    EXPECT_EQ(want, Text(t));
    EXPECT_EQ(0, t->RangeX()) << "nothing to scroll sideways";
}

TEST_F(Terminal, EditsReachBackIntoTheBlockBefore)
{
    // One full block, then one character in the next.
    std::string full;
    // Ten lines of 100 characters and 24 more make 1024, which fills the first block exactly. The
    // z appended below is therefore the only character in the second block.
    for (int i = 0; i < 10; ++i) full += Repeat('x', 99) + "\n";
    full += Repeat('y', 24);
    QVTerminalWindow* t = Make(false, false);
    t->AppendText((full + "z").c_str());
    ASSERT_EQ(2, t->BlockCount());
    // The first backspace removes the z and with it the emptied second block. The next one must
    // then reach into the first block and take a y, leaving 1023 characters.
    t->AppendText("\b\b");
    EXPECT_EQ(full.substr(0, full.size() - 1), Text(t));
    EXPECT_EQ(1, t->BlockCount());
    // The y fills the first block again and the z opens a second. The carriage return then has to
    // remove 25 characters from both blocks, back to the line feed at 1000, before the w makes
    // 1001.
    t->AppendText("yz\r" "w");
    EXPECT_EQ(full.substr(0, 1000) + "w", Text(t)) << "the line emptied across the blocks";
    EXPECT_EQ(1, t->BlockCount());
    EXPECT_EQ(1001, t->CharacterCount());
    // Both ends of the list must point to the one remaining block; a stale last pointer would send
    // the next append into a freed one.
    EXPECT_EQ(t->FirstBlock(), t->LastBlock());
}

TEST_F(Terminal, BellBeepsOnce)
{
    QVTerminalWindow* t = Make(false, false);
    t->AppendText("\x07");
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ(0, t->CharacterCount());
}

TEST_F(Terminal, PastTheLimitTheFirstBlockGoes)
{
    QVTerminalWindow* t = Make(false, false);
    std::string line = Repeat('x', 99) + "\n";
    // This line is 5 + 94 + 1 = 100 characters, as long as the others, and its FIRST marks the
    // oldest text. With the 1310 lines that follow, 131,100 characters are appended.
    t->AppendText(("FIRST" + Repeat('f', 94) + "\n").c_str());
    for (int i = 1; i < 1311; ++i) t->AppendText(line.c_str());
    EXPECT_LE(t->CharacterCount(), static_cast<long>(QVTerminalWindow::MaxCharacters) + 1);
    // Text is dropped a whole block at a time, so the count ends less than one block below the
    // upper bound. A lower count would mean that more was thrown away than needed.
    EXPECT_GT(t->CharacterCount(), static_cast<long>(QVTerminalWindow::MaxCharacters) + 1 - TBFileBuffer::BlockSize);
    std::string text = Text(t);
    EXPECT_EQ(static_cast<size_t>(t->CharacterCount()), text.size());
    EXPECT_EQ(std::string::npos, text.find("FIRST"));
    EXPECT_EQ(line, text.substr(text.size() - line.size()));
    // Adds up the used part of each block along the next pointers, to show that the running count
    // was reduced by exactly what the dropped blocks held.
    EXPECT_EQ(t->CharacterCount(), [&] {
        long n = 0;
        for (TBFileBuffer* b = t->FirstBlock(); b; b = b->next) n += b->used;
        return n;
    }());
    // The block that moved to the front must lose its link to the dropped one, or walking
    // backwards would reach freed memory.
    EXPECT_EQ(nullptr, t->FirstBlock()->previous);
}

// ---------------------------------------------------------------- painting and scrolling

TEST_F(Terminal, PaintsRedBetweenTheMarkersAndOnTheirContinuation)
{
    QVTerminalWindow* t = Make(false, true);
    int v = t->VisibleColumns();
    // Line 0: black, then red to the break; line 1: still red, then black.
    std::string text = "bbbb\x02" + Repeat('R', v - 4 + 4) + "\x03" "bbbb";
    t->AppendText(text.c_str());
    // Paints at once. Appending only has to mark the window as needing paint, and the pixels are
    // read back directly below.
    t->UpdateWindow();
    // The colour of the leftmost text pixel of a line, and whether a colour is on it.
    const COLORREF red = RGB(255, 0, 0), black = RGB(0, 0, 0);
    // Goes column by column, so the first match is the leftmost pixel of the line. Only pure red
    // and pure black count, which passes over the background and any blended edges of the letters.
    auto scan = [&](int line, COLORREF& leftmost, bool& hasRed, bool& hasBlack) {
        TClientDC dc(t->HWindow);
        leftmost = CLR_INVALID;
        hasRed = hasBlack = false;
        int width = t->GetClientRect().Width();
        for (int x = 0; x < width; ++x)
            for (int y = line * t->LineHeight(); y < (line + 1) * t->LineHeight(); ++y) {
                // The mask leaves the three colour bytes. A pixel that cannot be read comes back
                // as CLR_INVALID, which becomes 0xFFFFFF here and is skipped like any other
                // colour.
                COLORREF c = dc.GetPixel(x, y) & 0xFFFFFF;
                if (c != red && c != black) continue;
                if (leftmost == CLR_INVALID) leftmost = c;
                (c == red ? hasRed : hasBlack) = true;
            }
    };
    COLORREF left;
    bool hasRed, hasBlack;
    scan(0, left, hasRed, hasBlack);
    EXPECT_EQ(black, left);
    EXPECT_TRUE(hasRed);
    scan(1, left, hasRed, hasBlack);
    EXPECT_EQ(red, left) << "the continuation stays red";
    EXPECT_TRUE(hasBlack);
    scan(2, left, hasRed, hasBlack);
    // The text has only two lines, so leftmost keeps its starting value, which here means that no
    // text pixel was found.
    EXPECT_EQ(CLR_INVALID, left);
}

TEST_F(Terminal, FollowsTheEndOnlyWithTheFocus)
{
    QVTerminalWindow* t = Make(false, false);
    t->SetFocus();
    ASSERT_TRUE(t->HasFocus());
    for (int i = 0; i < 60; ++i) t->AppendText("line\n");
    t->UpdateWindow();
    ASSERT_GT(t->RangeY(), 0);
    // Sixty lines that end in a line feed leave an empty line after them, which counts too: 61 in
    // all. The range is what does not fit into the window.
    EXPECT_EQ(61 - t->VisibleLines(), t->RangeY());
    EXPECT_EQ(t->RangeY(), t->ScrollY()) << "the last line in view";
    // With wrapping off, the sideways range comes from the fixed width of 100 columns and not from
    // the longest line, which has only four characters here.
    EXPECT_EQ(100 - t->VisibleColumns(), t->RangeX());

    ::SetFocus(frame->StatusBar()->HWindow);
    EXPECT_FALSE(t->HasFocus());
    // The arguments are column and row. Row 3 is far from the end, so following the new text by
    // mistake would show clearly.
    t->ScrollTo(0, 3);
    for (int i = 0; i < 10; ++i) t->AppendText("more\n");
    t->UpdateWindow();
    EXPECT_EQ(3, t->ScrollY()) << "left where the user put it";
    // Taking the focus is enough to move the view to the end; nothing is appended in between.
    t->SetFocus();
    t->UpdateWindow();
    EXPECT_EQ(t->RangeY(), t->ScrollY()) << "back at the end with the focus";
}

TEST_F(Terminal, KeysScrollByUnitsPagesAndToTheEdges)
{
    QVTerminalWindow* t = Make(false, false);
    for (int i = 0; i < 80; ++i) t->AppendText((Repeat('w', 99) + "\n").c_str());
    // The terminal need not hold the focus for this test, since the keys below are sent straight
    // to its window.
    frame->SetFocus();
    t->ScrollTo(5, 20);
    // Static, because the key hook takes a plain function pointer and a lambda converts to one
    // only when it captures nothing.
    static bool ctrl = false;
    // The high bit of the result means that the key is down, as with GetKeyState. Only the control
    // key is ever reported as held.
    seam::SetKeyState([](int vk) -> SHORT { return vk == VK_CONTROL && ctrl ? SHORT(0x8000) : SHORT(0); });
    auto key = [&](UINT vk, bool withCtrl) {
        ctrl = withCtrl;
        t->SendMessage(WM_KEYDOWN, vk, 1);
    };
    // A page is the number of lines that fit, less one, so a line of the old view stays visible.
    // With 16-pixel lines and a height of 319, this gives 320 / 16 - 1 = 19.
    int page = (t->GetClientRect().Height() + 1) / t->LineHeight() - 1;
    key(VK_DOWN, false);
    EXPECT_EQ(21, t->ScrollY());
    key(VK_LEFT, false);
    EXPECT_EQ(4, t->ScrollX());
    // The row is 21 here, so the exact difference can be expected only while a page has at most 21
    // lines; a taller window would stop at row 0.
    key(VK_PRIOR, false);
    EXPECT_EQ(21 - page, t->ScrollY());
    // Without control, Home moves sideways only and leaves the row alone. With control, Home and
    // End go to the corners of the text.
    key(VK_HOME, false);
    EXPECT_EQ(0, t->ScrollX());
    EXPECT_EQ(21 - page, t->ScrollY());
    key(VK_END, true);
    EXPECT_EQ(t->RangeX(), t->ScrollX());
    EXPECT_EQ(t->RangeY(), t->ScrollY());
    key(VK_HOME, true);
    EXPECT_EQ(0, t->ScrollX());
    EXPECT_EQ(0, t->ScrollY());
    // Control turns Page Down into a jump to the last row, however far away it is.
    key(VK_NEXT, true);
    EXPECT_EQ(t->RangeY(), t->ScrollY());
}

// ---------------------------------------------------------------- the log file

TEST_F(Terminal, LogsWhatItShowsAndIsCompleteAfterEveryPoll)
{
    testenv::TempDir dir;
    // Static, so that the dialog hook below can reach it without a capture; the hook is a plain
    // function pointer.
    static std::string chosen;
    chosen = dir.file("new.log");
    // The name passed in is the default offered to the user, and the same string carries the
    // choice back. Returning true stands for OK.
    terminalseam::SetLogFileDialog([](HWND, RWCString& name) {
        EXPECT_EQ("terminal.log", name.str());
        name = chosen.c_str();
        return true;
    });
    QVTerminalWindow* t = Make(false, false);
    t->SendMessage(WM_COMMAND, CM_TERMINAL_LOG, 0);
    ASSERT_TRUE(t->Logging());
    // Logging being on does not mean that the file is open. It is closed again after the command,
    // so the first message is already on disk when the test reads it.
    EXPECT_FALSE(t->LogOpen());
    EXPECT_EQ("\nTerminal file logging enabled.\n", testenv::ReadFile(chosen));
    EXPECT_TRUE(ReadSettingBool("FileLogging", false));
    EXPECT_EQ(chosen, ReadSettingString("LogFileName", "").str());

    // The log differs from the buffer here. In the buffer the carriage return empties the line,
    // but the file gets abc with its CR LF and loses only the bell and the markers.
    t->AppendText("a\x07\x02" "b\x03" "c\r\n");
    // There are no links to read, yet the poll still closes the log, which makes the appended text
    // complete on disk.
    t->PollLinks();
    EXPECT_FALSE(t->LogOpen());
    EXPECT_EQ("\nTerminal file logging enabled.\nabc\r\n", testenv::ReadFile(chosen))
        << "no bell, no markers, the line ends as they came";

    // The same command turns logging off. Its closing message still goes into the file, while text
    // appended after it does not.
    t->SendMessage(WM_COMMAND, CM_TERMINAL_LOG, 0);
    EXPECT_FALSE(t->Logging());
    EXPECT_FALSE(ReadSettingBool("FileLogging", true));
    t->AppendText("unlogged");
    EXPECT_EQ("\nTerminal file logging enabled.\nabc\r\n\nTerminal file logging disabled.\n", testenv::ReadFile(chosen));
}

TEST_F(Terminal, AnExistingLogIsOverwrittenAppendedOrChosenAgain)
{
    testenv::TempDir dir;
    // These are static because the dialog hook can have no captures; the count of dialogs is kept
    // the same way.
    static std::string existing, other;
    static int asked;
    existing = dir.file("old.log");
    other = dir.file("other.log");
    const char* enabled = "\nTerminal file logging enabled.\n";
    const struct {
        int answer;
        // What the two files hold afterwards. Yes drops the old text, No writes after it, and
        // Cancel leaves it alone and moves on to the second file.
        std::string oldAfter, otherAfter;
    } cases[] = {
        {IDYES, enabled, ""},
        {IDNO, std::string("before") + enabled, ""},
        {IDCANCEL, "before", enabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each round starts with the old file in place and the other one absent, so the answers of
        // the round before have no effect.
        testenv::WriteFile(existing, "before");
        ::DeleteFileA(other.c_str());
        // The round before left FileLogging on. If it stayed, the new window would start with
        // logging on and the command would turn it off without asking.
        WriteSettingString("FileLogging", nullptr);
        asked = 0;
        terminalseam::SetLogFileDialog([](HWND, RWCString& name) {
            // Gives the existing file first and the absent one if asked again. After Cancel, asked
            // reaches 2, and since other.log does not exist no second question comes, which is why
            // one message box is expected in each round.
            name = (++asked == 1 ? existing : other).c_str();
            return true;
        });
        QVTerminalWindow* t = Make(false, false);
        testenv::ClearMessageBoxes();
        testenv::QueueMessageBoxAnswer(c.answer);
        t->SendMessage(WM_COMMAND, CM_TERMINAL_LOG, 0);
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        const auto& box = testenv::MessageBoxes()[0];
        EXPECT_EQ("The file " + existing +
                      " already exists. Choose Yes to Overwrite the file, No to Append to the file, or Cancel to "
                      "choose a new file.",
                  box.text);
        EXPECT_EQ("Overwrite Log File?", box.caption);
        EXPECT_EQ(0x123u, box.flags);
        EXPECT_EQ(c.answer == IDCANCEL ? 2 : 1, asked);
        EXPECT_TRUE(t->Logging());
        EXPECT_EQ(c.oldAfter, testenv::ReadFile(existing));
        if (c.answer == IDCANCEL) {
            EXPECT_EQ(c.otherAfter, testenv::ReadFile(other));
        }
        t->CloseLog();
    }
}

TEST_F(Terminal, CancellingTheFileDialogChangesNothing)
{
    terminalseam::SetLogFileDialog([](HWND, RWCString&) { return false; });
    QVTerminalWindow* t = Make(false, false);
    t->SendMessage(WM_COMMAND, CM_TERMINAL_LOG, 0);
    EXPECT_FALSE(t->Logging());
    // The empty default shows that cancelling did not even store False.
    EXPECT_EQ("", ReadSettingString("FileLogging", "").str());
    // A started log announces itself with a message; the empty buffer shows that a cancelled one
    // does not.
    EXPECT_EQ(0, t->CharacterCount());
}

TEST_F(Terminal, LoggingIsRestoredWhenTheWindowIsMade)
{
    testenv::TempDir dir;
    std::string path = dir.file("kept.log");
    testenv::WriteFile(path, "old ");
    WriteSettingBool("FileLogging", true);
    WriteSettingString("LogFileName", path.c_str());
    // The stored name is used without a dialog or a question about the existing file, and the old
    // content is kept.
    QVTerminalWindow* t = Make(false, false);
    EXPECT_TRUE(t->Logging());
    t->AppendText("new");
    t->PollLinks();
    EXPECT_EQ("old new", testenv::ReadFile(path)) << "appended";

    // A log that cannot be opened leaves logging off.
    WriteSettingString("LogFileName", dir.file("no such folder\\x.log").c_str());
    // FileLogging is still set at this point, so the failed opening alone is what keeps logging
    // off. The window itself must still come up.
    t = Make(false, false);
    EXPECT_FALSE(t->Logging());
}

// ---------------------------------------------------------------- commands and settings

namespace {
// Records what a query reports. The value -1 means that the method was not called, which tells a
// command without a check mark from one that is unchecked, 0.
struct RecordingApprover : QVApprover {
    int enabled = -1, checked = -1;
    void Enable(bool e) override { enabled = e; }
    void Check(bool c) override { checked = c; }
};
} // namespace

TEST_F(Terminal, CommandsNeedTheSettingsBitAndCarryTheirChecks)
{
    QVTerminalWindow* t = Make(true, false);
    const struct { unsigned long id; int checked; } rows[] = {
        {CM_TERMINAL_CLEAR, -1}, {CM_TERMINAL_LOG, 0}, {CM_TERMINAL_TIMESTAMP, 1}, {CM_TERMINAL_WRAP, 0}, {CM_TERMINAL_FONT, -1},
    };
    // The window was made with stamps on and wrapping off, so the checks must be 1 and 0. Clear
    // and font have no state and must not call Check at all.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        QVUserCommand command(r.id);
        RecordingApprover a;
        EXPECT_TRUE(t->Query(command, a));
        EXPECT_EQ(1, a.enabled);
        EXPECT_EQ(r.checked, a.checked);
    }
    QVUserCommand other(112);
    RecordingApprover none;
    EXPECT_FALSE(t->Query(other, none)) << "left to the frame";

    t->SendMessage(WM_COMMAND, CM_TERMINAL_TIMESTAMP, 0);
    t->SendMessage(WM_COMMAND, CM_TERMINAL_WRAP, 0);
    EXPECT_FALSE(t->TimeStamps());
    EXPECT_TRUE(t->LineWrap());
    EXPECT_FALSE(ReadSettingBool("TimeStamp", true));
    EXPECT_TRUE(ReadSettingBool("AutoWrap", false));
    // The red marker is left open on purpose, so that clearing happens in the middle of a
    // highlight.
    t->AppendText("abc\x02");
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    EXPECT_EQ("", Text(t)) << "time stamps are off now";
    t->AppendText("\x02" "x\x03");
    t->SendMessage(WM_COMMAND, CM_TERMINAL_TIMESTAMP, 0);
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    EXPECT_EQ("", Text(t)) << "the stamp waits for the line's text";
    t->AppendText("x");
    EXPECT_EQ(S + "x", Text(t));

    // An operator without bit 0x20: greyed, and refused by accelerator too.
    SetOperatorPrivileges(0x10);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    QVUserCommand wrap(CM_TERMINAL_WRAP);
    RecordingApprover grey;
    // Query still returns true without the privilege: the terminal recognises the command and only
    // disables it. Returning false would pass the command on, as with 112 above.
    EXPECT_TRUE(t->Query(wrap, grey));
    EXPECT_EQ(0, grey.enabled);
    g_beeps = 0;
    // Sent directly, as an accelerator does, so the greyed menu item does not stop it and the
    // handler has to check the privilege itself. Wrapping was on and must stay on.
    t->SendMessage(WM_COMMAND, CM_TERMINAL_WRAP, 0);
    EXPECT_TRUE(t->LineWrap());
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("Insufficient Privilege", Field(1));
    // Takes back the privileges set above, which are shared state and would otherwise carry over
    // into later tests.
    LoadOperatorPrivileges();
}

namespace {
// A copy of the structure only. The pointers in it belong to the caller and may be dead once the
// dialog returns, so tests read just the plain values, such as Flags.
CHOOSEFONTA g_seenFont;
// Takes the place of ChooseFont. It checks the defaults that the terminal passes in, then changes
// the caller's structures as the real dialog does after OK. A negative height is the height of the
// characters, not of the whole cell.
BOOL WINAPI ChooseBoldCourierNew(CHOOSEFONTA* cf)
{
    g_seenFont = *cf;
    EXPECT_STREQ("Courier", cf->lpLogFont->lfFaceName);
    EXPECT_EQ(-17, cf->lpLogFont->lfHeight);
    EXPECT_STREQ("Normal", cf->lpszStyle);
    std::strcpy(cf->lpLogFont->lfFaceName, "Courier New");
    cf->lpLogFont->lfHeight = -24;
    cf->lpLogFont->lfWeight = 700;
    cf->lpLogFont->lfItalic = TRUE;
    std::strcpy(cf->lpszStyle, "Bold Italic");
    cf->rgbColors = RGB(0, 0, 128);
    return TRUE;
}
} // namespace

TEST_F(Terminal, TheFontDialogWritesTheSixKeys)
{
    terminalseam::SetFontDialog(&ChooseBoldCourierNew);
    QVTerminalWindow* t = Make(false, false);
    int height = t->LineHeight();
    t->SendMessage(WM_COMMAND, CM_TERMINAL_FONT, 0);
    // The dialog starts from the passed font because of CF_INITTOLOGFONTSTRUCT, and the style text
    // goes in and out because of CF_USESTYLE.
    const DWORD flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_ANSIONLY | CF_NOSIMULATIONS | CF_EFFECTS | CF_USESTYLE |
                        CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
    EXPECT_EQ(flags, g_seenFont.Flags);
    EXPECT_EQ("Courier New", ReadSettingString("TerminalFont", "").str());
    EXPECT_EQ("Bold Italic", ReadSettingString("TerminalFontStyle", "").str());
    // The height is stored without its sign: -24 is written as 24, and the next window turns it
    // back into -24.
    EXPECT_EQ(24, ReadSettingInt("TerminalFontHeight", 0));
    EXPECT_EQ(700, ReadSettingInt("TerminalFontWeight", 0));
    EXPECT_TRUE(ReadSettingBool("TerminalFontItalic", false));
    EXPECT_EQ("0 0 128", ReadSettingString("TerminalFontColor", "").str());
    EXPECT_NE(height, t->LineHeight()) << "the metrics follow the font";

    // The next window starts from them.
    t = Make(false, false);
    EXPECT_STREQ("Courier New", t->Font().lfFaceName);
    EXPECT_EQ(-24, t->Font().lfHeight);
    // The mask drops the top byte of the colour value, which is not part of the red, green and
    // blue.
    EXPECT_EQ(RGB(0, 0, 128), t->TextColor() & 0xFFFFFF);
}

TEST_F(Terminal, SettingsAreSavedAndTheFrameSavesThemAtClose)
{
    QVTerminalWindow* t = Make(true, true);
    t->MoveWindow(10, 20, 380, 250, true);
    t->SaveSettings();
    EXPECT_EQ("10 20 380 250", ReadSettingString("TerminalPosition", "").str());
    EXPECT_TRUE(ReadSettingBool("TimeStamp", false));
    EXPECT_TRUE(ReadSettingBool("AutoWrap", false));
    t->MoveWindow(30, 40, 300, 200, true);
    // Removes the key so that the True read at the end can only have been written by CanClose.
    WriteSettingString("TimeStamp", nullptr);
    EXPECT_TRUE(frame->CanClose());
    EXPECT_EQ("30 40 300 200", ReadSettingString("TerminalPosition", "").str());
    EXPECT_TRUE(ReadSettingBool("TimeStamp", false));
}

TEST_F(Terminal, TheFrameShowsOneTerminalAndItsSystemMenuCannotCloseIt)
{
    frame->ShowTerminal();
    QVTerminalWindow* t = GetTerminalWindow();
    ASSERT_TRUE(t && t->HWindow);
    char cls[64] = "";
    ::GetClassNameA(t->HWindow, cls, sizeof cls);
    EXPECT_STREQ("QVTerminalWindow", cls);
    EXPECT_EQ("Terminal", t->GetWindowText());
    DWORD style = t->Attr.Style;
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_TRUE(::GetClassLongPtrA(t->HWindow, GCLP_HICON));
    // Asking for the terminal again must restore the minimised window and keep the same object,
    // not create a second one.
    t->ShowWindow(SW_MINIMIZE);
    frame->ShowTerminal();
    EXPECT_EQ(t, GetTerminalWindow());
    EXPECT_FALSE(t->IsIconic());

    UINT state = ::GetMenuState(t->GetSystemMenu(false), SC_CLOSE, MF_BYCOMMAND);
    EXPECT_TRUE(state & MF_GRAYED);
    // Sent past the grey menu item, to show that the window refuses the command itself. Closed
    // windows are deleted later, so DeleteCondemned runs before the pointer is compared.
    t->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    TApplication::DeleteCondemned();
    EXPECT_EQ(t, GetTerminalWindow());
    EXPECT_TRUE(::IsWindow(t->HWindow));

    // Row 101: the frame's command, with bit 0x10.
    QVUserCommand show(101);
    RecordingApprover a;
    EXPECT_TRUE(frame->Query(show, a));
    EXPECT_EQ(1, a.enabled);
    // Bit 0x20 without 0x10 allows the terminal's settings but not the frame's command. The query
    // keeps answering true and changes only the enabled state.
    SetOperatorPrivileges(0x20);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    EXPECT_TRUE(frame->Query(show, a));
    EXPECT_EQ(0, a.enabled);
    // With the window gone, a command that was wrongly carried out would show up as a new window.
    // Execute returns true all the same, since a refused command counts as handled.
    delete t;
    g_beeps = 0;
    EXPECT_TRUE(frame->Execute(show));
    EXPECT_EQ(nullptr, GetTerminalWindow());
    EXPECT_EQ(1, g_beeps);
    LoadOperatorPrivileges();

    testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);
    // A second, separate way to have no terminal: the user may do everything again, but the
    // setting keeps ShowTerminal from making a window.
    WriteSettingBool("ShowTerminalWindow", false);
    frame->ShowTerminal();
    EXPECT_EQ(nullptr, GetTerminalWindow());
}

TEST_F(Terminal, TheStartUpChainOpensTheTerminalOnTheLinks)
{
    IniWriteString("tolmir", "qvdpu_open", "False");
    frame->StartUp();
    // Start-up goes on while messages are handled, so the test has to pump them until it has
    // finished.
    ASSERT_TRUE(testenv::PumpUntil([&] { return !frame->IsStartingUp(); }));
    QVTerminalWindow* t = GetTerminalWindow();
    ASSERT_TRUE(t && t->HWindow);
    DpuLink *a, *b;
    GetDpuLinks(a, b);
    ASSERT_TRUE(a);
    // The window must hold the very links that start-up created. The second one may be null, and
    // the comparison is still right then.
    EXPECT_EQ(a, t->LinkA());
    EXPECT_EQ(b, t->LinkB());
    // The start-up's new view goes before the links it holds.
    ConfigManagerExit();
    TApplication::DeleteCondemned();
    // The timer must not fire once TearDown starts to delete the window and the links.
    StopPollTimer();
    IniWriteString("tolmir", "qvdpu_open", nullptr);
}

TEST_F(Terminal, WriteToTerminalReadsItsSwitchOnce)
{
    // With no terminal window the text is dropped without an error.
    WriteToTerminal("nobody");
    QVTerminalWindow* t = Make(false, false);
    WriteToTerminal("off ");
    EXPECT_EQ("", Text(t));
    WriteSettingBool("EnableWriteToTerm", true);
    // The setting is on by now, but the answer found earlier is kept until the reset below. A user
    // would therefore have to restart the program to see a change.
    WriteToTerminal("still off ");
    EXPECT_EQ("", Text(t)) << "read once";
    terminalseam::ResetWriteToTerminal();
    WriteToTerminal("on");
    EXPECT_EQ("on", Text(t));
    TerminalAppendText("!");
    EXPECT_EQ("on!", Text(t));
}

// ---------------------------------------------------------------- against the stand-in server

namespace {
DWORD g_fastTicks = 0;
// Moves 600 ms ahead with each call, so any two readings are already further apart than the 500 ms
// a poll may spend on a link.
DWORD FastTicks() { return g_fastTicks += 600; }

// Adds a running server to the fixture, and through Open a second client, mine. Text that this
// client puts reaches the terminal by way of the server, and what the terminal sends can be read
// back from it.
class TerminalServer : public Terminal {
protected:
    void SetUp() override
    {
        Terminal::SetUp();
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("T");
        IniWriteString("QVDPU", "TestControl", "True");
        IniWriteString("tolmir", "qvdpu_open", "False");
        DpuStubInit();
        ASSERT_EQ(0, StartDpuServer("loc1"));
        // The links can connect only when the server is up, so the tests must not start before
        // this.
        ASSERT_TRUE(serverproc::WaitForServer(0));
    }
    void TearDown() override
    {
        // The clients go first: the test's own link here, then the window and its links in the
        // base TearDown. The server is stopped only after that, so no link outlives it.
        delete mine;
        mine = nullptr;
        Terminal::TearDown();
        serverproc::StopServer(0);
        // Done here as well, in case a failed assertion ended a test while the fast clock was
        // still installed.
        seam::SetTickSource(nullptr);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("tolmir", "qvdpu_open", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
    }
    // The links from the words, a terminal window on them and a link of the test's own.
    QVTerminalWindow* Open(const char* words, bool stamps = true)
    {
        // The links must exist before Make, because the window picks them up when it is created.
        // Call Open once per test, since a second call would lose the first link in mine.
        CreateDpuLinks(words);
        DpuLink *a, *b;
        GetDpuLinks(a, b);
        EXPECT_TRUE(a && !a->IsDead());
        if (b) {
            EXPECT_FALSE(b->IsDead());
        }
        // A location of its own: the server keeps one terminal per caller.
        mine = new DpuLink("loc3");
        EXPECT_FALSE(mine->IsDead());
        QVTerminalWindow* t = Make(stamps, false);
        // The greeting stays in the buffer, which is why most tests send the clear command before
        // they compare texts.
        t->PollLinks(); // what the server said before
        DrainMine();
        return t;
    }
    std::string DrainMine()
    {
        std::string all;
        for (;;) {
            char buf[256];
            // On the way in this is the size of the buffer, on the way out the number of bytes
            // read, so it has to be set again for each turn. An error or an empty read ends the
            // loop, and what was read so far is returned.
            uint32_t n = sizeof buf;
            if (DpuReadText(mine, buf, &n) != 0 || n == 0) break;
            all.append(buf, n);
        }
        return all;
    }
    // Returns the characters the server has received since the last call; reading takes them away.
    // If the call fails, n is still 0 and the result is empty.
    std::string Input()
    {
        char buf[256];
        uint32_t n = 0;
        EXPECT_EQ(0, DpuDevCtl(mine, DpuTestDevice, DpuTestInput, 0, nullptr, sizeof buf, buf, &n));
        return std::string(buf, n);
    }
    DpuLink* mine = nullptr;
};
} // namespace

TEST_F(TerminalServer, TextPutByAClientAppearsWithItsStamp)
{
    QVTerminalWindow* t = Open("/loc1");
    ASSERT_EQ(nullptr, t->LinkB());
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    // The leading line feed makes an empty line, which gets no stamp. The stamp appears once hello
    // begins.
    ASSERT_EQ(0, DpuPutString(mine, "\nhello\n"));
    t->PollLinks();
    EXPECT_EQ("\n" + S + "hello\n", Text(t)) << "no link prefix with one link";
}

TEST_F(TerminalServer, AuditLinesAndTheServersLinesEachTakeALine)
{
    QVTerminalWindow* t = Open("/loc1");
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    ASSERT_EQ(0, DpuPutString(mine, "Sound engine running\n"));
    // The audit text travels through the server like the other two, so it arrives in order. It is
    // passed without a line feed but still ends its own line.
    SecurityLog("Default User - Editing user database");
    ASSERT_EQ(0, DpuPutString(mine, "Compiling ...x.qvw\n"));
    t->PollLinks();
    EXPECT_EQ(S + "Sound engine running\n" + S + "Default User - Editing user database\n" + S + "Compiling ...x.qvw\n",
              Text(t));
}

TEST_F(TerminalServer, AFullChunkIsReadAgainWithinTheTick)
{
    QVTerminalWindow* t = Open("/loc1", false);
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    std::string text;
    // Six lines of 100 characters, each with its own letter, so that a lost, doubled or swapped
    // chunk changes the text.
    for (int i = 0; i < 6; ++i) text += Repeat(static_cast<char>('a' + i), 99) + "\n";
    ASSERT_EQ(0, DpuPutString(mine, text.c_str()));
    // A chunk of 255 bytes is a full one and means that more may be waiting, so the poll reads on.
    // The 90 bytes of the third chunk end it.
    t->PollLinks();
    EXPECT_EQ(text, Text(t)) << "600 characters in one poll: 255, 255, 90";

    // Past 500 ms on the link the poll stops after the chunk it has.
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    ASSERT_EQ(0, DpuPutString(mine, text.c_str()));
    // Installed only now, so that the first half of the test runs on the real clock and has time
    // for all three chunks.
    seam::SetTickSource(&FastTicks);
    t->PollLinks();
    EXPECT_EQ(text.substr(0, 255), Text(t));
    // Nothing is lost when a poll stops early: the next one continues with characters 255 to 509,
    // and the last 90 are still waiting.
    t->PollLinks();
    EXPECT_EQ(text.substr(0, 510), Text(t));
    seam::SetTickSource(nullptr);
}

TEST_F(TerminalServer, TwoLinksPrefixTheirLinesWithTheirNames)
{
    QVTerminalWindow* t = Open("/loc1 -loc2");
    ASSERT_TRUE(t->LinkB());
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    // One text from the third client is sent to both of the terminal's locations, so it shows up
    // twice. The prefix follows the stamp.
    ASSERT_EQ(0, DpuPutString(mine, "x\n"));
    t->PollLinks();
    EXPECT_EQ(S + "(loc1)x\n" + S + "(loc2)x\n", Text(t)) << "each line names the link it came from";
    // Appended outside a poll: no link is being read.
    t->AppendText("y\n");
    EXPECT_EQ(S + "(loc1)x\n" + S + "(loc2)x\n" + S + "y\n", Text(t));

    // Activation: the terminal's fields.
    t->Activate();
    EXPECT_EQ("loc1 loc2", Field(6));
    EXPECT_EQ(static_cast<void*>(t), GetStatusFieldOwner(6));
    EXPECT_EQ(static_cast<void*>(t), GetStatusFieldOwner(14));
    EXPECT_EQ(static_cast<void*>(t), GetStatusFieldOwner(0));
}

TEST_F(TerminalServer, TypedCharactersReachTheServer)
{
    QVTerminalWindow* t = Open("/loc1");
    // Throws away input that arrived before, so that the next call returns only the keys typed
    // here.
    Input();
    t->SendMessage(WM_CHAR, 'k', 1);
    t->SendMessage(WM_CHAR, '\r', 1);
    EXPECT_EQ("k\r", Input());

    // Without bit 0x10 nothing is sent.
    SetOperatorPrivileges(0x20);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    g_beeps = 0;
    t->SendMessage(WM_CHAR, 'z', 1);
    EXPECT_EQ("Insufficient Privilege", Field(1));
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("", Input());
    LoadOperatorPrivileges();
    testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);

    // A dead link says so.
    t->SendMessage(WM_COMMAND, CM_TERMINAL_CLEAR, 0);
    // Turns the stamps off, since Open turned them on; the message about the dead link is then
    // expected without one.
    t->SendMessage(WM_COMMAND, CM_TERMINAL_TIMESTAMP, 0);
    serverproc::KillServer(0);
    // The typed q itself appears nowhere. The terminal shows only what the server returns, and
    // here it names the link that failed instead.
    t->SendMessage(WM_CHAR, 'q', 1);
    EXPECT_EQ("\nTerminal link dead - loc1", Text(t));
    t->PollLinks();
    EXPECT_EQ("\nTerminal link dead - loc1", Text(t)) << "a failed read adds nothing";
}

TEST_F(TerminalServer, WithoutLinkATypingShowsTheDeadLine)
{
    QVTerminalWindow* t = Make(false, false);
    // This test does not call Open, so the window has no link at all. The message then ends in an
    // empty name.
    ASSERT_EQ(nullptr, t->LinkA());
    t->SendMessage(WM_CHAR, 'k', 1);
    EXPECT_EQ("\nTerminal link dead - ", Text(t));
    t->PollLinks();
    // Text sent by the program is dropped silently without a link; only a typed character brings
    // up the message.
    t->SendText("nowhere");
    EXPECT_EQ("\nTerminal link dead - ", Text(t));
}

TEST_F(TerminalServer, LogOnAndLogOffReachTheServerAsAuditLines)
{
    Open("/loc1");
    QVUser ann("Ann", QVPassword("pw"), PRIV_LEVEL_DESIGNER);
    // Ends the superuser's session from SetUp without an audit line, so that Ann's lines are the
    // only ones in the expected text.
    SetCurrentUser(nullptr);
    LogOnUser(&ann);
    LogOffUser(nullptr, false);
    EXPECT_EQ("Ann - Logged ON\nAnn - Logged OFF\n", DrainMine());
    // The links stay open, and only the window is gone. The missing line shows that audit text
    // depends on the window and not on a working link.
    delete GetTerminalWindow();
    LogOnUser(&ann);
    EXPECT_EQ("", DrainMine()) << "dropped without a terminal window";
    // Ann lives on this function's stack, so the global pointer to her must be cleared before the
    // test returns.
    SetCurrentUser(nullptr);
}
