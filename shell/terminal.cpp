/*
 * Keeps terminal text in a doubly linked chain of fixed-size blocks and shows it in a scrolling
 * MDI child. Text polled from the links, passed to WriteToTerminal or produced by the window
 * itself goes through ProcessChar, which deals with stamps, wrapping, the log and control
 * characters before the last block stores it. Highlights stay in the text as STX and ETX markers,
 * so painting and measuring must allow for them. Painting walks the chain with one shared state,
 * and a timer drives the polling for as long as the window exists.
 */
#include "shell/terminal.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/filebrws.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/strtools.h"
#include "shell/frame.h"
#include "shell/security.h"
#include "platform/seams.h"
#include "platform/tdc.h"
#include <commdlg.h>
#include <cstring>
#include <string>

namespace {

QVTerminalWindow* g_terminal = nullptr;
int g_writeToTerm = -1; // -1 until read
terminalseam::WriteRecorderFn g_writeRecorder = nullptr;

// Privilege bits for HasPrivilege: the first is needed to type to the link, the second to use the
// terminal's menu commands.
const unsigned long PrivInteract = 0x10;
const unsigned long PrivSettings = 0x20;

// STX starts red text and ETX ends it. Both are stored and counted as characters, but they take up
// no column and are not logged.
const char STX = 2, ETX = 3;

// When localtime fails the caller's value is left as it was, which is why AppendStamp passes a
// zeroed structure.
void LocalClock(struct tm& now)
{
    time_t t = time(nullptr);
    struct tm* local = localtime(&t);
    if (local) now = *local;
}

// On entry name is the suggestion for the dialog; it is replaced only when the user accepts a
// file.
bool SystemLogFileDialog(HWND owner, RWCString& name)
{
    QVFileBrowser browser(owner, "Log Files (*.log),*.log,Text Files (*.txt),*.txt,All Files (*.*),*.*",
                          "Select Log File", name.data(), "log", "LastLogFileDirectory", nullptr);
    if (!browser.BrowseForSave()) return false;
    name = browser.GetFileName();
    return true;
}

// These three calls go through pointers so that they can be replaced; the setters below put the
// default back when given null.
terminalseam::ClockFn g_clock = &LocalClock;
terminalseam::LogFileDialogFn g_logDialog = &SystemLogFileDialog;
terminalseam::FontDialogFn g_fontDialog = &::ChooseFontA;

// Bytes from 0x80 up fail the test whether char is signed or not.
bool IsPrinting(char c) { return c >= 0x20 && c <= 0x7E; }

BOOL TerminalPoll(void*)
{
    // The window is looked up afresh instead of being taken from the argument, so a poll without a
    // terminal touches nothing.
    if (!g_terminal) return FALSE;
    g_terminal->PollLinks();
    return TRUE;
}

} // namespace

namespace terminalseam {
void SetClock(ClockFn fn) { g_clock = fn ? fn : &LocalClock; }
void SetLogFileDialog(LogFileDialogFn fn) { g_logDialog = fn ? fn : &SystemLogFileDialog; }
void SetFontDialog(FontDialogFn fn) { g_fontDialog = fn ? fn : &::ChooseFontA; }
void ResetWriteToTerminal() { g_writeToTerm = -1; }
void SetWriteRecorder(WriteRecorderFn fn) { g_writeRecorder = fn; }
} // namespace terminalseam

QVTerminalWindow* GetTerminalWindow() { return g_terminal; }

void WriteToTerminal(const char* text)
{
    // The recorder gets the text even when there is no terminal or the setting is off.
    if (g_writeRecorder) g_writeRecorder(text ? text : "");
    if (!g_terminal) return;
    // The setting is read at the first write that finds a terminal and then remembered; a later
    // change is seen only after ResetWriteToTerminal.
    if (g_writeToTerm < 0) g_writeToTerm = ReadSettingBool("EnableWriteToTerm", false) ? 1 : 0;
    if (g_writeToTerm) g_terminal->AppendText(text);
}

void TerminalStartUp() {}
void TerminalShutDown() {}

// ---------------------------------------------------------------- blocks

TBFileBuffer::TBFileBuffer(QVTerminalWindow* owner, TBFileBuffer* previous) : owner(owner), previous(previous)
{
    // The new block hooks itself in behind previous, but the owner's last pointer is left for the
    // caller to update.
    if (previous) previous->next = this;
}

// Cuts the links on both sides without joining the neighbours or deleting them. Blocks may
// therefore be taken off the ends of the chain, while removing one from the middle would split it.
TBFileBuffer::~TBFileBuffer()
{
    if (previous && previous->next == this) previous->next = nullptr;
    if (next && next->previous == this) next->previous = nullptr;
}

// One pass of painting: the line being drawn, the run waiting to be drawn,
// the visible lines and the text's left edge.
struct TerminalPaintState {
    TDC* dc;
    // Counted from the start of the buffer, like firstLine and lastLine, not from the top of the
    // window.
    long line;
    long firstLine, lastLine;
    int left, right;
    int lineHeight, tabWidth;
    COLORREF textColor, windowColor;
    bool red;
    // Characters of one colour gathered so far; a run may continue from one block into the next.
    std::string run;
};

