/*
 * Builds the text for an error code from the string table and shows it in a message box or writes
 * it to a stream. The installed hooks supply the resource module, the default owner window and the
 * program's name, and fallbacks serve when there are none. The functions that describe the
 * exception being handled give real details only when called from inside a catch block.
 */
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace {
// -1 means the setting has not been read yet; DebugDetail reads it on first use and keeps 0 or 1
// from then on.
int g_debugDetail = -1;
QVErrorHooks* g_hooks = nullptr;

HINSTANCE ResourceModule() { return g_hooks ? g_hooks->ResourceInstance() : ::GetModuleHandleA(nullptr); }
const char* Personality()
{
    const char* name = g_hooks ? g_hooks->PersonalityName() : nullptr;
    return name ? name : "";
}

RWCString LocationText(const char* file, int line)
{
    RWCString f = (file && *file) ? RWCString(file) : RWCString("UNKNOWN");
    char l[16];
    if (line) std::snprintf(l, sizeof l, "%d", line);
    else std::snprintf(l, sizeof l, "UNKNOWN");
    return "File " + f + ", Line " + l;
}
} // namespace

// Only the pointer is kept, so the hooks must live until they are replaced. Passing the returned
// pointer back in restores the former state.
QVErrorHooks* InstallErrorHooks(QVErrorHooks* hooks)
{
    QVErrorHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

// Rethrowing is the way to learn the type behind an exception_ptr; both catches end here, so
// nothing escapes to the caller.
QVThrowLocation CurrentThrowLocation()
{
    QVThrowLocation where = {nullptr, 0};
    std::exception_ptr current = std::current_exception();
    if (!current) return where;
    try {
        std::rethrow_exception(current);
    } catch (const QVxmsg& e) {
        where.file = e.throwFile;
        where.line = e.throwLine;
    } catch (...) {
    }
    return where;
}

RWCString GetErrorText(int code)
{
    char buf[128];
    int n = 0;
    // A string id has 16 bits. A code outside that range skips the lookup and gets the fallback
    // text: 70000 gives "Error #0x11170 (no message available).".
    if (code >= 0 && code <= 0xFFFF)
        n = ::LoadStringA(ResourceModule(), static_cast<UINT>(code), buf, sizeof buf);
    if (n > 0) return RWCString(buf, static_cast<size_t>(n));
    std::snprintf(buf, sizeof buf, "Error #0x%x (no message available).", static_cast<unsigned>(code));
    return RWCString(buf);
}

QVerror::QVerror(int c) : QVxmsg(GetErrorText(c)), code(c) {}
QVerror::QVerror(int c, const RWCString& detail) : QVxmsg(GetErrorText(c) + ": " + detail), code(c) {}
// The unnamed bool only selects this overload, which takes the text as it is and looks nothing up.
QVerror::QVerror(int c, const RWCString& fullText, bool) : QVxmsg(fullText), code(c) {}

HWND MessageBoxOwner() { return g_hooks ? g_hooks->MainWindow() : nullptr; }

int CallMessageBox(HWND owner, UINT flags, const char* caption, const char* text)
{
    return seam::MessageBox(owner, text, caption, flags);
}

RWCString GetOwnerCaption(HWND owner, const char* defaultCaption)
{
    // Without an owner the program's name is the caption; the default serves only for a window
    // whose title is empty or cannot be read.
    if (!owner) return RWCString(Personality());
    char title[64];
    int n = ::GetWindowTextA(owner, title, sizeof title);
    if (n > 0) return RWCString(title, static_cast<size_t>(n));
    return RWCString(defaultCaption);
}

int PlainMessageBox(const char* text, HWND owner, UINT flags)
{
    // The caption follows the owner that was passed in, before the main window takes the place of
    // a null one.
    RWCString caption = GetOwnerCaption(owner, "Darer Ozuro");
    return CallMessageBox(owner ? owner : MessageBoxOwner(), flags, caption, text);
}

int BeepMessageBox(int code, HWND owner, UINT flags)
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    RWCString caption = GetOwnerCaption(owner, "Darer Ozuro");
    RWCString text = GetErrorText(code);
    return CallMessageBox(owner ? owner : MessageBoxOwner(), flags | MB_ICONEXCLAMATION, caption, text);
}

int ShowErrorBox(const QVerror& e, HWND owner, UINT flags)
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    RWCString caption = GetOwnerCaption(owner, "Darer Ozuro");
    return CallMessageBox(owner ? owner : MessageBoxOwner(), flags | MB_ICONEXCLAMATION, caption, e.text);
}

std::ostream& BeginNotice(std::ostream& os) { return os << "\n" << '\x02'; }
std::ostream& EndNotice(std::ostream& os) { return os << '\x03'; }

RWCString ThrowLocationText()
{
    QVThrowLocation where = CurrentThrowLocation();
    return LocationText(where.file, where.line);
}

RWCString ThrowLocationText(const QVxmsg& e) { return LocationText(e.throwFile, e.throwLine); }

RWCString ThrowNameText()
{
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t || !t->name() || !*t->name()) return "Name UNKNOWN";
    int status = 0;
    char* demangled = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    RWCString name = (status == 0 && demangled) ? RWCString(demangled) : RWCString(t->name());
    // __cxa_demangle allocates its result with malloc, so it needs free, which also accepts the
    // null of a failed call.
    std::free(demangled);
    return "Name " + name;
}

RWCString ToolsErrorText(const RWxmsg& e) { return RWCString("TOOLS.H++ exception: ") + e.why(); }
RWCString UnknownErrorText() { return "UNKNOWN exception: " + ThrowNameText(); }

std::ostream& WriteError(std::ostream& os, const QVxmsg& e)
{
    if (DebugDetail()) {
        BeginNotice(os) << e.text.data() << " (" << ThrowLocationText(e).data() << ").";
        return EndNotice(os);
    }
    return os << "\n" << e.text.data() << ".";
}

std::ostream& WriteToolsError(std::ostream& os, const RWxmsg& e)
{
    // Only the program's own errors carry a location.
    const QVxmsg* own = dynamic_cast<const QVxmsg*>(&e);
    RWCString where = own ? ThrowLocationText(*own) : LocationText(nullptr, 0);
    BeginNotice(os) << ToolsErrorText(e).data() << " (" << where.data() << ").";
    return EndNotice(os);
}

std::ostream& WriteUnknownError(std::ostream& os)
{
    BeginNotice(os) << UnknownErrorText().data() << " (" << ThrowLocationText().data() << ").";
    return EndNotice(os);
}

std::ostream& NoticeHeader(std::ostream& os)
{
    return os << "\n" << '\x07' << '\x02' << "Message from " << Personality() << ": ";
}

std::ostream& ErrorNotice(std::ostream& os, int code)
{
    // Code 0 is no error and writes nothing at all, not even the header.
    if (code == 0) return os;
    NoticeHeader(os) << GetErrorText(code).data();
    // Sends a real zero byte after the text, which ends the notice.
    return os << '\0';
}

void ReadDebugDetail() { g_debugDetail = IniGetBool("QVDPU", "debug", TRUE) ? 1 : 0; }
bool DebugDetail()
{
    if (g_debugDetail < 0) ReadDebugDetail();
    return g_debugDetail != 0;
}

