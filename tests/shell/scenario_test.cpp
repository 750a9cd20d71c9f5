// The design program end to end, driven as a user drives it: the real
// program from a private program folder with the real stand-in server, a view
// opened through the file dialog, compiled, a fader dragged with the mouse,
// the view saved, closed and opened again from the recent files; and the
// example the build lays down, opened as the README opens it, compiled, with
// a device of its library inserted from the Device menu. The tests read the
// engine through a client of their own and wait only on windows and states
// they can see from outside.
#include "config/cfgopts.h"
#include "document/block.h"
#include "document/bitmap.h"
#include "document/font.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/qvwfile.h"
#include "document/style.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "support/programproc.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "testpaths.h"

namespace {

// Generous: the first start of a program in a fresh Wine prefix is slow.
const DWORD Long = 30000;
const DWORD Short = 10000;
const unsigned long Gain = 0x12; // the algorithm's id
const unsigned long Level = 5;   // its control the fader moves
const long FaderId = 7, GainId = 3; // object ids
const long FaderX = 60, FaderY = 40, GainX = 180, GainY = 60;
const short StartValue = 8000;
const int Rise = 30; // pixels the fader is dragged up

std::string WinePath(std::string dir)
{
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

// The program folder the build lays down.
std::string Built() { return WinePath(TOLMIR_PROGRAM_DIR); }

// The example as the build made it: the program folder's copy is the user's.
std::string Example() { return WinePath(TOLMIR_EXAMPLE_DIR); }

// ---------------------------------------------------------------- the process

DWORD ProcessOf(HWND w)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid;
}

// A window's text as the window itself gives it (GetWindowText answers only
// a caption for another process's window, not an edit field's text).
std::string Text(HWND w)
{
    char text[512] = "";
    DWORD_PTR n = 0;
    if (w)
        ::SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, Short, &n);
    text[sizeof text - 1] = 0;
    return text;
}

std::string ClassOf(HWND w)
{
    char name[64] = "";
    ::GetClassNameA(w, name, sizeof name);
    return name;
}

// A visible top-level window of the process whose class and title are these
// (an empty title: any).
struct WindowSearch {
    DWORD pid;
    std::string cls, title;
    HWND found;
};

BOOL CALLBACK Matches(HWND w, LPARAM lp)
{
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    if (ProcessOf(w) != s->pid || !::IsWindowVisible(w) || ClassOf(w) != s->cls) return TRUE;
    if (!s->title.empty() && Text(w) != s->title) return TRUE;
    s->found = w;
    return FALSE;
}

HWND TopWindow(DWORD pid, const std::string& cls, const std::string& title)
{
    WindowSearch s{pid, cls, title, nullptr};
    ::EnumWindows(&Matches, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The MDI child whose title ends in the name.
HWND Document(HWND frame, const std::string& name)
{
    HWND client = ::FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    for (HWND c = client ? ::GetWindow(client, GW_CHILD) : nullptr; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        std::string t = Text(c);
        if (t.size() >= name.size() && t.compare(t.size() - name.size(), name.size(), name) == 0) return c;
    }
    return nullptr;
}

// The window's thread has come back to its messages.
bool Answers(HWND w)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, Long, &result) != 0;
}

std::string StatusLine(HWND frame) { return Text(::FindWindowExA(frame, nullptr, "QVStatusBar", nullptr)); }

// ---------------------------------------------------------------- input

void Send(INPUT& in) { ASSERT_EQ(1u, ::SendInput(1, &in, sizeof in)); }

void KeyEvent(WORD vk, bool down)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send(in);
}

void Press(WORD vk)
{
    KeyEvent(vk, true);
    KeyEvent(vk, false);
}

void WithAlt(WORD vk)
{
    KeyEvent(VK_MENU, true);
    Press(vk);
    KeyEvent(VK_MENU, false);
}

void Type(const std::string& text)
{
    for (char c : text) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wScan = static_cast<unsigned char>(c);
        in.ki.dwFlags = KEYEVENTF_UNICODE;
        Send(in);
        in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        Send(in);
    }
}

