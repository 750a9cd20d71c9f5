// The application object: the program's module, its main window and the
// message loop, deferred deletion of windows and exceptions held across the
// window procedures.
#pragma once
#include <windows.h>
#include <exception>
#include <string>
#include "platform/tmodule.h"

class TWindow;
class TFrameWindow;

class TApplication : public TModule {
public:
    // The command line and show command of the process.
    explicit TApplication(const char* name = nullptr);
    TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance,
                 const char* cmdLine, int cmdShow);
    ~TApplication() override;

    // The one application of the process, or null.
    static TApplication* Current();

    // InitInstance, MessageLoop, TermInstance. Exceptions that handlers threw
    // come out of here.
    virtual int Run();
    // InitMainWindow, then creates and shows the main window.
    virtual void InitInstance();
    // Default: a frame window titled with the application's name.
    virtual void InitMainWindow();
    // Deletes the main window and every condemned window; returns status.
    virtual int TermInstance(int status);

    // Until WM_QUIT or BreakMessageLoop; returns the quit status.
    virtual int MessageLoop();
    // Dispatches every waiting message; false when there was none.
    bool PumpWaitingMessages();
    // Pre-translation by the target window and its parents (accelerators,
    // dialog keys); true when the message was consumed.
    virtual bool ProcessAppMsg(MSG& msg);
    // Idle time: the main window's; true asks for more idle calls.
    virtual bool IdleAction(long idleCount);
    // Ends the innermost MessageLoop with the status.
    void BreakMessageLoop(int status = 0);
    bool IsLoopBroken() const { return BreakLoop; }

    // The main window's answer (true without one).
    virtual bool CanClose();
    // Returns the previous main window; the application owns the new one.
    TFrameWindow* SetMainWindow(TFrameWindow* window);
    TFrameWindow* GetMainWindow() const { return MainWindow; }

    const char* GetCmdLine() const { return CmdLine.c_str(); }
    int nCmdShow;
    HINSTANCE hPrevInstance;

    // Deferred deletion: the window object is deleted at the next idle point,
    // once none of its handlers runs.
    static void Condemn(TWindow* window);
    static void Uncondemn(TWindow* window);
    static void DeleteCondemned();
    static bool IsCondemned(const TWindow* window);

    // An exception thrown inside a window procedure is held here and thrown
    // again once control is back in our own code (after the dispatch).
    static void SuspendThrow(std::exception_ptr e);
    static void ResumeThrow();
    static bool HasSuspendedThrow();

protected:
    TFrameWindow* MainWindow = nullptr;
    std::string CmdLine;

private:
    void DeleteMainWindow();
    bool BreakLoop = false;
    int LoopResult = 0;
};
