/*
 * Keeps typed sections in one file behind a fixed-size header whose directory records where each
 * section starts and ends. A write appends the bytes first and lists the section only when it
 * ends, by rewriting the header in place; a read looks the section up, checks its entry against
 * the file and hands out a stream limited to it. QVFile allows one open section stream at a time,
 * so each begin needs its end before the next. The other classes wrap plain and LZ-compressed
 * Win32 file handles, turn failures into QVfileError, and hold a renamed backup of a file.
 */
#include "qv/qvfile.h"
#include "qv/strtools.h"
#include <lzexpand.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <io.h>
#include <memory>
#include <sys/stat.h>

const char* const QVFileBanner = "Quorvantis Data File.";

namespace {

// Sections go to and come from the file in large blocks: the object stream
// puts and gets its values a few bytes at a time.
constexpr std::streamsize SectionBufferSize = 64 * 1024;

// The write stream's buffer, made before the stream and released after it,
// so that closing the stream can still flush from it.
struct SectionWriteBuffer {
    std::unique_ptr<char[]> bytes{new char[SectionBufferSize]};
};

// Base classes are built in the order listed and destroyed in reverse, so the buffer must stay the
// first base.
class SectionWriter : private SectionWriteBuffer, public std::ofstream {
public:
    explicit SectionWriter(const char* name)
    {
        // Taken only before the file is opened.
        rdbuf()->pubsetbuf(bytes.get(), SectionBufferSize);
        // Append mode sends every write to the end of the file, so a section stream cannot
        // overwrite the header or an earlier section.
        open(name, std::ios::out | std::ios::binary | std::ios::app);
    }
};

// Reads one section of the file and nothing beyond it, so a reader that
// trusts a damaged length meets the end of the section, not the next one.
class SectionBuf : public std::streambuf {
public:
    bool open(const char* name, uint32_t start, uint32_t length)
    {
        if (!file.open(name, std::ios::in | std::ios::binary)) return false;
        // A failed seek returns a position of -1, which differs from the start and makes the open
        // fail.
        if (file.pubseekpos(std::streampos(start), std::ios::in) != std::streampos(start)) return false;
        remaining = length;
        return true;
    }
protected:
    // Refills the buffer with at most what is left of the section. A section of 100000 bytes is
    // read as 65536, then 34464, and after that the end is reported although the file may go on.
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (remaining == 0) return traits_type::eof();
        if (!buffer) buffer.reset(new char[SectionBufferSize]);
        std::streamsize want = std::min<std::streamsize>(SectionBufferSize, remaining);
        std::streamsize n = file.sgetn(buffer.get(), want);
        // The file can end before the section does; that too counts as the end of the section.
        if (n <= 0) return traits_type::eof();
        remaining -= static_cast<uint32_t>(n);
        setg(buffer.get(), buffer.get(), buffer.get() + n);
        return traits_type::to_int_type(*gptr());
    }
private:
    std::filebuf file;
    uint32_t remaining = 0;
    std::unique_ptr<char[]> buffer;
};

class SectionStream : public std::istream {
public:
    // The base is built before buf exists, so it starts with no buffer; setting it here also
    // clears the bad state that the null buffer caused.
    SectionStream() : std::istream(nullptr) { rdbuf(&buf); }
    bool open(const char* name, uint32_t start, uint32_t length)
    {
        if (buf.open(name, start, length)) return true;
        setstate(std::ios::failbit);
        return false;
    }
private:
    SectionBuf buf;
};

void FreshHeader(QVFileHeader& h)
{
    // Zeroing first leaves no section listed and keeps stray memory out of the reserved fields and
    // the rest of the banner, since all of it goes to disk.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.banner, QVFileBanner, std::strlen(QVFileBanner));
    h.eofMark = 0x1A;
    h.magic = QVFileMagic;
    h.version = QVFileVersion;
    h.size = QVFileHeaderSize;
}

