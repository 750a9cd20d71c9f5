// The data-file container of the program's binary documents (a 596-byte
// header with a directory of up to 16 typed sections, then the sections'
// bytes), and two thin file classes over the platform's file calls.
#pragma once
#include "qv/qverror.h"
#include <cstdint>
#include <iosfwd>
#include <windows.h>

struct QVFileSection {
    uint32_t type;   // chosen by the writer
    uint32_t start;  // file offset of the first byte
    uint32_t end;    // file offset just after the last byte
    uint32_t length; // end - start
    uint32_t value;  // given by the writer when it closes the section
    uint32_t reserved[3];
};

struct QVFileHeader {
    char banner[31];   // "Quorvantis Data File." and zeros
    char eofMark;      // 0x1A
    uint32_t magic;    // 0x1F2E3D4C
    uint32_t version;  // 1
    uint32_t size;     // 596
    uint32_t count;    // sections in the directory, 0 to 16
    uint32_t reserved1[8];
    QVFileSection sections[16];
    uint32_t reserved2;
};

static_assert(sizeof(QVFileSection) == 32, "directory entry layout");
static_assert(sizeof(QVFileHeader) == 596, "file header layout");

constexpr uint32_t QVFileMagic = 0x1F2E3D4C;
constexpr uint32_t QVFileVersion = 1;
constexpr uint32_t QVFileHeaderSize = 596;
constexpr uint32_t QVFileMaxSections = 16;
extern const char* const QVFileBanner; // "Quorvantis Data File."

// The previous file when it is no data-file container, which the container
// cannot back up: moved aside to ".BAK", and put back or dropped as the save
// ends, so no file the user had is lost by a save.
class LooseBackup {
public:
    explicit LooseBackup(const RWCString& name);
    bool Make();
    void Restore();
    void Discard();
private:
    RWCString fileName;
    RWCString backupName;
    bool made = false;
};

class QVFile {
public:
    explicit QVFile(const char* fileName);
    ~QVFile();
    QVFile(const QVFile&) = delete;
    QVFile& operator=(const QVFile&) = delete;

    bool ReadHeader();
    bool WriteHeader();
    bool HasHeader() const { return header != nullptr; }
    bool IsValid() const;
    bool IsReadOnly() const;

    bool Create();
    bool Delete();

    bool Backup();
    bool RestoreBackup();
    bool DiscardBackup();

    // The stream to write the new section's bytes to, or none.
    std::ostream* BeginWriteSection(uint32_t type);
    // Records the section; false when it was not recorded or the header
    // could not be written back.
    bool EndWriteSection(uint32_t value);
    void AbortWriteSection();

    // A stream over the occurrence-th section of the type (from 1); it ends
    // with the section.
    std::istream* BeginReadSection(uint32_t type, int occurrence = 1);
    bool EndReadSection();

    bool FindSection(uint32_t type, int occurrence, uint32_t& start, uint32_t& end, uint32_t& length,
                     uint32_t& value) const;
    bool SectionExtent(uint32_t type, int occurrence, uint32_t& start, uint32_t& end, uint32_t& length) const;
    bool HasSection(uint32_t type, int occurrence = 1) const;
    bool GetSectionValue(uint32_t type, uint32_t& value, int occurrence = 1) const;

    const RWCString& FileName() const { return fileName; }
    const RWCString& BackupName() const { return backupName; }
    bool IsBackedUp() const { return backedUp != 0; }

private:
    void DropHeader();
    void CloseReadStream();

    QVFileHeader* header;
    std::istream* readStream;
    std::ofstream* writeStream;
    RWCString fileName;
    RWCString backupName;
    int backedUp;
};

// An error of QVfile or QVLZfile: code 35 with the failed file and reason.
class QVfileError : public QVerror {
public:
    // errorNumber: an LZ library result when negative, a platform error when positive.
    QVfileError(int errorNumber, const RWCString& fileName);
    static RWCString ReasonText(int errorNumber);
    int errorNumber;
    RWCString fileName;
};

// A file over the platform's handle: mode 0 reads an existing file, mode 1
// creates or replaces one for writing; both without sharing.
class QVfile {
public:
    QVfile(const char* fileName, int mode);
    virtual ~QVfile();
    QVfile(const QVfile&) = delete;
    QVfile& operator=(const QVfile&) = delete;
    DWORD Read(void* buffer, DWORD count);
    DWORD Write(const void* buffer, DWORD count);
    const RWCString& FileName() const { return fileName; }
protected:
    RWCString fileName;
    HANDLE handle;
};

// Reads a file through the platform's LZ expansion library (plain files read
// as they are).
class QVLZfile : public QVfile {
public:
    QVLZfile(const char* fileName, int mode);
    virtual ~QVLZfile();
    long Read(void* buffer, long count);
    long Size();
protected:
    int lzHandle;
};
