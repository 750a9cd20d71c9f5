/*
 * Opens a serial device from a word such as COM1:9600,n,8,1, moves bytes by polling and throws
 * errors whose text names the port. Open sets up queues, device time-outs, line mode and handshake
 * in that order, and Reopen repeats it after a Close. Reads return at once with whatever has
 * arrived, so the waiting happens here: Write, Read and WaitUntilSent repeat short calls against
 * the tick count, the first two calling Idle between tries. Sending is paced by the driver's queue
 * through LineState, which throws on a reported line error.
 */
#include "qv/sport.h"
#include "qv/qvassert.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include <cstdio>

namespace {
// Open asks the driver for this size in both directions, and WriteSpace takes it as the send
// queue's capacity, so both must use one value.
const DWORD QueueSize = 1024;
const DWORD Unlimited = 0xFFFFFFFF;

RWCString InitReason(int reason)
{
    switch (reason) {
    case -1: return "port is invalid or unsupported";
    case -2: return "port already open";
    case -3: return "port not open";
    case -4: return "out of memory";
    case -5: return "default parameters are in error";
    case -10: return "port in use by another application";
    case -11: return "byte size is invalid";
    case -12: return "baud rate unsupported";
    default: return RWCString();
    }
}

RWCString InitStep(int step)
{
    switch (step) {
    case 0: return "SetCommState()";
    case 1: return "GetCommState()";
    case 2: return "BuildCommDCB()";
    case 3: return "OpenComm()";
    default: return RWCString();
    }
}

// Codes without a text give null strings, which are left out with their joining words. Step 2 with
// reason -12 gives " - baud rate unsupported during BuildCommDCB()".
RWCString InitTail(int step, int reason)
{
    RWCString tail;
    RWCString r = InitReason(reason), s = InitStep(step);
    if (!r.isNull()) tail += " - " + r;
    if (!s.isNull()) tail += " during " + s;
    return tail;
}

RWCString TxRxTail(int direction, unsigned long bits)
{
    static const struct { unsigned long bit; const char* text; } known[] = {
        {0x10, "BREAK condition detected"}, {0x08, "Framing error "}, {0x02, "Receiver overrun"},
        {0x01, "Receive queue overflow"}, {0x04, "Parity error"}, {0x100, "Transmission queue overflow"},
    };
    RWCString tail;
    bool any = false;
    for (const auto& k : known) {
        if (!(bits & k.bit)) continue;
        // Matches follow table order, the first after a dash and later ones on new lines: 0x0A
        // gives the framing error, then the receiver overrun.
        tail += any ? RWCString(",\n\x02   ") : RWCString(" - ");
        tail += k.text;
        any = true;
    }
    if (direction == 1) tail += "\n\x02Reading from";
    else if (direction == 2) tail += "\n\x02Writing to";
    return tail;
}

// The device opened as \\.\COMn, which also reaches ports above 9.
RWCString DevicePath(const RWCString& device) { return "\\\\.\\" + device; }
} // namespace

RWCString CommDisplayName(const RWCString& portWord)
{
    char buf[25] = "";
    ::GetPrivateProfileStringA("communications", (portWord + "Name").data(), portWord.data(), buf, sizeof buf,
                               GetIniPath(QVIniFileName).data());
    return RWCString(buf);
}

QVcommError::QVcommError(const RWCString& portWord, int c)
    : QVerror(c, GetErrorText(c) + " on " + CommDisplayName(portWord), true) {}
QVcommError::QVcommError(const RWCString& portWord, int c, const RWCString& tail)
    : QVerror(c, GetErrorText(c) + " on " + CommDisplayName(portWord) + tail, true) {}

QVcommInitError::QVcommInitError(const RWCString& portWord, int step, int reason)
    : QVcommError(portWord, 68, InitTail(step, reason)) {}

QVcommTxRxError::QVcommTxRxError(const RWCString& portWord, int direction, unsigned long bits)
    : QVcommError(portWord, 67, TxRxTail(direction, bits)) {}

