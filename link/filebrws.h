// The common Open and Save As dialogs for every place where the user picks a
// file: the filter made from a comma-separated list, a start in the folder
// remembered under a profile key of the program section, the folder of the
// chosen file remembered, the default extension forced on saved names, and a
// failed dialog explained in a message box. A local object of its command.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <commdlg.h>

class QVFileBrowser {
public:
    enum { BufferSize = 260 };

    // Every text may be null, which counts as empty.
    QVFileBrowser(HWND owner, const char* filterList, const char* title, const char* initialFile,
                  const char* defaultExtension, const char* directoryKey, const char* initialFolder);
    ~QVFileBrowser();
    QVFileBrowser(const QVFileBrowser&) = delete;
    QVFileBrowser& operator=(const QVFileBrowser&) = delete;

    // True when a file was chosen; the path is then in the file buffer.
    bool BrowseForOpen();
    // True when a name was chosen.
    bool BrowseForSave();
    // A file of the chosen path exists.
    bool FileExists() const;

    const char* GetFileName() const { return fileBuffer; }
    const char* GetFileTitle() const { return fileTitleBuffer; }
    const RWCString& Filter() const { return filter; }
    const RWCString& InitialFolder() const { return initialFolder; }

    // Pairs of description and pattern, each followed by a NUL, and one NUL
    // more after the last.
    static RWCString MakeFilterString(const char* list);
    // The reason the error report names for an extended error code.
    static const char* ErrorReason(DWORD code);

private:
    bool Run(bool save);
    void RememberFolder();
    // False when the extension does not fit the buffer.
    bool ForceExtension();
    void ReportError(DWORD code);

    HWND owner;
    RWCString filter;
    RWCString title;
    RWCString initialFile;
    RWCString defaultExtension;
    RWCString directoryKey;
    RWCString initialFolder;
    char fileBuffer[BufferSize];
    char fileTitleBuffer[BufferSize];
    OPENFILENAMEA dialog;
};
