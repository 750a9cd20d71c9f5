// The frame processor's configuration against the stand-in's processor on an
// in-process engine: the requests of each operation as the engine logged
// them, the questions and reports, the flags, and the status fields. The
// compile is the test's own: it puts an algorithm into the engine.
#include "config/cfgv.h"
#include "config/sersova.h"
#include "config/vextfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "shell/statbar.h"
#include "shell/terminal.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using testenv::MessageBoxes;
using testenv::QueueMessageBoxAnswer;
using testenv::ReadFile;

// Reads the first four bytes of a hex dump as a little-endian number by going from the last byte
// to the first: "01010000" gives 0x0101, which is 257. It needs at least eight digits, which
// Requests checks before calling.
uint32_t Word(const std::string& hex)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::stoul(hex.substr(static_cast<size_t>(i) * 2, 2), nullptr, 16);
    return v;
}

// An engine whose requests a test can watch and fail one by one.
class Engine : public DpuEngine {
public:
    // Called before the request is carried out, so a hook sees the state the request meets and can
    // still change it, as the cancel test does.
    std::function<void(uint32_t device, uint32_t command)> onRequest;
    // Names one request to fail. It is armed by a failStatus other than 0 and works once.
    uint32_t failDevice = 0, failCommand = 0;
    int failStatus = 0;
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
               uint32_t* returned) override
    {
        // Requests to the test device pass straight through, so setting up a condition neither
        // reaches the hook nor uses up an armed failure.
        if (device != DpuTestDevice) {
            if (onRequest) onRequest(device, command);
            if (device == failDevice && command == failCommand && failStatus) {
                int status = failStatus;
                // Disarmed at the first match, so the same request succeeds when it is sent again,
                // for instance while the operation cleans up.
                failStatus = 0;
                if (returned) *returned = 0;
                // The base class is skipped for a failed request, so it is entered in the log
                // here. Without this the expected sequences would lack the very request that
                // failed.
                Sova().Record(device, command, inLength, in, outLength, status, nullptr, 0);
                return status;
            }
        }
        return DpuEngine::devctl(device, command, inLength, in, outLength, out, returned);
    }
    // Calls the base directly with a single word and no reply buffer. The status is dropped, so a
    // rejected command shows up only in a later expectation.
    void Test(uint32_t command, uint32_t word)
    {
        DpuEngine::devctl(DpuTestDevice, command, sizeof word, &word, 0, nullptr, nullptr);
    }
    // The requests logged since the last call, as "class/function", with the
    // first word of the requests that carry one.
    std::string Requests()
    {
        std::istringstream is(Sova().Log());
        // Clearing after reading makes consecutive calls cover separate stretches. A test that
        // does not care about some requests calls this and drops the result.
        Sova().ClearLog();
        std::string line, out;
        while (std::getline(is, line)) {
            std::istringstream ls(line);
            std::string c, f, in;
            ls >> c >> f >> in;
            std::string token = c + "/" + f;
            // These five requests are told apart by their first word, so it becomes part of the
            // token. A log line starting "1 19 02000000" turns into "1/19:2", while others stay as
            // plain class and function.
            bool worded = (c == "3" && (f == "5" || f == "7")) || (c == "1" && (f == "17" || f == "18" || f == "19"));
            if (worded && in.size() >= 8) token += ":" + std::to_string(Word(in));
            out += (out.empty() ? "" : " ") + token;
        }
        return out;
    }
};

// The configuration with a compile the test controls.
class Vextal : public QVConfigVextal {
public:
    Vextal(const char* name, Engine* engine) : QVConfigVextal(name), engine(engine) {}
    // Stands in for the real compile but leaves the same kind of result: an algorithm compiled and
    // started in the engine, and the state marked as compiled.
    bool Compile(CompileInfo&) override
    {
        ++compiles;
        // Noted before the failure exit, so it is recorded for a failing compile as well.
        boxShown = testenv::FindOwnWindow("Compiling Configuration") != nullptr;
        if (failCompile) return false;
        int st = 0;
        engine->cc_createAlg(0, 0x100, "GAIN 1", nullptr, 0, &st);
        engine->cc_compile(0, name.data(), &st);
        engine->cc_start(0, &st);
        stateA = ConfigCompiled;
        // Together with the compiled state this is what lets the next Connect skip compiling. The
        // first test relies on it when it expects the count to stay at 1.
        changed = 0;
        return true;
    }
    void Titled() { untitled = 0; }
    // Sets both flags, which makes the next Connect compile again. Modify marks the view as
    // unsaved without calling for a compile.
    void Change()
    {
        changed = 1;
        modified = 1;
    }
    void Modify() { modified = 1; }
    void NotCompiled() { stateA = ConfigNotCompiled; }
    void SetOnline(bool on) { isOnline = on; }
    Engine* engine;
    int compiles = 0;
    bool failCompile = false;
    bool boxShown = false;
};