// The pointer to a screen point. The display answers each move later, and
// the desktop's thread hands that answer on as a move of its own; the pointer
// counts as there once the desktop has passed on what it had and the pointer
// still stands there.
bool MouseTo(POINT p)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    // Rounded up: the system takes the pixel under the normalised point.
    in.mi.dx = static_cast<LONG>((p.x * 65536L + w - 1) / w);
    in.mi.dy = static_cast<LONG>((p.y * 65536L + h - 1) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof in);
    POINT at = {};
    auto there = [&] {
        ::GetCursorPos(&at);
        return at.x == p.x && at.y == p.y;
    };
    bool ok = testenv::PumpUntil(there, Short);
    for (int round = 0; ok && round < 2; ++round) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(::GetDesktopWindow(), WM_NULL, 0, 0, SMTO_NORMAL, Short, &result);
        ok = testenv::PumpUntil(there, Short);
    }
    return ok;
}

void Button(bool down)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    Send(in);
}

// The window that takes the keys, and the one with the focus in it.
HWND Foreground() { return ::GetForegroundWindow(); }
HWND FocusOf(HWND top)
{
    GUITHREADINFO info = {sizeof info};
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(top, nullptr), &info) ? info.hwndFocus : nullptr;
}
// The window that holds the mouse in that window's thread.
HWND CaptureOf(HWND w)
{
    GUITHREADINFO info = {sizeof info};
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndCapture : nullptr;
}

// A parking place for the pointer, off the frame and its menus.
bool ParkPointer()
{
    return MouseTo(POINT{::GetSystemMetrics(SM_CXSCREEN) - 40, ::GetSystemMetrics(SM_CYSCREEN) - 40});
}

// What the screen shows of a window's client area, box by box (client
// coordinates; 100 %, not scrolled, so view units), once the window has
// painted what it had to.
typedef std::vector<uint32_t> Pixels;
Pixels Capture(HWND w, const std::vector<TRect>& boxes)
{
    testenv::PumpUntil([&] { return !::GetUpdateRect(w, nullptr, FALSE); }, Short);
    RECT client;
    ::GetClientRect(w, &client);
    POINT origin = {0, 0};
    ::ClientToScreen(w, &origin);
    const int cw = client.right, ch = client.bottom;
    Pixels seen;
    if (cw <= 0 || ch <= 0) return seen;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cw;
    bi.bmiHeader.biHeight = -ch;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, dib);
    ::BitBlt(mem, 0, 0, cw, ch, screen, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    for (const TRect& b : boxes)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                seen.push_back(x >= 0 && y >= 0 && x < cw && y < ch ? px[y * cw + x] : 0xFFFFFFFFu);
    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return seen;
}

