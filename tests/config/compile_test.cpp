// The compile against the in-process engine: the order of the engine calls,
// devices with their traced inputs, sub-preset groups, values or the preset
// after the compile, failures and Cancel, and the argument expansion.
#include "config/compobjs.h"
#include "document/painttest.h"
#include <algorithm>

using namespace cfgengine;
using namespace compobjs;

namespace {

class Compile : public CompileFixture {};

// Source A (0x12) with two audio outputs feeds B (0x13): its first audio
// input through a black wire, its second through a red one; B's control input
// is left open. A control of B's and a second one on the same id.
struct Small {
    Alg* a = new Alg(0x12, "SUBPRESET SOURCE", 0, 0, 2, 0);
    Alg* b = new Alg(0x13, "GAIN {ch+1}", 2, 1, 1, 0);
    // A control id carries its algorithm above the low byte: 0x1301 belongs to algorithm 0x13,
    // which the engine knows as 0x1300. Sharing the id lets the tests see whether values are
    // handled per id or per object.
    Control* fader = new Control(0x1301, "10");
    Control* twin = new Control(0x1301, "10");
    // Node's first argument is 0 for audio inputs, 1 for control inputs and 2 for audio outputs,
    // in the order of the counts passed to Alg. The numbers must be unique within the view because
    // Wire names its two ends by them.
    Small()
    {
        NumberNode(a->Node(2, 0), 1);
        NumberNode(a->Node(2, 1), 2);
        NumberNode(b->Node(0, 0), 3);
        NumberNode(b->Node(0, 1), 4);
        NumberNode(b->Node(1, 0), 5);
        NumberNode(b->Node(2, 0), 6);
    }
};

TEST_F(Compile, ASmallViewGoesThroughTheStepsInOrder)
{
    Small s;
    // Both wires start at node 2, the second output of a, so both traced inputs read 0x1200 with
    // output index 1. The red colour 0x020000FF turns the third field from 0x0 into 0x8000, and
    // the open control input is passed as {0x0,0,0x1}.
    Add({s.a, s.b, Wire(2, 3), Wire(2, 4, 0x020000FF), s.fader, s.twin});
    Attach();
    ASSERT_TRUE(Run()) << reporter.lines[1];
    EXPECT_EQ(RWCString("Compile successful"), reporter.lines[0]);

    std::vector<std::string> calls = Calls();
    // Gives the index of the first matching call behind position after, or -1 if there is none. It
    // captures calls by reference, so it searches the new list once calls is assigned again.
    auto at = [&](const std::string& call, int after = -1) {
        auto it = std::find(calls.begin() + (after + 1), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    };
    const std::vector<std::string> order = {
        "info_get 256", "pcg_destroy", "cc_decompile", "devctl 4 2 48000", "devctl 4 3 0", "devctl 4 4 0",
        "devctl 4 5 0", "cc_createAlg 0 0x00001200", "cc_compile 0", "pcg_create 1", "prm_setstring", "cc_start",
        "prm_getvalue", "info_get 512", "pcg_create 0", "pcg_addparms"};
    // Each search starts behind the previous hit, so a repeated call such as info_get still has to
    // appear in its place. Other calls may stand in between. After a missing call, max keeps the
    // last good position and the remaining steps are still checked.
    int last = -1;
    for (const std::string& call : order) {
        int i = at(call, last);
        EXPECT_GT(i, last) << call << " in " << ::testing::PrintToString(calls);
        last = std::max(last, i);
    }
    EXPECT_EQ(0, at("info_get 256")) << "nothing is read before the first compile";
    EXPECT_GT(at("cc_createAlg 0 0x00001300"), at("devctl 4 5 0"));
    EXPECT_LT(at("cc_createAlg 0 0x00001300"), at("cc_compile 0"));
    // One value per control id.
    EXPECT_EQ(1u, Count("prm_setstring"));

    // B's inputs: black, red, open control input; its argument for channel 0.
    EXPECT_NE(std::string::npos, Report().find("alg=0x00001300 0 3 GAIN  {0x1200,1,0x0} {0x1200,1,0x8000} {0x0,0,0x1}"))
        << Report();
    EXPECT_NE(std::string::npos, Report().find("state=running"));
    EXPECT_NE(std::string::npos, Report().find("delaycompensation=0"));
    EXPECT_EQ(ConfigCompiled, c->LinkState(0));
    EXPECT_EQ(nullptr, c->LinkOf(1));
    EXPECT_FALSE(DpuIsEngineLocked(a->link.get()));
    EXPECT_TRUE(c->HasCompileResults());

    // The controls follow the engine at the next poll.
    a->engine.SetByOther(0x1301, 77);
    c->Poll();
    ASSERT_FALSE(s.fader->got.empty());
    EXPECT_EQ(77, s.fader->got.back().value);

    // The next compile reads each control id once, before it locks.
    ASSERT_TRUE(Run()) << reporter.lines[1];
    // The value read before the lock is what the compile can send back afterwards; since fader and
    // twin share 0x1301, one read is enough for both.
    calls = Calls();
    int lock = at("info_get 256");
    // If the lock call is missing, lock is -1; max turns that into an empty range instead of an
    // iterator before begin.
    EXPECT_EQ(1, std::count(calls.begin(), calls.begin() + std::max(lock, 0), "prm_getvalue"))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(77, a->engine.Value(0x1301)) << "the engine's value is sent back";
}

TEST_F(Compile, ASetMemberIsCreatedSetWideAndOncePerChannel)
{
    // In a set, ix is the channel less one, so channel 3 expands to DELAY 20. The set-wide
    // instance has channel 0 and its expression expands to nothing.
    Alg* inside = new Alg(5, "DELAY {ix*10}");
    Alg* other = new Alg(6, "MIX");
    Add({new Set(3, 4, {inside}), new Set(4, 1, {other})});
    Attach();
    ASSERT_TRUE(Run()) << reporter.lines[1];
    std::vector<std::string> created;
    for (const std::string& call : Calls())
        if (call.compare(0, 12, "cc_createAlg") == 0) created.push_back(call);
    // Nine calls: two for the sets, then one set-wide and four channel instances of inside, and
    // one set-wide and one channel instance of other.
    ASSERT_EQ(9u, created.size()) << ::testing::PrintToString(created);
    // Both sets first, each under the selector's one id.
    EXPECT_EQ("cc_createAlg 0 0x40000000", created[0]);
    EXPECT_EQ("cc_createAlg 0 0x40000000", created[1]);
    auto five = std::find(created.begin(), created.end(), "cc_createAlg 16 0x40000500");
    ASSERT_NE(created.end(), five);
    // The channel is added to the id in steps of 0x400000: channel 1 gives 0x40400500 and channel
    // 4 gives 0x41000500. The four must directly follow the set-wide call, in channel order.
    const char* const channels[] = {"cc_createAlg 0 0x40400500", "cc_createAlg 0 0x40800500",
                                    "cc_createAlg 0 0x40c00500", "cc_createAlg 0 0x41000500"};
    for (const char* ch : channels) EXPECT_EQ(ch, *++five);
    EXPECT_NE(std::string::npos, Report().find("alg=0x40c00500 0 0 DELAY 20"));
    EXPECT_NE(std::string::npos, Report().find("alg=0x40000500 16 0 DELAY \n"));
}

TEST_F(Compile, UnacceptableWiringFailsAndMarksThePath)
{
    // Two wires meet at B's first input; B's second is wired to another input.
    Small s;
    QVWireObject* one = Wire(1, 3);
    QVWireObject* two = Wire(2, 3);
    // Node 4 is the second audio input of B and node 5 its control input, so this wire has no
    // output at either end.
    QVWireObject* intoInput = Wire(4, 5);
    Add({s.a, s.b, one, two, intoInput});
    Attach();
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("Compile failed because:"), reporter.lines[0]);
    EXPECT_EQ(RWCString("    ") + GetErrorText(259), reporter.lines[1]);
    EXPECT_TRUE(s.b->HasErrorMark());
    EXPECT_TRUE(s.b->Node(0, 0)->HasErrorMark());
    EXPECT_FALSE(one->HasErrorMark()) << "the trace stopped at the node";
    EXPECT_EQ(ConfigNotCompiled, c->LinkState(0));
    EXPECT_FALSE(DpuIsEngineLocked(a->link.get()));

    // Without the second wire the trace of the second input runs into an input.
    QVObjectList gone;
    gone.append(two);
    view->RemoveObjects(gone);
    // RemoveObjects takes the wire out of the view without deleting it, which leaves the deletion
    // to the test.
    delete two;
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(259), reporter.lines[1]);
    EXPECT_TRUE(intoInput->HasErrorMark());
}

