/*
 * Starts the program, runs it, shuts it down and reports the exceptions that reach WinMain's try
 * block. WinMain installs the error hooks and asks InstanceManager whether another copy is
 * running; a later copy passes its file words on and ends. The first copy builds a QVApplication,
 * whose overrides bring the modules up before the main window and take them down again, with the
 * sound-engine links last. An exception that escapes the run ends in UnhandledExceptionBox, which
 * rethrows it to learn its type.
 */
#include "shell/tolmir.h"
#include "shell/frame.h"
#include "shell/security.h"
#include "shell/splash.h"
#include "shell/terminal.h"
#include "config/cfgmgr.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/style.h"
#include "document/viewmode.h"
#include "edit/viewedit.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include "platform/seams.h"
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <new>
#include <typeinfo>

namespace {
HINSTANCE g_instance = nullptr;

class ProgramErrorHooks : public QVErrorHooks {
public:
    HINSTANCE ResourceInstance() const override { return GetResourceInstance(); }
    HWND MainWindow() const override { return GetMainWindowHandle(); }
    const char* PersonalityName() const override { return ::PersonalityName(); }
};

// Works while an exception is being handled; otherwise the runtime gives no type and the answer is
// "[unknown]". A name that cannot be demangled is returned in its raw form.
std::string CurrentExceptionName()
{
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t) return "[unknown]";
    int status = 0;
    char* d = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : t->name();
    // The demangler allocates its result with malloc, so it is released with free, which also
    // accepts the null of a failed call.
    std::free(d);
    return name;
}

int UnhandledBox(const char* detail)
{
    // snprintf cuts the message at 599 characters plus the terminator, so a long type name or
    // error text shortens the box's text instead of overrunning the buffer.
    char text[600];
    // Only the error itself knows where it was raised.
    QVThrowLocation where = CurrentThrowLocation();
    const char* file = where.file && *where.file ? where.file : "[unknown]";
    if (detail)
        std::snprintf(text, sizeof text, "WinMain: Unhandled Exception %s in %s, line %d, code=%s",
                      CurrentExceptionName().c_str(), file, where.line, detail);
    else
        std::snprintf(text, sizeof text, "WinMain: Unhandled Exception %s in %s, line %d",
                      CurrentExceptionName().c_str(), file, where.line);
    seam::MessageBox(nullptr, text, "Tolmir: Unhandled Exception", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
} // namespace

void InstallProgramErrorHooks()
{
    // Static, because the error layer is handed the object's address and may use it after this
    // function has returned.
    static ProgramErrorHooks hooks;
    InstallErrorHooks(&hooks);
}

int UnhandledExceptionBox()
{
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type.
        // Called outside a handler, this statement would end the program through std::terminate.
        throw;
    } catch (QV_ERROR code) {
        return UnhandledBox(GetErrorText(static_cast<int>(code)));
    } catch (const QVerror& e) {
        return UnhandledBox(e.text);
    } catch (...) {
        return UnhandledBox(nullptr);
    }
}

// Until WinMain has stored its instance, the module handle of the running executable is the
// answer, so callers that come earlier still get a usable handle.
HINSTANCE GetInstanceHandle() { return g_instance ? g_instance : ::GetModuleHandleA(nullptr); }
HINSTANCE GetResourceInstance() { return GetInstanceHandle(); }

// The server-log hooks report success and that there is no server.
extern "C" __declspec(dllexport) int srvlog_connect(unsigned char*, HWND, long*) { return 1; }
extern "C" __declspec(dllexport) int srvlog_disconnect(unsigned char*, HWND, long*) { return 1; }
extern "C" __declspec(dllexport) int srvlog_getserver(unsigned char*, long*) { return 0; }

void OutOfMemoryHandler()
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    int answer = seam::MessageBox(nullptr,
        "This is serious.  Windows is out of memory.  Close some other applications and press Retry or "
        "press Cancel to terminate application immediately.",
        PersonalityName(), MB_RETRYCANCEL | MB_ICONSTOP | MB_TASKMODAL);
    // Returning from a new-handler makes operator new try the allocation again, so Retry leads
    // back here for as long as memory stays short. Leaving through std::exit does not unwind the
    // stack.
    if (answer == IDCANCEL) std::exit(0);
}

