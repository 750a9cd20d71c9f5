// View files (*.qvw) and device files (*.dvc): a data-file container whose
// section 7 holds the object stream of one root view and whose optional
// section 14 holds the configuration's compile options.
#pragma once
#include "document/qvcolect.h"
#include "qv/winfuncs.h"
#include <windows.h>

class QVView;
class QVCompileOptions;
class QVcancelWindow;

enum { ViewFileObjectSection = 7, ViewFileInfoSection = 8, ViewFileOptionsSection = 14 };

// A write context that shows "Saved n%" as the objects go out, under the
// wait cursor for its lifetime.
class SaveInfoWithProgress : public SaveInfo {
public:
    explicit SaveInfoWithProgress(RWvostream& stream);
    ~SaveInfoWithProgress() override;
    // Never cancels.
    bool Progress() override;

    QVcursorWait wait;
    long total;
    long lastPercent;
};

// A read context that shows "Restored n%" and can be cancelled from its
// cancel window, when it has one; the wait cursor shows for its lifetime.
class RestoreInfoWithProgress : public RestoreInfo {
public:
    explicit RestoreInfoWithProgress(RWvistream& stream);
    ~RestoreInfoWithProgress() override;
    bool Progress() override;
    void OpenCancelWindow(const char* caption, const char* fileName);

    QVcursorWait wait;
    QVcancelWindow* cancelWindow;
    long total;
    long lastPercent;
};

// Fills view and options (both none on failure, the caller's otherwise).
// Failures are shown to the user here and not passed on.
void ReadViewFile(const char* fileName, QVView*& view, QVCompileOptions*& options, bool progress);
// A device file: the view alone.
QVView* LoadViewFile(const char* fileName, bool progress);
// True when the file was written; the previous version stays as ".BAK". A
// failure leaves the previous file as it was and is shown to the user.
bool SaveViewFile(const char* fileName, QVView* view, QVCompileOptions* options);