// Presses OK in a status box that waits for it, and counts each by caption.
std::map<std::string, int> g_acknowledged;
void CALLBACK Acknowledge(HWND, UINT, UINT_PTR, DWORD)
{
    // The OK button has to be visible, not merely the box. A compile box that closes by itself
    // after success is therefore not counted, and the tests can expect 0 for it.
    for (const char* title : {"Compiling Configuration", "Compile Results"}) {
        HWND box = testenv::FindOwnWindow(title);
        HWND ok = box ? ::GetDlgItem(box, IDOK) : nullptr;
        // Once per box: a loaded machine may tick again before the box has
        // taken the posted OK.
        if (ok && ::IsWindowVisible(ok) && !::GetPropA(box, "Acknowledged")) {
            ::SetPropA(box, "Acknowledged", reinterpret_cast<HANDLE>(1));
            ++g_acknowledged[title];
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
}

std::string g_trace;
void Trace(const char* text) { g_trace += text; }

class VextalConfig : public ::testing::Test {
protected:
    // The link has to be in place and connected before the configuration uses it. The log is
    // emptied as the last step, so a test's first sequence holds nothing from this preparation.
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        DpuStubInit();
        testenv::ClearMessageBoxes();
        seam::SetMessageBeep([](UINT) { return TRUE; });
        engine.EnableTestControl(true);
        Set("COM1=processor PresetMillis=0");
        server.reset(new QVdpuRIFSM(&engine));
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        SetDpuLinks(link, nullptr);
        SovaConnect(link, "COM1");
        view = dir.file("Plan.qvw");
        config.reset(new Vextal(view.c_str(), &engine));
        config->AdoptView(new QVView, nullptr);
        config->Titled();
        // The view is written to disk here, so tests start with a saved file and an unmodified
        // view. Saving comes after Titled, which marks the configuration as having a name.
        ASSERT_TRUE(config->Save());
        g_trace.clear();
        terminalseam::SetWriteRecorder(&Trace);
        g_acknowledged.clear();
        acknowledger = ::SetTimer(nullptr, 0, 20, &Acknowledge);
        engine.Requests();
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, acknowledger);
        terminalseam::SetWriteRecorder(nullptr);
        // The configuration ends while links and frame still exist, because its end can write to
        // the status bar: the owner of the sound fields clears field 7.
        config.reset();
        DeleteDpuLinks();
        // The switch is stored by the test that answers No to the bitmap warning. It is reset here
        // so that it does not silence the warning in another test.
        WriteSettingString("WarnWhenSavingBitmapToVextal", nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    void Set(const char* words) { ASSERT_EQ("", engine.Sova().ApplyAll(words)) << words; }
    std::string Report() { return engine.Sova().Report(); }
    // The added line end makes the value match to its last digit: "COM1Code=0" does not match a
    // line "COM1Code=05".
    bool Has(const std::string& line) { return Report().find(line + "\n") != std::string::npos; }
    // The texts of the boxes shown since the last call, "caption: text" each.
    std::string Boxes()
    {
        std::string out;
        for (const auto& b : MessageBoxes()) out += (out.empty() ? "" : " | ") + b.caption + ": " + b.text;
        testenv::ClearMessageBoxes();
        return out;
    }
    // On-line with this configuration installed; nothing logged or shown.
    void Online()
    {
        // A failed assertion in a helper leaves just the helper. The test goes on, so its later
        // expectations can fail as a consequence of this one.
        ASSERT_TRUE(config->Connect(0, 0, 0));
        engine.Requests();
        Boxes();
        g_trace.clear();
    }
    // Puts the bytes into the processor's storage under the given name, by way of a file on the
    // host, and drops the requests that took.
    void SaveFile(const char* name, const std::string& bytes)
    {
        std::string host = dir.file("saved.bin");
        testenv::WriteFile(host, bytes);
        SovaDownloadFile(link, host.c_str(), name);
        engine.Requests();
    }
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }

    QVFrameWindow* frame = nullptr;
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    // Handed over to SetDpuLinks in SetUp and gone after DeleteDpuLinks, so it must not be deleted
    // through this pointer.
    DpuLink* link = nullptr;
    testenv::TempDir dir;
    std::string view;
    std::unique_ptr<Vextal> config;
    UINT_PTR acknowledger = 0;
};

// Opens the comparison with the processor, both in a connect and in CheckProcessor. It is sent
// even when the view has changed and no comparison follows.
const char Recreate[] = "2/1 2/4 2/2 3/9";
// Joins with single spaces, the way Requests does. A part may hold several tokens, so shared runs
// such as Recreate can be placed inside a longer sequence.
std::string Seq(std::initializer_list<const char*> parts)
{
    std::string out;
    for (const char* p : parts) out += (out.empty() ? "" : " ") + std::string(p);
    return out;
}

} // namespace

