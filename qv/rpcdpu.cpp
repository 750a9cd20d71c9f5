/*
 * Carries a fixed set of operations from a client to an implementation object behind a server. A
 * client method fills a request record at fixed offsets, sends it with its data blocks, transacts,
 * then takes back blocks and the reply. The server finds the operation by its code, rebuilds the
 * arguments, calls the implementation under Guard and answers in the same block order. Offsets,
 * block order and the table's record lengths are a contract between the halves, so a change to one
 * needs the same change in the other. RPClinkMsg skips the slot and hands the client's own records
 * to the server.
 */
#include "qv/rpcdpu.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include <cstdlib>
#include <memory>
#include <new>
#include <cstring>

// ---------------------------------------------------------------------------
// Operation table

namespace {
// The two numbers are the lengths of the request and reply records, header included. Request
// arguments start at offset 10 and reply values at 8. For prm_setvalue the last request field is a
// 32-bit word at 20, which makes 24, and the last reply field is one at 10, which makes 14. Both
// halves size their records from here, so a new field means a new length.
const QVdpuOperation operations[27] = {
    {DPU_devctl, "devctl", 34, 16},
    {DPU_prm_setvalue, "prm_setvalue", 24, 14},
    {DPU_prm_setstring, "prm_setstring", 26, 14},
    {DPU_prm_getvalue, "prm_getvalue", 18, 10},
    {DPU_pcg_create, "pcg_create", 18, 16},
    {DPU_pcg_destroy, "pcg_destroy", 14, 8},
    {DPU_pcg_read, "pcg_read", 26, 16},
    {DPU_pcg_invalidate, "pcg_invalidate", 14, 12},
    {DPU_pcg_addparms, "pcg_addparms", 22, 16},
    {DPU_pcg_parmsaddall, "pcg_parmsaddall", 22, 16},
    {DPU_pcg_removeparms, "pcg_removeparms", 22, 16},
    {DPU_cc_createAlg, "cc_createAlg", 34, 8},
    {DPU_cc_destroyAlg, "cc_destroyAlg", 18, 8},
    {DPU_cc_compile, "cc_compile", 22, 8},
    {DPU_cc_decompile, "cc_decompile", 14, 8},
    {DPU_cc_start, "cc_start", 14, 8},
    {DPU_info_get, "info_get", 18, 8},
    {DPU_info_getStatus, "info_getStatus", 10, 11},
    {DPU_dgs_runTest, "dgs_runTest", 18, 8},
    {DPU_pst_save, "pst_save", 14, 8},
    {DPU_pst_load, "pst_load", 14, 8},
    {DPU_tio_logon, "tio_logon", 10, 12},
    {DPU_tio_logoff, "tio_logoff", 14, 8},
    {DPU_tio_write, "tio_write", 22, 12},
    {DPU_tio_read, "tio_read", 22, 12},
    {DPU_tio_putchar, "tio_putchar", 15, 12},
    {DPU_tio_putoutstr, "tio_putoutstr", 18, 12},
};

// The code must be in the table, since the result is dereferenced untested. Codes that arrive from
// outside go through FindDpuOperation and its null test instead.
const QVdpuOperation& Op(uint8_t code) { return *FindDpuOperation(code); }

// The terminator is counted, so a null text gives 0, an empty one 1 and "abc" 4. The server can
// thus tell no text from an empty one.
uint32_t TextLength(const char* s) { return s ? static_cast<uint32_t>(std::strlen(s)) + 1 : 0; }
} // namespace

// The table has no end marker; a caller has to know its 27 rows.
const QVdpuOperation* GetDpuOperations() { return operations; }

const QVdpuOperation* FindDpuOperation(uint8_t code)
{
    for (const QVdpuOperation& op : operations)
        if (op.code == code) return &op;
    return nullptr;
}

// ---------------------------------------------------------------------------
// QVdpuInfo

QVdpuInfo::QVdpuInfo(uint32_t bufferSize)
    : word1(0), word2(0), buffer(nullptr), size(0), count(0), last(0)
{
    flags[0] = flags[1] = flags[2] = 0;
    // A size of 0, or an allocation that fails, leaves the buffer null and size 0. S_info_get
    // compares size with what it asked for to notice the failure.
    if (bufferSize) {
        buffer = static_cast<char*>(std::calloc(bufferSize, 1));
        if (buffer) size = bufferSize;
    }
}

QVdpuInfo::~QVdpuInfo() { std::free(buffer); }

void QVdpuInfo::SetFlag(int n, bool on)
{
    // A number outside 0..17 is ignored. Flag 17 lands in byte 2, bit 1.
    if (n < 0 || n >= 18) return;
    if (on) flags[n / 8] = static_cast<uint8_t>(flags[n / 8] | (1u << (n % 8)));
    else flags[n / 8] = static_cast<uint8_t>(flags[n / 8] & ~(1u << (n % 8)));
}

// The image is packed: three flag bytes, five little-endian words at 3, 7, 11, 15 and 19, and a
// last byte at 23, which makes 24 bytes. The words are unaligned, so they must not be written
// through a word pointer. The buffer word serves the other side only as a sign that a buffer
// exists.
void QVdpuInfo::Store(uint8_t* wire, uint32_t bufferWord) const
{
    wire[0] = flags[0];
    wire[1] = flags[1];
    wire[2] = flags[2];
    PutLE32(wire + 3, word1);
    PutLE32(wire + 7, word2);
    PutLE32(wire + 11, bufferWord);
    PutLE32(wire + 15, size);
    PutLE32(wire + 19, count);
    wire[23] = last;
}

// The sender's buffer word and size are handed out separately and do not replace this record's
// own. The destructor frees the buffer, so taking over an address from another process would make
// it free memory it does not own.
void QVdpuInfo::Load(const uint8_t* wire, uint32_t* bufferWord, uint32_t* wireSize)
{
    flags[0] = wire[0];
    flags[1] = wire[1];
    flags[2] = wire[2];
    word1 = GetLE32(wire + 3);
    word2 = GetLE32(wire + 7);
    if (bufferWord) *bufferWord = GetLE32(wire + 11);
    if (wireSize) *wireSize = GetLE32(wire + 15);
    count = GetLE32(wire + 19);
    last = wire[23];
}

