/*
 * Creates, lists and unpacks single-disk ZIP archives below 4 GiB with Win32 file calls and zlib.
 * Creation expands the patterns into sorted sources, then writes member records, directory and end
 * record into a temporary file that is renamed over the target. Listing and extraction both start
 * with Reader::Open, which must succeed before Extract, because it fills the entries and the
 * directory position that Extract checks against. Failures travel as status codes, and the public
 * archive functions turn std::bad_alloc into ZipErrMemory. The write hook is the only changeable
 * state shared between calls.
 */
#include "platform/zip.h"
#include <windows.h>
#include <zlib.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Null means that writes are not asked about. This is a plain global without a lock, read at every
// File::Write call.
ZipWriteHook g_writeHook = nullptr;

// Put32 stores the low byte first, so 0x04034b50 stands in the file as 50 4B 03 04.
const uint32_t SigLocal = 0x04034b50;
const uint32_t SigCentral = 0x02014b50;
const uint32_t SigEnd = 0x06054b50;
const uint32_t SigZip64Locator = 0x07064b50;
// The fixed part of each record, without the name, extra field and comment that may follow it.
const size_t LocalSize = 30;
const size_t CentralSize = 46;
const size_t EndSize = 22;
const uint16_t FlagEncrypted = 0x0001;
const uint16_t FlagStrongEncryption = 0x0040;
const uint16_t MethodStored = 0;
const uint16_t MethodDeflated = 8;
const uint16_t MethodAes = 99;
const uint16_t VersionNeeded = 20;
// Size of the copy buffers and also the cap of one ReadFile or WriteFile call, which keeps a
// size_t count within a DWORD.
const size_t Chunk = 64 * 1024;

