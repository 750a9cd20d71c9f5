// The frame processor's view packages: a ZIP archive of a view file and its
// preset files (<view>.??s, <view>.??p), built for the processor's one saved
// configuration and unpacked from an upload. And the upload folder and file
// beside the program.
#pragma once
#include "platform/rwstring.h"

// The processor's file that holds the saved view package.
extern const char* const VextalSettingsFileName;

// Both raise a message text (RWCString) on failure, the unpacking also error
// code 1 (QV_ERROR) for an archive without members.
// Packs the view file and its preset files into the package; the earlier
// package is kept as ".old" while writing and put back when writing fails.
void VextalCopyViewFile(const char* viewPath, const char* packagePath);
// Unpacks every member flat into the folder and sets viewPath to the view
// file among them (the last one when several). Member names come from the
// processor: one that is no plain file name refuses the package before
// anything is written. The set is replaced whole, and preset files of the
// unpacked view that the package does not hold are removed.
void ExtractVextalViewFile(RWCString& viewPath, const char* folder, const char* packagePath);

// The program folder + "Upload\", made when missing; computed once per run.
RWCString GetUploadDirectory();
// The upload folder + "Upload.tmp".
RWCString GetUploadTempFile();
// The path names an existing file or folder.
bool DirectoryExists(const char* path);
// Forgets the cached upload folder (tests only).
void ResetUploadDirectory();

// The upload file is scratch: gone when its upload ends, however it ends.
class QVUploadTempFile {
public:
    QVUploadTempFile();
    ~QVUploadTempFile();
    QVUploadTempFile(const QVUploadTempFile&) = delete;
    QVUploadTempFile& operator=(const QVUploadTempFile&) = delete;
    const RWCString& Path() const { return path; }

private:
    RWCString path;
};
