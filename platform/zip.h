// ZIP archives over zlib: create an archive from wildcard file patterns, list
// its members, extract chosen members, and the text of each status.
// Status codes: 0 success, negative failure. Members are stored under bare
// file names and compressed with deflate; the reader takes stored and
// deflated members, with or without data descriptors, and trusts no number
// in the archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum ZipStatus {
    ZipOk = 0,
    ZipErrOpen = -1,        // the archive cannot be opened
    ZipErrRead = -2,        // reading the archive failed
    ZipErrNotZip = -3,      // no end-of-directory record
    ZipErrDamaged = -4,     // a record or number that does not fit the file
    ZipErrMultiDisk = -5,   // spans several disks
    ZipErrZip64 = -6,       // needs 64-bit sizes, offsets or counts
    ZipErrEncrypted = -7,
    ZipErrMethod = -8,      // neither stored nor deflated
    ZipErrCrc = -9,         // data differs from its size or checksum
    ZipErrTooLarge = -10,   // a member above ZipMaxMemberSize
    ZipErrNoMember = -11,   // a chosen member is not in the archive
    ZipErrCreate = -12,     // a new file cannot be created
    ZipErrWrite = -13,      // writing a new file failed
    ZipErrReplace = -14,    // a finished file cannot take the target's name
    ZipErrNoFiles = -15,    // no file matches the patterns
    ZipErrReadFile = -16,   // a file to be archived cannot be read
    ZipErrDuplicate = -17,  // two files to be archived share a bare name
    ZipErrArgument = -18,
    ZipErrSearch = -19,     // a pattern's folder cannot be searched
    ZipErrMemory = -20,
};

// The largest member the reader inflates and the writer stores.
const uint32_t ZipMaxMemberSize = 64u * 1024u * 1024u;

// The text of a status, without a closing full stop.
const char* ZipStatusText(int status);

// '?' matches exactly one character, '*' any run; case is ignored.
bool ZipMatchWildcard(const char* pattern, const char* name);

// Writes a new archive at the path from every file that one of the patterns
// (a folder and a wildcard file name) matches, each under its bare name. The
// archive is written beside the target and takes its name only when complete.
int ZipCreateArchive(const std::string& path, const std::vector<std::string>& patterns);

// The names of the members, in directory order.
int ZipListMembers(const std::string& path, std::vector<std::string>& names);

// One member to extract and the file it goes to.
struct ZipExtraction {
    std::string member; // compared exactly
    std::string path;
};

// Extracts the members, each checked against its size and checksum. Every
// member is written beside its path first; the paths are replaced only once
// all members are out, so a failure leaves no partly written file at any.
int ZipExtractMembers(const std::string& archive, const std::vector<ZipExtraction>& list);

// Test seam: asked before every write of a new file; false fails the write.
using ZipWriteHook = bool (*)();
void ZipSetWriteHook(ZipWriteHook hook);
