// Helpers of the remote-call tests: a scripted byte link, an in-memory slot
// joining a client to a server, and an implementation that records what it
// was asked and answers with fixed results.
#pragma once
#include "qv/rpcdpu.h"
#include "support/hexbytes.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace rpctest {

using testenv::FromHex;
using testenv::ToHex;

// Records what is written; serves scripted bytes to reads.
class ScriptLink : public RPClink {
public:
    bool IsOpen() override { return open; }
    void Write(const void* buffer, uint32_t length, int* status) override
    {
        // A status that is already nonzero turns the call into a no-op, so the first failure of a
        // sequence survives and nothing after it is recorded.
        if (status && *status) return;
        // The simulated failure reports 65 and leaves the record untouched, so a test can tell
        // that no partial write happened.
        if (writeFails) { if (status) *status = 65; return; }
        written.append(static_cast<const char*>(buffer), length);
    }
    void Read(void* buffer, uint32_t length, int* status) override
    {
        if (status && *status) return;
        // A read gets all its bytes or none. With a 10-byte script and readAt at 8, a request for
        // 3 compares 2 < 3, reports 65 and leaves readAt at 8.
        if (script.size() - readAt < length) { if (status) *status = 65; return; }
        std::memcpy(buffer, script.data() + readAt, length);
        readAt += length;
    }
    void Transact(uint32_t word, int* status) override
    {
        // The attempt is counted before the status is looked at, so the counter also rises for a
        // transact made after a failure.
        ++transacts;
        // An earlier error is kept; otherwise the scripted result is stored, and its default of 0
        // means success.
        if (status && !*status) *status = transactStatus;
    }
    bool open = true;
    bool writeFails = false;
    int transactStatus = 0;
    int transacts = 0;
    std::string written;
    std::string script;
    size_t readAt = 0;
};

// A client and a server joined by one in-memory slot, as the shared memory
// joins them: the client's transact has the server carry the call out.
class LoopServer;
// One end of the slot. The client's end and the server's end are separate objects that point at
// the same bytes but keep their own read and write positions. Only the end given a server may
// transact, because Transact calls through that pointer.
class SlotLink : public RPClink {
public:
    SlotLink(std::vector<uint8_t>* slot, LoopServer* server) : slot(slot), server(server) {}
    bool IsOpen() override { return true; }
    // Only the positions go back to 0. The bytes stay, which is how one end can read what the
    // other has just written.
    void Reset() override { w = r = 0; }
    void Write(const void* buffer, uint32_t length, int* status) override
    {
        if (status && *status) return;
        // A write that would cross the end stores nothing. In a slot of 32767 bytes with w at
        // 32760, 7 bytes still fit, while 8 would reach 32768 and report 4.
        if (w + length > slot->size()) { if (status) *status = 4; return; }
        std::memcpy(slot->data() + w, buffer, length);
        w += length;
    }
    void Read(void* buffer, uint32_t length, int* status) override
    {
        if (status && *status) return;
        // The limit is the size of the slot, not the amount written, so a read beyond the current
        // message yields whatever the slot held before instead of an error.
        if (r + length > slot->size()) { if (status) *status = 4; return; }
        std::memcpy(buffer, slot->data() + r, length);
        r += length;
    }
    // Defined below LoopServer, because the body calls Serve and needs the complete type.
    void Transact(uint32_t word, int* status) override;
    // Both pointers are borrowed: the slot and the server must outlive this link.
    std::vector<uint8_t>* slot;
    LoopServer* server;
    size_t w = 0, r = 0;
};

// The calling side. BeginCall rewinds the link, the request is written from byte 0, and Transact
// runs the server to completion before it returns, so the reply is already in the slot when the
// client starts to read.
class LoopClient : public QVdpuClient, public RIFCom {
public:
    explicit LoopClient(RPClink* link) : RIFCom(link) {}
    // Writing the request moves only w, so r is still 0 after the transact and the reply is read
    // from the start of the slot.
    void BeginCall() override { if (link) link->Reset(); }
    void Transact() override
    {
        // A request that already failed while being written is not handed to the server.
        if (CallStatus() || !link) return;
        int st = 0;
        link->Transact(0, &st);
        // The link reports into a local status, and only a failure is copied, so success does not
        // overwrite what callStatus holds.
        if (st && callStatus) *callStatus = st;
    }
};

