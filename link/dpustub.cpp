/*
 * Turns client calls that report trouble by status or exception into plain functions that return a
 * code. A call enters Stub, which opens a DpuCall guard, gets the live client from the link, runs
 * the operation and hands out results after a zero status; an error passes through the link's
 * CheckError on its way back. The guards share one depth count, start time and wait cursor, which
 * the idle hook shows when the outermost call drags on. DpuStubInit must run before DpuStartup,
 * because it empties the link slots that start-up fills.
 */
#include "link/dpustub.h"
#include "link/dpulink.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/rpcdpu.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Count of the DpuCall guards now alive; g_start belongs to the outermost of them.
int g_depth = 0;
DWORD g_start = 0;
// Zero means the setting has not been read yet.
int g_delay = 0;
// The hourglass of the outermost call, once it has waited long enough.
std::unique_ptr<QVcursorWait> g_wait;

int g_ignoreAB = 0;
int g_pollBufferSize = 0;

// Stub-side value texts.
enum { TextBuffer = 32 };

const uint32_t AllGroups = 0xFFFFFFFFu;

// The common rule: the guard, the live client, the operation with a fresh
// status, a non-zero status raised, the results handed out; every QVerror
// comes back as its code after the link has looked at it.
template <class Op, class Done> int Stub(DpuLink* link, Op op, Done done)
{
    // A missing link gives the same code as a dead one, so callers handle both alike.
    if (!link) return 19;
    try {
        DpuCall guard;
        // Client throws 19 for a dead link, so nothing is sent to an engine known to be gone.
        QVdpuClient& client = *link->Client();
        int status = 0;
        op(client, status);
        // Raising the status skips done, which is how results set there stay untouched after a
        // failure.
        if (status) QVTHROW(QVerror(status));
        // Still inside the guard: a value callback that calls another stub nests at depth 2 and
        // shares this call's start time and cursor.
        done();
        return 0;
    } catch (const QVerror& e) {
        // A code of 0 would read as success.
        return link->CheckError(e.code ? static_cast<int>(e.code) : 4);
    }
}

template <class Op> int Stub(DpuLink* link, Op op)
{
    return Stub(link, op, [] {});
}

// The name part of a path: no drive, folder or extension.
RWCString NamePart(const char* path)
{
    // The dot is searched for from the start of the name, so one in a folder is not taken for an
    // extension. "C:\my.dir\show.v2.txt" gives "show.v2", and a null path gives an empty name.
    const char* p = path ? path : "";
    const char* start = p;
    for (const char* q = p; *q; ++q)
        if (*q == '\\' || *q == '/' || *q == ':') start = q + 1;
    const char* dot = std::strrchr(start, '.');
    size_t n = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    return RWCString(start, n);
}

int Preset(DpuLink* link, uint32_t command, uint32_t preset, bool flag)
{
    // The request is two 32-bit words, the preset and then the flag as 1 or 0, 8 bytes in all.
    uint32_t in[2] = {preset, flag ? 1u : 0u};
    return DpuDevCtl(link, 2, command, sizeof in, in, 0, nullptr, nullptr);
}

int StatusBit(DpuLink* link, int byte, int bit, bool& on)
{
    // Left unset because it is read only when the status is 0. For byte 0 holding 0x28, bit 5
    // gives (0x28 >> 5) & 1 = 1 and bit 4 gives 0. byte must be 0 to 2.
    uint8_t flags[3];
    int st = DpuGetStatus(link, flags);
    if (!st) on = ((flags[byte] >> bit) & 1) != 0;
    return st;
}

} // namespace

// ---------------------------------------------------------------------------
// The guard

DpuCall::DpuCall()
{
    if (g_delay == 0) g_delay = ReadSettingInt("WaitTimeBeforeHourglass", 500);
    // A nested guard leaves the time alone, so the delay counts from the outermost call and not
    // from each inner one.
    if (g_depth == 0) g_start = seam::TickCount();
    ++g_depth;
}

DpuCall::~DpuCall()
{
    // The cursor outlives inner calls and goes when the last guard does, on a throw as well.
    if (--g_depth == 0) g_wait.reset();
}

