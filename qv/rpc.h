// The shared-memory transport of the remote calls: one named slot per location
// word, a directory that names the servers' windows, named mutexes that keep a
// slot to one client process and a directory entry to one server process, and
// window message 0x439 that has the server carry a call out.
#pragma once
#include "qv/rif.h"
#include <windows.h>

enum {
    RpcSlotSize = 32767,
    RpcDirectorySize = 41,
    RpcSlotCount = 51,
    RpcMessage = WM_USER + 57, // 0x439
};

// The prefix of every name: the first word of "ShMemName" in section
// "communications", "QvShMem_" when there is none. Read each time it is asked.
RWCString RpcShMemPrefix();

// One named file mapping backed by the page file.
class QVShMem {
public:
    // mode 1 maps for reading and writing, mode 0 for reading only; 41 when
    // the mapping can be neither opened nor created, or not mapped.
    QVShMem(const char* name, uint32_t size, int mode);
    ~QVShMem();
    QVShMem(const QVShMem&) = delete;
    QVShMem& operator=(const QVShMem&) = delete;
    void* Address() const { return view; }
    uint32_t Size() const { return size; }
private:
    HANDLE mapping = nullptr;
    void* view = nullptr;
    uint32_t size = 0;
};

// One process's view of the protocol's shared memory. The prefix is read once,
// when the view is made, and names every mapping and mutex of it: the profile
// is shared with other programs, and one of them rewriting it reads as a
// profile without the value, which must not put a slot under another name.
class QVRpcShMem {
public:
    QVRpcShMem();
    ~QVRpcShMem();
    QVRpcShMem(const QVRpcShMem&) = delete;
    QVRpcShMem& operator=(const QVRpcShMem&) = delete;

    // The slot's view, mapped on first use; null for a channel outside 0..50.
    uint8_t* Slot(int channel);
    uint32_t SlotSize(int channel) const { return channel >= 0 && channel < RpcSlotCount ? RpcSlotSize : 0; }
    int SlotCount() const { return slotCount; }

    HWND GetServerWindow(int server, int* status);
    int RegisterServer(int server, HWND window, int* status);
    int UnregisterServer(int server, HWND window, int* status);

    void AttachClient(int channel);
    void DetachClient();
    const RWCString& Prefix() const { return prefix; }

private:
    RWCString prefix;
    QVShMem* slots[RpcSlotCount] = {};
    QVShMem directory;
    uint32_t* entries; // the directory's view: server 0, server 1
    HANDLE serverMutex = nullptr;
    HANDLE clientMutex = nullptr;
    int slotCount = RpcSlotCount;
};

// The byte link over one slot.
class RPClinkShMem : public RPClink {
public:
    RPClinkShMem(int server, int channel);
    ~RPClinkShMem() override {}

    bool IsOpen() override;
    void SetTimeouts(unsigned long first, unsigned long second) override {}
    void Reset() override { writeCursor = readCursor = 0; }
    void Write(const void* buffer, uint32_t length, int* status) override;
    void Read(void* buffer, uint32_t length, int* status) override;
    void Transact(uint32_t word, int* status) override;
    virtual void SetChannel(int channel);
    virtual QVRpcShMem& RpcShMem() { return shmem; }

    int Channel() const { return channel; }
    int Server() const { return server; }
    HWND Window() const { return window; }
    uint32_t WriteCursor() const { return writeCursor; }
    uint32_t ReadCursor() const { return readCursor; }

private:
    bool OpenForTransfer() { return live || IsOpen(); }

    HWND window = nullptr;
    int channel;
    uint32_t writeCursor = 0;
    uint32_t readCursor = 0;
    QVRpcShMem shmem;
    uint8_t server;
    // The window was found live by the last open test; a failed send clears
    // it, so each call looks at the window once, not at every transfer.
    bool live = false;
};

// The remote interface over a slot.
class RIFShMem : public RIFCom, public virtual RIF {
public:
    RIFShMem(int server, int channel);
    ~RIFShMem() override {}

    void BeginCall() override;
    void Transact() override;
    virtual void SetChannel(int channel);
    virtual QVRpcShMem& RpcShMem();

protected:
    RPClinkShMem* ShMemLink() const { return static_cast<RPClinkShMem*>(link); }
};
