// The compile steps that build the configuration inside the engine: devices
// with their traced inputs, sub-preset groups, and the preset or values after
// the compile; and the expansion of an argument's brace expression.
#include "config/compinfo.h"
#include "config/config.h"
#include "document/object.h"
#include "document/view.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "platform/rwregexp.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/rpcdpu.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
DWORD g_deviceThrottle = 0;
DWORD g_valueThrottle = 0;

// More steps than any view has objects: a path that long is going round.
const int TraceStepLimit = 1000000;

void Raise(int status)
{
    if (status) QVTHROW(QVerror(status));
}

void CollectObject(QVObject* object, void* data)
{
    if (object) static_cast<std::vector<QVObject*>*>(data)->push_back(object);
}

void CollectId(long id, void* data) { static_cast<std::vector<long>*>(data)->push_back(id); }

// Packs an engine id: the algorithm from bit 8, the channel from bit 22, and bit 30 set when there
// is a virtual set, whose own number is not stored. Algorithm 5 on channel 2 of a set is
// 0x40800500. The algorithm number must stay below 0x4000, or it runs into the channel bits. The
// low byte stays zero.
uint32_t EngineId(unsigned long set, unsigned long channel, unsigned long algorithm)
{
    return (set ? 0x40000000u : 0u) | static_cast<uint32_t>(channel << 22) | static_cast<uint32_t>(algorithm << 8);
}

// The placeholder text stays if the object does not supply one, so the engine is given a name it
// can refuse instead of an empty string.
RWCString AlgorithmText(QVObject* object)
{
    RWCString text = "not_an_algorithm";
    object->GetInfo(InfoAlgorithmText, &text);
    return text;
}

// A missing object and an object without the information both give 0, so a caller looping up to
// the result does nothing.
long InfoNumber(QVObject* object, int code)
{
    long n = 0;
    if (!object || !object->GetInfo(code, &n)) return 0;
    return n;
}

// The first count just starts the throttle, so a short run shows no counter. After that the line
// is rewritten when the throttle allows, not for each item.
void ShowCounter(CompileInfo& reporter, DWORD& throttle, long counter, const char* format)
{
    if (counter == 1) {
        ThrottleStamp(throttle);
    } else if (ThrottleElapsed(throttle)) {
        char line[64];
        std::snprintf(line, sizeof line, format, counter);
        reporter.SetFirstLine(line);
    }
}

// A set of 32-bit ids over 64 buckets.
class IdHashSet {
public:
    enum { Buckets = 64 };
    static unsigned Hash(uint32_t x) { return static_cast<unsigned>((static_cast<int32_t>(x) >> 16) ^ static_cast<int32_t>(x)); }
    bool Contains(uint32_t id) const
    {
        const std::vector<uint32_t>& b = buckets[Hash(id) % Buckets];
        return std::find(b.begin(), b.end(), id) != b.end();
    }
    void Insert(uint32_t id)
    {
        // Refusing duplicates here keeps count equal to the number of distinct ids, which
        // CreateSubPresetGroups uses for the group sizes.
        if (Contains(id)) return;
        buckets[Hash(id) % Buckets].push_back(id);
        ++count;
    }
    size_t Entries() const { return count; }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> all;
        for (const auto& b : buckets) all.insert(all.end(), b.begin(), b.end());
        return all;
    }

private:
    std::vector<uint32_t> buckets[Buckets];
    size_t count = 0;
};

struct SubPresetGroupData {
    IdHashSet algorithmIds;
    IdHashSet controlIds;
    int total = -1;
};

struct DomainWalk {
    std::vector<QVView*> domains;
};

// Finds the view that a sub-preset object governs: its own view, or a higher one while the owner
// of the view declines to be a domain. Several sub-presets in one domain add it once.
void FindDomain(QVObject* object, void* data)
{
    if (!object || !object->Query(QueryIsSubPreset)) return;
    QVView* domain = object->GetView();
    while (domain && domain->OwnerObject() && domain->OwnerObject()->Query(QueryNoSubPresetDomain))
        domain = domain->OwnerObject()->GetView();
    if (!domain) return;
    auto& list = static_cast<DomainWalk*>(data)->domains;
    if (std::find(list.begin(), list.end(), domain) == list.end()) list.push_back(domain);
}

void CollectDomainIds(QVObject* object, void* data)
{
    if (!object) return;
    SubPresetGroupData& group = *static_cast<SubPresetGroupData*>(data);
    long control = object->GetId(RegKindControl);
    // A control id takes precedence: an object that has one is not looked at as an algorithm.
    if (control) group.controlIds.Insert(static_cast<uint32_t>(control));
    else if (object->Query(QueryIsAlgorithm))
        group.algorithmIds.Insert(static_cast<uint32_t>(object->GetId(RegKindAlgorithm)) << 8);
}