// Joins single bytes, so neither alignment nor the host's byte order matters: 34 12 gives 0x1234.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Appends the low byte first, the counterpart of Get16; Put32 relies on this for its two halves.
void Put16(std::string& b, uint16_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
void Put32(std::string& b, uint32_t v)
{
    Put16(b, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// One open file, closed with the object.
class File {
public:
    // The result of closing is lost here, so code that must know whether a written file closed
    // properly calls Close itself.
    ~File() { Close(); }
    // Opening does not close a handle already held: use an object for one file, or call Close in
    // between.
    bool OpenRead(const std::string& path)
    {
        h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    }
    bool OpenWrite(const std::string& path)
    {
        // CREATE_ALWAYS empties a file that exists already, as the temporary one does. Share mode
        // 0 keeps others out until Close.
        h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    }
    bool Size(uint64_t& size) const
    {
        LARGE_INTEGER s;
        if (!::GetFileSizeEx(h, &s) || s.QuadPart < 0) return false;
        size = static_cast<uint64_t>(s.QuadPart);
        return true;
    }
    // Leaves the file position just behind the block, which is what lets ReadNext carry on from
    // there.
    bool ReadAt(uint64_t offset, void* buffer, size_t n)
    {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(offset);
        if (!::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN)) return false;
        return ReadNext(buffer, n);
    }
    // All or nothing: ReadFile may deliver less than asked, so the loop goes on until n bytes are
    // in. Reaching the end of the file early counts as failure; n of 0 succeeds without reading.
    bool ReadNext(void* buffer, size_t n)
    {
        char* p = static_cast<char*>(buffer);
        while (n > 0) {
            DWORD want = static_cast<DWORD>(std::min<size_t>(n, Chunk)), got = 0;
            if (!::ReadFile(h, p, want, &got, nullptr) || got == 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }
    // The hook is asked once per call, not once per chunk, and also when n is 0.
    bool Write(const void* data, size_t n)
    {
        if (g_writeHook && !g_writeHook()) return false;
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            DWORD want = static_cast<DWORD>(std::min<size_t>(n, Chunk)), put = 0;
            // A write that succeeds with 0 bytes must fail here, or the loop would never end.
            if (!::WriteFile(h, p, want, &put, nullptr) || put == 0) return false;
            p += put;
            n -= put;
        }
        return true;
    }
    bool Write(const std::string& b) { return Write(b.data(), b.size()); }
    HANDLE Handle() const { return h; }
    // May be called repeatedly. The handle is forgotten even when CloseHandle fails, so the
    // destructor does not close it a second time.
    bool Close()
    {
        if (h == INVALID_HANDLE_VALUE) return true;
        BOOL ok = ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        return ok != 0;
    }
private:
    // The value CreateFileA returns on failure, so a failed open leaves the object in the closed
    // state.
    HANDLE h = INVALID_HANDLE_VALUE;
};

// Keeps the separator: "C:\out\a.zip" gives "C:\out\", "C:a.zip" gives "C:" (the current folder of
// that drive) and "a.zip" gives ".".
std::string FolderOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    return path.substr(0, slash + 1);
}

// A new empty file in the folder of the path; empty on failure.
std::string TempBeside(const std::string& path)
{
    char buf[MAX_PATH];
    // The 0 makes Windows pick an unused name and create the file, which reserves the name.
    // Staying in the target's folder keeps the later move a rename within one volume.
    if (!::GetTempFileNameA(FolderOf(path).c_str(), "zip", 0, buf)) return std::string();
    return buf;
}

// A file written beside its target; removed unless it took the target's name.
class TempFile {
public:
    explicit TempFile(const std::string& target) : path(TempBeside(target)) {}
    ~TempFile() { Discard(); }
    bool Valid() const { return !path.empty(); }
    // The file is closed first because an open handle without sharing would block the deletion.
    // Clearing the path makes a second call do nothing.
    void Discard()
    {
        file.Close();
        if (!path.empty()) ::DeleteFileA(path.c_str());
        path.clear();
    }
    // The file must be closed before this call. Success clears the path, so the destructor has
    // nothing left to delete; after a failure the path stays and the temporary file is removed
    // with the object.
    bool MoveTo(const std::string& target)
    {
        if (!::MoveFileExA(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
        path.clear();
        return true;
    }
    std::string path;
    File file;
};

// Folds only the letters a to z. Bytes above 127 compare as they are, whatever the locale.
int Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Uses the same folding as SameText, so two names of which neither is less are exactly those that
// SameText calls equal.
bool LessText(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
    });
}

// Reading

struct Entry {
    // One central directory record. The time and date are in packed DOS form, and the offset leads
    // from the start of the archive to the member's local header.
    std::string name;
    uint16_t flags, method, time, date;
    uint32_t crc, csize, usize, offset;
};

// Keeps the archive open for its whole life, since Extract reads from it long after Open has
// returned.
class Reader {
public:
    // Meant for one call per object: entries are appended to the list, not replaced.
    int Open(const std::string& path);
    int Extract(const Entry& e, File& out);
    // Byte for byte, with case. Of several members with one name the first in the directory wins.
    // The pointer leads into entries and holds as long as that vector is unchanged.
    const Entry* Find(const std::string& name) const
    {
        for (const Entry& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
private:
    // Adds to crc and produced as it writes; comparing them with the recorded values is left to
    // Extract.
    int Inflate(const Entry& e, uint64_t data, File& out, uint32_t& crc, uint64_t& produced);
    File file;
    // Upper limit for member headers and data, all of which must lie before the directory.
    uint32_t directoryStart = 0;
};

int Reader::Open(const std::string& path)
{
    if (!file.OpenRead(path)) return ZipErrOpen;
    uint64_t size = 0;
    if (!file.Size(size)) return ZipErrRead;
    if (size < EndSize) return ZipErrNotZip;
    // From here on every position in the file fits into 32 bits, which the casts below depend on.
    if (size > 0xFFFFFFFFu) return ZipErrZip64;

    // The end record lies within the last 64 KiB + 22 bytes; the last one
    // whose comment fits the file counts.
    size_t tail = static_cast<size_t>(std::min<uint64_t>(size, EndSize + 0xFFFF));
    std::vector<unsigned char> buf(tail);
    if (!file.ReadAt(size - tail, buf.data(), tail)) return ZipErrRead;
    size_t at = tail;
    // Searches backwards from the last place where a whole record fits. With a tail of 22 bytes, i
    // starts at 1 and the body runs once, for position 0.
    for (size_t i = tail - EndSize + 1; i-- > 0;) {
        // The length check passes over a signature that merely occurs inside a comment, if the
        // length read there would run past the end of the file.
        if (Get32(&buf[i]) == SigEnd && i + EndSize + Get16(&buf[i + 20]) <= tail) {
            at = i;
            break;
        }
    }
    if (at == tail) return ZipErrNotZip;
    const unsigned char* end = &buf[at];
    // Turns the buffer index into a file position. A file of 100000 bytes has a tail of 65557; a
    // record found at 65535 then lies at 34443 + 65535 = 99978, 22 bytes before the end.
    uint32_t endPos = static_cast<uint32_t>(size - tail + at);

    unsigned char locator[4];
    // The ZIP64 locator is 20 bytes long and stands directly before the end record. Finding it is
    // enough to refuse the archive, even if the fields below look ordinary.
    if (endPos >= 20 && file.ReadAt(endPos - 20, locator, 4) && Get32(locator) == SigZip64Locator)
        return ZipErrZip64;
    uint16_t disk = Get16(end + 4), directoryDisk = Get16(end + 6);
    uint16_t onDisk = Get16(end + 8), total = Get16(end + 10);
    uint32_t directorySize = Get32(end + 12), directoryOffset = Get32(end + 16);
    // A field of all ones says that the real value is in a ZIP64 record.
    if (onDisk == 0xFFFF || total == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
        return ZipErrZip64;
    if (disk != 0 || directoryDisk != 0 || onDisk != total) return ZipErrMultiDisk;
    // Compares by subtraction, after the offset is known not to exceed endPos; a 32-bit sum of
    // offset and size could wrap round.
    if (directoryOffset > endPos || directorySize > endPos - directoryOffset) return ZipErrDamaged;
    // Each record takes at least 46 bytes, so a count of 3 needs 138. An impossible count is
    // refused before the directory is allocated.
    if (static_cast<uint64_t>(total) * CentralSize > directorySize) return ZipErrDamaged;
    directoryStart = directoryOffset;

    std::vector<unsigned char> dir(directorySize);
    if (directorySize && !file.ReadAt(directoryOffset, dir.data(), directorySize)) return ZipErrRead;
    size_t p = 0;
    for (uint16_t n = 0; n < total; ++n) {
        // p never exceeds directorySize, because the length check below passes before p moves on;
        // the subtraction therefore cannot wrap.
        if (directorySize - p < CentralSize) return ZipErrDamaged;
        const unsigned char* c = &dir[p];
        if (Get32(c) != SigCentral) return ZipErrDamaged;
        size_t nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
        // The three lengths are at most 65535 each, so their sum cannot overflow.
        if (directorySize - p - CentralSize < nameLen + extraLen + commentLen) return ZipErrDamaged;
        Entry e;
        e.flags = Get16(c + 8);
        e.method = Get16(c + 10);
        e.time = Get16(c + 12);
        e.date = Get16(c + 14);
        e.crc = Get32(c + 16);
        e.csize = Get32(c + 20);
        e.usize = Get32(c + 24);
        e.offset = Get32(c + 42);
        if (e.csize == 0xFFFFFFFFu || e.usize == 0xFFFFFFFFu || e.offset == 0xFFFFFFFFu) return ZipErrZip64;
        if (Get16(c + 34) != 0) return ZipErrMultiDisk;
        if (nameLen == 0) return ZipErrDamaged;
        // The fixed local header must end at or before the directory: with the directory at 100,
        // offset 70 passes and 71 does not.
        if (e.offset > directoryStart || directoryStart - e.offset < LocalSize) return ZipErrDamaged;
        // The stored name has a length but no terminating zero, so it is taken by count.
        e.name.assign(reinterpret_cast<const char*>(c + CentralSize), nameLen);
        entries.push_back(e);
        p += CentralSize + nameLen + extraLen + commentLen;
    }
    return ZipOk;
}

// Writes while it checks, so after a failure out may hold part of the member. The caller has to
// discard it.
int Reader::Extract(const Entry& e, File& out)
{
    if ((e.flags & (FlagEncrypted | FlagStrongEncryption)) || e.method == MethodAes) return ZipErrEncrypted;
    if (e.method != MethodStored && e.method != MethodDeflated) return ZipErrMethod;
    // Refused from the directory alone, before anything is written. Inflate then holds the output
    // to this declared size.
    if (e.usize > ZipMaxMemberSize) return ZipErrTooLarge;

    unsigned char local[LocalSize];
    if (!file.ReadAt(e.offset, local, LocalSize)) return ZipErrRead;
    if (Get32(local) != SigLocal) return ZipErrDamaged;
    if (Get16(local + 6) & (FlagEncrypted | FlagStrongEncryption)) return ZipErrEncrypted;
    if (Get16(local + 8) != e.method) return ZipErrDamaged;
    // The central directory's sizes hold even where the local header leaves
    // them to a data descriptor.
    uint64_t data = static_cast<uint64_t>(e.offset) + LocalSize + Get16(local + 26) + Get16(local + 28);
    // Name and extra lengths come from the local header, whose extra field may differ from the
    // directory's. At offset 0 with a 5-byte name and no extra field, data begins at 35. All
    // compressed bytes must end before the directory.
    if (data > directoryStart || e.csize > directoryStart - data) return ZipErrDamaged;

    uint32_t crc = crc32(0L, Z_NULL, 0);
    uint64_t produced = 0;
    if (e.method == MethodStored) {
        if (e.csize != e.usize) return ZipErrCrc;
        std::vector<unsigned char> buf(Chunk);
        uint32_t left = e.csize;
        bool first = true;
        while (left > 0) {
            size_t n = std::min<size_t>(left, Chunk);
            // Only the first read seeks; the others continue from there, which works because
            // nothing else moves this file's position during the loop.
            if (!(first ? file.ReadAt(data, buf.data(), n) : file.ReadNext(buf.data(), n))) return ZipErrRead;
            first = false;
            crc = crc32(crc, buf.data(), static_cast<uInt>(n));
            if (!out.Write(buf.data(), n)) return ZipErrWrite;
            left -= static_cast<uint32_t>(n);
            produced += n;
        }
    } else {
        int status = Inflate(e, data, out, crc, produced);
        if (status != ZipOk) return status;
    }
    // Catches output that is too short as well as changed bytes; for deflated members, output that
    // is too long has already ended in Inflate.
    if (produced != e.usize || crc != e.crc) return ZipErrCrc;
    return ZipOk;
}

int Reader::Inflate(const Entry& e, uint64_t data, File& out, uint32_t& crc, uint64_t& produced)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate data, which is how ZIP holds it, without zlib's
    // header and trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return ZipErrMemory;
    // Created only after a successful init and before the buffers, so inflateEnd runs on every
    // return below and also when a buffer cannot be allocated.
    struct End { z_stream* z; ~End() { inflateEnd(z); } } end{&z};
    std::vector<unsigned char> in(Chunk), outBuf(Chunk);
    uint32_t left = e.csize;
    bool first = true;
    for (;;) {
        // Refills only when zlib has taken the whole buffer, because next_in still points into it
        // until then.
        if (z.avail_in == 0 && left > 0) {
            size_t n = std::min<size_t>(left, Chunk);
            if (!(first ? file.ReadAt(data, in.data(), n) : file.ReadNext(in.data(), n))) return ZipErrRead;
            first = false;
            left -= static_cast<uint32_t>(n);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = outBuf.data();
        z.avail_out = static_cast<uInt>(outBuf.size());
        // Kept to tell a call that consumed input without producing output from one that did
        // nothing at all.
        uInt before = z.avail_in;
        int rc = inflate(&z, Z_NO_FLUSH);
        size_t n = outBuf.size() - z.avail_out;
        if (rc == Z_MEM_ERROR) return ZipErrMemory;
        // Z_BUF_ERROR only says that this call made no progress, so it is left to the check at the
        // end of the loop. A demand for a preset dictionary counts as damage.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return ZipErrDamaged;
        // More than the member declares is a lie: stop before writing it.
        if (produced + n > e.usize) return ZipErrCrc;
        if (n) {
            crc = crc32(crc, outBuf.data(), static_cast<uInt>(n));
            if (!out.Write(outBuf.data(), n)) return ZipErrWrite;
            produced += n;
        }
        if (rc == Z_STREAM_END) return ZipOk;
        // No progress: the input is used up before the end of the stream.
        if (n == 0 && z.avail_in == before) return ZipErrDamaged;
    }
}

// DOS times are local, while the file system keeps UTC. A date that cannot be converted leaves the
// file's time alone and is not reported.
void SetModifiedTime(HANDLE h, uint16_t date, uint16_t time)
{
    FILETIME local, utc;
    if (::DosDateTimeToFileTime(date, time, &local) && ::LocalFileTimeToFileTime(&local, &utc))
        ::SetFileTime(h, nullptr, nullptr, &utc);
}

// Writing

struct Source {
    // The path is used to open the file; the bare name is what the archive records.
    std::string path, name;
};

int FindSources(const std::vector<std::string>& patterns, std::vector<Source>& sources)
{
    for (const std::string& pattern : patterns) {
        std::string::size_type slash = pattern.find_last_of("\\/");
        // The separator stays, so a name can simply be appended: "C:\data\*.txt" splits into
        // "C:\data\" and "*.txt". Without a separator the folder is empty and the current one is
        // searched.
        std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
        std::string wild = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        if (wild.empty()) return ZipErrArgument;
        // Every name of the folder, matched here: the platform's own matching
        // also tries the short names.
        WIN32_FIND_DATAA find;
        HANDLE h = ::FindFirstFileA((folder + "*").c_str(), &find);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD error = ::GetLastError();
            // A folder without entries adds nothing, and the next pattern is tried; other errors,
            // such as a missing folder, end the search.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) continue;
            return ZipErrSearch;
        }
        do {
            // Subfolders are not entered; this also drops "." and "..".
            if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (!ZipMatchWildcard(wild.c_str(), find.cFileName)) continue;
            Source s{folder + find.cFileName, find.cFileName};
            bool seen = false;
            for (const Source& o : sources) {
                // Overlapping patterns such as "*.txt" and "a*.txt" may find one file twice, and
                // it is kept once. Equal names under different paths would collide in the archive.
                // Paths are compared as text, so "a.txt" and ".\a.txt" count as different files.
                if (!SameText(o.name, s.name)) continue;
                if (!SameText(o.path, s.path)) {
                    ::FindClose(h);
                    return ZipErrDuplicate;
                }
                seen = true;
            }
            if (!seen) sources.push_back(s);
        } while (::FindNextFileA(h, &find));
        ::FindClose(h);
    }
    if (sources.empty()) return ZipErrNoFiles;
    // Names are unique by now, so the order of members depends on neither the patterns nor the
    // order in which the folder lists its files.
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return LessText(a.name, b.name); });
    return ZipOk;
}

// Stores local time, matching SetModifiedTime. A time the DOS format cannot express, such as one
// before 1980, takes the fallback.
void DosTime(const FILETIME& written, uint16_t& date, uint16_t& time)
{
    FILETIME local;
    WORD d = 0, t = 0;
    if (::FileTimeToLocalFileTime(&written, &local) && ::FileTimeToDosDateTime(&local, &d, &t)) {
        date = d;
        time = t;
    } else {
        date = (1 << 5) | 1; // 1 January 1980, the earliest the format holds
        time = 0;
    }
}

// Compresses the whole input in one call. The caller's limit of ZipMaxMemberSize keeps the lengths
// within zlib's 32-bit counters.
int Deflate(const std::vector<unsigned char>& in, std::vector<unsigned char>& out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return ZipErrMemory;
    // The bound is the worst case, so a single deflate call with Z_FINISH has room to reach the
    // end of the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    // zlib declares next_in without const but does not write to the input.
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // Trims the buffer from the bound to the bytes really produced. Even empty input gives a short
    // stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? ZipOk : ZipErrMemory;
}

// Sends each member out at once and collects its directory record in memory, since the directory
// follows the last member. A failure leaves out incomplete.
int WriteArchive(File& out, const std::vector<Source>& sources)
{
    std::string directory;
    // Position of the next local header. A first member with a 5-byte name and 100 packed bytes
    // takes 35 + 100, so the second starts at 135.
    uint64_t offset = 0;
    for (const Source& s : sources) {
        File in;
        uint64_t size = 0;
        if (!in.OpenRead(s.path) || !in.Size(size)) return ZipErrReadFile;
        if (size > ZipMaxMemberSize) return ZipErrTooLarge;
        if (s.name.size() > 0xFFFF) return ZipErrArgument;
        // The header precedes the data and carries its checksum and both sizes. Holding the file
        // in memory makes them known in time, without seeking back or adding a data descriptor.
        std::vector<unsigned char> data(static_cast<size_t>(size)), packed;
        if (size && !in.ReadNext(data.data(), data.size())) return ZipErrReadFile;
        // Stays zero if the time cannot be read; DosTime then uses its fallback date.
        FILETIME written{};
        ::GetFileTime(in.Handle(), nullptr, nullptr, &written);
        DWORD attributes = ::GetFileAttributesA(s.path.c_str());
        in.Close();
        uint16_t date, time;
        DosTime(written, date, time);
        uint32_t crc = crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
        int status = Deflate(data, packed);
        if (status != ZipOk) return status;

        std::string head;
        Put32(head, SigLocal);
        Put16(head, VersionNeeded);
        Put16(head, 0);
        Put16(head, MethodDeflated);
        Put16(head, time);
        Put16(head, date);
        Put32(head, crc);
        Put32(head, static_cast<uint32_t>(packed.size()));
        Put32(head, static_cast<uint32_t>(data.size()));
        Put16(head, static_cast<uint16_t>(s.name.size()));
        Put16(head, 0);
        head += s.name;
        // Checked in 64 bits before the member is written, so the casts of offset and sizes to 32
        // bits lose nothing.
        if (offset + head.size() + packed.size() >= 0xFFFFFFFFu) return ZipErrZip64;
        if (!out.Write(head) || (!packed.empty() && !out.Write(packed.data(), packed.size()))) return ZipErrWrite;

        Put32(directory, SigCentral);
        Put16(directory, VersionNeeded); // made by: MS-DOS attributes, version 2.0
        Put16(directory, VersionNeeded);
        Put16(directory, 0);
        Put16(directory, MethodDeflated);
        Put16(directory, time);
        Put16(directory, date);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(packed.size()));
        Put32(directory, static_cast<uint32_t>(data.size()));
        Put16(directory, static_cast<uint16_t>(s.name.size()));
        // In this order: extra field length, comment length, starting disk and internal
        // attributes. Reader::Open insists on 0 for the disk.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        // 0x27 keeps read-only (1), hidden (2), system (4) and archive (0x20), the attribute bits
        // that MS-DOS shares with Windows.
        Put32(directory, attributes == INVALID_FILE_ATTRIBUTES ? 0 : (attributes & 0x27));
        // Must still be the start of this member's local header, so offset is advanced only
        // afterwards.
        Put32(directory, static_cast<uint32_t>(offset));
        directory += s.name;
        offset += head.size() + packed.size();
    }
    if (offset + directory.size() + EndSize >= 0xFFFFFFFFu) return ZipErrZip64;
    std::string end;
    Put32(end, SigEnd);
    Put16(end, 0);
    Put16(end, 0);
    // ZipCreateArchive admits at most 0xFFFE sources, so the count fits and cannot be mistaken for
    // the ZIP64 mark.
    Put16(end, static_cast<uint16_t>(sources.size()));
    Put16(end, static_cast<uint16_t>(sources.size()));
    Put32(end, static_cast<uint32_t>(directory.size()));
    Put32(end, static_cast<uint32_t>(offset));
    Put16(end, 0);
    if (!out.Write(directory) || !out.Write(end)) return ZipErrWrite;
    return ZipOk;
}

} // namespace

