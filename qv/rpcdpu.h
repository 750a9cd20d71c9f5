// The 27 operations of the sound engine: the abstract interface, the client
// that carries each one as a remote call, the server half that unpacks the
// requests for an implementation, and the information record of info_get.
#pragma once
#include "qv/rif.h"
#include "qv/rpc.h"
#include <cstdint>

// Operation codes.
enum QVdpuCode : uint8_t {
    DPU_devctl = 0x70,
    DPU_prm_setvalue = 0x43,
    DPU_prm_setstring = 0x44,
    DPU_prm_getvalue = 0x34,
    DPU_pcg_create = 0x3C,
    DPU_pcg_destroy = 0x3D,
    DPU_pcg_read = 0x3E,
    DPU_pcg_invalidate = 0x3F,
    DPU_pcg_addparms = 0x40,
    DPU_pcg_parmsaddall = 0x42,
    DPU_pcg_removeparms = 0x41,
    DPU_cc_createAlg = 0x50,
    DPU_cc_destroyAlg = 0x51,
    DPU_cc_compile = 0x52,
    DPU_cc_decompile = 0x53,
    DPU_cc_start = 0x54,
    DPU_info_get = 0x5A,
    DPU_info_getStatus = 0x5B,
    DPU_dgs_runTest = 0x64,
    DPU_pst_save = 0x6E,
    DPU_pst_load = 0x6F,
    DPU_tio_logon = 0x17,
    DPU_tio_logoff = 0x18,
    DPU_tio_write = 0x19,
    DPU_tio_read = 0x1A,
    DPU_tio_putchar = 0x1C,
    DPU_tio_putoutstr = 0x1B,
};

// One operation's name and record lengths.
struct QVdpuOperation {
    uint8_t code;
    const char* name;
    uint32_t requestLength;
    uint32_t replyLength;
};
// The 27 in interface order; null for a code with no operation.
const QVdpuOperation* GetDpuOperations();
const QVdpuOperation* FindDpuOperation(uint8_t code);

// Parameter texts: at most 12 characters and the terminator.
enum { DpuValueTextSize = 13 };

// 18 one-bit flags in three bytes, least significant bit first.
struct QVdpuStatus {
    uint8_t bytes[3] = {0, 0, 0};
    bool Flag(int n) const { return n >= 0 && n < 18 && (bytes[n / 8] >> (n % 8)) & 1; }
    void SetFlag(int n, bool on)
    {
        if (n < 0 || n >= 18) return;
        if (on) bytes[n / 8] = static_cast<uint8_t>(bytes[n / 8] | (1u << (n % 8)));
        else bytes[n / 8] = static_cast<uint8_t>(bytes[n / 8] & ~(1u << (n % 8)));
    }
};
// Flags the program reads.
enum {
    DpuFlagCompiledRunning = 2,   // byte 0 bit 2
    DpuFlagMuted = 3,             // byte 0 bit 3
    DpuFlagProcessor = 4,         // byte 0 bit 4
    DpuFlagHardwareFailure = 5,   // byte 0 bit 5
    DpuFlagProcessorConnected = 7, // byte 0 bit 7: a serial processor is connected
    DpuFlagLocked = 8,            // byte 1 bit 0
    DpuFlagLockedElsewhere = 9,   // byte 1 bit 1
    DpuFlagBusy = 12,             // byte 1 bit 4
    DpuFlagTestRunning = 14,      // byte 1 bit 6: a hardware test still runs
    DpuFlagPresetBusy = 16,       // byte 2 bit 0: a preset operation still runs
};

// One input of an algorithm as cc_createAlg carries it.
struct QVdpuAlgInput {
    uint32_t source; // engine id of the source algorithm, 0 when unconnected
    uint32_t output; // index of the source output among those of its kind
    uint32_t kind;   // bit 0 control input; bits 15, 14, 13 red, green, blue wire
};
static_assert(sizeof(QVdpuAlgInput) == 12, "an input record is 12 bytes");

// The information record of info_get. On the wire it is 24 bytes, written
// and read field by field; the buffer's address travels as a word that only
// says whether there is one.
class QVdpuInfo {
public:
    enum { WireSize = 24 };
    explicit QVdpuInfo(uint32_t bufferSize = 0);
    ~QVdpuInfo();
    QVdpuInfo(const QVdpuInfo&) = delete;
    QVdpuInfo& operator=(const QVdpuInfo&) = delete;

    // Appends an entry; the bytes in use afterwards, 0 when it does not fit.
    uint32_t Add(uint8_t tag, const char* text);
    // The first entry's text with that tag; "" and found = 0 when absent.
    const char* Find(uint8_t tag, int* found) const;
    // Bytes taken by the entries, never beyond the buffer.
    uint32_t UsedBytes() const;

