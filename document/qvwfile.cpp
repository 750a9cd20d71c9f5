/*
 * Loads and saves view files, whose sections are filled and read by the object stream and the
 * compile-option routines. Saving backs up what is there, creates the file anew, counts the
 * objects, writes them and stores the count as the section's value; loading takes that value as
 * the total for its percentage. A FileError travels up to ReadViewFile or SaveViewFile, which
 * first undo or close what was begun and then tell the user. The two progress contexts are asked
 * before each object, and only the reading one can cancel.
 */
#include "document/qvwfile.h"
#include "document/cfgsvc.h"
#include "document/view.h"
#include "link/polltimer.h"
#include "link/shellsvc.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "platform/rwstream.h"
#include "qv/qvfile.h"
#include "qv/strtools.h"
#include <cstdio>
#include <io.h>
#include <memory>
#include <ostream>

namespace {

// done leaves out the object about to be handled, hence the + 1: of 4 objects the first gives 25
// and the last, with done 3, gives 100. The double factor keeps the product from overflowing a
// long. With no total the bare count is returned, as there is nothing to divide by.
long Percent(long done, long total)
{
    if (total == 0) return done;
    return static_cast<long>((done + 1) * 100.0 / total);
}

void ShowProgress(const char* format, long percent)
{
    char text[32];
    std::snprintf(text, sizeof text, format, percent);
    SetStatus(1, text, SB_IMAGE_BUSY, 5, 0);
}

// The object stream puts and gets its values a few bytes at a time; the
// section goes to and comes from the file in blocks of this size.
constexpr size_t StreamBlock = 64 * 1024;

// Writes one section through fill; a write failure anywhere, also in the
// last bytes still in the buffers, is seen before the section is recorded.
template <class Fill> void WriteSection(QVFile& file, uint32_t type, Fill fill)
{
    // A throw after this point leaves the section open; SaveViewFile's cleanUp aborts it.
    std::ostream* out = file.BeginWriteSection(type);
    if (!out) throw FileError(FileError::WriteFailed);
    uint32_t value;
    {
        // The inner block ends this stream before EndWriteSection closes the section beneath it.
        // What fill returns becomes the section's value.
        RWbostream stream(*out, StreamBlock);
        value = fill(stream);
        stream.flush();
        if (!stream.good() || !out->good()) throw FileError(FileError::WriteFailed);
    }
    if (!file.EndWriteSection(value)) throw FileError(FileError::WriteFailed);
}

void ReportSaveFailure(const FileError& e, const char* fileName)
{
    SetStatus(1, "File Save Failed", SB_IMAGE_NONE, 5, 0);
    RWCString text = RWCString("View file save failed because ") + e.Message() + ". " + fileName +
                     " was not saved to disk.";
    ShowMessageBox(nullptr, text.data(), "File Save Failed", MB_OK | MB_ICONEXCLAMATION);
}

void ReportOpenFailure(const FileError& e, const char* fileName)
{
    SetStatus(1, "File Open Failed", SB_IMAGE_NONE, 5, 0);
    RWCString text = RWCString("View file open failed because ") + e.Message() + " while attempting to load " +
                     fileName + ".";
    ShowMessageBox(nullptr, text.data(), "File Open Failed", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// ---------------------------------------------------------------- contexts

SaveInfoWithProgress::SaveInfoWithProgress(RWvostream& stream)
    : SaveInfo(stream), total(0), lastPercent(1)
{
}

SaveInfoWithProgress::~SaveInfoWithProgress() {}

bool SaveInfoWithProgress::Progress()
{
    long percent = Percent(count, total);
    // The status line is touched only when the whole percent changes, not for each object.
    if (percent != lastPercent) {
        lastPercent = percent;
        ShowProgress("Saved %li%%", percent);
    }
    return false;
}

RestoreInfoWithProgress::RestoreInfoWithProgress(RWvistream& stream)
    : RestoreInfo(stream), cancelWindow(nullptr), total(1), lastPercent(0)
{
}

RestoreInfoWithProgress::~RestoreInfoWithProgress()
{
    // The box goes before the cursor comes back.
    delete cancelWindow;
}

void RestoreInfoWithProgress::OpenCancelWindow(const char* caption, const char* fileName)
{
    delete cancelWindow;
    // Cleared between delete and new, so that a constructor that throws leaves no dead pointer for
    // the destructor to delete again.
    cancelWindow = nullptr;
    cancelWindow = new QVcancelWindow(nullptr, 1, caption, fileName);
}

// Without a cancel window the load shows no percentage and cannot be cancelled. With one, a true
// answer makes RestoreCollectable throw Canceled, which ReadViewFile reports like other failures.
bool RestoreInfoWithProgress::Progress()
{
    if (!cancelWindow) return false;
    long percent = Percent(count, total);
    if (percent != lastPercent) {
        lastPercent = percent;
        ShowProgress("Restored %li%%", percent);
    }
    return cancelWindow->WasCanceled();
}

// ---------------------------------------------------------------- reading

void ReadViewFile(const char* fileName, QVView*& view, QVCompileOptions*& options, bool progress)
{
    // Cleared before the first return, so the caller can test both pointers even after a null or
    // empty name, which returns without a message.
    view = nullptr;
    options = nullptr;
    if (!fileName || !*fileName) return;
    TimerRetarder slow;
    QVFile file(fileName);
    try {
        // A file that is there but shorter than a header is not a view file.
        if (!file.HasHeader())
            throw FileError(::_access(fileName, 0) == 0 ? FileError::BadFormat : FileError::NotFound);
        uint32_t total = 0;
        if (!file.IsValid() || !file.GetSectionValue(ViewFileObjectSection, total))
            throw FileError(FileError::BadFormat);
        std::istream* in = file.BeginReadSection(ViewFileObjectSection);
        if (!in) throw FileError(FileError::ReadFailed);
        {
            // The stream and the cancel window end with this block, ahead of EndReadSection. A
            // throw unwinds them as well, so the window is gone before the failure message
            // appears.
            RWbistream stream(*in, StreamBlock);
            RestoreInfoWithProgress info(stream);
            info.total = static_cast<long>(total);
            if (progress) info.OpenCancelWindow("Loading View File", fileName);
            // root keeps the object until the cast succeeds; an object that is no QVView is
            // destroyed with it and view stays null.
            std::unique_ptr<QVCollectable> root(RestoreCollectable(&info));
            // A root of any other class is no view.
            if ((view = dynamic_cast<QVView*>(root.get()))) root.release();
        }
        file.EndReadSection();
    } catch (const FileError& e) {
        // Reached also by throws that come before BeginReadSection, so EndReadSection has to
        // accept that no section is open.
        file.EndReadSection();
        ReportOpenFailure(e, fileName);
        return;
    }
    if (!file.HasSection(ViewFileOptionsSection)) return;
    // Damaged options cost the options alone, quietly.
    try {
        std::istream* in = file.BeginReadSection(ViewFileOptionsSection);
        if (!in) throw FileError(FileError::ReadFailed);
        RWbistream stream(*in);
        // Assigned before it is filled, so the handler below can delete a half-read set. It is
        // still null there when the section could not be opened.
        options = NewCompileOptions();
        RestoreCompileOptions(stream, *options);
    } catch (...) {
        DeleteCompileOptions(options);
        options = nullptr;
    }
    file.EndReadSection();
}

// Options found in the file are read along with the view and dropped. The caller owns the view it
// gets.
QVView* LoadViewFile(const char* fileName, bool progress)
{
    QVView* view = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(fileName, view, options, progress);
    DeleteCompileOptions(options);
    return view;
}

// ---------------------------------------------------------------- writing

bool SaveViewFile(const char* fileName, QVView* view, QVCompileOptions* options)
{
    if (!view || !fileName || !*fileName) return false;
    TimerRetarder slow;
    QVFile file(fileName);
    LooseBackup loose(fileName);
    // Taken before any backup, so the later tests judge the file as it was found.
    bool existed = FileExists(fileName);
    // Whatever lies under the name from here on is this save's own.
    bool ours = false;
    // The order matters: the open section is given up first, then this save's file is removed, and
    // only then can the earlier file return to its name. Without the test of ours, a
    // write-protected file would be deleted here.
    auto cleanUp = [&] {
        file.AbortWriteSection();
        if (ours) file.Delete();
        file.RestoreBackup();
        loose.Restore();
    };
    try {
        // A new name is exempt, since the access test would fail for a file that does not exist
        // yet.
        if (existed && ::_access(fileName, 2) != 0) throw FileError(FileError::WriteProtected);
        // The previous version goes to ".BAK" first; without it nothing is overwritten.
        if (file.HasHeader()) {
            if (!file.Backup()) throw FileError(FileError::WriteFailed);
        } else if (existed) {
            if (!loose.Make()) throw FileError(FileError::WriteFailed);
        }
        // Set before Create, so that a file only partly created is removed too.
        ours = true;
        if (!file.Create()) throw FileError(FileError::WriteFailed);

        WriteSection(file, ViewFileObjectSection, [&](RWvostream& stream) {
            SaveInfoWithProgress info(stream);
            SetStatus(1, "Counting Objects...", SB_IMAGE_BUSY, 5, 0);
            // Must come before SaveCollectable, which asks for the percentage from the first
            // object on. With 40 objects the first report is 100 / 40, cut to 2.
            view->CountForProgress(&info.total);
            SetStatus(1, "Saving View...", SB_IMAGE_BUSY, 5, 0);
            SaveCollectable(view, &info);
            return static_cast<uint32_t>(info.total);
        });
        // Without options the section is left out, and ReadViewFile then hands back null options.
        if (options) {
            WriteSection(file, ViewFileOptionsSection, [&](RWvostream& stream) {
                SaveCompileOptions(stream, *options);
                return 0u;
            });
        }
    } catch (const FileError& e) {
        // Runs before the message, so the previous file is put back before the user has to answer
        // the box.
        cleanUp();
        ReportSaveFailure(e, fileName);
        return false;
    } catch (...) {
        // Any other failure cleans up the same way, then goes on to the caller.
        cleanUp();
        throw;
    }
    return true;
}