// The walks stop at the buffer's end and at an entry whose text runs past it,
// whatever count the record claims.
uint32_t QVdpuInfo::UsedBytes() const
{
    // An entry is a tag byte, its text and a zero. Entries with the texts "ab" and "" take 4 and 2
    // bytes, so the result is 6, which is also the offset where Add puts the next one.
    if (!buffer) return 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count && at < size; ++i) {
        // The search starts after the tag, because a tag may itself be zero. When the tag is the
        // buffer's last byte the search length is 0 and the walk ends.
        const void* end = std::memchr(buffer + at + 1, 0, at + 1 < size ? size - at - 1 : 0);
        if (!end) break;
        at = static_cast<uint32_t>(static_cast<const char*>(end) - buffer) + 1;
    }
    return at;
}

uint32_t QVdpuInfo::Add(uint8_t tag, const char* text)
{
    if (!buffer) return 0;
    if (!text) text = "";
    uint32_t used = UsedBytes();
    // Two more than the text, for the tag and the terminator. In a buffer of 10 with 6 used, "ab"
    // needs 4 and fits, and the return is 10; "abc" needs 5, so the return is 0 and count does not
    // change.
    uint64_t need = static_cast<uint64_t>(std::strlen(text)) + 2;
    if (need > size - used) return 0;
    buffer[used] = static_cast<char>(tag);
    std::memcpy(buffer + used + 1, text, static_cast<size_t>(need - 1));
    ++count;
    return used + static_cast<uint32_t>(need);
}

// The first entry with the tag wins, so a later duplicate is not seen. A missing tag and an entry
// with empty text both give "", and only found tells them apart. A hit points into the buffer and
// lasts no longer than it does.
const char* QVdpuInfo::Find(uint8_t tag, int* found) const
{
    if (found) *found = 0;
    if (!buffer) return "";
    uint32_t at = 0;
    for (uint32_t i = 0; i < count && at < size; ++i) {
        const void* end = std::memchr(buffer + at + 1, 0, at + 1 < size ? size - at - 1 : 0);
        if (!end) break;
        if (static_cast<uint8_t>(buffer[at]) == tag) {
            if (found) *found = 1;
            return buffer + at + 1;
        }
        at = static_cast<uint32_t>(static_cast<const char*>(end) - buffer) + 1;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Client

bool QVdpuClient::Admit(int* status)
{
    // An error the caller already carries comes first and is left as it is, so a run of calls
    // sharing one status stops at the first failure and still reports it.
    if (*status) return false;
    // A standing failure refuses the call before the link is looked at.
    if (StandingStatus()) {
        *status = StandingStatus();
        return false;
    }
    if (!Link() || !Link()->IsOpen()) {
        *status = 16;
        return false;
    }
    return true;
}

// Prepares both records and makes this the current call, which has to happen before SendRequest or
// Transact. BeginCall comes last and, over shared memory, rewinds the slot's cursors so that the
// request starts at offset 0.
void QVdpuClient::Begin(RpcCallDesc& d, uint8_t code, int* status)
{
    d.request->SetU8(RpcReqClass, 0);
    d.request->SetU8(RpcReqCode, code);
    d.request->SetU32(RpcReqStatus, 0);
    // The reply starts out as failed, with the same 16 that Admit gives for a closed link, so a
    // record the server did not fill in does not look like a success.
    d.reply->SetU32(RpcRepStatus, 16);
    SetCurrentCall(&d, status);
    if (GetRpcTraceLevel()) {
        RpcTrace("\nCLI:");
        RpcTrace(d.name ? d.name : "empty");
    }
    BeginCall();
}

// The engine's text, always terminated within its 13 bytes.
void QVdpuClient::ReadText(char* text, int* status)
{
    // The caller's text must have room for the full 13 bytes, however short its string is. With 5
    // bytes received the zero goes to index 5; with 13 it goes to index 12 and replaces the last
    // character.
    uint32_t n = ReadData(text, DpuValueTextSize, status);
    text[n < DpuValueTextSize ? n : DpuValueTextSize - 1] = 0;
    text[DpuValueTextSize - 1] = 0;
}

// A macro and not a function, because the descriptor points at req and rep, which must live in the
// calling method until the reply has been read. It needs a non-null pointer named status in scope,
// so it follows the local fallback and the Admit test.
#define DPU_CALL(code)                                                          \
    const QVdpuOperation& op_ = Op(code);                                       \
    RpcRecord req(op_.requestLength), rep(op_.replyLength);                     \
    RpcCallDesc desc{op_.name, &req, &rep};                                     \
    Begin(desc, code, status)

// There is no status argument, so the checks of Admit are repeated here and their codes returned.
// An exception leaves as a QVerror with code 16, whatever code it had; a QVerror keeps its text.
int QVdpuClient::devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                        void* out, uint32_t* returned)
{
    try {
        if (StandingStatus()) return StandingStatus();
        if (!Link() || !Link()->IsOpen()) return 16;
        int local = 0;
        int* status = &local;
        DPU_CALL(DPU_devctl);
        // The largest block accepted, 32732 bytes, and the 34-byte request come to 32766, within
        // the slot's 32767. The test runs before SendRequest, so a refused call puts nothing in
        // the slot.
        if (inLength >= 32733 || outLength >= 32733) return 44;
        // A zero length travels as a null buffer, whatever pointer the caller gave, and no block
        // is written for it.
        const void* inBuf = inLength ? in : nullptr;
        void* outBuf = outLength ? out : nullptr;
        req.SetU32(10, device);
        req.SetU32(14, command);
        req.SetU32(18, inLength);
        req.SetU32(22, BufferWord(inBuf));
        req.SetU32(26, outLength);
        req.SetU32(30, BufferWord(outBuf));
        SendRequest();
        if (inBuf) WriteData(inBuf, inLength, status);
        Transact();
        // Here the reply comes before the data, unlike in the other reads, because its length word
        // says whether a block follows. S_devctl sends in that same order.
        ReceiveReply();
        uint32_t length = rep.U32(8);
        // Never more than the caller's buffer holds: a longer block fails the call.
        uint32_t kept = length < outLength ? length : outLength;
        // What arrived, not what the header claims: a short block must not
        // pass the caller's length checks.
        uint32_t got = outBuf && length ? ReadData(outBuf, kept, status) : 0;
        if (returned) *returned = *status ? 0 : got;
        // A failure of the call itself wins over the device's own result, which travels in the
        // reply at offset 12.
        return *status ? *status : static_cast<int>(rep.U32(12));
    } catch (const QVerror& e) {
        QVTHROW(QVerror(16, e.text));
    } catch (...) {
        QVTHROW(QVerror(16, RWCString("(unknown)")));
    }
}

int16_t QVdpuClient::prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags,
                                  uint32_t* extra)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return -1;
    DPU_CALL(DPU_prm_setvalue);
    req.SetU32(10, id);
    req.SetU16(14, static_cast<uint16_t>(value));
    req.SetU32(16, BufferWord(text));
    req.SetU32(20, flags);
    SendRequest();
    Transact();
    // The text is read before the reply because the server writes it first, in PutText. Swapping
    // the two would take text bytes for the reply record.
    if (text) ReadText(text, status);
    ReceiveReply();
    // A result of -1 may also be a proper value, so the caller has to look at status to know. The
    // caller's extra is untouched on failure.
    if (*status) return -1;
    if (extra) *extra = rep.U32(10);
    return static_cast<int16_t>(rep.U16(8));
}

