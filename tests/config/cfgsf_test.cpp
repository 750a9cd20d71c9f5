// The cinema processor's configuration against an in-process engine whose
// simulated processor on COM1 the tests set up: connecting in its scenarios,
// the connection watch, the close prompt, the title and the settings
// commands. Dialogs are answered by a timer while they run; message boxes and
// file dialogs go through the seams.
#include "config/cfgscn.h"
#include "config/cfgsf.h"
#include "config/compinfo.h"
#include "config/compobjs.h"
#include "config/sersova.h"
#include "document/view.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvexec.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <commdlg.h>
#include <gtest/gtest.h>
#include <cctype>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testenv::Exists;
using testenv::MessageBoxes;
using testenv::ReadFile;
using testenv::WriteFile;

// The one control the tests follow. The preset files name it as 0x00000101, and Value() reads it
// back from the engine under this id.
const uint32_t Control = 0x101;

// A compile the test controls.
class Cinema : public QVConfigScreenfolkvale {
public:
    // Only Compile is replaced; connecting, saving, prompting and titles run the real code of the
    // base class.
    explicit Cinema(const char* name) : QVConfigScreenfolkvale(name) {}
    // Writes the compile state directly, so that most tests can connect without a compile.
    void SetCompiled(bool on) { stateA = on ? ConfigCompiled : ConfigNotCompiled; }
    // Sets both flags at once. A test that wants to change one must restate the other.
    void SetDirty(bool screen, bool processor)
    {
        screenSettingsDirty = screen;
        processorSettingsDirty = processor;
    }
    // Changes the stored name only. The title follows when something calls UpdateTitle or when an
    // operation of the configuration renews it.
    void SetSettingsFile(const std::string& path) { settingsFileName = path.c_str(); }
    bool Compile(CompileInfo& reporter) override
    {
        // Counted before the outcome is chosen, so a compile that throws or fails counts as well.
        ++compiles;
        // The caller must have its wait box up by now, as the reporter writes its lines into that
        // window.
        EXPECT_NE(nullptr, reporter.GetHWindow()) << "the wait box";
        // Checked before compileWorks, so a test that sets both gets the exception and no reporter
        // lines.
        if (compileThrows) throw QV_ERROR(19);
        if (compileWorks) stateA = ConfigCompiled;
        else {
            // As the compile reports a failure.
            reporter.SetLine(0, "Compile failed because:");
            // The indent is deliberate: the message that Connect builds from this line is expected
            // without the leading spaces and with a full stop added.
            reporter.SetLine(1, "    nothing to compile - how boring");
        }
        return compileWorks;
    }
    // The title is the name of the view, or empty while no view has been adopted.
    std::string Title() const { return view ? view->GetName().str() : std::string(); }
    int compiles = 0;
    bool compileWorks = true;
    bool compileThrows = false;
};

// Answers the dialogs as they show, in order: a visible window of this
// process with the title and the button gets the button's click.
struct Dialogs {
    struct Answer {
        std::string title;
        int button;
    };
    // Only the front entry is looked for. A dialog that shows out of turn gets no click, and one
    // that shows with the queue empty stays open, so a test must queue an answer for each dialog
    // it causes.
    static std::deque<Answer> queue;
    static std::vector<std::string> seen; // "title: text of static 100"

    // Carries the wanted answer into the window enumeration and the matching window back out;
    // found stays null when nothing matched.
    struct Search {
        const Answer* answer;
        HWND found;
    };
    // EnumWindows calls this for the top-level windows: TRUE goes on to the next one, FALSE ends
    // the search at the match.
    static BOOL CALLBACK Each(HWND h, LPARAM p)
    {
        Search* s = reinterpret_cast<Search*>(p);
        DWORD process = 0;
        ::GetWindowThreadProcessId(h, &process);
        // Windows of other programs may carry the same title, and a hidden window is not yet ready
        // for its click.
        if (process != ::GetCurrentProcessId() || !::IsWindowVisible(h)) return TRUE;
        char title[256] = "";
        ::GetWindowTextA(h, title, sizeof title);
        // The title alone is not enough: the window must also own the button, or the click posted
        // later would have no target.
        if (s->answer->title != title || !::GetDlgItem(h, s->answer->button)) return TRUE;
        s->found = h;
        return FALSE;
    }
    // Runs on the test's own thread whenever a message loop dispatches the timer. A modal dialog
    // has such a loop, which is how it can be answered while Connect or a similar call is still
    // waiting for it.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (queue.empty()) return;
        Search s{&queue.front(), nullptr};
        ::EnumWindows(&Each, reinterpret_cast<LPARAM>(&s));
        // The dialog is not up yet. The answer stays at the front and the next tick looks again.
        if (!s.found) return;
        char text[2048] = "";
        ::GetDlgItemTextA(s.found, 100, text, sizeof text);
        // The text is taken before the click, since the click may close the dialog and its static
        // with it.
        seen.push_back(queue.front().title + ": " + text);
        int id = queue.front().button;
        // Removed before the click is posted, so that one answer clicks once. Two answers with the
        // same title are served on separate ticks.
        queue.pop_front();
        // Handled before the next tick, which comes only once the queue is empty.
        ::PostMessageA(::GetDlgItem(s.found, id), BM_CLICK, 0, 0);
    }
    // The queue and the record are static and outlive a test, so each SetUp empties them.
    static void Reset()
    {
        queue.clear();
        seen.clear();
    }
};
std::deque<Dialogs::Answer> Dialogs::queue;
std::vector<std::string> Dialogs::seen;