void DpuCall::Idle()
{
    // Does nothing outside a guard or when the cursor is already up, so it can be called on every
    // pass of a wait loop.
    if (g_depth <= 0 || g_wait) return;
    DWORD delay = g_delay > 0 ? static_cast<DWORD>(g_delay) : 0;
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is 512
    // ms, enough for a delay of 500.
    if (seam::TickCount() - g_start < delay) return;
    g_wait.reset(new QVcursorWait);
}

// Restarts the delay but leaves a cursor that is already showing in place.
void DpuCall::ResetStart() { g_start = seam::TickCount(); }
int DpuCall::Depth() { return g_depth; }
bool DpuCall::WaitCursorShown() { return g_wait != nullptr; }

void DpuIdleHook()
{
    DpuCall::Idle();
    // The serial port polls in a loop around this; give the processor back.
    ::Sleep(1);
}

// ---------------------------------------------------------------------------

void DpuStubInit()
{
    // Forgets the links without deleting them. CreateDpuLinks fills empty slots only, so stale
    // pointers would keep new links from being made.
    ClearDpuLinks();
    g_ignoreAB = ReadSettingBool("SetValueIgnoreAB", false) ? 1 : 0;
    g_pollBufferSize = 0;
}

void DpuStartup() { CreateDpuLinks(); }
void DpuShutdown() { DeleteDpuLinks(); }
int GetIgnoreABFlag() { return g_ignoreAB; }

int GetPollBufferSize(DpuLink*)
{
    // The clamp below cannot give 0, so 0 is free to mean "not read yet". A setting of 5 becomes
    // 16 and 40000 becomes 16384; the size is shared by both links.
    if (!g_pollBufferSize) {
        int n = ReadSettingInt("PollBufferSize", 2048);
        g_pollBufferSize = n < 16 ? 16 : (n > 16384 ? 16384 : n);
    }
    return g_pollBufferSize;
}

// ---------------------------------------------------------------------------
// Values

int DpuSetValue(DpuLink* link, uint32_t id, int16_t value, DpuValueCallback callback, void* user)
{
    char text[TextBuffer] = "";
    // Stays negative unless the engine answers, and a negative answer means no callback even
    // though the status may be 0.
    int16_t answer = -1;
    return Stub(
        link, [&](QVdpuClient& c, int& st) { answer = c.prm_setvalue(id, value, text, &st, g_ignoreAB, nullptr); },
        [&] {
            // Ends the text before the callback sees it, in case the reply filled all 32 bytes.
            text[TextBuffer - 1] = 0;
            if (callback && answer >= 0) callback(id, answer, text, user);
        });
}

int DpuSetString(DpuLink* link, uint32_t id, const char* string, DpuValueCallback callback, void* user)
{
    PRECONDITION(string != NULL);
    char text[TextBuffer] = "";
    // The same buffer carries the request out and the accepted text back. At most 31 characters
    // are copied, and the zeroed last byte ends them; a longer string is cut.
    std::strncpy(text, string ? string : "", TextBuffer - 1);
    int16_t answer = -1;
    return Stub(
        link, [&](QVdpuClient& c, int& st) { answer = c.prm_setstring(id, text, &st, g_ignoreAB, nullptr); },
        [&] {
            text[TextBuffer - 1] = 0;
            if (callback && answer >= 0) callback(id, answer, text, user);
        });
}

int DpuGetValue(DpuLink* link, uint32_t id, int16_t& value, RWCString& text)
{
    value = 0;
    text = RWCString();
    char buffer[TextBuffer] = "";
    // value is assigned before the status is checked, so it counts only when 0 is returned; text
    // is filled on success alone.
    return Stub(
        link, [&](QVdpuClient& c, int& st) { value = c.prm_getvalue(id, buffer, &st); },
        [&] {
            buffer[TextBuffer - 1] = 0;
            text = buffer;
        });
}

// ---------------------------------------------------------------------------
// Change groups