TEST(VextalFactory, TheFramePersonalityMakesAVextalConfiguration)
{
    // The personality depends on the program file, so the globals are reset before the path is set
    // and once more after it is taken back, leaving nothing for later tests.
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Vextal\\vextal.exe");
    std::unique_ptr<QVConfig> c(CreateConfiguration("C:\\views\\a.qvw"));
    QVConfigVextal* v = dynamic_cast<QVConfigVextal*>(c.get());
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0u, v->Kind());
    EXPECT_FALSE(v->IsOnline() || v->ScreenSettingsDirty() || v->ProcessorSettingsDirty());
    c.reset();
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

TEST_F(VextalConfig, ConnectBringsTheProcessorIntoStepByTheRequestTable)
{
    // Unconfigured: no query 2; disengage, install, engage.
    EXPECT_TRUE(config->Connect(0, 0, 0));
    EXPECT_EQ(1, config->compiles);
    EXPECT_TRUE(config->boxShown);
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Compiling Configuration")) << "closed after the compile";
    // The query 3/7:1 finds nothing installed, so queries 2 and 3 are left out. The code goes in
    // with 3/5:0, the presets with 3/5:1, and 3/1 and 3/3 follow once both are in.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 1/19:2 3/2 3/5:0 3/5:1 3/1 3/3 1/19:1 1/15"}), engine.Requests());
    EXPECT_TRUE(config->IsOnline());
    // A full install leaves the processor running settings it has not stored, which is why its
    // flag is set while the screen's stays clear.
    EXPECT_TRUE(config->ProcessorSettingsDirty());
    EXPECT_FALSE(config->ScreenSettingsDirty());
    EXPECT_EQ("", Boxes());
    EXPECT_EQ("\nSync-Lock: Platform not configured.\n\nSync-Lock: Online.\n", g_trace);
    EXPECT_TRUE(Has("COM1Online=1") && Has("COM1Engaged=1"));

    // Matching: sync and engage; compiled and unchanged, so no compile.
    g_trace.clear();
    EXPECT_TRUE(config->Connect(0, 0, 0));
    EXPECT_EQ(1, config->compiles);
    // Three matching queries replace the whole install, and 3/8 comes in before the engage.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/7:2 3/7:3 3/8 3/1 3/3 1/19:1 1/15"}), engine.Requests());
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    EXPECT_EQ("\nSync-Lock: Platform configured.\n\nSync-Lock: Configurations match.\n\nSync-Lock: Presets match.\n"
              "\nSync-Lock: Final Sync.\n\nSync-Lock: Online.\n",
              g_trace);

    // Presets out of date: the presets alone are installed.
    testenv::WriteFile(dir.file("Plan.05p"), "a preset the processor lacks");
    EXPECT_TRUE(config->Connect(0, 0, 0));
    // Query 3 finds the difference this time. Compared with the matching case just 1/19:2 and
    // 3/5:1 are added; the code of 3/5:0 is not sent again.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/7:2 3/7:3 1/19:2 3/5:1 3/8 3/1 3/3 1/19:1 1/15"}), engine.Requests());
    EXPECT_FALSE(config->ProcessorSettingsDirty());

    // The Compile command always compiles; a changed view compiles too.
    EXPECT_TRUE(config->CompileWithStatusBox());
    // Goes from 1 to 2 although the view is unchanged and already compiled.
    EXPECT_EQ(2, config->compiles);
    EXPECT_EQ(1, g_acknowledged["Compile Results"]) << "results shown afterwards";
    EXPECT_EQ(0, g_acknowledged["Compiling Configuration"]);
    config->Change();
    EXPECT_TRUE(config->Connect(0, 0, 0));
    EXPECT_EQ(3, config->compiles);
    EXPECT_EQ("", Boxes());
}

TEST_F(VextalConfig, ASmoothConnectMeetingAMismatchInstallsNothing)
{
    EXPECT_FALSE(config->Connect(0, 0, 1));
    // Stops after the first query and ends with 3/4. No 3/5 was sent, which agrees with the code
    // number of 0 in the report.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/4"}), engine.Requests());
    EXPECT_EQ("Configuring Vextal Failed: Configuring Vextal failed: Could not connect smoothly after all: Config "
              "mismatch.",
              Boxes());
    EXPECT_FALSE(config->IsOnline());
    EXPECT_TRUE(Has("COM1Online=0") && Has("COM1Code=0"));

    // Presets that changed since the check.
    Online();
    testenv::WriteFile(dir.file("Plan.05p"), "new");
    EXPECT_FALSE(config->Connect(0, 0, 1));
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/7:2 3/7:3 3/4"}), engine.Requests());
    EXPECT_EQ("Configuring Vextal Failed: Configuring Vextal failed: Could not connect smoothly after all: Preset "
              "mismatch..",
              Boxes());
}

