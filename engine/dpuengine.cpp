/*
 * Plays a sound engine in memory: algorithms, parameter values, change groups, presets and
 * terminals, with a status number as the answer to an operation. Operations go through Refuse
 * first, which counts them and can put an injected failure in place of the work. Algorithms are
 * created while nothing is compiled; cc_compile and then cc_start move the shared state on. A
 * parameter counts as known once an algorithm with its base id exists, and a stored value marks
 * the change groups that cover it, to be fetched by pcg_read. Results are settled at once; the
 * busy span merely delays how they appear to progress queries.
 */
#include "engine/dpuengine.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Progress queries a compile, start, decompile or preset load stays busy for,
// and the time after which it finishes anyway.
const int BusyQueries = 2;
const unsigned long BusyMillis = 250;
// Counted in lines. When the log is full, new lines are dropped and the old ones stay, the reverse
// of what the terminals do.
const size_t CallLogKeep = 200000;
// Counted in bytes, for a terminal's unread output and for the typed input alike; the oldest bytes
// go first.
const size_t TerminalKeep = 65536;
// With this many groups alive, pcg_create answers 130.
const size_t GroupLimit = 64;

const uint32_t SpecialIds[] = {
    0x80000000, 0x80FFFFFF, 0x81000000,
    0x81000100, 0x81000101, 0x81000102, 0x81000103, 0x81000104, 0x81000105,
    0x81000200, 0x81000201, 0x81000202,
    0x81000300, 0x81000301, 0x81000302,
    0x81000400, 0x81000401, 0x81000402, 0x81000403, 0x81000404, 0x81000405,
    0x81000500, 0x81000501, 0x81000502, 0x81000503,
    0x82000000, 0x82FFFFFF,
};

// Compares the whole id, so a neighbour such as 0x81000106 is not special although 0x81000105 is.
bool IsSpecial(uint32_t id)
{
    for (uint32_t s : SpecialIds)
        if (s == id) return true;
    return false;
}

// The text a parameter gets when it is set by number: plain decimal, so that -5 becomes "-5".
std::string ValueText(int v)
{
    char t[16];
    std::snprintf(t, sizeof t, "%d", v);
    return t;
}

// Cuts a text so that it fits a buffer of DpuValueTextSize bytes with its terminator; null counts
// as empty.
std::string Clip(const char* s)
{
    std::string t(s ? s : "");
    if (t.size() > DpuValueTextSize - 1) t.resize(DpuValueTextSize - 1);
    return t;
}

// The destination must have room for DpuValueTextSize bytes, since up to that many are written,
// terminator included. A null destination is skipped, which lets callers pass on an optional
// buffer unchecked.
void CopyText(char* dest, const std::string& text)
{
    if (!dest) return;
    std::string t = Clip(text.c_str());
    std::memcpy(dest, t.c_str(), t.size() + 1);
}

// Reads the little-endian word number index, so index 1 starts at byte 4. The length is not looked
// at here: a caller has to compare inLength with what it needs first, as the handlers do before
// answering 46.
uint32_t Word(const void* in, uint32_t inLength, uint32_t index)
{
    const uint8_t* p = static_cast<const uint8_t*>(in) + index * 4;
    (void)inLength;
    return GetLE32(p);
}

// A text that arrived in a block, cut at its terminator or at the block's end.
std::string BlockText(const void* in, uint32_t inLength)
{
    const char* p = static_cast<const char*>(in);
    if (!p) return std::string();
    const void* end = std::memchr(p, 0, inLength);
    return std::string(p, end ? static_cast<const char*>(end) - p : inLength);
}

} // namespace

DpuEngine::DpuEngine()
{
    ResetParameters();
}

void DpuEngine::ResetParameters()
{
    params.clear();
    for (uint32_t id : SpecialIds) params[id] = Parameter{0, "0"};
    // Link A is the active one until an engine says otherwise.
    params[SelectorId] = Parameter{1, "1"};
}

// Gives a text to all terminals, so each reader drains its own copy at its own pace. The hook gets
// the text whole, even when a terminal had to drop older bytes to hold it.
void DpuEngine::Print(const std::string& text)
{
    for (auto& t : terminals) {
        std::string& out = t.second.output;
        out += text;
        if (out.size() > TerminalKeep) out.erase(0, out.size() - TerminalKeep);
    }
    if (outputHook) outputHook(outputUser, text.c_str());
}

// ---------------------------------------------------------------------------
// Test control

void DpuEngine::LoadTestSettings()
{
    // The processor and the hardware tests read their settings whether or not test control is on;
    // the failure settings below need it.
    sova.LoadSettings();
    diag.LoadSettings();
    testControl = IniGetBool("QVDPU", "TestControl", FALSE) != FALSE;
    if (!testControl) return;
    failStatus = DpuIniGetInt("QVDPU", "TestFailStatus", 0);
    char mode[32] = "";
    IniGetString("QVDPU", "TestFailMode", "reply", mode, sizeof mode);
    // "transport" in any letter case, or "1", makes the link itself fail; other values mean a
    // failure status in the reply.
    failMode = (_stricmp(mode, "transport") == 0 || std::strcmp(mode, "1") == 0) ? DpuFailTransport : DpuFailReply;
    int n = DpuIniGetInt("QVDPU", "TestFailCount", 0);
    // Zero, or a negative setting turned into zero, means the failure has no limit and lasts until
    // it is cleared.
    failCalls = n > 0 ? static_cast<uint32_t>(n) : 0;
    hardwareFailure = IniGetBool("QVDPU", "TestHardwareFailure", FALSE) != FALSE;
    char running[260] = "";
    IniGetString("QVDPU", "TestRunning", "", running, sizeof running);
    if (running[0]) Run(running);
}

// Puts the engine straight into the running state under a name, without a compile. The algorithm
// list is left as it is, so an engine started this way may run with no algorithms and no known
// parameters but the special ones.
void DpuEngine::Run(const std::string& name)
{
    compiledName = name;
    state = Running;
    progressError = progressPlace = 0;
}

// Gives the status with which a call should fail on the link, or 0 to let it through. The test
// device is exempt, so that a test can still clear the failure it set. A failure tied to a named
// operation is left to Refuse, which knows the name.
int DpuEngine::TakeTransportFailure(uint8_t code, uint32_t device)
{
    if (!testControl || !failStatus || failMode != DpuFailTransport) return 0;
    if (code == DPU_devctl && device == DpuTestDevice) return 0;
    if (!failOperation.empty()) return 0;
    // Copied first, because the last counted failure clears failStatus. With failCalls at 2, the
    // first call leaves 1, the second reaches 0 and ends the failure, and both return the status.
    // A count that starts at 0 is not touched.
    int s = failStatus;
    if (failCalls && --failCalls == 0) failStatus = 0;
    return s;
}