int DpuCreateChangeGroup(DpuLink* link, uint32_t& group, uint32_t initial)
{
    // A failed create leaves 0, which the other group functions accept as "nothing to do", so a
    // caller may pass it on without a test.
    group = 0;
    uint32_t result = 0;
    return Stub(
        link,
        [&](QVdpuClient& c, int& st) {
            uint32_t word = initial;
            result = c.pcg_create(0, &word, &st);
        },
        [&] { group = result; });
}

int DpuReadChangeGroup(DpuLink* link, uint32_t group, DpuValueCallback callback, void* user, int* more)
{
    // Tested before the link, so group 0 succeeds even with a null link; more is then left
    // unwritten.
    if (group == 0) return 0;
    if (!link) return 19;
    uint32_t capacity = callback ? static_cast<uint32_t>(GetPollBufferSize(link)) : 0;
    // At least one byte, so data() has storage behind it even when no callback wants the records.
    std::vector<uint8_t> buffer(capacity ? capacity : 1);
    uint32_t used = capacity, records = 0;
    return Stub(
        link,
        [&](QVdpuClient& c, int& st) {
            // used goes in as the room available and comes back as the bytes filled.
            records = c.pcg_read(group, 1, callback ? buffer.data() : nullptr, &used, &st);
        },
        [&] {
            // The walk keeps to the bytes the reply filled and to the buffer,
            // whatever record count it claims.
            if (used > capacity) used = capacity;
            if (callback) {
                uint32_t at = 0;
                for (uint32_t i = 0; i < records; ++i) {
                    // A record is a 4-byte id, a 2-byte value, both low byte first, and a text
                    // ending in zero, so 7 bytes is the least. at stays within used, which keeps
                    // the subtraction from wrapping.
                    if (used - at < 7) break;
                    const uint8_t* r = buffer.data() + at;
                    // The terminator must lie within the filled bytes; without one the record is
                    // incomplete and the walk stops.
                    const void* end = std::memchr(r + 6, 0, used - at - 6);
                    if (!end) break;
                    char text[TextBuffer];
                    std::strncpy(text, reinterpret_cast<const char*>(r + 6), TextBuffer - 1);
                    text[TextBuffer - 1] = 0;
                    callback(GetLE32(r), static_cast<int16_t>(GetLE16(r + 4)), text, user);
                    // Steps by the terminator found, not by the text passed on, which may have
                    // been cut to 31 characters. A record at 0 with the text "-10" takes 4 + 2 + 4
                    // bytes, so the next starts at 10.
                    at = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - buffer.data()) + 1;
                }
            }
            // Little free room is taken as a sign that records were held back. Of 2048 bytes, 2030
            // used leaves 18 and sets more to 1; 2029 used leaves 19 and gives 0.
            if (more) *more = capacity - used < 19 ? 1 : 0;
        });
}

int DpuInvalidateChangeGroup(DpuLink* link, uint32_t group)
{
    if (group == 0) return 0;
    return Stub(link, [&](QVdpuClient& c, int& st) { c.pcg_invalidate(group, &st); });
}

int DpuAddToChangeGroup(DpuLink* link, uint32_t group, const uint32_t ids[], int count)
{
    // An empty request succeeds without a call, whatever state the link is in.
    if (group == 0 || !ids || count <= 0) return 0;
    // The client call takes a pointer to non-const ids, so it works on a copy and the caller's
    // array stays as it was.
    std::vector<uint32_t> copy(ids, ids + count);
    return Stub(link, [&](QVdpuClient& c, int& st) {
        uint32_t n = static_cast<uint32_t>(count);
        c.pcg_addparms(group, copy.data(), &n, &st);
        // Ids the engine does not know leave the rest in the group.
        if (st == 145) st = 0;
    });
}

int DpuRemoveFromChangeGroup(DpuLink* link, uint32_t group, const uint32_t ids[], int count)
{
    if (group == 0 || !ids || count <= 0) return 0;
    std::vector<uint32_t> copy(ids, ids + count);
    return Stub(link, [&](QVdpuClient& c, int& st) {
        uint32_t n = static_cast<uint32_t>(count);
        // Unlike the add above, status 145 is not forgiven here and comes back as an error.
        c.pcg_removeparms(group, copy.data(), &n, &st);
    });
}