TEST_F(Compile, AWireLoopThroughABlockFailsAndMarksThePath)
{
    // B's first input leads into the box by one port, round through its child
    // view and out by the other port, and back to the first.
    Small s;
    QVObject* in = QVInternalNodeObject::CreateAudioOutput();
    QVObject* out = QVInternalNodeObject::CreateAudioInput();
    // The positions 10 and 20 are given to the inner ports here and to the box's outer nodes
    // below, which pairs 60 with 50 and 61 with 51. The trace from B's input then runs 3, 50, 60,
    // 61, 51 and returns to 50.
    NumberPort(in, 60, 10, false);
    NumberPort(out, 61, 20, false);
    QVWireObject* inside = Wire(60, 61);
    Box* box = new Box(2, {in, out, inside});
    NumberPort(box->Node(0), 50, 10, true);
    NumberPort(box->Node(1), 51, 20, true);
    QVWireObject* back = Wire(51, 50);
    Add({s.a, s.b, box, Wire(3, 50), back});
    Attach();
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(259), reporter.lines[1]);
    EXPECT_TRUE(inside->HasErrorMark());
    EXPECT_TRUE(back->HasErrorMark());
    EXPECT_TRUE(box->Node(1)->HasErrorMark());
    EXPECT_FALSE(s.a->HasErrorMark()) << "the source was never reached";
}

