// The serial port behind a "com" location: opened from the location word and
// its mode settings, with millisecond time-outs on reads and writes.
#pragma once
#include "qv/qverror.h"
#include <windows.h>

// Declares a serial port in two layers, with the errors it throws. QVsPort holds the handle, port
// word, time-outs and wait callback behind an abstract transfer interface; QVSport implements it
// on a Windows device that is opened by its constructor and closed by its destructor. The callback
// runs from Idle whenever a read or write has to wait, so it should return promptly.
typedef void (*QVWaitCallback)();

class QVcommError : public QVerror {
public:
    QVcommError(const RWCString& portWord, int code);
    virtual ~QVcommError() {}
protected:
    // Lets the derived errors add detail after the port's name; the public constructor ends the
    // text there.
    QVcommError(const RWCString& portWord, int code, const RWCString& tail);
};

class QVcommInitError : public QVcommError {
public:
    QVcommInitError(const RWCString& portWord, int step, int reason);
    virtual ~QVcommInitError() {}
};

class QVcommTxRxError : public QVcommError {
public:
    QVcommTxRxError(const RWCString& portWord, int direction, unsigned long lineErrors);
    virtual ~QVcommTxRxError() {}
};

// The port's display name: "<word>Name" in section "communications", else the word.
RWCString CommDisplayName(const RWCString& portWord);

class QVsPort {
public:
    explicit QVsPort(const RWCString& portWord, QVWaitCallback wait = nullptr);
    virtual DWORD WriteSpace() = 0;
    virtual ~QVsPort() {}
    virtual RWCString Name() const { return portWord; }
    virtual void SetTimeouts(DWORD readMs, DWORD writeMs) { readTimeout = readMs; writeTimeout = writeMs; }
    virtual DWORD BytesWaiting() = 0;
    virtual DWORD Write(const void* buffer, DWORD count) = 0;
    // Waits for the full count. QVSport returns 0 without reading when status is given and already
    // non-zero; a null status is allowed.
    virtual DWORD Read(void* buffer, DWORD count, int* status) = 0;
    virtual void Purge() = 0;
    virtual void WaitUntilSent() = 0;
    // Does nothing unless overridden, so a port with no device to reopen can leave it out.
    virtual void Reopen() {}
    void Idle();
    DWORD ReadTimeout() const { return readTimeout; }
    DWORD WriteTimeout() const { return writeTimeout; }
protected:
    HANDLE handle;
    RWCString portWord;
    // Both limits are in milliseconds, 5000 at the start; 0xFFFFFFFF waits without limit, and 0
    // gives up at the first try without progress.
    DWORD readTimeout;
    DWORD writeTimeout;
    QVWaitCallback waitCallback;
};

class QVSport : public QVsPort {
public:
    QVSport(const RWCString& portWord, QVWaitCallback wait, const RWCString& section, const RWCString& profile);
    DWORD WriteSpace() override;
    ~QVSport() override;
    DWORD BytesWaiting() override;
    DWORD Write(const void* buffer, DWORD count) override;
    DWORD Read(void* buffer, DWORD count, int* status) override;
    void Purge() override;
    void WaitUntilSent() override;
    void Reopen() override;

    // Expects a closed port: the device is opened unshared, so a second open fails while this
    // handle is held.
    void Open();
    void Close();
    void GetState(DCB& dcb);
    void SetState(DCB& dcb);
    void BuildState(const char* text, DCB& dcb);
    void SetHandshake(int mode);
    int IsCtsOn();
    int IsDsrOn();
    void SetRts(bool on);
    void SetDtr(bool on);
    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
private:
    // Line state; throws on any reported line error.
    COMSTAT LineState();
    RWCString profile;
    RWCString section;
};
