// Refresh timing of the device-library tree: a generated library of 1,000
// device files in 50 folders (with a few views and wizard files), the tree
// view shown in a window of its own and rebuilt from disk, beside a bare walk
// of the same folders with the plain find calls.
//   treebench [rounds]
#include "shell/treeview.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/twindow.h"
#include "qv/qvini.h"
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const int Folders = 50, DevicesPerFolder = 20;

// Seconds on a clock that never runs backwards, so only differences between two calls mean
// anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Gives the middle duration in milliseconds, so one slow round does not move the result. Nine
// rounds take element 4 of the sorted times; an even count takes the upper of the two middle ones.
// At least one round is needed, because the element is read without a check; main turns smaller
// counts away.
double Median(int rounds, const std::function<void()>& fn)
{
    std::vector<double> t;
    fn(); // warm-up
    for (int i = 0; i < rounds; ++i) {
        double s = Now();
        fn();
        t.push_back(Now() - s);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2] * 1000.0;
}

void Touch(const std::string& path)
{
    // CREATE_ALWAYS also empties a file that is already there. A failure is passed over, and the
    // file is then missing from the library.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
}

// Every file and folder below the folder, with the plain calls.
int BareWalk(const std::string& folder)
{
    int n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((folder + "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        // Skips "." and "..", which would otherwise send the recursion round the same folders
        // without end.
        if (fd.cFileName[0] == '.') continue;
        ++n;
        // A folder counts as one entry besides its contents. The path handed down must end in a
        // backslash, since the pattern and the names are appended directly.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) n += BareWalk(folder + fd.cFileName + "\\");
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
    return n;
}

void RemoveAll(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((folder + "*.*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Following ".." would delete outside the given folder.
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveAll(folder + name + "\\");
            else
                ::DeleteFileA((folder + name).c_str());
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(folder.c_str());
}

// Prints the box and answers IDOK at once, so a message does not hold up the run waiting for a
// click.
int PrintBox(HWND, const char* text, const char* caption, UINT)
{
    std::printf("box: %s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    // atoi gives 0 for text that is no number, so such an argument also ends here with code 2.
    if (rounds < 1) return 2;
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    char name[64];
    // The process id keeps the folders of two runs at the same time apart.
    std::snprintf(name, sizeof name, "treebench_%lu\\", ::GetCurrentProcessId());
    std::string folder = std::string(temp) + name;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    seam::SetProgramFolder(folder);
    seam::SetMessageBox(&PrintBox);
    Touch(folder + "qv.ini");

    std::string devices = folder + "Lib\\Devices\\", views = folder + "Lib\\Views\\";
    ::CreateDirectoryA((folder + "Lib").c_str(), nullptr);
    ::CreateDirectoryA(devices.c_str(), nullptr);
    ::CreateDirectoryA(views.c_str(), nullptr);
    const char* const kinds[] = {"Standard", "Deluxe", "Options", "Simple", "[E]"};
    for (int f = 0; f < Folders; ++f) {
        char sub[64];
        std::snprintf(sub, sizeof sub, "%sCategory %d\\", devices.c_str(), f + 1);
        ::CreateDirectoryA(sub, nullptr);
        for (int d = 0; d < DevicesPerFolder; ++d) {
            char file[MAX_PATH];
            // Twenty devices over five kinds give four of each kind in every folder.
            std::snprintf(file, sizeof file, "%sDevice %d.%s.dvc", sub, d + 1, kinds[d % 5]);
            Touch(file);
        }
        // Folders 1, 11, 21, 31 and 41 get a wizard file, five in all.
        if (f % 10 == 0) Touch(std::string(sub) + "Helper.wiz");
    }
    for (int v = 0; v < 20; ++v) Touch(views + "View " + std::to_string(v + 1) + ".qvw");
    IniWriteString("Directories", "DevicePath", devices.c_str());

    TWindow parent(nullptr, "treebench");
    parent.Attr.X = parent.Attr.Y = 0;
    parent.Attr.W = 300;
    parent.Attr.H = 700;
    if (!parent.Create()) return 1;
    parent.Show(SW_SHOW);
    QVTreeView* tree = new QVTreeView(&parent);
    tree->Attr.W = 280;
    tree->Attr.H = 660;
    if (!tree->Create()) return 1;

    double refresh = Median(rounds, [] { QVTreeView::Refresh(); });
    int entries = static_cast<int>(TreeView_GetCount(tree->Control()));
    int found = 0;
    // With every file created, the walk finds 50 folders, 1,000 devices, 5 wizard files and 20
    // views: 1,075 entries.
    double bare = Median(rounds, [&] { found = BareWalk(devices) + BareWalk(views); });
    double menu = Median(rounds, [] { QVTreeView::BuildDeviceMenu(); });
    std::printf("library: %d device files in %d folders, %d entries in the tree (%d found by the bare walk)\n",
                Folders * DevicesPerFolder, Folders, entries, found);
    std::printf("refresh: %.1f ms (goal: under 1000 ms); bare walk of the same folders: %.1f ms\n", refresh, bare);
    std::printf("device menu built from the tree: %.1f ms\n", menu);

    parent.Destroy();
    IniWriteString("Directories", "DevicePath", nullptr);
    RemoveAll(folder);
    // Only the refresh time decides the exit code here; the bare walk and the menu are printed for
    // comparison.
    return refresh < 1000.0 ? 0 : 1;
}