// The file dialogs: each answers the next path, or cancels when none is left.
struct Files {
    static std::deque<std::string> answers;
    static std::vector<std::string> titles, folders;
    // Stands in for the common open and save dialogs. The first argument is ignored, so tests tell
    // the two apart by the recorded title.
    static BOOL Dialog(bool, OPENFILENAMEA* d, DWORD* error)
    {
        // FALSE with an error of zero is how the common dialogs report a cancel; a nonzero code
        // would mean that the dialog itself failed.
        if (error) *error = 0;
        // Recorded before the answer is chosen, so a cancelled dialog counts in titles and folders
        // too.
        titles.push_back(d->lpstrTitle ? d->lpstrTitle : "");
        folders.push_back(d->lpstrInitialDir ? d->lpstrInitialDir : "");
        if (answers.empty()) return FALSE;
        // lstrcpynA copies at most nMaxFile characters including the terminator, so a long path is
        // cut and not written past the buffer.
        lstrcpynA(d->lpstrFile, answers.front().c_str(), static_cast<int>(d->nMaxFile));
        answers.pop_front();
        return TRUE;
    }
};
std::deque<std::string> Files::answers;
std::vector<std::string> Files::titles, Files::folders;

// Notes in order what a command query does to its item, so a test can see both the kind and the
// number of calls.
class Recorder : public QVApprover {
public:
    void Enable(bool on) override { calls += on ? "enable " : "disable "; }
    void Disable() override { calls += "disable "; }
    std::string calls;
};

