// The remote interface under every sound-engine client and server: one call at
// a time as a request record, data blocks and a reply record over a byte link;
// the byte link base; the trace switch of the remote-call layer; and the table
// of location words that name every place a sound engine can be reached.
#pragma once
#include "platform/rwstring.h"
#include "qv/strtools.h"
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Records. Little-endian, packed. Offset 0 holds the record's length, kept
// locally and never sent.

class RpcRecord {
public:
    enum { MaxLength = 40 };
    explicit RpcRecord(uint32_t length = 0) { Init(length); }
    void Init(uint32_t length)
    {
        std::memset(b_, 0, sizeof b_);
        SetU32(0, length > MaxLength ? MaxLength : length);
    }
    uint32_t Length() const { return U32(0); }
    uint8_t* Bytes() { return b_; }
    const uint8_t* Bytes() const { return b_; }

    uint8_t U8(int at) const { return b_[at]; }
    uint16_t U16(int at) const { return GetLE16(b_ + at); }
    uint32_t U32(int at) const { return GetLE32(b_ + at); }
    void SetU8(int at, uint8_t v) { b_[at] = v; }
    void SetU16(int at, uint16_t v) { PutLE16(b_ + at, v); }
    void SetU32(int at, uint32_t v) { PutLE32(b_ + at, v); }

private:
    uint8_t b_[MaxLength];
};

// Request: 4 class byte, 5 operation code, 6 status, arguments from 10.
// Reply: 4 status, results from 8.
enum {
    RpcReqClass = 4, RpcReqCode = 5, RpcReqStatus = 6, RpcReqArgs = 10,
    RpcRepStatus = 4, RpcRepResults = 8,
};

// One call in flight, built on the stack of the operation.
struct RpcCallDesc {
    const char* name;
    RpcRecord* request;
    RpcRecord* reply;
};

// The address of a buffer as a request word: only zero or non-zero means
// anything to the peer; the in-process form turns it back into the address.
// Where an address does not fit the 32-bit word, the word is a handle to it,
// good for the call that made it.
uint32_t RpcAddress(const void* p);
void* RpcPointer(uint32_t word);

// ---------------------------------------------------------------------------
// The byte link. Every transfer does nothing when the status is non-zero on
// entry and reports its own failure by setting the status.

class RPClink {
public:
    virtual ~RPClink() {}
    virtual bool IsOpen() { return false; }
    virtual void SetTimeouts(unsigned long first, unsigned long second) {}
    virtual void Reset() {}
    virtual void Write(const void* buffer, uint32_t length, int* status) {}
    virtual void Read(void* buffer, uint32_t length, int* status) {}
    virtual void Transact(uint32_t word, int* status) {}
};

// ---------------------------------------------------------------------------
// The remote interface. In RIF itself every step does nothing.

class RIF {
public:
    RIF() {}
    virtual ~RIF() {}
    RIF(const RIF&) = delete;
    RIF& operator=(const RIF&) = delete;

    virtual void BeginCall() {}
    virtual void WriteBytes(const void* buffer, uint32_t length, int* status) {}
    virtual void ReadBytes(void* buffer, uint32_t length, int* status) {}
    virtual void Transact() {}
    virtual void WriteData(const void* buffer, uint32_t length, int* status) {}
    // Returns how many bytes of the buffer now hold the block's contents.
    virtual uint32_t ReadData(void* buffer, uint32_t capacity, int* status) { return 0; }
    virtual void AllocBlock(void** argument, uint32_t size, int* status, int block) {}
    virtual uint32_t ReadBlock(int present, uint32_t size, int* status, int block) { return 0; }
    virtual void WriteBlock(int present, uint32_t size, int* status, int block) {}
    virtual void FreeBlocks() {}
    virtual void SendRequest() {}
    virtual void ReceiveReply() {}
    virtual void ReceiveRequest() {}
    virtual void SendReply() {}
    // The most a server may make of any size a request names.
    virtual uint32_t BlockLimit() const { return 0xFFFFFFFFu; }
    // A buffer as a request word: the in-process form needs the address
    // itself, a byte stream only whether there is one.
    virtual uint32_t BufferWord(const void* p) const { return RpcAddress(p); }
    // A request word as the server's buffer argument: the address itself in
    // process, and over a byte stream a non-null mark that the block buffer
    // takes the place of.
    virtual void* BufferArgument(uint32_t word) const { return RpcPointer(word); }

