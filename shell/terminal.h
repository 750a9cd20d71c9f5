// The terminal window: the sound-engine server's terminal text of links A and
// B, time-stamped, highlighted, wrapped and optionally logged to a file, and
// the characters the user types sent to the server on link A.
#pragma once
#include "link/qvexec.h"
#include "link/shellsvc.h"
#include "platform/rwstring.h"
#include "platform/tmdi.h"
#include <commdlg.h>
#include <cstdio>
#include <ctime>

class DpuLink;
class QVTerminalWindow;
struct TerminalPaintState;
struct TimerAction;

enum {
    CM_TERMINAL_LOG = 51,
    CM_TERMINAL_TIMESTAMP = 53,
    CM_TERMINAL_WRAP = 54,
    CM_TERMINAL_FONT = 55,
    CM_TERMINAL_CLEAR = 56,
};

// One block of the text chain.
class TBFileBuffer {
public:
    enum { BlockSize = 1024 };
    TBFileBuffer(QVTerminalWindow* owner, TBFileBuffer* previous);
    virtual ~TBFileBuffer();
    TBFileBuffer(const TBFileBuffer&) = delete;
    TBFileBuffer& operator=(const TBFileBuffer&) = delete;

    // Draws this block's text from the dc's current position on; false once
    // below the visible area.
    virtual bool Paint(TerminalPaintState& state);
    // Lines of this block and the ones after it, times the line height.
    virtual long TotalHeight();
    // Where the end of the first count characters of the chain lies.
    virtual TPoint EndPosition(long count);
    // Appends to the last block, adding one when it is full; the last block.
    virtual TBFileBuffer* Append(char c);
    // Removes the chain's last character; false when the chain is empty.
    virtual bool RemoveLast();
    // Removes what follows the chain's last newline.
    virtual void StartOfLastLine();

    char text[BlockSize];
    int used = 0;
    int newlines = 0;
    QVTerminalWindow* owner;
    TBFileBuffer* next = nullptr;
    TBFileBuffer* previous;
};

class QVTerminalWindow : public TMDIChild, public QVExecuter {
public:
    enum { MaxCharacters = 0x1FFFF, ChunkSize = 256, LinkReadMs = 500 };

    explicit QVTerminalWindow(TMDIClient& parent);
    ~QVTerminalWindow() override;

    void PollLinks();
    void SendText(const char* text);
    void AppendText(const char* text);
    void AppendChars(const char* text, size_t count);
    virtual void SaveSettings();

    bool Execute(QVUserCommand& command) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;

    // What the tests and the blocks read.
    RWCString BufferText() const;
    long CharacterCount() const { return count; }
    int Column() const { return column; }
    int WrapWidth() const;
    int VisibleColumns() const;
    int VisibleLines() const;
    long LineCount() const;
    bool TimeStamps() const { return timeStamp; }
    bool LineWrap() const { return lineWrap; }
    bool Logging() const { return logging; }
    bool LogOpen() const { return log != nullptr; }
    const RWCString& LogFileName() const { return logName; }
    bool HasFocus() const { return hasFocus; }
    int ScrollX() const { return scrollX; }
    int ScrollY() const { return scrollY; }
    int RangeX() const { return rangeX; }
    int RangeY() const { return rangeY; }
    int CharWidth() const { return charWidth; }
    int LineHeight() const { return lineHeight; }
    COLORREF TextColor() const { return textColor; }
    const LOGFONTA& Font() const { return logFont; }
    DpuLink* LinkA() const { return linkA; }
    DpuLink* LinkB() const { return linkB; }
    TBFileBuffer* FirstBlock() const { return first; }
    TBFileBuffer* LastBlock() const { return last; }
    int BlockCount() const;

    void ScrollTo(int x, int y);
    void ScrollBy(int dx, int dy) { ScrollTo(scrollX + dx, scrollY + dy); }
    // Opens the log (name, overwrite); the answer is whether logging is on.
    bool OpenLog(const char* name, bool overwrite);
    void CloseLog();
    void CloseLogStream();

