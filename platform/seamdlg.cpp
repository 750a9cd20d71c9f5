/*
 * Shows the Open or Save As dialog through a replaceable function pointer; error is optional and
 * is zeroed first, so success leaves it 0.
 */
#include "platform/seams.h"
#include <commdlg.h>

namespace seam {
namespace {
FileDialogFn g_fileDialog = nullptr;
}

void SetFileDialog(FileDialogFn fn) { g_fileDialog = fn; }
BOOL FileDialog(bool save, tagOFNA* dialog, DWORD* error)
{
    if (error) *error = 0;
    if (g_fileDialog) return g_fileDialog(save, dialog, error);
    BOOL ok = save ? ::GetSaveFileNameA(dialog) : ::GetOpenFileNameA(dialog);
    if (!ok && error) *error = ::CommDlgExtendedError();
    return ok;
}

} // namespace seam