namespace {
void FlushRun(TerminalPaintState& p)
{
    if (p.run.empty()) return;
    if (p.line >= p.firstLine && p.line <= p.lastLine) {
        p.dc->SetTextColor(p.red ? QVTerminalWindow::HighlightColor() : p.textColor);
        // The position 0, 0 is ignored: Paint sets TA_UPDATECP, so the text starts at the current
        // position and moves it along.
        p.dc->TextOut(0, 0, p.run.data(), static_cast<int>(p.run.size()));
    }
    p.run.clear();
}

int LineTop(const TerminalPaintState& p) { return static_cast<int>((p.line - p.firstLine) * p.lineHeight); }

// Clears from the current position to x and leaves the position at x. The window is mostly
// invalidated without erasing, so without this fill the remains of longer old lines would stay
// visible.
void FillTo(TerminalPaintState& p, int x)
{
    TPoint at = p.dc->GetCurrentPosition();
    if (x > at.x) {
        TRect r(at.x, LineTop(p), x, LineTop(p) + p.lineHeight);
        TBrush brush(p.windowColor);
        p.dc->FillRect(r, brush);
    }
    p.dc->MoveTo(x, LineTop(p));
}
} // namespace

// Draws this block's share and returns false once the line is below the view, which ends the walk
// over the chain. The pending run is not flushed at the end of the block, because the line may go
// on in the next one.
bool TBFileBuffer::Paint(TerminalPaintState& p)
{
    TDC& dc = *p.dc;
    for (int i = 0; i < used; ++i) {
        if (p.line > p.lastLine) return false;
        char c = text[i];
        if (c == '\n') {
            FlushRun(p);
            if (p.line >= p.firstLine) FillTo(p, p.right);
            ++p.line;
            // Red ends with its line. ProcessChar stores a new STX after a wrap for this reason.
            p.red = false;
            dc.MoveTo(p.left, LineTop(p));
        } else if (c == STX || c == ETX) {
            // The text gathered so far must be drawn in the old colour before the colour changes.
            FlushRun(p);
            p.red = c == STX;
        } else if (c == '\t') {
            // The run has to be drawn first, since the tab is measured from the current position.
            FlushRun(p);
            if (p.line >= p.firstLine) {
                int x = dc.GetCurrentPosition().x;
                // Goes to the next stop, even from a position exactly on one: with tabWidth 64,
                // offset 70 goes to 128 and so does 64.
                FillTo(p, p.left + ((x - p.left) / p.tabWidth + 1) * p.tabWidth);
            }
        } else {
            p.run += c;
        }
    }
    return p.line <= p.lastLine;
}

long TBFileBuffer::TotalHeight()
{
    // Starts at 1 for the last line, which has no line end yet. Three line ends at a line height
    // of 16 give 64.
    long lines = 1;
    for (TBFileBuffer* b = this; b; b = b->next) lines += b->newlines;
    return lines * owner->lineHeight;
}

// Finds the pixel position after the first count characters, counted from this block. Only the
// text after the last line end is measured: for "ab\ncd" and count 5, y is one line height and x
// is the width of "cd".
TPoint TBFileBuffer::EndPosition(long count)
{
    long lines = 0;
    std::string tail;
    for (TBFileBuffer* b = this; b && count > 0; b = b->next) {
        int n = count < b->used ? static_cast<int>(count) : b->used;
        for (int i = 0; i < n; ++i) {
            if (b->text[i] == '\n') {
                ++lines;
                tail.clear();
            } else {
                tail += b->text[i];
            }
        }
        count -= n;
    }
    int markers = 0;
    for (char c : tail)
        if (c == STX || c == ETX) ++markers;
    int width = 0;
    if (!tail.empty()) {
        TScreenDC dc;
        TFont font(owner->font, NoAutoDelete);
        if (owner->font) dc.SelectObject(font);
        int tab = owner->TabWidth();
        // With a single tab stop given, Windows repeats it at equal distances, which matches the
        // tabs drawn by Paint.
        DWORD extent = ::GetTabbedTextExtentA(dc, tail.data(), static_cast<int>(tail.size()), 1, &tab);
        width = LOWORD(extent);
    }
    // The measured text still contains the markers, which Paint does not draw. One average
    // character width is taken off for each, which relies on a fixed-pitch font.
    return TPoint(width - markers * owner->charWidth, static_cast<int>(lines * owner->lineHeight));
}

// Returns the block that received the character, so that Store can keep last up to date. The
// block's newlines and the owner's count must change together with the text, because line counts
// and trimming are worked out from them.
TBFileBuffer* TBFileBuffer::Append(char c)
{
    TBFileBuffer* block = this;
    while (block->next) block = block->next;
    if (block->used == BlockSize) {
        // The constructor links the new block into the chain, so only the owner's last needs
        // setting here.
        block = new TBFileBuffer(owner, block);
        owner->last = block;
    }
    block->text[block->used++] = c;
    if (c == '\n') ++block->newlines;
    ++owner->count;
    return block;
}

// Takes one character off the end of the chain and returns false when there is none. A block
// emptied by this call stays until the next call, and the first block is never deleted, so the
// chain keeps at least one.
bool TBFileBuffer::RemoveLast()
{
    // This block may go with the emptied ones: nothing of it is used after.
    QVTerminalWindow* w = owner;
    TBFileBuffer* block = this;
    while (block->next) block = block->next;
    // An empty last block goes first, so the character comes from the one before.
    while (block->used == 0 && block->previous) {
        TBFileBuffer* empty = block;
        block = block->previous;
        // The destructor clears next in the block before it, which makes that one the end of the
        // chain.
        delete empty;
        w->last = block;
    }
    if (block->used == 0) return false;
    if (block->text[--block->used] == '\n') --block->newlines;
    --w->count;
    return true;
}