class CinemaConfig : public ::testing::Test {
protected:
    // Builds the engine, the link to it, the files and the configuration, in that order, as each
    // needs the one before. The processor on COM1 starts with nothing installed.
    void SetUp() override
    {
        system = root.file("System\\");
        user = root.file("User Files\\");
        configFile = system + "ZT500.cfg";
        ::CreateDirectoryA(system.c_str(), nullptr);
        ::CreateDirectoryA(user.c_str(), nullptr);
        frame = testenv::OpenTestFrame(root.file("zt500.exe").c_str());
        ASSERT_EQ(1, GetPersonality());
        DpuStubInit();
        testenv::ClearMessageBoxes();
        // Keeps the beeps of message boxes silent while the tests run.
        seam::SetMessageBeep([](UINT) { return TRUE; });
        seam::SetFileDialog(&Files::Dialog);
        // These lists are static too; a path left by an earlier test would answer a dialog that
        // should be cancelled.
        Files::answers.clear();
        Files::titles.clear();
        Files::folders.clear();
        Dialogs::Reset();
        engine.EnableTestControl(true);
        // ApplyAll answers with an empty string when it accepted the settings, so a mistyped
        // setting fails here and not in some later check.
        ASSERT_EQ("", engine.Sova().ApplyAll("PresetMillis=0 COM1=processor"));
        // Calls on the link go through the client and the message link to this server, which
        // passes them to the engine in the same process.
        server.reset(new QVdpuRIFSM(&engine));
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        // From here DeleteDpuLinks ends the life of the link; the fixture's pointer only borrows
        // it.
        SetDpuLinks(link, nullptr);
        IniWriteString("SOVA", "sova1port", "COM1");
        int st = 0;
        engine.cc_createAlg(0, 0x100, "GAIN 1", nullptr, 0, &st);
        Run(configFile);
        // The default settings, then something else on the screen.
        Presets(100);
        // The defaults are packed while the files hold 100, and the files then move to 111. A
        // later 100 therefore shows that the defaults were unpacked, and 111 that the files were
        // left alone.
        ASSERT_TRUE(SaveScreenSettingsArchive(configFile.c_str(), (system + "ZT500.def").c_str()));
        Presets(111);
        config.reset(new Cinema(configFile.c_str()));
        config->AdoptView(new QVView, nullptr);
        // Marked as compiled, so that Connect goes straight to the processor unless a test clears
        // this.
        config->SetCompiled(true);
        // A timer without a window calls Tick through the thread's message loop. At 30 ms a dialog
        // is answered soon after it shows.
        timer = ::SetTimer(nullptr, 0, 30, &Dialogs::Tick);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        // The configuration goes before the links, and the frame last. The server and the engine
        // are members and go only after this method.
        config.reset();
        DeleteDpuLinks();
        // Removes the port from the ini settings, so that the choice made by one test does not
        // reach the next.
        IniWriteString("SOVA", "sova1port", nullptr);
        seam::SetFileDialog(nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    // Tells the engine which configuration is running. The size is one more than the name's
    // length, so the terminating null travels along.
    void Run(const std::string& name)
    {
        engine.devctl(DpuTestDevice, DpuTestRunning, static_cast<uint32_t>(name.size() + 1), name.c_str(), 0,
                      nullptr, nullptr);
    }
    // The preset files of the configuration: one value of the control.
    void Presets(int value)
    {
        // Both files get the same value, so it does not matter which of them a load takes the
        // control from.
        WriteFile(system + "ZT500.00p", "0x00000101 " + std::to_string(value) + " \n");
        WriteFile(system + "ZT500.01s", "0x00000101 " + std::to_string(value) + " \n");
    }
    // Asks the engine for the control's current value, which may differ from what the preset files
    // hold.
    int16_t Value()
    {
        int st = 0;
        char text[64];
        return engine.prm_getvalue(Control, text, &st);
    }
    // Finds one "key=value" line of the engine's report. The equals sign is part of the
    // comparison, so asking for "COM1" does not stop at "COM1Online=1"; for "COM1Online" eleven
    // characters are compared and the rest, "1", is returned.
    std::string Report(const std::string& key)
    {
        std::istringstream is(engine.Sova().Report());
        std::string line;
        while (std::getline(is, line))
            if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
        // A key that is not reported gives "?", which no expected value equals, so a misspelt key
        // does not pass for "0".
        return "?";
    }
    // Anything but "0" counts as open, a missing key included.
    bool PortOpen() { return Report("connected") != "0"; }
    // The processor as another program left it: its code and presets
    // installed under that name and, when given, a settings archive of the
    // value; the engine then back under the configuration's name.
    void Processor(const std::string& program, int archiveValue, bool withFile = true)
    {
        SovaConnect(link, "COM1");
        // The name must be set before the installs, since they record the program under the name
        // the link has at that time.
        QvdpuConfigNameSet(link, program.c_str());
        SovaInstallCode(link);
        // The archive below packs these files, so an upload from the processor later brings back
        // this value and not 111 or 100.
        Presets(archiveValue);
        SovaInstallPresets(link);
        if (withFile) {
            std::string archive = root.file("processor.scn");
            ASSERT_TRUE(SaveScreenSettingsArchive(configFile.c_str(), archive.c_str()));
            SovaDownloadFile(link, archive.c_str(), ScreenSettingsVersionName);
        }
        // Engaged and online, then disconnected, so that the processor keeps running its program
        // with the port closed, as after an earlier session.
        SovaEngage(link);
        SovaOnline(link);
        SovaDisconnect(link, false);
        QvdpuConfigNameSet(link, configFile.c_str());
        // Back to the fixture's value, so that a 300 found in the files later can only have come
        // from the processor.
        Presets(111);
        engine.Sova().ClearLog();
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> c;
        for (const auto& m : MessageBoxes()) c.push_back(m.caption);
        return c;
    }
    // Exit asks the main window to close by a posted WM_CLOSE. Taking it off the queue answers the
    // question and also keeps the frame alive for TearDown.
    bool TakeCloseRequest()
    {
        MSG msg;
        return ::PeekMessageA(&msg, GetMainWindowHandle(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }
    // Counts the scn* files in the system folder, where a connect leaves its temporary archive if
    // it does not clean up.
    size_t TempFiles() const
    {
        size_t n = 0;
        WIN32_FIND_DATAA find;
        HANDLE h = ::FindFirstFileA((system + "scn*").c_str(), &find);
        // An invalid handle means that no file matched, which is the expected case; there is then
        // nothing to close.
        if (h == INVALID_HANDLE_VALUE) return 0;
        do ++n;
        while (::FindNextFileA(h, &find));
        ::FindClose(h);
        return n;
    }
    // Field 2 of the status bar shows the connection: "Connected" with image 2, or "Not connected"
    // with image 3.
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }
    // The query must know the command and make exactly one call that enables it. An enable
    // followed by a disable gives "enable disable " and counts as disabled.
    bool Enabled(unsigned long id)
    {
        QVUserCommand command(id);
        Recorder item;
        EXPECT_TRUE(config->Query(command, item)) << id;
        return item.calls == "enable ";
    }
    // Connected to the processor as the defaults configured it.
    void Connected()
    {
        // The processor starts unconfigured, so this connect installs the defaults and leaves
        // ProcessorSettingsDirty set. Tests that want no save prompt must clear it.
        ASSERT_TRUE(config->Connect());
        ASSERT_TRUE(config->IsConnected());
        testenv::ClearMessageBoxes();
        // Boxes and log entries of the connect are dropped, so that a test counts only its own.
        engine.Sova().ClearLog();
    }

    // Declared first and so destroyed last, after the engine and the configuration whose files lie
    // in it.
    testenv::TempDir root;
    std::string system, user, configFile;
    QVFrameWindow* frame = nullptr;
    // Must stay above server, which holds its address: members are destroyed in reverse order, so
    // the server goes first.
    DpuEngine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    DpuLink* link = nullptr;
    std::unique_ptr<Cinema> config;
    UINT_PTR timer = 0;
};

// These texts are compared whole with the static 100 of the dialog, so any change of wording in
// the program has to be made here too.
const char OtherProgram[] = "Warning: You are about to connect using the ZT500 program which will destroy the current "
                            "screen data stored in the cinema processor. If you did not previously save the cinema "
                            "processor screen data in a user file, you are advised to select Exit and run the ZT400 "
                            "program. Otherwise, select Continue to reconfigure the cinema processor, or select "
                            "Cancel to work off-line.";
const char OtherVersion[] = "Warning: The cinema processor screen data was generated by a different version of the "
                            "ZT500 program and cannot be used. Select Continue to overwrite the screen data inside "
                            "the cinema processor with the default screen settings. If you do not wish to do this, "
                            "select Cancel to work off-line or Exit to leave the program.";
// The middle sentence is the reason reported by the failed upload, set into the fixed text of the
// dialog.
const char NoSettingsFile[] = "Warning: the following problem occurred while retrieving the screen settings from the "
                              "processor: The processor contains no settings file to upload. Select Continue to "
                              "configure the cinema processor with the default screen settings or Cancel to work "
                              "off-line. Select Exit to close the program.";

} // namespace

namespace {
// What the connect finds on COM1. SameProgramOtherCase differs from the configuration only in the
// folder and the case of the name, which must still count as the same program.
enum Setup { Unconfigured, SameProgramOtherCase, OtherProgramOnIt, OtherVersionOnIt, NoFile, NoProcessor };
struct ConnectCase {
    const char* what;
    Setup setup;
    std::vector<Dialogs::Answer> answers;
    // processorDirty is checked only for the cases that connect. closes says whether a close of
    // the main window was requested.
    bool connects, processorDirty, closes;
    int value;          // the preset files' value after the connect
    std::string dialog; // the text the one dialog showed
};
// The value tells where the settings came from: 100 from the default archive, 300 uploaded from
// the processor, 111 left as they were. Buttons 110, 111 and 112 are Continue, Cancel and Exit.
// Only settings uploaded from the processor count as saved, so all other connects end with
// processorDirty set.
const ConnectCase ConnectCases[] = {
    {"unconfigured", Unconfigured, {}, true, true, false, 100, ""},
    {"same program, other case", SameProgramOtherCase, {}, true, false, false, 300, ""},
    {"other program, Exit", OtherProgramOnIt, {{"Configuration Mismatch", 112}}, false, false, true, 111, OtherProgram},
    {"other program, Cancel", OtherProgramOnIt, {{"Configuration Mismatch", 111}}, false, false, false, 111,
     OtherProgram},
    {"other program, Continue", OtherProgramOnIt, {{"Configuration Mismatch", 110}}, true, true, false, 100,
     OtherProgram},
    {"other version, Cancel", OtherVersionOnIt, {{"Configuration Mismatch", 111}}, false, false, false, 111,
     OtherVersion},
    {"other version, Continue", OtherVersionOnIt, {{"Configuration Mismatch", 110}}, true, true, false, 100,
     OtherVersion},
    {"no settings file, Continue", NoFile, {{"Connect To Processor", 110}}, true, true, false, 100, NoSettingsFile},
    {"no settings file, Cancel", NoFile, {{"Connect To Processor", 111}}, false, false, false, 111, NoSettingsFile},
    {"no processor", NoProcessor, {{"Serial Port Setup", IDCANCEL}}, false, false, false, 100, ""},
};

// Adds the case parameter to the fixture, so each case runs with its own engine and files.
class ConnectScenario : public CinemaConfig, public ::testing::WithParamInterface<ConnectCase> {};
} // namespace

TEST_P(ConnectScenario, EndsConnectedOrOfflineWithThePortClosed)
{
    const ConnectCase& c = GetParam();
    switch (c.setup) {
    case Unconfigured: break;
    case SameProgramOtherCase: Processor(root.file("Other\\zt500.CFG"), 300); break;
    case OtherProgramOnIt: Processor(system + "ZT400.cfg", 300); break;
    case OtherVersionOnIt: {
        // The view compiled since then differs from what the processor runs.
        Processor(configFile, 300);
        int st = 0;
        // The engine is emptied and given two algorithms where the processor was installed with
        // one, so the name matches but the version does not.
        engine.cc_decompile(0, &st);
        for (uint32_t id : {0x100u, 0x200u}) engine.cc_createAlg(0, id, "GAIN 1", nullptr, 0, &st);
        Run(configFile);
        break;
    }
    // Code and presets match here, so the connect gets as far as the upload and fails only there.
    case NoFile: Processor(configFile, 300, false); break;
    case NoProcessor: ASSERT_EQ("", engine.Sova().ApplyAll("COM1=free")); break;
    }
    // Clean flags keep the question about discarding settings out of these cases.
    config->SetDirty(false, false);
    // A name the connect has to drop once it replaces the settings, or a later save would
    // overwrite Sunday.scn with other values.
    config->SetSettingsFile(user + "Sunday.scn");
    for (const auto& a : c.answers) Dialogs::queue.push_back(a);

    EXPECT_EQ(c.connects, config->Connect());
    // An answer left in the queue means that its dialog never showed.
    EXPECT_TRUE(Dialogs::queue.empty()) << "every dialog showed";
    if (!c.dialog.empty()) {
        ASSERT_EQ(1u, Dialogs::seen.size());
        EXPECT_EQ(c.answers[0].title + ": " + c.dialog, Dialogs::seen[0]);
    }
    // The warnings come as dialogs; a message box would be an unexpected failure report.
    EXPECT_EQ(std::vector<std::string>(), Captions());
    EXPECT_EQ(c.closes, TakeCloseRequest());
    EXPECT_EQ("0x00000101 " + std::to_string(c.value) + " \n", ReadFile(system + "ZT500.00p"));
    // Without a processor the connect fails, yet the defaults are loaded for work off-line, so the
    // files hold 100 here and not 111.
    if (c.setup == NoProcessor) {
        EXPECT_EQ(100, Value()) << "preset 0 loaded";
        // The defaults are not Sunday's settings: saving asks for a name.
        EXPECT_EQ("", config->SettingsFileName().str());
        EXPECT_TRUE(config->ScreenSettingsDirty());
        EXPECT_EQ("ZT500 - no name", config->Title());
        // Files::answers is empty, so the file dialog counts as cancelled and no file is written.
        EXPECT_FALSE(config->SaveSettings()) << "the file dialog cancelled";
        EXPECT_EQ(std::vector<std::string>{"Save Settings"}, Files::titles);
        EXPECT_FALSE(Exists(user + "Sunday.scn"));
    }
    // Holds for every case, connected or not.
    EXPECT_EQ(0u, TempFiles());
    if (c.connects) {
        EXPECT_TRUE(config->IsOnline());
        EXPECT_EQ("1", Report("COM1Online"));
        EXPECT_EQ("1", Report("COM1Engaged"));
        EXPECT_EQ(c.processorDirty, config->ProcessorSettingsDirty());
        // After a connect the processor holds the settings, so unsaved changes are tracked by its
        // flag and no longer by the screen's.
        EXPECT_FALSE(config->ScreenSettingsDirty());
        EXPECT_EQ("", config->SettingsFileName().str());
        EXPECT_EQ("ZT500 - no name", config->Title());
        EXPECT_EQ("Connected", Field(2));
        EXPECT_EQ(2, Image(2));
    } else {
        EXPECT_FALSE(config->IsOnline());
        EXPECT_FALSE(PortOpen());
        if (c.setup != NoProcessor) {
            EXPECT_EQ("0", Report("COM1Online"));
        }
        EXPECT_EQ("Not connected", Field(2));
        EXPECT_EQ(3, Image(2));
    }
}

INSTANTIATE_TEST_SUITE_P(Cinema, ConnectScenario, ::testing::ValuesIn(ConnectCases),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) {
                             // Test names may not hold spaces or commas, so only letters and
                             // digits are kept: "other program, Exit" becomes "otherprogramExit".
                             // The texts must still differ after this.
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

TEST_F(CinemaConfig, ConnectCompilesFirstAndAFailedCompileIsReportedOffline)
{
    config->SetCompiled(false);
    // Both flags are set, yet no question is expected: the confirmation for changed settings does
    // not come up when the view is not compiled.
    config->SetDirty(true, true);
    EXPECT_TRUE(config->Connect());
    EXPECT_EQ(1, config->compiles);
    EXPECT_FALSE(config->ScreenSettingsDirty()) << "nothing was asked";
    EXPECT_TRUE(MessageBoxes().empty());
    // Cleared so that the disconnect does not stop at its save prompt.
    config->SetDirty(false, false);
    EXPECT_TRUE(config->Disconnect());

    config->SetCompiled(false);
    config->compileWorks = false;
    EXPECT_FALSE(config->Connect());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Connect To Processor failed: Could not compile the configuration because nothing to compile - how "
              "boring.",
              MessageBoxes()[0].text);
    EXPECT_EQ("Connect To Processor Failed", MessageBoxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), MessageBoxes()[0].flags & MB_ICONMASK);
    EXPECT_FALSE(PortOpen());

    // A compile that throws tells its reason too.
    testenv::ClearMessageBoxes();
    // compileWorks is still false, but the throw comes first, so the reason now is the text of
    // error 19 and not the reporter's line.
    config->compileThrows = true;
    EXPECT_FALSE(config->Connect());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Connect To Processor failed: Could not compile the configuration because remote interface disabled.",
              MessageBoxes()[0].text);
    EXPECT_FALSE(PortOpen());
}

