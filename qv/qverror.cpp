#include "qv/qverror.h"
#include "qv/qvini.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace {
const char* g_throwFile = nullptr;
int g_throwLine = 0;
int g_debugDetail = -1;
} // namespace

void QVSetThrowLocation(const char* file, int line)
{
    g_throwFile = file;
    g_throwLine = line;
}

const char* QVThrowFile() { return g_throwFile; }
int QVThrowLine() { return g_throwLine; }

RWCString GetErrorText(int code)
{
    char buf[128];
    int n = 0;
    if (code >= 0 && code <= 0xFFFF)
        n = ::LoadStringA(GetResourceInstance(), static_cast<UINT>(code), buf, sizeof buf);
    if (n > 0) return RWCString(buf, static_cast<size_t>(n));
    std::snprintf(buf, sizeof buf, "Error #0x%x (no message available).", static_cast<unsigned>(code));
    return RWCString(buf);
}

QVerror::QVerror(int c) : QVxmsg(GetErrorText(c)), code(c) {}
QVerror::QVerror(int c, const RWCString& detail) : QVxmsg(GetErrorText(c) + ": " + detail), code(c) {}
QVerror::QVerror(int c, const RWCString& fullText, bool) : QVxmsg(fullText), code(c) {}

HWND MessageBoxOwner() { return GetMainWindowHandle(); }

int CallMessageBox(HWND owner, UINT flags, const char* caption, const char* text)
{
    return seam::MessageBox(owner, text, caption, flags);
}

RWCString GetOwnerCaption(HWND owner, const char* defaultCaption)
{
    if (!owner) return PersonalityNameString();
    char title[64];
    int n = ::GetWindowTextA(owner, title, sizeof title);
    if (n > 0) return RWCString(title, static_cast<size_t>(n));
    return RWCString(defaultCaption);
}

int PlainMessageBox(const char* text, HWND owner, UINT flags)
{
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
    RWCString file = (g_throwFile && *g_throwFile) ? RWCString(g_throwFile) : RWCString("UNKNOWN");
    char line[16];
    if (g_throwLine) std::snprintf(line, sizeof line, "%d", g_throwLine);
    else std::snprintf(line, sizeof line, "UNKNOWN");
    return "File " + file + ", Line " + line;
}

RWCString ThrowNameText()
{
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t || !t->name() || !*t->name()) return "Name UNKNOWN";
    int status = 0;
    char* demangled = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    RWCString name = (status == 0 && demangled) ? RWCString(demangled) : RWCString(t->name());
    std::free(demangled);
    return "Name " + name;
}

RWCString ToolsErrorText(const RWxmsg& e) { return RWCString("TOOLS.H++ exception: ") + e.why(); }
RWCString UnknownErrorText() { return "UNKNOWN exception: " + ThrowNameText(); }

std::ostream& WriteError(std::ostream& os, const QVxmsg& e)
{
    if (DebugDetail()) {
        BeginNotice(os) << e.text.data() << " (" << ThrowLocationText().data() << ").";
        return EndNotice(os);
    }
    return os << "\n" << e.text.data() << ".";
}

std::ostream& WriteToolsError(std::ostream& os, const RWxmsg& e)
{
    BeginNotice(os) << ToolsErrorText(e).data() << " (" << ThrowLocationText().data() << ").";
    return EndNotice(os);
}

std::ostream& WriteUnknownError(std::ostream& os)
{
    BeginNotice(os) << UnknownErrorText().data() << " (" << ThrowLocationText().data() << ").";
    return EndNotice(os);
}

std::ostream& NoticeHeader(std::ostream& os)
{
    return os << "\n" << '\x07' << '\x02' << "Message from " << PersonalityName() << ": ";
}

std::ostream& ErrorNotice(std::ostream& os, int code)
{
    if (code == 0) return os;
    NoticeHeader(os) << GetErrorText(code).data();
    return os << '\0';
}

void ReadDebugDetail() { g_debugDetail = IniGetBool("QVDPU", "debug", TRUE) ? 1 : 0; }
bool DebugDetail()
{
    if (g_debugDetail < 0) ReadDebugDetail();
    return g_debugDetail != 0;
}