    bool Flag(int n) const { return n >= 0 && n < 18 && (flags[n / 8] >> (n % 8)) & 1; }
    void SetFlag(int n, bool on);
    bool Working() const { return last & 1; }

    // The wire form, with the given word in the buffer's place.
    void Store(uint8_t* wire, uint32_t bufferWord) const;
    // Takes flags, words, count and last byte from the wire form; the record
    // keeps its own buffer and size. The wire's buffer word and size come out
    // through the pointers when given.
    void Load(const uint8_t* wire, uint32_t* bufferWord = nullptr, uint32_t* wireSize = nullptr);

    uint8_t flags[3];
    uint32_t word1;
    uint32_t word2;
    char* buffer;
    uint32_t size;
    uint32_t count;
    uint8_t last;
};

// ---------------------------------------------------------------------------

class QVdpuVirtual {
public:
    virtual ~QVdpuVirtual() {}
    virtual int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in,
                       uint32_t outLength, void* out, uint32_t* returned) = 0;
    virtual int16_t prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags,
                                 uint32_t* extra) = 0;
    virtual int16_t prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra) = 0;
    virtual int16_t prm_getvalue(uint32_t id, char* text, int* status) = 0;
    virtual uint32_t pcg_create(uint32_t first, uint32_t* group, int* status) = 0;
    virtual int pcg_destroy(uint32_t group, int* status) = 0;
    virtual uint32_t pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status) = 0;
    virtual uint32_t pcg_invalidate(uint32_t group, int* status) = 0;
    virtual int pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) = 0;
    virtual int pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status) = 0;
    virtual int pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) = 0;
    virtual int cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args,
                             uint32_t count, int* status) = 0;
    virtual int cc_destroyAlg(uint32_t first, uint32_t second, int* status) = 0;
    virtual int cc_compile(uint32_t first, const char* text, int* status) = 0;
    virtual int cc_decompile(uint32_t first, int* status) = 0;
    virtual int cc_start(uint32_t first, int* status) = 0;
    virtual int info_get(uint32_t flags, QVdpuInfo* info, int* status) = 0;
    virtual QVdpuStatus info_getStatus(int* status) = 0;
    virtual int dgs_runTest(uint32_t bits, uint32_t argument, int* status) = 0;
    virtual int pst_save(uint32_t preset, int* status) = 0;
    virtual int pst_load(uint32_t preset, int* status) = 0;
    virtual uint32_t tio_logon(int* status) = 0;
    virtual int tio_logoff(uint32_t handle, int* status) = 0;
    virtual uint32_t tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status) = 0;
    virtual uint32_t tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status) = 0;
    virtual uint32_t tio_putchar(uint32_t handle, uint8_t c, int* status) = 0;
    virtual uint32_t tio_putoutstr(const char* text, int* status) = 0;
};

// The client: every operation a remote call through its interface.
class QVdpuClient : public QVdpuVirtual, public virtual RIF {
public:
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
               void* out, uint32_t* returned) override;
    int16_t prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags,
                         uint32_t* extra) override;
    int16_t prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra) override;
    int16_t prm_getvalue(uint32_t id, char* text, int* status) override;
    uint32_t pcg_create(uint32_t first, uint32_t* group, int* status) override;
    int pcg_destroy(uint32_t group, int* status) override;
    uint32_t pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status) override;
    uint32_t pcg_invalidate(uint32_t group, int* status) override;
    int pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override;
    int pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status) override;
    int pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override;
    int cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args,
                     uint32_t count, int* status) override;
    int cc_destroyAlg(uint32_t first, uint32_t second, int* status) override;
    int cc_compile(uint32_t first, const char* text, int* status) override;
    int cc_decompile(uint32_t first, int* status) override;
    int cc_start(uint32_t first, int* status) override;
    int info_get(uint32_t flags, QVdpuInfo* info, int* status) override;
    QVdpuStatus info_getStatus(int* status) override;
    int dgs_runTest(uint32_t bits, uint32_t argument, int* status) override;
    int pst_save(uint32_t preset, int* status) override;
    int pst_load(uint32_t preset, int* status) override;
    uint32_t tio_logon(int* status) override;
    int tio_logoff(uint32_t handle, int* status) override;
    uint32_t tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status) override;
    uint32_t tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status) override;
    uint32_t tio_putchar(uint32_t handle, uint8_t c, int* status) override;
    uint32_t tio_putoutstr(const char* text, int* status) override;

