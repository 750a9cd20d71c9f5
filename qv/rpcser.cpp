#include "qv/rpcser.h"
#include "qv/rpcdpu.h"

RPClinkCom::RPClinkCom(QVSport* p) : port(p) {}

RPClinkCom::~RPClinkCom() { delete port; }

void RPClinkCom::SetTimeouts(unsigned long first, unsigned long second)
{
    if (port) port->SetTimeouts(first, second);
}

void RPClinkCom::Reset()
{
    if (!port) return;
    bool settle = failed;
    failed = false;
    try {
        if (!settle) {
            if (port->BytesWaiting()) port->Purge();
            return;
        }
        // The peer may still be answering the call that failed: wait for the
        // line to stay quiet. Real time, whatever clock the time-outs use.
        // A peer that never stops talking does not hold the call for ever.
        DWORD begun = ::GetTickCount(), quietSince = begun;
        for (;;) {
            if (port->BytesWaiting()) {
                port->Purge();
                quietSince = ::GetTickCount();
            } else if (::GetTickCount() - quietSince >= SettleMillis) {
                break;
            }
            if (::GetTickCount() - begun >= SettleLimitMillis) break;
            ::Sleep(2);
        }
    } catch (const QVerror&) {
        // Line errors belong to the bytes being dropped.
        try {
            port->Purge();
        } catch (const QVerror&) {
        }
    }
}

void RPClinkCom::Write(const void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    if (GetRpcTraceLevel()) { RpcTrace(" Wr"); RpcTraceNumber(length); }
    DWORD written = 0;
    if (port && length) {
        try {
            written = port->Write(buffer, length);
        } catch (...) {
            failed = true;
            throw;
        }
    }
    if (written < length) {
        failed = true;
        if (!*status) *status = 65;
        if (GetRpcTraceLevel()) {
            RpcTrace(" WrShort"); RpcTraceNumber(length); RpcTrace("/"); RpcTraceNumber(written);
        }
    }
}

void RPClinkCom::Read(void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    if (GetRpcTraceLevel()) { RpcTrace(" Rd"); RpcTraceNumber(length); }
    DWORD got = 0;
    if (port && length) {
        try {
            got = port->Read(buffer, length, status);
        } catch (...) {
            failed = true;
            throw;
        }
    }
    if (got < length) {
        failed = true;
        if (!*status) *status = 65;
        if (GetRpcTraceLevel()) {
            RpcTrace(" RdShort"); RpcTraceNumber(length); RpcTrace("/"); RpcTraceNumber(got);
        }
    }
}

// The serial form of the byte-stream interface: a missing port leaves it
// refusing every call with 16.
RIFCom::RIFCom(QVSport* port, OverPort)
{
    if (port) link = new RPClinkCom(port);
    else standing = 16;
}

// ---------------------------------------------------------------------------
// The serial client

void QVdpuRIFCC::LineFailed()
{
    if (auto* line = dynamic_cast<RPClinkCom*>(link)) line->MarkFailed();
}

uint32_t QVdpuRIFCC::ReadData(void* buffer, uint32_t capacity, int* status)
{
    bool before = status && *status;
    uint32_t n = RIFCom::ReadData(buffer, capacity, status);
    if (!before && status && *status) LineFailed();
    return n;
}

// A status before the reply comes from the transport, and the reply is then
// never read.
void QVdpuRIFCC::ReceiveReply()
{
    if (CallStatus()) LineFailed();
    RIFCom::ReceiveReply();
}
