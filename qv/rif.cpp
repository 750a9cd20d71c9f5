/*
 * Carries one remote call at a time between client and server, as bytes over a link in RIFCom or
 * in place within one process in RIFMsg, and maps location words to table rows. SetCurrentCall has
 * to name the call first, because the send and receive steps work on its records and its status
 * word. Once that status is non-zero those steps do nothing, so the first failure survives to the
 * end of the call. Data blocks travel apart from the records, each behind its own length.
 */
#include "qv/rif.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

// ---------------------------------------------------------------------------
// Trace

namespace {
int traceLevel = 0;
}

int GetRpcTraceLevel() { return traceLevel; }
// Negative levels become 0, so repeated '-' characters stop at off.
void SetRpcTraceLevel(int level) { traceLevel = level < 0 ? 0 : level; }

// The result tells the caller whether the character was used here or is left for it to handle.
bool AdjustRpcTraceLevel(char c)
{
    switch (c) {
    case '+':
    case '=': SetRpcTraceLevel(traceLevel + 1); return true;
    case '-': SetRpcTraceLevel(traceLevel - 1); return true;
    default: return false;
    }
}

void RpcTrace(const char* text)
{
    std::fputs(text, stdout);
    // Flushed piece by piece, so the trace is complete up to the last step even if the process
    // then hangs or dies.
    std::fflush(stdout);
}

