// The stand-in server's serial mode: the same requests and replies as over
// shared memory, as raw bytes on a serial line.
#pragma once
#include "engine/dpuengine.h"
#include "qv/rpcser.h"
#include <vector>

// The server's byte link: bytes taken ahead of a request can be put back.
class DpuSerialLink : public RPClinkCom {
public:
    explicit DpuSerialLink(QVSport* port) : RPClinkCom(port) {}
    void Read(void* buffer, uint32_t length, int* status) override;
    void Unread(const std::vector<uint8_t>& bytes);
    // Drops everything: what was put back, what waits on the line, and what
    // still arrives until the line has been quiet a while.
    void Drain();
private:
    std::vector<uint8_t> pending;
};

class DpuSerialServer : public QVdpuServer, public RIFCom {
public:
    // Opens the port word (for example com12:9600,n,8,1); the port's errors
    // pass to the caller.
    DpuSerialServer(DpuEngine* engine, const char* portWord);
    ~DpuSerialServer() override {}

    // Serves every call waiting on the line; returns how many were taken.
    int Poll();

    // The caller number of the serial client for the engine's locks and groups.
    enum { SerialCaller = 100 };

private:
    DpuSerialLink* Line() const { return static_cast<DpuSerialLink*>(link); }
    void ServeOne();
    DpuEngine* engine;
};