// Every operation starts here: a call entered with a status does nothing, and
// an injected failure answers in its place.
void DpuEngine::Log(const char* name, const char* detail)
{
    if (callLog.size() >= CallLogKeep) return;
    std::string line = name;
    if (detail && *detail) line += std::string(" ") + detail;
    callLog.push_back(line);
}

// True means the operation must return without doing anything; *status then holds the reason. On
// false *status is 0, which is why operations can end with "return *status" for success.
bool DpuEngine::Refuse(int* status, const char* name)
{
    // Counted before the status is looked at, so refused calls show in the report too.
    ++calls[name];
    // These log themselves, with their words.
    static const char* const detailed[] = {"devctl", "cc_createAlg", "pcg_create", "cc_compile", "info_get"};
    // An operation in the list above is logged by its own code; logging it here as well would give
    // two lines for one call. A new operation that logs its own detail belongs in that list.
    bool plain = true;
    for (const char* d : detailed) plain = plain && std::strcmp(name, d) != 0;
    if (plain) Log(name, nullptr);
    if (*status) return true;
    // An empty failOperation matches whatever operation comes next; otherwise the name must be the
    // same. The count runs down for matching calls, not for others that pass in between.
    if (testControl && failStatus && failMode == DpuFailReply &&
        (failOperation.empty() || failOperation == name)) {
        *status = failStatus;
        if (failCalls && --failCalls == 0) failStatus = 0;
        return true;
    }
    return false;
}

// Builds the state as "key=value" lines for a test to compare. It is const and does not end a busy
// span or a hardware test, so asking for it leaves the engine as it was.
std::string DpuEngine::Report() const
{
    std::ostringstream os;
    static const char* const states[] = {"not compiled", "compiled", "running"};
    os << "state=" << states[state] << "\n";
    os << "name=" << compiledName << "\n";
    os << "configuration=" << configurationName << "\n";
    os << "samplerate=" << sampleRate << "\ndelaycompensation=" << delayCompensation
       << "\nexternalsync=" << externalSync << "\nmultidrop=" << multiDropAddress << "\n";
    os << "locked=" << (lockOwner >= 0 ? 1 : 0) << "\nhardwarefailure=" << (hardwareFailure ? 1 : 0) << "\n";
    os << "testmode=" << (diag.TestMode() ? 1 : 0) << "\n";
    os << "groups=" << groups.size() << "\nterminals=" << terminals.size() << "\n";
    // One line per algorithm: id, first number, input count and text, then a {source,output,kind}
    // triple for each input.
    for (const Algorithm& a : algorithms) {
        char head[64];
        std::snprintf(head, sizeof head, "alg=0x%08lx %lu %u ", static_cast<unsigned long>(a.id),
                      static_cast<unsigned long>(a.first), static_cast<unsigned>(a.inputs.size()));
        os << head << a.text;
        for (const QVdpuAlgInput& in : a.inputs) {
            char t[64];
            std::snprintf(t, sizeof t, " {0x%lx,%lu,0x%lx}", static_cast<unsigned long>(in.source),
                          static_cast<unsigned long>(in.output), static_cast<unsigned long>(in.kind));
            os << t;
        }
        os << "\n";
    }
    for (const auto& p : params) {
        // Of the special parameters, the mute and the selector are listed and the others skipped.
        if (IsSpecial(p.first) && p.first != AllMuteId && p.first != SelectorId) continue;
        char t[48];
        std::snprintf(t, sizeof t, "param=0x%08lx %d ", static_cast<unsigned long>(p.first), p.second.value);
        os << t << p.second.text << "\n";
    }
    for (const auto& c : calls) os << "calls." << c.first << "=" << c.second << "\n";
    return os.str();
}

// Sets up and reads back the test state. A block shorter than its command needs gives 46, an
// unknown command 43. devctl calls it before the failure check, so these commands work while a
// failure is injected.
int DpuEngine::DeviceTest(uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
                          uint32_t* returned)
{
    switch (command) {
    case DpuTestFail:
        if (inLength < 12) return 46;
        // Three words: the status, the mode and the number of calls. A status of 0 switches the
        // failure off, since both failure checks need a nonzero one. An operation name set earlier
        // by DpuTestFailOperation stays in force.
        failStatus = static_cast<int>(Word(in, inLength, 0));
        failMode = Word(in, inLength, 1) == DpuFailTransport ? DpuFailTransport : DpuFailReply;
        failCalls = Word(in, inLength, 2);
        return 0;
    case DpuTestHardware:
        if (inLength < 4) return 46;
        hardwareFailure = Word(in, inLength, 0) != 0;
        return 0;
    case DpuTestStatusBit4:
        if (inLength < 4) return 46;
        statusBit4 = Word(in, inLength, 0) != 0;
        return 0;
    case DpuTestRunning:
        Run(BlockText(in, inLength));
        return 0;
    case DpuTestClear:
        // Ends the injected failures, the busy span and the pending engine error. The logs, the
        // call counts and the settings of the processor and the hardware tests are kept; they have
        // commands of their own or stay as set.
        failStatus = 0;
        failCalls = 0;
        failOperation.clear();
        hardwareFailure = false;
        statusBit4 = false;
        spanQueries = 0;
        spanMillis = 0;
        spanOperation.clear();
        injectedError = injectedPlace = 0;
        injectedOperation.clear();
        return 0;
    case DpuTestCallLogClear:
        callLog.clear();
        return 0;
    case DpuTestBusy:
        if (inLength < 8) return 46;
        // Held to the largest int, so that a huge count does not turn negative and read as no span
        // at all.
        spanQueries = static_cast<int>(std::min<uint32_t>(Word(in, inLength, 0), 0x7FFFFFFF));
        spanMillis = Word(in, inLength, 1);
        // The operation's name follows the two words and may be absent: a block of exactly 8 bytes
        // gives an empty name, which SetBusy takes as any operation.
        spanOperation = BlockText(static_cast<const char*>(in) + 8, inLength - 8);
        return 0;
    case DpuTestEngineError:
        if (inLength < 8) return 46;
        injectedError = Word(in, inLength, 0);
        injectedPlace = Word(in, inLength, 1);
        injectedOperation = BlockText(static_cast<const char*>(in) + 8, inLength - 8);
        // TakeInjectedError compares names exactly, so an empty name would match nothing; the
        // compile stands in for it.
        if (injectedOperation.empty()) injectedOperation = "cc_compile";
        return 0;
    case DpuTestFailOperation:
        if (inLength < 8) return 46;
        failStatus = static_cast<int>(Word(in, inLength, 0));
        // A named operation can be matched in Refuse but not on the link, so the mode is forced to
        // the reply.
        failMode = DpuFailReply;
        failCalls = Word(in, inLength, 1);
        failOperation = BlockText(static_cast<const char*>(in) + 8, inLength - 8);
        return 0;
    case DpuTestSova:
        return sova.ApplyAll(BlockText(in, inLength)).empty() ? 0 : 46;
    case DpuTestSovaLogClear:
        sova.ClearLog();
        return 0;
    case DpuTestDiag:
        return diag.ApplyLines(BlockText(in, inLength)).empty() ? 0 : 46;
    case DpuTestSovaReport:
    case DpuTestSovaLog:
    case DpuTestReport:
    case DpuTestCallLog:
    case DpuTestInput: {
        // These commands share one way out: the text is chosen, cut to the caller's buffer and
        // copied without a terminator. *returned tells how many bytes are valid; it is 0 when
        // there is no buffer.
        std::string log;
        if (command == DpuTestCallLog)
            for (const std::string& line : callLog) log += line + "\n";
        std::string text = command == DpuTestReport ? Report()
                         : command == DpuTestInput ? input
                         : command == DpuTestCallLog ? log
                         : command == DpuTestSovaLog ? sova.Log() : sova.Report();
        // Reading the typed input uses it up, so the next query sees what was typed since.
        if (command == DpuTestInput) input.clear();
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), out ? outLength : 0));
        if (n) std::memcpy(out, text.data(), n);
        if (returned) *returned = n;
        return 0;
    }
    default:
        return 43;
    }
}