TEST_F(CinemaConfig, ChangedSettingsAreConfirmedBeforeAConnectOverwritesThem)
{
    config->SetDirty(true, false);
    // No ends the connect before the port is opened and before the preset files change, hence the
    // 111 below.
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(config->Connect());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Discard Settings?", MessageBoxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), MessageBoxes()[0].flags);
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ("0x00000101 111 \n", ReadFile(system + "ZT500.00p"));

    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(config->Connect());
    // The one box is the question itself; after Yes nothing more is reported.
    EXPECT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ(0u, TempFiles());
}

TEST_F(CinemaConfig, APulledCableIsReportedOnceAndTheFieldFollows)
{
    Connected();
    EXPECT_EQ("Connected", Field(2));
    config->Poll();
    EXPECT_TRUE(MessageBoxes().empty()) << "still connected";

    // Pulls the cable behind the configuration's back; only the next Poll can notice it.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1Cable=0"));
    config->Poll();
    // The second poll must add no box, as the first one already took the configuration off-line
    // and closed the port.
    config->Poll();
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Connection Broken", MessageBoxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), MessageBoxes()[0].flags);
    // A find result of 0 means that the text begins with this sentence; what follows it is not
    // checked.
    EXPECT_EQ(0u, MessageBoxes()[0].text.find("The serial connection with the cinema processor has been broken."));
    EXPECT_EQ("Not connected", Field(2));
    EXPECT_EQ(3, Image(2));
    EXPECT_FALSE(config->IsOnline());
    EXPECT_FALSE(PortOpen());
    // 801 is available only while disconnected and 802 only while connected, so the pair shows
    // that the commands follow the loss.
    EXPECT_TRUE(Enabled(801));
    EXPECT_FALSE(Enabled(802));
}