// Deletes back to the last line end and keeps that line end, so "ab\ncd" becomes "ab\n" and
// newlines stays right without a change. It goes on through emptied blocks and stops at the first
// one. This block may itself be deleted on the way, hence the copy of owner.
void TBFileBuffer::StartOfLastLine()
{
    QVTerminalWindow* w = owner;
    TBFileBuffer* block = this;
    while (block->next) block = block->next;
    for (;;) {
        while (block->used > 0 && block->text[block->used - 1] != '\n') {
            --block->used;
            --w->count;
        }
        if (block->used > 0 || !block->previous) return;
        TBFileBuffer* empty = block;
        block = block->previous;
        delete empty;
        w->last = block;
    }
}

// ---------------------------------------------------------------- window

DEFINE_RESPONSE_TABLE1(QVTerminalWindow, TMDIChild)
    EV_WM_SIZE,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
    EV_WM_CHAR,
    EV_WM_KEYDOWN,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_LBUTTONDOWN,
    EV_WM_MDIACTIVATE,
    EV_WM_INITMENUPOPUP,
    EV_WM_SYSCOMMAND,
END_RESPONSE_TABLE;

QVTerminalWindow::QVTerminalWindow(TMDIClient& parent)
    : TWindow(&parent, "Terminal"), TFrameWindow(&parent, "Terminal"), TMDIChild(parent, "Terminal")
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                 WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL;
    ReadSettingWindowRect("TerminalPosition", Attr);
    timeStamp = ReadSettingBool("TimeStamp", true);
    lineWrap = ReadSettingBool("AutoWrap", false);
    textColor = ReadSettingColor("TerminalFontColor", RGB(0, 0, 0));
    // Zeroed so that the members without a setting of their own start at their defaults.
    std::memset(&logFont, 0, sizeof logFont);
    ReadSettingText("TerminalFont", "Courier", logFont.lfFaceName, 31);
    char style[32] = "";
    ReadSettingText("TerminalFontStyle", "Normal", style, 31);
    fontStyle = style;
    // The setting is a positive number, while a negative lfHeight asks for a character height
    // rather than a cell height: 17 becomes -17.
    logFont.lfHeight = -ReadSettingInt("TerminalFontHeight", 17);
    logFont.lfWeight = ReadSettingInt("TerminalFontWeight", 400);
    logFont.lfItalic = ReadSettingBool("TerminalFontItalic", false) ? TRUE : FALSE;
    MakeFont();
    // Needs the font just made, and gives the character width and line height that later code
    // divides by.
    ComputeMetrics();
    // From here on first and last are never null between calls; the code that empties the buffer
    // puts a fresh block in.
    first = last = new TBFileBuffer(this, nullptr);
    // The first line is stamped as every other.
    stampDue = true;
    g_terminal = this;
}

QVTerminalWindow::~QVTerminalWindow()
{
    // The timer goes first, so that no poll can reach a window that is being taken apart.
    if (poll) RemoveTimerAction(poll);
    poll = nullptr;
    CloseLog();
    if (g_terminal == this) g_terminal = nullptr;
    // Done while the blocks still exist, because messages sent during the destruction may still
    // read the text.
    if (HWindow) Destroy(0);
    while (first) {
        TBFileBuffer* b = first;
        first = b->next;
        delete b;
    }
    last = nullptr;
    if (font) ::DeleteObject(font);
}

const char* QVTerminalWindow::GetClassName() { return "QVTerminalWindow"; }

void QVTerminalWindow::GetWindowClass(WNDCLASSA& wc)
{
    TMDIChild::GetWindowClass(wc);
    wc.hCursor = ::LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM);
    wc.hIcon = ::LoadIconA(GetResourceInstance(), "terminal");
}

void QVTerminalWindow::SetupWindow()
{
    TMDIChild::SetupWindow();
    AdjustScroller();
    // Links and log are set up before the timer is added, so that the first poll finds them ready.
    GetDpuLinks(linkA, linkB);
    RWCString name = ReadSettingString("LogFileName", "Terminal.Log");
    if (ReadSettingBool("FileLogging", false) && !name.isNull()) OpenLog(name.data(), false);
    poll = AddTimerAction(&TerminalPoll, this, 0, static_cast<DWORD>(ReadSettingInt("TerminalPollTime", 100)));
    GreySystemClose();
}

void QVTerminalWindow::CleanupWindow()
{
    if (poll) RemoveTimerAction(poll);
    // Set to null so that the destructor does not remove the same timer action again.
    poll = nullptr;
    TMDIChild::CleanupWindow();
}

// ---------------------------------------------------------------- text

void QVTerminalWindow::AppendText(const char* text)
{
    if (!text) return;
    AppendChars(text, std::strlen(text));
}

void QVTerminalWindow::AppendChars(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) ProcessChar(text[i]);
    // Done once for the whole piece of text rather than for each character.
    AdjustScroller();
    // Without erasing, since Paint covers the whole client area itself; this avoids flicker.
    if (HWindow) Invalidate(false);
}