int DpuDestroyChangeGroup(DpuLink* link, uint32_t group)
{
    if (group == 0) return 0;
    return Stub(link, [&](QVdpuClient& c, int& st) { c.pcg_destroy(group, &st); });
}

// ---------------------------------------------------------------------------
// Devices, compile, information, diagnostics

int DpuDevCtl(DpuLink* link, uint32_t device, uint32_t command, uint32_t inLength, const void* in,
              uint32_t outLength, void* out, uint32_t* returned)
{
    return Stub(link, [&](QVdpuClient& c, int& st) {
        // devctl returns its status instead of storing it through a pointer; assigning it to st
        // brings it under Stub's common rule.
        st = c.devctl(device, command, inLength, in, outLength, out, returned);
    });
}

int DpuLoadPreset(DpuLink* link, uint32_t preset, bool flag) { return Preset(link, 2, preset, flag); }
int DpuPresetCommand1(DpuLink* link, uint32_t preset, bool flag) { return Preset(link, 1, preset, flag); }
int DpuPresetCommand4(DpuLink* link) { return DpuDevCtl(link, 2, 4, 0, nullptr, 0, nullptr, nullptr); }

int DpuDecompile(DpuLink* link, uint32_t word)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.cc_decompile(word, &st); });
}

int DpuCreateAlgorithm(DpuLink* link, uint32_t first, uint32_t second, const char* name,
                       const QVdpuAlgInput* args, uint32_t count)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.cc_createAlg(first, second, name, args, count, &st); });
}

int DpuCompile(DpuLink* link, uint32_t word, const char* text)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.cc_compile(word, text, &st); });
}

int DpuStart(DpuLink* link, uint32_t word)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.cc_start(word, &st); });
}

int DpuGetInfo(DpuLink* link, uint32_t flags, QVdpuInfo* info)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.info_get(flags, info, &st); });
}

int DpuGetStatus(DpuLink* link, uint8_t flags[3])
{
    QVdpuStatus s;
    return Stub(
        link, [&](QVdpuClient& c, int& st) { s = c.info_getStatus(&st); },
        [&] {
            if (flags) std::memcpy(flags, s.bytes, 3);
        });
}

int DpuRunTest(DpuLink* link, uint32_t bits, uint32_t argument)
{
    return Stub(link, [&](QVdpuClient& c, int& st) { c.dgs_runTest(bits, argument, &st); });
}

int DpuRunTest1(DpuLink* link) { return DpuRunTest(link, 1, 0); }
int DpuRunTest2(DpuLink* link) { return DpuRunTest(link, 2, 0); }
int DpuRunTest4(DpuLink* link, uint32_t argument) { return DpuRunTest(link, 4, argument); }
int DpuRunTest8(DpuLink* link) { return DpuRunTest(link, 8, 0); }

// ---------------------------------------------------------------------------
// Terminal

int DpuPutChar(DpuLink* link, char ch)
{
    return Stub(link, [&](QVdpuClient& c, int& st) {
        // The handle is read after Client has accepted the link, so it is the one from the latest
        // log-on. The cast keeps a character such as 0xE9 at 233 where a signed char would be
        // negative.
        c.tio_putchar(link->TerminalHandle(), static_cast<uint8_t>(ch), &st);
    });
}

int DpuReadText(DpuLink* link, char* buffer, uint32_t* length)
{
    if (!link) return 19;
    if (!buffer || !length || *length == 0) {
        // No room even for the terminator.
        if (length) *length = 0;
        return 4;
    }
    // One byte is held back for the terminator: a buffer of 80 asks for at most 79.
    uint32_t capacity = *length;
    *length = 0;
    buffer[0] = 0;
    uint32_t got = 0;
    int st = Stub(link, [&](QVdpuClient& c, int& s) { got = c.tio_read(link->TerminalHandle(), buffer, capacity - 1, &s); });
    // Never past what was asked for, whatever count came back.
    if (st || got > capacity - 1) got = st ? 0 : capacity - 1;
    // got is at most capacity - 1 here, so the write stays inside the buffer: a claimed count of
    // 200 for a buffer of 80 ends at index 79. After a failure it is 0 and the text is empty.
    buffer[got] = 0;
    *length = got;
    return st;
}

