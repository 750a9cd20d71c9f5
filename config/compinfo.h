// The compile's progress reporter: lines to write, a cancel test called often
// and the owner of message boxes. The plain reporter is silent and never
// cancels; the compile status box shows its lines.
#pragma once
#include "config/statbox.h"
#include "platform/rwstring.h"
#include <windows.h>

class QVConfig;
class DpuLink;

class CompileInfo {
public:
    CompileInfo(QVConfig* config = nullptr, DpuLink* link = nullptr) : configuration(config), link(link) {}
    virtual ~CompileInfo() {}
    virtual void SetLine(int, const RWCString&) {}
    virtual int GetLine(int, RWCString&) { return 0; }
    virtual void SetFirstLine(const RWCString& text) { SetLine(0, text); }
    virtual void SetSecondLine(const RWCString& text) { SetLine(1, text); }
    virtual void SetLastLine(const RWCString& text) { SetLine(LineCount() - 1, text); }
    virtual void SetNextToLastLine(const RWCString& text) { SetLine(LineCount() - 2, text); }
    virtual int FreeLineCount() { return LineCount() > 2 ? LineCount() - 2 : 0; }
    virtual int LineCount() { return 0; }
    // True when the user asked to cancel.
    virtual int Tick() { return 0; }
    virtual void Show() {}
    virtual HWND GetHWindow() { return nullptr; }

    QVConfig* configuration;
    DpuLink* link;
    int locked = 0;
    int allMute = 0;
};

// The start of the compile and the last elapsed-time report.
class CompileTimer {
public:
    CompileTimer();
    // "Elapsed time: %li min %li sec" once at least a second has passed since
    // the last report.
    bool Report(RWCString& text);

protected:
    DWORD start;
    DWORD lastReport;
};

// The reporter of the compile status box: 16 lines, Cancel, the elapsed time
// on the last line.
class CompileInfoBox : public CompileInfo, public StatusBoxIF, public CompileTimer {
public:
    CompileInfoBox(QVConfig* configuration, DpuLink* link, RWCString title);
    void SetLine(int line, const RWCString& text) override { StatusBoxIF::SetLine(line, text); }
    int GetLine(int line, RWCString& text) override { return StatusBoxIF::GetLine(line, text) ? 1 : 0; }
    int LineCount() override { return StatusBoxIF::LineCount(); }
    int Tick() override;
    void Show() override { StatusBoxIF::Show(); }
    HWND GetHWindow() override { return StatusBoxIF::GetHWindow(); }
};

// One kept line of the last compile.
struct CompileResultItem {
    CompileResultItem(int line, const RWCString& text) : line(line), text(text) {}
    int line;
    RWCString text;
};

// Rewrites the one brace expression of an algorithm's argument text for the
// channel: removed for channel 0, else "{ch...}" or "{ix...}" with its steps
// becomes a number.
void ExpandArgument(RWCString& text, int channel);