// The result still holds the STX and ETX markers and the line ends put in by wrapping.
RWCString QVTerminalWindow::BufferText() const
{
    std::string s;
    for (TBFileBuffer* b = first; b; b = b->next) s.append(b->text, b->used);
    return RWCString(s.data(), s.size());
}

int QVTerminalWindow::BlockCount() const
{
    int n = 0;
    for (TBFileBuffer* b = first; b; b = b->next) ++n;
    return n;
}

long QVTerminalWindow::LineCount() const
{
    long lines = 1;
    for (TBFileBuffer* b = first; b; b = b->next) lines += b->newlines;
    return lines;
}

char QVTerminalWindow::LastChar() const
{
    // The last block may be empty after a removal, so the search goes backwards; 0 means that the
    // buffer is empty.
    for (TBFileBuffer* b = last; b; b = b->previous)
        if (b->used > 0) return b->text[b->used - 1];
    return 0;
}

void QVTerminalWindow::Store(char c)
{
    last = last->Append(c);
}

// The order matters: the stamp comes before the character that caused it, trimming and wrapping
// before the character is stored, and the log gets the character before a control code acts on the
// buffer. AppendStamp calls back into this method.
void QVTerminalWindow::ProcessChar(char c)
{
    // A bell sounds and goes no further: it is not stored, logged or stamped.
    if (c == 7) {
        seam::MessageBeep(0xFFFFFFFF);
        return;
    }
    // Stamped when the line gets its text, so that a line end leaves no line
    // holding only a stamp; the prefix names the link whose text it is. A
    // highlight that opens the line starts after the stamp.
    if (stampDue && c != 10 && c != 12 && c != 13 && c != ETX) {
        // Cleared first because the stamp's own characters come through here too; otherwise they
        // would ask for a stamp again without end.
        stampDue = false;
        AppendStamp();
    }
    if (c == STX) highlight = true;
    if (c == ETX) highlight = false;
    // Trimming takes a whole block at a time, so the buffer shrinks in steps and may exceed the
    // limit by a little in between.
    if (count > MaxCharacters) DropFirstBlock();
    // With a width of 100, the character that arrives at column 100 starts a new line. This line
    // end goes into the buffer but not into the log, and an open highlight is started again after
    // it.
    if (column >= WrapWidth()) {
        Store('\n');
        if (highlight) Store(STX);
        column = 0;
    }
    if (c != STX && c != ETX) WriteLog(c);
    switch (c) {
    case 8:
        if (count > 0) {
            last->RemoveLast();
            // Line ends, tabs and markers before it go with it.
            while (count > 0 && !IsPrinting(LastChar())) last->RemoveLast();
            if (column > 0) --column;
        } else {
            Store(c);
            ++column;
        }
        break;
    case 12:
        ClearBuffer();
        break;
    case 13:
        // A carriage return erases the current line's text instead of letting new text overwrite
        // it. Straight after a line feed there is nothing to erase.
        last->StartOfLastLine();
        column = 0;
        highlight = false;
        stampDue = true;
        break;
    case 10:
        Store(c);
        column = 0;
        highlight = false;
        stampDue = true;
        break;
    default:
        Store(c);
        if (c != STX && c != ETX) ++column;
        break;
    }
    // Paint sees this flag and scrolls to followCount when the window has the focus.
    newText = true;
    followCount = count;
}

// The stamp goes through ProcessChar, so it takes up columns and is written to the log like
// received text. The time part is 17 characters long.
void QVTerminalWindow::AppendStamp()
{
    if (timeStamp) {
        struct tm now = {};
        g_clock(now);
        char stamp[256] = "";
        size_t n = strftime(stamp, sizeof stamp, "[%m/%d/%y %H:%M] ", &now);
        for (size_t i = 0; i < n; ++i) ProcessChar(stamp[i]);
    }
    // The link is named only while PollLinks is reading it and only when there are two different
    // links; text from elsewhere has no prefix.
    if (reading && linkA && linkB && linkA != linkB) {
        RWCString prefix = RWCString("(") + reading->Location() + ")";
        for (size_t i = 0; i < prefix.length(); ++i) ProcessChar(prefix[i]);
    }
}

void QVTerminalWindow::DropFirstBlock()
{
    TBFileBuffer* b = first;
    count -= b->used;
    if (b->next) {
        first = b->next;
        // The links are cut by hand before the delete, so that the new first block has nothing
        // before it.
        first->previous = nullptr;
        b->next = nullptr;
        delete b;
    } else {
        delete b;
        // The only block is replaced, not just removed, because first and last must stay valid.
        first = last = new TBFileBuffer(this, nullptr);
    }
}

void QVTerminalWindow::ClearBuffer()
{
    while (first) {
        TBFileBuffer* b = first;
        // The next pointer must be read before the block is deleted.
        first = b->next;
        delete b;
    }
    first = last = new TBFileBuffer(this, nullptr);
    count = 0;
    column = 0;
    highlight = false;
    scrollX = scrollY = 0;
    AdjustScroller();
    if (HWindow) Invalidate(true);
    // The buffer now starts a new line, so the next text gets a stamp again.
    stampDue = true;
}

void QVTerminalWindow::SendText(const char* text)
{
    DpuPutString(linkA, text);
}