TEST_F(CinemaConfig, CommandsFollowTheConnectionTheCompileAndTheNoSaveSwitch)
{
    // One digit for each id in this order. Off-line and compiled gives "111011111": the 0 in
    // fourth place is 802.
    const unsigned long all[] = {791, 792, 801, 802, 803, 804, 805, 806, 807};
    auto enabled = [&] {
        std::string s;
        for (unsigned long id : all) s += Enabled(id) ? '1' : '0';
        return s;
    };
    EXPECT_EQ("111011111", enabled());
    config->SetCompiled(false);
    // Without a compile only 791, 792 and 801 remain; 801 stays because connecting compiles first.
    EXPECT_EQ("111000000", enabled());
    config->SetCompiled(true);
    Connected();
    EXPECT_EQ("110111111", enabled());
    config->SuppressSavePrompts();
    // Suppressing the save prompts also takes away 805, 806 and 807, the last three digits.
    EXPECT_EQ("110111000", enabled());

    // A link that cannot answer disables what depends on it.
    DeleteDpuLinks();
    // DeleteDpuLinks has ended the link, so the fixture's pointer must not be used again.
    link = nullptr;
    config.reset(new Cinema(configFile.c_str()));
    QVUserCommand command(801);
    Recorder item;
    EXPECT_TRUE(config->Query(command, item));
    // 801 stayed enabled above without a compile, so this disable comes from the absent link and
    // not from the compile state.
    EXPECT_EQ("disable ", item.calls);
    QVUserCommand other(99999);
    // An unknown id is answered with false, which leaves it to others to handle.
    EXPECT_FALSE(config->Execute(other));
}

TEST_F(CinemaConfig, WithoutSavePromptsClosingAndDisconnectingAskNothing)
{
    Connected();
    config->SuppressSavePrompts();
    config->SetDirty(true, true);
    // CanClose gives 1 when there was nothing to ask, 2 when saving was declined and 0 when the
    // close was cancelled.
    EXPECT_EQ(1, config->CanClose());
    EXPECT_TRUE(config->Disconnect());
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_TRUE(Dialogs::seen.empty());
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    // Saving is refused before a file dialog shows, so the empty list of titles below is part of
    // the check.
    EXPECT_FALSE(config->SaveSettings());
    EXPECT_TRUE(Files::titles.empty());
}