bool SendsValue(QVObject* object, void*) { return object && object->Query(QuerySendValue); }

// A decimal number of the expression, bounded so that the steps stay in range.
int64_t BoundedNumber(const RWCString& digits)
{
    int64_t n = 0;
    for (size_t i = 0; i < digits.length(); ++i) {
        char c = digits(i);
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Stopping here keeps n from overflowing however many digits follow.
        if (n > INT32_MAX) return INT32_MAX;
    }
    return n;
}

// Brings each result back into 32 bits, so that the next step, even a product of two such numbers,
// fits in 64.
int64_t Clamp32(int64_t v) { return std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)); }
} // namespace

// ---------------------------------------------------------------- arguments

void ExpandArgument(RWCString& text, int channel)
{
    static const RWCRegexp braces("{.*}");
    static const RWCRegexp reoparg("[*/%+-][0-9]+");
    PRECONDITION(reoparg.status() == RWRegexp::OK);
    size_t length = 0;
    size_t at = text.index(braces, &length);
    if (at == RW_NPOS) return;
    if (channel == 0) {
        text.remove(at, length);
        return;
    }
    // The working copy loses its blanks and is in lower case, so "{ CH * 2 }" reads the same as
    // "{ch*2}". The positions at and length still refer to the original text, which is changed at
    // the very end.
    RWCString expression;
    for (size_t i = at; i < at + length; ++i) {
        char c = text(i);
        if (c == ' ') continue;
        expression += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    int64_t value;
    size_t start;
    if ((start = expression.index("{ch")) != RW_NPOS) {
        // ch counts from 1 and ix from 0: on channel 1, "{ch}" gives 1 and "{ix}" gives 0.
        value = channel;
    } else if ((start = expression.index("{ix")) != RW_NPOS) {
        value = static_cast<int64_t>(channel) - 1;
    } else {
        // Braces that contain neither name are left in the text unchanged.
        return;
    }
    expression.remove(start, 3);
    size_t stepLength = 0;
    size_t step;
    // Takes the leftmost operator with its number, applies it and removes it, so there is no
    // precedence: "{ch+1*2}" on channel 3 gives (3 + 1) * 2 = 8. Each turn shortens the
    // expression, so the loop ends.
    while ((step = expression.index(reoparg, &stepLength)) != RW_NPOS) {
        char op = expression(step);
        int64_t n = BoundedNumber(expression(step + 1, stepLength - 1));
        expression.remove(step, stepLength);
        switch (op) {
        case '+': value += n; break;
        case '-': value -= n; break;
        case '*': value *= n; break;
        // A zero divisor gives a fixed result instead of a fault: the largest 32-bit number for
        // division, 0 for the remainder.
        case '/': value = n ? value / n : INT32_MAX; break;
        case '%': value = n ? value % n : 0; break;
        }
        value = Clamp32(value);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<int32_t>(value)));
    text.replace(at, length, number);
}

// ---------------------------------------------------------------- devices

void QVConfig::CreateDevices(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Creating devices...");
    long counter = 0;
    std::vector<QVObject*> sets;
    ForEachOwnerInTable(RegKindVirtualSet, &CollectObject, &sets);
    for (QVObject* set : sets) {
        CheckCancel(reporter);
        RWCString text = AlgorithmText(set);
        // A set has no channel of its own, so a brace expression in its text is removed.
        ExpandArgument(text, 0);
        uint32_t id = set->GetId(RegKindVirtualSet) ? 0x40000000u : 0u;
        int status = DpuCreateAlgorithm(linkA, 0, id, text.data(), nullptr, 0);
        if (status) {
            // Marked before the error is raised, so that the user can find the object in the view
            // after the compile has failed.
            set->SetErrorMark(true);
            Raise(status);
        }
    }
    std::vector<QVObject*> algorithms;
    ForEachOwnerInTable(RegKindAlgorithm, &CollectObject, &algorithms);
    for (QVObject* object : algorithms) {
        CheckCancel(reporter);
        long set = object->GetId(RegKindVirtualSet);
        if (set) {
            CreateSetAlgorithm(reporter, object);
            // A set without an owner, or without a channel count, gives 0 here, and no channel
            // copies are made.
            long channels = InfoNumber(FirstOwner(RegKindVirtualSet, set), InfoChannels);
            for (long channel = 1; channel <= channels; ++channel) {
                CheckCancel(reporter);
                ShowCounter(reporter, g_deviceThrottle, ++counter, "Creating device %li");
                CreateAlgorithm(reporter, object, static_cast<int>(channel));
            }
        } else {
            ShowCounter(reporter, g_deviceThrottle, ++counter, "Creating device %li");
            CreateAlgorithm(reporter, object, 0);
        }
    }
}