// The string goes both ways: its characters and terminator are sent, then the server's text
// overwrites it. Even a string of two characters therefore needs a buffer of the full text size.
int16_t QVdpuClient::prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return -1;
    DPU_CALL(DPU_prm_setstring);
    uint32_t length = TextLength(string);
    req.SetU32(10, id);
    req.SetU32(14, BufferWord(string));
    req.SetU32(18, length);
    req.SetU32(22, flags);
    SendRequest();
    // Sent before Transact, since the server reads the block while it handles the message.
    if (string) WriteData(string, length, status);
    Transact();
    if (string) ReadText(string, status);
    ReceiveReply();
    if (*status) return -1;
    if (extra) *extra = rep.U32(10);
    return static_cast<int16_t>(rep.U16(8));
}

int16_t QVdpuClient::prm_getvalue(uint32_t id, char* text, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return -1;
    DPU_CALL(DPU_prm_getvalue);
    req.SetU32(10, id);
    req.SetU32(14, BufferWord(text));
    SendRequest();
    Transact();
    if (text) ReadText(text, status);
    ReceiveReply();
    if (*status) return -1;
    return static_cast<int16_t>(rep.U16(8));
}

uint32_t QVdpuClient::pcg_create(uint32_t first, uint32_t* group, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_pcg_create);
    req.SetU32(10, first);
    // The group goes in and comes back. A null pointer sends 0, and the caller's word is replaced
    // only after a call that succeeded.
    req.SetU32(14, group ? *group : 0);
    SendRequest();
    Transact();
    ReceiveReply();
    if (*status) return 0;
    if (group) *group = rep.U32(8);
    return rep.U32(12);
}

// Serves the operations whose request is one word, 14 bytes with the header, and whose reply
// carries no more than a status. The caller must have passed Admit and made status non-null first.
int QVdpuClient::Simple(uint8_t code, uint32_t a, int* status)
{
    DPU_CALL(code);
    req.SetU32(10, a);
    SendRequest();
    Transact();
    ReceiveReply();
    return *status;
}

int QVdpuClient::pcg_destroy(uint32_t group, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_pcg_destroy, group, status);
}

uint32_t QVdpuClient::pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    // On entry size is the room in the buffer, and on return it is the number of bytes delivered.
    // A null size means a capacity of 0.
    uint32_t capacity = size ? *size : 0;
    DPU_CALL(DPU_pcg_read);
    req.SetU32(10, group);
    req.SetU32(14, mode);
    req.SetU32(18, BufferWord(buffer));
    req.SetU32(22, capacity);
    SendRequest();
    Transact();
    uint32_t got = buffer ? ReadData(buffer, capacity, status) : 0;
    ReceiveReply();
    if (*status) {
        if (size) *size = 0;
        return 0;
    }
    uint32_t bytes = rep.U32(8);
    // The smaller of what the server reported and what arrived: 100 reported with 80 received
    // gives 80.
    if (size) *size = bytes < got ? bytes : got;
    return rep.U32(12);
}

uint32_t QVdpuClient::pcg_invalidate(uint32_t group, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_pcg_invalidate);
    req.SetU32(10, group);
    SendRequest();
    Transact();
    ReceiveReply();
    // Since 0 also stands for a failed call, status has to be read to tell the two apart.
    return *status ? 0 : rep.U32(8);
}

// Shared by adding and removing, which differ in the code alone. The ids are sent but not read
// back; only the count returns, and it replaces the caller's on success. Admit is the caller's
// duty, as with Simple.
int QVdpuClient::IdList(uint8_t code, uint32_t group, uint32_t* ids, uint32_t* count, int* status)
{
    uint32_t n = count ? *count : 0;
    const uint32_t* list = n ? ids : nullptr;
    DPU_CALL(code);
    req.SetU32(10, group);
    req.SetU32(14, BufferWord(list));
    req.SetU32(18, n);
    SendRequest();
    if (list) {
        // Computed in 64 bits: 0x40000000 ids would make 0x100000000 bytes, which a 32-bit product
        // would turn into 0. Such a list sets status 4, and over shared memory Transact then sends
        // nothing.
        uint64_t bytes = static_cast<uint64_t>(n) * 4;
        if (bytes > 0xFFFFFFFFu) { if (!*status) *status = 4; }
        else WriteData(list, static_cast<uint32_t>(bytes), status);
    }
    Transact();
    ReceiveReply();
    if (!*status && count) *count = rep.U32(8);
    return *status;
}

int QVdpuClient::pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return IdList(DPU_pcg_addparms, group, ids, count, status);
}

int QVdpuClient::pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return IdList(DPU_pcg_removeparms, group, ids, count, status);
}

// No list travels here. The count goes by value inside the request and comes back at offset 8, so
// there is no block to write.
int QVdpuClient::pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_pcg_parmsaddall);
    req.SetU32(10, group);
    req.SetU32(14, second);
    req.SetU32(18, count ? *count : 0);
    SendRequest();
    Transact();
    ReceiveReply();
    if (!*status && count) *count = rep.U32(8);
    return *status;
}