private:
    bool Admit(int* status);
    void Begin(RpcCallDesc& d, uint8_t code, int* status);
    void ReadText(char* text, int* status);
    int Simple(uint8_t code, uint32_t a, int* status);
    int IdList(uint8_t code, uint32_t group, uint32_t* ids, uint32_t* count, int* status);
};

// Shared-memory client. CreateDpuClient is its only maker.
class QVdpuRIFCS : public RIFShMem, public QVdpuClient {
public:
    QVdpuRIFCS(int server, int channel);
    ~QVdpuRIFCS() override;
};

// Byte-stream client over a link it owns: the serial line's, over the port.
class QVdpuRIFCC : public QVdpuClient, public RIFCom {
public:
    explicit QVdpuRIFCC(RPClink* ownedLink) : RIFCom(ownedLink) {}
    explicit QVdpuRIFCC(QVSport* ownedPort) : RIFCom(ownedPort, overPort) {}
    ~QVdpuRIFCC() override {}
    // A new call starts on a clean line (the link drops what a failed call left).
    void BeginCall() override { if (link) link->Reset(); }
    // Without framing, a call that fails anywhere leaves the rest of its answer
    // on the line: it marks the line failed, so the next call waits for quiet.
    uint32_t ReadData(void* buffer, uint32_t capacity, int* status) override;
    void ReceiveReply() override;

private:
    void LineFailed();
};

// In-process client: refused with 34 unless given a link to a server.
class QVdpuRIFCM : public RIFMsg, public QVdpuClient {
public:
    QVdpuRIFCM() {}
    explicit QVdpuRIFCM(RPClink* ownedLink) : RIFMsg(ownedLink) {}
    ~QVdpuRIFCM() override {}
};

// ---------------------------------------------------------------------------
// The server half: unpacks one request at a time for an implementation.

class QVdpuServer : public virtual RIF {
public:
    explicit QVdpuServer(QVdpuVirtual* implementation) : impl(implementation) {}
    ~QVdpuServer() override {}

    // Byte-stream form: the class and code bytes are already taken. Returns the
    // transport status (the operation's own status travels in the reply).
    int Dispatch(uint8_t code, int* status);
    // In-process form: the client's own descriptor.
    int DispatchCall(RpcCallDesc* d, int* status);

    QVdpuVirtual* Implementation() const { return impl; }

protected:
    QVdpuVirtual* impl;

private:
    void Run(uint8_t code);
    bool InPlace() const { return BlockLimit() == 0xFFFFFFFFu; }
    uint32_t Cap(uint64_t n) const;
    uint32_t Room(uint64_t n, uint32_t overhead) const;
    bool Failed() const { return CallStatus() != 0; }
    void Finish(int opStatus);
    void PutText(void* text, int block);

    void S_devctl();
    void S_prm_setvalue();
    void S_prm_setstring();
    void S_prm_getvalue();
    void S_pcg_create();
    void S_pcg_destroy();
    void S_pcg_read();
    void S_pcg_invalidate();
    void S_pcg_ids(bool add);
    void S_pcg_parmsaddall();
    void S_cc_createAlg();
    void S_cc_destroyAlg();
    void S_cc_compile();
    void S_cc_word(uint8_t code);
    void S_info_get();
    void S_info_getStatus();
    void S_dgs_runTest();
    void S_pst(bool save);
    void S_tio_logon();
    void S_tio_logoff();
    void S_tio_write();
    void S_tio_read();
    void S_tio_putchar();
    void S_tio_putoutstr();
};

// Shared-memory server: registers its window as server 0 or 1 and serves the
// slots of that server's locations.
class QVdpuRIFSS : public QVdpuServer, public RIFShMem {
public:
    QVdpuRIFSS(QVdpuVirtual* implementation, HWND window, int* status, int server);
    ~QVdpuRIFSS() override;
    // One message 0x439: the call in the channel's slot. Returns the transport
    // status the message answers with.
    int Serve(int channel);
    // Whether the channel is a location of this server.
    bool Serves(int channel) const;
    int ServerNumber() const { return server; }
private:
    int server;
};

// In-process server: works on the client's records and buffers in place.
class QVdpuRIFSM : public QVdpuServer, public RIFMsg {
public:
    explicit QVdpuRIFSM(QVdpuVirtual* implementation) : QVdpuServer(implementation) { standing = 0; }
    ~QVdpuRIFSM() override {}
};

// The link that hands an in-process client's calls to an in-process server.
class RPClinkMsg : public RPClink {
public:
    explicit RPClinkMsg(QVdpuRIFSM* server) : server(server) {}
    bool IsOpen() override { return server != nullptr; }
    void Transact(uint32_t word, int* status) override;
private:
    QVdpuRIFSM* server;
};