// Sends the entry for the set as a whole: bit 30 and the algorithm number with no channel, and no
// inputs. CreateAlgorithm then adds the copies for each channel with their traced inputs.
void QVConfig::CreateSetAlgorithm(CompileInfo& reporter, QVObject* object)
{
    CompileInfo* info = &reporter;
    PRECONDITION(info != NULL);
    PRECONDITION(object != NULL);
    if (!object) return;
    RWCString text = AlgorithmText(object);
    ExpandArgument(text, 0);
    uint32_t id = 0x40000000u | (static_cast<uint32_t>(object->GetId(RegKindAlgorithm)) << 8);
    int status = DpuCreateAlgorithm(reporter.link, 16, id, text.data(), nullptr, 0);
    if (status) {
        object->SetErrorMark(true);
        Raise(status);
    }
}

// Creates one algorithm for one channel, or for channel 0 outside a set. Each input is followed
// back along the wires to the output that feeds it, and the engine receives the text together with
// one record per input.
void QVConfig::CreateAlgorithm(CompileInfo& reporter, QVObject* object, int channel)
{
    CompileInfo* info = &reporter;
    PRECONDITION(info != NULL);
    PRECONDITION(object != NULL);
    if (!object) return;
    PRECONDITION(object->Query( QueryIsAlgorithm ));
    RWCString text = AlgorithmText(object);
    ExpandArgument(text, channel);
    unsigned long set = static_cast<unsigned long>(object->GetId(RegKindVirtualSet));
    unsigned long algorithm = static_cast<unsigned long>(object->GetId(RegKindAlgorithm));
    // Negative counts are treated as none, since the sum becomes the size of the record list.
    long audio = std::max(0L, InfoNumber(object, InfoAudioInputs));
    long control = std::max(0L, InfoNumber(object, InfoControlInputs));
    size_t n = static_cast<size_t>(audio + control);
    std::vector<QVdpuAlgInput> records(n, QVdpuAlgInput{0, 0, 0});
    for (size_t i = 0; i < n; ++i) {
        bool isAudio = static_cast<long>(i) < audio;
        int kind = isAudio ? 0 : 1;
        TraceWireInfo trace;
        trace.kind = kind;
        trace.flags = 0;
        trace.state = statestart;
        trace.destalg = object;
        trace.destsetid = set;
        trace.destchanid = static_cast<unsigned long>(channel);
        trace.destalgid = algorithm;
        // Records list the audio inputs first and then the control inputs, but each kind numbers
        // its inputs from 0: with two audio inputs and one control input, record 2 is control
        // input 0.
        trace.destinput = isAudio ? static_cast<int>(i) : static_cast<int>(i - audio);
        trace.lastobject = trace.nextobject = nullptr;
        trace.currobject = object;
        trace.sourcealg = nullptr;
        // The trace starts in the destination's own set and channel, and the objects along the
        // path may change these before a source is found.
        trace.sourcesetid = set;
        trace.sourcechanid = static_cast<unsigned long>(channel);
        trace.sourcealgid = 0;
        trace.sourceoutput = 0;
        int steps = 0;
        do {
            // Cleared before each step, so an object that names no successor ends the walk instead
            // of repeating the previous one.
            trace.nextobject = nullptr;
            trace.currobject->TraceSignal(&trace);
            trace.lastobject = trace.currobject;
            trace.currobject = trace.nextobject;
            if (++steps > TraceStepLimit) trace.state = stateloop;
        } while (trace.state == stateworking && trace.currobject);
        QVdpuAlgInput& record = records[i];
        if (trace.state == statenotconnected) {
            // An open input still gets a record, so the inputs after it keep their positions.
            record = QVdpuAlgInput{0, 0, static_cast<uint32_t>(kind)};
        } else if (trace.state == statefound) {
            record.source = EngineId(trace.sourcesetid, trace.sourcechanid, trace.sourcealgid);
            record.output = static_cast<uint32_t>(trace.sourceoutput);
            record.kind = static_cast<uint32_t>(kind);
            // The colours met on the way are added as high bits above the kind: a control input
            // reached over a red wire is sent as 0x8001.
            if (trace.flags & TraceRedWire) record.kind |= 0x8000;
            if (trace.flags & TraceGreenWire) record.kind |= 0x4000;
            if (trace.flags & TraceBlueWire) record.kind |= 0x2000;
        } else {
            // Reached on a loop and also when the path ends while the trace is still working. The
            // objects passed are marked, so the user sees the whole faulty path.
            for (QVObject* visited : trace.visited) visited->SetErrorMark(true);
            trace.visited.clear();
            QVTHROW(QVerror(259));
        }
        trace.visited.clear();
    }
    int status = DpuCreateAlgorithm(reporter.link, 0, EngineId(set, static_cast<unsigned long>(channel), algorithm),
                                    text.data(), records.empty() ? nullptr : records.data(),
                                    static_cast<uint32_t>(n));
    if (status) {
        object->SetErrorMark(true);
        Raise(status);
    }
}

