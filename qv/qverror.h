// The program's exception and the texts of its error codes.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <ostream>
#include <type_traits>
#include <utility>

typedef long QV_ERROR; // 32-bit signed; 0 is no error

class QVxmsg : public RWxmsg {
public:
    explicit QVxmsg(const RWCString& t) : RWxmsg(t), text(t) {}
    virtual ~QVxmsg() {}
    RWCString text;
    // Where QVTHROW raised it; null and 0 for an error thrown otherwise.
    const char* throwFile = nullptr;
    int throwLine = 0;
};

class QVerror : public QVxmsg {
public:
    explicit QVerror(int c);
    QVerror(int c, const RWCString& detail);
    virtual ~QVerror() {}
    QV_ERROR code;
protected:
    // Subclasses that build their own text keep the code.
    QVerror(int c, const RWCString& fullText, bool);
};

// The location travels in the error itself, so an exception raised some
// other way (a bounds error, bad_alloc) is never reported with the file and
// line of an unrelated earlier throw. A thrown code carries none.
template <class E> typename std::decay<E>::type QVAtThrow(E&& e, const char* file, int line)
{
    typename std::decay<E>::type located(std::forward<E>(e));
    if constexpr (std::is_base_of<QVxmsg, typename std::decay<E>::type>::value) {
        located.throwFile = file;
        located.throwLine = line;
    }
    return located;
}
#define QVTHROW(e) (throw QVAtThrow(e, __FILE__, __LINE__))

struct QVThrowLocation {
    const char* file; // null when unknown
    int line;         // 0 when unknown
};
// The location of the exception being handled; none outside a handler and
// for exceptions that carry none.
QVThrowLocation CurrentThrowLocation();

// What the error layer needs from the program around it: the module holding
// the string table, the owner of a box given none, and the name in captions
// and notices. The program and the stand-in server install theirs at start;
// without one: the process's own module, no owner and an empty name.
class QVErrorHooks {
public:
    virtual HINSTANCE ResourceInstance() const = 0;
    virtual HWND MainWindow() const = 0;
    virtual const char* PersonalityName() const = 0;
protected:
    ~QVErrorHooks() = default;
};
// Returns the hooks installed before; null removes them.
QVErrorHooks* InstallErrorHooks(QVErrorHooks* hooks);

RWCString GetErrorText(int code);

// Message boxes of the support library.
int CallMessageBox(HWND owner, UINT flags, const char* caption, const char* text);
RWCString GetOwnerCaption(HWND owner, const char* defaultCaption);
int PlainMessageBox(const char* text, HWND owner, UINT flags);
int BeepMessageBox(int code, HWND owner, UINT flags);
int ShowErrorBox(const QVerror& e, HWND owner, UINT flags);
HWND MessageBoxOwner();

// Text forms of errors written to the terminal and serial errors.
std::ostream& BeginNotice(std::ostream& os);
std::ostream& EndNotice(std::ostream& os);
// "File <file>, Line <line>", "UNKNOWN" for what is missing: of the
// exception being handled, or of the error given.
RWCString ThrowLocationText();
RWCString ThrowLocationText(const QVxmsg& e);
RWCString ThrowNameText();
RWCString ToolsErrorText(const RWxmsg& e);
RWCString UnknownErrorText();
std::ostream& WriteError(std::ostream& os, const QVxmsg& e);
std::ostream& WriteToolsError(std::ostream& os, const RWxmsg& e);
std::ostream& WriteUnknownError(std::ostream& os);
std::ostream& NoticeHeader(std::ostream& os);
std::ostream& ErrorNotice(std::ostream& os, int code);

// The debug detail switch ("debug" of section "QVDPU", default on), read once.
bool DebugDetail();
// Reads the switch again; the start-up and tests use it.
void ReadDebugDetail();
