/*
 * Runs the program from start-up through the message loop to clean-up. Run creates and shows the
 * main window, pumps messages until the loop is broken, then deletes the windows. Window objects
 * that cannot be deleted at once wait in a condemned list, which the loop empties between messages
 * and at its end. An exception held during a dispatch is stored aside and thrown again from the
 * loop. The list, the held exception and the current application are shared by the whole process.
 */
#include "platform/tapp.h"
#include <algorithm>
#include <vector>
#include "platform/tframe.h"

namespace {
TApplication* CurrentApp = nullptr;
std::vector<TWindow*>& CondemnedList()
{
    // Built on first use, so it exists however early a window is condemned.
    static std::vector<TWindow*> list;
    return list;
}
std::exception_ptr& Suspended()
{
    static std::exception_ptr e;
    return e;
}

// The command line without the program's own name.
std::string ArgumentsOf(const char* commandLine)
{
    // For "C:\A B\P.EXE" in quotes followed by /x, the result is /x: the quoted name is skipped as
    // a whole, inner blank included.
    const char* p = commandLine ? commandLine : "";
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        // Steps over the closing quote, but not past the end of the text when the quote was never
        // closed.
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}
} // namespace

TApplication::TApplication(const char* name) : TModule(name, nullptr), hPrevInstance(nullptr)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    ::GetStartupInfoA(&si);
    // wShowWindow holds a value only when the flag says so.
    nCmdShow = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
    CmdLine = ArgumentsOf(::GetCommandLineA());
    CurrentApp = this;
}

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                           int cmdShow)
    : TModule(name, instance), nCmdShow(cmdShow), hPrevInstance(prevInstance)
{
    CmdLine = cmdLine ? cmdLine : "";
    CurrentApp = this;
}

TApplication::~TApplication()
{
    // The main window goes first, so that windows condemned while it is destroyed are still swept
    // by the next call.
    DeleteMainWindow();
    DeleteCondemned();
    // A later application may have taken the place already; then it stays current.
    if (CurrentApp == this) CurrentApp = nullptr;
}

TApplication* TApplication::Current()
{
    return CurrentApp;
}

int TApplication::Run()
{
    InitInstance();
    // Without a created main window the loop would have nothing to end it, so it is skipped and
    // the status is 1. An exception from the loop skips TermInstance, and the destructor does the
    // clean-up.
    int status = MainWindow && MainWindow->HWindow ? MessageLoop() : 1;
    return TermInstance(status);
}

void TApplication::InitInstance()
{
    InitMainWindow();
    if (!MainWindow) return;
    // Set again here because an override of InitMainWindow may assign MainWindow directly; the
    // flag has to be there before Create.
    MainWindow->SetFlag(TWindow::wfMainWindow);
    if (!MainWindow->Create()) throw TXWindow("The main window could not be created.");
    MainWindow->Show(nCmdShow);
}

void TApplication::InitMainWindow()
{
    SetMainWindow(new TFrameWindow(nullptr, GetName()));
}