// Returns string literals, which the caller must not free. A new status needs a case here, or it
// reads as unknown.
const char* ZipStatusText(int status)
{
    switch (status) {
    case ZipOk: return "No error";
    case ZipErrOpen: return "The archive cannot be opened";
    case ZipErrRead: return "The archive cannot be read";
    case ZipErrNotZip: return "The file is not a ZIP archive";
    case ZipErrDamaged: return "The archive is damaged";
    case ZipErrMultiDisk: return "Archives spanning several disks are not supported";
    case ZipErrZip64: return "Archives needing 64-bit sizes (ZIP64) are not supported";
    case ZipErrEncrypted: return "Encrypted archive members are not supported";
    case ZipErrMethod: return "An archive member is compressed with an unsupported method";
    case ZipErrCrc: return "An archive member does not match its recorded size and checksum";
    // The figure repeats ZipMaxMemberSize in words, so the two have to change together.
    case ZipErrTooLarge: return "An archive member is larger than 64 MB";
    case ZipErrNoMember: return "The archive has no member of that name";
    case ZipErrCreate: return "A new file cannot be created";
    case ZipErrWrite: return "A new file cannot be written";
    case ZipErrReplace: return "An existing file cannot be replaced";
    case ZipErrNoFiles: return "No files to archive were found";
    case ZipErrReadFile: return "A file to archive cannot be read";
    case ZipErrDuplicate: return "Two files to archive have the same name";
    case ZipErrArgument: return "Invalid archive request";
    case ZipErrSearch: return "A folder of files to archive cannot be searched";
    case ZipErrMemory: return "Not enough memory for the archive";
    default: return "Unknown archive error";
    }
}

