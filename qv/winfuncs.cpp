/*
 * Takes messages from the thread's queue for code that would otherwise keep the interface waiting,
 * searches a command line for words and switches, and starts programs from the configured folder.
 * Both pumps turn WM_QUIT into exc_WinQuit instead of a return value, so a caller must be ready to
 * catch it. The two searches share one token walk and differ only in the test they hand to it.
 */
#include "qv/winfuncs.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <windows.h>
#include <cstdio>
#include <cstring>

namespace {
bool DispatchOne(MSG& msg)
{
    if (msg.message == WM_QUIT) throw exc_WinQuit();
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    return true;
}

// Walks the blank-separated tokens; a token longer than 99 characters ends
// the walk with false, as the command line was always read that way.
template <class Match> bool FindToken(const char* commandLine, Match match)
{
    if (!commandLine) return false;
    const char* p = commandLine;
    for (;;) {
        while (*p == ' ') ++p;
        if (!*p) return false;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        size_t n = static_cast<size_t>(p - start);
        // 99 characters and the terminating zero just fill the 100-byte token.
        if (n > 99) return false;
        char token[100];
        std::memcpy(token, start, n);
        token[n] = '\0';
        if (match(token)) return true;
    }
}
} // namespace

bool PeekAndDispatch()
{
    PRECONDITION(!InSendMessage());
    MSG msg;
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    return DispatchOne(msg);
}

bool ProcessOneMessage() { return PeekAndDispatch(); }

void WaitAndDispatch()
{
    PRECONDITION(!InSendMessage());
    MSG msg;
    BOOL r = ::GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) throw exc_WinQuit();
    // GetMessage answers -1 on an error and leaves no valid message, so nothing is dispatched then
    // and the wait simply ends.
    if (r > 0) DispatchOne(msg);
}

bool FindCommandLineWord(const char* word, const char* commandLine)
{
    if (!word) return false;
    return FindToken(commandLine, [word](const char* token) { return ::lstrcmpiA(token, word) == 0; });
}

bool FindCommandLineSwitch(const char* word, const char* commandLine)
{
    if (!word) return false;
    return FindToken(commandLine, [word](const char* token) {
        // The test of token[1] keeps a lone "-" or "/" from matching an empty word.
        return (token[0] == '-' || token[0] == '/') && token[1] && ::lstrcmpiA(token + 1, word) == 0;
    });
}

bool LaunchProgram(const char* commandLine)
{
    char folder[MAX_PATH] = "";
    IniGetDirectory("exepath", "", folder, sizeof folder);
    // The program's path is quoted: a folder with blanks must not let the
    // system start a program named after its first word.
    const char* cmd = commandLine ? commandLine : "";
    while (*cmd == ' ') ++cmd;
    RWCString program, rest;
    if (*cmd == '"') {
        const char* end = std::strchr(cmd + 1, '"');
        program = end ? RWCString(cmd + 1, static_cast<size_t>(end - cmd - 1)) : RWCString(cmd + 1);
        rest = end ? RWCString(end + 1) : RWCString();
    } else {
        const char* end = std::strchr(cmd, ' ');
        program = end ? RWCString(cmd, static_cast<size_t>(end - cmd)) : RWCString(cmd);
        // The rest keeps its leading blank, so "view.exe a b" becomes the quoted path followed by
        // " a b".
        rest = end ? RWCString(end) : RWCString();
    }
    // Nothing is inserted between folder and program, so the folder must already end in its
    // separator.
    RWCString full = RWCString("\"") + folder + program + "\"" + rest;
    UINT result = ::WinExec(full, SW_SHOW);
    if (result >= 32 || result == 16) return true;
    char number[16];
    std::snprintf(number, sizeof number, "%u", result);
    RWCString text = "An error occured while attempting to execute " + full + ". Load failure = " + number + ".";
    PlainMessageBox(text, nullptr, MB_OK | MB_ICONINFORMATION);
    return false;
}