// Whether the screen shows a box drawn: a good share of its client in the
// dialog face colour, not a rectangle left black.
bool ShowsDialogFace(HWND box)
{
    RECT client;
    if (!::GetClientRect(box, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const Pixels seen = Capture(box, {TRect(0, 0, client.right, client.bottom)});
    const COLORREF face = ::GetSysColor(COLOR_3DFACE);
    const uint32_t want = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    size_t faced = 0;
    for (uint32_t px : seen)
        if ((px & 0xFFFFFFu) == want) ++faced;
    return !seen.empty() && faced * 4 >= seen.size();
}

// ---------------------------------------------------------------- the engine

class EngineReader {
public:
    EngineReader() : client(CreateDpuClient("loc2", "loc2", nullptr)) {}
    // -1 while the engine does not know the parameter.
    int Value(unsigned long id, std::string* text = nullptr)
    {
        char buffer[64] = "";
        int status = 0;
        int16_t v = client ? client->prm_getvalue(static_cast<uint32_t>(id), buffer, &status) : 0;
        buffer[sizeof buffer - 1] = 0;
        if (text) *text = buffer;
        return client && status == 0 ? v : -1;
    }
    bool WaitFor(unsigned long id, int value, DWORD ms = Short)
    {
        return testenv::PumpUntil([&] { return Value(id) == value; }, ms);
    }
    std::unique_ptr<QVdpuVirtual> client;
};

// ---------------------------------------------------------------- the view

// The view file as the program writes it: an algorithm and a fader on it.
void WriteView(const std::string& path)
{
    QVAlgorithmObject* gain = new QVAlgorithmObject;
    gain->SetAlgorithmText("GAIN");
    gain->SetIds(0, 0, Gain);
    gain->SetFlags(PrettyText | PrettyBlock | PrettyFixedSize);
    gain->SetCaption("Gain");
    gain->SetFixedSize(60, 30);
    gain->UpdateSize();
    gain->Place(GainX, GainY);
    QVControlObject* fader = new QVControlObject;
    fader->SetFlags(PrettyStyle);
    fader->SetStyle(GetStyle(StyleNumberByName("fader - normal")));
    fader->SetControlFlags(ControlGesture | ControlTyping);
    fader->SetIds(0, 0, Gain, Level);
    fader->SetRawValue(StartValue);
    fader->SetValueText(std::to_string(StartValue).c_str());
    fader->UpdateSize();
    fader->Place(FaderX, FaderY);
    IdAccessInfo gainId = {1, 1, 0, GainId}, faderId = {1, 1, 0, FaderId};
    gain->AccessId(&gainId);
    fader->AccessId(&faderId);
    QVView view;
    QVObjectList list;
    list.append(gain);
    list.append(fader);
    view.InsertObjects(list);
    view.SetWindowPosition(20, 20);
    view.SetWindowSize(320, 220);
    ASSERT_TRUE(SaveViewFile(path.c_str(), &view, nullptr));
}

struct Seen {
    std::string type;
    long id;
    TRect bounds;
    bool operator==(const Seen& o) const { return type == o.type && id == o.id && bounds == o.bounds; }
};

std::vector<Seen> ObjectsOf(QVView* view)
{
    std::vector<Seen> seen;
    for (QVObject* o : view->Objects()) seen.push_back({o->GetTypeName(), o->GetId(6), o->GetBounds()});
    return seen;
}

QVView* ReadView(const std::string& path)
{
    QVView* view = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(path.c_str(), view, options, false);
    delete options;
    for (const testenv::MessageBoxCall& box : testenv::MessageBoxes()) ADD_FAILURE() << box.text;
    return view;
}

// Where the objects are drawn, inside the marks a selection adds around them.
std::vector<TRect> ObjectBoxes(QVView* view)
{
    std::vector<TRect> boxes;
    for (QVObject* o : view->Objects()) {
        TRect b = o->GetBounds();
        boxes.push_back(TRect(b.left + 3, b.top + 3, b.right - 3, b.bottom - 3));
    }
    return boxes;
}

QVControlObject* FaderOf(QVView* view)
{
    for (QVObject* o : view->Objects())
        if (auto* c = dynamic_cast<QVControlObject*>(o)) return c;
    return nullptr;
}

// ---------------------------------------------------------------- the test

class Scenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The product's own modules write and read the view in this process.
        IniWriteString("Directories", "BitmapPath", (Built() + "Bmps\\").c_str());
        ResetProgramGlobals();
        InitBitMapCache();
        InitFonts((Built() + "morlan.fon").c_str());
        InitBlockStyles(32);
        InitStyles();
        InitViewModes();
        InitObjectModules();
    }
    void TearDown() override
    {
        reader.reset();
        ExitObjectModules();
        TermViewModes();
        TermStyles();
        TermBlockStyles();
        TermFonts();
        TermBitMapCache();
        IniWriteString("Directories", "BitmapPath", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        ResetProgramGlobals();
    }

    // Puts the program in a folder of its own, as an installation has it.
    void Install()
    {
        for (const char* name : {"tolmir.exe", "qvdpu.exe", "morlan.fon"})
            ASSERT_TRUE(::CopyFileA((Built() + name).c_str(), dir.file(name).c_str(), FALSE)) << name;
        ::CreateDirectoryA(dir.file("Bmps").c_str(), nullptr);
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA((Built() + "Bmps\\*.bmp").c_str(), &fd);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        do {
            ASSERT_TRUE(::CopyFileA((Built() + "Bmps\\" + fd.cFileName).c_str(),
                                    dir.file(std::string("Bmps\\") + fd.cFileName).c_str(), FALSE));
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
        static int run = 0;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "Scenario%lu_%d_", static_cast<unsigned long>(::GetCurrentProcessId()),
                      ++run);
        std::string ini = std::string("[Tolmir]\r\nMaximizeFrame=False\r\nMaximizeView=False\r\nShowTreeView=False\r\n"
                                      "FramePosition=0 0 900 700\r\nZoomPercent=100\r\n"
                                      "[communications]\r\nShMemName=") + prefix + "\r\n";
        testenv::WriteFile(dir.file("qv.ini"), ini);
        // This process reaches the same server.
        IniWriteString("communications", "ShMemName", prefix);
    }

    // The installed program started on a view of its own, up to "Ready" with
    // the view open and its server up.
    void StartOnAView(programproc::Process& program, HWND& view)
    {
        Install();
        const std::string path = dir.file("scenario.qvw");
        WriteView(path);
        ASSERT_TRUE(program.Start(dir.file("tolmir.exe"), "\"" + path + "\"", dir.path()));
        ASSERT_TRUE(testenv::PumpUntil([&] {
            return (frame = TopWindow(program.pi.dwProcessId, "QVFrameWindow_Vextal_1.3", "")) != nullptr;
        }, Long));
        ASSERT_TRUE(ParkPointer());
        ASSERT_TRUE(testenv::PumpUntil([&] { return StatusLine(frame) == "Ready"; }, Long)) << StatusLine(frame);
        ASSERT_TRUE(testenv::PumpUntil([&] { return (view = Document(frame, "scenario.qvw")) != nullptr; }, Long));
        ASSERT_TRUE(serverproc::WaitForServer(0)) << "the program started its server";
    }

    // Brings the frame to the front, where the keys go.
    void Front()
    {
        ::SetForegroundWindow(frame);
        ASSERT_TRUE(testenv::PumpUntil([&] {
            HWND f = Foreground();
            return f == frame;
        }, Short)) << "foreground " << ClassOf(Foreground()) << " " << Text(Foreground());
    }

    // A menu item by the letters of its popup and of the item, or by moving
    // down to it: the popup is seen open before the item is chosen.
    void Menu(WORD popup, WORD letter, int downs = -1)
    {
        Front();
        WithAlt(popup);
        ASSERT_TRUE(testenv::PumpUntil([&] { return TopWindow(ProcessOf(frame), "#32768", "") != nullptr; }, Short))
            << "the menu opened";
        if (downs < 0) {
            Press(letter);
        } else {
            for (int i = 0; i < downs; ++i) Press(VK_DOWN);
            Press(VK_RETURN);
        }
        ASSERT_TRUE(testenv::PumpUntil([&] { return TopWindow(ProcessOf(frame), "#32768", "") == nullptr; }, Short))
            << "the menu closed";
    }

    // F9 in the view window, and the status box acknowledged once it is done.
    void Compile(HWND view)
    {
        Front();
        ASSERT_TRUE(testenv::PumpUntil([&] { return FocusOf(frame) == view; }, Short)) << "the view has the focus";
        Press(VK_F9);
        HWND box = nullptr;
        ASSERT_TRUE(testenv::PumpUntil([&] {
            box = TopWindow(ProcessOf(frame), "#32770", "Compiling Configuration");
            return box && ::IsWindowVisible(::GetDlgItem(box, IDOK));
        }, Long)) << "the compile ended";
        EXPECT_EQ("Compile successful", Text(::GetDlgItem(box, 100))) << Text(::GetDlgItem(box, 101));
        ASSERT_TRUE(testenv::PumpUntil([&] { return FocusOf(box) == ::GetDlgItem(box, IDOK); }, Short));
        Press(VK_RETURN);
        ASSERT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }, Short));
    }

    POINT Screen(HWND view, long vx, long vy)
    {
        POINT p = {static_cast<LONG>(vx), static_cast<LONG>(vy)}; // 100 %, not scrolled
        ::ClientToScreen(view, &p);
        return p;
    }

    testenv::TempDir dir;
    std::unique_ptr<EngineReader> reader;
    HWND frame = nullptr;
};

} // namespace