// ---------------------------------------------------------------- sub-presets

void QVConfig::CreateSubPresetGroups(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Creating SubPreset groups...");
    DomainWalk walk;
    if (view) view->ApplyToObjectsDeep(&FindDomain, &walk);
    std::vector<SubPresetGroupData*> groups;
    struct Owned {
        std::vector<SubPresetGroupData*>& list;
        // Frees the groups still in the list if an engine call fails or the user cancels.
        ~Owned()
        {
            for (SubPresetGroupData* g : list) delete g;
        }
    } owned{groups};
    for (QVView* domain : walk.domains) {
        CheckCancel(reporter);
        SubPresetGroupData* group = new SubPresetGroupData;
        domain->ApplyToObjectsDeep(&CollectDomainIds, group);
        group->total = static_cast<int>(group->algorithmIds.Entries() + group->controlIds.Entries());
        // A domain without algorithms or controls makes no group in the engine.
        if (group->total == 0) delete group;
        else groups.push_back(group);
    }
    // An id takes four bytes, so this is how many fit in the poll buffer; at least one, so that
    // the loop below moves forward. With 1024 bytes a batch holds 256 ids, and 600 ids go as 256,
    // 256 and 88.
    const size_t batch = static_cast<size_t>(std::max(1, GetPollBufferSize(linkA) / 4));
    while (!groups.empty()) {
        auto largest = groups.begin();
        // The strict comparison leaves the earlier of two equal groups in front.
        for (auto it = groups.begin(); it != groups.end(); ++it)
            if ((*it)->total > (*largest)->total) largest = it;
        // Ownership passes from the list to this pointer, and the entry is erased at once so that
        // Owned cannot delete the group a second time.
        std::unique_ptr<SubPresetGroupData> group(*largest);
        groups.erase(largest);
        uint32_t made = 0;
        Raise(DpuCreateChangeGroup(linkA, made, 1));
        CheckCancel(reporter);
        std::vector<uint32_t> ids = group->algorithmIds.Ids();
        // A control is left out when its algorithm is already in the group: control 0x503 with the
        // low byte cleared is 0x500, the id of algorithm 5.
        for (uint32_t id : group->controlIds.Ids())
            if (!group->algorithmIds.Contains(id & ~0xFFu)) ids.push_back(id);
        for (size_t first = 0; first < ids.size(); first += batch) {
            size_t count = std::min(batch, ids.size() - first);
            Raise(DpuAddToChangeGroup(linkA, made, ids.data() + first, static_cast<int>(count)));
            CheckCancel(reporter);
        }
    }
}

// ---------------------------------------------------------------- values

void QVConfig::RestoreValues(CompileInfo& reporter)
{
    CheckCancel(reporter);
    bool setValues = ReadSettingBool("SetValuesAfterCompile", true);
    bool loadPreset = ReadSettingBool("LoadPresetAfterCompile", false);
    bool send = setValues;
    if (loadPreset) {
        try {
            LoadPreset(reporter);
        } catch (const QVerror& e) {
            // Errors outside this range are not put to the user. A Cancel during the load, error
            // 38, therefore goes straight up and ends the compile.
            if (e.code < 513 || e.code > 526) throw;
            seam::MessageBeep(MB_ICONQUESTION);
            RWCString question = "The following error was reported while attempting to load the default preset "
                                 "file for this configuration: ";
            question += GetErrorText(e.code);
            question += ". Would you like to use the current settings instead?";
            int answer = ShowMessageBox(reporter.GetHWindow(), question.data(), "Preset Load Failure",
                                        MB_YESNOCANCEL | MB_ICONQUESTION);
            // Yes turns the values step on whatever the setting says, No keeps the setting, and
            // any other answer raises the preset error again, which fails the compile.
            if (answer == IDYES) send = true;
            else if (answer != IDNO) throw;
        }
    }
    if (send) SetValues(reporter);
}

void QVConfig::LoadPreset(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Loading preset...");
    Raise(DpuLoadPreset(linkA, 0, true));
    // The load runs on in the engine after the call returns, so its failure can surface here as
    // well; RestoreValues catches both alike.
    WaitForEngine(reporter, false);
}

void QVConfig::SetValues(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Setting values...");
    long counter = 0;
    std::vector<long> ids;
    ForEachPoint(RegKindControl, &CollectId, &ids);
    for (long id : ids) {
        // The first control able to send sends the id's value.
        if (!FindReferrerIf(RegKindControl, id, &SendsValue, nullptr)) continue;
        CheckCancel(reporter);
        ShowCounter(reporter, g_valueThrottle, ++counter, "Setting value %li");
    }
}