void RpcTraceNumber(unsigned long n)
{
    std::printf("%lu", n);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Buffer words

#if UINTPTR_MAX > 0xFFFFFFFFu
namespace {
// A ring of recent addresses. A call names at most a handful, so an entry
// lives far longer than the call that made it; a stale or foreign word finds
// no entry and stands for no buffer.
struct AddressRing {
    enum { Size = 1024 };
    std::mutex lock;
    uint32_t next = 0;
    uint32_t words[Size] = {};
    void* addresses[Size] = {};
};
AddressRing& Ring()
{
    static AddressRing ring;
    return ring;
}
} // namespace

uint32_t RpcAddress(const void* p)
{
    if (!p) return 0;
    AddressRing& r = Ring();
    std::lock_guard<std::mutex> hold(r.lock);
    // Zero is skipped when the counter wraps, because the word 0 stands for a null pointer.
    if (++r.next == 0) r.next = 1;
    uint32_t word = r.next;
    r.words[word % AddressRing::Size] = word;
    r.addresses[word % AddressRing::Size] = const_cast<void*>(p);
    return word;
}

void* RpcPointer(uint32_t word)
{
    if (!word) return nullptr;
    AddressRing& r = Ring();
    std::lock_guard<std::mutex> hold(r.lock);
    uint32_t at = word % AddressRing::Size;
    // The slot must still hold this very word. Word 1025 shares slot 1 with word 1 and replaces
    // it, so word 1 then gives null instead of the newer address.
    return r.words[at] == word ? r.addresses[at] : nullptr;
}
#else
// Here an address fits the word, so no table is needed and the word never goes stale.
uint32_t RpcAddress(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* RpcPointer(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }
#endif

// ---------------------------------------------------------------------------
// RIFCom

void* RIFCom::BufferArgument(uint32_t word) const
{
    // Only its being non-null counts. AllocBlock later replaces the mark with a real buffer, and a
    // null argument stays null.
    static char present;
    return word ? &present : nullptr;
}

RIFCom::RIFCom(RPClink* ownedLink)
{
    link = ownedLink;
    if (!link) standing = 16;
}

RIFCom::RIFCom() {}

RIFCom::~RIFCom()
{
    FreeBlocks();
    delete link;
    // The link belongs to the virtual base, so a class derived from both RIFCom and RIFMsg runs
    // both destructors on the same member; the null makes the second delete do nothing.
    link = nullptr;
}

void RIFCom::SetLink(RPClink* ownedLink)
{
    // Setting the link already held must not delete it.
    if (link != ownedLink) delete link;
    link = ownedLink;
}

void RIFCom::WriteBytes(const void* buffer, uint32_t length, int* status)
{
    if (link) link->Write(buffer, length, status);
    else if (status && !*status) *status = 16;
}

void RIFCom::ReadBytes(void* buffer, uint32_t length, int* status)
{
    if (link) link->Read(buffer, length, status);
    else if (status && !*status) *status = 16;
}

void RIFCom::WriteData(const void* buffer, uint32_t length, int* status)
{
    if (status && *status) return;
    if (traceLevel) { RpcTrace(" WDAT("); RpcTraceNumber(length); RpcTrace(")"); }
    // A block is a four-byte little-endian length and then its bytes: five bytes go out as 05 00
    // 00 00 and the data. An empty block still sends its length, since ReadData at the other end
    // waits for one.
    uint8_t count[4];
    PutLE32(count, length);
    WriteBytes(count, 4, status);
    if (length) WriteBytes(buffer, length, status);
}

uint32_t RIFCom::ReadData(void* buffer, uint32_t capacity, int* status)
{
    // A caller without a status word still needs failures noticed between the steps below.
    int local = 0;
    if (!status) status = &local;
    if (*status) return 0;
    uint8_t c[4] = {0, 0, 0, 0};
    ReadBytes(c, 4, status);
    if (*status) return 0;
    uint32_t count = GetLE32(c);
    if (traceLevel) {
        RpcTrace(" RDAT("); RpcTraceNumber(count); RpcTrace(")");
        if (count > capacity) RpcTrace(" *Data too big* ");
    }
    uint32_t n = count < capacity ? count : capacity;
    if (n) {
        // The peer sent bytes but there is nowhere to put them, so the call fails with 4 before
        // any are read.
        if (!buffer) { *status = 4; return 0; }
        ReadBytes(buffer, n, status);
    }
    if (*status) return 0;
    if (count > capacity) {
        // Step over the rest so nothing behind it is taken for something else,
        // and fail the call: the peer sent more than was asked for.
        uint32_t rest = count - capacity;
        // A rest above the limit is not read at all; the call just fails with 4.
        if (rest <= BlockLimit()) {
            char scratch[256];
            while (rest && !*status) {
                // With 700 bytes sent and a capacity of 100, the remaining 600 are read as 256,
                // 256 and 88. The call then returns 100 with status 4.
                uint32_t k = rest < sizeof scratch ? rest : static_cast<uint32_t>(sizeof scratch);
                ReadBytes(scratch, k, status);
                rest -= k;
            }
        }
        if (!*status) *status = 4;
    }
    return n;
}

void RIFCom::AllocBlock(void** argument, uint32_t size, int* status, int block)
{
    // A null argument means the client gave no buffer, so none is made and the server sees null
    // too.
    if (!argument || !*argument || block < 0 || block >= BlockCount) return;
    if (status && *status) { *argument = nullptr; return; }
    // A block lasts until its slot is allocated again or FreeBlocks runs, so pointers from an
    // earlier call end here.
    std::free(blocks[block]);
    // One spare byte keeps every text the peer sends terminated.
    blocks[block] = std::calloc(static_cast<size_t>(size) + 1, 1);
    // The size leaves out the spare byte, so ReadBlock cannot fill it and the terminator stays.
    blockSizes[block] = blocks[block] ? size : 0;
    if (!blocks[block] && status) *status = 41;
    *argument = blocks[block];
}

uint32_t RIFCom::ReadBlock(int present, uint32_t size, int* status, int block)
{
    if (!present || block < 0 || block >= BlockCount || !blocks[block]) return 0;
    // The size comes from the call, so it is held to what was really allocated.
    uint32_t cap = size < blockSizes[block] ? size : blockSizes[block];
    return ReadData(blocks[block], cap, status);
}

void RIFCom::WriteBlock(int present, uint32_t size, int* status, int block)
{
    if (!present || block < 0 || block >= BlockCount || !blocks[block]) return;
    // A size larger than the block sends only the block, never memory behind it.
    uint32_t n = size < blockSizes[block] ? size : blockSizes[block];
    WriteData(blocks[block], n, status);
}

void RIFCom::FreeBlocks()
{
    for (int i = 0; i < BlockCount; ++i) {
        std::free(blocks[i]);
        blocks[i] = nullptr;
        blockSizes[i] = 0;
    }
}

void RIFCom::SendRequest()
{
    if (CallStatus() || !request) return;
    request->SetU32(RpcReqStatus, 0);
    int st = 0;
    // The first four bytes hold the local length and stay behind. The receiver reads by the length
    // of its own record, so both sides must set up the same length for an operation.
    WriteBytes(request->Bytes() + 4, request->Length() - 4, &st);
    if (st && callStatus) *callStatus = st;
}

void RIFCom::ReceiveReply()
{
    if (CallStatus() || !reply) return;
    int st = 0;
    ReadBytes(reply->Bytes() + 4, reply->Length() - 4, &st);
    // A link failure takes precedence, since the reply's status field was then not received
    // properly.
    if (callStatus) *callStatus = st ? st : static_cast<int>(reply->U32(RpcRepStatus));
}

void RIFCom::ReceiveRequest()
{
    if (CallStatus() || !request) return;
    int st = 0;
    // Reading starts at 6, although SendRequest sends from 4: the class and code bytes must
    // already have been taken from the link, and the record's length set to suit the operation.
    ReadBytes(request->Bytes() + 6, request->Length() - 6, &st);
    if (st && callStatus) *callStatus = st;
    // The reply starts out with the request's status, which SendRequest set to 0, and keeps it
    // unless it is changed before SendReply.
    if (reply) reply->SetU32(RpcRepStatus, request->U32(RpcReqStatus));
}

void RIFCom::SendReply()
{
    if (CallStatus() || !reply) return;
    int st = 0;
    WriteBytes(reply->Bytes() + 4, reply->Length() - 4, &st);
    if (st && callStatus) *callStatus = st;
}

// ---------------------------------------------------------------------------
// RIFMsg

RIFMsg::RIFMsg() { standing = 34; }

RIFMsg::RIFMsg(RPClink* ownedLink)
{
    link = ownedLink;
    if (!link) standing = 34;
}

RIFMsg::~RIFMsg()
{
    delete link;
    link = nullptr;
}

void RIFMsg::Transact()
{
    if (CallStatus()) return;
    if (!link) { if (callStatus) *callStatus = 34; return; }
    // Only this word travels; RpcPointer turns it back into the descriptor on the serving side.
    link->Transact(RpcAddress(call), callStatus);
}

// In place: the buffer already holds what the server wrote.
uint32_t RIFMsg::ReadData(void* buffer, uint32_t capacity, int* status) { return capacity; }
// Nothing is copied, so a present buffer simply counts as holding all of its size.
uint32_t RIFMsg::ReadBlock(int present, uint32_t size, int* status, int block) { return present ? size : 0; }

void RIFMsg::SendRequest()
{
    if (CallStatus() || !request) return;
    request->SetU32(RpcReqStatus, 0);
    // The link gets the descriptor itself with length 0, not the record's bytes as in RIFCom.
    if (link) link->Write(call, 0, callStatus);
}

void RIFMsg::ReceiveReply()
{
    if (CallStatus() || !reply) return;
    // The server wrote into this same record, so the status is read without any transfer.
    if (callStatus) *callStatus = static_cast<int>(reply->U32(RpcRepStatus));
}

void RIFMsg::ReceiveRequest()
{
    if (CallStatus() || !request) return;
    if (reply) reply->SetU32(RpcRepStatus, request->U32(RpcReqStatus));
}

// ---------------------------------------------------------------------------
// Location table

namespace {

struct LocationRow {
    char name[8];
    int kind;
    int unit;
    int server;
};

const LocationRow* Rows()
{
    static LocationRow rows[51];
    static bool built = false;
    if (!built) {
        std::snprintf(rows[0].name, sizeof rows[0].name, "????");
        for (int i = 0; i < 10; ++i) {
            rows[1 + i] = LocationRow{"", LocationSerial, i, 0};
            std::snprintf(rows[1 + i].name, sizeof rows[1 + i].name, "com%d", i + 1);
            rows[11 + i] = LocationRow{"", LocationLocal, i, 0};
            std::snprintf(rows[11 + i].name, sizeof rows[11 + i].name, "loc%d", i + 1);
            rows[21 + i] = LocationRow{"", LocationLocal, i, 1};
            std::snprintf(rows[21 + i].name, sizeof rows[21 + i].name, "alt%d", i + 1);
        }
        for (int i = 0; i < 20; ++i) {
            rows[31 + i] = LocationRow{"", LocationNetwork, i, 0};
            std::snprintf(rows[31 + i].name, sizeof rows[31 + i].name, "net%d", i + 1);
        }
        built = true;
    }
    return rows;
}

// Rows outside 0 to 50 read row 0, whose kind is LocationNone; this also takes in the -1 of
// FindRow.
const LocationRow& Row(int row) { return Rows()[row < 0 || row > 50 ? 0 : row]; }

int FindRow(const char* word)
{
    RWCString w(word ? word : "");
    // The colon on both sides makes names match whole, so "com10" does not match "com1". It also
    // lets a host follow: "net3:host" finds "net3:" at 0 and gives row 33.
    w += ":";
    for (int row = 0; row <= 50; ++row) {
        RWCString name(Rows()[row].name);
        name += ":";
        size_t at = w.index(name, 0, RWCString::ignoreCase);
        // One character before the name is tolerated; a match further in is not.
        if (at == 0 || at == 1) return row;
    }
    return -1;
}

} // namespace

int GetLocationCount() { return 51; }

int GetLocationIndex(const char* word)
{
    int row = FindRow(word);
    // Unlike the kind, server and unit lookups, which fall back on row 0, an unknown word is an
    // error here.
    if (row < 0) QVTHROW(QVerror(40, RWCString(word ? word : "")));
    return row;
}

int GetLocationIndex(const RWCString& word) { return GetLocationIndex(word.data()); }

const char* GetLocationName(int row) { return Row(row).name; }

// A word that names no row reads row 0.
int GetLocationKind(const char* word) { return Row(FindRow(word)).kind; }
int GetLocationKindOfRow(int row) { return Row(row).kind; }
int GetLocationServer(int row) { return Row(row).server; }
int GetLocationServer(const char* word) { return Row(FindRow(word)).server; }
int GetLocationUnit(int row) { return Row(row).unit; }
int GetLocationUnit(const char* word) { return Row(FindRow(word)).unit; }

RWCString GetLocationHost(const char* word)
{
    RWCString w(word ? word : "");
    size_t colon = w.first(':');
    // "net1:alpha" gives "alpha". A word with no colon, or with nothing behind it, throws.
    if (colon == RW_NPOS || colon + 1 >= w.length()) QVTHROW(QVerror(40, RWCString("No Host Specified")));
    return w(colon + 1, w.length() - colon - 1);
}

// ---------------------------------------------------------------------------
// Profile values

template <> int PrivateIniVal<int>(const char* section, const char* key, int def)
{
    // An absent or non-numeric value gives the default, as DpuIniGetInt parses it.
    return DpuIniGetInt(section, key, def);
}

RWCString PrivateIniVal(const char* section, const char* key, const RWCString& def, const char* profileFile)
{
    char buf[81] = "";
    RWCString path = GetIniPath(profileFile ? profileFile : QVIniFileName);
    ::GetPrivateProfileStringA(section, key, def.data(), buf, sizeof buf, path.data());
    // Keeps the first word only: "net1 main" gives "net1". The default passes through the same
    // cut, and a blank value gives empty text.
    const char* p = buf;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* e = p;
    while (*e && !std::isspace(static_cast<unsigned char>(*e))) ++e;
    return RWCString(p, static_cast<size_t>(e - p));
}