// ---------------------------------------------------------------------------
// Parameters and change groups

const DpuEngine::Algorithm* DpuEngine::FindAlgorithm(uint32_t id) const
{
    // The first match wins. Virtual sets may share an id, and for them this finds the one created
    // first.
    for (const Algorithm& a : algorithms)
        if (a.id == id) return &a;
    return nullptr;
}

// A parameter belongs to an algorithm by its id without the control number.
bool DpuEngine::Known(uint32_t id) const
{
    // An id such as 0x00010203 belongs to algorithm 0x00010200, whose control 3 it names. Any of
    // the 256 control numbers is accepted, as no list of an algorithm's controls is kept.
    return IsSpecial(id) || FindAlgorithm(id & 0xFFFFFF00u) != nullptr;
}

bool DpuEngine::Covers(const Group& g, uint32_t id) const
{
    // A member stands for itself and, when it is an algorithm's id, for that algorithm's
    // parameters. Special ids are left out of the second rule: 0x81000101 masks to 0x81000100,
    // itself a special parameter, and would otherwise be reported to a group that holds just that
    // one.
    for (uint32_t m : g.members)
        if (m == id || ((id & 0xFFFFFF00u) == m && !IsSpecial(id))) return true;
    return false;
}

void DpuEngine::MarkChanged(uint32_t id)
{
    // An id is queued once per group however often it changes, and the queue holds no value. A
    // reader that comes late gets one record with the latest value.
    for (auto& entry : groups) {
        Group& g = entry.second;
        if (Covers(g, id) && std::find(g.changed.begin(), g.changed.end(), id) == g.changed.end())
            g.changed.push_back(id);
    }
}

// A member new to a group, or an invalidated one: every value it stands for
// is reported at the next read.
void DpuEngine::MarkMembers(Group& g, uint32_t member)
{
    // Goes through the parameters that have an entry, so a known id that was neither set nor read
    // yet is not reported. The match is the same as in Covers, and ids already queued keep their
    // place.
    for (const auto& p : params) {
        bool match = p.first == member || ((p.first & 0xFFFFFF00u) == member && !IsSpecial(p.first));
        if (match && std::find(g.changed.begin(), g.changed.end(), p.first) == g.changed.end())
            g.changed.push_back(p.first);
    }
}

// Makes the entry on first use, with 0 and "0". Callers check Known first, or entries would appear
// for ids without an algorithm.
DpuEngine::Parameter& DpuEngine::Param(uint32_t id)
{
    auto it = params.find(id);
    if (it == params.end()) it = params.emplace(id, Parameter{0, "0"}).first;
    return it->second;
}

// The common way in for new values, from the setters and from preset files. Clipping here keeps
// the stored text within what CopyText can deliver. A value equal to the old one is marked as
// changed too.
void DpuEngine::Store(uint32_t id, int16_t value, const std::string& text)
{
    Parameter& p = Param(id);
    p.value = value;
    p.text = Clip(text.c_str());
    MarkChanged(id);
}

// Returns the value and hands back its text. The caller's buffer is emptied before the checks, so
// after an error it holds an empty text and not a stale one. Since -1 is also a valid value,
// *status decides whether the call worked.
int16_t DpuEngine::prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags,
                                uint32_t* extra)
{
    if (text) text[0] = 0;
    if (Refuse(status, "prm_setvalue")) return -1;
    if (!Known(id)) { *status = 145; return -1; }
    Store(id, value, ValueText(value));
    sova.ValueSet();
    CopyText(text, params[id].text);
    if (extra) *extra = 0;
    return value;
}

// The string is input and output at once: it is copied before the buffer is emptied, and the
// stored text goes back into it. The buffer therefore needs room for DpuValueTextSize bytes,
// however short the text that came in.
int16_t DpuEngine::prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra)
{
    std::string given = string ? string : "";
    if (string) string[0] = 0;
    if (Refuse(status, "prm_setstring")) return -1;
    if (!Known(id)) { *status = 145; return -1; }
    // The text sets the value when it reads as a number; it is kept as given.
    char* end = nullptr;
    // Leading digits are enough: "12 dB" gives 12. "40000" is held at 32767, and "On", which has
    // no number, leaves the old value while the text still becomes "On".
    long v = std::strtol(given.c_str(), &end, 10);
    int16_t value = end != given.c_str() ? static_cast<int16_t>(std::max(-32768L, std::min(32767L, v)))
                                         : Param(id).value;
    Store(id, value, given);
    sova.ValueSet();
    CopyText(string, params[id].text);
    if (extra) *extra = 0;
    return value;
}