TEST_F(Scenario, AViewOpenedCompiledDraggedSavedClosedAndReopened)
{
    Install();
    const std::string path = dir.file("scenario.qvw");
    WriteView(path);
    std::unique_ptr<QVView> written(ReadView(path));
    ASSERT_TRUE(written && FaderOf(written.get()));
    // What the drag must give, by the fader arithmetic: up by Rise pixels at
    // factor 12 over the travel of the fader's style.
    QVControlObject* model = FaderOf(written.get());
    model->UpdateSize();
    const TRect faderBox = model->GetBounds();
    const long height = model->GestureHeight();
    ASSERT_GT(height, 0);
    const long k = 32767 / 12;
    auto valueAfter = [&](int up) { return static_cast<int>(StartValue + 12.0 * up * k / height); };
    const int expected = valueAfter(Rise);
    ASSERT_LT(expected, 32767);
    const unsigned long id = MakeControlId(0, 0, Gain, Level);

    programproc::Process program;
    ASSERT_TRUE(program.Start(dir.file("tolmir.exe"), "", dir.path()));
    ASSERT_TRUE(testenv::PumpUntil([&] {
        return (frame = TopWindow(program.pi.dwProcessId, "QVFrameWindow_Vextal_1.3", "")) != nullptr;
    }, Long));
    ASSERT_TRUE(ParkPointer());
    ASSERT_TRUE(testenv::PumpUntil([&] { return StatusLine(frame) == "Ready"; }, Long)) << StatusLine(frame);
    reader.reset(new EngineReader);
    ASSERT_TRUE(reader->client) << "the program started its server";

    // File > Open..., the path typed into the file dialog.
    Menu('F', 'O');
    HWND dialog = nullptr;
    ASSERT_TRUE(testenv::PumpUntil([&] { return (dialog = TopWindow(ProcessOf(frame), "#32770", "Open View")); },
                                   Short));
    HWND edit = nullptr;
    ASSERT_TRUE(testenv::PumpUntil([&] {
        edit = Foreground() == dialog ? FocusOf(dialog) : nullptr;
        return edit && ClassOf(edit) == "Edit";
    }, Short)) << "the file name field has the focus";
    Type(path);
    ASSERT_TRUE(testenv::PumpUntil([&] { return Text(edit) == path; }, Short)) << Text(edit);
    Press(VK_RETURN);
    HWND view = nullptr;
    ASSERT_TRUE(testenv::PumpUntil([&] { return (view = Document(frame, "scenario.qvw")) != nullptr; }, Long));
    EXPECT_FALSE(::IsWindow(dialog) && ::IsWindowVisible(dialog));

    // F9: the engine runs the view with the fader's value.
    Compile(view);
    ASSERT_TRUE(reader->WaitFor(id, StartValue)) << reader->Value(id);

    // Control mode, and the fader dragged up with the mouse in three moves.
    Menu('M', 'C');
    const long cx = (faderBox.left + faderBox.right) / 2, cy = (faderBox.top + faderBox.bottom) / 2;
    ASSERT_TRUE(MouseTo(Screen(view, cx, cy)));
    Button(true);
    ASSERT_TRUE(testenv::PumpUntil([&] { return CaptureOf(view) == view; }, Short)) << "the press reached the view";
    for (int step = 1; step <= 3; ++step) {
        int up = Rise * step / 3;
        ASSERT_TRUE(MouseTo(Screen(view, cx, cy - up)));
        EXPECT_TRUE(reader->WaitFor(id, valueAfter(up))) << "move " << step << ": " << reader->Value(id);
    }
    Button(false);
    ASSERT_TRUE(testenv::PumpUntil([&] { return CaptureOf(view) == nullptr; }, Short)) << "the release reached it";
    ASSERT_TRUE(ParkPointer());
    std::string engineText;
    EXPECT_EQ(expected, reader->Value(id, &engineText));
    EXPECT_EQ(std::to_string(expected), engineText);

    // File > Save.
    const std::string before = testenv::ReadFile(path);
    Menu('F', 'S');
    ASSERT_TRUE(testenv::PumpUntil([&] { return testenv::ReadFile(path) != before; }, Short)) << "the save began";
    ASSERT_TRUE(Answers(frame)) << "and ended";
    const std::string saved = testenv::ReadFile(path);
    std::unique_ptr<QVView> onDisk(ReadView(path));
    ASSERT_TRUE(onDisk && FaderOf(onDisk.get()));
    EXPECT_EQ(ObjectsOf(written.get()), ObjectsOf(onDisk.get())) << "the same objects at the same places";
    EXPECT_EQ(expected, FaderOf(onDisk.get())->GetRawValue());
    EXPECT_EQ(engineText, FaderOf(onDisk.get())->GetValueText().str());
    EXPECT_TRUE(testenv::Exists(dir.file("scenario.BAK"))) << "the previous version stays beside it";
    // The picture once two looks agree, so no paint was half done.
    Pixels shown;
    ASSERT_TRUE(testenv::PumpUntil([&] {
        Pixels again = Capture(view, ObjectBoxes(written.get()));
        bool same = again == shown;
        shown = again;
        return same;
    }, Short));
    ASSERT_GT(std::set<uint32_t>(shown.begin(), shown.end()).size(), 2u) << "the objects are on the screen";

    // File > Close, the fifth item of the menu.
    Menu('F', 0, 4);
    ASSERT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(view); }, Short)) << "the view closed";

    // The recent file, the first of the list.
    Menu('F', '1');
    ASSERT_TRUE(testenv::PumpUntil([&] { return (view = Document(frame, "scenario.qvw")) != nullptr; }, Long));
    EXPECT_TRUE(testenv::PumpUntil([&] { return Capture(view, ObjectBoxes(written.get())) == shown; }, Short))
        << "the view shows its objects where and as they were saved";
    EXPECT_EQ(saved, testenv::ReadFile(path)) << "the reopen leaves the file as it is";

    // Compiled again, the engine takes the value the reopened fader holds.
    Compile(view);
    EXPECT_TRUE(reader->WaitFor(id, expected)) << reader->Value(id);

    reader.reset();
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    int code = 99;
    EXPECT_TRUE(testenv::PumpUntil([&] { return (code = program.Wait(0)) != -1; }, Long));
    EXPECT_EQ(0, code);
    EXPECT_EQ(saved, testenv::ReadFile(path));
    serverproc::StopServer(0);
}

