// The program launcher: a pretty object that starts another program on a
// click or double click in control mode, or when opened from an editing mode.
#pragma once
#include "document/objprety.h"

enum { LauncherSingleClick = 0x01, LauncherDoubleClick = 0x02 };
enum { AttrLauncherFlags = 1016, AttrCommandLine = 6011 };
enum { PageProgram = 0x100 };

// The record the window search hands the callback.
struct LauncherSearch {
    char program[260];
    HWND found;
};

// The window search before a start; answers false at once and finds nothing,
// so the program is always started.
extern "C" __declspec(dllexport) BOOL CALLBACK enumWindowsProc(HWND window, LPARAM search);

// The program a command line names and the rest of it: the quoted first part,
// or else the longest blank-separated prefix that names an existing program
// (searched as the system searches, ".exe" tried). False when none does.
bool SplitCommandLine(const char* commandLine, RWCString& program, RWCString& arguments);

class QVProgramObject : public QVPrettyObject {
public:
    QVProgramObject();
    ~QVProgramObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 71; }
    QVObject* NewInstance() override { return new QVProgramObject; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    bool Query(int code) override;
    void Gesture(GestureInfo* info) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;

    const RWCString& GetCommandLine() const { return commandLine; }
    void SetCommandLine(const char* s) { commandLine = s ? s : ""; }
    unsigned short GetLauncherFlags() const { return launcherFlags; }
    void SetLauncherFlags(unsigned short f) { launcherFlags = f; }

    void Launch();

protected:
    RWCString commandLine;
    unsigned short launcherFlags;
};