// Reading a known parameter for the first time creates its entry at 0. No group is marked, as
// nothing changed.
int16_t DpuEngine::prm_getvalue(uint32_t id, char* text, int* status)
{
    if (text) text[0] = 0;
    if (Refuse(status, "prm_getvalue")) return -1;
    if (!Known(id)) { *status = 145; return -1; }
    Parameter& p = Param(id);
    CopyText(text, p.text);
    return p.value;
}

// *group is read and written: the number that comes in is kept with the group, and the new handle
// replaces it. Returns the handle, or 0 on failure.
uint32_t DpuEngine::pcg_create(uint32_t first, uint32_t* group, int* status)
{
    char detail[16];
    std::snprintf(detail, sizeof detail, "%lu", static_cast<unsigned long>(group ? *group : 0));
    Log("pcg_create", detail);
    if (Refuse(status, "pcg_create")) return 0;
    if (groups.size() >= GroupLimit) { *status = 130; return 0; }
    while (nextGroup == 0 || nextGroup == 0xFFFFFFFFu || groups.count(nextGroup)) ++nextGroup;
    // The loop above passes over handles still in use, 0, which is the failure answer, and
    // 0xFFFFFFFF, which pcg_destroy takes to mean all groups.
    uint32_t id = nextGroup++;
    groups[id] = Group{caller, group ? *group : 0, {}, {}};
    if (group) *group = id;
    return id;
}

int DpuEngine::pcg_destroy(uint32_t group, int* status)
{
    if (Refuse(status, "pcg_destroy")) return *status;
    if (group == 0xFFFFFFFFu) {
        // Every group of the engine, whoever made it; none is no error.
        groups.clear();
        return 0;
    }
    // Nothing erased means that no group has this handle.
    if (!groups.erase(group)) *status = 129;
    return *status;
}

// Hands out queued changes as packed records, oldest first. *size brings the buffer's capacity and
// returns the bytes used; the result is the number of records. Changes that do not fit stay queued
// for the next read.
uint32_t DpuEngine::pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status)
{
    uint32_t capacity = size ? *size : 0;
    if (size) *size = 0;
    if (Refuse(status, "pcg_read")) return 0;
    auto it = groups.find(group);
    if (it == groups.end()) { *status = 129; return 0; }
    Group& g = it->second;
    // A read without a buffer throws the pending changes away, which gives a caller a fresh start.
    if (!buffer || !capacity) {
        g.changed.clear();
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t used = 0, records = 0;
    size_t taken = 0;
    for (; taken < g.changed.size(); ++taken) {
        auto p = params.find(g.changed[taken]);
        if (p == params.end()) continue; // gone with a decompile
        const std::string& text = p->second.text;
        // Id, value, text and terminator: a text of "12" makes 4 + 2 + 2 + 1 = 9 bytes. Records
        // have no padding, so a reader finds the next one by the end of the text.
        uint32_t need = 4 + 2 + static_cast<uint32_t>(text.size()) + 1;
        if (used + need > capacity) break; // never split a record
        uint32_t id = p->first;
        uint16_t v = static_cast<uint16_t>(p->second.value);
        // Written byte by byte, low byte first, because the value sits at an unaligned offset and
        // the layout should not hang on the compiler's structures.
        uint8_t head[6] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), uint8_t(v), uint8_t(v >> 8)};
        std::memcpy(out + used, head, 6);
        std::memcpy(out + used + 6, text.c_str(), text.size() + 1);
        used += need;
        ++records;
    }
    // Removes what was delivered along with the ids skipped for want of a parameter. If the very
    // first record is larger than the buffer, taken is 0 and the queue stays as it was.
    g.changed.erase(g.changed.begin(), g.changed.begin() + static_cast<long>(taken));
    if (size) *size = used;
    return records;
}

// Queues the members' values again and returns how many changes now wait, including those that
// were pending before.
uint32_t DpuEngine::pcg_invalidate(uint32_t group, int* status)
{
    if (Refuse(status, "pcg_invalidate")) return 0;
    auto it = groups.find(group);
    if (it == groups.end()) { *status = 129; return 0; }
    for (uint32_t m : it->second.members) MarkMembers(it->second, m);
    return static_cast<uint32_t>(it->second.changed.size());
}

// *count brings the number of ids and returns how many were accepted. An id that is already a
// member counts as accepted but is neither added twice nor queued again.
int DpuEngine::pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status)
{
    uint32_t n = count ? *count : 0;
    if (Refuse(status, "pcg_addparms")) return *status;
    auto it = groups.find(group);
    if (it == groups.end()) { *status = 129; return *status; }
    Group& g = it->second;
    uint32_t added = 0;
    bool unknown = false;
    for (uint32_t i = 0; ids && i < n; ++i) {
        uint32_t id = ids[i];
        if (!Known(id)) { unknown = true; continue; }
        if (std::find(g.members.begin(), g.members.end(), id) == g.members.end()) {
            g.members.push_back(id);
            MarkMembers(g, id);
        }
        ++added;
    }
    if (count) *count = added;
    // The known ids are in; the caller learns that some were not.
    if (unknown) *status = 145;
    return *status;
}

// Adds the algorithms by their own ids, each standing for all its parameters. A *count of 0, or
// none, means no limit; algorithms that are members already still count towards it.
int DpuEngine::pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status)
{
    if (Refuse(status, "pcg_parmsaddall")) return *status;
    auto it = groups.find(group);
    if (it == groups.end()) { *status = 129; return *status; }
    Group& g = it->second;
    uint32_t limit = count && *count ? *count : 0xFFFFFFFFu, added = 0;
    for (const Algorithm& a : algorithms) {
        if (added >= limit) break;
        if (std::find(g.members.begin(), g.members.end(), a.id) == g.members.end()) {
            g.members.push_back(a.id);
            MarkMembers(g, a.id);
        }
        ++added;
    }
    if (count) *count = added;
    return *status;
}

