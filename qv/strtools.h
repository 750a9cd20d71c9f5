// Small tools of the support library: path parts and file names, an open
// file handle, a growable text stream, word splitting, short strings of the
// binary object stream, formatting into owned buffers, the fields of packed
// ids and little-endian words.
#pragma once
#include "platform/rwstring.h"
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

class RWvostream;
class RWvistream;
class RWTime;

// A path split by the platform's rules: "C:", "\VIEWS\", "PLAN", ".QVW".
// The full path is always the merge of the four parts.
class FilePath {
public:
    explicit FilePath(const char* path);
    void Merge();
    void SetDrive(const char* text);
    void SetDir(const char* text);
    void SetName(const char* text);
    void SetExt(const char* text);
    operator const char*() const { return path; }

    char path[260];
    char drive[3];
    char dir[256];
    char name[256];
    char ext[256];
};

// The platform's join of path parts: a drive gets its colon, a directory its
// closing backslash and an extension its dot. Not cut to any length.
RWCString JoinPathParts(const char* drive, const char* dir, const char* name, const char* ext);

// True when the file or folder exists (an existence test, not an open).
bool FileExists(const char* path);
// The full path of a name (relative to the current folder), in its long form
// where the file exists.
RWCString FullFileName(const char* fileName);
// True when both names lead to the same file: the full paths compared with
// case ignored, in their long forms, and for files that exist their identity
// on the volume.
bool IsSameFile(const char* a, const char* b);

// A file opened with the runtime's low-level open, closed with the object.
class FileHandle {
public:
    FileHandle(const char* path, int flags, int mode = 0);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsOpen() const { return fd >= 0; }
    int Descriptor() const { return fd; }
    int Error() const { return error; }
    RWCString ErrorText() const;
    // Last write as the platform keeps it (two-second steps), local time;
    // time 0 when the file is not open.
    RWTime ModifiedTime() const;
private:
    int fd;
    int error;
};

// A text stream over a growable buffer; str() ends and freezes the text,
// which stays owned by the stream.
class QVdynaStream : public std::ostringstream {
public:
    QVdynaStream() {}
    ~QVdynaStream() override;
    const char* str();
private:
    char* frozen = nullptr;
};

// The words of a text: runs of delimiters separate them, double quotes
// group a word (an empty quoted word adds nothing).
class QVTokenizer {
public:
    QVTokenizer(const char* text, const char* delimiters);
    size_t entries() const { return words.size(); }
    bool isEmpty() const { return words.empty(); }
    const RWCString& operator[](size_t i) const { return words[i]; }
    const RWCString& operator()(size_t i) const { return words[i]; }
    const std::vector<RWCString>& Words() const { return words; }
private:
    std::vector<RWCString> words;
};

// The same split as a list.
std::vector<RWCString> SplitWords(const char* text, const char* delimiters);

// Short strings: signed 16-bit length, then the characters.
constexpr size_t ShortStringMax = 32767;
inline bool FitsShortString(const RWCString& text) { return text.length() <= ShortStringMax; }
// Thrown by PutShortString for a text that does not fit, before anything is
// written: a cut length would make a reader take the rest of the text for
// whatever follows it. The object stream reports it as its internal error.
class ShortStringTooLong : public std::length_error {
public:
    ShortStringTooLong() : std::length_error("short string longer than 32767 characters") {}
};
RWvostream& PutShortString(RWvostream& s, const RWCString& text);
// A negative length fails the stream and reads nothing more; a length beyond
// the data fails it at the end of the data.
RWvistream& GetShortString(RWvistream& s, RWCString& text);
// Keeps at most size - 1 characters, zero-terminated; the rest is read and
// dropped and the stream then fails.
RWvistream& GetShortStringInto(RWvistream& s, char* buffer, size_t size);

// A buffer formatted printf-style; the text must be shorter than the buffer.
class QVstrf {
public:
    QVstrf(size_t size, const char* format, ...);
    QVstrf(size_t size, const char* format, va_list* args);
    const char* str() const { return buffer.get(); }
    operator const char*() const { return buffer.get(); }
private:
    void Format(size_t size, const char* format, va_list args);
    std::unique_ptr<char[]> buffer;
};

std::ostream& FormatToStream(std::ostream& os, const char* format, ...);
RWCString& AppendFormatted(RWCString& s, const char* format, ...);
unsigned HashString(const RWCString& s);

// Fields of a packed 32-bit id: 0 bits 0-7; 1 bits 8-21 when bit 30 is set,
// else bits 8-29; 2 bits 22-29; 3 bits 24-27; 4 bit 30; 5 bit 31.
unsigned long GetIdField(unsigned long value, int field);
void IncrementIdField(unsigned long& value, int field);
void DecrementIdField(unsigned long& value, int field);

struct QVIdRecord {
    unsigned long id;
    int index;
    unsigned long extra;
};
// "0x" and eight lower-case hex digits; the stream is left decimal.
std::ostream& WriteHexId(std::ostream& os, unsigned long value);
std::ostream& WriteIdRecord(std::ostream& os, const QVIdRecord& record);

// Little-endian words, as every record that leaves the process holds them.
inline uint16_t GetLE16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline void PutLE16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