void QVTerminalWindow::PollLinks()
{
    // When both links are the same, the second place stays null so that the link is not read twice
    // in one poll.
    DpuLink* links[2] = {linkA, linkB && linkB != linkA ? linkB : nullptr};
    for (DpuLink* link : links) {
        if (!link) continue;
        reading = link;
        DWORD start = seam::TickCount();
        for (;;) {
            char buffer[ChunkSize];
            uint32_t n = ChunkSize;
            // n goes in as the buffer size and comes back as the number read; an error or an empty
            // read ends this link's turn.
            if (DpuReadText(link, buffer, &n) != 0 || n == 0) break;
            if (n > ChunkSize - 1) n = ChunkSize - 1;
            AppendChars(buffer, n);
            // Less than a full chunk means that the link has no more text for now.
            if (n < ChunkSize - 1) break;
            // Tested after a chunk, so each link gets at least one read per poll and a busy one
            // cannot hold up the program. The unsigned difference stays right when the tick count
            // wraps round.
            if (seam::TickCount() - start >= static_cast<DWORD>(LinkReadMs)) break;
        }
        // Text added after this must not be marked as coming from the link.
        reading = nullptr;
    }
    // Closing after each poll writes out what was logged; the next logged character opens the file
    // again.
    CloseLogStream();
}

// ---------------------------------------------------------------- log file

bool QVTerminalWindow::OpenLog(const char* name, bool overwrite)
{
    CloseLog();
    logName = name ? name : "";
    if (overwrite) {
        // Opening with "wb" empties the file; the text itself is later added in append mode.
        if (FILE* f = std::fopen(logName.data(), "wb")) std::fclose(f);
    }
    // A trial opening that finds out whether the file can be written. The stream is not kept, and
    // on failure logging stays off although logName has changed.
    FILE* f = logName.isNull() ? nullptr : std::fopen(logName.data(), "ab");
    logging = f != nullptr;
    if (f) std::fclose(f);
    return logging;
}

// Closes the file but leaves logging on, unlike CloseLog, so the log goes on with the next
// character.
void QVTerminalWindow::CloseLogStream()
{
    if (log) std::fclose(log);
    log = nullptr;
}

void QVTerminalWindow::CloseLog()
{
    CloseLogStream();
    logging = false;
}

void QVTerminalWindow::WriteLog(char c)
{
    if (!logging) return;
    // Opened at the first character after a close. If that fails the character is missing from the
    // log, and the next one tries again.
    if (!log) log = std::fopen(logName.data(), "ab");
    if (log) std::fputc(static_cast<unsigned char>(c), log);
}

// ---------------------------------------------------------------- display

void QVTerminalWindow::MakeFont()
{
    // Callers must follow this with ComputeMetrics, or text is laid out with the old font's sizes.
    if (font) ::DeleteObject(font);
    font = ::CreateFontIndirectA(&logFont);
}

void QVTerminalWindow::ComputeMetrics()
{
    TScreenDC dc;
    // The window owns the font; the wrapper must not delete it when it goes out of scope.
    TFont f(font, NoAutoDelete);
    if (font) dc.SelectObject(f);
    TEXTMETRICA tm = {};
    if (dc.GetTextMetrics(tm)) {
        // Kept at 1 or more because other methods divide by both values. If the metrics cannot be
        // read, the previous ones stay.
        charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
        lineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 1;
    }
}

int QVTerminalWindow::VisibleColumns() const
{
    if (!HWindow) return 0;
    // Whole columns only: 644 pixels at 8 per character are 80.
    return GetClientRect().Width() / charWidth;
}

int QVTerminalWindow::VisibleLines() const
{
    if (!HWindow) return 0;
    return GetClientRect().Height() / lineHeight;
}

int QVTerminalWindow::WrapWidth() const
{
    if (!lineWrap) return 100;
    int columns = VisibleColumns();
    // At least 1, as a width of 0 would make every character wrap. Wrapping adds real line ends,
    // so a new width affects later text and not what is already stored.
    return columns > 0 ? columns : 1;
}

void QVTerminalWindow::AdjustScroller()
{
    // Changing a bar can resize the client area and so bring EvSize back here; the counter stops
    // that nested call.
    if (!HWindow || adjusting) return;
    ++adjusting;
    // The ranges are what does not fit: 100 columns with 80 visible give 20, and 50 lines with 24
    // visible give 26.
    int rx = WrapWidth() - VisibleColumns();
    int ry = static_cast<int>(LineCount()) - VisibleLines();
    rangeX = rx > 0 ? rx : 0;
    rangeY = ry > 0 ? ry : 0;
    if (scrollX > rangeX) scrollX = rangeX;
    if (scrollY > rangeY) scrollY = rangeY;
    // Drawing a bar at once costs a round trip to the display for every piece
    // of text that arrives; the bars are drawn with the next paint instead.
    bool changed = SetBar(SB_HORZ, rangeX, scrollX);
    // The call stands before the || so that the vertical bar is set even when the horizontal one
    // has already changed.
    changed = SetBar(SB_VERT, rangeY, scrollY) || changed;
    if (changed) ::RedrawWindow(HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    --adjusting;
}

bool QVTerminalWindow::SetBar(int bar, int range, int pos)
{
    SCROLLINFO now = {};
    now.cbSize = sizeof now;
    now.fMask = SIF_RANGE | SIF_POS;
    // Compares with what Windows holds, so that an unchanged bar causes no redraw.
    if (::GetScrollInfo(HWindow, bar, &now) && now.nMin == 0 && now.nMax == range && now.nPos == pos) return false;
    SCROLLINFO want = {};
    want.cbSize = sizeof want;
    want.fMask = SIF_RANGE | SIF_POS;
    want.nMax = range;
    want.nPos = pos;
    ::SetScrollInfo(HWindow, bar, &want, FALSE);
    return true;
}

void QVTerminalWindow::ScrollTo(int x, int y)
{
    // The upper limit comes before the lower one, and both ranges are 0 or more, so any request
    // ends inside them.
    if (x > rangeX) x = rangeX;
    if (y > rangeY) y = rangeY;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x == scrollX && y == scrollY) return;
    scrollX = x;
    scrollY = y;
    if (!HWindow) return;
    ::SetScrollPos(HWindow, SB_HORZ, scrollX, TRUE);
    ::SetScrollPos(HWindow, SB_VERT, scrollY, TRUE);
    Invalidate(false);
}