// Takes out exact members. With algorithm 0x00010200 as the member, removing 0x00010203 does
// nothing: the id is known, so there is no error, but it is not counted. An id that is neither a
// member nor known gives 145 after the rest is done.
int DpuEngine::pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status)
{
    uint32_t n = count ? *count : 0;
    if (Refuse(status, "pcg_removeparms")) return *status;
    auto it = groups.find(group);
    if (it == groups.end()) { *status = 129; return *status; }
    Group& g = it->second;
    uint32_t removed = 0;
    bool unknown = false;
    for (uint32_t i = 0; ids && i < n; ++i) {
        auto m = std::find(g.members.begin(), g.members.end(), ids[i]);
        if (m == g.members.end()) {
            if (!Known(ids[i])) unknown = true;
            continue;
        }
        g.members.erase(m);
        ++removed;
    }
    // Changes no member stands for any more are dropped.
    g.changed.erase(std::remove_if(g.changed.begin(), g.changed.end(),
                                   [&](uint32_t id) { return !Covers(g, id); }),
                    g.changed.end());
    if (count) *count = removed;
    if (unknown) *status = 145;
    return *status;
}

// ---------------------------------------------------------------------------
// Compile control

// The engine works for a few progress queries or a short while, whichever
// ends first; a test may lengthen the span of one operation.
void DpuEngine::SetBusy(const char* operation)
{
    // A new operation: what an earlier preset operation left is not its error.
    sova.EndPresetOutcome();
    // An empty spanOperation lengthens any operation, a named one just its own.
    bool longer = (spanQueries > 0 || spanMillis > 0) && (spanOperation.empty() || spanOperation == operation);
    // Queries and time both limit the span: with 10 queries and 5000 ms, the tenth progress query
    // or the fifth second ends it. At least one query is kept, as a count of 0 means not busy.
    busyQueries = longer ? std::max(spanQueries, 1) : BusyQueries;
    busyMillis = longer ? spanMillis : BusyMillis;
    busySince = ::GetTickCount();
    busyOperation = operation;
}

bool DpuEngine::Busy()
{
    // There is no timer: a span that ran out of time ends when somebody asks. Code that needs to
    // know should call this and not read busyQueries directly.
    if (busyQueries > 0 && ::GetTickCount() - busySince >= busyMillis) busyQueries = 0;
    return busyQueries > 0;
}

// Adds an algorithm to the list that the next compile takes. Refused with 36 once something is
// compiled, 257 for a missing or reserved name and 261 for an id already in use.
int DpuEngine::cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args,
                            uint32_t count, int* status)
{
    char detail[32];
    std::snprintf(detail, sizeof detail, "%lu 0x%08lx", static_cast<unsigned long>(first),
                  static_cast<unsigned long>(second));
    Log("cc_createAlg", detail);
    if (Refuse(status, "cc_createAlg")) return *status;
    if (state != NotCompiled) return *status = 36;
    std::string text = name ? name : "";
    if (text.empty() || text == "not_an_algorithm") return *status = 257;
    // Every virtual set arrives under the same id, the channel selector's.
    bool set = first == 0 && (second == 0x40000000u || second == 0) && text.compare(0, 9, "VIRCHNSEL") == 0;
    // Virtual sets skip the duplicate check because they share an id; for them FindAlgorithm would
    // find the previous set.
    if (!set && FindAlgorithm(second)) return *status = 261;
    Algorithm a{first, second, text, {}};
    if (args) a.inputs.assign(args, args + count);
    algorithms.push_back(a);
    return *status;
}

int DpuEngine::cc_destroyAlg(uint32_t first, uint32_t second, int* status)
{
    if (Refuse(status, "cc_destroyAlg")) return *status;
    auto it = std::find_if(algorithms.begin(), algorithms.end(), [&](const Algorithm& a) { return a.id == second; });
    if (it == algorithms.end()) return *status = 145;
    algorithms.erase(it);
    // The algorithm's parameters go with it, the special ones stay. Group queues may still hold
    // the erased ids; pcg_read passes over them.
    for (auto p = params.begin(); p != params.end();)
        p = (!IsSpecial(p->first) && (p->first & 0xFFFFFF00u) == second) ? params.erase(p) : std::next(p);
    return *status;
}

// An injected error works once. It goes into the progress error, where info_get finds it, and not
// into the status: the call succeeds and the operation fails afterwards.
bool DpuEngine::TakeInjectedError(const char* operation)
{
    if (!injectedError || injectedOperation != operation) return false;
    progressError = injectedError;
    progressPlace = injectedPlace;
    injectedError = injectedPlace = 0;
    injectedOperation.clear();
    return true;
}

// 0 compiles, 4 cancels, other numbers give 37. A compile that fails still returns a status of 0;
// the caller learns the error and the place from the progress query.
int DpuEngine::cc_compile(uint32_t first, const char* text, int* status)
{
    Log("cc_compile", std::to_string(first).c_str());
    if (Refuse(status, "cc_compile")) return *status;
    if (first == 4) {
        // Cancel: a compile still working stops and leaves nothing compiled.
        if (Busy() && state == Compiled) {
            // The state is Compiled from the moment the call returns, even while busy, so this
            // undoes a finished result. A failed compile is NotCompiled already, and a started
            // engine is Running; neither is touched by a cancel.
            busyQueries = 0;
            state = NotCompiled;
            compiledName.clear();
            Print("Compile cancelled\n");
        }
        return *status;
    }
    if (first != 0) return *status = 37;
    std::string name = text ? text : "";
    progressError = progressPlace = 0;
    // Set before the outcome is worked out, so that a failing compile is busy for a while as well.
    SetBusy("cc_compile");
    Print("Compiling " + name + "\n");
    if (TakeInjectedError("cc_compile")) {
        state = NotCompiled;
        Print("Compile failed\n");
        return *status;
    }
    if (algorithms.empty()) {
        // Nothing to compile: error 284, with no place.
        progressError = 284;
        state = NotCompiled;
        return *status;
    }
    // An algorithm whose text is "ERROR n" fails the compile with n at its place.
    for (const Algorithm& a : algorithms) {
        if (a.text.compare(0, 6, "ERROR ") == 0) {
            // The number starts after the six characters of "ERROR ": "ERROR 300" gives 300. The
            // first such algorithm ends the compile.
            progressError = static_cast<uint32_t>(std::strtoul(a.text.c_str() + 6, nullptr, 10));
            progressPlace = a.id;
            state = NotCompiled;
            Print("Compile failed\n");
            return *status;
        }
    }
    state = Compiled;
    compiledName = name;
    char line[64];
    std::snprintf(line, sizeof line, "Compiled %u devices\n", static_cast<unsigned>(algorithms.size()));
    Print(line);
    return *status;
}

