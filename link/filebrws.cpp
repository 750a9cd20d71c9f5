/*
 * Runs the Windows file dialogs for one choice of a file and keeps the result in a fixed buffer.
 * The constructor fills the dialog structure with pointers into the object's own strings and
 * buffers, so the object must outlive the dialog. BrowseForOpen and BrowseForSave settle the flags
 * and the starting folder, then both go through Run. Run shows the dialog, completes a saved name,
 * and either stores the folder for next time or reports the error.
 */
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include <cderr.h>
#include <cstring>

namespace {
RWCString Text(const char* s) { return RWCString(s ? s : ""); }
} // namespace

RWCString QVFileBrowser::MakeFilterString(const char* list)
{
    // Each comma ends a piece, so a description cannot contain one. "Text,*.txt" becomes "Text",
    // NUL, "*.txt", NUL, and the extra NUL below closes the list.
    RWCString s = Text(list);
    s += ',';
    for (size_t i = 0; i < s.length(); ++i)
        if (s[i] == ',') s[i] = '\0';
    // The terminator alone would end a list whose last pattern is missing
    // (a description only) one NUL short.
    s += '\0';
    return s;
}

QVFileBrowser::QVFileBrowser(HWND o, const char* filterList, const char* t, const char* initial, const char* ext,
                             const char* key, const char* folder)
    : owner(o), filter(MakeFilterString(filterList)), title(Text(t)), initialFile(Text(initial)),
      defaultExtension(Text(ext)), directoryKey(Text(key)), initialFolder(Text(folder))
{
    std::memset(fileBuffer, 0, sizeof fileBuffer);
    std::memset(fileTitleBuffer, 0, sizeof fileTitleBuffer);
    // A longer initial name is cut, and always terminated.
    std::strncpy(fileBuffer, initialFile.data(), BufferSize - 1);

    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = owner;
    dialog.hInstance = GetInstanceHandle();
    // An empty list would leave a filter of NULs alone, so the dialog gets none instead.
    dialog.lpstrFilter = filterList && *filterList ? filter.data() : nullptr;
    dialog.lpstrCustomFilter = nullptr;
    // The index counts from 1, so this selects the first pair.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileBuffer;
    dialog.nMaxFile = BufferSize;
    dialog.lpstrFileTitle = fileTitleBuffer;
    dialog.nMaxFileTitle = BufferSize;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = title.isNull() ? nullptr : title.data();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    dialog.lpstrDefExt = defaultExtension.isNull() ? nullptr : defaultExtension.data();
}

QVFileBrowser::~QVFileBrowser() {}

bool QVFileBrowser::BrowseForOpen()
{
    dialog.Flags |= OFN_FILEMUSTEXIST;
    // A folder given by the caller wins; the stored one is read only when there is none.
    if (initialFolder.isNull() && !directoryKey.isNull()) initialFolder = ReadSettingString(directoryKey.data(), "");
    return Run(false);
}

bool QVFileBrowser::BrowseForSave()
{
    dialog.Flags |= OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
    // Saving prefers the folder of the initial file to the stored one: "C:\shows\a.txt" starts in
    // "C:\shows\". The stored folder is still tried if this gives nothing.
    if (initialFolder.isNull() && !initialFile.isNull()) {
        RWCString drive, dir, name, ext;
        SplitPath(initialFile, drive, dir, name, ext);
        initialFolder = MergePath(drive, dir, "", "");
    }
    if (initialFolder.isNull() && !directoryKey.isNull()) initialFolder = ReadSettingString(directoryKey.data(), "");
    return Run(true);
}

bool QVFileBrowser::Run(bool save)
{
    // Set here and not in the constructor, because the browse functions may have just replaced the
    // string it points to.
    dialog.lpstrInitialDir = initialFolder.isNull() ? nullptr : initialFolder.data();
    DWORD error = 0;
    bool ok = seam::FileDialog(save, &dialog, &error) != FALSE;
    // The extension is settled before the folder is stored, so a refused name leaves the settings
    // alone.
    if (ok && save && !ForceExtension()) {
        // Appending would overrun the buffer: the name is refused whole
        // rather than cut.
        ok = false;
        error = FNERR_BUFFERTOOSMALL;
    }
    if (ok)
        RememberFolder();
    else
        ReportError(error);
    // Done after the error box too, so the owner has the focus again on every outcome.
    if (owner) ::SetFocus(owner);
    return ok;
}

void QVFileBrowser::RememberFolder()
{
    if (directoryKey.isNull()) return;
    RWCString drive, dir, name, ext;
    SplitPath(fileBuffer, drive, dir, name, ext);
    initialFolder = MergePath(drive, dir, "", "");
    if (initialFolder.isNull()) return;
    // Drops the last character, the closing backslash: "C:\shows\" is stored as "C:\shows". The
    // empty test above keeps the length from wrapping below zero.
    RWCString folder = initialFolder(0, initialFolder.length() - 1);
    WriteSettingString(directoryKey.data(), folder.data());
}

bool QVFileBrowser::ForceExtension()
{
    if (defaultExtension.isNull()) return true;
    RWCString wanted = "." + defaultExtension;
    RWCString drive, dir, name, ext;
    SplitPath(fileBuffer, drive, dir, name, ext);
    // Case does not matter, so "A.TXT" passes for "txt". Another extension is kept and the wanted
    // one added after it: "a.doc" becomes "a.doc.txt".
    if (ext.compareTo(wanted, RWCString::ignoreCase) == 0) return true;
    size_t length = std::strlen(fileBuffer);
    // The terminator needs a byte as well: with ".txt", 255 characters make 259 and fit, while 256
    // make 260 and are refused.
    if (length + wanted.length() >= BufferSize) return false;
    std::memcpy(fileBuffer + length, wanted.data(), wanted.length() + 1);
    return true;
}

const char* QVFileBrowser::ErrorReason(DWORD code)
{
    // The words are set into ReportError's sentence between "reported a" and "error", so they must
    // read well there.
    switch (code) {
    case CDERR_STRUCTSIZE: return "bad structure size";
    case CDERR_INITIALIZATION: return "initialization";
    case CDERR_NOTEMPLATE: return "missing template";
    case CDERR_NOHINSTANCE: return "missing instance handle";
    case CDERR_LOADSTRFAILURE: return "load string";
    case CDERR_FINDRESFAILURE: return "resource not found";
    case CDERR_LOADRESFAILURE: return "load resource";
    case CDERR_LOCKRESFAILURE: return "lock resource";
    case CDERR_MEMALLOCFAILURE: return "memory allocation";
    case CDERR_MEMLOCKFAILURE: return "memory lock";
    case CDERR_NOHOOK: return "missing hook function";
    case FNERR_SUBCLASSFAILURE: return "subclass";
    case FNERR_INVALIDFILENAME: return "invalid file name";
    case FNERR_BUFFERTOOSMALL: return "buffer too small";
    default: return "unrecognized";
    }
}

// Code 0 is how a cancelled dialog arrives, and it passes without a message.
void QVFileBrowser::ReportError(DWORD code)
{
    // Cancelled.
    if (code == 0) return;
    RWCString text = "The file browser call failed and reported a ";
    text += ErrorReason(code);
    text += " error.";
    ShowMessageBox(owner, text.data(), "Could Not Browse for File Name", MB_ICONSTOP);
}

bool QVFileBrowser::FileExists() const
{
    DWORD attributes = ::GetFileAttributesA(fileBuffer);
    // A folder of that name does not count, and an empty buffer gives false whatever the attribute
    // call returned.
    return fileBuffer[0] && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