namespace {

// A folder and its sub-folders, copied whole.
void CopyTree(const std::string& from, const std::string& to)
{
    ::CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((from + "\\*").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << from;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            ASSERT_TRUE(::CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE)) << name;
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
}

// The faders of a view: their engine ids and values.
std::map<unsigned long, int> Faders(QVView* view)
{
    std::map<unsigned long, int> faders;
    for (QVObject* o : view->Objects())
        if (auto* c = dynamic_cast<QVControlObject*>(o))
            if (c->GetControlFlags() & ControlGesture) faders[c->GetControlId()] = c->GetRawValue();
    return faders;
}

class ExampleRun : public Scenario {
protected:
    void InstallExample()
    {
        Install();
        for (const char* folder : {"Devices", "Views"}) CopyTree(Example() + folder, dir.file(folder));
        // The device library beside the views, as a user shows it.
        std::string ini = testenv::ReadFile(dir.file("qv.ini"));
        ini.replace(ini.find("ShowTreeView=False"), 18, "ShowTreeView=True");
        testenv::WriteFile(dir.file("qv.ini"), ini);
    }
    // Each fader's value as the engine holds it.
    void EngineHolds(const std::map<unsigned long, int>& faders)
    {
        for (const auto& f : faders)
            EXPECT_TRUE(reader->WaitFor(f.first, f.second)) << std::hex << f.first << ": " << reader->Value(f.first);
    }
};

} // namespace