// Clears the algorithms and values but keeps the groups with their members, so a group works again
// when the same ids are created anew. Pending changes are dropped, since their parameters are
// gone.
int DpuEngine::cc_decompile(uint32_t first, int* status)
{
    if (Refuse(status, "cc_decompile")) return *status;
    algorithms.clear();
    ResetParameters();
    for (auto& g : groups) g.second.changed.clear();
    state = NotCompiled;
    compiledName.clear();
    progressError = progressPlace = 0;
    // Clearing the engine restarts the processing: a failure injected for the
    // running configuration ends here.
    hardwareFailure = false;
    // An injected error has to be taken after the progress error was set to 0 above, or it would
    // be wiped at once.
    SetBusy("cc_decompile");
    TakeInjectedError("cc_decompile");
    return *status;
}

// Needs a compiled engine, else 36. Starting one that already runs is accepted and makes it busy
// again.
int DpuEngine::cc_start(uint32_t first, int* status)
{
    if (Refuse(status, "cc_start")) return *status;
    if (state == NotCompiled) return *status = 36;
    state = Running;
    SetBusy("cc_start");
    Print("Sound engine running\n");
    return *status;
}

// Collects the status bits from the engine, the processor and the hardware tests. It is more than
// a read: it can end a busy span and finish a hardware test whose time is over.
QVdpuStatus DpuEngine::Flags()
{
    QVdpuStatus s;
    s.SetFlag(0, !algorithms.empty());
    s.SetFlag(1, state != NotCompiled);
    // A hardware failure hides the running flag but leaves the state alone, so the flag returns
    // when the failure is cleared.
    s.SetFlag(DpuFlagCompiledRunning, state == Running && !hardwareFailure);
    s.SetFlag(DpuFlagMuted, params[AllMuteId].value > 0);
    s.SetFlag(DpuFlagHardwareFailure, hardwareFailure);
    s.SetFlag(DpuFlagProcessor, statusBit4);
    s.SetFlag(DpuFlagLocked, lockOwner >= 0);
    // Depends on who asks: the owner of the lock sees it as locked, others see it as locked
    // elsewhere too.
    s.SetFlag(DpuFlagLockedElsewhere, lockOwner >= 0 && lockOwner != caller);
    s.SetFlag(DpuFlagBusy, Busy());
    s.SetFlag(DpuFlagProcessorConnected, sova.Connected());
    s.SetFlag(DpuFlagPresetBusy, sova.PresetBusy());
    std::string ended;
    s.SetFlag(DpuFlagTestRunning, diag.Running(ended));
    // A test that ended during this query may have left text, and this is where it reaches the
    // terminals.
    if (!ended.empty()) Print(ended);
    return s;
}

// Answers by bits: 1 progress, 2 configuration, 4 test names, 8 status lines, 256 take the lock,
// 512 release it. The parts write into the same structure in this order, so for word1 a later part
// replaces an earlier one.
int DpuEngine::info_get(uint32_t flags, QVdpuInfo* info, int* status)
{
    Log("info_get", std::to_string(flags).c_str());
    if (Refuse(status, "info_get")) return *status;
    if (flags & 256) {
        // Asking for a lock that another holds is no error: the owner stays, and the caller finds
        // out from the locked-elsewhere flag.
        if (lockOwner < 0) lockOwner = caller;
    }
    if (flags & 512) lockOwner = -1;
    // The lock bits have done their work by now, so a caller may pass no structure when it just
    // wants to lock or unlock.
    if (!info) return *status;
    QVdpuStatus s = Flags();
    std::memcpy(info->flags, s.bytes, 3);
    // The plain query carries the error of the operation that ran last: a
    // preset operation's outcome, or else the compile control's.
    if (!(flags & 3)) info->word1 = sova.PresetPending() ? sova.PresetOutcome() : progressError;
    if (flags & 2) {
        info->word1 = static_cast<uint32_t>(algorithms.size());
        info->word2 = sampleRate;
        static const char* const states[] = {"Not compiled", "Compiled", "Running"};
        // Text 0 is the name and is left out when nothing is compiled; text 1 is the state.
        if (state != NotCompiled) info->Add(0, compiledName.c_str());
        info->Add(1, states[state]);
    }
    if (flags & 1) {
        bool busy = Busy();
        // With bits 1 and 2 both set, the error and its place replace the algorithm count and
        // sample rate written above. The texts do not clash, as this part uses 2 and 3.
        info->word1 = progressError;
        info->word2 = progressPlace;
        // The lowest bit of the last byte says busy; the other bits are kept.
        info->last = static_cast<uint8_t>(busy ? (info->last | 1) : (info->last & ~1));
        char line[64];
        if (busy) std::snprintf(line, sizeof line, "Sound engine working...");
        else if (progressError) std::snprintf(line, sizeof line, "Sound engine error %lu", static_cast<unsigned long>(progressError));
        else std::snprintf(line, sizeof line, "%u devices", static_cast<unsigned>(algorithms.size()));
        info->Add(2, line);
        if (busy) info->Add(3, ("Operation: " + busyOperation).c_str());
        // Counted down after the answer was built, so with BusyQueries at 2 two progress queries
        // say busy and the third shows the result, if the time has not ended it before. Queries
        // without bit 1 do not use up the span.
        if (busyQueries > 0) --busyQueries;
    }
    // In test mode the state carries the hardware tests: the last outcome and
    // the running test in the last byte.
    if (diag.TestMode() && !(flags & 2)) {
        // Replaces the progress error, so in test mode a query without bit 2 shows test outcomes
        // in word1. Bit 2 keeps its algorithm count.
        info->word1 = diag.Outcome();
        if (s.Flag(DpuFlagTestRunning)) info->last = static_cast<uint8_t>(info->last | 1);
    }
    // The text number is the test's number, from 1; tests without a name are left out.
    if (flags & 4)
        for (uint8_t n = 1; n <= DpuDiagSim::Tests; ++n)
            if (!diag.Name(n).empty()) info->Add(n, diag.Name(n).c_str());
    if (flags & 8)
        for (uint8_t n = 0; n < 2; ++n)
            if (!diag.Line(n).empty()) info->Add(n, diag.Line(n).c_str());
    return *status;
}

// The same flags as info_get, without touching the lock or using up a busy query. A refused call
// returns a status as first constructed.
QVdpuStatus DpuEngine::info_getStatus(int* status)
{
    if (Refuse(status, "info_getStatus")) return QVdpuStatus();
    return Flags();
}

int DpuEngine::dgs_runTest(uint32_t bits, uint32_t argument, int* status)
{
    if (Refuse(status, "dgs_runTest")) return *status;
    // The test's text is collected here and printed afterwards, as the diagnostics have no access
    // to the terminals. A view that is compiled but not started already counts as a configuration
    // that runs.
    std::string printed;
    *status = diag.Run(bits, argument, state != NotCompiled, hardwareFailure, printed);
    if (!printed.empty()) Print(printed);
    return *status;
}