void QVTerminalWindow::FollowEnd()
{
    // The ranges must be up to date first, because ScrollTo limits the position to them.
    AdjustScroller();
    TPoint end = first->EndPosition(followCount);
    int line = end.y / lineHeight;
    int col = end.x / charWidth;
    int lines = VisibleLines(), cols = VisibleColumns();
    // Puts the end of the text in the last visible column and line: column 90 with 80 visible
    // scrolls to 11. A negative result becomes 0 in ScrollTo.
    ScrollTo(col - (cols > 0 ? cols - 1 : 0), line - (lines > 0 ? lines - 1 : 0));
    newText = false;
}

void QVTerminalWindow::Paint(TDC& dc, bool, TRect&)
{
    TRect client = GetClientRect();
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    TFont f(font, NoAutoDelete);
    if (font) dc.SelectObject(f);
    // The blocks draw from the current position, so they depend on this alignment mode.
    UINT oldAlign = dc.SetTextAlign(TA_UPDATECP | TA_TOP | TA_LEFT);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(window);

    TerminalPaintState p;
    p.dc = &dc;
    p.firstLine = scrollY;
    // Includes a line that is partly cut off at the bottom: at height 410 and line height 16 the
    // last line is firstLine + 25.
    p.lastLine = scrollY + client.Height() / lineHeight;
    p.left = -scrollX * charWidth;
    p.right = client.right;
    p.lineHeight = lineHeight;
    p.tabWidth = TabWidth() > 0 ? TabWidth() : 1;
    p.textColor = textColor;
    p.windowColor = window;
    p.red = false;
    p.line = 0;

    // The first block with lines in view.
    TBFileBuffer* b = first;
    // Skips blocks by their line ends alone. The block reached after a skip starts above the first
    // visible line, so a highlight carried into it ends before the view begins, and starting with
    // red off is right.
    while (b && b->next && p.line + b->newlines < p.firstLine) {
        p.line += b->newlines;
        b = b->next;
    }
    dc.MoveTo(p.left, LineTop(p));
    for (; b; b = b->next)
        if (!b->Paint(p)) break;
    // The last line has no line end to flush it, so its text is still waiting here.
    FlushRun(p);
    if (p.line >= p.firstLine && p.line <= p.lastLine) {
        FillTo(p, p.right);
        ++p.line;
    }
    // The rest of the window below the text is cleared here, since nothing else erases it.
    int top = LineTop(p) > 0 ? LineTop(p) : 0;
    if (top < client.bottom) {
        TBrush brush(window);
        dc.FillRect(TRect(0, top, client.right, client.bottom), brush);
    }
    dc.SetTextAlign(oldAlign);

    AdjustScroller();
    // May scroll and so ask for another paint; FollowEnd clears newText, which keeps this from
    // repeating.
    if (hasFocus && newText) FollowEnd();
}

void QVTerminalWindow::EvSize(UINT sizeType, const TSize& size)
{
    TMDIChild::EvSize(sizeType, size);
    AdjustScroller();
}

void QVTerminalWindow::EvHScroll(UINT code, UINT pos, HWND)
{
    // One column less than fits, so that a page keeps a column in common with the last: 640 pixels
    // at 8 give 79.
    int page = (GetClientRect().Width() + 1) / charWidth - 1;
    if (page < 1) page = 1;
    switch (code) {
    case SB_LINELEFT: ScrollBy(-1, 0); break;
    case SB_LINERIGHT: ScrollBy(1, 0); break;
    case SB_PAGELEFT: ScrollBy(-page, 0); break;
    case SB_PAGERIGHT: ScrollBy(page, 0); break;
    case SB_LEFT: ScrollTo(0, scrollY); break;
    case SB_RIGHT: ScrollTo(rangeX, scrollY); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(pos), scrollY); break;
    default: break;
    }
}

void QVTerminalWindow::EvVScroll(UINT code, UINT pos, HWND)
{
    int page = (GetClientRect().Height() + 1) / lineHeight - 1;
    if (page < 1) page = 1;
    switch (code) {
    case SB_LINEUP: ScrollBy(0, -1); break;
    case SB_LINEDOWN: ScrollBy(0, 1); break;
    case SB_PAGEUP: ScrollBy(0, -page); break;
    case SB_PAGEDOWN: ScrollBy(0, page); break;
    case SB_TOP: ScrollTo(scrollX, 0); break;
    case SB_BOTTOM: ScrollTo(scrollX, rangeY); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(scrollX, static_cast<int>(pos)); break;
    default: break;
    }
}

