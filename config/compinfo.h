// The compile's progress reporter: lines to write, a cancel test called often
// and the owner of message boxes. The plain reporter is silent and never
// cancels; the compile status box shows its lines.
#pragma once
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