// The first run as the README tells it: the example view opened from the
// command line, compiled on the stand-in server, a device of the example
// library inserted from the Device menu, compiled again, and the engine
// holding every fader's value, the new device's too.
TEST_F(ExampleRun, TheExampleCompilesAndTakesADeviceFromTheDeviceMenu)
{
    InstallExample();
    const std::string path = dir.file("Views\\Example.qvw");
    std::unique_ptr<QVView> example(ReadView(path));
    ASSERT_TRUE(example);
    const std::map<unsigned long, int> faders = Faders(example.get());
    ASSERT_GE(faders.size(), 2u);

    programproc::Process program;
    ASSERT_TRUE(program.Start(dir.file("tolmir.exe"), "Views\\Example.qvw", dir.path()));
    ASSERT_TRUE(testenv::PumpUntil([&] {
        return (frame = TopWindow(program.pi.dwProcessId, "QVFrameWindow_Vextal_1.3", "")) != nullptr;
    }, Long));
    ASSERT_TRUE(ParkPointer());
    ASSERT_TRUE(testenv::PumpUntil([&] { return StatusLine(frame) == "Ready"; }, Long)) << StatusLine(frame);
    HWND view = nullptr;
    ASSERT_TRUE(testenv::PumpUntil([&] { return (view = Document(frame, "Example.qvw")) != nullptr; }, Long));
    reader.reset(new EngineReader);
    ASSERT_TRUE(reader->client) << "the program started its server";

    Compile(view);
    EngineHolds(faders);

    // Device > Processing > Gain, its first device, placed below the chain.
    Front();
    WithAlt('D');
    ASSERT_TRUE(testenv::PumpUntil([&] { return TopWindow(ProcessOf(frame), "#32768", "") != nullptr; }, Short))
        << "the Device menu opened";
    Press(VK_DOWN);
    Press(VK_RIGHT);
    auto menus = [&] {
        int n = 0;
        for (HWND w = ::FindWindowA("#32768", nullptr); w; w = ::FindWindowExA(nullptr, w, "#32768", nullptr))
            if (ProcessOf(w) == ProcessOf(frame) && ::IsWindowVisible(w)) ++n;
        return n;
    };
    ASSERT_TRUE(testenv::PumpUntil([&] { return menus() == 2; }, Short)) << "the Processing folder opened";
    Press(VK_RETURN);
    ASSERT_TRUE(testenv::PumpUntil([&] { return menus() == 0; }, Short)) << "the menu closed";
    ASSERT_TRUE(testenv::PumpUntil([&] { return StatusLine(frame) == "Select Location"; }, Short))
        << StatusLine(frame);
    ASSERT_TRUE(MouseTo(Screen(view, 160, 320)));
    Button(true);
    Button(false);
    ASSERT_TRUE(testenv::PumpUntil([&] { return StatusLine(frame) == "Inserted"; }, Short)) << StatusLine(frame);
    ASSERT_TRUE(ParkPointer());

    Compile(view);
    // Saved, the view names the new device's fader beside the others.
    const std::string before = testenv::ReadFile(path);
    Menu('F', 'S');
    ASSERT_TRUE(testenv::PumpUntil([&] { return testenv::ReadFile(path) != before; }, Short)) << "the save began";
    ASSERT_TRUE(Answers(frame)) << "and ended";
    std::unique_ptr<QVView> saved(ReadView(path));
    ASSERT_TRUE(saved);
    const std::map<unsigned long, int> now = Faders(saved.get());
    EXPECT_EQ(faders.size() + 1, now.size()) << "the Gain's fader came with it";
    for (const auto& f : faders) EXPECT_EQ(1u, now.count(f.first)) << std::hex << f.first;
    EngineHolds(now);

    reader.reset();
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    int code = 99;
    EXPECT_TRUE(testenv::PumpUntil([&] { return (code = program.Wait(0)) != -1; }, Long))
        << ::testing::PrintToString(programproc::Boxes(program, frame));
    EXPECT_EQ(0, code);
    serverproc::StopServer(0);
}