int QVdpuClient::cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args,
                              uint32_t count, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_cc_createAlg);
    uint32_t length = TextLength(name);
    // With a count of 0 the pointer is dropped and no block is written.
    const QVdpuAlgInput* list = count ? args : nullptr;
    req.SetU32(10, first);
    req.SetU32(14, second);
    req.SetU32(18, BufferWord(name));
    req.SetU32(22, length);
    req.SetU32(26, BufferWord(list));
    req.SetU32(30, count);
    SendRequest();
    // The name goes ahead of the inputs, the order in which S_cc_createAlg reads them. The inputs
    // are sent as raw memory, so client and server must be built with the same layout of
    // QVdpuAlgInput.
    if (name) WriteData(name, length, status);
    if (list) {
        uint64_t bytes = static_cast<uint64_t>(count) * sizeof(QVdpuAlgInput);
        if (bytes > 0xFFFFFFFFu) { if (!*status) *status = 4; }
        else WriteData(list, static_cast<uint32_t>(bytes), status);
    }
    Transact();
    ReceiveReply();
    return *status;
}

int QVdpuClient::cc_destroyAlg(uint32_t first, uint32_t second, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_cc_destroyAlg);
    req.SetU32(10, first);
    req.SetU32(14, second);
    SendRequest();
    Transact();
    ReceiveReply();
    return *status;
}

int QVdpuClient::cc_compile(uint32_t first, const char* text, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_cc_compile);
    // The length includes the terminator, so the server receives a text that ends by itself as
    // long as its limit does not cut it.
    uint32_t length = TextLength(text);
    req.SetU32(10, first);
    req.SetU32(14, BufferWord(text));
    req.SetU32(18, length);
    SendRequest();
    if (text) WriteData(text, length, status);
    Transact();
    ReceiveReply();
    return *status;
}

int QVdpuClient::cc_decompile(uint32_t first, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_cc_decompile, first, status);
}

int QVdpuClient::cc_start(uint32_t first, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_cc_start, first, status);
}

// The record travels as a packed image instead of raw memory. Out goes the image; back come the
// image, then the entries if the server had a buffer, then the reply. The caller's buffer and its
// size stay the caller's own throughout, and only the contents change.
int QVdpuClient::info_get(uint32_t flags, QVdpuInfo* info, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_info_get);
    req.SetU32(10, flags);
    req.SetU32(14, BufferWord(info));
    SendRequest();
    char* ownBuffer = info ? info->buffer : nullptr;
    uint32_t ownSize = info ? info->size : 0;
    uint8_t image[QVdpuInfo::WireSize];
    if (info) {
        // The entries already in the buffer are not sent; the image tells the server just that a
        // buffer exists and how large it is.
        info->Store(image, BufferWord(ownBuffer));
        WriteData(image, sizeof image, status);
    }
    Transact();
    if (info) {
        // In process the server worked on the record itself and nothing is
        // copied; the image then holds the record as it now stands.
        info->Store(image, BufferWord(ownBuffer));
        ReadData(image, sizeof image, status);
        uint32_t theirs = 0;
        // Load has no argument for the size here, so the size the server used is dropped. Nothing
        // is loaded from an image that failed to arrive.
        if (!*status) info->Load(image, &theirs);
        // A zero word means the server had no buffer and wrote no entries, so reading them would
        // run into the reply.
        if (ownBuffer && theirs) ReadData(ownBuffer, ownSize, status);
        // Forces an end within the buffer, so a last entry that was cut off still has a
        // terminator.
        if (ownBuffer && ownSize) ownBuffer[ownSize - 1] = 0;
    }
    ReceiveReply();
    return *status;
}

QVdpuStatus QVdpuClient::info_getStatus(int* status)
{
    int local = 0;
    if (!status) status = &local;
    QVdpuStatus flags;
    if (!Admit(status)) return flags;
    DPU_CALL(DPU_info_getStatus);
    // Clears the bits before the call, so the record holds no stray flags.
    rep.SetU8(8, 0);
    rep.SetU8(9, 0);
    rep.SetU8(10, 0);
    SendRequest();
    Transact();
    ReceiveReply();
    if (*status) return flags;
    // Unpacks 18 flags from three reply bytes. Flag 9, for example, is bit 1 of the byte at offset
    // 9.
    for (int n = 0; n < 18; ++n) flags.SetFlag(n, (rep.U8(8 + n / 8) >> (n % 8)) & 1);
    return flags;
}

int QVdpuClient::dgs_runTest(uint32_t bits, uint32_t argument, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    DPU_CALL(DPU_dgs_runTest);
    req.SetU32(10, bits);
    req.SetU32(14, argument);
    SendRequest();
    Transact();
    ReceiveReply();
    return *status;
}

int QVdpuClient::pst_save(uint32_t preset, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_pst_save, preset, status);
}

int QVdpuClient::pst_load(uint32_t preset, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_pst_load, preset, status);
}

uint32_t QVdpuClient::tio_logon(int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_tio_logon);
    // There are no arguments: the request is the bare 10-byte header.
    SendRequest();
    Transact();
    ReceiveReply();
    return *status ? 0 : rep.U32(8);
}

int QVdpuClient::tio_logoff(uint32_t handle, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return *status;
    return Simple(DPU_tio_logoff, handle, status);
}

uint32_t QVdpuClient::tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status)
{
    int local = 0;
    if (!status) status = &local;
    // Failure returns the full length here, and not 0 as in tio_read, so the return value alone
    // does not show that a write went wrong.
    if (!Admit(status)) return length;
    DPU_CALL(DPU_tio_write);
    const void* data = length ? buffer : nullptr;
    req.SetU32(10, handle);
    req.SetU32(14, BufferWord(data));
    req.SetU32(18, length);
    SendRequest();
    if (data) WriteData(data, length, status);
    Transact();
    ReceiveReply();
    return *status ? length : rep.U32(8);
}

uint32_t QVdpuClient::tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_tio_read);
    req.SetU32(10, handle);
    req.SetU32(14, BufferWord(buffer));
    req.SetU32(18, capacity);
    SendRequest();
    Transact();
    uint32_t got = buffer ? ReadData(buffer, capacity, status) : 0;
    ReceiveReply();
    if (*status) return 0;
    uint32_t n = rep.U32(8);
    // Limited to the bytes that arrived, so a caller does not take untouched buffer for input.
    return n < got ? n : got;
}

