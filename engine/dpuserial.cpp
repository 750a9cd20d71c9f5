#include "engine/dpuserial.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include <cstring>

namespace {
// How long the rest of a request may take once its first bytes are in.
const DWORD RequestTimeout = 2000;

void Nap() { ::Sleep(1); }

QVSport* OpenPort(const char* word) { return new QVSport(word ? word : "", &Nap, "communications", QVIniFileName); }
} // namespace

void DpuSerialLink::Read(void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    uint32_t take = length < pending.size() ? length : static_cast<uint32_t>(pending.size());
    if (take) {
        std::memcpy(buffer, pending.data(), take);
        pending.erase(pending.begin(), pending.begin() + take);
    }
    if (take < length) RPClinkCom::Read(static_cast<uint8_t*>(buffer) + take, length - take, status);
}

void DpuSerialLink::Unread(const std::vector<uint8_t>& bytes)
{
    pending.insert(pending.begin(), bytes.begin(), bytes.end());
}

void DpuSerialLink::Drain()
{
    pending.clear();
    failed = true; // the reset then waits for a quiet line
    Reset();
}

DpuSerialServer::DpuSerialServer(DpuEngine* e, const char* portWord)
    : QVdpuServer(e), RIFCom(new DpuSerialLink(OpenPort(portWord))), engine(e)
{
    link->SetTimeouts(RequestTimeout, RequestTimeout);
    // Nothing that reached the line before the server was there is a call to it.
    Line()->Drain();
}

int DpuSerialServer::Poll()
{
    int served = 0;
    for (;;) {
        DWORD waiting = 0;
        try {
            waiting = Line()->Port()->BytesWaiting();
        } catch (const QVerror&) {
            // A line error: what is on the line is lost; look again later.
            Line()->Drain();
            return served;
        }
        if (!waiting) return served;
        ServeOne();
        ++served;
    }
}

void DpuSerialServer::ServeOne()
{
    try {
        int st = 0;
        uint8_t head[2] = {0, 0};
        Line()->Read(head, 2, &st);
        // Without framing, a byte that cannot start a request means the line
        // is out of step: everything on it goes.
        const QVdpuOperation* op = st || head[0] != 0 ? nullptr : FindDpuOperation(head[1]);
        if (!op) {
            if (!st && head[0] == 0) Dispatch(head[1], &st); // traces the unknown code
            Line()->Drain();
            return;
        }
        // The request record first: a failure injected for the transport
        // leaves the call unanswered, as a lost line would.
        std::vector<uint8_t> rest(op->requestLength - 6);
        Line()->Read(rest.data(), static_cast<uint32_t>(rest.size()), &st);
        if (st) {
            Line()->Drain();
            return;
        }
        uint32_t device = rest.size() >= 8 ? GetLE32(rest.data() + 4) : 0;
        if (engine->TakeTransportFailure(head[1], device)) {
            Line()->Drain();
            return;
        }
        Line()->Unread(rest);
        engine->SetCaller(SerialCaller);
        if (Dispatch(head[1], &st)) Line()->Drain();
    } catch (...) {
        // A failure of this call (a line error, no memory) ends only the call.
        FreeBlocks();
        Line()->Drain();
    }
}
