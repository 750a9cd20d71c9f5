// The program's exception and the texts of its error codes.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <ostream>

typedef long QV_ERROR; // 32-bit signed; 0 is no error

class QVxmsg : public RWxmsg {
public:
    explicit QVxmsg(const RWCString& t) : RWxmsg(t), text(t) {}
    virtual ~QVxmsg() {}
    RWCString text;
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

// Records where the throw stands, then throws. Every throw of an error goes
// through it so the text forms can name the location.
void QVSetThrowLocation(const char* file, int line);
// The location of the last throw (null file and 0 when none was recorded).
const char* QVThrowFile();
int QVThrowLine();
#define QVTHROW(e) (QVSetThrowLocation(__FILE__, __LINE__), throw e)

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
RWCString ThrowLocationText();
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