uint32_t QVdpuClient::tio_putchar(uint32_t handle, uint8_t c, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_tio_putchar);
    req.SetU32(10, handle);
    // One byte at offset 14, which is why this request is 15 bytes long.
    req.SetU8(14, c);
    SendRequest();
    Transact();
    ReceiveReply();
    return *status ? 0 : rep.U32(8);
}

uint32_t QVdpuClient::tio_putoutstr(const char* text, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!Admit(status)) return 0;
    DPU_CALL(DPU_tio_putoutstr);
    uint32_t length = TextLength(text);
    req.SetU32(10, BufferWord(text));
    req.SetU32(14, length);
    SendRequest();
    if (text) WriteData(text, length, status);
    Transact();
    ReceiveReply();
    return *status ? 0 : rep.U32(8);
}

#undef DPU_CALL

// ---------------------------------------------------------------------------
// Concrete clients

QVdpuRIFCS::QVdpuRIFCS(int server, int channel) : RIFShMem(server, channel)
{
    // Takes the channel's mutex for this client. If another client holds it, error 19 leaves the
    // constructor and the object does not come to exist.
    RpcShMem().AttachClient(channel);
}

QVdpuRIFCS::~QVdpuRIFCS() { RpcShMem().DetachClient(); }

// The in-process call: the word stands for the client's descriptor, and the server runs on the
// caller's thread before this returns. No record is copied, so the reply is already in the
// client's hands.
void RPClinkMsg::Transact(uint32_t word, int* status)
{
    if (status && *status) return;
    if (!server) { if (status) *status = 34; return; }
    // The server gets a fresh status of its own, and the caller's is written only when that ends
    // up nonzero.
    int st = 0;
    server->DispatchCall(static_cast<RpcCallDesc*>(RpcPointer(word)), &st);
    if (st && status) *status = st;
}

// ---------------------------------------------------------------------------
// Server half

namespace {
// The implementation's failures become the operation's status; nothing it
// raises reaches the transport.
template <class F> auto Guard(int& op, F f) -> decltype(f())
{
    // A call that throws yields a value-initialised result, 0 for the numbers and a default object
    // for the status flags. The handlers can therefore go on to build a reply, with op holding the
    // failure.
    try {
        return f();
    } catch (const QVerror& e) {
        // An error that carries code 0 becomes 1, since 0 would reach the client as success.
        op = e.code ? static_cast<int>(e.code) : 1;
    } catch (...) {
        op = 3;
    }
    return decltype(f())();
}
} // namespace

// Takes 64 bits so that the clamp comes before the narrowing. A count of 0x40000001 times 4 would
// wrap to 4 in 32 bits and pass for a small block; here it gives the limit.
uint32_t QVdpuServer::Cap(uint64_t n) const
{
    uint32_t limit = BlockLimit();
    return n > limit ? limit : static_cast<uint32_t>(n);
}

// A block the server writes back must leave room in the slot for what follows.
uint32_t QVdpuServer::Room(uint64_t n, uint32_t overhead) const
{
    uint32_t limit = BlockLimit();
    // In place nothing passes through the slot, so no room is set aside for the reply.
    if (InPlace()) return n > limit ? limit : static_cast<uint32_t>(n);
    // With a limit of 1000 and an overhead of 16, a request for 995 bytes gets 984. An overhead
    // above the limit gives 0 instead of wrapping.
    uint32_t room = limit > overhead ? limit - overhead : 0;
    return n > room ? room : static_cast<uint32_t>(n);
}

// Must come before SendReply, and after the implementation has run, because op is copied at this
// moment.
void QVdpuServer::Finish(int opStatus) { reply->SetU32(RpcRepStatus, static_cast<uint32_t>(opStatus)); }

void QVdpuServer::PutText(void* text, int block)
{
    // Null means the client passed no text and expects no block. Otherwise the block must have the
    // full text size: its last byte is zeroed first so that strlen stops inside it, and the text
    // goes out with its terminator.
    if (!text) return;
    char* t = static_cast<char*>(text);
    t[DpuValueTextSize - 1] = 0;
    WriteBlock(1, static_cast<uint32_t>(std::strlen(t)) + 1, callStatus, block);
}

// The entry for calls that came through a slot. The returned status tells how the transfer went;
// the operation's own outcome travels in the reply.
int QVdpuServer::Dispatch(uint8_t code, int* status)
{
    int local = 0;
    if (!status) status = &local;
    const QVdpuOperation* op = FindDpuOperation(code);
    if (!op) {
        RpcTrace("\n*UNKNOWN RPC CMD ");
        RpcTraceNumber(code);
        RpcTrace("*");
        *status = 18;
        FreeBlocks();
        return *status;
    }
    RpcRecord req(op->requestLength), rep(op->replyLength);
    // Serve has already taken these two bytes from the slot, so they are put into the record by
    // hand.
    req.SetU8(RpcReqClass, 0);
    req.SetU8(RpcReqCode, code);
    rep.SetU32(RpcRepStatus, 16);
    RpcCallDesc d{op->name, &req, &rep};
    SetCurrentCall(&d, status);
    Run(code);
    // Freed here and not in the handlers, which may return early; by now the blocks to send back
    // have been written. The current call is cleared next because its records are locals of this
    // method.
    FreeBlocks();
    SetCurrentCall(nullptr, nullptr);
    return *status;
}

// The entry for in-process calls. It works on the client's own request and reply, so unlike
// Dispatch it makes no records. A descriptor without both of them gives 4, an unknown code 18.
int QVdpuServer::DispatchCall(RpcCallDesc* d, int* status)
{
    int local = 0;
    if (!status) status = &local;
    if (!d || !d->request || !d->reply) return *status = 4;
    uint8_t code = d->request->U8(RpcReqCode);
    const QVdpuOperation* op = FindDpuOperation(code);
    if (!op) {
        RpcTrace("\n*UNKNOWN RPC CMD ");
        RpcTraceNumber(code);
        RpcTrace("*");
        return *status = 18;
    }
    SetCurrentCall(d, status);
    Run(code);
    FreeBlocks();
    SetCurrentCall(nullptr, nullptr);
    return *status;
}