TEST_F(VextalConfig, AFullFlashOffersToEraseTheSavedConfiguration)
{
    const char* tooLarge = "Configuring Vextal Failed: Configuring Vextal failed: Configuration too large.  Please "
                           "simplify and try again..";
    const char* question = "Configuration Install: There is not enough space in the Vextal to run this "
                           "configuration.  Would you like to erase the previously saved configuration?";
    const std::string install = Seq({"3/4", Recreate, "3/7:1 1/19:2 3/2 3/5:0 3/5:1"});
    // Twice the capacity of 4000 set further down, so this file alone keeps the flash full. It is
    // stored before the capacity is lowered.
    std::string saved(8000, 'x');

    // Answered No: nothing erased, the connect fails.
    SaveFile(VextalSettingsFileName, saved);
    Set("COM1FlashCapacity=4000");
    QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(config->Connect(0, 0, 0));
    // The presets of 3/5:1 are what no longer fits. 1/14 goes out before the question, and after a
    // No the closing 3/4 follows without the erasing 1/20.
    EXPECT_EQ(install + " 1/14 3/4", engine.Requests());
    EXPECT_EQ(std::string(question) + " | " + tooLarge, Boxes());
    EXPECT_NE(std::string::npos, Report().find("COM1File=VextalSettingsVer1.0"));

    // Yes: erased and installed once more.
    QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(config->Connect(0, 0, 0));
    // The code went in before the flash ran full: the presets alone now.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/7:2 3/7:3 1/19:2 3/5:1 1/14 1/20 3/5:1 3/8 3/1 3/3 1/19:1 1/15"}),
              engine.Requests());
    EXPECT_EQ(question, Boxes());
    EXPECT_EQ(std::string::npos, Report().find("COM1File="));

    // No saved file: the box first, then the report.
    Set("COM1FlashCapacity=100000");
    // Stored under another name, so it fills the flash but is not the configuration the user could
    // be asked to erase. The capacity is raised for the storing and lowered afterwards.
    SaveFile("Other", saved);
    Set("COM1FlashCapacity=4000");
    testenv::WriteFile(dir.file("Plan.05p"), "a preset the processor lacks");
    // The new preset file is what forces an install. Without it the queries would match and the
    // full flash would not be noticed.
    EXPECT_FALSE(config->Connect(0, 0, 0));
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 3/7:2 3/7:3 1/19:2 3/5:1 1/14 3/4"}), engine.Requests());
    EXPECT_EQ("Configuration Install Problem: The configuration is too large to fit.  Please simplify the design and "
              "try again. | " + std::string(tooLarge),
              Boxes());
    EXPECT_FALSE(config->IsOnline());
}

