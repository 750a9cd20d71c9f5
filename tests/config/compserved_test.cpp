// A small view compiled against the stand-in server process: the order of
// the calls as the server logged them, the state afterwards, and a value that
// a second client sets reaching its control at the next poll.
#include "config/compobjs.h"
#include "link/polltimer.h"
#include "support/serverproc.h"
#include <algorithm>

using namespace cfgengine;
using namespace compobjs;

namespace {

// Runs a configuration over the links the client factory makes, with a separate server process
// behind link A. The settings, links and server outlive a single test unless TearDown undoes them,
// so whatever SetUp changes has its counterpart there.
class ServedCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("K");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&NoBeep);
        IniWriteString("QVDPU", "TestControl", "True");
        modules.reset(new painttest::ObjectModules);
        DpuStubInit();
        ResetConfigRunSettings();
    }
    void TearDown() override
    {
        // The configuration uses the links, so it goes before they are deleted, and the server
        // stops last.
        config.reset();
        DeleteDpuLinks();
        serverproc::StopServer(0);
        modules.reset();
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // Asks the factory at each call instead of keeping a pointer, since the links come and go
    // within a test.
    static DpuLink* A() { DpuLink *a, *b; GetDpuLinks(a, b); return a; }
    static DpuLink* B() { DpuLink *a, *b; GetDpuLinks(a, b); return b; }
    // The operations the server served since the last clear, progress queries left out.
    std::vector<std::string> CallLog()
    {
        std::vector<char> out(16384);
        uint32_t n = 0;
        // EXPECT is needed here: ASSERT returns without a value, which does not compile in a
        // function that returns a vector. Only the first n bytes of the buffer are used.
        EXPECT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestCallLog, 0, nullptr, static_cast<uint32_t>(out.size()),
                               out.data(), &n));
        std::vector<std::string> calls;
        std::string all(out.data(), n);
        // Takes one line per newline; text after the last newline would be left out. For "a\nb\n"
        // the start moves from 0 to 2 to 4, where the search ends.
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = all.substr(at, end - at);
            if (line != "info_get 1") calls.push_back(line);
        }
        return calls;
    }

    QVStatusBar bar{nullptr};
    std::unique_ptr<painttest::ObjectModules> modules;
    std::unique_ptr<QVConfig> config;
};

} // namespace

TEST_F(ServedCompile, TheServerSeesTheStepsInOrder)
{
    CreateDpuLinks("/loc1 /loc2");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    // Retry runs only while the link is dead, and the wait ends as soon as the link is alive or a
    // retry succeeds.
    ASSERT_TRUE(testenv::PumpUntil([] { return !A()->IsDead() || A()->Retry(false); }));

    Alg* source = new Alg(0x12, "SOURCE", 0, 0, 1, 0);
    Alg* gain = new Alg(0x13, "GAIN", 1, 0, 0, 0);
    // InsertObjects does not number anything, so the nodes get the ids 1 and 2 by hand to match
    // Wire(1, 2) below.
    NumberNode(source->Node(2, 0), 1);
    NumberNode(gain->Node(0, 0), 2);
    // The control id is the algorithm id shifted by eight plus the control's number: 0x13 and 1
    // give 0x1301.
    Control* fader = new Control(0x1301, "10");
    QVView* view = new QVView;
    QVObjectList list;
    // The list type is spelled out because the elements have different pointer types and none
    // could be deduced.
    for (QVObject* o : std::initializer_list<QVObject*>{source, gain, Wire(1, 2), fader}) list.append(o);
    view->InsertObjects(list);
    config.reset(new QVConfig("C:\\views\\plan.qvw"));
    QVCompileOptions* options = new QVCompileOptions;
    options->SampleRate = 44100;
    options->DelayCompensate = 0;
    config->AdoptView(view, options);
    EXPECT_EQ(B(), config->LinkOf(1));

    // Cleared after the links are up, so the log holds just the calls of the compile.
    ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestCallLogClear, 0, nullptr, 0, nullptr, nullptr));
    Lines reporter;
    reporter.configuration = config.get();
    reporter.link = A();
    ASSERT_TRUE(config->Compile(reporter)) << reporter.lines[1];
    std::vector<std::string> calls = CallLog();
    const std::vector<std::string> order = {
        "info_get 256", "pcg_destroy", "cc_decompile", "devctl 4 2 44100", "devctl 4 3 1", "devctl 4 4 0",
        "devctl 4 5 0", "cc_createAlg 0 0x00001200", "cc_compile 0", "prm_setstring", "cc_start", "prm_getvalue",
        "info_get 512", "pcg_create 0", "pcg_addparms"};
    // Each search starts one past the last match, so other calls may lie between the expected ones
    // but none may come out of order. A match at index 2 makes the next search start at 3.
    size_t from = 0;
    for (const std::string& call : order) {
        auto it = std::find(calls.begin() + static_cast<long>(from), calls.end(), call);
        ASSERT_NE(calls.end(), it) << call << " after " << from << " in " << ::testing::PrintToString(calls);
        from = static_cast<size_t>(it - calls.begin()) + 1;
    }
    // The gain algorithm is checked by presence alone; its place relative to the source is left
    // open.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "cc_createAlg 0 0x00001300"));
    EXPECT_EQ(ConfigCompiled, config->LinkState(0));
    EXPECT_EQ(nullptr, config->LinkOf(1)) << "a compiled configuration no longer uses link B";

    // Another client of the engine sets the fader's value.
    ASSERT_EQ(0, DpuSetValue(B(), 0x1301, 77, nullptr, nullptr));
    config->Poll();
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(fader->got.empty());
    EXPECT_EQ(77, fader->got.back().value);
}