void QVdpuServer::Run(uint8_t code)
{
    if (GetRpcTraceLevel()) {
        RpcTrace("\nSRV:");
        RpcTrace(call && call->name ? call->name : "empty");
    }
    // Both callers have found the code in the table before they get here. An operation added to
    // the table needs a case too, or it ends in the default with no handler run.
    switch (code) {
    case DPU_devctl: S_devctl(); break;
    case DPU_prm_setvalue: S_prm_setvalue(); break;
    case DPU_prm_setstring: S_prm_setstring(); break;
    case DPU_prm_getvalue: S_prm_getvalue(); break;
    case DPU_pcg_create: S_pcg_create(); break;
    case DPU_pcg_destroy: S_pcg_destroy(); break;
    case DPU_pcg_read: S_pcg_read(); break;
    case DPU_pcg_invalidate: S_pcg_invalidate(); break;
    case DPU_pcg_addparms: S_pcg_ids(true); break;
    case DPU_pcg_parmsaddall: S_pcg_parmsaddall(); break;
    case DPU_pcg_removeparms: S_pcg_ids(false); break;
    case DPU_cc_createAlg: S_cc_createAlg(); break;
    case DPU_cc_destroyAlg: S_cc_destroyAlg(); break;
    case DPU_cc_compile: S_cc_compile(); break;
    case DPU_cc_decompile:
    case DPU_cc_start: S_cc_word(code); break;
    case DPU_info_get: S_info_get(); break;
    case DPU_info_getStatus: S_info_getStatus(); break;
    case DPU_dgs_runTest: S_dgs_runTest(); break;
    case DPU_pst_save: S_pst(true); break;
    case DPU_pst_load: S_pst(false); break;
    case DPU_tio_logon: S_tio_logon(); break;
    case DPU_tio_logoff: S_tio_logoff(); break;
    case DPU_tio_write: S_tio_write(); break;
    case DPU_tio_read: S_tio_read(); break;
    case DPU_tio_putchar: S_tio_putchar(); break;
    case DPU_tio_putoutstr: S_tio_putoutstr(); break;
    default: break;
    }
}

// Has to open a handler, since the request's fields are read after it. The operation's status
// starts from what the reply holds once the request has been received.
#define SRV_BEGIN()                                      \
    ReceiveRequest();                                    \
    int op = static_cast<int>(reply->U32(RpcRepStatus))

void QVdpuServer::S_devctl()
{
    SRV_BEGIN();
    uint32_t device = request->U32(10), command = request->U32(14);
    uint32_t inLength = request->U32(18), outLength = request->U32(26);
    void* in = BufferArgument(request->U32(22));
    void* out = BufferArgument(request->U32(30));
    // Input is held to the block limit, output to what is left of it beside the 16-byte reply.
    uint32_t inCap = Cap(inLength), outCap = Room(outLength, 16);
    AllocBlock(&in, inCap, callStatus, 0);
    // The bytes that arrived, not the length the request claims, are what the implementation is
    // told.
    uint32_t got = ReadBlock(in != nullptr, inCap, callStatus, 0);
    AllocBlock(&out, outCap, callStatus, 1);
    if (Failed()) return;
    uint32_t length = 0;
    int result = Guard(op, [&] {
        return impl->devctl(device, command, in ? got : 0, in, out ? outCap : 0, out, &length);
    });
    // This operation's status is its result, so the code of an exception caught by Guard takes the
    // result's place.
    if (op) result = op;
    if (!out) length = 0;
    // The implementation may report more than it was given room for; without this the write would
    // run past the block.
    if (length > outCap) length = outCap;
    reply->SetU32(8, length);
    reply->SetU32(12, static_cast<uint32_t>(result));
    // The reply goes ahead of the data, as the client needs the length from it first.
    SendReply();
    WriteBlock(out && length, length, callStatus, 1);
}