// The server gone, the next compile starts it again; the server's window comes
// up while the compile's box is open, and the box keeps the keys and the
// mouse: a click on its OK closes it, and so does Enter the next time.
TEST_F(Scenario, ACompileAfterTheServerDiedLeavesItsBoxAnsweringClickAndEnter)
{
    programproc::Process program;
    HWND view = nullptr;
    StartOnAView(program, view);
    if (HasFatalFailure()) return;

    // F9 in the view, up to the compile's end: the box with its OK shown.
    auto compileBox = [&] {
        HWND box = nullptr;
        Front();
        EXPECT_TRUE(testenv::PumpUntil([&] { return FocusOf(frame) == view; }, Short)) << "the view has the focus";
        Press(VK_F9);
        testenv::PumpUntil([&] {
            box = TopWindow(ProcessOf(frame), "#32770", "Compiling Configuration");
            return box && ::IsWindowVisible(::GetDlgItem(box, IDOK));
        }, Long);
        return box;
    };
    for (int round = 0; round < 2; ++round) {
        HWND old = serverproc::RegisteredWindow(0);
        serverproc::KillServer(0);
        // The first call after the kill finds the link dead; the compile
        // after that starts the server again.
        HWND box = compileBox();
        ASSERT_TRUE(box) << "round " << round;
        if (!testenv::PumpUntil([&] { return serverproc::RegisteredWindow(0) != nullptr; }, 0)) {
            ASSERT_TRUE(testenv::PumpUntil([&] { return FocusOf(box) == ::GetDlgItem(box, IDOK); }, Short));
            Press(VK_RETURN);
            ASSERT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }, Short));
            ASSERT_TRUE(box = compileBox()) << "round " << round;
        }
        HWND server = nullptr;
        ASSERT_TRUE(testenv::PumpUntil([&] {
            server = serverproc::RegisteredWindow(0);
            return server && server != old;
        }, Long)) << "the compile started the server again";
        ASSERT_TRUE(testenv::PumpUntil([&] { return ::IsWindowVisible(server) != FALSE; }, Long));
        ASSERT_TRUE(Answers(server)) << "the server has shown its window";
        EXPECT_EQ(box, Foreground()) << ClassOf(Foreground()) << " " << Text(Foreground());
        EXPECT_TRUE(testenv::PumpUntil([&] { return ShowsDialogFace(box); }, Short))
            << "the box is drawn on the screen, round " << round;
        HWND ok = ::GetDlgItem(box, IDOK);
        if (round == 0) {
            RECT r;
            ::GetWindowRect(ok, &r);
            ASSERT_TRUE(MouseTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
            Button(true);
            Button(false);
        } else {
            ASSERT_TRUE(testenv::PumpUntil([&] { return FocusOf(box) == ok; }, Short));
            Press(VK_RETURN);
        }
        EXPECT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }, Short))
            << (round == 0 ? "a click on OK" : "Enter") << " closes the box";
        ASSERT_TRUE(ParkPointer());
    }

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(testenv::PumpUntil([&] { return program.Wait(0) != -1; }, Long));
    serverproc::StopServer(0);
}