// The answering side. It reads the request from the same bytes the client wrote, using its own
// link, and passes calls on to the implementation it was given.
class LoopServer : public QVdpuServer, public RIFCom {
public:
    // The server's end gets no server of its own, since it answers calls and does not start a
    // transact.
    LoopServer(QVdpuVirtual* impl, std::vector<uint8_t>* slot) : QVdpuServer(impl), RIFCom(new SlotLink(slot, nullptr)) {}
    int Serve()
    {
        // Both positions must restart for each call. The request is then read from byte 0, and the
        // reply is written from byte 0 over it, so arguments have to be taken out before results
        // go in.
        link->Reset();
        int st = 0;
        uint8_t head[2];
        // Two header bytes are consumed so that the arguments come next; only the second one
        // selects the call.
        ReadBytes(head, 2, &st);
        if (st) return st;
        return Dispatch(head[1], &st);
    }
};

// Runs the call synchronously on the caller's thread. The word is ignored, and a nonzero result of
// Serve becomes the status of the transact.
inline void SlotLink::Transact(uint32_t, int* status)
{
    if (status && *status) return;
    int st = server->Serve();
    if (st && status) *status = st;
}

// A client and server over one slot of 32767 bytes.
struct Loop {
    // Members are built in declaration order, so the slot exists before the two ends that keep its
    // address. The links point into this very object, so a Loop has to stay where it was built: a
    // copy's links would still lead to the original.
    explicit Loop(QVdpuVirtual* impl) : slot(32767), server(impl, &slot), client(new SlotLink(&slot, &server)) {}
    std::vector<uint8_t> slot;
    LoopServer server;
    LoopClient client;
};