TEST_F(VextalConfig, CancelInTheWaitBoxStopsAtTheNextStep)
{
    // The Cancel is sent, not posted, so the box has taken it before request 3/7 is carried out.
    engine.onRequest = [](uint32_t device, uint32_t command) {
        if (device != 3 || command != 7) return;
        HWND box = testenv::FindOwnWindow("Configuring Vextal");
        if (box) ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_FALSE(config->Connect(0, 0, 0));
    engine.onRequest = nullptr;
    // The press falls into 3/7:1, one more request follows, and the operation stops before 3/2.
    // The last 3/4 is the clean-up.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 1/19:2 3/4"}), engine.Requests());
    EXPECT_EQ("Configuring Vextal Failed: Configuring Vextal failed: process canceled by user (that's you).", Boxes());
    EXPECT_FALSE(config->IsOnline());
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Configuring Vextal"));

    // A failed compile: acknowledged, then reported.
    config->failCompile = true;
    // The configuration is already compiled and unchanged from the connect above, so the first
    // argument of 1 is what brings the compile about.
    EXPECT_FALSE(config->Connect(1, 0, 0));
    // The compile comes before the comparison, so its failure leaves just the opening and the
    // closing 3/4.
    EXPECT_EQ("3/4 3/4", engine.Requests());
    EXPECT_EQ("Configuring Vextal Failed: Configuring Vextal failed: Could not compile the configuration.", Boxes());
    EXPECT_EQ(1, g_acknowledged["Compiling Configuration"]) << "acknowledged first";
}

TEST_F(VextalConfig, ReconnectCheckProcessorAndPoll)
{
    SovaDisconnect(link, true);
    try {
        // The link was dropped on purpose. The error has to reach the caller as an exception,
        // unlike Connect, which reports in a box and returns false.
        config->Reconnect(false);
        ADD_FAILURE() << "no error";
    } catch (const QVerror& e) {
        EXPECT_EQ(595, e.code);
    }
    SovaConnect(link, "COM1");
    EXPECT_TRUE(config->Reconnect(false));
    EXPECT_TRUE(config->IsOnline());
    engine.Requests();
    EXPECT_TRUE(config->Reconnect(true)) << "on-line and connected: at once";
    EXPECT_EQ("1/15", engine.Requests());

    EXPECT_TRUE(config->CheckProcessor());
    // True needs all three queries to match. Nothing is installed or engaged by the check.
    EXPECT_EQ(Seq({Recreate, "3/7:1 3/7:2 3/7:3"}), engine.Requests());
    config->Change();
    // A changed view already decides the answer, so no 3/7 is sent, and a mismatch found this way
    // is not reported in a box.
    EXPECT_FALSE(config->CheckProcessor());
    EXPECT_EQ(Recreate, engine.Requests());
    EXPECT_EQ("", Boxes());

    // Poll takes the configuration off-line once it is no longer compiled.
    config->Poll();
    // Change has marked the view as changed, but the configuration still counts as compiled, and
    // that alone is what Poll goes by here.
    EXPECT_TRUE(config->IsOnline());
    config->NotCompiled();
    config->Poll();
    EXPECT_FALSE(config->IsOnline());
}

TEST_F(VextalConfig, SaveToProcessorStoresThePackageItBootsWith)
{
    Online();
    EXPECT_TRUE(config->SaveToProcessor());
    // After the overwrite question the save goes through a complete connect, so that what is
    // stored is what runs. Then come the file with 1/9, the boot configuration with 3/6 and the
    // two flags.
    EXPECT_EQ(Seq({"1/15 1/14 3/4", Recreate, "3/7:1 3/7:2 3/7:3 3/8 3/1 3/3 1/19:1 1/15 1/9 3/6 1/18:2 1/19:1"}),
              engine.Requests());
    EXPECT_EQ("", Boxes());
    EXPECT_FALSE(config->ProcessorSettingsDirty() || config->ScreenSettingsDirty());
    // 1/18:2 leaves flag 2 at 1 and 1/19:1 leaves flag 1 at 0: the processor runs its stored
    // configuration and has no unsaved change.
    EXPECT_TRUE(Has("COM1Flag2=1") && Has("COM1Flag1=0"));

    // The processor's file is the package, byte for byte, and unpacks to the
    // view and its presets.
    std::string pak = dir.file("Plan.pak"), up = dir.file("up.bin");
    SovaUploadFile(link, up.c_str(), VextalSettingsFileName);
    EXPECT_EQ(ReadFile(pak), ReadFile(up));
    testenv::TempDir out;
    RWCString unpacked;
    ExtractVextalViewFile(unpacked, out.path().c_str(), up.c_str());
    // The extracted view keeps its own name, although the file it was unpacked from is called
    // up.bin.
    EXPECT_EQ(out.file("Plan.qvw"), unpacked.str());
    EXPECT_EQ(ReadFile(view), ReadFile(out.file("Plan.qvw")));
    EXPECT_EQ(ReadFile(dir.file("Plan.00p")), ReadFile(out.file("Plan.00p")));
    engine.Requests();

    // Cancel at the overwrite question sends nothing more.
    QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(config->SaveToProcessor());
    EXPECT_EQ("1/15 1/14", engine.Requests());
    EXPECT_EQ("Configuration Replacement: This will over-write the previous configuration in the Vextal.  Do you "
              "wish to continue?",
              Boxes());

    // A bitmap: No stores the switch and the next save asks no more.
    viewtest::Item* bitmap = new viewtest::Item(0, 0);
    // Makes the test object answer yes when asked whether it has a bitmap, without any bitmap
    // file.
    bitmap->yes.insert(QueryHasBitmap);
    QVObjectList list = viewtest::ListOf({bitmap});
    config->GetView()->InsertObjects(list);
    // The answers are used in the order queued: OK for the overwrite question, then Cancel for the
    // bitmap warning. The cancelled save again sends nothing beyond 1/14.
    QueueMessageBoxAnswer(IDOK);
    QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(config->SaveToProcessor());
    EXPECT_EQ("1/15 1/14", engine.Requests());
    std::string warning = "Warning: Bitmaps not saved: The bitmap files referenced by this configuration will not be "
                          "saved to the Vextal. The configuration may not display properly if you connect to the "
                          "Vextal using a different computer. Would you like to see this warning next time?";
    EXPECT_NE(std::string::npos, Boxes().find(warning));
    QueueMessageBoxAnswer(IDOK);
    QueueMessageBoxAnswer(IDNO);
    // No declines the warning for next time but does not stop this save, which goes through.
    EXPECT_TRUE(config->SaveToProcessor());
    EXPECT_FALSE(ReadSettingBool("WarnWhenSavingBitmapToVextal", true));
    EXPECT_NE(std::string::npos, Boxes().find(warning));
    // One answer is enough now, and the exact comparison below proves that no second box came up.
    QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(config->SaveToProcessor());
    EXPECT_EQ("Configuration Replacement: This will over-write the previous configuration in the Vextal.  Do you "
              "wish to continue?",
              Boxes());
}

TEST_F(VextalConfig, SavingNeedsTheProcessorOnlineAndBit4Clear)
{
    // Enable(false) and Disable get different words here, so the expectations can tell a greyed
    // item from one disabled by the query guard.
    struct Approver : QVApprover {
        std::string calls;
        void Enable(bool on) override { calls += on ? "enable " : "grey "; }
        void Disable() override { calls += "disable "; }
    };
    // Starts with a new approver for every call, so the result holds the calls of that one query.
    auto query = [&] {
        Approver a;
        QVUserCommand command(853);
        EXPECT_TRUE(config->Query(command, a));
        return a.calls;
    };
    EXPECT_EQ("grey ", query()) << "off-line";
    EXPECT_FALSE(config->SaveToProcessor());
    // Off-line the save is refused before anything is sent, not even the status request 1/15.
    EXPECT_EQ("", engine.Requests());
    Online();
    EXPECT_EQ("enable ", query());
    engine.Test(DpuTestStatusBit4, 1);
    EXPECT_EQ("grey ", query());
    EXPECT_FALSE(config->SaveToProcessor());
    QVUserCommand command(853);
    // Execute answers true although the save is refused: the command was handled, and the refusal
    // shows no box.
    EXPECT_TRUE(config->Execute(command));
    EXPECT_EQ("", Boxes());
    engine.Test(DpuTestStatusBit4, 0);

    // Flash full while installing the bootable configuration.
    engine.failDevice = 3;
    engine.failCommand = 6;
    engine.failStatus = 597;
    // The full flash has a box of its own here, in place of the general "Save To Processor
    // Failed", and the configuration stays on-line.
    EXPECT_FALSE(config->SaveToProcessor());
    EXPECT_EQ("Insufficient Space: There is not enough room in the Vextal to save the configuration.  Please remove "
              "some things and try again.",
              Boxes());
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    EXPECT_TRUE(config->IsOnline());

    // A view that would not save ends the save quietly.
    config.reset(new Vextal(dir.file("Gone\\Plan.qvw").c_str(), &engine));
    config->AdoptView(new QVView, nullptr);
    config->Titled();
    Online();
    config->Modify();
    EXPECT_FALSE(config->SaveToProcessor());
    // Modify makes the save write the view first. That fails, so the operation ends before 1/14
    // and before the overwrite question.
    EXPECT_EQ("1/15", engine.Requests());
}

TEST_F(VextalConfig, DisconnectTracesAsksOnlyWhenSavingIsPossibleAndGoesOffline)
{
    EXPECT_TRUE(config->Disconnect(false)) << "off-line";
    EXPECT_EQ("", engine.Requests());

    // After an install the processor's settings are unsaved: asked, No.
    Online();
    QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(config->Disconnect(false));
    // Both flags are read, the second before the first, to decide whether there is something to
    // ask. The 3/4 is sent once the answer allows leaving.
    EXPECT_EQ("1/15 1/17:2 1/17:1 3/4", engine.Requests());
    EXPECT_EQ("\nConfig:DisconnectV: processorSettingsDirty = true\nConfig:DisconnectV: screenSettingsDirty = false"
              "\nConfig:DisconnectV: bCompileIsDirty = false\nConfig:DisconnectV: bSovaRunningBootConfig = false"
              "\nConfig:DisconnectV: bSovaSysChanged = false\n",
              g_trace);
    EXPECT_EQ("Disengage Current Configuration: The current configuration has not been saved to the Vextal. Would you "
              "like to save before disconnecting?",
              Boxes());
    EXPECT_FALSE(config->IsOnline() || config->ProcessorSettingsDirty());
    EXPECT_TRUE(Has("COM1Online=0"));

    // Cancel stays on-line; Yes saves first.
    Online();
    QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(config->Disconnect(false));
    EXPECT_TRUE(config->IsOnline());
    // The same flag reads as for No, but without the closing 3/4, so the processor keeps running
    // the configuration.
    EXPECT_EQ("1/15 1/17:2 1/17:1", engine.Requests());
    Boxes();
    QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(config->Disconnect(false));
    EXPECT_EQ(std::string::npos, Boxes().find("Failed"));
    std::string requests = engine.Requests();
    // The requests that finish a save come directly before the 3/4, so the processor is not
    // disengaged until the settings are stored.
    EXPECT_NE(std::string::npos, requests.find("1/9 3/6 1/18:2 1/19:1 3/4")) << requests;
    EXPECT_FALSE(config->IsOnline());

    // Saved and unchanged: nothing to ask.
    Online();
    g_trace.clear();
    EXPECT_TRUE(config->Disconnect(false));
    EXPECT_EQ("", Boxes());
    // The five lines are written when something is found unsaved. With nothing to ask the trace
    // stays empty as well.
    EXPECT_EQ("", g_trace);

    // Changed, but saving is not possible (bit 4), or not asked for.
    for (bool bit4 : {true, false}) {
        // With bit 4 set the call asks for the question but saving is impossible; with it clear
        // saving is possible but the argument suppresses the question. Each reason is thereby
        // tested alone.
        Online();
        config->DocumentChanged();
        engine.Test(DpuTestStatusBit4, bit4 ? 1 : 0);
        EXPECT_TRUE(config->Disconnect(!bit4));
        EXPECT_EQ("1/15 1/17:2 1/17:1 3/4", engine.Requests());
        EXPECT_EQ("", Boxes());
        EXPECT_FALSE(config->IsOnline());
    }

    // Closing an on-line, modified view answered No: off-line without the
    // processor's question.
    Online();
    config->DocumentChanged();
    config->Modify();
    QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(2, config->CanClose());
    // One answer is queued and one box counted: the view's own save question, with the processor's
    // question left out.
    EXPECT_EQ(1u, MessageBoxes().size());
    EXPECT_EQ("Save View", MessageBoxes()[0].caption);
    EXPECT_FALSE(config->IsOnline());
    EXPECT_TRUE(Has("COM1Online=0"));

    // The processor went away: off-line, no request but the question.
    Online();
    SovaDisconnect(link, true);
    engine.Requests();
    EXPECT_TRUE(config->Disconnect(false));
    // The reply to 1/15 shows the link is gone, so neither the flag reads nor the 3/4 are tried.
    EXPECT_EQ("1/15", engine.Requests());
    EXPECT_FALSE(config->IsOnline());
}

TEST_F(VextalConfig, TheSoundFieldsFollowTheirOwnerAndADeadLinkShowsMuted)
{
    // Lives beside the fixture's configuration but is not made current, so it does not own the
    // sound fields.
    Vextal other(dir.file("Other.qvw").c_str(), &engine);
    config->MakeCurrent();
    EXPECT_EQ("", Field(8));
    EXPECT_EQ(SB_IMAGE_NOSOUND, Image(7));
    Online();
    config->UpdateStatus();
    EXPECT_EQ(SB_IMAGE_SOUND, Image(7));

    // Another configuration leaves the fields alone.
    SetStatus(8, "mine", SB_IMAGE_NONE, 5, 0);
    other.UpdateStatus();
    EXPECT_EQ("mine", Field(8));
    EXPECT_EQ(SB_IMAGE_SOUND, Image(7));

    // A link that fails: "Muted", no sound, and the poll stays registered.
    uint32_t fail[3] = {34, DpuFailReply, 0};
    // Addressed to the test device, so it passes the hook and any armed failure. The condition
    // stays until the clear below, long enough for both the update and the poll to meet it.
    engine.devctl(DpuTestDevice, DpuTestFail, sizeof fail, fail, 0, nullptr, nullptr);
    config->UpdateStatus();
    EXPECT_EQ("Muted", Field(8));
    EXPECT_EQ(SB_IMAGE_NOSOUND, Image(7));
    EXPECT_TRUE(QVConfig::PollTimerProc(config.get()));
    engine.devctl(DpuTestDevice, DpuTestClear, 0, nullptr, 0, nullptr, nullptr);

    // The owner's end clears field 7; the other's does not.
    config->SetOnline(false);
    // The field is filled by hand, so that the empty value afterwards can come only from the
    // configuration's end.
    SetStatus(7, "x", SB_IMAGE_SOUND, 5, 0);
    config.reset();
    EXPECT_EQ("", Field(7));
    EXPECT_EQ(SB_IMAGE_NONE, Image(7));
}

TEST_F(VextalConfig, TheLongOperationsSlowThePollClockOnEveryWayOut)
{
    StartPollTimer();
    DWORD fast = PollTimerPeriod();
    std::vector<DWORD> seen;
    // Samples the poll period at the moment of each request, because after the operation it has
    // returned to its normal value.
    engine.onRequest = [&](uint32_t, uint32_t) { seen.push_back(PollTimerPeriod()); };
    // The rows build on one another: the mismatch needs a processor not yet configured, the save
    // needs the connect before it, and the disconnect needs to be on-line. They cannot be
    // reordered freely.
    const struct {
        const char* name;
        std::function<bool()> run;
        bool result;
        size_t before; // requests asked before the operation starts
    } ops[] = {
        {"smooth mismatch", [&] { return config->Connect(0, 0, 1); }, false, 0},
        {"connect", [&] { return config->Connect(0, 0, 0); }, true, 0},
        {"save", [&] { return config->SaveToProcessor(); }, true, 1},
        {"disconnect", [&] { return config->Disconnect(true); }, true, 1},
    };
    for (const auto& op : ops) {
        seen.clear();
        EXPECT_EQ(op.result, op.run()) << op.name;
        // Guarantees that the loop below has at least one period to check. With too few requests
        // it would pass without testing anything.
        ASSERT_GT(seen.size(), op.before) << op.name;
        // A longer period means a slower clock. The first request of save and disconnect, which
        // precedes the slowing, is skipped by starting at op.before.
        for (size_t i = op.before; i < seen.size(); ++i) EXPECT_GT(seen[i], fast) << op.name << " " << i;
        EXPECT_EQ(fast, PollTimerPeriod()) << op.name;
    }
    // The hook refers to local variables of this test, while TearDown still works with the engine,
    // so it has to be removed before they go.
    engine.onRequest = nullptr;
    StopPollTimer();
}

TEST_F(VextalConfig, AValueSetWhileOnlineMarksTheProcessorChanged)
{
    Online();
    EXPECT_TRUE(Has("COM1Flag1=0"));
    EXPECT_EQ(0, DpuSetValue(link, 0x101, 5, nullptr, nullptr));
    EXPECT_TRUE(Has("COM1Flag1=1"));
    EXPECT_TRUE(config->Disconnect(true));
    EXPECT_EQ(0, DpuSetValue(link, 0x101, 6, nullptr, nullptr));
    // Sets the mark back by hand, so that the value set next is the one being tested: had it
    // marked the processor, the flag would read 1 again.
    SovaSetSystemChanged(link, false);
    EXPECT_EQ(0, DpuSetValue(link, 0x101, 7, nullptr, nullptr));
    EXPECT_TRUE(Has("COM1Flag1=0")) << "off-line";
}

TEST_F(VextalConfig, FailuresAreReportedUnderTheOperationsName)
{
    // A code the engine had no room for.
    Set("COM1RamCapacity=1");
    EXPECT_FALSE(config->Connect(0, 0, 0));
    EXPECT_EQ("Configuration Install Problem: The configuration is too large to fit.  Try removing some externally "
              "controlled devices and try again.",
              Boxes());
    // Here the code itself, 3/5:0, does not fit, so the presets are not tried. No 1/14 follows
    // either, since erasing a saved file is not offered for this shortage.
    EXPECT_EQ(Seq({"3/4", Recreate, "3/7:1 1/19:2 3/2 3/5:0 3/4"}), engine.Requests());
    Set("COM1RamCapacity=1048576");

    // A failing download inside the save.
    Online();
    engine.failDevice = 1;
    engine.failCommand = 9;
    engine.failStatus = 627;
    EXPECT_FALSE(config->SaveToProcessor());
    // The operation's name appears in the caption and again in the text, followed by the text of
    // the error code and a full stop.
    EXPECT_EQ(std::string("Save To Processor Failed: Save To Processor failed: ") + GetErrorText(627) + ".", Boxes());

    // CheckProcessor reports and answers false.
    engine.failDevice = 3;
    engine.failCommand = 7;
    engine.failStatus = 46;
    EXPECT_FALSE(config->CheckProcessor());
    EXPECT_EQ(std::string("Checking Vextal Failed: Checking Vextal failed: ") + GetErrorText(46) + ".", Boxes());

    // Disconnect reports a failing flag read and still goes off-line.
    engine.Requests();
    engine.failDevice = 1;
    engine.failCommand = 17;
    engine.failStatus = 46;
    EXPECT_TRUE(config->Disconnect(false));
    EXPECT_EQ(std::string("Disengage Current Configuration Failed: Disengage Current Configuration failed: ") +
                  GetErrorText(46) + ".",
              Boxes());
    // The first flag read fails, so the second is not sent and no save question appears. The 3/4
    // still goes out, and Disconnect answers true.
    EXPECT_EQ("1/15 1/17:2 3/4", engine.Requests());
    EXPECT_FALSE(config->IsOnline());
}