TEST_F(CinemaConfig, DisconnectOffersToSaveUnsavedProcessorSettings)
{
    Connected();
    // The defaults installed by the connect have not been saved in a file, so the disconnect has
    // something to ask about.
    ASSERT_TRUE(config->ProcessorSettingsDirty());
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(config->Disconnect());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Disconnect From Processor", MessageBoxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION), MessageBoxes()[0].flags);
    EXPECT_TRUE(PortOpen());

    // Yes: the save needs a file name first; cancelled, the connection stays.
    testenv::ClearMessageBoxes();
    // The file dialog has no path queued and so cancels, which must stop the disconnect as Cancel
    // did.
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_FALSE(config->Disconnect());
    EXPECT_EQ(std::vector<std::string>{"Save Settings"}, Files::titles);
    EXPECT_TRUE(PortOpen());

    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(config->Disconnect());
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ("0", Report("COM1Online"));
    // No gives the settings up, so the flag is cleared and a later close does not ask about them
    // again.
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    EXPECT_EQ("Not connected", Field(2));
}

TEST_F(CinemaConfig, TheTitleNamesTheSettingsFileShortInTheUserFilesFolder)
{
    // Inside the user folder, compared without regard to case, only the file name shows; elsewhere
    // the whole path is kept.
    const struct { std::string file, title; } cases[] = {
        {"", "ZT500 - no name"},
        {user + "Sunday.scn", "ZT500 - Sunday.scn"},
        {root.file("USER FILES\\Sunday.scn"), "ZT500 - Sunday.scn"},
        {root.file("Elsewhere\\Sunday.scn"), "ZT500 - " + root.file("Elsewhere\\Sunday.scn")},
    };
    for (const auto& c : cases) {
        config->SetSettingsFile(c.file);
        config->UpdateTitle();
        EXPECT_EQ(c.title, config->Title());
    }
}

TEST_F(CinemaConfig, SaveToFileWithoutANameSavesAsAndRefusesTheSystemFolder)
{
    int st = 0;
    // Changes the engine only. The preset files still hold 111, so an archive packed without
    // asking the engine first would show the wrong value.
    engine.prm_setvalue(Control, 444, nullptr, &st, 0, nullptr);
    config->SetDirty(true, false);
    // The first two paths lie in the system folder and are refused. OK in each box opens the file
    // dialog again, which makes three file dialogs and two boxes.
    Files::answers = {system + "Sunday.scn", system + "Monday.scn", user + "Sunday.scn"};
    testenv::QueueMessageBoxAnswer(IDOK);
    testenv::QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(config->SaveSettings());
    EXPECT_EQ(3u, Files::titles.size());
    EXPECT_EQ("Save Settings", Files::titles[0]);
    EXPECT_EQ(user, Files::folders[0]);
    ASSERT_EQ(2u, MessageBoxes().size());
    EXPECT_EQ("Invalid Directory", MessageBoxes()[0].caption);
    EXPECT_EQ("You cannot save screen settings to the " + system + " directory. Please choose another location.",
              MessageBoxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION), MessageBoxes()[0].flags);
    EXPECT_FALSE(Exists(system + "Sunday.scn"));
    ASSERT_TRUE(Exists(user + "Sunday.scn"));
    EXPECT_EQ("ZT500 - Sunday.scn", config->Title());
    EXPECT_FALSE(config->ScreenSettingsDirty());

    // The engine's current values are what the archive holds.
    Presets(555);
    ASSERT_TRUE(LoadScreenSettingsArchive(configFile.c_str(), (user + "Sunday.scn").c_str()));
    // Only the start of the line is compared, as the engine writes these files in its own form
    // after the value.
    EXPECT_EQ(0u, ReadFile(system + "ZT500.00p").find("0x00000101 444 "));

    // Saved again to the name it has: no dialog.
    Files::titles.clear();
    config->SetDirty(true, false);
    EXPECT_TRUE(config->SaveSettings());
    EXPECT_TRUE(Files::titles.empty());

    // Cancel in the system-folder box ends it.
    testenv::ClearMessageBoxes();
    Files::answers = {system + "Tuesday.scn"};
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(config->SaveSettingsAs());
    // A cancelled save under another name leaves the old name in place.
    EXPECT_EQ("ZT500 - Sunday.scn", config->Title());
}

TEST_F(CinemaConfig, SaveToProcessorWhileOfflineConnectsAndInstallsOnlyWhatDoesNotMatch)
{
    // The order matters: the matching case uses the processor as the mismatched case left it.
    const struct { const char* what; bool matching; } cases[] = {{"mismatched", false}, {"matching", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.matching) {
            // What the first save left is what the engine has.
            SovaConnect(link, "COM1");
            SovaOffline(link, false);
            SovaDisconnect(link, false);
        } else {
            Processor(system + "ZT400.cfg", 300);
        }
        engine.Sova().ClearLog();
        testenv::ClearMessageBoxes();
        // With a name set, the save to a file that comes first needs no dialog.
        config->SetSettingsFile(user + "Sunday.scn");
        EXPECT_TRUE(config->SaveToProcessor());
        std::string log = engine.Sova().Log();
        // The leading line break ties each pattern to the start of a log line, so the numbers
        // cannot match in the middle of another entry.
        size_t install = log.find("\n3 5 "), download = log.find("\n1 9 ");
        // Checked first, because the order test below compares with this position. A missing
        // install is npos, which is greater than any position and fails that test too.
        ASSERT_NE(std::string::npos, download) << log;
        if (c.matching) EXPECT_EQ(std::string::npos, install) << log;
        else EXPECT_LT(install, download) << log;
        // The search starts at the download, so an entry from before it does not count.
        EXPECT_NE(std::string::npos, log.find("\n3 6 ", download)) << "installed bootable";
        ASSERT_EQ(1u, MessageBoxes().size());
        EXPECT_EQ("Save To Processor Succeeded", MessageBoxes()[0].caption);
        EXPECT_EQ("The settings have been successfully saved to the processor.", MessageBoxes()[0].text);
        EXPECT_TRUE(config->IsOnline());
        EXPECT_TRUE(PortOpen());
        EXPECT_FALSE(config->ProcessorSettingsDirty());
        EXPECT_EQ("Connected", Field(2));
        // The save cleared the flag, so this asks nothing and closes the port for the next case.
        EXPECT_TRUE(config->Disconnect());
    }
}