void TApplication::DeleteMainWindow()
{
    if (!MainWindow) return;
    // Read before the delete, since the object cannot be asked afterwards.
    bool open = MainWindow->HWindow != nullptr;
    delete MainWindow;
    MainWindow = nullptr;
    // Its WM_DESTROY asked for a quit; no loop is left to take it.
    MSG msg;
    if (open) ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

int TApplication::TermInstance(int status)
{
    DeleteMainWindow();
    DeleteCondemned();
    return status;
}

TFrameWindow* TApplication::SetMainWindow(TFrameWindow* window)
{
    // The old window is not deleted; it passes to the caller. Setting the same window again clears
    // the flag and then sets it, so it ends up set.
    TFrameWindow* old = MainWindow;
    if (old) old->ClearFlag(TWindow::wfMainWindow);
    MainWindow = window;
    if (window) window->SetFlag(TWindow::wfMainWindow);
    return old;
}

bool TApplication::CanClose()
{
    return !MainWindow || MainWindow->CanClose();
}

bool TApplication::ProcessAppMsg(MSG& msg)
{
    // The target window and its parents, up to its top-level window.
    for (HWND h = msg.hwnd; h; h = ::GetParent(h)) {
        if (TWindow* w = TWindow::GetWindowPtr(h))
            if (w->PreProcessMsg(msg)) return true;
        // GetParent returns the owner of a top-level window, so without this stop a dialog's keys
        // would also be offered to the frame that owns it.
        if (!(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return false;
}

bool TApplication::PumpWaitingMessages()
{
    bool any = false;
    MSG msg;
    // BreakLoop is tested before each message is taken, so once a handler breaks the loop the rest
    // stay in the queue.
    while (!BreakLoop && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message == WM_QUIT) {
            // When this pump is called from inside a handler, the flag set here also ends the
            // MessageLoop around it.
            BreakMessageLoop((int)msg.wParam);
            break;
        }
        if (!ProcessAppMsg(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // The dispatch has returned, so no window procedure called by it lies between here and the
        // loop.
        ResumeThrow();
    }
    return any;
}

void TApplication::BreakMessageLoop(int status)
{
    BreakLoop = true;
    LoopResult = status;
}

bool TApplication::IdleAction(long idleCount)
{
    return MainWindow && MainWindow->HWindow && MainWindow->IdleAction(idleCount);
}

int TApplication::MessageLoop()
{
    BreakLoop = false;
    long idleCount = 0;
    for (;;) {
        // Any message restarts the idle count, so idle work sees 0, 1, 2 and so on only while the
        // queue stays empty.
        if (PumpWaitingMessages()) idleCount = 0;
        if (BreakLoop) break;
        DeleteCondemned();
        if (!IdleAction(idleCount++)) ::WaitMessage();
        // Catches what was held outside the pump, such as during idle work or deletion.
        ResumeThrow();
    }
    // Cleared so that an outer loop, if this one is nested, goes on running.
    BreakLoop = false;
    DeleteCondemned();
    return LoopResult;
}

// ---------------------------------------------------------------- condemned

void TApplication::Condemn(TWindow* window)
{
    if (!window) return;
    window->SetParent(nullptr);
    auto& list = CondemnedList();
    // Listed once only, as a second entry would be deleted twice.
    if (std::find(list.begin(), list.end(), window) == list.end()) list.push_back(window);
}

void TApplication::Uncondemn(TWindow* window)
{
    auto& list = CondemnedList();
    // A window deleted by other means must leave the list, or DeleteCondemned would read a freed
    // object.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

bool TApplication::IsCondemned(const TWindow* window)
{
    auto& list = CondemnedList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

void TApplication::DeleteCondemned()
{
    auto& list = CondemnedList();
    // The search starts afresh each round because a destructor may condemn or uncondemn other
    // windows, which invalidates iterators. Windows still in a handler stay for a later call.
    for (;;) {
        // Never one whose handler is still running.
        auto it = std::find_if(list.begin(), list.end(), [](TWindow* w) { return w->DispatchDepth == 0; });
        if (it == list.end()) break;
        TWindow* w = *it;
        // Taken off before the delete, so the list never holds a window whose destructor is
        // running.
        list.erase(it);
        delete w;
    }
}

// ---------------------------------------------------------------- exceptions

void TApplication::SuspendThrow(std::exception_ptr e)
{
    // The first one is the cause; later ones follow from it.
    if (!Suspended()) Suspended() = e;
}

void TApplication::ResumeThrow()
{
    if (std::exception_ptr e = Suspended()) {
        // Cleared before the throw; otherwise the next call would throw it again and SuspendThrow
        // would drop any new one.
        Suspended() = nullptr;
        std::rethrow_exception(e);
    }
}

bool TApplication::HasSuspendedThrow()
{
    return Suspended() != nullptr;
}