// The implementation of the golden tests: records its arguments, answers with
// fixed results.
class FakeEngine : public QVdpuVirtual {
public:
    // Holds the latest call only, because Note replaces the text each time.
    std::string args;
    // The attribute lets the compiler check arguments against the format. The numbers are 2 and 3
    // because the hidden object pointer counts as parameter 1.
    void Note(const char* f, ...) __attribute__((format(printf, 2, 3)))
    {
        // Longer notes are cut to 511 characters plus the terminator, so expectations on long
        // lists must stay below that.
        char t[512];
        va_list a;
        va_start(a, f);
        std::vsnprintf(t, sizeof t, f, a);
        va_end(a);
        args = t;
    }

    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
               uint32_t* returned) override
    {
        // The explicit length keeps zero bytes in the data, and a null input becomes an empty
        // string whatever inLength says. The hex form keeps the note printable.
        std::string data(static_cast<const char*>(in ? in : ""), in ? inLength : 0);
        Note("devctl %u %u %u [%s] %u", device, command, inLength, ToHex(data).c_str(), outLength);
        // With no output buffer, or one under 3 bytes, *returned keeps the caller's value; the
        // result is 7 either way.
        if (out && outLength >= 3) { std::memcpy(out, "abc", 3); *returned = 3; }
        return 7;
    }
    int16_t prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags, uint32_t* extra) override
    {
        // The last number tells whether a text buffer arrived, not what is in it. A buffer that is
        // passed needs 8 bytes for the reply with its terminator.
        Note("prm_setvalue %#x %d %u %d", id, value, flags, text != nullptr);
        if (text) std::strcpy(text, "-6.0 dB");
        *extra = 0x55;
        // The result depends on the argument, so a value damaged on the way in shows up on the way
        // out: 5 comes back as 6, and -1 as 0.
        return static_cast<int16_t>(value + 1);
    }
    int16_t prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra) override
    {
        // The incoming string is noted before the same buffer is overwritten with the answer. Null
        // is replaced by a text, since %s must not be given a null pointer.
        Note("prm_setstring %#x %s %u", id, string ? string : "(null)", flags);
        if (string) std::strcpy(string, "on");
        *extra = 0x66;
        return 1;
    }
    int16_t prm_getvalue(uint32_t id, char* text, int* status) override
    {
        Note("prm_getvalue %#x %d", id, text != nullptr);
        if (text) std::strcpy(text, "12");
        return 12;
    }
    uint32_t pcg_create(uint32_t first, uint32_t* group, int* status) override
    {
        // Notes the value the caller passed in, which the next statement replaces.
        Note("pcg_create %u %u", first, *group);
        *group = 5;
        return 5;
    }
    int pcg_destroy(uint32_t group, int* status) override { Note("pcg_destroy %#x", group); return 0; }
    uint32_t pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status) override
    {
        Note("pcg_read %u %u %u", group, mode, *size);
        // The seven characters of the literal and its terminating zero make up the 8 bytes copied.
        // A null buffer or a smaller size gives the empty answer, size 0 and result 0.
        if (buffer && *size >= 8) {
            std::memcpy(buffer, "\x34\x12\x00\x00\x03\x00x", 8);
            *size = 8;
            return 1;
        }
        *size = 0;
        return 0;
    }
    uint32_t pcg_invalidate(uint32_t group, int* status) override { Note("pcg_invalidate %u", group); return 9; }
    int pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override
    {
        std::string list;
        // Each id is followed by a comma, so ids 7 and 9 are noted as [7,9,] and a count of 0 as
        // [].
        for (uint32_t i = 0; i < *count; ++i) list += std::to_string(ids[i]) + ",";
        Note("pcg_addparms %u %u [%s]", group, *count, list.c_str());
        return 0;
    }
    int pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status) override
    {
        Note("pcg_parmsaddall %u %u %u", group, second, *count);
        *count = 4;
        return 0;
    }
    int pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override
    {
        std::string list;
        for (uint32_t i = 0; i < *count; ++i) list += std::to_string(ids[i]) + ",";
        Note("pcg_removeparms %u %u [%s]", group, *count, list.c_str());
        // Fails through both channels, the status and the return value, so a test can check that
        // each reaches the caller.
        return *status = 145;
    }
    int cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args, uint32_t count,
                     int* status) override
    {
        std::string list;
        for (uint32_t i = 0; i < count; ++i) {
            char t[64];
            // The longest entry has two 10-character hex numbers and a 10-digit decimal, 34
            // characters with braces and commas, so 64 bytes are enough. A zero in a %#x field
            // prints as plain 0.
            std::snprintf(t, sizeof t, "{%#x,%u,%#x}", args[i].source, args[i].output, args[i].kind);
            list += t;
        }
        Note("cc_createAlg %u %#x %s %u %s", first, second, name ? name : "(null)", count, list.c_str());
        return 0;
    }
    int cc_destroyAlg(uint32_t first, uint32_t second, int* status) override { Note("cc_destroyAlg %u %#x", first, second); return 0; }
    int cc_compile(uint32_t first, const char* text, int* status) override { Note("cc_compile %u %s", first, text ? text : "(null)"); return 0; }
    int cc_decompile(uint32_t first, int* status) override { Note("cc_decompile %u", first); return 0; }
    int cc_start(uint32_t first, int* status) override { Note("cc_start %u", first); return 0; }
    int info_get(uint32_t flags, QVdpuInfo* info, int* status) override
    {
        // The size is noted as it arrived, before the answer is filled in; a null info is noted as
        // 0.
        Note("info_get %u %u", flags, info ? info->size : 0u);
        if (!info) return 0;
        info->flags[0] = 0x04;
        info->flags[1] = 0x01;
        info->word1 = 0x11;
        info->word2 = 0x22;
        info->Add(0, "view");
        info->last = 1;
        return 0;
    }
    QVdpuStatus info_getStatus(int* status) override
    {
        Note("info_getStatus");
        QVdpuStatus s;
        s.bytes[0] = 0x24;
        s.bytes[1] = 0x01;
        s.bytes[2] = 0x02;
        return s;
    }
    int dgs_runTest(uint32_t bits, uint32_t argument, int* status) override { Note("dgs_runTest %u %u", bits, argument); return *status = 561; }
    int pst_save(uint32_t preset, int* status) override { Note("pst_save %u", preset); return 0; }
    int pst_load(uint32_t preset, int* status) override { Note("pst_load %u", preset); return 0; }
    uint32_t tio_logon(int* status) override { Note("tio_logon"); return 3; }
    int tio_logoff(uint32_t handle, int* status) override { Note("tio_logoff %u", handle); return 0; }
    uint32_t tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status) override
    {
        // The precision bounds the copy, so the buffer needs no terminator.
        Note("tio_write %u %.*s", handle, static_cast<int>(length), static_cast<const char*>(buffer));
        return length;
    }
    uint32_t tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status) override
    {
        Note("tio_read %u %u", handle, capacity);
        // Two bytes without a terminator: the caller has to go by the returned count.
        if (buffer && capacity >= 2) { std::memcpy(buffer, "hi", 2); return 2; }
        return 0;
    }
    uint32_t tio_putchar(uint32_t handle, uint8_t c, int* status) override { Note("tio_putchar %u %c", handle, c); return 1; }
    uint32_t tio_putoutstr(const char* text, int* status) override
    {
        Note("tio_putoutstr %s", text ? text : "(null)");
        return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    }
};

} // namespace rpctest