QVsPort::QVsPort(const RWCString& word, QVWaitCallback wait)
    : handle(INVALID_HANDLE_VALUE), portWord(word), readTimeout(5000), writeTimeout(5000), waitCallback(wait) {}

void QVsPort::Idle()
{
    if (waitCallback) waitCallback();
    else ::Sleep(0);
}

QVSport::QVSport(const RWCString& word, QVWaitCallback wait, const RWCString& sec, const RWCString& prof)
    : QVsPort(word, wait), profile(prof), section(sec)
{
    // If this throws, the destructor does not run, so Open has to close the handle itself on
    // failure.
    Open();
}

QVSport::~QVSport() { Close(); }

void QVSport::Open()
{
    RWCString word = Name();
    size_t colon = word.first(':');
    // Something must follow the colon: "COM1:" has it at 4 and length 5, so 4 + 1 >= 5 refuses the
    // word.
    if (colon == RW_NPOS || colon + 1 >= word.length()) QVTHROW(QVerror(68, "No Baud Rate Specified"));
    RWCString device = word(0, colon);
    HANDLE h = ::CreateFileA(DevicePath(device).data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) QVTHROW(QVcommInitError(device, 3, static_cast<int>(::GetLastError())));
    handle = h;
    try {
        // Without these the device keeps its own time-outs and a read may block
        // for good, so a failure ends the open.
        if (!seam::CommSetup(handle, QueueSize, QueueSize))
            QVTHROW(QVcommInitError(word, 3, static_cast<int>(::GetLastError())));
        COMMTIMEOUTS t = {};
        t.ReadIntervalTimeout = MAXDWORD; // a read returns at once with what has arrived
        if (!seam::CommTimeouts(handle, &t)) QVTHROW(QVcommInitError(word, 3, static_cast<int>(::GetLastError())));
        DCB dcb;
        // BuildCommDCB leaves fields the mode text does not affect as they were, so the current
        // state is read first to fill them. SetHandshake comes last because it replaces any flow
        // control the text has set.
        GetState(dcb);
        BuildState(word, dcb);
        SetState(dcb);
        SetHandshake(0);
    } catch (...) {
        // Closed again so that a later attempt can open it.
        Close();
        throw;
    }
}

void QVSport::Close()
{
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

void QVSport::Reopen()
{
    Close();
    Open();
}

void QVSport::GetState(DCB& dcb)
{
    dcb = DCB();
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle, &dcb)) QVTHROW(QVcommInitError(Name(), 1, static_cast<int>(::GetLastError())));
}

void QVSport::SetState(DCB& dcb)
{
    if (!::SetCommState(handle, &dcb)) QVTHROW(QVcommInitError(Name(), 0, static_cast<int>(::GetLastError())));
}

void QVSport::BuildState(const char* text, DCB& dcb)
{
    if (!::BuildCommDCBA(text, &dcb)) QVTHROW(QVcommInitError(Name(), 2, static_cast<int>(::GetLastError())));
}

// Mode 0 uses no flow control, 1 lets CTS hold back sending while RTS is enabled, and other values
// use XON/XOFF both ways. DTR is disabled in each mode and RTS in all but 1, so levels set by
// SetRts or SetDtr must be set again after this call or a Reopen.
void QVSport::SetHandshake(int m)
{
    DCB dcb;
    GetState(dcb);
    dcb.fBinary = (m == 0 || m == 1);
    dcb.fOutX = dcb.fInX = !(m == 0 || m == 1);
    dcb.fRtsControl = m == 1 ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb.fOutxCtsFlow = m == 1;
    dcb.XonLim = dcb.XoffLim = m == 0 ? 0 : 4;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fOutxDsrFlow = FALSE;
    SetState(dcb);
}

int QVSport::IsCtsOn()
{
    DWORD s = 0;
    ::GetCommModemStatus(handle, &s);
    return (s & MS_CTS_ON) != 0;
}

