/*
 * Moves call bytes between processes through named shared memory and wakes the server with a
 * window message. QVRpcShMem maps a slot on first use, and its directory tells a client which
 * window to send to. RPClinkShMem copies bytes at separate write and read cursors; both start at 0
 * after Reset, so what a process writes lies over what it was sent, and a server must finish
 * reading a request before it writes the reply. RIFShMem rewinds the cursors in BeginCall, and its
 * Transact returns once the server has answered. A transfer that finds its status already set does
 * nothing.
 */
#include "qv/rpc.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <cctype>
#include <cstring>

// A value such as "  Abc def" gives "Abc"; an empty or all-blank value gives the default.
RWCString RpcShMemPrefix()
{
    char buf[81] = "";
    IniGetString("communications", "ShMemName", "QvShMem_", buf, sizeof buf);
    const char* p = buf;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* e = p;
    while (*e && !std::isspace(static_cast<unsigned char>(*e))) ++e;
    if (e == p) return RWCString("QvShMem_");
    return RWCString(p, static_cast<size_t>(e - p));
}

// ---------------------------------------------------------------------------
// QVShMem

QVShMem::QVShMem(const char* name, uint32_t bytes, int mode) : size(bytes)
{
    // Opening comes first, so whichever process arrives earliest creates the mapping and later
    // ones share it.
    mapping = ::OpenFileMappingA(mode ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, FALSE, name);
    if (!mapping) mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name);
    if (!mapping) QVTHROW(QVerror(41, RWCString(name)));
    view = ::MapViewOfFile(mapping, mode ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, bytes);
    // The destructor does not run for a constructor that throws, so the handle has to be closed
    // here.
    if (!view) {
        ::CloseHandle(mapping);
        mapping = nullptr;
        QVTHROW(QVerror(41, RWCString(name)));
    }
}

QVShMem::~QVShMem()
{
    if (view) ::UnmapViewOfFile(view);
    if (mapping) ::CloseHandle(mapping);
}

// ---------------------------------------------------------------------------
// QVRpcShMem

QVRpcShMem::QVRpcShMem()
    : prefix(RpcShMemPrefix()), directory((prefix + "ServeLog").data(), RpcDirectorySize, 1),
      entries(static_cast<uint32_t*>(directory.Address()))
{
}

QVRpcShMem::~QVRpcShMem()
{
    for (QVShMem*& s : slots) {
        delete s;
        s = nullptr;
    }
    // A mutex belongs to the thread that took it, so this object must be destroyed on the thread
    // that registered or attached.
    if (serverMutex) {
        ::ReleaseMutex(serverMutex);
        ::CloseHandle(serverMutex);
    }
    DetachClient();
}

namespace {
// Window handles fit 32 bits in every build; a 64-bit process widens them
// with the sign, as the system does between 32- and 64-bit processes.
uint32_t WordOfWindow(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }
HWND WindowOfWord(uint32_t word)
{
    // In a 64-bit process 0xFFFF0010 becomes 0xFFFFFFFFFFFF0010, while 0x00010010 keeps its value.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(word)));
}
} // namespace

uint8_t* QVRpcShMem::Slot(int channel)
{
    if (channel < 0 || channel >= RpcSlotCount) return nullptr;
    // The view is kept until the destructor, so the pointer stays good for the life of this
    // object. A mapping that fails throws 41 instead of giving null.
    if (!slots[channel]) {
        RWCString name = prefix + GetLocationName(channel);
        slots[channel] = new QVShMem(name.data(), RpcSlotSize, 1);
    }
    return static_cast<uint8_t*>(slots[channel]->Address());
}

HWND QVRpcShMem::GetServerWindow(int server, int* status)
{
    if (server < 0 || server > 1) {
        if (status && !*status) *status = 32;
        return nullptr;
    }
    return WindowOfWord(entries[server]);
}

int QVRpcShMem::RegisterServer(int server, HWND window, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return *status;
    if (server < 0 || server > 1) return *status = 32;
    RWCString name = prefix + "SrvMutex";
    HANDLE m = ::CreateMutexA(nullptr, FALSE, name.data());
    if (!m) QVTHROW(QVerror(41, name));
    // The wait is zero, so a mutex held elsewhere gives 47 at once. An abandoned mutex, left by an
    // owner that ended without releasing it, counts as acquired. The name carries no server
    // number: one mutex covers both entries.
    DWORD r = ::WaitForSingleObject(m, 0);
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
        ::CloseHandle(m);
        QVTHROW(QVerror(47));
    }
    if (serverMutex) {
        // Already held by this object: keep one hold.
        ::ReleaseMutex(m);
        ::CloseHandle(m);
    } else {
        serverMutex = m;
    }
    entries[server] = WordOfWindow(window);
    return *status;
}