TEST_F(Compile, SubPresetDomainsLargestFirst)
{
    WriteSettingString("SetValuesAfterCompile", "False");
    // The inner SUBPRESET algorithm of a no-domain block takes its domain up
    // to the top view; a plain block keeps its own.
    Alg* top = new Alg(0x10, "GAIN");
    // The lower-case text checks that the keyword is recognised whatever its case.
    Alg* moved = new Alg(0x20, "subpreset");
    Alg* own = new Alg(0x30, "SUBPRESET");
    Alg* mate = new Alg(0x31, "GAIN");
    // Its algorithm 0x31 is in both domains, so the id 0x3100 covers it and 0x3101 must not be
    // listed. The control 0x4001 below has no algorithm in the view and has to be listed by
    // itself.
    Control* mateControl = new Control(0x3101, "1");
    Control* foreign = new Control(0x4001, "1");
    Add({top, new Block(true, {moved, new Block(false, {own, mate, mateControl, foreign})})});
    Attach();
    // Drops what was recorded before the compile, so that index 0 is its first batch. More batches
    // may follow from the group created after the unlock, hence the check for at least two.
    a->engine.added.clear();
    ASSERT_TRUE(Run()) << reporter.lines[1];
    ASSERT_GE(a->engine.added.size(), 2u);
    std::vector<uint32_t> first = a->engine.added[0], second = a->engine.added[1];
    // Sorting leaves the order inside a group open; the order of the two groups is still checked,
    // the larger one first.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    // Every algorithm of the view and the control whose algorithm is not in it.
    EXPECT_EQ((std::vector<uint32_t>{0x1000, 0x2000, 0x3000, 0x3100, 0x4001}), first);
    // The inner domain: its algorithms and the control of an algorithm outside it.
    EXPECT_EQ((std::vector<uint32_t>{0x3000, 0x3100, 0x4001}), second);
    EXPECT_EQ(2u, Count("pcg_create 1"));
}

