/*
 * Turns an algorithm's text template into the text for the sound engine and keeps the object's
 * algorithm id in step with the registration table. Expansion works on a copy, putting caption
 * words and node counts in place of %-tokens, so the stored template stays as typed. The node
 * lists are used in a fixed order throughout: 0 audio inputs, 1 control inputs, 2 audio outputs, 3
 * control outputs. Table entries are keyed by the id, so an id may change only while the object is
 * unregistered or together with its entry. Signal tracing enters at an output and leaves through
 * an input, as it runs backwards.
 */
#include "document/objalg.h"
#include "document/editsvc.h"
#include "platform/rwregexp.h"
#include "qv/qvassert.h"
#include <cstdio>

namespace {
// GetProperties() and SetProperties() must use the same ids, or an edited value would not come
// back to the member it was shown for.
enum { IdAlgorithmText = 109, IdAlgorithmId = 104 };

// The caption with each run of line breaks, and the blanks around it, made
// one blank.
RWCString TitleText(const RWCString& caption)
{
    static const RWCRegexp breaks(" *[\r\n]+ *");
    RWCString t = caption;
    size_t len = 0;
    for (size_t at = 0; (at = breaks.index(t, &len, at)) != RW_NPOS;) {
        t.replace(at, len, " ");
        // Steps past the blank just put in, so the next search starts behind it.
        at += 1;
    }
    return t;
}

// Words count from 1 and are split at blanks, tabs and newlines. With fewer than n words the
// result is empty: word 2 of "Low Pass" is "Pass", word 3 is "".
RWCString Word(const RWCString& text, int n)
{
    const std::string& s = text.str();
    int count = 0;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        if (i >= s.size()) break;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n') ++i;
        if (++count == n) return RWCString(s.substr(start, i - start));
    }
    return RWCString();
}

RWCString Decimal(long n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld", n);
    return RWCString(buf);
}

// A character absent from both texts stands in for the percent signs of an
// inserted title, so that a title is never read as tokens.
char GuardFor(const RWCString& a, const RWCString& b)
{
    // Tab, newline and carriage return are passed over because they may occur as ordinary layout.
    // A result of 0 means that no control character is free.
    for (char c = 1; c < 32; ++c) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (a.first(c) == RW_NPOS && b.first(c) == RW_NPOS) return c;
    }
    return 0;
}
} // namespace

// Each pass replaces at most one token of each kind. A replacement removes one percent sign and
// adds none, so the loop must end. For example, "%2t %i/%o" with the caption "Low Pass" and counts
// 2, 0, 1, 0 becomes "Pass 2/1".
RWCString ExpandAlgorithmText(const RWCString& source, const RWCString& caption, const long counts[NodeLists])
{
    static const RWCRegexp title("%[1-9]?[tTlL]");
    static const RWCRegexp audioIn("%[aA]?[iI]");
    static const RWCRegexp audioOut("%[aA]?[oO]");
    static const RWCRegexp controlIn("%[cC][iI]");
    static const RWCRegexp controlOut("%[cC][oO]");
    // The order here must match the case numbers of the switch below.
    const RWCRegexp* patterns[] = {&title, &audioIn, &audioOut, &controlIn, &controlOut};
    // A negative count is written as 0.
    auto count = [&](int list) { return counts[list] < 0 ? 0L : counts[list]; };

    RWCString text = source;
    const RWCString whole = TitleText(caption);
    // Without the guard, a caption such as "Mix%i" would have its own "%i" replaced by the input
    // count on a later search.
    const char guard = GuardFor(source, caption);
    while (text.first('%') != RW_NPOS) {
        bool matched = false;
        for (int kind = 0; kind < 5; ++kind) {
            size_t len = 0;
            size_t at = patterns[kind]->index(text, &len);
            if (at == RW_NPOS) continue;
            matched = true;
            RWCString with;
            switch (kind) {
            case 0: {
                // A match of three characters has a digit, as in "%2t", and takes that word alone;
                // "%t" takes the whole title.
                char digit = len == 3 ? text[at + 1] : 0;
                with = digit ? Word(whole, digit - '0') : whole;
                // Without a free character the title goes in without its
                // percent signs rather than loop.
                for (size_t i = 0; i < with.length(); ++i)
                    if (with[i] == '%') with[i] = guard ? guard : ' ';
                break;
            }
            case 1: with = Decimal(count(0)); break;
            case 2: with = Decimal(count(2)); break;
            case 3: with = Decimal(count(1)); break;
            default: with = Decimal(count(3)); break;
            }
            text.replace(at, len, with.data());
        }
        // Percent signs that begin no known token stay in the text; without this exit they would
        // keep the loop running for ever.
        if (!matched) break;
    }
    // The guard was in neither the source nor the caption, so wherever it stands now it replaced a
    // percent sign of the title.
    if (guard)
        for (size_t i = 0; i < text.length(); ++i)
            if (text[i] == guard) text[i] = '%';
    return text;
}