int QVRpcShMem::UnregisterServer(int server, HWND window, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return *status;
    if (server < 0 || server > 1) return *status = 32;
    // A null window skips this ownership test; the QVdpuRIFSS destructor relies on that.
    if (window && entries[server] != WordOfWindow(window)) return *status = 33;
    // Cleared while the mutex is still held; otherwise a new server could register in between and
    // lose its entry.
    entries[server] = 0;
    if (serverMutex) {
        ::ReleaseMutex(serverMutex);
        ::CloseHandle(serverMutex);
        serverMutex = nullptr;
    }
    return *status;
}

void QVRpcShMem::AttachClient(int channel)
{
    RWCString name = prefix + "CliMutex_" + GetLocationName(channel);
    HANDLE m = ::CreateMutexA(nullptr, FALSE, name.data());
    if (!m) QVTHROW(QVerror(41, name));
    DWORD r = ::WaitForSingleObject(m, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        ::CloseHandle(m);
        QVTHROW(QVerror(19));
    }
    // The old mutex goes only after the new one is held, so a failed attach leaves the earlier
    // attachment in place.
    DetachClient();
    clientMutex = m;
}

void QVRpcShMem::DetachClient()
{
    if (!clientMutex) return;
    ::ReleaseMutex(clientMutex);
    ::CloseHandle(clientMutex);
    clientMutex = nullptr;
}

// ---------------------------------------------------------------------------
// RPClinkShMem

RPClinkShMem::RPClinkShMem(int serverNumber, int ch)
    : channel(ch), server(static_cast<uint8_t>(serverNumber))
{
}

bool RPClinkShMem::IsOpen()
{
    // The remembered window is tried first; when it is gone the directory is read again, which
    // finds a restarted server.
    live = window && ::IsWindow(window);
    if (!live) {
        int st = 0;
        window = shmem.GetServerWindow(server, &st);
        live = !st && window && ::IsWindow(window);
    }
    return live;
}

void RPClinkShMem::SetChannel(int ch)
{
    channel = ch;
    Reset();
}

void RPClinkShMem::Write(const void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    if (!OpenForTransfer()) { *status = 34; return; }
    uint8_t* slot = shmem.Slot(channel);
    // The sum is taken in 64 bits so that it cannot wrap. With the cursor at 32760, 7 bytes fit
    // exactly; 8 give status 4, with nothing copied and the cursor unmoved.
    if (!slot || static_cast<uint64_t>(writeCursor) + length > shmem.SlotSize(channel)) { *status = 4; return; }
    if (length) std::memcpy(slot + writeCursor, buffer, length);
    writeCursor += length;
}

void RPClinkShMem::Read(void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    if (!OpenForTransfer()) { *status = 34; return; }
    uint8_t* slot = shmem.Slot(channel);
    if (!slot || static_cast<uint64_t>(readCursor) + length > shmem.SlotSize(channel)) { *status = 4; return; }
    if (length) std::memcpy(buffer, slot + readCursor, length);
    readCursor += length;
}

void RPClinkShMem::Transact(uint32_t word, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (*status) return;
    if (!OpenForTransfer()) { *status = 34; return; }
    DWORD_PTR result = 0;
    // No time-out: the server carries the call out before the send returns.
    if (!::SendMessageTimeoutA(window, RpcMessage, static_cast<WPARAM>(channel), 0, SMTO_NORMAL, INFINITE, &result)) {
        // Makes the next transfer go through IsOpen and look the window up again.
        live = false;
        *status = 34;
        return;
    }
    *status = static_cast<int>(result);
}

// ---------------------------------------------------------------------------
// RIFShMem

RIFShMem::RIFShMem(int server, int channel)
{
    // ShMemLink casts the link back to this class without a test, so no other kind of link may be
    // set on this object.
    SetLink(new RPClinkShMem(server, channel));
}

void RIFShMem::BeginCall()
{
    if (link) link->Reset();
}

void RIFShMem::Transact()
{
    // A request that could not be written is not sent, and a failed transport
    // ends the call there: the slot then holds no reply.
    if (CallStatus() || !link) return;
    int st = 0;
    link->Transact(0, &st);
    if (st) {
        // Kept on the object as well as in the current call's status, so the failure outlasts this
        // call.
        standing = st;
        if (callStatus) *callStatus = st;
    }
}

void RIFShMem::SetChannel(int channel) { ShMemLink()->SetChannel(channel); }
QVRpcShMem& RIFShMem::RpcShMem() { return ShMemLink()->RpcShMem(); }