TEST_F(Compile, SubPresetIdsGoInBatchesOfAQuarterOfThePollBuffer)
{
    // Written before DpuStubInit and Attach so that both already run with the small buffer. A
    // quarter of 16 is 4, so the five algorithm ids are split into 4 and 1.
    WriteSettingString("PollBufferSize", "16");
    DpuStubInit();
    Alg* lead = new Alg(0x10, "SUBPRESET");
    Add({lead, new Alg(0x11, "A"), new Alg(0x12, "B"), new Alg(0x13, "C"), new Alg(0x14, "D")});
    Attach();
    a->engine.added.clear();
    ASSERT_TRUE(Run()) << reporter.lines[1];
    ASSERT_GE(a->engine.added.size(), 2u);
    EXPECT_EQ(4u, a->engine.added[0].size());
    EXPECT_EQ(1u, a->engine.added[1].size());
}

TEST_F(Compile, ALockHeldElsewhereFailsWithoutAnUnlock)
{
    Add({new Alg(0x12, "GAIN")});
    Attach();
    int st = 0;
    a->engine.SetCaller(9);
    a->engine.info_get(256, nullptr, &st);
    a->engine.SetCaller(0);
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    attempt to lock SoundEngine failed"), reporter.lines[1]);
    EXPECT_EQ(0u, Count("info_get 512"));
    EXPECT_EQ(0u, Count("cc_decompile"));
}

TEST_F(Compile, AnEngineErrorMarksTheAlgorithmAtItsPlace)
{
    Alg* fine = new Alg(0x12, "GAIN");
    // The text makes the engine report error 290 when this algorithm is created, which ties the
    // error to its place.
    Alg* bad = new Alg(0x13, "ERROR 290");
    Add({fine, bad});
    Attach();
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(290), reporter.lines[1]);
    EXPECT_TRUE(bad->HasErrorMark());
    EXPECT_FALSE(fine->HasErrorMark());
    EXPECT_EQ(1u, Count("info_get 512"));

    // An injected error with the place of the other one; the marks of the
    // last compile are gone.
    bad->text = "GAIN";
    // The place is an engine id: 0x1200 is algorithm 0x12, so the mark has to move to fine. The
    // injected error is used up by one run, and the last Run succeeds without any reset.
    Test(DpuTestEngineError, {262, 0x1200});
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(262), reporter.lines[1]);
    EXPECT_TRUE(fine->HasErrorMark());
    EXPECT_FALSE(bad->HasErrorMark());
    EXPECT_TRUE(Run()) << reporter.lines[1];
}

TEST_F(Compile, CancelWhileTheEngineCompilesSendsOneCancelRequest)
{
    Add({new Alg(0x12, "GAIN")});
    Attach();
    Test(DpuTestBusy, {1000000, 60000}, "cc_compile");
    int waits = 0;
    reporter.cancel = [&] { return reporter.lines[0] == RWCString("Compiling...") && ++waits == 3; };
    EXPECT_FALSE(Run());
    EXPECT_EQ(1u, Count("cc_compile 4"));
    EXPECT_EQ(RWCString("    process canceled by user (that's you)"), reporter.lines[1]);
    EXPECT_EQ(1u, Count("info_get 512"));
    EXPECT_EQ(ConfigNotCompiled, c->LinkState(0));
}

TEST_F(Compile, AnEngineThatKeepsWorkingAfterCancelIsLeftAfterTheGracePeriod)
{
    // Shortens the wait for an engine that does not react, so the test ends soon after the cancel.
    IniWriteString("communications", "retrytimeout", "200");
    Add({new Alg(0x12, "GAIN")});
    Attach();
    // The start sends no cancel request; the engine never finishes by itself.
    Test(DpuTestBusy, {1000000, 600000}, "cc_start");
    // Stays true for the whole start step, unlike a single cancel. The compile has to give up
    // waiting and still release the lock.
    reporter.cancel = [&] { return reporter.lines[0] == RWCString("Starting sound engine..."); };
    DWORD start = ::GetTickCount();
    EXPECT_FALSE(Run());
    // The unsigned subtraction stays correct when the tick counter wraps to zero.
    EXPECT_LT(::GetTickCount() - start, 20000u);
    EXPECT_EQ(RWCString("    process canceled by user (that's you)"), reporter.lines[1]);
    EXPECT_EQ(0u, Count("cc_compile 4"));
    EXPECT_FALSE(DpuIsEngineLocked(a->link.get()));
}

