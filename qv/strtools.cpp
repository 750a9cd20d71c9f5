/*
 * Splits and joins paths, compares files, wraps a low-level descriptor, cuts text into words,
 * moves length-prefixed strings through a binary stream, formats text and steps the fields of
 * packed ids. These groups are largely independent. Within them, FilePath rebuilds its full path
 * through JoinPathParts after each change, IsSameFile tries the names before the identity on disk,
 * and FormatToStream and AppendFormatted share Formatted, which measures a text before QVstrf
 * renders it.
 */
#include "qv/strtools.h"
#include "qv/qvassert.h"
#include "platform/rwstream.h"
#include "platform/rwtime.h"
#include <windows.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <iomanip>
#include <ostream>

namespace {
// Cuts the text to cap - 1 characters and always terminates it. cap must be at least 1, or cap - 1
// wraps and the limit is lost.
void CopyPart(char* dst, size_t cap, const char* src, size_t n)
{
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}
void CopyPart(char* dst, size_t cap, const char* src) { CopyPart(dst, cap, src ? src : "", src ? std::strlen(src) : 0); }
} // namespace

// FilePath

FilePath::FilePath(const char* text)
{
    drive[0] = dir[0] = name[0] = ext[0] = path[0] = '\0';
    const char* p = text ? text : "";
    if (p[0] && p[1] == ':') {
        CopyPart(drive, sizeof drive, p, 2);
        p += 2;
    }
    const char* file = p;
    for (const char* q = p; *q; ++q)
        if (*q == '\\' || *q == '/') file = q + 1;
    CopyPart(dir, sizeof dir, p, static_cast<size_t>(file - p));
    // Searched from the file name on, so a dot in a folder name does not count: "C:\A.B\PLAN" has
    // no extension. With several dots the last one splits, and ".cfg" becomes an empty name with
    // extension ".cfg".
    const char* dot = std::strrchr(file, '.');
    if (dot) {
        CopyPart(name, sizeof name, file, static_cast<size_t>(dot - file));
        CopyPart(ext, sizeof ext, dot);
    } else {
        CopyPart(name, sizeof name, file);
    }
    Merge();
}

// Has to run after any direct write to the public parts, or path keeps the old text. The joined
// path is cut to 259 characters.
void FilePath::Merge()
{
    RWCString full = JoinPathParts(drive, dir, name, ext);
    CopyPart(path, sizeof path, full.data(), full.length());
}

// A null text clears the part. "D" and "D:" give the same path, since the join takes only the
// first character and adds the colon.
void FilePath::SetDrive(const char* text) { CopyPart(drive, sizeof drive, text); Merge(); }
void FilePath::SetDir(const char* text) { CopyPart(dir, sizeof dir, text); Merge(); }
void FilePath::SetName(const char* text) { CopyPart(name, sizeof name, text); Merge(); }
void FilePath::SetExt(const char* text) { CopyPart(ext, sizeof ext, text); Merge(); }

RWCString JoinPathParts(const char* drive, const char* dir, const char* name, const char* ext)
{
    RWCString full;
    if (drive && drive[0]) {
        full += drive[0];
        full += ':';
    }
    if (dir && dir[0]) {
        full += dir;
        char last = dir[std::strlen(dir) - 1];
        if (last != '\\' && last != '/') full += '\\';
    }
    if (name) full += name;
    if (ext && ext[0]) {
        if (ext[0] != '.') full += '.';
        full += ext;
    }
    return full;
}

// File names

