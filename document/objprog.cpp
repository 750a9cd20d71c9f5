/*
 * Stores a command line with click flags and starts the program it names. A gesture reaches Launch
 * when its operation matches a flag, or unconditionally for operation 5. Launch first runs a
 * window search with the lower-cased first word, then has SplitCommandLine separate program from
 * arguments, with FindProgram checking each candidate against the disk. The full path found is
 * what gets started. The remaining methods carry the same two fields through file, copy and
 * property editor, calling the base class for everything else.
 */
#include "document/objprog.h"
#include "document/editsvc.h"
#include "qv/qvassert.h"
#include <cstring>
#include <string>
#include <vector>

namespace {
enum { IdSingleClick = 173, IdDoubleClick = 174, IdCommandLine = 121 };

// The full path of a program as the system would find it, or empty.
RWCString FindProgram(const RWCString& name)
{
    // An empty result is the one failure signal, so callers test isNull() and nothing else.
    if (name.isNull()) return RWCString();
    char path[MAX_PATH];
    char* file = nullptr;
    // The null path asks for the system's own search order, and ".exe" is appended only to a name
    // without an extension, so "tool" can match "tool.exe" while "tool.com" is searched as it
    // stands.
    DWORD n = ::SearchPathA(nullptr, name.data(), ".exe", sizeof path, path, &file);
    // Zero means not found. A result as large as the buffer is the size needed, in which case path
    // holds no usable name.
    if (n == 0 || n >= sizeof path) return RWCString();
    // A folder can bear the name searched for, so only an existing entry that is not a directory
    // counts as a program.
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return RWCString();
    return RWCString(path);
}
} // namespace

BOOL CALLBACK enumWindowsProc(HWND, LPARAM) { return FALSE; }

bool SplitCommandLine(const char* line, RWCString& program, RWCString& arguments)
{
    // Both results are cleared first, so a false return leaves them empty and not with the
    // caller's old values.
    program = "";
    arguments = "";
    std::string s = line ? line : "";
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    s = s.substr(start);
    // A quoted name is final: if it is not found, no shorter prefix is tried. Without a closing
    // quote the whole rest is the name and there are no arguments. Text after the closing quote is
    // kept with its leading blank.
    if (s[0] == '"') {
        size_t end = s.find('"', 1);
        std::string name = s.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        program = FindProgram(RWCString(name));
        if (program.isNull()) return false;
        arguments = end == std::string::npos ? "" : s.substr(end + 1).c_str();
        return true;
    }
    // The longest prefix first: "C:\Program Files\x.exe" must not start
    // "C:\Program.exe".
    size_t end = s.size();
    // Each round drops the last word. For C:\My Tools\x.exe -a b the candidates are the whole
    // line, then the line up to -a, then C:\My Tools\x.exe, which is found and leaves " -a b" as
    // arguments. Trailing blanks are trimmed before the search but stay with the arguments.
    for (;;) {
        std::string prefix = s.substr(0, end);
        size_t trimmed = prefix.find_last_not_of(" \t");
        if (trimmed != std::string::npos) {
            prefix.resize(trimmed + 1);
            RWCString found = FindProgram(RWCString(prefix));
            if (!found.isNull()) {
                program = found;
                arguments = s.substr(prefix.size()).c_str();
                return true;
            }
        }
        // A single remaining character has no shorter prefix. Otherwise the next end lies at or
        // before trimmed, so the prefix shrinks every round and the loop must finish.
        if (trimmed == std::string::npos || trimmed == 0) break;
        end = s.find_last_of(" \t", trimmed);
        if (end == std::string::npos) break;
    }
    return false;
}

// A new launcher reacts to the double click only, and does nothing until it has a command line.
QVProgramObject::QVProgramObject() : launcherFlags(LauncherDoubleClick) {}

QVProgramObject::~QVProgramObject() {}

QVCollectable* QVProgramObject::Creator() { return new QVProgramObject; }

// The number must equal the one GetShortHand returns.
void QVProgramObject::ClassInit() { RegisterShortHand(71, &Creator, "Program Launcher"); }

void QVProgramObject::SaveAttributes(SaveInfo* info)
{
    QVPrettyObject::SaveAttributes(info);
    SaveShortAttr(info, AttrLauncherFlags, static_cast<short>(launcherFlags));
    // An empty command line is left out of the file; a restored object then keeps the empty string
    // it was constructed with.
    if (!commandLine.isNull()) SaveTextAttr(info, AttrCommandLine, commandLine);
}

void QVProgramObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    switch (id) {
    case AttrLauncherFlags: launcherFlags = static_cast<unsigned short>(RestoreShort(info)); break;
    case AttrCommandLine: commandLine = RestoreText(info); break;
    default: QVPrettyObject::RestoreAttribute(id, info);
    }
}

QVObject* QVProgramObject::CopyTo(QVObject* other)
{
    QVPrettyObject::CopyTo(other);
    if (QVProgramObject* p = dynamic_cast<QVProgramObject*>(other)) {
        p->commandLine = commandLine;
        p->launcherFlags = launcherFlags;
    }
    return other;
}

bool QVProgramObject::Query(int code)
{
    switch (code) {
    // With neither click flag set the object declines gestures, yet it still answers true to
    // QueryCanOpen, in step with operation 5 in Gesture.
    case QueryAcceptsGesture: return (launcherFlags & (LauncherSingleClick | LauncherDoubleClick)) != 0;
    case QueryOpensOnDoubleClick: return (launcherFlags & LauncherDoubleClick) != 0;
    case QueryCanOpen: return true;
    default: return QVPrettyObject::Query(code);
    }
}

void QVProgramObject::Gesture(GestureInfo* info)
{
    if (!info) return;
    // Operations 0 and 4 are the single and double click and need their flag; operation 5 launches
    // whatever the flags say.
    if ((info->operation == 0 && (launcherFlags & LauncherSingleClick)) ||
        (info->operation == 4 && (launcherFlags & LauncherDoubleClick)) || info->operation == 5)
        Launch();
}

// A failed start shows nothing.
void QVProgramObject::Launch()
{
    if (commandLine.isNull()) return;
    LauncherSearch search;
    std::memset(&search, 0, sizeof search);
    size_t blank = commandLine.first(' ');
    RWCString name = toLower(blank == RW_NPOS ? commandLine : commandLine(0, blank));
    // The record was zeroed and its last byte is left alone, so a name longer than 259 characters
    // is cut but still terminated.
    std::strncpy(search.program, name.data(), sizeof search.program - 1);
    ::EnumWindows(&enumWindowsProc, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        if (::IsIconic(search.found)) ::ShowWindow(search.found, SW_RESTORE);
        else ::SetFocus(search.found);
        return;
    }
    RWCString program, arguments;
    if (!SplitCommandLine(commandLine.data(), program, arguments)) return;
    // The path explicit and quoted, so that no shorter prefix is tried.
    std::string line = "\"" + program.str() + "\"" + arguments.str();
    // CreateProcess takes the command line as a writable buffer, hence the copy with its own
    // terminator. The arguments bring their leading blank along, so none is added between them and
    // the closing quote.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // No handles are inherited, and the null environment and directory give the new program those
    // of this process. Closing both returned handles only drops our references; the started
    // program runs on.
    if (::CreateProcessA(program.data(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}

const char* QVProgramObject::GetTypeName() { return "Program Launcher"; }

unsigned long QVProgramObject::GetPropertyPages() { return QVPrettyObject::GetPropertyPages() | PageProgram; }

void QVProgramObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::GetProperties(editor);
    TabbedEditorAddRadio(editor, IdSingleClick, (launcherFlags & LauncherSingleClick) != 0);
    TabbedEditorAddRadio(editor, IdDoubleClick, (launcherFlags & LauncherDoubleClick) != 0);
    TabbedEditorAddString(editor, IdCommandLine, commandLine);
}

void QVProgramObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::SetProperties(editor);
    const unsigned short both = LauncherSingleClick | LauncherDoubleClick;
    // The two click flags exclude each other here: choosing one clears both bits and sets its own,
    // leaving other bits as they were. If neither button is on, the flags stay unchanged.
    if (TabbedEditorGetRadio(editor, IdSingleClick, false))
        launcherFlags = static_cast<unsigned short>((launcherFlags & ~both) | LauncherSingleClick);
    else if (TabbedEditorGetRadio(editor, IdDoubleClick, false))
        launcherFlags = static_cast<unsigned short>((launcherFlags & ~both) | LauncherDoubleClick);
    commandLine = TabbedEditorGetString(editor, IdCommandLine, commandLine);
}
