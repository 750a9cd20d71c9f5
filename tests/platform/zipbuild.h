// Archives built byte by byte for the reader's tests: members with any name,
// method and flags, and the offsets of the numbers a damaged archive lies in.
#pragma once
#include <zlib.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zipbuild {

// Low byte first, as ZIP stores its numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
inline void P16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 becomes 50 4B 03 04, which begins with the letters PK.
inline void P32(std::string& b, uint32_t v)
{
    P16(b, v & 0xFFFF);
    P16(b, v >> 16);
}
// Overwrites four bytes in place. At least four must remain from that position: replace would
// otherwise take fewer and lengthen the string.
inline void Set32(std::string& b, size_t at, uint32_t v)
{
    std::string w;
    P32(w, v);
    b.replace(at, 4, w);
}
inline void Set16(std::string& b, size_t at, unsigned v)
{
    std::string w;
    P16(w, v);
    b.replace(at, 2, w);
}

inline std::string RawDeflate(const std::string& in)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits give a bare deflate stream without the zlib header and trailer, as ZIP
    // members need.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. Its result is large enough for one deflate call
    // with Z_FINISH to complete.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline uint32_t Crc(const std::string& s)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
}

struct Member {
    std::string name;
    std::string data;
    // 8 packs the data; with any other number Build writes the data unchanged under that number.
    uint16_t method = 8;
    uint16_t flags = 0;
    bool descriptor = false; // sizes and checksum after the data, zero in the local header
};

// Where the numbers of each member stand in the built archive.
struct Layout {
    // Positions of the record signatures from the start of the archive, in member order.
    std::vector<size_t> local, central;
    size_t end = 0;
};

// Writes the local parts to one string and the directory records to another in the same pass, then
// joins them and adds the end record.
inline std::string Build(const std::vector<Member>& members, Layout* layout = nullptr)
{
    std::string out, dir;
    Layout l;
    for (const Member& m : members) {
        std::string packed = m.method == 8 ? RawDeflate(m.data) : m.data;
        uint32_t crc = Crc(m.data);
        // Bit 3 says that checksum and sizes follow the data.
        uint16_t flags = static_cast<uint16_t>(m.flags | (m.descriptor ? 8 : 0));
        size_t offset = out.size();
        l.local.push_back(offset);
        P32(out, 0x04034b50);
        P16(out, 20);
        P16(out, flags);
        P16(out, m.method);
        P16(out, 0);
        P16(out, 0x21);
        P32(out, m.descriptor ? 0 : crc);
        P32(out, m.descriptor ? 0 : static_cast<uint32_t>(packed.size()));
        P32(out, m.descriptor ? 0 : static_cast<uint32_t>(m.data.size()));
        P16(out, static_cast<unsigned>(m.name.size()));
        P16(out, 0);
        out += m.name;
        out += packed;
        if (m.descriptor) {
            P32(out, 0x08074b50);
            P32(out, crc);
            P32(out, static_cast<uint32_t>(packed.size()));
            P32(out, static_cast<uint32_t>(m.data.size()));
        }
        // Relative to the directory for now; its start is known only after the last member.
        l.central.push_back(dir.size());
        P32(dir, 0x02014b50);
        P16(dir, 20);
        P16(dir, 20);
        P16(dir, flags);
        P16(dir, m.method);
        P16(dir, 0);
        P16(dir, 0x21);
        // The directory has the real values even for a member with a descriptor.
        P32(dir, crc);
        P32(dir, static_cast<uint32_t>(packed.size()));
        P32(dir, static_cast<uint32_t>(m.data.size()));
        P16(dir, static_cast<unsigned>(m.name.size()));
        P16(dir, 0);
        P16(dir, 0);
        P16(dir, 0);
        P16(dir, 0);
        P32(dir, 0);
        P32(dir, static_cast<uint32_t>(offset));
        dir += m.name;
    }
    size_t start = out.size();
    // Turns the positions into archive offsets. With 60 bytes of local parts, the first record
    // moves from 0 to 60.
    for (size_t& c : l.central) c += start;
    out += dir;
    l.end = out.size();
    P32(out, 0x06054b50);
    P16(out, 0);
    P16(out, 0);
    P16(out, static_cast<unsigned>(members.size()));
    P16(out, static_cast<unsigned>(members.size()));
    P32(out, static_cast<uint32_t>(dir.size()));
    P32(out, static_cast<uint32_t>(start));
    // No comment follows, so the end record closes the archive.
    P16(out, 0);
    if (layout) *layout = l;
    return out;
}

// Offsets of the numbers within each record.
enum {
    // Each counts from the signature, so add it to a Layout position. Checksum, sizes and offsets
    // are four bytes wide and take Set32; the others are two and take Set16. Directory records
    // have one more version field than local headers, hence method at 10 instead of 8.
    LocFlags = 6, LocMethod = 8, LocCompressed = 18, LocSize = 22, LocNameLength = 26, LocExtraLength = 28,
    CentralFlags = 8, CentralMethod = 10, CentralCrc = 16, CentralCompressed = 20, CentralSize = 24,
    CentralNameLength = 28, CentralExtraLength = 30, CentralCommentLength = 32, CentralDisk = 34, CentralOffset = 42,
    EndDisk = 4, EndDirectoryDisk = 6, EndOnDisk = 8, EndTotal = 10, EndDirectorySize = 12, EndDirectoryOffset = 16,
    EndCommentLength = 20,
};

} // namespace zipbuild