QVApplication::QVApplication(const char* name, HINSTANCE instance, HINSTANCE prev, const char* cmdLine, int cmdShow)
    : TApplication(name, instance, prev, cmdLine, cmdShow) {}

QVApplication::~QVApplication() {}

void QVApplication::InitInstance()
{
    QVcursorWait wait;
    // The string class has no growth tuning; the keys are read all the same.
    ReadSettingInt("szinitcap", 15);
    ReadSettingInt("szmaxwaste", 15);
    ReadSettingInt("szresizeinc", 16);
    InitBitMapCache();
    ShowSplash();
    // A step that throws must not leave the box over the error's message.
    struct SplashGuard { ~SplashGuard() { CloseSplash(); } } splashGuard;
    DpuStubInit();
    InitFonts();
    SecurityStartUp();
    InitBlockStyles();
    ConfigManagerInit();
    InitViewModes();
    InitObjectModules();
    InitStyles();
    TerminalStartUp();
    // The box goes before the base class brings up the main window. splashGuard calls CloseSplash
    // once more on return, so that function must bear being called with the box already gone.
    CloseSplash();
    TApplication::InitInstance();
    if (QVFrameWindow* frame = MainFrameWindow) frame->StartUp();
    LogOnDefaultUser();
}

void QVApplication::InitMainWindow()
{
    // The setting, on by default, overrides the show command WinMain was started with.
    if (ReadSettingBool("MaximizeFrame", true)) nCmdShow = SW_SHOWMAXIMIZED;
    if (QVFrameWindow* frame = CreateFrameWindow(PersonalityName())) SetMainWindow(frame);
}

int QVApplication::TermInstance(int status)
{
    QVcursorWait wait;
    TerminalShutDown();
    SecurityShutDown();
    ExitObjectModules();
    ExitViewCommandLayer();
    TermViewModes();
    // Saves the recent files; the configurations still open go without a prompt.
    ConfigManagerExit();
    TermFonts();
    TermBlockStyles();
    TermStyles();
    TermBitMapCache();
    // The base class's result is kept in a local so that DpuShutdown can still run after it and
    // before the return.
    int result = TApplication::TermInstance(status);
    // The sound-engine links go last, after every window and document.
    DpuShutdown();
    return result;
}

int HandOffToFirstInstance(const char* cmdLine)
{
    HWND first = ::FindWindowA("QVFrameWindow_Vextal_1.3", nullptr);
    int sent = 0;
    if (first) {
        // Words that begin with "/" or "-" are switches and are not sent: "/x a.dvc b.dvc" sends
        // two messages and returns 0, while "/x" alone sends none and ends in the box below.
        for (const RWCString& word : SplitWords(cmdLine, " \t\n")) {
            if (word.isNull() || word[0] == '/' || word[0] == '-') continue;
            COPYDATASTRUCT cd;
            cd.dwData = 106;
            // The length counts the terminating zero, so the receiver gets a complete C string.
            // SendMessage waits for the receiver, which keeps word alive for as long as its data
            // is read.
            cd.cbData = static_cast<DWORD>(word.length() + 1);
            cd.lpData = const_cast<char*>(word.data());
            ::SendMessageA(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
            ++sent;
        }
    }
    if (!first || !sent) {
        seam::MessageBox(nullptr, "Cannot run more than one copy of this program.", PersonalityName(),
                         MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int cmdShow)
{
    InstallProgramErrorHooks();
    InstanceManager guard;
    if (!guard.IsFirstInstance()) return HandOffToFirstInstance(cmdLine);
    try {
        std::set_new_handler(OutOfMemoryHandler);
        if (GetPersonality() == -1) {
            seam::MessageBox(nullptr,
                             "The executable has been corrupted and cannot execute. Please reinstall the software.",
                             "Executable Corrupted", MB_OK | MB_ICONEXCLAMATION);
            return 1;
        }
        g_instance = instance;
        // Declared inside the try block, so an escaping exception destroys app before the handler
        // below shows its box.
        QVApplication app(nullptr, instance, prev, cmdLine, cmdShow);
        app.Run();
        return 0;
    } catch (...) {
        return UnhandledExceptionBox();
    }
}
