// Message-loop helpers with which long operations keep the interface alive,
// the wait cursor, the command-line word tests and the launcher of other
// programs.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

// Thrown when a helper takes WM_QUIT from the queue; the caller decides how
// its loop ends and whether it posts the quit again.
class exc_WinQuit {};

// Takes one waiting message, if any, and dispatches it; false when the queue
// was empty. WM_QUIT throws exc_WinQuit.
bool PeekAndDispatch();
// The same, for callers outside the support library.
bool ProcessOneMessage();
// Waits for the next message and dispatches it. WM_QUIT throws exc_WinQuit.
void WaitAndDispatch();

// Shows the hourglass while it lives and puts the previous cursor back.
class QVcursorWait {
public:
    QVcursorWait() : previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
    ~QVcursorWait() { ::SetCursor(previous); }
    QVcursorWait(const QVcursorWait&) = delete;
    QVcursorWait& operator=(const QVcursorWait&) = delete;
private:
    HCURSOR previous;
};

// A blank-separated token of the command line equals the word (case ignored).
bool FindCommandLineWord(const char* word, const char* commandLine);
// A token is '-' or '/' followed by the word (case ignored): "ns" finds -NS.
bool FindCommandLineSwitch(const char* word, const char* commandLine);

// Starts a program of the program folder ("exepath" of "Directories"); the
// command line begins with the program's file name. Failure is shown in a
// message box and answered false.
bool LaunchProgram(const char* commandLine);