int QVSport::IsDsrOn()
{
    DWORD s = 0;
    ::GetCommModemStatus(handle, &s);
    return (s & MS_DSR_ON) != 0;
}

void QVSport::SetRts(bool on) { ::EscapeCommFunction(handle, on ? SETRTS : CLRRTS); }
void QVSport::SetDtr(bool on) { ::EscapeCommFunction(handle, on ? SETDTR : CLRDTR); }

COMSTAT QVSport::LineState()
{
    DWORD errors = 0;
    COMSTAT st = {};
    // ClearCommError resets the errors it reports, so they are thrown once. Direction 0 adds no
    // reading or writing line.
    if (!::ClearCommError(handle, &errors, &st) || errors) QVTHROW(QVcommTxRxError(Name(), 0, errors));
    return st;
}

DWORD QVSport::BytesWaiting() { return LineState().cbInQue; }

DWORD QVSport::WriteSpace()
{
    DWORD queued = LineState().cbOutQue;
    // A queue filled beyond QueueSize counts as full; the unsigned subtraction would wrap to a
    // huge space.
    return queued >= QueueSize ? 0 : QueueSize - queued;
}

DWORD QVSport::Write(const void* buffer, DWORD count)
{
    PRECONDITION(buffer);
    const BYTE* p = static_cast<const BYTE*>(buffer);
    DWORD remaining = count;
    DWORD start = seam::TickCount();
    while (remaining) {
        DWORD space = WriteSpace();
        // Sends no more than the queue has free: 3000 bytes into an empty queue begin with a piece
        // of 1024. With no space the loop only waits.
        DWORD chunk = remaining < space ? remaining : space;
        DWORD written = 0;
        if (chunk && !::WriteFile(handle, p, chunk, &written, nullptr)) {
            DWORD err = ::GetLastError();
            if (err) QVTHROW(QVcommTxRxError(Name(), 2, err));
        }
        if (written) {
            p += written;
            remaining -= written;
            // Progress restarts the clock, so the time-out limits a stall and not the whole
            // transfer. At the default 5000 ms, pieces accepted every 4 seconds never time out.
            start = seam::TickCount();
            continue;
        }
        if (writeTimeout != Unlimited && seam::TickCount() - start >= writeTimeout)
            QVTHROW(QVcommError(Name(), 66));
        Idle();
    }
    return count;
}

DWORD QVSport::Read(void* buffer, DWORD count, int* status)
{
    // An earlier failure in status skips the read and leaves the buffer untouched. Status is not
    // set here; new failures are thrown.
    if (status && *status) return 0;
    PRECONDITION(buffer);
    BYTE* p = static_cast<BYTE*>(buffer);
    DWORD remaining = count;
    DWORD start = seam::TickCount();
    while (remaining) {
        DWORD got = 0;
        if (!::ReadFile(handle, p, remaining, &got, nullptr)) {
            // Saved before Purge, whose own system call may replace the last error.
            DWORD err = ::GetLastError();
            Purge();
            QVTHROW(QVcommTxRxError(Name(), 1, err));
        }
        if (got) {
            p += got;
            remaining -= got;
            start = seam::TickCount();
            if (remaining > 32768) UNCONDITIONAL_ASSERTION();
            continue;
        }
        if (readTimeout != Unlimited && seam::TickCount() - start >= readTimeout)
            QVTHROW(QVcommError(Name(), 66));
        Idle();
    }
    return count;
}

// Drops received bytes only; queued output is still sent.
void QVSport::Purge() { ::PurgeComm(handle, PURGE_RXCLEAR); }

// Unlike in Write, the limit covers the whole wait and is not renewed as the queue shrinks. It
// sleeps instead of calling Idle, so the wait callback does not run here.
void QVSport::WaitUntilSent()
{
    DWORD start = seam::TickCount();
    while (LineState().cbOutQue) {
        if (writeTimeout != Unlimited && seam::TickCount() - start >= writeTimeout)
            QVTHROW(QVcommError(Name(), 66));
        ::Sleep(1);
    }
}
