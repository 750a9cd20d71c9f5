/*
 * Writes and reads trees of persistent objects as tagged binary records, with one table of
 * creators that turns a stored shorthand back into an object. Saving starts at SaveCollectable,
 * which frames the attributes an object writes for itself; a nested object goes through
 * SaveObjectAttr back into SaveCollectable. RestoreCollectable mirrors this: it creates the object
 * and hands it each id, and the object must take exactly that value off the stream before the next
 * id is read. Creators have to be registered before anything is restored. Bad data and stream
 * failures leave as FileError, while the context carries the stream, the object count and the
 * nesting depth.
 */
#include "document/qvcolect.h"
#include "qv/qvassert.h"
#include "qv/strtools.h"
#include <istream>
#include <ostream>

namespace {
ShortHandEntry g_shortHands[ShortHandMax]; // zero before any static registration runs

enum AttrKind { KindShort, KindLong, KindDouble, KindPair, KindColor, KindText, KindLongText, KindObject,
                KindQuad, KindFlag, KindNone };

AttrKind KindOf(short id)
{
    if (id >= 1000 && id <= 10999) {
        static const AttrKind byThousand[] = {KindShort, KindLong, KindDouble, KindPair, KindColor,
                                              KindText, KindLongText, KindObject, KindQuad, KindFlag};
        // The array follows the thousands, so its order is part of the file format. Id 6012 gives
        // 6012 / 1000 - 1 = 5, which is KindText; 4004 alone departs from the encoding of its
        // thousand.
        AttrKind k = byThousand[id / 1000 - 1];
        return (id == 4004) ? KindQuad : k;
    }
    return KindNone;
}

void CheckWritten(SaveInfo* info)
{
    if (!info->stream.good()) throw FileError(FileError::WriteFailed);
}

void CheckRead(RestoreInfo* info)
{
    if (!info->stream.good()) throw FileError(FileError::ReadFailed);
}

// Each writer names the encoding it is about to produce and the precondition ties it to the id's
// range. A value written under an id of another range would make a reader that skips the id lose
// its place.
void BeginAttr(SaveInfo* info, short id, AttrKind kind)
{
    if (!info) throw FileError(FileError::Internal);
    PRECONDITION(KindOf(id) == kind);
    info->stream.put(id);
}

// Reads and drops n bytes; a short read fails the stream.
void SkipBytes(RestoreInfo* info, unsigned long n)
{
    char scratch[256];
    // The stream state ends the loop as well as the count, so a huge length on a short stream
    // stops at the first failed read. 600 bytes go as 256, 256 and 88.
    while (n && info->stream.good()) {
        size_t step = n < sizeof scratch ? n : sizeof scratch;
        info->stream.get(scratch, step);
        n -= step;
    }
}

// Counts nesting by scope, so depth falls back also when an exception leaves RestoreCollectable
// half way.
struct DepthGuard {
    explicit DepthGuard(RestoreInfo* i) : info(i) { ++info->depth; }
    ~DepthGuard() { --info->depth; }
    RestoreInfo* info;
};
} // namespace

// The failure messages for view files set these texts into the middle of a sentence, hence no
// capital and no full stop. The case numbers are the values of FileError's enum.
const char* FileError::Message(int code)
{
    switch (code) {
    case 0: return "operation successfull";
    case 1: return "operation canceled by user";
    case 2: return "file is not a valid format view file";
    case 3: return "file contains corrupt or invalid data";
    case 4: return "file read failed, possibly due to unexpected end of file";
    case 5: return "file write failed, possibly due to a full disk";
    case 6: return "file not found";
    case 7: return "file is write protected";
    case 8: return "an internal error occured";
    }
    return "unknown file error occured";
}

// The stream is borrowed here and must outlive the context.
SaveInfo::SaveInfo(RWvostream& s) : stream(s), count(0) {}
// The class declares owned before stream, so the binary stream exists by the time the reference is
// bound to it. That member order must stay.
SaveInfo::SaveInfo(std::ostream& bytes) : owned(new RWbostream(bytes)), stream(*owned), count(0) {}
SaveInfo::~SaveInfo() {}
bool SaveInfo::Progress() { return false; }

RestoreInfo::RestoreInfo(RWvistream& s) : stream(s), count(0), depth(0) {}
RestoreInfo::RestoreInfo(std::istream& bytes) : owned(new RWbistream(bytes)), stream(*owned), count(0), depth(0) {}
RestoreInfo::~RestoreInfo() {}
bool RestoreInfo::Progress() { return false; }

QVCollectable::~QVCollectable() {}
void QVCollectable::CountForProgress(long* counter)
{
    if (counter) *counter += 1;
}
void QVCollectable::SaveAttributes(SaveInfo*) {}