TEST_F(Compile, CancelAtAStepFailsTheCompileThere)
{
    Add({new Alg(0x12, "GAIN"), new Control(0x1201, "3")});
    Attach();
    // The first step after the unlock sees it.
    reporter.cancel = [&] { return reporter.lines[0] == RWCString("Unlocking sound engine..."); };
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    process canceled by user (that's you)"), reporter.lines[1]);
    EXPECT_EQ(ConfigNotCompiled, c->LinkState(0));
    EXPECT_EQ(0u, c->ChangeGroup(0));
}

TEST_F(Compile, APresetFileErrorAsks)
{
    WriteSettingString("LoadPresetAfterCompile", "True");
    WriteSettingString("SetValuesAfterCompile", "False");
    Add({new Alg(0x12, "GAIN"), new Control(0x1201, "3")});
    Attach();
    // Yes falls back to the current settings and sends the one control value, No keeps the compile
    // but sends nothing, and Cancel turns the preset error into a compile failure.
    const struct { int answer; bool compiled; size_t values; } cases[] = {
        {IDYES, true, 1}, {IDNO, true, 0}, {IDCANCEL, false, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        // The boxes are cleared for each case so that the count of one below covers this run
        // alone.
        testenv::ClearMessageBoxes();
        testenv::QueueMessageBoxAnswer(k.answer);
        EXPECT_EQ(k.compiled, Run()) << reporter.lines[1];
        EXPECT_EQ(k.values, Count("prm_setstring"));
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        EXPECT_EQ("Preset Load Failure", testenv::MessageBoxes()[0].caption);
        EXPECT_EQ("The following error was reported while attempting to load the default preset file for this "
                  "configuration: " + std::string(GetErrorText(513).data()) +
                      ". Would you like to use the current settings instead?",
                  testenv::MessageBoxes()[0].text);
        if (!k.compiled) {
            EXPECT_EQ(RWCString("    ") + GetErrorText(513), reporter.lines[1]);
        }
    }
}

TEST_F(Compile, AFailedStepUnlocksAndAnotherExceptionToo)
{
    Add({new Alg(0x12, "GAIN")});
    Attach();
    // Error 36 hits the start after a successful compile call; one cc_start in the log shows that
    // the failed step is not repeated.
    Test(DpuTestFailOperation, {36, 1}, "cc_start");
    EXPECT_FALSE(Run());
    EXPECT_EQ(RWCString("    ") + GetErrorText(36), reporter.lines[1]);
    EXPECT_EQ(1u, Count("info_get 512"));
    EXPECT_EQ(1u, Count("cc_start"));
    EXPECT_EQ(1u, Count("cc_compile 0")) << "only the one operation failed";

    // An exception of a foreign type must reach the caller unchanged, but the lock, the compiling
    // flag and the link state have to be put right on the way out. Otherwise the next Run could
    // not start. The flag acts once, so that Run succeeds.
    c->throwOnce = true;
    EXPECT_THROW(Run(), std::runtime_error);
    EXPECT_FALSE(DpuIsEngineLocked(a->link.get()));
    EXPECT_FALSE(c->IsCompiling());
    EXPECT_EQ(ConfigNotCompiled, c->LinkState(0));
    EXPECT_TRUE(Run()) << reporter.lines[1];
}

TEST_F(Compile, OrphansAreCountedOnLineFourteen)
{
    const struct { int orphans; const char* line; } cases[] = {
        {0, ""}, {1, "One orphan control detected."}, {3, "3 orphan controls detected."}};
    for (const auto& k : cases) {
        QVConfig config("C:\\views\\orphans.qvw");
        QVView* v = new QVView;
        QVObjectList list;
        for (int i = 0; i < k.orphans; ++i) {
            Referrer* r = new Referrer;
            // Answering yes to this query is what makes the object count as an orphan.
            r->yes.insert(QueryCheckConnections);
            list.append(r);
        }
        v->InsertObjects(list);
        config.AdoptView(v, nullptr);
        Lines lines;
        // Works without an engine here: the view has no algorithms, and the link still ends as
        // compiled. Zero orphans must give an empty line rather than a count of 0.
        config.PrepareCompile(lines);
        EXPECT_EQ(RWCString(k.line), lines.lines[14]);
        EXPECT_EQ(ConfigCompiled, config.LinkState(0));
    }
}

TEST(CompileTimerTest, ElapsedTimeAtMostOnceASecond)
{
    testenv::UseFakeTicks(true);
    // The fake clock is set before the timer is built, because the timer counts from its
    // construction.
    testenv::SetTicks(1000);
    CompileTimer timer;
    RWCString text;
    testenv::AdvanceTicks(999);
    EXPECT_FALSE(timer.Report(text));
    // 999 + 64001 = 65000 ms since the start, which is 1 min 5 sec. The second call at the same
    // tick must report nothing.
    testenv::AdvanceTicks(64001);
    ASSERT_TRUE(timer.Report(text));
    EXPECT_EQ(RWCString("Elapsed time: 1 min 5 sec"), text);
    EXPECT_FALSE(timer.Report(text));
    testenv::UseFakeTicks(false);
}

TEST(ExpandArgumentTest, Cases)
{
    // Channel 0 expands an expression to nothing, and braces without ch or ix stay as they are.
    // Results are clamped to the signed 32-bit range: with ix = 0, NEG reaches -4294967294 and
    // gives -2147483648. WRAP is 3 * 2^48, whose low 32 bits are zero, so plain 32-bit arithmetic
    // would give 0 instead of the maximum. Division by zero gives the maximum, and the remainder
    // by zero gives 0.
    const struct { const char* text; int channel; const char* expanded; } cases[] = {
        {"GAIN {ch*2+1}", 3, "GAIN 7"},
        {"GAIN {ch*2+1}", 0, "GAIN "},
        {"DELAY {ix * 10}", 3, "DELAY 20"},
        {"LEVEL {Ch/0}", 1, "LEVEL 2147483647"},
        {"LEVEL {ch%0}", 4, "LEVEL 0"},
        {"NAME {x}", 2, "NAME {x}"},
        {"PLAIN", 5, "PLAIN"},
        {"A {ch} B {ch+1} C", 2, "A 3 C"},           // one expression, first brace to last
        {"S {ch-5}", 2, "S -3"},
        {"BIG {ch*99999999999999999999}", 2, "BIG 2147483647"},
        {"NEG {ix-2147483647-2147483647}", 1, "NEG -2147483648"},
        {"WRAP {ch*65536*65536*65536}", 3, "WRAP 2147483647"},
    };
    for (const auto& k : cases) {
        // ExpandArgument changes its argument in place, so each case works on its own copy.
        RWCString text = k.text;
        ExpandArgument(text, k.channel);
        EXPECT_EQ(RWCString(k.expanded), text) << k.text << " / " << k.channel;
    }
}

} // namespace

namespace {

TEST_F(Compile, OneCompileAtATime)
{
    Add({new Alg(0x12, "GAIN")});
    Attach();
    bool tried = false;
    // The callback runs in the middle of a compile, which makes it the place to try a second one.
    // It tries once and returns false each time, so the outer compile is not cancelled and must
    // finish normally after the refused call.
    reporter.cancel = [&] {
        if (tried) return false;
        tried = true;
        Lines nested;
        EXPECT_TRUE(c->IsCompiling());
        EXPECT_PRECONDITION(c->Compile(nested), "!inCompile", "cfgcomp");
        return false;
    };
    EXPECT_TRUE(Run()) << reporter.lines[1];
    // Shows that the callback was really asked; without it the test would pass even if no nested
    // compile had been tried.
    EXPECT_TRUE(tried);
    EXPECT_FALSE(c->IsCompiling());
}

} // namespace