// The header's bytes on disk, field by field, little-endian.
class HeaderBytes {
public:
    uint8_t bytes[QVFileHeaderSize];
    void Put(size_t& at, uint32_t v)
    {
        PutLE32(bytes + at, v);
        at += 4;
    }
    uint32_t Get(size_t& at) const
    {
        uint32_t v = GetLE32(bytes + at);
        at += 4;
        return v;
    }
    // The order of the fields here is the file format, and Decode must read them in the same
    // order. The words follow the single mark byte without padding, so the struct cannot simply be
    // copied to the file.
    void Encode(const QVFileHeader& h)
    {
        size_t at = 0;
        std::memcpy(bytes, h.banner, sizeof h.banner);
        at += sizeof h.banner;
        bytes[at++] = static_cast<uint8_t>(h.eofMark);
        for (uint32_t v : {h.magic, h.version, h.size, h.count}) Put(at, v);
        for (uint32_t v : h.reserved1) Put(at, v);
        for (const QVFileSection& e : h.sections) {
            for (uint32_t v : {e.type, e.start, e.end, e.length, e.value}) Put(at, v);
            for (uint32_t v : e.reserved) Put(at, v);
        }
        Put(at, h.reserved2);
    }
    // Takes the values as they come, with no check; IsValid judges the header and FindSection the
    // entries.
    void Decode(QVFileHeader& h) const
    {
        size_t at = 0;
        std::memcpy(h.banner, bytes, sizeof h.banner);
        at += sizeof h.banner;
        h.eofMark = static_cast<char>(bytes[at++]);
        h.magic = Get(at);
        h.version = Get(at);
        h.size = Get(at);
        h.count = Get(at);
        for (uint32_t& v : h.reserved1) v = Get(at);
        for (QVFileSection& e : h.sections) {
            e.type = Get(at);
            e.start = Get(at);
            e.end = Get(at);
            e.length = Get(at);
            e.value = Get(at);
            for (uint32_t& v : e.reserved) v = Get(at);
        }
        h.reserved2 = Get(at);
    }
};

// An entry of a damaged file may point anywhere: it must lie after the
// header, inside the file, and agree with itself.
bool SoundEntry(const QVFileSection& s, uint64_t fileSize)
{
    // The end is one past the last byte, so an end equal to the file size is still sound.
    return s.start >= QVFileHeaderSize && s.end >= s.start && s.length == s.end - s.start && s.end <= fileSize;
}

// True when two entries share at least one byte.
bool Overlap(const QVFileSection& a, const QVFileSection& b)
{
    // Entries that only touch do not overlap: 3000 to 4000 and 4000 to 5000 fail at 4000 < 4000.
    // An empty section shares no byte with another.
    return a.length && b.length && a.start < b.end && b.start < a.end;
}

