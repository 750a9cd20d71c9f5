// The application object and the program's entry.
#pragma once
#include "platform/tapp.h"

class QVApplication : public TApplication {
public:
    QVApplication(const char* name, HINSTANCE instance, HINSTANCE prev, const char* cmdLine, int cmdShow);
    ~QVApplication() override;
    void InitInstance() override;
    void InitMainWindow() override;
    int TermInstance(int status) override;
};

// Exit codes of a run that an escaped exception or exhausted memory ended.
enum { UnhandledExitCode = 3, OutOfMemoryExitCode = 4 };

void OutOfMemoryHandler();
// Each start-up and shut-down step names itself here before it runs (tests
// follow the order; null: nobody listens).
typedef void (*StartupTraceSink)(const char* step);
void SetStartupTrace(StartupTraceSink sink);
// Gives the error layer the program's string table, main window and
// personality name; the first thing the program does.
void InstallProgramErrorHooks();
// Inside a handler of what escaped the program's loop: the box that reports
// it, with the location its error carries; returns the process exit code.
int UnhandledExceptionBox();
// A later copy of the program hands its file words to the first one; returns
// the process exit code.
int HandOffToFirstInstance(const char* cmdLine);