TEST_F(CinemaConfig, SaveToProcessorStopsWhenItsSaveToFileIsCancelledAndClosesThePortItOpenedOnFailure)
{
    // No name is set and no path is queued, so the save to a file cancels and the processor is not
    // touched.
    EXPECT_FALSE(config->SaveToProcessor());
    EXPECT_EQ(1u, Files::titles.size());
    EXPECT_EQ(std::string::npos, engine.Sova().Log().find("1 11 "));
    EXPECT_TRUE(MessageBoxes().empty());

    // The processor's flash is full: the port it opened is closed again.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1FlashCapacity=1"));
    config->SetSettingsFile(user + "Sunday.scn");
    EXPECT_FALSE(config->SaveToProcessor());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Save To Processor Failed", MessageBoxes()[0].caption);
    EXPECT_EQ(0u, MessageBoxes()[0].text.find("Save To Processor failed: ")) << MessageBoxes()[0].text;
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(config->IsOnline());
    // The failed save has to leave the configuration off-line, or this poll would report the
    // closed port as a broken connection.
    config->Poll();
    EXPECT_EQ(1u, MessageBoxes().size()) << "no broken connection to report";
}

TEST_F(CinemaConfig, NewWhileConnectedLeavesTheProcessorUnsavedSoClosingOffersIt)
{
    Connected();
    config->SetDirty(false, false);
    config->SetSettingsFile(user + "Sunday.scn");
    // Neither the default nor the fixture's value, so the 100 below can only come from the default
    // archive.
    Presets(222);
    EXPECT_TRUE(config->NewSettings());
    EXPECT_EQ(100, Value());
    EXPECT_TRUE(config->ProcessorSettingsDirty());
    EXPECT_FALSE(config->ScreenSettingsDirty());
    EXPECT_EQ("ZT500 - no name", config->Title());

    Dialogs::queue.push_back({"Save Settings Before Closing?", IDCANCEL});
    EXPECT_EQ(0, config->CanClose());
    ASSERT_EQ(1u, Dialogs::seen.size());
    EXPECT_EQ(0u, Dialogs::seen[0].find("Save Settings Before Closing?: The current screen settings in the cinema "
                                         "processor have not been saved"));

    // Off-line only the file is offered; No closes without saving.
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(config->Disconnect());
    config->SetDirty(true, false);
    Dialogs::Reset();
    Dialogs::queue.push_back({"Save Settings Before Closing?", IDNO});
    // No lets the window close but gives 2, unlike the 1 further down where nothing had to be
    // asked.
    EXPECT_EQ(2, config->CanClose());
    ASSERT_EQ(1u, Dialogs::seen.size());
    EXPECT_EQ(0u, Dialogs::seen[0].find("Save Settings Before Closing?: The current screen settings on the computer "
                                         "screen have not been saved"));

    config->SetDirty(false, false);
    EXPECT_EQ(1, config->CanClose());
}

TEST_F(CinemaConfig, OpenLoadsAnArchiveAndAFailureAfterUnpackingLeavesTheSettingsUnnamed)
{
    Presets(333);
    ASSERT_TRUE(SaveScreenSettingsArchive(configFile.c_str(), (user + "Sunday.scn").c_str()));
    // Names a control the engine does not have, so the archive itself is sound and the failure
    // comes only when the preset is loaded.
    WriteFile(system + "ZT500.00p", "0x00999901 1 \n");
    ASSERT_TRUE(SaveScreenSettingsArchive(configFile.c_str(), (user + "Broken.scn").c_str()));
    // Puts the files back, so that the 333 below must come from the opened archive.
    Presets(111);

    config->SetDirty(false, false);
    Files::answers = {user + "Sunday.scn"};
    EXPECT_TRUE(config->OpenSettings());
    EXPECT_EQ("Open Settings", Files::titles[0]);
    EXPECT_EQ(user, Files::folders[0]);
    EXPECT_EQ(333, Value());
    EXPECT_EQ("ZT500 - Sunday.scn", config->Title());
    EXPECT_FALSE(config->ScreenSettingsDirty());
    EXPECT_FALSE(config->ProcessorSettingsDirty());

    // The broken archive unpacks, then its preset does not load.
    Files::answers = {user + "Broken.scn"};
    EXPECT_FALSE(config->OpenSettings());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Open Settings Failed", MessageBoxes()[0].caption);
    // The unpacking has already replaced the files, so the old name no longer describes them.
    // Without a name a later save cannot overwrite Sunday.scn with them.
    EXPECT_EQ("", config->SettingsFileName().str());
    EXPECT_TRUE(config->ScreenSettingsDirty());
    EXPECT_EQ("ZT500 - no name", config->Title());

    // A missing archive fails before unpacking: the name stays.
    config->SetSettingsFile(user + "Sunday.scn");
    config->SetDirty(false, false);
    testenv::ClearMessageBoxes();
    Files::answers = {user + "Missing.scn"};
    EXPECT_FALSE(config->OpenSettings());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Open Settings failed: Cannot find " + user + "Missing.scn.", MessageBoxes()[0].text);
    EXPECT_EQ(user + "Sunday.scn", config->SettingsFileName().str());
    EXPECT_FALSE(config->ScreenSettingsDirty());
}