// A skip that runs out of data does not throw here: it leaves the stream failed, and
// RestoreCollectable notices at the next id. An id without an encoding throws at once, since
// nothing tells how many bytes to pass over.
void QVCollectable::RestoreAttribute(short id, RestoreInfo* info)
{
    if (!info) throw FileError(FileError::Internal);
    RWvistream& s = info->stream;
    switch (KindOf(id)) {
    case KindShort: SkipBytes(info, 2); break;
    case KindLong: SkipBytes(info, 4); break;
    case KindDouble: SkipBytes(info, 8); break;
    case KindPair: SkipBytes(info, 4); break;
    case KindColor: SkipBytes(info, 4); break;
    case KindQuad: SkipBytes(info, 8); break;
    case KindText: {
        short n = 0;
        s.get(n);
        // Tested on a good stream only, so that a failed read is reported as a read failure.
        // Without the test a negative length would turn into a huge unsigned count.
        if (s.good() && n < 0) throw FileError(FileError::Corrupt);
        SkipBytes(info, static_cast<unsigned long>(n));
        break;
    }
    case KindLongText: {
        // Read into a 256-byte buffer: a longer text stops the load at the
        // next state check. Nothing of it is read.
        unsigned long n = 0;
        s.get(n);
        if (n > 255) s.setstate(RWvios::failbit);
        else SkipBytes(info, n);
        break;
    }
    // No length precedes a nested object, so it has to be created and read in full just to find
    // its end. Its shorthand must therefore be registered too, and it adds to count and depth like
    // a wanted one.
    case KindObject: delete RestoreCollectable(info); break;
    case KindFlag: break;
    case KindNone: throw FileError(FileError::Corrupt);
    }
}

void SaveCollectable(QVCollectable* object, SaveInfo* info)
{
    if (!object || !info) throw FileError(FileError::Internal);
    // Asked before count goes up, so the context sees the number of objects begun before this one.
    if (info->Progress()) throw FileError(FileError::Canceled);
    CheckWritten(info);
    ++info->count;
    info->stream.put(static_cast<short>(1));
    info->stream.put(object->GetShortHand());
    try {
        object->SaveAttributes(info);
    } catch (const ShortStringTooLong&) {
        // A class that writes its text as a short string itself meets the
        // same refusal as the text attribute.
        throw FileError(FileError::Internal);
    }
    info->stream.put(static_cast<short>(0));
    // Checked here as well, so that a failure inside the last object of a
    // section is not taken for a complete write.
    CheckWritten(info);
}

QVCollectable* RestoreCollectable(RestoreInfo* info)
{
    if (!info) throw FileError(FileError::Internal);
    if (info->Progress()) throw FileError(FileError::Canceled);
    CheckRead(info);
    // depth still excludes this object: the root finds 0, the 256th level finds 255 and passes,
    // the 257th finds 256 and is refused before any of it is read.
    if (info->depth >= QVMaxObjectNesting) throw FileError(FileError::Corrupt);
    DepthGuard guard(info);
    RWvistream& s = info->stream;
    short tag = 0;
    s.get(tag);
    if (!s.good() || tag != 1) throw FileError(FileError::Corrupt);
    short shortHand = 0;
    s.get(shortHand);
    if (!s.good()) throw FileError(FileError::Corrupt);
    // Held here until the end mark is reached, so a throw from an attribute destroys the
    // half-filled object.
    std::unique_ptr<QVCollectable> object(CreateShortHand(shortHand));
    if (!object) throw FileError(FileError::Corrupt);
    ++info->count;
    for (;;) {
        short id = 0;
        s.get(id);
        // A stream that ends where an id should be is cut short, not ended.
        CheckRead(info);
        if (id == 0) break;
        object->RestoreAttribute(id, info);
    }
    return object.release();
}

// The last registration for a number wins, and a refused one still returns s. The name is kept as
// a pointer, so its text has to outlive the table.
short RegisterShortHand(short s, QVCreatorFunc creatorfunc, const char* name)
{
    PRECONDITION(creatorfunc != NULL);
    PRECONDITION(s > ShortHandNull);
    PRECONDITION(s < ShortHandMax);
    if (creatorfunc && s > ShortHandNull && s < ShortHandMax) {
        g_shortHands[s].creator = creatorfunc;
        g_shortHands[s].name = name;
    }
    return s;
}

// The number may come straight from a file, so negative and oversized ones are turned away before
// the table is indexed.
QVCollectable* CreateShortHand(short s)
{
    if (s <= ShortHandNull || s >= ShortHandMax || !g_shortHands[s].creator) return nullptr;
    return g_shortHands[s].creator();
}

// A kind registered without a name is passed over here but can still be created from a file. With
// a null callback the rows are just counted.
int EnumShortHands(ShortHandEnumFunc callback, void* data)
{
    int n = 0;
    for (short s = ShortHandNull + 1; s < ShortHandMax; ++s) {
        const ShortHandEntry& e = g_shortHands[s];
        if (!e.creator || !e.name) continue;
        ++n;
        if (callback) callback(s, e.name, data);
    }
    return n;
}