QVAlgorithmObject::QVAlgorithmObject() {}

QVAlgorithmObject::~QVAlgorithmObject() {}

QVCollectable* QVAlgorithmObject::Creator() { return new QVAlgorithmObject; }

void QVAlgorithmObject::ClassInit() { RegisterShortHand(52, &Creator, "Algorithm"); }

void QVAlgorithmObject::SaveAttributes(SaveInfo* info)
{
    QVParentWithNodesObject::SaveAttributes(info);
    SaveLongAttr(info, AttrAlgorithmId, static_cast<long>(algId));
    SaveTextAttr(info, AttrAlgorithmText, algorithmText);
}

void QVAlgorithmObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    switch (id) {
    case AttrAlgorithmId: {
        // A negative stored value becomes a huge unsigned one, so this single test rejects it too.
        unsigned long n = static_cast<unsigned long>(RestoreLong(info));
        // More would reach into the set and channel bits of the engine id.
        if (n > MaxAlgorithmId) throw FileError(FileError::Corrupt);
        algId = n;
        break;
    }
    case AttrAlgorithmText: algorithmText = RestoreText(info); break;
    default: QVParentWithNodesObject::RestoreAttribute(id, info);
    }
}

QVObject* QVAlgorithmObject::CopyTo(QVObject* other)
{
    QVParentWithNodesObject::CopyTo(other);
    if (QVAlgorithmObject* a = dynamic_cast<QVAlgorithmObject*>(other)) a->algorithmText = algorithmText;
    return other;
}

void QVAlgorithmObject::Register(RegisterInfo* info)
{
    QVParentWithNodesObject::Register(info);
    if (table) table->AddOwner(RegKindAlgorithm, static_cast<long>(algId), this);
}

void QVAlgorithmObject::AddToTable(QVRegTable* t)
{
    QVParentWithNodesObject::AddToTable(t);
    if (t) t->AddOwner(RegKindAlgorithm, static_cast<long>(algId), this);
}

// The entry is removed under the current id, before the base class does its own part, in the
// reverse order of Register().
void QVAlgorithmObject::Unregister()
{
    if (registered && table) table->RemoveOwner(RegKindAlgorithm, static_cast<long>(algId), this);
    QVParentWithNodesObject::Unregister();
}

// The object must be unregistered, since nothing here moves its table entry. A request of another
// kind or role, or for a different old id, goes to the base class.
void QVAlgorithmObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    PRECONDITION(!registered);
    if (!info) return;
    if (info->kind == RegKindAlgorithm && info->role == 1 && static_cast<unsigned long>(info->oldid) == algId)
        algId = static_cast<unsigned long>(info->newid);
    else
        QVParentWithNodesObject::ChangeId(info);
}

bool QVAlgorithmObject::Query(int code)
{
    switch (code) {
    case QueryIsAlgorithm: return true;
    // Searches the unexpanded text, so the word in a caption does not count.
    case QueryIsSubPreset: return algorithmText.contains("SUBPRESET", RWCString::ignoreCase);
    default: return QVParentWithNodesObject::Query(code);
    }
}

