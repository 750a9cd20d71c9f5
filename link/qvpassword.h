// Passwords of user accounts and of protected blocks. Declared here so that
// the lower subsystems can store and check lock passwords; defined in shell/.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

class RWvostream;
class RWvistream;
class RWFile;

// A password; in memory it holds the clear text, files hold it scrambled.
class QVPassword : public RWCString {
public:
    QVPassword() {}
    QVPassword(const char* s) : RWCString(s) {}
    QVPassword(const RWCString& s) : RWCString(s) {}
    QVPassword& operator=(const char* s) { RWCString::operator=(RWCString(s)); return *this; }
    QVPassword& operator=(const RWCString& s) { RWCString::operator=(s); return *this; }

    // i16 length, then the scrambled bytes (zero bytes included).
    void WriteScrambled(RWvostream& s) const;
    // A negative length or a short record fails the stream and keeps the
    // password as it was.
    void ReadScrambled(RWvistream& s);
    // The binary-file forms: u32 length, then the scrambled bytes.
    void WriteScrambled(RWFile& f) const;
    void ReadScrambled(RWFile& f);
};

// Asks for or takes a block's new lock password (modes 0 to 2); true when
// one was obtained, out unchanged otherwise.
bool GetLockPassword(QVPassword& out, HWND parent, int mode);
// Confirms a block's stored lock password (modes 0 to 2); letter case counts.
bool CheckLockPassword(const QVPassword& stored, HWND parent, int mode);
