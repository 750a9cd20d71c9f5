// What the emulated engine does for the compile: sets arrive under one id,
// the working bits end by themselves unless a test lengthens them, injected
// engine errors with their place, a failure for one named operation, and the
// log of the operations served.
#include "engine/dpuengine.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Control(DpuEngine& e, uint32_t command, std::vector<uint32_t> words, const std::string& text = "")
{
    std::vector<uint8_t> in;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(w >> (8 * b)));
    in.insert(in.end(), text.begin(), text.end());
    in.push_back(0);
    return e.devctl(DpuTestDevice, command, static_cast<uint32_t>(in.size()), in.data(), 0, nullptr, nullptr);
}

struct Progress {
    bool working;
    uint32_t error, place;
    std::string line2;
};

Progress Query(DpuEngine& e)
{
    QVdpuInfo info(256);
    int st = 0;
    e.info_get(1, &info, &st);
    int found = 0;
    std::string line = info.Find(2, &found);
    return Progress{info.Working() || info.Flag(DpuFlagBusy), info.word1, info.word2, line};
}

// The plain state query's error word once the engine is idle (the progress
// queries end its working span).
uint32_t PlainError(DpuEngine& e)
{
    for (int n = 0; n < 100 && Query(e).working; ++n) {
    }
    QVdpuInfo info(0);
    int st = 0;
    e.info_get(0, &info, &st);
    EXPECT_EQ(0, st);
    EXPECT_FALSE(info.Flag(DpuFlagPresetBusy));
    return info.word1;
}

} // namespace

TEST(EngineCompile, SetsShareTheirIdOtherDuplicatesDoNot)
{
    DpuEngine e;
    int st = 0;
    EXPECT_EQ(0, e.cc_createAlg(0, 0x40000000, "VIRCHNSEL 4", nullptr, 0, &st));
    EXPECT_EQ(0, e.cc_createAlg(0, 0x40000000, "VIRCHNSEL 2", nullptr, 0, &st));
    EXPECT_EQ(0, e.cc_createAlg(0, 0, "VIRCHNSEL 1", nullptr, 0, &st));
    EXPECT_EQ(0, e.cc_createAlg(0, 0, "VIRCHNSEL 1", nullptr, 0, &st));
    EXPECT_EQ(0, e.cc_createAlg(16, 0x40000500, "DELAY", nullptr, 0, &st));
    EXPECT_EQ(261, e.cc_createAlg(16, 0x40000500, "DELAY", nullptr, 0, &st));
    st = 0;
    EXPECT_EQ(257, e.cc_createAlg(0, 0x1200, "not_an_algorithm", nullptr, 0, &st));
    EXPECT_EQ(5u, e.AlgorithmCount());
}

TEST(EngineCompile, WorkingEndsByItselfUnlessLengthened)
{
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    e.cc_createAlg(0, 0x1200, "GAIN", nullptr, 0, &st);
    e.cc_compile(0, "plan.qvw", &st);
    int queries = 0;
    while (Query(e).working && queries < 100) ++queries;
    EXPECT_LT(queries, 5);

    // Lengthened for the start only: the compile and decompile stay short.
    ASSERT_EQ(0, Control(e, DpuTestBusy, {1000, 60000}, "cc_start"));
    e.cc_start(0, &st);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Query(e).working);
    e.cc_decompile(0, &st);
    queries = 0;
    while (Query(e).working && queries < 100) ++queries;
    EXPECT_LT(queries, 5);
    EXPECT_EQ(0, Control(e, DpuTestClear, {}));
}

TEST(EngineCompile, InjectedErrorsAndOneFailingOperation)
{
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    e.cc_createAlg(0, 0x1200, "GAIN", nullptr, 0, &st);
    ASSERT_EQ(0, Control(e, DpuTestEngineError, {262, 0x1200}));
    e.cc_compile(0, "plan.qvw", &st);
    Progress p;
    do p = Query(e); while (p.working);
    EXPECT_EQ(262u, p.error);
    EXPECT_EQ(0x1200u, p.place);
    EXPECT_EQ(DpuEngine::NotCompiled, e.GetState());
    // Once only.
    e.cc_compile(0, "plan.qvw", &st);
    do p = Query(e); while (p.working);
    EXPECT_EQ(0u, p.error);

    ASSERT_EQ(0, Control(e, DpuTestFailOperation, {36, 1}, "cc_start"));
    EXPECT_EQ(0, e.prm_getvalue(0x81000201, nullptr, &st));
    EXPECT_EQ(36, e.cc_start(0, &st));
    st = 0;
    EXPECT_EQ(0, e.cc_start(0, &st)) << "for one call";
}

TEST(EngineCompile, TheCallLogKeepsTheOrderAndTheWords)
{
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    uint32_t rate[1] = {44100};
    e.devctl(4, 2, 4, rate, 0, nullptr, nullptr);
    e.cc_createAlg(16, 0x40000500, "A", nullptr, 0, &st);
    uint32_t group = 1;
    e.pcg_create(0, &group, &st);
    e.cc_compile(4, "plan.qvw", &st);
    e.info_get(256, nullptr, &st);
    const std::vector<std::string> want = {"devctl 4 2 44100", "cc_createAlg 16 0x40000500", "pcg_create 1",
                                           "cc_compile 4", "info_get 256"};
    EXPECT_EQ(want, e.CallLog());
    char out[512] = "";
    uint32_t got = 0;
    ASSERT_EQ(0, e.devctl(DpuTestDevice, DpuTestCallLog, 0, nullptr, sizeof out - 1, out, &got));
    EXPECT_EQ("devctl 4 2 44100\ncc_createAlg 16 0x40000500\npcg_create 1\ncc_compile 4\ninfo_get 256\n",
              std::string(out, got));
    ASSERT_EQ(0, Control(e, DpuTestCallLogClear, {}));
    EXPECT_TRUE(e.CallLog().empty());
}

TEST(EngineCompile, AnErrorBelongsToTheOperationThatHadIt)
{
    DpuEngine e;
    e.EnableTestControl(true);
    ASSERT_EQ("", e.Sova().ApplyAll("PresetMillis=0"));
    int st = 0;
    // A preset load that fails: its outcome is the plain query's error, until
    // the next operation.
    uint32_t missing[2] = {4, 1};
    int loaded = e.devctl(2, 2, 8, missing, 0, nullptr, nullptr);
    ASSERT_NE(0, loaded);
    EXPECT_EQ(static_cast<uint32_t>(loaded), PlainError(e));
    EXPECT_EQ(static_cast<uint32_t>(loaded), PlainError(e)) << "asked again";
    e.cc_decompile(0, &st);
    EXPECT_EQ(0u, PlainError(e));

    // A decompile that fails reports in both queries, once; the compile
    // in between does not take the decompile's error.
    ASSERT_EQ(0, Control(e, DpuTestEngineError, {209, 0x1200}, "cc_decompile"));
    e.cc_createAlg(0, 0x1200, "GAIN", nullptr, 0, &st);
    e.cc_compile(0, "plan.qvw", &st);
    Progress p;
    do p = Query(e); while (p.working);
    EXPECT_EQ(0u, p.error);
    e.cc_decompile(0, &st);
    EXPECT_EQ(209u, PlainError(e));
    EXPECT_EQ(209u, Query(e).error);
    e.cc_decompile(0, &st);
    EXPECT_EQ(0u, PlainError(e));
}