int DpuPutString(DpuLink* link, const char* text)
{
    if (!link) return 19;
    // No text means nothing to send, so even a dead link reports success.
    if (!text) return 0;
    return Stub(link, [&](QVdpuClient& c, int& st) { c.tio_putoutstr(text, &st); });
}

// ---------------------------------------------------------------------------
// Status readers

int DpuGetLockedFlag(DpuLink* link, int& locked)
{
    bool on = false;
    int st = StatusBit(link, 1, 0, on);
    if (!st) locked = on ? 1 : 0;
    return st;
}

int DpuGetCompiledFlag(DpuLink* link, int& compiled)
{
    bool on = false;
    int st = StatusBit(link, 0, 2, on);
    if (!st) compiled = on ? 1 : 0;
    return st;
}

int DpuHasHardwareFailure(DpuLink* link, int& failure)
{
    failure = 0;
    bool on = false;
    int st = StatusBit(link, 0, 5, on);
    if (!st) failure = on ? 1 : 0;
    return st;
}

int DpuIsMuted(DpuLink* link, bool& muted) { return StatusBit(link, 0, 3, muted); }
int DpuGetStatusBit4(DpuLink* link, bool& on) { return StatusBit(link, 0, 4, on); }

bool DpuIsEngineLocked(DpuLink* link)
{
    int locked = 0;
    // False also when the status could not be read; a caller who must tell the two apart needs
    // DpuGetLockedFlag.
    return DpuGetLockedFlag(link, locked) == 0 && locked;
}

bool DpuIsCompiled(DpuLink* link)
{
    int compiled = 0;
    return DpuGetCompiledFlag(link, compiled) == 0 && compiled;
}

// ---------------------------------------------------------------------------
// Lock and information

namespace {
// The record's flags as the call left them; clear when it failed.
int InfoFlags(DpuLink* link, uint32_t flags, QVdpuInfo& info)
{
    int st = DpuGetInfo(link, flags, &info);
    // Cleared flags let the callers decode them without looking at the status first.
    if (st) info.flags[0] = info.flags[1] = info.flags[2] = 0;
    return st;
}
} // namespace

int DpuLockEngine(DpuLink* link, int& locked)
{
    QVdpuInfo info(0);
    int st = InfoFlags(link, 256, info);
    // Bit 0 must be set and bit 1 clear: flags[1] of 1 gives locked 1, while 3 gives 0, as does a
    // failed call.
    locked = (info.flags[1] & 1) && !(info.flags[1] & 2) ? 1 : 0;
    return st;
}

int DpuUnlockEngine(DpuLink* link, int& stillLocked)
{
    QVdpuInfo info(0);
    int st = InfoFlags(link, 512, info);
    // A failed call also gives 0 here, so the engine is known to be unlocked only when the status
    // is 0 too.
    stillLocked = info.flags[1] & 1;
    return st;
}

int DpuUnlockEngineQuiet(DpuLink* link)
{
    int ignored = 0;
    return DpuUnlockEngine(link, ignored);
}

int DpuIsFileCompiled(DpuLink* link, int& compiled, const char* fileName)
{
    compiled = 0;
    QVdpuInfo info(260);
    int st = InfoFlags(link, 2, info);
    // With bit 2 of the first byte clear, the answer is "not compiled" with a status of 0, not an
    // error.
    if (st || !(info.flags[0] & 4)) return st;
    int found = 0;
    RWCString running = NamePart(info.Find(0, &found));
    RWCString wanted = NamePart(fileName);
    // Just the bare names are compared, ignoring case, so "C:\a\Main.x" and "D:\b\main.y" count as
    // the same file.
    if (found && _strnicmp(running.data(), wanted.data(), 256) == 0) compiled = 1;
    return st;
}