bool FileExists(const char* path) { return path && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

RWCString FullFileName(const char* fileName)
{
    if (!fileName || !*fileName) return RWCString();
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(fileName, sizeof full, full, nullptr);
    // A result of at least the buffer size is the size needed, not a length written, so the name
    // is returned as given.
    if (n == 0 || n >= sizeof full) return RWCString(fileName);
    char longer[MAX_PATH * 2];
    n = ::GetLongPathNameA(full, longer, sizeof longer);
    // The long form needs an existing file; without one the full path is still a usable answer.
    if (n == 0 || n >= sizeof longer) return RWCString(full);
    return RWCString(longer);
}

namespace {
bool SameFileIdentity(const char* a, const char* b)
{
    auto info = [](const char* path, BY_HANDLE_FILE_INFORMATION& out) {
        // Access 0 asks only for attributes, so a file another program holds open can usually
        // still be examined. Windows opens folders only with the backup flag.
        HANDLE h = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = ::GetFileInformationByHandle(h, &out) != 0;
        ::CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!info(a, ia) || !info(b, ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}
} // namespace

bool IsSameFile(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b) return false;
    if (FullFileName(a).compareTo(FullFileName(b), RWCString::ignoreCase) == 0) return true;
    // Catches what names cannot show, such as two hard links to one file. Files that do not exist
    // can match only by name, above.
    return SameFileIdentity(a, b);
}

// FileHandle

FileHandle::FileHandle(const char* path, int flags, int mode)
{
    // A successful open does not clear errno, so an old value would otherwise be stored as this
    // file's error.
    errno = 0;
    fd = ::_open(path ? path : "", flags, mode);
    error = errno;
}

FileHandle::~FileHandle()
{
    if (fd >= 0) ::_close(fd);
}

RWCString FileHandle::ErrorText() const
{
    if (error == 0) return RWCString();
    return RWCString(std::strerror(error));
}

RWTime FileHandle::ModifiedTime() const
{
    if (fd < 0) return RWTime(0LL);
    // The descriptor still owns this handle, so it must not be closed here.
    HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    FILETIME written, local;
    WORD date = 0, time = 0;
    if (h == INVALID_HANDLE_VALUE || !::GetFileTime(h, nullptr, nullptr, &written) ||
        !::FileTimeToLocalFileTime(&written, &local) || !::FileTimeToDosDateTime(&local, &date, &time))
        return RWTime(0LL);
    // The file system's date and time as DOS kept them: two-second steps.
    RWDate day(date & 0x1F, (date >> 5) & 0x0F, 1980 + (date >> 9));
    // Hours are in bits 11-15, minutes in 5-10 and half seconds in 0-4: 0x6C2F gives 13:33:30.
    return RWTime(day, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
}

// QVdynaStream

QVdynaStream::~QVdynaStream() { delete[] frozen; }

// The first call copies the text and later calls return that same pointer, so output written
// afterwards does not appear in it. The pointer lasts as long as the stream. Called through a
// std::ostringstream reference, the library's own str() runs instead, as it is not virtual.
const char* QVdynaStream::str()
{
    if (!frozen) {
        std::string text = std::ostringstream::str();
        frozen = new char[text.size() + 1];
        std::memcpy(frozen, text.data(), text.size());
        frozen[text.size()] = '\0';
    }
    return frozen;
}

// QVTokenizer

QVTokenizer::QVTokenizer(const char* text, const char* delimiters)
{
    words.reserve(64);
    const char* p = text ? text : "";
    const char* d = delimiters ? delimiters : "";
    // strchr also finds the terminating zero, so without the first test the skipping loop would
    // run past the end of the text.
    auto isDelim = [d](char c) { return c != '\0' && std::strchr(d, c) != nullptr; };
    for (;;) {
        while (isDelim(*p)) ++p;
        if (!*p) break;
        const char* start;
        size_t n;
        // A quote groups only at the start of a word: with blanks as delimiters, a"b c" gives a"b
        // and c". An unclosed quote takes the rest of the text, and text straight after a closing
        // quote starts a new word.
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"') ++p;
            n = static_cast<size_t>(p - start);
            if (*p == '"') ++p;
            if (n == 0) continue;
        } else {
            start = p;
            while (*p && !isDelim(*p)) ++p;
            n = static_cast<size_t>(p - start);
        }
        words.push_back(RWCString(start, n));
    }
}

std::vector<RWCString> SplitWords(const char* text, const char* delimiters)
{
    // Returned by value, so the words are copied before the temporary tokenizer goes.
    return QVTokenizer(text, delimiters).Words();
}

// Short strings

RWvostream& PutShortString(RWvostream& s, const RWCString& text)
{
    if (!FitsShortString(text)) throw ShortStringTooLong();
    s.put(static_cast<short>(text.length()));
    s.put(text.data(), text.length());
    return s;
}

RWvistream& GetShortString(RWvistream& s, RWCString& text)
{
    text = "";
    short n = 0;
    s.get(n);
    if (s.fail()) return s;
    if (n < 0) {
        s.setstate(RWvios::failbit);
        return s;
    }
    std::string bytes(static_cast<size_t>(n), '\0');
    if (n) s.get(&bytes[0], bytes.size());
    // Assigned only after a complete read, so a failure leaves the text empty rather than partly
    // filled.
    if (!s.fail()) text = RWCString(bytes);
    return s;
}

RWvistream& GetShortStringInto(RWvistream& s, char* buffer, size_t size)
{
    if (buffer && size) buffer[0] = '\0';
    short n = 0;
    s.get(n);
    if (s.fail()) return s;
    if (n < 0) {
        s.setstate(RWvios::failbit);
        return s;
    }
    size_t keep = 0;
    if (buffer && size) {
        // One place is kept for the zero: size 8 and length 10 keep 7 characters and drop 3. A
        // null buffer or size 0 keeps nothing.
        keep = static_cast<size_t>(n) < size - 1 ? static_cast<size_t>(n) : size - 1;
        if (keep) s.get(buffer, keep);
        buffer[s.fail() ? 0 : keep] = '\0';
    }
    size_t drop = static_cast<size_t>(n) - keep;
    // Reading the excess puts the stream behind this string, so a caller that clears the failure
    // can go on with the next item.
    if (drop && !s.fail()) {
        char scratch[256];
        while (drop && !s.fail()) {
            size_t step = drop < sizeof scratch ? drop : sizeof scratch;
            s.get(scratch, step);
            drop -= step;
        }
        s.setstate(RWvios::failbit);
    }
    return s;
}

// Formatting

QVstrf::QVstrf(size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Format(size, format, args);
    va_end(args);
}

QVstrf::QVstrf(size_t size, const char* format, va_list* args) { Format(size, format, *args); }

void QVstrf::Format(size_t size, const char* format, va_list args)
{
    int len = static_cast<int>(size ? size : 1);
    buffer.reset(new char[static_cast<size_t>(len)]);
    buffer[0] = '\0';
    // Either runtime form: the C99 one answers the length it needed, the
    // msvcrt one -1 and no terminator when the text fills the buffer.
    int ret = std::vsnprintf(buffer.get(), static_cast<size_t>(len), format ? format : "", args);
    buffer[static_cast<size_t>(len) - 1] = '\0';
    if (ret < 0) buffer[0] = '\0';
    PRECONDITION(ret != (-1) && ret < len);
}

namespace {
// Into a buffer of the size the text needs: a fixed one would fail the
// precondition, and so end the program, on any long text. A format the
// runtime cannot render gives no text.
RWCString Formatted(const char* format, va_list args)
{
    // Formatting uses up a va_list, so the measuring and rendering passes each need their own
    // copy.
    va_list count;
    va_copy(count, args);
    int n = std::vsnprintf(nullptr, 0, format ? format : "", count);
    va_end(count);
    if (n <= 0) return RWCString();
    va_list copy;
    va_copy(copy, args);
    // The extra character holds the zero and meets QVstrf's precondition: a text of 4 gets a
    // buffer of 5, and 4 < 5.
    QVstrf text(static_cast<size_t>(n) + 1, format, &copy);
    va_end(copy);
    return RWCString(text.str());
}
} // namespace

std::ostream& FormatToStream(std::ostream& os, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RWCString text = Formatted(format, args);
    va_end(args);
    return os << text.data();
}

RWCString& AppendFormatted(RWCString& s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RWCString text = Formatted(format, args);
    va_end(args);
    // Appended only after formatting is complete, so the string's own text may be one of the
    // arguments.
    s += text;
    return s;
}

unsigned HashString(const RWCString& s) { return s.hash(); }

// Packed ids

unsigned long GetIdField(unsigned long value, int field)
{
    switch (field) {
    case 0: return value & 0xFFUL;
    case 1: return (value & 0x40000000UL) ? (value >> 8) & 0x3FFFUL : (value >> 8) & 0x3FFFFFUL;
    case 2: return (value >> 22) & 0xFFUL;
    case 3: return (value >> 24) & 0xFUL;
    case 4: return (value >> 30) & 1UL;
    case 5: return (value >> 31) & 1UL;
    }
    UNCONDITIONAL_ASSERTION();
    return 0;
}

namespace {
// The value of each field's lowest bit. Fields 3 to 5 cannot be stepped: they reach the assertion,
// and the 0 after it would leave an id unchanged.
unsigned long FieldStep(int field)
{
    switch (field) {
    case 0: return 1UL;
    case 1: return 0x100UL;
    case 2: return 0x400000UL;
    }
    UNCONDITIONAL_ASSERTION();
    return 0;
}
} // namespace

void IncrementIdField(unsigned long& value, int field)
{
    unsigned long step = FieldStep(field);
    value += step;
}

void DecrementIdField(unsigned long& value, int field)
{
    unsigned long step = FieldStep(field);
    // A field at 0 stays there, as subtracting would borrow from the bits above: 0x100 less 1 is
    // 0xFF, which changes fields 0 and 1 together.
    if (step && GetIdField(value, field) >= 1) value -= step;
}

std::ostream& WriteHexId(std::ostream& os, unsigned long value)
{
    char fill = os.fill('0');
    os << "0x" << std::hex << std::setw(8) << value << std::dec;
    os.fill(fill);
    return os;
}

// Id 0x1F, index 2 and extra 0xAB give "0x0000001f.2.ab"; an extra of 0 is left out with its dot.
std::ostream& WriteIdRecord(std::ostream& os, const QVIdRecord& record)
{
    WriteHexId(os, record.id) << "." << record.index;
    if (record.extra) os << "." << std::hex << record.extra << std::dec;
    return os;
}
