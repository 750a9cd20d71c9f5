// The object stream: every persistent thing of a view document is written as
// its class's shorthand id and a run of tagged attributes, whose id range
// fixes the encoding of the value, so readers step over ids they don't know.
//
//   object:     i16 1, i16 shorthand, attributes, i16 0
//   attribute:  i16 id (never 0), then the value by the id's range:
//     1000-1999 i16 | 2000-2999 i32 | 3000-3999 double | 4000-4999 two i16
//     (4004: four) | 5000-5999 u32 colour | 6000-6999 i16 length + bytes |
//     7000-7999 u32 length + bytes | 8000-8999 one nested object |
//     9000-9999 four i16 | 10000-10999 nothing
// All little-endian; no header, version or padding.
#pragma once
#include "platform/rwcollect.h"
#include "platform/rwstream.h"
#include <iosfwd>
#include <memory>

// The exception of the object stream and of view-file input and output.
class FileError {
public:
    enum {
        Success = 0,
        Canceled = 1,
        BadFormat = 2,
        Corrupt = 3,
        ReadFailed = 4,
        WriteFailed = 5,
        NotFound = 6,
        WriteProtected = 7,
        Internal = 8,
    };
    explicit FileError(int c) : code(c) {}
    const char* Message() const { return Message(code); }
    static const char* Message(int code);
    int code;
};

// Write context: one section's stream and the objects written so far.
class SaveInfo {
public:
    explicit SaveInfo(RWvostream& stream);
    // Over a byte stream; the binary stream is owned by the context.
    explicit SaveInfo(std::ostream& bytes);
    virtual ~SaveInfo();
    SaveInfo(const SaveInfo&) = delete;
    SaveInfo& operator=(const SaveInfo&) = delete;
    // Asked before each object; true cancels. The plain context never does.
    virtual bool Progress();

private:
    std::unique_ptr<RWvostream> owned;
public:
    RWvostream& stream;
    long count; // objects written so far, nested ones included
};

// Read context: the same over an input stream.
class RestoreInfo {
public:
    explicit RestoreInfo(RWvistream& stream);
    explicit RestoreInfo(std::istream& bytes);
    virtual ~RestoreInfo();
    RestoreInfo(const RestoreInfo&) = delete;
    RestoreInfo& operator=(const RestoreInfo&) = delete;
    virtual bool Progress();

private:
    std::unique_ptr<RWvistream> owned;
public:
    RWvistream& stream;
    long count; // objects read so far, nested ones included
    int depth;  // objects being read, one inside the other
};

// Deeper nesting than this is taken as corrupt data: it cannot come from a
// real view, and following it would exhaust the stack.
constexpr int QVMaxObjectNesting = 256;

// The persistent base of views and view objects.
class QVCollectable : public RWCollectable {
public:
    ~QVCollectable() override;
    // Adds the number of objects that writing this one writes (default 1).
    virtual void CountForProgress(long* counter);
    virtual short GetShortHand() const = 0;
    // Writes the object's attributes (default none).
    virtual void SaveAttributes(SaveInfo* info);
    // Reads the value of an attribute whose id was just read. Each class
    // handles its own ids and passes the rest to its base; this one steps
    // over any id of the ranges above and refuses others (FileError 3).
    virtual void RestoreAttribute(short id, RestoreInfo* info);
};

// One object: tag, shorthand, attributes, end mark. Throws FileError; a
// short string that does not fit its length, however written, is FileError 8.
void SaveCollectable(QVCollectable* object, SaveInfo* info);
// One object, newly created and filled; the caller owns it. Throws FileError,
// after destroying whatever it had built.
QVCollectable* RestoreCollectable(RestoreInfo* info);

// The class registry, indexed by shorthand.
typedef QVCollectable* (*QVCreatorFunc)();
struct ShortHandEntry {
    QVCreatorFunc creator;
    const char* name; // palette name of kinds a user may place, or none
};
enum { ShortHandNull = 0, ShortHandMax = 100 };

short RegisterShortHand(short s, QVCreatorFunc creatorfunc, const char* name);
QVCollectable* CreateShortHand(short s);
typedef void (*ShortHandEnumFunc)(short s, const char* name, void* data);
// Visits the rows with a creator and a name in ascending order; answers
// their number.
int EnumShortHands(ShortHandEnumFunc callback, void* data);

// Attribute writers: the id, then its value in the form of the id's range.
void SaveShortAttr(SaveInfo* info, short id, short value);           // 1000s
void SaveLongAttr(SaveInfo* info, short id, long value);             // 2000s
void SaveDoubleAttr(SaveInfo* info, short id, double value);         // 3000s
void SavePairAttr(SaveInfo* info, short id, short a, short b);       // 4000s but 4004
void SaveQuadAttr(SaveInfo* info, short id, short a, short b, short c, short d); // 4004, 9000s
void SaveColorAttr(SaveInfo* info, short id, unsigned long colour);  // 5000s
// A text that does not fit its 16-bit length is refused (FileError 8).
void SaveTextAttr(SaveInfo* info, short id, const RWCString& text);  // 6000s
void SaveLongTextAttr(SaveInfo* info, short id, const RWCString& text); // 7000s
void SaveObjectAttr(SaveInfo* info, short id, QVCollectable* object);   // 8000s
void SaveFlagAttr(SaveInfo* info, short id);                          // 10000s

// Attribute readers, called from RestoreAttribute after the id. A value cut
// short by the end of the data throws FileError 4; a negative or oversized
// length FileError 3.
short RestoreShort(RestoreInfo* info);
long RestoreLong(RestoreInfo* info);
double RestoreDouble(RestoreInfo* info);
void RestorePair(RestoreInfo* info, short& a, short& b);
void RestoreQuad(RestoreInfo* info, short& a, short& b, short& c, short& d);
unsigned long RestoreColor(RestoreInfo* info);
RWCString RestoreText(RestoreInfo* info);
constexpr unsigned long QVMaxLongText = 1ul << 20;
RWCString RestoreLongText(RestoreInfo* info);