void QVdpuServer::S_prm_setvalue()
{
    SRV_BEGIN();
    uint32_t id = request->U32(10), flags = request->U32(20);
    int16_t value = static_cast<int16_t>(request->U16(14));
    void* text = BufferArgument(request->U32(16));
    AllocBlock(&text, DpuValueTextSize, callStatus, 0);
    // A failed transfer ends the handler before the implementation is called, and no reply is
    // built. Dispatch still frees the blocks.
    if (Failed()) return;
    uint32_t extra = 0;
    int16_t v = Guard(op, [&] { return impl->prm_setvalue(id, value, static_cast<char*>(text), &op, flags, &extra); });
    PutText(text, 0);
    reply->SetU16(8, static_cast<uint16_t>(v));
    reply->SetU32(10, extra);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_prm_setstring()
{
    SRV_BEGIN();
    uint32_t id = request->U32(10), length = request->U32(18), flags = request->U32(22);
    void* string = BufferArgument(request->U32(14));
    uint32_t cap = Cap(length);
    // The block serves for input and answer alike, so it has at least the answer's 13 bytes: a
    // string of length 3 still gets 13.
    AllocBlock(&string, cap < DpuValueTextSize ? DpuValueTextSize : cap, callStatus, 0);
    ReadBlock(string != nullptr, cap, callStatus, 0);
    if (Failed()) return;
    uint32_t extra = 0;
    int16_t v = Guard(op, [&] { return impl->prm_setstring(id, static_cast<char*>(string), &op, flags, &extra); });
    PutText(string, 0);
    reply->SetU16(8, static_cast<uint16_t>(v));
    reply->SetU32(10, extra);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_prm_getvalue()
{
    SRV_BEGIN();
    uint32_t id = request->U32(10);
    void* text = BufferArgument(request->U32(14));
    AllocBlock(&text, DpuValueTextSize, callStatus, 0);
    if (Failed()) return;
    int16_t v = Guard(op, [&] { return impl->prm_getvalue(id, static_cast<char*>(text), &op); });
    PutText(text, 0);
    reply->SetU16(8, static_cast<uint16_t>(v));
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_create()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t first = request->U32(10), group = request->U32(14);
    // The group is a local copy which the implementation may change; the reply carries it back.
    uint32_t result = Guard(op, [&] { return impl->pcg_create(first, &group, &op); });
    reply->SetU32(8, group);
    reply->SetU32(12, result);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_destroy()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t group = request->U32(10);
    Guard(op, [&] { return impl->pcg_destroy(group, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_read()
{
    SRV_BEGIN();
    uint32_t group = request->U32(10), mode = request->U32(14), size = request->U32(22);
    void* buffer = BufferArgument(request->U32(18));
    uint32_t cap = Room(size, 16);
    AllocBlock(&buffer, cap, callStatus, 0);
    if (Failed()) return;
    // Without a buffer the implementation is offered 0 bytes, and whatever it then reports is set
    // back to 0 below.
    uint32_t bytes = buffer ? cap : 0;
    uint32_t result = Guard(op, [&] { return impl->pcg_read(group, mode, buffer, &bytes, &op); });
    if (!buffer) bytes = 0;
    if (bytes > cap) bytes = cap;
    WriteBlock(buffer != nullptr, bytes, callStatus, 0);
    reply->SetU32(8, bytes);
    reply->SetU32(12, result);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_invalidate()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t group = request->U32(10);
    uint32_t result = Guard(op, [&] { return impl->pcg_invalidate(group, &op); });
    reply->SetU32(8, result);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_ids(bool add)
{
    SRV_BEGIN();
    uint32_t group = request->U32(10), count = request->U32(18);
    void* ids = BufferArgument(request->U32(14));
    uint32_t bytes = Cap(static_cast<uint64_t>(count) * 4);
    // Cuts to whole ids, so a limit that is not a multiple of 4 does not leave part of one.
    bytes -= bytes % 4;
    AllocBlock(&ids, bytes, callStatus, 0);
    uint32_t got = ReadBlock(ids != nullptr, bytes, callStatus, 0);
    if (Failed()) return;
    // Counted from the bytes received, so a request that claims 10 ids and brings 12 bytes passes
    // on 3.
    uint32_t n = ids ? got / 4 : 0;
    uint32_t* list = static_cast<uint32_t*>(ids);
    Guard(op, [&] { return add ? impl->pcg_addparms(group, list, &n, &op) : impl->pcg_removeparms(group, list, &n, &op); });
    reply->SetU32(8, n);
    // IdList does not read this word, but it is part of the 16-byte reply and is sent as 0.
    reply->SetU32(12, 0);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pcg_parmsaddall()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t group = request->U32(10), second = request->U32(14), count = request->U32(18);
    Guard(op, [&] { return impl->pcg_parmsaddall(group, second, &count, &op); });
    reply->SetU32(8, count);
    reply->SetU32(12, 0);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_cc_createAlg()
{
    SRV_BEGIN();
    uint32_t first = request->U32(10), second = request->U32(14);
    uint32_t length = request->U32(22), count = request->U32(30);
    void* name = BufferArgument(request->U32(18));
    void* args = BufferArgument(request->U32(26));
    uint32_t nameCap = Cap(length);
    AllocBlock(&name, nameCap, callStatus, 0);
    ReadBlock(name != nullptr, nameCap, callStatus, 0);
    uint32_t bytes = Cap(static_cast<uint64_t>(count) * sizeof(QVdpuAlgInput));
    // Drops a partial structure at the end, as S_pcg_ids does for ids.
    bytes -= bytes % sizeof(QVdpuAlgInput);
    AllocBlock(&args, bytes, callStatus, 1);
    // The name must be read before this, since the two blocks follow one another in the request.
    uint32_t got = ReadBlock(args != nullptr, bytes, callStatus, 1);
    if (Failed()) return;
    uint32_t n = args ? got / static_cast<uint32_t>(sizeof(QVdpuAlgInput)) : 0;
    Guard(op, [&] {
        return impl->cc_createAlg(first, second, static_cast<const char*>(name),
                                  static_cast<const QVdpuAlgInput*>(args), n, &op);
    });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_cc_destroyAlg()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t first = request->U32(10), second = request->U32(14);
    Guard(op, [&] { return impl->cc_destroyAlg(first, second, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_cc_compile()
{
    SRV_BEGIN();
    uint32_t first = request->U32(10), length = request->U32(18);
    void* text = BufferArgument(request->U32(14));
    uint32_t cap = Cap(length);
    AllocBlock(&text, cap, callStatus, 0);
    ReadBlock(text != nullptr, cap, callStatus, 0);
    if (Failed()) return;
    Guard(op, [&] { return impl->cc_compile(first, static_cast<const char*>(text), &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_cc_word(uint8_t code)
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t first = request->U32(10);
    // The two operations have the same request and reply, so the code alone selects the call.
    Guard(op, [&] { return code == DPU_cc_start ? impl->cc_start(first, &op) : impl->cc_decompile(first, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_info_get()
{
    SRV_BEGIN();
    uint32_t flags = request->U32(10);
    void* record = BufferArgument(request->U32(14));
    if (InPlace()) {
        // The client's own record, worked on where it is.
        if (Failed()) return;
        // In process the word leads to the client's QVdpuInfo itself, not to a packed image, so
        // nothing is loaded or stored.
        QVdpuInfo* info = static_cast<QVdpuInfo*>(record);
        Guard(op, [&] { return impl->info_get(flags, info, &op); });
        Finish(op);
        SendReply();
        return;
    }
    AllocBlock(&record, QVdpuInfo::WireSize, callStatus, 0);
    ReadBlock(record != nullptr, QVdpuInfo::WireSize, callStatus, 0);
    if (Failed()) return;
    std::unique_ptr<QVdpuInfo> info;
    if (record) {
        const uint8_t* wire = static_cast<const uint8_t*>(record);
        uint32_t theirBuffer = 0, theirSize = 0;
        {
            // Used only to decode the image: the size the client asked for must be known before
            // the real record can be made.
            QVdpuInfo probe(0);
            probe.Load(wire, &theirBuffer, &theirSize);
        }
        // The client's entries do not travel: the server's buffer starts empty,
        // sized as the client asked, within what the slot can carry back.
        uint32_t size = theirBuffer ? Room(theirSize, 36) : 0;
        // Neither a failed object nor a failed buffer throws. Both show up in the test below and
        // give 41.
        info.reset(new (std::nothrow) QVdpuInfo(size));
        if (!info || info->size != size) {
            if (callStatus) *callStatus = 41;
            return;
        }
        info->Load(wire);
        // The loaded count belongs to entries that stayed with the client. Left at 3, it would
        // make UsedBytes take the first 6 zero bytes for three empty entries, and Add would start
        // after them.
        info->count = 0;
    }
    Guard(op, [&] { return impl->info_get(flags, info.get(), &op); });
    if (info) {
        uint8_t image[QVdpuInfo::WireSize];
        // A nonzero buffer word here tells the client that entries follow the image.
        info->Store(image, BufferWord(info->buffer));
        WriteData(image, sizeof image, callStatus);
        // Sends just the part in use. The image, these bytes and then the reply are the order
        // info_get reads in.
        if (info->buffer) WriteData(info->buffer, info->UsedBytes(), callStatus);
    }
    Finish(op);
    SendReply();
}

void QVdpuServer::S_info_getStatus()
{
    SRV_BEGIN();
    if (Failed()) return;
    QVdpuStatus s = Guard(op, [&] { return impl->info_getStatus(&op); });
    reply->SetU8(8, s.bytes[0]);
    reply->SetU8(9, s.bytes[1]);
    // Flags 16 and 17 are the only ones in the third byte, so its other bits are masked off.
    reply->SetU8(10, static_cast<uint8_t>(s.bytes[2] & 3));
    Finish(op);
    SendReply();
}

void QVdpuServer::S_dgs_runTest()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t bits = request->U32(10), argument = request->U32(14);
    Guard(op, [&] { return impl->dgs_runTest(bits, argument, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_pst(bool save)
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t preset = request->U32(10);
    // Saving and loading take the same single word, so one handler serves both codes.
    Guard(op, [&] { return save ? impl->pst_save(preset, &op) : impl->pst_load(preset, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_logon()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t handle = Guard(op, [&] { return impl->tio_logon(&op); });
    reply->SetU32(8, handle);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_logoff()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t handle = request->U32(10);
    Guard(op, [&] { return impl->tio_logoff(handle, &op); });
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_write()
{
    SRV_BEGIN();
    uint32_t handle = request->U32(10), length = request->U32(18);
    void* buffer = BufferArgument(request->U32(14));
    uint32_t cap = Cap(length);
    AllocBlock(&buffer, cap, callStatus, 0);
    uint32_t got = ReadBlock(buffer != nullptr, cap, callStatus, 0);
    if (Failed()) return;
    // The implementation sees the number of bytes received, and 0 when there is no buffer.
    uint32_t n = Guard(op, [&] { return impl->tio_write(handle, buffer, buffer ? got : 0, &op); });
    reply->SetU32(8, n);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_read()
{
    SRV_BEGIN();
    uint32_t handle = request->U32(10), capacity = request->U32(18);
    void* buffer = BufferArgument(request->U32(14));
    // The 12 bytes held back are the reply record, which follows the data in the slot.
    uint32_t cap = Room(capacity, 12);
    AllocBlock(&buffer, cap, callStatus, 0);
    if (Failed()) return;
    if (GetRpcTraceLevel()) RpcTrace("\nQVdpuClient::tio_read:");
    uint32_t n = Guard(op, [&] { return impl->tio_read(handle, buffer, buffer ? cap : 0, &op); });
    if (!buffer) n = 0;
    // Keeps the count within the block before it is used to write the data and to fill the reply.
    if (n > cap) n = cap;
    if (GetRpcTraceLevel()) {
        RpcTrace("read <");
        RpcTraceNumber(n);
        RpcTrace(">\nAbout to send.");
    }
    // The data goes ahead of the reply, the order tio_read expects.
    WriteBlock(buffer != nullptr, n, callStatus, 0);
    reply->SetU32(8, n);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_putchar()
{
    SRV_BEGIN();
    if (Failed()) return;
    uint32_t handle = request->U32(10);
    uint8_t c = request->U8(14);
    uint32_t result = Guard(op, [&] { return impl->tio_putchar(handle, c, &op); });
    reply->SetU32(8, result);
    Finish(op);
    SendReply();
}

void QVdpuServer::S_tio_putoutstr()
{
    SRV_BEGIN();
    uint32_t length = request->U32(14);
    void* text = BufferArgument(request->U32(10));
    uint32_t cap = Cap(length);
    AllocBlock(&text, cap, callStatus, 0);
    // The client's length counts the terminator, so it arrives with the text.
    ReadBlock(text != nullptr, cap, callStatus, 0);
    if (Failed()) return;
    uint32_t result = Guard(op, [&] { return impl->tio_putoutstr(static_cast<const char*>(text), &op); });
    reply->SetU32(8, result);
    Finish(op);
    SendReply();
}

#undef SRV_BEGIN

// ---------------------------------------------------------------------------
// Shared-memory server

QVdpuRIFSS::QVdpuRIFSS(QVdpuVirtual* implementation, HWND window, int* status, int serverNumber)
    : QVdpuServer(implementation), RIFShMem(serverNumber, 0), server(serverNumber)
{
    // Puts the window into the directory, where clients look it up. A mutex held elsewhere raises
    // 47, so the object does not come to exist beside another server.
    RpcShMem().RegisterServer(server, window, status);
}

QVdpuRIFSS::~QVdpuRIFSS()
{
    int st = 0;
    // The null window clears the entry without comparing it, as the window's handle is not kept
    // here. This runs before the base class unmaps the directory.
    RpcShMem().UnregisterServer(server, nullptr, &st);
}

bool QVdpuRIFSS::Serves(int channel) const
{
    // The bounds are tested first because the other two look up the channel's row. A channel
    // belongs to this object when its row is local and assigned to its server number.
    return channel >= 0 && channel < GetLocationCount() && GetLocationKindOfRow(channel) == LocationLocal &&
           GetLocationServer(channel) == server;
}

int QVdpuRIFSS::Serve(int channel)
{
    if (!Serves(channel)) return 33;
    // Also rewinds the cursors, so the two header bytes are read from the start of the slot.
    SetChannel(channel);
    int st = 0;
    uint8_t head[2] = {0, 0};
    ReadBytes(head, 2, &st);
    if (st) return st;
    // Requests of class 0 are the only ones handled, matching what Begin writes; another class
    // gives 17 and nothing is dispatched.
    if (head[0] != 0) return 17;
    return Dispatch(head[1], &st);
}