// ---------------------------------------------------------------------------
// Presets: text files beside the compiled view, named after it with a dot,
// two digits and "p" (a whole preset) or "s" (a sub-preset).

std::string DpuEngine::PresetPath(uint32_t number, bool whole) const
{
    // An empty path means there can be no such file: nothing is compiled, or the number has more
    // than two digits. Callers turn it into their own error.
    if (compiledName.empty() || number > 99) return std::string();
    std::string base = compiledName;
    size_t slash = base.find_last_of("\\/:");
    size_t dot = base.find_last_of('.');
    // A dot counts as an extension when it comes after the last separator. "C:\a.b\desk.x" with
    // number 7 gives "C:\a.b\desk.07p" for a whole preset; in "C:\a.b\desk" the dot belongs to the
    // folder and stays.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%02u%c", static_cast<unsigned>(number), whole ? 'p' : 's');
    return base + ext;
}

// Writes one line per parameter in the form that LoadPreset reads. 517 means the file could not be
// opened, 518 that writing it failed.
int DpuEngine::SavePreset(uint32_t number, bool whole)
{
    std::string path = PresetPath(number, whole);
    if (path.empty()) return 517;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 517;
    bool ok = true;
    for (const auto& p : params) {
        if (IsSpecial(p.first)) continue;
        // The write stands before "&& ok", so the remaining lines are still written after one has
        // failed, while the failure is remembered.
        ok = std::fprintf(f, "0x%08lx %d %s\n", static_cast<unsigned long>(p.first), p.second.value,
                          p.second.text.c_str()) > 0 && ok;
    }
    // Closing flushes the buffer, and a full disk may show up no earlier than here; the file is
    // also closed when ok is false already.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 518;
}

// Stores line by line, so values read before a bad line stay in force. 513 means no file, 514 a
// line that cannot be read, which ends the load, and 519 an unknown id, which is skipped.
int DpuEngine::LoadPreset(uint32_t number, bool whole)
{
    std::string path = PresetPath(number, whole);
    if (path.empty()) return 513;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 513;
    int result = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '\n' || line[0] == '\r' || line[0] == 0) continue;
        char* end = nullptr;
        unsigned long id = std::strtoul(line, &end, 16);
        // A line is a hexadecimal id, a blank, a decimal value, and optionally a blank and a text:
        // "0x00010201 -5 Low" stores -5 with "Low" under 0x00010201.
        if (end == line || *end != ' ') { result = 514; break; }
        char* vend = nullptr;
        long v = std::strtol(end + 1, &vend, 10);
        if (vend == end + 1 || v < -32768 || v > 32767) { result = 514; break; }
        // Just one blank is taken off, so the text keeps its own, inner or leading.
        std::string text = *vend == ' ' ? vend + 1 : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The rest of the file is still loaded. A bad line further on replaces 519 with 514.
        if (!Known(static_cast<uint32_t>(id))) { result = 519; continue; }
        Store(static_cast<uint32_t>(id), static_cast<int16_t>(v), text);
    }
    std::fclose(f);
    // Reached after a failed read too; a missing file returned earlier without making the engine
    // busy.
    SetBusy("pst_load");
    return result;
}

int DpuEngine::pst_save(uint32_t preset, int* status)
{
    if (Refuse(status, "pst_save")) return *status;
    // The low byte is the number. Values from 100 to 255 pass the mask but have no path, so saving
    // gives 517, and loading in pst_load 513.
    return *status = SavePreset(preset & 0xFF, true);
}

int DpuEngine::pst_load(uint32_t preset, int* status)
{
    if (Refuse(status, "pst_load")) return *status;
    return *status = LoadPreset(preset & 0xFF, true);
}

// 1 saves, 2 loads, both with two words: the number, and nonzero for a whole preset. 4 checks the
// files; other commands give 43.
int DpuEngine::DevicePresets(uint32_t command, uint32_t inLength, const void* in)
{
    switch (command) {
    case 1:
    case 2: {
        if (inLength < 8) return 46;
        // The load has to come before StartPresetWait: its SetBusy ends the outcome of the earlier
        // preset operation and would end this one's as well.
        int s = command == 1 ? SavePreset(Word(in, inLength, 0), Word(in, inLength, 1) != 0)
                             : LoadPreset(Word(in, inLength, 0), Word(in, inLength, 1) != 0);
        // The operation runs on for a while; its outcome is left for the
        // information query.
        sova.StartPresetWait(s);
        return s;
    }
    case 4: {
        // Rebuild from the files: each one there must read.
        for (uint32_t n = 0; n <= 99; ++n) {
            for (int whole = 0; whole < 2; ++whole) {
                std::string path = PresetPath(n, whole != 0);
                if (path.empty()) return 513;
                // Most numbers have no file, and that is no error. One that exists but cannot be
                // opened stops the check with 517.
                if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
                FILE* f = std::fopen(path.c_str(), "rb");
                if (!f) return 517;
                std::fclose(f);
            }
        }
        return 0;
    }
    default:
        return 43;
    }
}

int DpuEngine::DeviceEngine(uint32_t command, uint32_t inLength, const void* in)
{
    if (command == 1) {
        // Kept apart from the compiled name; Content prefers it when it is not empty.
        configurationName = BlockText(in, inLength);
        return 0;
    }
    // Checked before the length, so an unknown command gives 43 even with an empty block.
    if (command < 2 || command > 5) return 43;
    if (inLength < 4) return 46;
    uint32_t v = Word(in, inLength, 0);
    switch (command) {
    case 2:
        // The user may have confirmed an unusual rate.
        if (v == 0) return 212;
        // Any rate other than 0 is taken as it comes.
        sampleRate = v;
        break;
    case 3: delayCompensation = v; break;
    case 4: externalSync = v; break;
    case 5: multiDropAddress = v; break;
    }
    return 0;
}