// ---------------------------------------------------------------- input

void QVTerminalWindow::EvChar(UINT key, UINT, UINT)
{
    if (!HasPrivilege(PrivInteract)) {
        InsufficientPrivilege();
        return;
    }
    // Without link A there is nothing to send to: the line says so.
    if (!linkA) {
        AppendText("\nTerminal link dead - ");
        return;
    }
    // Typed characters are not added to the buffer; they show only if the link sends them back. A
    // result other than 0 is reported in the text itself.
    if (DpuPutChar(linkA, static_cast<char>(key)) != 0)
        AppendText((RWCString("\nTerminal link dead - ") + linkA->Location()).data());
}

void QVTerminalWindow::EvKeyDown(UINT key, UINT, UINT)
{
    bool ctrl = (seam::KeyState(VK_CONTROL) & 0x8000) != 0;
    const int farAway = 10000;
    int pageY = (GetClientRect().Height() + 1) / lineHeight - 1;
    if (pageY < 1) pageY = 1;
    switch (key) {
    case VK_PRIOR: ctrl ? ScrollBy(0, -farAway) : ScrollBy(0, -pageY); break;
    case VK_NEXT: ctrl ? ScrollBy(0, farAway) : ScrollBy(0, pageY); break;
    // Home and End move sideways only; with Ctrl they move vertically as well.
    case VK_HOME: ctrl ? ScrollBy(-farAway, -farAway) : ScrollBy(-farAway, 0); break;
    case VK_END: ctrl ? ScrollBy(farAway, farAway) : ScrollBy(farAway, 0); break;
    case VK_LEFT: ScrollBy(-1, 0); break;
    case VK_RIGHT: ScrollBy(1, 0); break;
    case VK_UP: ScrollBy(0, -1); break;
    case VK_DOWN: ScrollBy(0, 1); break;
    default: DefaultProcessing(); break;
    }
}

void QVTerminalWindow::EvSetFocus(HWND lost)
{
    TMDIChild::EvSetFocus(lost);
    hasFocus = true;
    // Taking the focus brings the end of the text into view even when nothing new has arrived.
    followCount = count;
    FollowEnd();
}

void QVTerminalWindow::EvKillFocus(HWND)
{
    DefaultProcessing();
    // Without the focus newText stays set and the view stays where it is, until EvSetFocus goes to
    // the end.
    hasFocus = false;
}

void QVTerminalWindow::EvLButtonDown(UINT, const TPoint&)
{
    if (::GetFocus() != HWindow) SetFocus();
    DefaultProcessing();
}

void QVTerminalWindow::EvMDIActivate(HWND activated, HWND deactivated)
{
    TMDIChild::EvMDIActivate(activated, deactivated);
    if (activated == HWindow) {
        SetFrameMenu(2);
        SetStatusFieldOwner(6, this);
        SetStatusFieldOwner(14, this);
        SetStatusFieldOwner(0, this);
        RWCString names = linkA ? linkA->Location() : RWCString();
        if (linkB) names = names + " " + linkB->Location();
        SetStatus(6, names.data(), SB_IMAGE_NONE, 1, 0);
        SetStatus(14, "", SB_IMAGE_NONE, 5, 0);
        SetStatus(0, "", SB_IMAGE_NONE, 5, 0);
    } else if (!activated) {
        SetFrameMenu(0);
    }
}