TEST_F(CinemaConfig, AnArchiveFromTheProcessorGoesThroughTheMemberChecks)
{
    // The processor's archive holds only another program's presets.
    SovaConnect(link, "COM1");
    // Installed under the configuration's own name, so the program and version checks pass and the
    // connect gets as far as the archive.
    SovaInstallCode(link);
    SovaInstallPresets(link);
    WriteFile(system + "ZT400.00p", "0x00000101 7 \n");
    std::string archive = root.file("other.scn");
    // Packed for the ZT400 configuration, so it holds no file that belongs to ZT500.
    ASSERT_TRUE(SaveScreenSettingsArchive((system + "ZT400.cfg").c_str(), archive.c_str()));
    SovaDownloadFile(link, archive.c_str(), ScreenSettingsVersionName);
    SovaDisconnect(link, false);

    Dialogs::queue.push_back({"Connect To Processor", 111});
    EXPECT_FALSE(config->Connect());
    ASSERT_EQ(1u, Dialogs::seen.size());
    EXPECT_NE(std::string::npos,
              Dialogs::seen[0].find("The file does not contain settings applicable to the ZT500 program."));
    // The archive is refused before anything is unpacked over the current presets.
    EXPECT_EQ("0x00000101 111 \n", ReadFile(system + "ZT500.00p"));
    EXPECT_EQ(0u, TempFiles());
}

TEST_F(CinemaConfig, SerialPortSetupAndProgramFlashDisconnectFirst)
{
    Connected();
    // No leaves the connection open, and the port dialog must not show: none is queued to be
    // answered.
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(config->SetupSerialPort());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("You must disconnect from the cinema processor before you can change the serial port. Would you "
              "like to disconnect now?",
              MessageBoxes()[0].text);
    EXPECT_TRUE(PortOpen());

    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(config->ProgramFlash());
    EXPECT_EQ("You must disconnect from the cinema processor before you can program the Flash. Would you like to "
              "disconnect now?",
              MessageBoxes()[0].text);
    EXPECT_TRUE(PortOpen());

    // Yes: off-line and disconnected without a save prompt, then the flash
    // procedure, here cancelled.
    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDYES);
    // Button 103 cancels the flash procedure, so the result is false although the disconnect
    // before it was carried out.
    Dialogs::queue.push_back({"Program Flash", 103});
    EXPECT_FALSE(config->ProgramFlash());
    EXPECT_EQ(1u, MessageBoxes().size());
    EXPECT_TRUE(Dialogs::queue.empty());
    EXPECT_FALSE(PortOpen());
    EXPECT_FALSE(config->IsOnline());
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    EXPECT_EQ("0", Report("COM1Engaged"));

    // The same port again stores nothing and says nothing; another is stored.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM2=processor"));
    testenv::ClearMessageBoxes();
    Dialogs::queue.push_back({"Serial Port Setup", IDOK});
    // False means that nothing was changed, here because OK was pressed with COM1 still chosen.
    EXPECT_FALSE(config->SetupSerialPort());
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ("COM1", GetSovaPort().str());
    Dialogs::Reset();
    // Two answers for the same dialog: 101 selects COM2 and leaves the dialog open, and a later
    // tick presses OK.
    Dialogs::queue.push_back({"Serial Port Setup", 101});
    Dialogs::queue.push_back({"Serial Port Setup", IDOK});
    EXPECT_TRUE(config->SetupSerialPort());
    EXPECT_EQ("COM2", GetSovaPort().str());
    ASSERT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Serial Port Setup", MessageBoxes()[0].caption);
    EXPECT_EQ("COM2 will be used the next time you connect to the cinema processor.", MessageBoxes()[0].text);
}

TEST_F(CinemaConfig, ConnectCompilesTheViewThroughTheEngineInsideItsWaitBox)
{
    // The configuration as the factory makes it, with the engine's compile.
    int st = 0;
    engine.cc_decompile(0, &st);
    // The view below has only an algorithm at 0x12, so presets that name control 0x101 would not
    // fit it. Empty files are packed as the defaults instead.
    WriteFile(system + "ZT500.00p", "");
    WriteFile(system + "ZT500.01s", "");
    ASSERT_TRUE(SaveScreenSettingsArchive(configFile.c_str(), (system + "ZT500.def").c_str()));
    // The fixture's configuration goes first, so that only the one made by the factory is left.
    config.reset();
    std::unique_ptr<QVConfig> made(CreateConfiguration(configFile.c_str()));
    // A borrowed view of the same object; made keeps the ownership.
    auto* cinema = dynamic_cast<QVConfigScreenfolkvale*>(made.get());
    ASSERT_NE(nullptr, cinema);
    QVView* view = new QVView;
    QVObjectList objects;
    objects.append(new compobjs::Alg(0x12, "GAIN", 0, 0, 0, 0));
    view->InsertObjects(objects);
    made->AdoptView(view, nullptr);
    // Connect must start from an uncompiled state here, or it would skip the compile this test is
    // about.
    ASSERT_FALSE(made->IsCompiled());
    EXPECT_TRUE(cinema->Connect());
    EXPECT_TRUE(made->IsCompiled());
    EXPECT_TRUE(cinema->IsConnected());
    EXPECT_TRUE(cinema->ProcessorSettingsDirty()) << "configured with the defaults";
    // The real compile went through without a report, so no box may have shown.
    EXPECT_EQ(std::vector<std::string>(), Captions());
}