// The size is joined from two halves into 64 bits, so a file of 4 GB or more does not wrap to a
// small number when section ends are compared with it.
bool FileSize(const char* name, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace

QVFile::QVFile(const char* name)
    : header(nullptr), readStream(nullptr), writeStream(nullptr), fileName(name), backedUp(0)
{
    if (!fileName.isNull()) ReadHeader();
}

QVFile::~QVFile()
{
    // A section still open here is finished and listed with the value 0. A caller that wants it
    // dropped must call AbortWriteSection first.
    if (writeStream) EndWriteSection(0);
    CloseReadStream();
    DropHeader();
}

void QVFile::DropHeader()
{
    delete header;
    header = nullptr;
}

void QVFile::CloseReadStream()
{
    delete readStream;
    readStream = nullptr;
}

// The old header is dropped first, so after a failed open or a file shorter than a header there is
// none. True means only that enough bytes were read; whether they make sense is left to IsValid.
bool QVFile::ReadHeader()
{
    DropHeader();
    std::ifstream in(fileName.data(), std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;
    HeaderBytes raw;
    in.read(reinterpret_cast<char*>(raw.bytes), sizeof raw.bytes);
    if (in.gcount() != static_cast<std::streamsize>(sizeof raw.bytes)) return false;
    std::unique_ptr<QVFileHeader> h(new QVFileHeader);
    raw.Decode(*h);
    header = h.release();
    return true;
}

bool QVFile::WriteHeader()
{
    if (!header) return false;
    // Opening for both reading and writing keeps the contents and fails when the file is missing.
    // Only the header bytes at the front are replaced, and the sections behind them stay.
    std::fstream out(fileName.data(), std::ios::in | std::ios::out | std::ios::binary);
    if (!out.is_open()) return false;
    out.seekp(0);
    HeaderBytes raw;
    raw.Encode(*header);
    out.write(reinterpret_cast<const char*>(raw.bytes), sizeof raw.bytes);
    out.flush();
    return out.good();
}

bool QVFile::IsValid() const
{
    if (!header) return false;
    // A count above 16 cannot come from a writer of this format: the
    // directory holds 16 entries.
    return std::strncmp(header->banner, QVFileBanner, sizeof header->banner) == 0 &&
           header->magic == QVFileMagic && header->version == QVFileVersion &&
           header->size == QVFileHeaderSize && header->count <= QVFileMaxSections;
}

// Without a header the answer is false whatever the disk says. That lets Create make a file that
// does not exist yet, or make it anew after Backup has renamed it. With a header, a file that has
// since vanished counts as read-only, because _access fails for it too.
bool QVFile::IsReadOnly() const
{
    return header && ::_access(fileName.data(), 2) != 0;
}

// Starts an empty file with a fresh header, discarding old contents. If the open fails, the header
// in memory stays as it was; if the write or the close fails, there is none, because the old one
// no longer describes the file.
bool QVFile::Create()
{
    if (IsReadOnly() || readStream || writeStream) return false;
    int fd = ::_open(fileName.data(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return false;
    std::unique_ptr<QVFileHeader> h(new QVFileHeader);
    FreshHeader(*h);
    HeaderBytes raw;
    raw.Encode(*h);
    int written = ::_write(fd, raw.bytes, sizeof raw.bytes);
    int closed = ::_close(fd);
    DropHeader();
    if (written != static_cast<int>(sizeof raw.bytes) || closed != 0) return false;
    header = h.release();
    return true;
}

bool QVFile::Delete()
{
    if (IsReadOnly()) return false;
    // Windows does not remove a file that this stream still holds open.
    CloseReadStream();
    ::remove(fileName.data());
    DropHeader();
    // Success means that the file is gone, so deleting one that never existed also returns true.
    return !FileExists(fileName.data());
}

bool QVFile::Backup()
{
    // A second call changes nothing and returns true while the first backup stands, so the saved
    // original is not replaced by a half-written file.
    if (!header || backedUp || IsReadOnly()) return backedUp != 0;
    FilePath path(fileName.data());
    path.SetExt(".BAK");
    backupName = path.path;
    ::remove(backupName.data());
    // On Windows rename fails when the target exists, which is why an older backup is removed
    // first. After the rename nothing is left under fileName, so the header is dropped and Create
    // has to come before new sections.
    if (std::rename(fileName.data(), backupName.data()) == 0) {
        backedUp = 1;
        DropHeader();
    }
    return backedUp != 0;
}

bool QVFile::RestoreBackup()
{
    if (backedUp) {
        ::remove(fileName.data());
        if (std::rename(backupName.data(), fileName.data()) == 0) backedUp = 0;
        // Read again whether or not the rename worked, so the header matches what is now under the
        // name. After a failed rename backedUp stays set, and the call can be repeated.
        ReadHeader();
    }
    // True also when there was no backup to restore.
    return backedUp == 0;
}

bool QVFile::DiscardBackup()
{
    if (backedUp) {
        ::remove(backupName.data());
        backedUp = 0;
    }
    return true;
}

// Returns a stream that QVFile owns; the caller writes to it and then calls EndWriteSection or
// AbortWriteSection, and must not delete it. If a section is already being written, its stream is
// returned again and the new type is ignored.
std::ostream* QVFile::BeginWriteSection(uint32_t type)
{
    if (!IsValid() || readStream || writeStream || IsReadOnly()) return writeStream;
    if (header->count >= QVFileMaxSections) return nullptr;
    // Append mode would create a missing file, and it would have no header.
    if (!FileExists(fileName.data())) return nullptr;
    std::unique_ptr<std::ofstream> out(new SectionWriter(fileName.data()));
    if (!out->good()) return nullptr;
    out->seekp(0, std::ios::end);
    std::streamoff start = out->tellp();
    if (!out->good() || start < static_cast<std::streamoff>(QVFileHeaderSize) || start > 0xFFFFFFFFLL) return nullptr;
    // The entry is filled in just past the counted ones. As count is not raised yet, searches do
    // not see it and a failed write leaves the directory as it was.
    QVFileSection& s = header->sections[header->count];
    std::memset(&s, 0, sizeof s);
    s.type = type;
    s.start = static_cast<uint32_t>(start);
    writeStream = out.release();
    return writeStream;
}

bool QVFile::EndWriteSection(uint32_t value)
{
    if (!writeStream) return false;
    writeStream->flush();
    // A section whose bytes did not all reach the file is never listed.
    bool complete = writeStream->good();
    // The position must be taken before the close, since a closed stream reports -1. Closing can
    // still fail, so the state is checked once more afterwards.
    std::streamoff end = complete ? static_cast<std::streamoff>(writeStream->tellp()) : 0;
    writeStream->close();
    complete = complete && !writeStream->fail();
    delete writeStream;
    writeStream = nullptr;
    if (!complete || !header || header->count >= QVFileMaxSections) return false;
    QVFileSection& s = header->sections[header->count];
    if (end < static_cast<std::streamoff>(s.start) || end > 0xFFFFFFFFLL) return false;
    s.end = static_cast<uint32_t>(end);
    // A section from 2000 to 2300 gets the length 300, the same rule that SoundEntry checks when
    // it is read back.
    s.length = s.end - s.start;
    s.value = value;
    ++header->count;
    return WriteHeader();
}

// The bytes already written stay in the file but are not listed; the next section starts after
// them. Clearing the entry matters because the header is written whole, unused entries included.
void QVFile::AbortWriteSection()
{
    if (!writeStream) return;
    writeStream->close();
    delete writeStream;
    writeStream = nullptr;
    if (header && header->count < QVFileMaxSections)
        std::memset(&header->sections[header->count], 0, sizeof(QVFileSection));
}

// Occurrences count from 1. The stream belongs to QVFile and stays valid until EndReadSection,
// which must come before another section is read or written.
std::istream* QVFile::BeginReadSection(uint32_t type, int occurrence)
{
    if (readStream || writeStream) return nullptr;
    uint32_t start, end, length;
    if (!SectionExtent(type, occurrence, start, end, length)) return nullptr;
    std::unique_ptr<SectionStream> in(new SectionStream);
    if (!in->open(fileName.data(), start, length)) return nullptr;
    readStream = in.release();
    return readStream;
}

bool QVFile::EndReadSection()
{
    CloseReadStream();
    return true;
}

bool QVFile::FindSection(uint32_t type, int occurrence, uint32_t& start, uint32_t& end, uint32_t& length,
                         uint32_t& value) const
{
    if (!IsValid() || occurrence < 1) return false;
    int seen = 0;
    for (uint32_t i = 0; i < header->count; ++i) {
        const QVFileSection& s = header->sections[i];
        // Only entries of the wanted type are counted. With the types 5, 7, 5 a search for the
        // second 5 passes index 0 with seen at 1, skips index 1 and stops at index 2.
        if (s.type != type || ++seen != occurrence) continue;
        uint64_t size = 0;
        // A damaged entry ends the search instead of giving way to the next one, so occurrence
        // numbers do not shift. The output arguments are set only on success.
        if (!FileSize(fileName.data(), size) || !SoundEntry(s, size)) return false;
        // Sections are appended one after the other and never share bytes.
        // Of two that do, the directory cannot tell which is right: neither is.
        for (uint32_t j = 0; j < header->count; ++j) {
            const QVFileSection& other = header->sections[j];
            // Unsound entries are left out of the comparison, so one wild entry does not make good
            // sections unreadable.
            if (j != i && SoundEntry(other, size) && Overlap(s, other)) return false;
        }
        start = s.start;
        end = s.end;
        length = s.length;
        value = s.value;
        return true;
    }
    return false;
}

bool QVFile::SectionExtent(uint32_t type, int occurrence, uint32_t& start, uint32_t& end, uint32_t& length) const
{
    uint32_t value;
    return FindSection(type, occurrence, start, end, length, value);
}

bool QVFile::HasSection(uint32_t type, int occurrence) const
{
    uint32_t start, end, length;
    return SectionExtent(type, occurrence, start, end, length);
}

bool QVFile::GetSectionValue(uint32_t type, uint32_t& value, int occurrence) const
{
    uint32_t start, end, length, v;
    if (!FindSection(type, occurrence, start, end, length, v)) return false;
    value = v;
    return true;
}

// QVfileError

namespace {
// LZ errors are negative and the platform's are positive, so one number can be looked up in both
// places without a clash.
const char* LzReason(int n)
{
    switch (n) {
    case -1: case -2: return "bad file handle";
    case -3: return "file format not valid";
    case -4: return "insufficient space for output file";
    case -5: return "max LZ file count exceeded";
    case -6: return "LZ file handle cannot be locked down";
    case -7: return "bad input parameter";
    case -8: return "unrecognized compression algorithm";
    }
    return nullptr;
}

struct PlatformReason { int n; const char* text; };
const PlatformReason kPlatformReasons[] = {
    {1, "Invalid function"}, {2, "File not found"}, {3, "Path not found"}, {4, "Too many open files"},
    {5, "Access denied"}, {6, "Invalid handle"}, {7, "Arena trashed"}, {8, "Not enough memory"},
    {9, "Invalid block"}, {10, "Bad environment"}, {11, "Bad format"}, {12, "Invalid access"},
    {13, "Invalid data"}, {15, "Invalid drive"}, {16, "Current directory"}, {17, "Not same device"},
    {18, "No more files"}, {19, "Write protect error"}, {20, "Bad unit"}, {21, "Not ready"},
    {22, "Bad command"}, {23, "CRC error"}, {24, "Bad length"}, {25, "Seek error"},
    {26, "Not MS-DOS disk"}, {27, "Sector not found"}, {28, "Out of paper"}, {29, "Write fault"},
    {30, "Read fault"}, {31, "General failure"}, {32, "Sharing violation"}, {33, "Lock violation"},
    {34, "Wrong disk"}, {35, "File control block unavailable"}, {36, "Sharing buffer exceeded"},
    {50, "Not supported"}, {51, "Remote not listed"}, {52, "Duplicate name"}, {53, "Bad netpath"},
    {54, "Network busy"}, {55, "Device does not exist"}, {56, "Too many commands"},
    {57, "Adaptor hardware error"}, {58, "Bad network response"}, {59, "Unexpected network error"},
    {60, "Bad remote adaptor"}, {61, "Print queue full"}, {62, "No spool space"}, {63, "Print canceled"},
    {64, "Netname deleted"}, {65, "Network access denied"}, {66, "Bad device type"},
    {67, "Bad network name"}, {68, "Too many names"}, {69, "Too many sessions"}, {70, "Sharing paused"},
    {71, "Request not accepted"}, {72, "Redirection paused"}, {80, "File exists"},
    {81, "Duplicate file control block"}, {82, "Cannot make"}, {83, "Interrupt 24 failure"},
    {84, "Out of structures"}, {85, "Already assigned"}, {86, "Invalid password"},
    {87, "Invalid parameter"}, {88, "Net write fault"},
};

RWCString FileErrorText(int n, const RWCString& name)
{
    return "\nQVFile error on " + name + " - " + QVfileError::ReasonText(n);
}
} // namespace

RWCString QVfileError::ReasonText(int n)
{
    if (n == 0) return RWCString();
    if (const char* t = LzReason(n)) return t;
    for (const PlatformReason& r : kPlatformReasons)
        if (r.n == n) return r.text;
    // Numbers in neither list are shown in hex: 1234 gives " 0x4d2".
    char buf[16];
    std::snprintf(buf, sizeof buf, " 0x%x", static_cast<unsigned>(n));
    return buf;
}

// The code is 35 for every file error; the number that tells them apart is kept in errorNumber.
// The finished text is passed on, so the string table is not used.
QVfileError::QVfileError(int n, const RWCString& name)
    : QVerror(35, FileErrorText(n, name), true), errorNumber(n), fileName(name)
{
}

// QVfile

QVfile::QVfile(const char* name, int mode) : fileName(name), handle(INVALID_HANDLE_VALUE)
{
    // Mode 0 reads an existing file, and mode 1 creates or empties one for writing. Share mode 0
    // keeps others from opening the file meanwhile. With another mode the error is set by hand, so
    // the throw below reports "Invalid parameter".
    if (mode == 0)
        handle = ::CreateFileA(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    else if (mode == 1)
        handle = ::CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        ::SetLastError(ERROR_INVALID_PARAMETER);
    if (handle == INVALID_HANDLE_VALUE) QVTHROW(QVfileError(static_cast<int>(::GetLastError()), fileName));
}

QVfile::~QVfile()
{
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// Fewer bytes than asked for, or 0 at the end of the file, is a normal result; only a failed call
// throws.
DWORD QVfile::Read(void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!::ReadFile(handle, buffer, count, &done, nullptr))
        QVTHROW(QVfileError(static_cast<int>(::GetLastError()), fileName));
    return done;
}

DWORD QVfile::Write(const void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!::WriteFile(handle, buffer, count, &done, nullptr))
        QVTHROW(QVfileError(static_cast<int>(::GetLastError()), fileName));
    return done;
}

// QVLZfile

QVLZfile::QVLZfile(const char* name, int mode) : QVfile(name, mode), lzHandle(-1)
{
    int h = ::LZInit(static_cast<INT>(reinterpret_cast<INT_PTR>(handle)));
    // The base part is already built, so its destructor closes the file when this throws.
    if (h < 0) QVTHROW(QVfileError(h, fileName));
    lzHandle = h;
}

QVLZfile::~QVLZfile()
{
    if (lzHandle >= 0) {
        // Closing the LZ handle closes the file as well.
        ::LZClose(lzHandle);
        // Marks the handle as closed, so that the base destructor, which runs next, does not close
        // it a second time.
        handle = INVALID_HANDLE_VALUE;
    }
}

long QVLZfile::Read(void* buffer, long count)
{
    INT n = ::LZRead(lzHandle, static_cast<LPSTR>(buffer), static_cast<INT>(count));
    if (n < 0) QVTHROW(QVfileError(n, fileName));
    return n;
}

// Seeks to the end and back, so the read position is unchanged: at 100 in 5000 bytes it returns
// 5000 and stands at 100 again. For a compressed file the positions count expanded bytes.
long QVLZfile::Size()
{
    LONG here = ::LZSeek(lzHandle, 0, 1);
    if (here < 0) QVTHROW(QVfileError(static_cast<int>(here), fileName));
    LONG end = ::LZSeek(lzHandle, 0, 2);
    if (end < 0) QVTHROW(QVfileError(static_cast<int>(end), fileName));
    LONG back = ::LZSeek(lzHandle, here, 0);
    if (back < 0) QVTHROW(QVfileError(static_cast<int>(back), fileName));
    return end;
}

// Only works out the backup's name; no file is touched before Make.
LooseBackup::LooseBackup(const RWCString& name) : fileName(name)
{
    FilePath path(name.data());
    path.SetExt(".BAK");
    backupName = path.path;
}

// Uses the same renaming as QVFile::Backup, without a header or a read-only check. After success
// nothing is left under fileName, and the caller can write the new file there.
bool LooseBackup::Make()
{
    ::remove(backupName.data());
    made = std::rename(fileName.data(), backupName.data()) == 0;
    return made;
}

void LooseBackup::Restore()
{
    // Without a successful Make there is nothing to go back to, and removing the file would lose
    // the only copy.
    if (!made) return;
    ::remove(fileName.data());
    if (std::rename(backupName.data(), fileName.data()) == 0) made = false;
}

// Called once the new file is complete; a later Restore then does nothing.
void LooseBackup::Discard()
{
    if (made) ::remove(backupName.data());
    made = false;
}
