/*
 * Turns a failed check into one line of text and ends the process with it, or hands it to an
 * installed handler.
 */
#include "qv/qvassert.h"
#include "platform/seams.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {
QVAssertHandler g_handler = nullptr;

std::string SourceName(const char* file)
{
    // The folder goes first, so a dot in a folder name cannot cut the result:
    // "src\qv.old\qvfile.cpp" becomes "qvfile". A null file gives an empty name.
    std::string f = file ? file : "";
    std::string::size_type slash = f.find_last_of("\\/");
    if (slash != std::string::npos) f.erase(0, slash + 1);
    std::string::size_type dot = f.rfind('.');
    if (dot != std::string::npos) f.erase(dot);
    return f;
}
} // namespace

void SetAssertHandler(QVAssertHandler handler) { g_handler = handler; }

void QVAssertFailed(QVAssertKind kind, const char* expr, const char* file, int line)
{
    char report[512];
    std::snprintf(report, sizeof report, kind == QVAssertPre ? "PreCondition failed: %s, file %s, line %d"
                                                             : "PostCondition failed: %s, file %s, line %d",
                  expr ? expr : "", SourceName(file).c_str(), line);
    // When the handler returns instead of throwing, execution continues after the failed check.
    if (g_handler) {
        g_handler(report);
        return;
    }
    seam::MessageBox(nullptr, report, "Assertion", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    ::ExitProcess(3);
}