// Attribute writers

void SaveShortAttr(SaveInfo* info, short id, short value)
{
    BeginAttr(info, id, KindShort);
    info->stream.put(value);
}

void SaveLongAttr(SaveInfo* info, short id, long value)
{
    BeginAttr(info, id, KindLong);
    info->stream.put(value);
}

void SaveDoubleAttr(SaveInfo* info, short id, double value)
{
    BeginAttr(info, id, KindDouble);
    info->stream.put(value);
}

void SavePairAttr(SaveInfo* info, short id, short a, short b)
{
    BeginAttr(info, id, KindPair);
    info->stream.put(a);
    info->stream.put(b);
}

void SaveQuadAttr(SaveInfo* info, short id, short a, short b, short c, short d)
{
    BeginAttr(info, id, KindQuad);
    info->stream.put(a);
    info->stream.put(b);
    info->stream.put(c);
    info->stream.put(d);
}

void SaveColorAttr(SaveInfo* info, short id, unsigned long colour)
{
    BeginAttr(info, id, KindColor);
    info->stream.put(colour);
}

void SaveTextAttr(SaveInfo* info, short id, const RWCString& text)
{
    if (!info) throw FileError(FileError::Internal);
    // Refused before the id goes out, so nothing of the attribute is written.
    if (!FitsShortString(text)) throw FileError(FileError::Internal);
    BeginAttr(info, id, KindText);
    PutShortString(info->stream, text);
}

// The stored count ends the text, not a terminator, so zero bytes inside it survive. A text meant
// to be read back has to stay within QVMaxLongText.
void SaveLongTextAttr(SaveInfo* info, short id, const RWCString& text)
{
    BeginAttr(info, id, KindLongText);
    info->stream.put(static_cast<unsigned long>(text.length()));
    info->stream.put(text.data(), text.length());
}

void SaveObjectAttr(SaveInfo* info, short id, QVCollectable* object)
{
    // Refused before the id goes out, as an id with no object behind it would break the stream. A
    // missing child is expressed by not writing the attribute.
    if (!object) throw FileError(FileError::Internal);
    BeginAttr(info, id, KindObject);
    SaveCollectable(object, info);
}

void SaveFlagAttr(SaveInfo* info, short id) { BeginAttr(info, id, KindFlag); }

// Attribute readers

namespace {
// Has to run before CheckRead in every reader, since CheckRead uses info without testing it.
RWvistream& In(RestoreInfo* info)
{
    if (!info) throw FileError(FileError::Internal);
    return info->stream;
}
} // namespace

short RestoreShort(RestoreInfo* info)
{
    short v = 0;
    In(info).get(v);
    CheckRead(info);
    return v;
}

long RestoreLong(RestoreInfo* info)
{
    long v = 0;
    In(info).get(v);
    CheckRead(info);
    return v;
}

double RestoreDouble(RestoreInfo* info)
{
    double v = 0;
    In(info).get(v);
    CheckRead(info);
    return v;
}

void RestorePair(RestoreInfo* info, short& a, short& b)
{
    // Locals take the values first, so a read cut short leaves the caller's a and b untouched.
    // RestoreQuad does the same with its array.
    short x = 0, y = 0;
    In(info).get(x).get(y);
    CheckRead(info);
    a = x;
    b = y;
}

void RestoreQuad(RestoreInfo* info, short& a, short& b, short& c, short& d)
{
    short v[4] = {};
    RWvistream& s = In(info);
    for (short& x : v) s.get(x);
    CheckRead(info);
    a = v[0];
    b = v[1];
    c = v[2];
    d = v[3];
}

unsigned long RestoreColor(RestoreInfo* info)
{
    unsigned long v = 0;
    In(info).get(v);
    CheckRead(info);
    return v;
}

namespace {
// Reads n bytes in steps, so a length beyond the data allocates no more than
// the data that is there.
RWCString ReadBytes(RestoreInfo* info, unsigned long n)
{
    RWCString text;
    char chunk[4096];
    while (n) {
        size_t step = n < sizeof chunk ? n : sizeof chunk;
        info->stream.get(chunk, step);
        // Checked before the append, so stale bytes in chunk never enter the text. A text of 10000
        // bytes comes as 4096, 4096 and 1808.
        CheckRead(info);
        text.append(chunk, step);
        n -= step;
    }
    return text;
}
} // namespace

RWCString RestoreText(RestoreInfo* info)
{
    short n = 0;
    In(info).get(n);
    CheckRead(info);
    if (n < 0) throw FileError(FileError::Corrupt);
    return ReadBytes(info, static_cast<unsigned long>(n));
}

RWCString RestoreLongText(RestoreInfo* info)
{
    unsigned long n = 0;
    In(info).get(n);
    CheckRead(info);
    // A length of exactly 1048576 still passes.
    if (n > QVMaxLongText) throw FileError(FileError::Corrupt);
    return ReadBytes(info, n);
}
