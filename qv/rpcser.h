// The serial transport of the remote calls: the request, its blocks and the
// reply travel as raw bytes over a serial port, with nothing added.
#pragma once
#include "qv/rif.h"
#include "qv/sport.h"

// The byte link over a serial port it owns.
class RPClinkCom : public RPClink {
public:
    explicit RPClinkCom(QVSport* port);
    ~RPClinkCom() override;
    RPClinkCom(const RPClinkCom&) = delete;
    RPClinkCom& operator=(const RPClinkCom&) = delete;

    bool IsOpen() override { return port != nullptr; }
    void SetTimeouts(unsigned long first, unsigned long second) override;
    // The start of a call: without framing, a byte still on the line would
    // shift every later reply, so whatever waits is dropped; after a failed
    // call also what is still arriving.
    void Reset() override;
    void Write(const void* buffer, uint32_t length, int* status) override;
    void Read(void* buffer, uint32_t length, int* status) override;

    QVSport* Port() const { return port; }
    // Whether a transfer, or the call it belongs to, has failed since the
    // last reset.
    bool Failed() const { return failed; }
    void MarkFailed() { failed = true; }

    // How long the line must stay quiet before a call after a failed one,
    // and the longest that wait may take.
    enum { SettleMillis = 100, SettleLimitMillis = 3000 };

protected:
    QVSport* port;
    bool failed = false;
};