// The same for Diagnostics: with the server gone, the command starts it again
// (after Retry, when the first try only found the link dead); the dialog keeps
// the front once the server's window is up, is drawn, and a click on its Done
// closes it.
TEST_F(Scenario, DiagnosticsAfterTheServerDiedLeaveTheirDialogAnsweringAClick)
{
    programproc::Process program;
    HWND view = nullptr;
    StartOnAView(program, view);
    if (HasFatalFailure()) return;

    auto click = [](HWND button) {
        RECT r;
        ::GetWindowRect(button, &r);
        ASSERT_TRUE(MouseTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        Button(true);
        Button(false);
    };
    HWND old = serverproc::RegisteredWindow(0);
    serverproc::KillServer(0);
    Menu('T', 'D');
    const DWORD pid = program.pi.dwProcessId;
    HWND dialog = nullptr, server = nullptr;
    auto serverBack = [&] {
        server = serverproc::RegisteredWindow(0);
        return server && server != old && ::IsWindowVisible(server);
    };
    // A problem while the link is found dead: Retry, as a user would.
    for (int tries = 0; tries < 3; ++tries) {
        HWND problem = nullptr;
        ASSERT_TRUE(testenv::PumpUntil([&] {
            dialog = TopWindow(pid, "#32770", "Hardware Diagnostics");
            problem = TopWindow(pid, "#32770", "Diagnostics Problem");
            return dialog && (problem || serverBack());
        }, Long)) << "the dialog is up and the server is back";
        if (!problem) break;
        ASSERT_TRUE(::GetDlgItem(problem, IDRETRY)) << Text(::GetDlgItem(problem, 0xFFFF));
        click(::GetDlgItem(problem, IDRETRY));
        ASSERT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(problem) || !::IsWindowVisible(problem); }, Short));
        ASSERT_TRUE(ParkPointer());
    }
    ASSERT_TRUE(testenv::PumpUntil(serverBack, Long)) << "Diagnostics started the server again";
    ASSERT_TRUE(Answers(server)) << "the server has shown its window";
    HWND done = ::GetDlgItem(dialog, 97);
    ASSERT_TRUE(testenv::PumpUntil([&] { return ::IsWindowEnabled(done) != FALSE; }, Long)) << "the dialog is idle";
    EXPECT_EQ(dialog, Foreground()) << ClassOf(Foreground()) << " " << Text(Foreground());
    EXPECT_TRUE(testenv::PumpUntil([&] { return ShowsDialogFace(dialog); }, Short)) << "the dialog is drawn";
    click(done);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, Short))
        << "a click on Done closes the dialog";
    ASSERT_TRUE(ParkPointer());

    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(testenv::PumpUntil([&] { return program.Wait(0) != -1; }, Long));
    serverproc::StopServer(0);
}