RWCString QVAlgorithmObject::ExpandedText() { return ExpandAlgorithmText(algorithmText, caption, counts); }

// With null data the return value still tells whether the code is answered.
bool QVAlgorithmObject::GetInfo(int code, void* data)
{
    switch (code) {
    case InfoAlgorithmText:
        if (data) *static_cast<RWCString*>(data) = ExpandedText();
        return true;
    case InfoAudioInputs:
        if (data) *static_cast<long*>(data) = GetCount(0);
        return true;
    case InfoControlInputs:
        if (data) *static_cast<long*>(data) = GetCount(1);
        return true;
    default: return QVParentWithNodesObject::GetInfo(code, data);
    }
}

// One step of the compile's backward trace: the start at an input of this
// algorithm, or the end at one of its outputs.
void QVAlgorithmObject::TraceSignal(TraceWireInfo* traceinfo)
{
    PRECONDITION(traceinfo != NULL);
    if (!traceinfo) return;
    TraceWireInfo& info = *traceinfo;
    PRECONDITION(info.currobject == this);
    // An output list lies two places after its input list: kind 1 pairs lists 1 and 3, any other
    // kind 0 and 2.
    const int in = info.kind == 1 ? 1 : 0, out = in + 2;
    if (info.state == statestart) {
        const long working_count = GetCount(in);
        const QVObjectList& working_list = nodes[in];
        PRECONDITION(info.destalg == this);
        PRECONDITION(info.destinput >= 0);
        PRECONDITION(info.destinput < working_count);
        PRECONDITION(static_cast<size_t>(info.destinput) < working_list.entries());
        // Where the preconditions let control continue, a bad input ends the trace as having no
        // source.
        if (info.destalg != this || info.destinput < 0 || info.destinput >= working_count ||
            static_cast<size_t>(info.destinput) >= working_list.entries()) {
            info.state = statenosource;
            return;
        }
        info.destsetid = setId;
        info.destalgid = algId;
        info.nextobject = working_list[static_cast<size_t>(info.destinput)];
        info.visited.append(this);
        info.state = stateworking;
    } else if (info.state == stateworking) {
        const QVObjectList& outputs = nodes[out];
        // The object the trace came from must be one of this algorithm's outputs; its place in the
        // list becomes the source output number, counted from 0.
        size_t index = info.lastobject ? outputs.index(info.lastobject) : RW_NPOS;
        if (index == RW_NPOS) {
            // The path ran into an input.
            info.state = statenosource;
            return;
        }
        info.sourcealg = this;
        info.sourcesetid = setId;
        info.sourcealgid = algId;
        info.sourceoutput = static_cast<int>(index);
        info.visited.append(this);
        info.state = statefound;
    }
}

const char* QVAlgorithmObject::GetTypeName() { return "Algorithm"; }

unsigned long QVAlgorithmObject::GetPropertyPages() { return QVParentWithNodesObject::GetPropertyPages() | PageAlgorithm; }

void QVAlgorithmObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::GetProperties(editor);
    TabbedEditorAddString(editor, IdAlgorithmText, algorithmText);
    TabbedEditorAddULong(editor, IdAlgorithmId, algId);
}

void QVAlgorithmObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVParentWithNodesObject::SetProperties(editor);
    // The text is taken over before the id is checked, so a rejected id does not lose the text
    // edit.
    algorithmText = TabbedEditorGetString(editor, IdAlgorithmText, algorithmText);
    unsigned long n = TabbedEditorGetULong(editor, IdAlgorithmId, algId);
    // An id out of range keeps the old one.
    if (n > MaxAlgorithmId || n == algId) return;
    // The old entry must go before algId changes, as it is found by the old id.
    if (registered && table) table->RemoveOwner(RegKindAlgorithm, static_cast<long>(algId), this);
    algId = n;
    if (registered && table) table->AddOwner(RegKindAlgorithm, static_cast<long>(algId), this);
}