// Both arguments must be non-null strings. "*.*" demands a dot here, so it does not match
// "README".
bool ZipMatchWildcard(const char* pattern, const char* name)
{
    // Greedy with one resume point: linear in practice, never exponential.
    const char* p = pattern;
    const char* s = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '*') {
            // The star first stands for an empty run; star and resume note where to return if that
            // fails.
            star = p++;
            resume = s;
        } else if (*p && (*p == '?' || Fold(static_cast<unsigned char>(*p)) == Fold(static_cast<unsigned char>(*s)))) {
            ++p;
            ++s;
        } else if (star) {
            // Lets the latest star swallow one more character and tries again. For "a*c" and
            // "abcc" the star first takes "b", the pattern ends one character early, and the retry
            // with "bc" matches.
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

int ZipCreateArchive(const std::string& path, const std::vector<std::string>& patterns)
{
    if (path.empty() || patterns.empty()) return ZipErrArgument;
    try {
        std::vector<Source> sources;
        int status = FindSources(patterns, sources);
        if (status != ZipOk) return status;
        // A count of 0xFFFF would mark the archive as ZIP64, and Reader::Open would refuse it.
        if (sources.size() > 0xFFFE) return ZipErrZip64;
        // Created only after the search, so a pattern such as "*" in the target's folder cannot
        // pick up the temporary file.
        TempFile temp(path);
        if (!temp.Valid() || !temp.file.OpenWrite(temp.path)) return ZipErrCreate;
        status = WriteArchive(temp.file, sources);
        if (status != ZipOk) return status;
        // Must come before the move, which the open handle would block, and it reports an error
        // that shows only on closing.
        if (!temp.file.Close()) return ZipErrWrite;
        if (!temp.MoveTo(path)) return ZipErrReplace;
        return ZipOk;
    } catch (const std::bad_alloc&) {
        return ZipErrMemory;
    }
}

// The list is emptied first, so it is empty after any failure. Repeated names appear as often as
// the directory holds them.
int ZipListMembers(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    try {
        Reader reader;
        int status = reader.Open(path);
        if (status != ZipOk) return status;
        for (const Entry& e : reader.entries) names.push_back(e.name);
        return ZipOk;
    } catch (const std::bad_alloc&) {
        names.clear();
        return ZipErrMemory;
    }
}

// Works in three passes: resolve all requests, write all temporary files, then rename. An empty
// list only checks that the archive can be opened.
int ZipExtractMembers(const std::string& archive, const std::vector<ZipExtraction>& list)
{
    try {
        Reader reader;
        int status = reader.Open(archive);
        if (status != ZipOk) return status;
        // chosen[i] belongs to list[i] and points into reader.entries, which does not change after
        // Open.
        std::vector<const Entry*> chosen;
        for (const ZipExtraction& x : list) {
            if (x.path.empty()) return ZipErrArgument;
            const Entry* e = reader.Find(x.member);
            if (!e) return ZipErrNoMember;
            chosen.push_back(e);
        }
        // Every member out beside its target before any target changes.
        std::vector<std::unique_ptr<TempFile>> temps;
        for (size_t i = 0; i < list.size(); ++i) {
            // Held by pointer because a copied TempFile would delete the file it shares with the
            // original. An early return destroys the vector and with it every temporary file.
            temps.emplace_back(new TempFile(list[i].path));
            TempFile& t = *temps.back();
            if (!t.Valid() || !t.file.OpenWrite(t.path)) return ZipErrCreate;
            status = reader.Extract(*chosen[i], t.file);
            if (status != ZipOk) return status;
            // Done after the last write, which would set the time anew, and before Close, because
            // it needs the open handle.
            SetModifiedTime(t.file.Handle(), chosen[i]->date, chosen[i]->time);
            if (!t.file.Close()) return ZipErrWrite;
        }
        // Each move replaces one whole file. If one fails, targets already moved keep their new
        // content, the others stay as they were, and the remaining temporary files are deleted.
        for (size_t i = 0; i < list.size(); ++i)
            if (!temps[i]->MoveTo(list[i].path)) return ZipErrReplace;
        return ZipOk;
    } catch (const std::bad_alloc&) {
        return ZipErrMemory;
    }
}

// Null removes the hook. It stays in force for all later writes until it is set again.
void ZipSetWriteHook(ZipWriteHook hook) { g_writeHook = hook; }