// Sends a device command to its handler and returns the status directly. An unknown device gives
// 42.
int DpuEngine::devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                      void* out, uint32_t* returned)
{
    if (returned) *returned = 0;
    // A missing block becomes an empty one, so the handlers' length checks keep Word from reading
    // through a null pointer.
    if (!in) inLength = 0;
    // Test commands skip the failure check, the call log and the processor's record; they are
    // counted, though. Without test control this device gets no special treatment.
    if (device == DpuTestDevice && testControl) {
        ++calls["devctl"];
        return DeviceTest(command, inLength, in, outLength, out, returned);
    }
    char detail[48];
    std::snprintf(detail, sizeof detail, "%lu %lu %lu", static_cast<unsigned long>(device),
                  static_cast<unsigned long>(command), static_cast<unsigned long>(inLength >= 4 ? Word(in, inLength, 0) : 0));
    Log("devctl", detail);
    int status = 0;
    if (!Refuse(&status, "devctl")) {
        switch (device) {
        case DpuDeviceProcessor:
        case DpuDeviceSoundProcessor:
            // Content reads the preset files anew for each processor command, so a file changed on
            // disk shows at the next one.
            status = sova.Devctl(device, command, inLength, in, outLength, out, returned, Content());
            break;
        case DpuDevicePresets: status = DevicePresets(command, inLength, in); break;
        case DpuDeviceEngine: status = DeviceEngine(command, inLength, in); break;
        default: status = 42; break;
        }
    }
    // Refused commands are recorded as well, with the status they were given.
    sova.Record(device, command, inLength, in, outLength, status, out, returned ? *returned : 0);
    return status;
}

namespace {
// The FNV-1a step: exclusive-or first, then multiply, modulo 2^32. The hash goes in and comes out,
// so data may be fed in pieces with the same result as in one block.
uint32_t Fnv(uint32_t h, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}
// Feeds a word low byte first, so the hash does not depend on the machine's byte order.
uint32_t FnvWord(uint32_t h, uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Fnv(h, b, 4);
}
} // namespace

// What a processor would install: identities from the compiled algorithms and
// from the preset files, so the same view compiled again gives the same ones.
DpuSovaContent DpuEngine::Content() const
{
    // Hashes in list order, so the same algorithms created in another order give another identity.
    // Only files and members are read; nothing in the engine changes.
    DpuSovaContent c;
    c.compiled = state != NotCompiled;
    c.name = configurationName.empty() ? compiledName : configurationName;
    uint32_t h = 2166136261u, size = 0;
    for (const Algorithm& a : algorithms) {
        h = FnvWord(FnvWord(h, a.first), a.id);
        // The terminator is hashed too, which marks where the text ends and the inputs begin.
        h = Fnv(h, a.text.c_str(), a.text.size() + 1);
        for (const QVdpuAlgInput& in : a.inputs) h = FnvWord(FnvWord(FnvWord(h, in.source), in.output), in.kind);
        // A nominal size: an algorithm "EQ" with two inputs counts 16 + 2 + 24 = 42.
        size += 16 + static_cast<uint32_t>(a.text.size() + 12 * a.inputs.size());
    }
    // 0 stands for nothing compiled, while the size still counts the algorithms waiting for a
    // compile.
    c.codeId = c.compiled ? h : 0;
    c.codeSize = size;
    uint32_t p = 2166136261u, psize = 0;
    for (uint32_t n = 0; c.compiled && n <= 99; ++n)
        for (int whole = 0; whole < 2; ++whole) {
            std::string path = PresetPath(n, whole != 0);
            FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
            if (!f) continue;
            // Number and kind go in before the contents: sub-preset 3 feeds 6, whole preset 3
            // feeds 7. The same contents under another number thus give another identity.
            p = FnvWord(p, n * 2 + static_cast<uint32_t>(whole));
            char buffer[1024];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
                p = Fnv(p, buffer, got);
                psize += static_cast<uint32_t>(got);
            }
            std::fclose(f);
        }
    c.presetId = p;
    // With no preset files the size is 0 and the identity is the hash's start value, not 0.
    c.presetSize = psize;
    return c;
}

// ---------------------------------------------------------------------------
// Terminal

uint32_t DpuEngine::tio_logon(int* status)
{
    if (Refuse(status, "tio_logon")) return 0;
    // A caller that logs on again is a link that died and came back without
    // logging off: its older terminals have no reader left, and would each
    // keep a copy of every print.
    for (auto it = terminals.begin(); it != terminals.end();)
        it = it->second.owner == caller ? terminals.erase(it) : std::next(it);
    while (nextTerminal == 0 || terminals.count(nextTerminal)) ++nextTerminal;
    // The loop above passes over 0, the answer of a refused logon, and over handles still in use.
    uint32_t h = nextTerminal++;
    terminals[h] = Terminal{caller, std::string()};
    return h;
}

int DpuEngine::tio_logoff(uint32_t handle, int* status)
{
    if (Refuse(status, "tio_logoff")) return *status;
    // 37 stands for an unknown handle here and in tio_read.
    if (!terminals.erase(handle)) *status = 37;
    return *status;
}

// Typed characters are the engine's input; it echoes them.
void DpuEngine::Input(const std::string& text)
{
    // Kept for the test device's input query. The echo goes through Print, so all terminals see
    // it, not just the one that typed.
    input += text;
    if (input.size() > TerminalKeep) input.erase(0, input.size() - TerminalKeep);
    Print(text);
}

// Returns the length even when refused, so *status has to be checked. The handle plays no part:
// there is one input for the whole engine.
uint32_t DpuEngine::tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status)
{
    if (Refuse(status, "tio_write")) return length;
    if (!buffer) length = 0;
    Input(std::string(static_cast<const char*>(buffer), length));
    return length;
}

// Takes text out of the terminal's own output. A short buffer gets the oldest part and the rest
// waits; without a buffer nothing is removed and 0 is returned.
uint32_t DpuEngine::tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status)
{
    if (Refuse(status, "tio_read")) return 0;
    auto it = terminals.find(handle);
    if (it == terminals.end()) { *status = 37; return 0; }
    std::string& out = it->second.output;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(out.size(), buffer ? capacity : 0));
    if (n) {
        std::memcpy(buffer, out.data(), n);
        out.erase(0, n);
    }
    return n;
}

// Returns the number of characters taken: 1, or 0 when refused.
uint32_t DpuEngine::tio_putchar(uint32_t handle, uint8_t c, int* status)
{
    if (Refuse(status, "tio_putchar")) return 0;
    Input(std::string(1, static_cast<char>(c)));
    return 1;
}

// Prints as the engine does: the text reaches the terminals and the hook but does not count as
// typed input. Null prints an empty text.
uint32_t DpuEngine::tio_putoutstr(const char* text, int* status)
{
    if (Refuse(status, "tio_putoutstr")) return 0;
    std::string t = text ? text : "";
    Print(t);
    return static_cast<uint32_t>(t.size());
}