    RPClink* Link() const { return link; }
    int StandingStatus() const { return standing; }
    void SetStandingStatus(int s) { standing = s; }
    RpcCallDesc* CurrentCall() const { return call; }
    // Makes a call current: its descriptor, records and status word.
    void SetCurrentCall(RpcCallDesc* d, int* status)
    {
        call = d;
        request = d ? d->request : nullptr;
        reply = d ? d->reply : nullptr;
        callStatus = status;
    }

protected:
    int CallStatus() const { return callStatus ? *callStatus : 0; }

    RPClink* link = nullptr;
    int standing = 0;
    RpcCallDesc* call = nullptr;
    RpcRecord* request = nullptr;
    RpcRecord* reply = nullptr;
    int* callStatus = nullptr;
};

class QVSport;

// Byte-stream interface: records and blocks as bytes over its link, plus the
// four server-side block buffers.
class RIFCom : public virtual RIF {
public:
    explicit RIFCom(RPClink* ownedLink); // a null link: standing status 16
    // Over a serial port (rpcser); a missing port: standing status 16.
    enum OverPort { overPort };
    RIFCom(QVSport* ownedPort, OverPort);
    RIFCom();                            // the link comes later (shared memory)
    ~RIFCom() override;

    void WriteBytes(const void* buffer, uint32_t length, int* status) override;
    void ReadBytes(void* buffer, uint32_t length, int* status) override;
    void WriteData(const void* buffer, uint32_t length, int* status) override;
    uint32_t ReadData(void* buffer, uint32_t capacity, int* status) override;
    void AllocBlock(void** argument, uint32_t size, int* status, int block) override;
    uint32_t ReadBlock(int present, uint32_t size, int* status, int block) override;
    void WriteBlock(int present, uint32_t size, int* status, int block) override;
    void FreeBlocks() override;
    void SendRequest() override;
    void ReceiveReply() override;
    void ReceiveRequest() override;
    void SendReply() override;
    uint32_t BlockLimit() const override { return 32767; }
    uint32_t BufferWord(const void* p) const override { return p ? 1 : 0; }
    void* BufferArgument(uint32_t word) const override;

    enum { BlockCount = 4 };
    void* Block(int n) const { return blocks[n]; }

protected:
    void SetLink(RPClink* ownedLink);

private:
    void* blocks[BlockCount] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t blockSizes[BlockCount] = {0, 0, 0, 0};
};

// In-process interface: only the call descriptor's address travels; the server
// works on the client's records and buffers in place.
class RIFMsg : public virtual RIF {
public:
    RIFMsg();                              // no link: standing status 34
    explicit RIFMsg(RPClink* ownedLink);   // a link that hands descriptors to a server
    ~RIFMsg() override;

    void Transact() override;
    uint32_t ReadData(void* buffer, uint32_t capacity, int* status) override;
    uint32_t ReadBlock(int present, uint32_t size, int* status, int block) override;
    void SendRequest() override;
    void ReceiveReply() override;
    void ReceiveRequest() override;
};

// ---------------------------------------------------------------------------
// Trace of the remote-call layer, to standard output while the level is
// non-zero.

int GetRpcTraceLevel();
void SetRpcTraceLevel(int level);
bool AdjustRpcTraceLevel(char c);
void RpcTrace(const char* text);
void RpcTraceNumber(unsigned long n);

// ---------------------------------------------------------------------------
// Location table: 51 rows of {name, kind, unit, server}. The row of a local
// location is also its shared-memory channel.

enum { LocationNone = 0, LocationSerial = 1, LocationNetwork = 2, LocationLocal = 3 };

int GetLocationCount();
int GetLocationIndex(const char* word);
int GetLocationIndex(const RWCString& word);
const char* GetLocationName(int row);
int GetLocationKind(const char* word);
int GetLocationKindOfRow(int row);
int GetLocationServer(int row);
int GetLocationServer(const char* word);
int GetLocationUnit(int row);
int GetLocationUnit(const char* word);
RWCString GetLocationHost(const char* word);

// ---------------------------------------------------------------------------
// Values of the program's profile file as the remote-call layer reads them:
// text of at most 80 characters, the default used as text when the key is
// absent.

template <class T> T PrivateIniVal(const char* section, const char* key, T def);
template <> int PrivateIniVal<int>(const char* section, const char* key, int def);
RWCString PrivateIniVal(const char* section, const char* key, const RWCString& def, const char* profileFile);