void QVTerminalWindow::GreySystemClose()
{
    if (HMENU menu = GetSystemMenu(false)) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

// Windows uses the low four bits of the command internally, so they are masked off before the
// comparison.
void QVTerminalWindow::EvSysCommand(UINT command, const TPoint&)
{
    // Neither the system menu nor Ctrl+F4 closes the terminal.
    if ((command & 0xFFF0) == SC_CLOSE) return;
    DefaultProcessing();
}

void QVTerminalWindow::EvInitMenuPopup(HMENU popup, UINT, bool sysMenu)
{
    DefaultProcessing();
    if (sysMenu) {
        ::EnableMenuItem(popup, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return;
    }
    int n = ::GetMenuItemCount(popup);
    for (int i = 0; i < n; ++i) {
        UINT id = ::GetMenuItemID(popup, i);
        // Separators have the id 0 and items that open a submenu have -1; neither is a command.
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        QVUserCommand command(id);
        QVMenuApprover approver(popup, id);
        // The terminal is asked first and the frame only about commands that the terminal does not
        // know.
        if (!Query(command, approver) && MainFrameWindow) MainFrameWindow->Query(command, approver);
    }
}

// ---------------------------------------------------------------- commands

LRESULT QVTerminalWindow::EvCommand(UINT id, HWND ctl, UINT notify)
{
    QVUserCommand command(id);
    // A null ctl means a menu or an accelerator; messages from controls and unknown commands go to
    // the base class.
    if (!ctl && Execute(command)) return 0;
    return TMDIChild::EvCommand(id, ctl, notify);
}

bool QVTerminalWindow::Execute(QVUserCommand& command)
{
    unsigned long id = command.Id();
    if (id < 50 || id > 56) return false;
    // Accelerators arrive without a menu: the bit is tested again.
    if (!HasPrivilege(PrivSettings)) {
        InsufficientPrivilege();
        // A refused command counts as handled, so that it is not passed on to the base class.
        return true;
    }
    switch (id) {
    case CM_TERMINAL_CLEAR: CmClearBuffer(); return true;
    case CM_TERMINAL_LOG: CmLogToFile(); return true;
    case CM_TERMINAL_TIMESTAMP: CmTimeStamp(); return true;
    case CM_TERMINAL_WRAP: CmLineWrap(); return true;
    case CM_TERMINAL_FONT: CmTextFont(); return true;
    default: return false;
    }
}

bool QVTerminalWindow::Query(QVUserCommand& command, QVApprover& approver)
{
    unsigned long id = command.Id();
    if (id < 50 || id > 56) return false;
    // Uses the same range and privilege as Execute, so what is greyed here is also what is refused
    // there.
    approver.Enable(HasPrivilege(PrivSettings));
    switch (id) {
    case CM_TERMINAL_LOG: approver.Check(logging); break;
    case CM_TERMINAL_TIMESTAMP: approver.Check(timeStamp); break;
    case CM_TERMINAL_WRAP: approver.Check(lineWrap); break;
    default: break;
    }
    return true;
}

void QVTerminalWindow::CmClearBuffer()
{
    ClearBuffer();
    AdjustScroller();
}

void QVTerminalWindow::CmTimeStamp()
{
    // Takes effect with the next stamped line; stored text keeps or lacks its stamps as before.
    timeStamp = !timeStamp;
    SaveSettings();
}

void QVTerminalWindow::CmLineWrap()
{
    lineWrap = !lineWrap;
    SaveSettings();
    AdjustScroller();
    if (HWindow) Invalidate(true);
}

void QVTerminalWindow::CmLogToFile()
{
    if (logging) {
        // Added before the log is closed, so the message is also the log's last line.
        AppendText("\nTerminal file logging disabled.\n");
        CloseLog();
    } else {
        // Repeats until a file has been opened. A file that cannot be opened, or Cancel at the
        // overwrite question, brings the file dialog back, and cancelling that dialog leaves the
        // method without saving anything.
        while (!logging) {
            RWCString name = logName;
            if (!g_logDialog(HWindow, name)) return;
            if (!FileExists(name.data())) {
                OpenLog(name.data(), false);
                continue;
            }
            RWCString question = RWCString("The file ") + name +
                                 " already exists. Choose Yes to Overwrite the file, No to Append to the file, or "
                                 "Cancel to choose a new file.";
            int answer = ShowMessageBox(HWindow, question.data(), "Overwrite Log File?", 0x123);
            if (answer == IDYES)
                OpenLog(name.data(), true);
            else if (answer == IDNO)
                OpenLog(name.data(), false);
        }
        AppendText("\nTerminal file logging enabled.\n");
        // This text did not come from a poll, so the stream it opened is closed here.
        CloseLogStream();
    }
    WriteSettingBool("FileLogging", logging);
    WriteSettingString("LogFileName", logName.data());
}

void QVTerminalWindow::CmTextFont()
{
    // The dialog works on copies, so cancelling it leaves the current font, style and colour
    // alone.
    LOGFONTA lf = logFont;
    char style[64] = "";
    std::strncpy(style, fontStyle.data(), 31);
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = HWindow;
    cf.lpLogFont = &lf;
    cf.rgbColors = textColor & 0x00FFFFFF;
    cf.lpszStyle = style;
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_ANSIONLY | CF_NOSIMULATIONS | CF_EFFECTS | CF_USESTYLE |
               CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
    if (!g_fontDialog(&cf)) return;
    logFont = lf;
    fontStyle = style;
    textColor = cf.rgbColors;
    MakeFont();
    WriteSettingString("TerminalFont", logFont.lfFaceName);
    WriteSettingString("TerminalFontStyle", fontStyle.data());
    // Stored as a positive number because the constructor negates it.
    WriteSettingInt("TerminalFontHeight", logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight);
    WriteSettingInt("TerminalFontWeight", logFont.lfWeight);
    WriteSettingBool("TerminalFontItalic", logFont.lfItalic != 0);
    WriteSettingColor("TerminalFontColor", textColor);
    // The new sizes must be known before the scroll ranges are worked out from them.
    ComputeMetrics();
    AdjustScroller();
    if (HWindow) Invalidate(true);
}

void QVTerminalWindow::SaveSettings()
{
    // While minimised or maximised the window's rectangle is not its normal one, so Attr keeps the
    // placement it had.
    if (HWindow && !IsIconic() && !IsZoomed()) {
        TRect r = GetWindowRect();
        TPoint at(r.left, r.top);
        // A child window is placed relative to its parent's client area, so the screen position is
        // converted before it is saved.
        if (HWND parent = GetParentH()) ::ScreenToClient(parent, &at);
        Attr.X = at.x;
        Attr.Y = at.y;
        Attr.W = r.Width();
        Attr.H = r.Height();
    }
    WriteSettingWindowRect("TerminalPosition", Attr);
    WriteSettingBool("TimeStamp", timeStamp);
    WriteSettingBool("AutoWrap", lineWrap);
}