    static COLORREF HighlightColor() { return RGB(255, 0, 0); }
    int TabWidth() const { return 4 * charWidth; }

protected:
    const char* GetClassName() override;
    void GetWindowClass(WNDCLASSA& wc) override;
    void SetupWindow() override;
    void CleanupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;

    void EvSize(UINT sizeType, const TSize& size);
    void EvHScroll(UINT code, UINT pos, HWND ctl);
    void EvVScroll(UINT code, UINT pos, HWND ctl);
    void EvChar(UINT key, UINT repeat, UINT flags);
    void EvKeyDown(UINT key, UINT repeat, UINT flags);
    void EvSetFocus(HWND lost);
    void EvKillFocus(HWND gained);
    void EvLButtonDown(UINT modifiers, const TPoint& point);
    void EvMDIActivate(HWND activated, HWND deactivated);
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
    void EvSysCommand(UINT command, const TPoint& point);
    bool EvEraseBkgnd(HDC dc);

private:
    friend class TBFileBuffer;
    void ProcessChar(char c);
    void Store(char c);
    char LastChar() const;
    void AppendStamp();
    void WriteLog(char c);
    void ClearBuffer();
    void DropFirstBlock();
    void MakeFont();
    void ComputeMetrics();
    void AdjustScroller();
    bool SetBar(int bar, int range, int pos);
    void FollowEnd();
    void CmClearBuffer();
    void CmLogToFile();
    void CmTimeStamp();
    void CmLineWrap();
    void CmTextFont();
    void GreySystemClose();

    DpuLink* linkA = nullptr;
    DpuLink* linkB = nullptr;
    DpuLink* reading = nullptr;
    TimerAction* poll = nullptr;
    TBFileBuffer* first = nullptr;
    TBFileBuffer* last = nullptr;
    long count = 0;
    int column = 0;
    long followCount = 0;
    bool highlight = false;
    // A line begun whose stamp and prefix wait for its first character.
    bool stampDue = false;
    bool timeStamp = true;
    bool lineWrap = false;
    bool hasFocus = true;
    bool newText = false;
    RWCString logName = "terminal.log";
    bool logging = false;
    FILE* log = nullptr;

    // The display values the blocks share.
    LOGFONTA logFont;
    RWCString fontStyle;
    HFONT font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    int charWidth = 8;
    int lineHeight = 20;

    // The scroller: units are a character and a line.
    int scrollX = 0, scrollY = 0, rangeX = 0, rangeY = 0;
    int adjusting = 0;

    DECLARE_RESPONSE_TABLE(QVTerminalWindow);
};

// The terminal window while one exists, else null.
QVTerminalWindow* GetTerminalWindow();
// WriteToTerminal (link/shellsvc.h) appends to the terminal window when one
// exists and "EnableWriteToTerm" is on, read once, the first time it is
// needed while a window exists.

// Start-up and shut-down hooks of the terminal module; they do nothing.
void TerminalStartUp();
void TerminalShutDown();

// Test seams: the clock of the time stamps, the log file's save dialog and the
// font dialog. None set: the local time and the system's dialogs.
namespace terminalseam {
using ClockFn = void (*)(struct tm& now);
void SetClock(ClockFn fn);
// Fills name with the chosen file; false when cancelled.
using LogFileDialogFn = bool (*)(HWND owner, RWCString& name);
void SetLogFileDialog(LogFileDialogFn fn);
using FontDialogFn = BOOL(WINAPI*)(CHOOSEFONTA* choose);
void SetFontDialog(FontDialogFn fn);
// Forgets the setting read by WriteToTerminal.
void ResetWriteToTerminal();
// Receives every text handed to WriteToTerminal, window or not; none: off.
using WriteRecorderFn = void (*)(const char* text);
void SetWriteRecorder(WriteRecorderFn fn);
} // namespace terminalseam
