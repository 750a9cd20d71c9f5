// The simulated serial processors: their answers in-process, and their flash
// kept in a folder across a restart of the server process.
#include "config/vextfile.h"
#include "engine/dpuengine.h"
#include "platform/zip.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "support/serverproc.h"
#include "support/sovarecords.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One devctl reply. A refused request shows in status, while the answer code of a processor
// arrives in result with status 0, so the tests look at whichever of the two matters. returned is
// the byte count the call reported.
struct Answer {
    int status;
    uint32_t result;
    uint32_t returned;
};

using testenv::Text;
using testenv::Transfer;
using testenv::Word;

// Sends one request through devctl. An empty in goes out as a null pointer with length 0. Callers
// keep outLength within the 300 bytes of out; the largest used here is 260, for a path.
Answer Ask(QVdpuVirtual& e, uint32_t device, uint32_t command, const std::string& in, uint32_t outLength = 4)
{
    // The zero fill keeps result defined when fewer than four bytes come back: a one-byte answer
    // of 1 reads as 1, and a refused call that writes nothing reads as 0.
    uint8_t out[300] = {};
    Answer a{0, 0, 0};
    a.status = e.devctl(device, command, static_cast<uint32_t>(in.size()), in.empty() ? nullptr : in.data(),
                        outLength, out, &a.returned);
    // Little-endian: the bytes 0B 00 00 00 give 11. The top byte is widened to unsigned first,
    // because a value of 0x80 or more shifted by 24 does not fit a signed int.
    a.result = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    return a;
}

// The answer that ask() gives once it gives want, or the last one after a
// generous wait: the simulated processor changes its answers as its time passes.
template <class Ask> uint32_t Becomes(Ask ask, uint32_t want)
{
    uint32_t got = 0;
    // The answer is stored in got as a side effect of the test, so after a time-out the last one
    // is still there and the caller's EXPECT_EQ prints it.
    testenv::PumpUntil([&] { return (got = ask()) == want; }, 10000);
    return got;
}

} // namespace

// The first half runs before function 11 has connected a port, the second half after it on the
// same engine, so the order of the lines matters. The same functions are asked on both sides to
// show the difference.
TEST(SovaSim, PortsAndRecordsWithoutAProcessorConnected)
{
    DpuEngine e;
    EXPECT_EQ(1u, Ask(e, 1, 1, Text("COM1")).result);
    EXPECT_EQ(1u, Ask(e, 1, 1, Text("COM2")).result);
    EXPECT_EQ(2u, Ask(e, 1, 1, Text("COM3")).result);
    EXPECT_EQ(2u, Ask(e, 1, 1, Text("COM9")).result);
    EXPECT_EQ(5u, Ask(e, 1, 3, Text("COM2")).result) << "free: nobody answers";
    // The raw text is sent as four bytes; its closing zero is not counted in in.size(), so the
    // engine sees a name that does not end.
    EXPECT_EQ(46, Ask(e, 1, 1, "COM1").status) << "unterminated";
    // Functions that need a connected processor refuse in the status, with 595. Functions 12 and
    // 15 below succeed and carry their refusal, 11, in the result instead.
    for (uint32_t f : {9u, 10u, 14u, 16u, 17u, 18u, 19u, 20u}) EXPECT_EQ(595, Ask(e, 1, f, Word(1)).status) << f;
    for (uint32_t f = 1; f <= 9; ++f) EXPECT_EQ(595, Ask(e, 3, f, Word(0)).status) << f;
    for (uint32_t f : {12u, 15u}) {
        Answer a = Ask(e, 1, f, "");
        EXPECT_EQ(0, a.status);
        EXPECT_EQ(11u, a.result) << f;
    }
    int st = 0;
    EXPECT_FALSE(e.info_getStatus(&st).bytes[0] & 0x80);
    // Connected: bit 7, and 10 for the port's test.
    EXPECT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    EXPECT_TRUE(e.info_getStatus(&st).bytes[0] & 0x80);
    EXPECT_EQ(10u, Ask(e, 1, 1, Text("COM1")).result);
    EXPECT_EQ(10u, Ask(e, 1, 11, Text("COM1")).result);
    // Never more output than asked for; short records are 46.
    Ask(e, 1, 3, Text("COM1"));
    Answer info = Ask(e, 1, 4, "", 5);
    EXPECT_EQ(5u, info.returned);
    // The whole record is 13 bytes: asked for 5 it returns 5, asked for 64 it returns 13 and does
    // not pad.
    EXPECT_EQ(13u, Ask(e, 1, 4, "", 64).returned);
    EXPECT_EQ(2u, Ask(e, 1, 1, Text("COM3"), 2).returned);
    // The string is built from a char pointer and stops at the zero byte, so a single byte is
    // sent, too short for this function's argument.
    EXPECT_EQ(46, Ask(e, 1, 17, "\x01\x00", 1).status);
    EXPECT_EQ(46, Ask(e, 1, 9, std::string(300, 'a')).status);
    EXPECT_EQ(46, Ask(e, 3, 7, "", 260).status);
    // Before the connect this function answered 11. The 1 shows that the refused requests above
    // left the connection standing.
    EXPECT_EQ(1u, Ask(e, 1, 12, "").result);
}

// The steps build on each other: the file stored at the start is the one programming must have
// erased at the end, and the shortened power and programming times keep the waits brief.
TEST(SovaSim, ColdStartWaitsForPowerAndProgrammingErasesTheFlash)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("host.set"), "abc");
    DpuEngine e;
    // ApplyAll hands back a setting it refuses, as the missing view in a later test shows, so a
    // failed assertion names it. Version 2.3 is chosen to differ from the 2.5 reported after
    // programming.
    ASSERT_EQ("", e.Sova().ApplyAll("ProgramMillis=200 PowerMillis=150 COM1Flash=2.3 COM1FlashCapacity=100"));
    ASSERT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    EXPECT_EQ(1u, Ask(e, 1, 9, Transfer(dir.file("host.set"), "a.set")).result);
    EXPECT_EQ(12u, Ask(e, 1, 9, Transfer(dir.file("none.set"), "b.set")).result);
    testenv::WriteFile(dir.file("big.set"), std::string(120, 'x'));
    // 120 bytes do not fit a capacity of 100, whereas the 3 bytes of a.set did. The line before it
    // fails differently, with 12, because the host file does not exist.
    EXPECT_EQ(15u, Ask(e, 1, 9, Transfer(dir.file("big.set"), "b.set")).result);
    EXPECT_EQ(0, Ask(e, 1, 14, Text("a.set"), 0).status);
    // Neither failed transfer may leave an entry behind, so b.set is still unknown.
    EXPECT_EQ(627, Ask(e, 1, 14, Text("b.set"), 0).status);
    Answer path = Ask(e, 1, 16, Text("a.set"), 260);
    // The path given back is that of the host file the entry came from, not the name in the flash;
    // the extra byte is the closing zero.
    EXPECT_EQ(dir.file("host.set").size() + 1, path.returned);
    EXPECT_EQ(1u, Ask(e, 1, 10, Transfer(dir.file("back.set"), "a.set")).result);
    EXPECT_EQ("abc", testenv::ReadFile(dir.file("back.set")));
    EXPECT_EQ(13u, Ask(e, 1, 10, Transfer(dir.file("back.set"), "b.set")).result);

    // Cold start: 8 until the power has come back, then 7; afterwards it runs from ROM.
    EXPECT_EQ(1u, Ask(e, 1, 6, Text("COM1")).result);
    EXPECT_EQ(8u, Ask(e, 1, 7, "").result);
    // The port test gives 5, the same answer as for a port where nobody answers, until the power
    // is back and function 8 has been called.
    EXPECT_EQ(5u, Ask(e, 1, 3, Text("COM1")).result);
    EXPECT_EQ(7u, Becomes([&] { return Ask(e, 1, 7, "").result; }, 7u));
    EXPECT_EQ(1u, Ask(e, 1, 8, "").result);
    EXPECT_EQ(3u, Ask(e, 1, 3, Text("COM1")).result);

    // Programming: 5 for the programming time, then 1 with the expected flash and nothing kept.
    EXPECT_EQ(1u, Ask(e, 1, 5, Text("COM1")).result);
    EXPECT_EQ(5u, Ask(e, 1, 3, Text("COM1")).result);
    EXPECT_EQ(1u, Becomes([&] { return Ask(e, 1, 3, Text("COM1")).result; }, 1u));
    std::string report = e.Sova().Report();
    // The line break after the number makes the search match the whole value.
    EXPECT_NE(std::string::npos, report.find("COM1Flash=2.5\n")) << report;
    // Function 14 gives 595 without a connection. Connecting first makes the 627 below speak about
    // the file and not about the link.
    ASSERT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    EXPECT_EQ(627, Ask(e, 1, 14, Text("a.set"), 0).status);
    // Injected refusals.
    ASSERT_EQ("", e.Sova().ApplyAll("COM1Answer5=9 COM1Answer3=17"));
    EXPECT_EQ(9u, Ask(e, 1, 5, Text("COM1")).result);
    EXPECT_EQ(17u, Ask(e, 1, 3, Text("COM1")).result);
}

TEST(SovaSim, InstalledContentMatchesTheSameViewCompiledAgain)
{
    testenv::TempDir dir;
    std::string view = dir.file("plan.qvw");
    DpuEngine e;
    e.SetFlashFolder(dir.file("flash"));
    auto compile = [&](const char* alg) {
        int st = 0;
        e.cc_decompile(0, &st);
        e.cc_createAlg(0, 0x1200, alg, nullptr, 0, &st);
        e.cc_compile(0, view.c_str(), &st);
    };
    compile("GAIN 1");
    ASSERT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    // One output byte is asked for here, so only the low byte of result carries the answer.
    EXPECT_EQ(0u, Ask(e, 3, 7, Word(1), 1).result & 0xFF) << "nothing installed yet";
    EXPECT_EQ(0, Ask(e, 3, 5, Word(0), 0).status);
    EXPECT_EQ(0, Ask(e, 3, 5, Word(1), 0).status);
    EXPECT_EQ(0, Ask(e, 3, 6, "", 0).status);
    EXPECT_EQ(1u, Ask(e, 3, 7, Word(1), 1).result & 0xFF);
    compile("GAIN 1");
    EXPECT_EQ(1u, Ask(e, 3, 7, Word(2), 1).result & 0xFF) << "same view compiled again";
    EXPECT_EQ(1u, Ask(e, 3, 7, Word(3), 1).result & 0xFF);
    compile("GAIN 2");
    // The path is unchanged and only GAIN 1 became GAIN 2, so the comparison must look at the
    // compiled content and not at the file name.
    EXPECT_EQ(0u, Ask(e, 3, 7, Word(2), 1).result & 0xFF);
    Answer name = Ask(e, 3, 7, Word(0), 260);
    EXPECT_EQ(view.size() + 1, name.returned);
    // Power-up of a processor with a boot configuration: it runs, flag 2 set.
    {
        // A second engine on the same flash folder has compiled nothing itself, so its answers can
        // only come from what the first one stored there.
        DpuEngine later;
        later.SetFlashFolder(dir.file("flash"));
        ASSERT_EQ(1u, Ask(later, 1, 11, Text("COM1")).result);
        EXPECT_EQ(1u, Ask(later, 1, 17, Word(2), 1).result & 0xFF);
        EXPECT_EQ(1u, Ask(later, 3, 7, Word(1), 1).result & 0xFF);
        EXPECT_EQ(view.size() + 1, Ask(later, 3, 7, Word(0), 260).returned);
    }
    // Capacities: RAM for the code, flash for the boot configuration.
    ASSERT_EQ("", e.Sova().ApplyAll("COM1RamCapacity=4"));
    EXPECT_EQ(598, Ask(e, 3, 5, Word(0), 0).status);
    // RAM is made large again first, so function 5 passes and the 597 from function 6 can only
    // come from the flash limit.
    ASSERT_EQ("", e.Sova().ApplyAll("COM1RamCapacity=1000 COM1FlashCapacity=4"));
    EXPECT_EQ(0, Ask(e, 3, 5, Word(0), 0).status);
    EXPECT_EQ(597, Ask(e, 3, 6, "", 0).status);
}

TEST(SovaSim, ADroppedLinkEndsTheConnectionUntilTheNextConnect)
{
    DpuEngine e;
    ASSERT_EQ("", e.Sova().ApplyAll("COM2=processor"));
    ASSERT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    ASSERT_EQ("", e.Sova().ApplyAll("COM2Drop=1"));
    EXPECT_EQ(1u, Ask(e, 1, 15, "").result) << "another port's drop";
    ASSERT_EQ("", e.Sova().ApplyAll("COM1Drop=1"));
    EXPECT_EQ(11u, Ask(e, 1, 15, "").result);
    // Device 3 loses the processor together with device 1: after the drop it refuses with 595, as
    // it does before any connect.
    EXPECT_EQ(595, Ask(e, 3, 7, Word(1), 1).status);
    EXPECT_EQ(11u, Ask(e, 1, 12, "").result);
    EXPECT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    EXPECT_EQ(1u, Ask(e, 1, 15, "").result);
}

// A saved view is the package the program would have stored: the upload
// unpacks with the program's own code into the view and its presets.
TEST(SovaSim, ASavedViewIsHeldAsThePackageOfASaveToTheProcessor)
{
    testenv::TempDir dir;
    std::string view = dir.file("Plan.qvw");
    testenv::WriteFile(view, "view bytes");
    testenv::WriteFile(dir.file("Plan.00p"), "preset 0");
    // Lies beside the view but shares no name with it, so it must be missing from the member list
    // below.
    testenv::WriteFile(dir.file("Other.qvw"), "not packed");
    DpuEngine e;
    EXPECT_EQ("COM1SavedView=" + dir.file("None.qvw"), e.Sova().ApplyAll("COM1SavedView=" + dir.file("None.qvw")));
    ASSERT_EQ("", e.Sova().ApplyAll("COM1SavedView=" + view));
    ASSERT_EQ(1u, Ask(e, 1, 11, Text("COM1")).result);
    EXPECT_EQ(0, Ask(e, 1, 14, Text(VextalSettingsFileName), 0).status);
    // The stored file is named after the view with another extension, here Plan.pak. Only the
    // length of the path is compared, with one byte for the closing zero.
    EXPECT_EQ(dir.file("Plan.pak").size() + 1, Ask(e, 1, 16, Text(VextalSettingsFileName), 260).returned);
    EXPECT_EQ(1u, Ask(e, 3, 7, Word(1), 1).result & 0xFF) << "configured";
    EXPECT_EQ(view.size() + 1, Ask(e, 3, 7, Word(0), 260).returned);
    EXPECT_EQ(1u, Ask(e, 1, 17, Word(2), 1).result & 0xFF) << "runs its boot configuration";
    EXPECT_EQ(0u, Ask(e, 1, 17, Word(1), 1).result & 0xFF) << "unchanged";

    std::string package = dir.file("up.tmp");
    ASSERT_EQ(1u, Ask(e, 1, 10, Transfer(package, VextalSettingsFileName)).result);
    std::vector<std::string> members;
    ASSERT_EQ(ZipOk, ZipListMembers(package, members));
    // Sorted because the order of the members in the archive is not part of what is tested.
    std::sort(members.begin(), members.end());
    EXPECT_EQ((std::vector<std::string>{"Plan.00p", "Plan.qvw"}), members);
    testenv::TempDir into;
    RWCString unpacked;
    // Unpacking into a second, empty folder proves that the files read back came out of the
    // package and are not the originals.
    ExtractVextalViewFile(unpacked, into.path().c_str(), package.c_str());
    EXPECT_EQ(into.file("Plan.qvw"), unpacked.str());
    EXPECT_EQ("view bytes", testenv::ReadFile(into.file("Plan.qvw")));
    EXPECT_EQ("preset 0", testenv::ReadFile(into.file("Plan.00p")));

    ASSERT_EQ("", e.Sova().ApplyAll("COM1SavedView="));
    EXPECT_EQ(627, Ask(e, 1, 14, Text(VextalSettingsFileName), 0).status);
}

// The flash outlives the server: a file downloaded before a restart is still
// there after it, and the boot configuration runs with flag 2 set.
TEST(SovaServer, FlashSurvivesARestartAndProgrammingErasesIt)
{
    ASSERT_TRUE(serverproc::InstallServers());
    serverproc::UsePrefix("S");
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("host.set"), "settings");
    // The server is a separate process, so its flash folder and test control are set through the
    // ini before the first start.
    IniWriteString("QVDPU", "FlashFolder", dir.file("flash").c_str());
    IniWriteString("QVDPU", "TestControl", "True");
    // Waits for the server before making the client, because a client made too early would find
    // nobody. Each block owns its client and lets it go before stopping the server.
    auto start = [&] {
        StartDpuServer("loc1");
        EXPECT_TRUE(serverproc::WaitForServer(0));
        return std::unique_ptr<QVdpuVirtual>(CreateDpuClient("loc1", "loc1", nullptr));
    };
    {
        auto c = start();
        ASSERT_EQ(1u, Ask(*c, 1, 11, Text("COM1")).result);
        EXPECT_EQ(1u, Ask(*c, 1, 9, Transfer(dir.file("host.set"), "keep.set")).result);
        EXPECT_EQ(36, Ask(*c, 3, 5, Word(0), 0).status) << "nothing compiled: refused";
        c.reset();
        serverproc::StopServer(0);
    }
    {
        auto c = start();
        ASSERT_EQ(1u, Ask(*c, 1, 11, Text("COM1")).result);
        EXPECT_EQ(0, Ask(*c, 1, 14, Text("keep.set"), 0).status) << "kept across the restart";
        Answer path = Ask(*c, 1, 16, Text("keep.set"), 260);
        EXPECT_EQ(dir.file("host.set").size() + 1, path.returned);
        std::string words = "ProgramMillis=100";
        // The engine lives in the other process, so ApplyAll is out of reach and the setting
        // travels through the test device, with its closing zero counted in the length.
        EXPECT_EQ(0, c->devctl(DpuTestDevice, DpuTestSova, static_cast<uint32_t>(words.size() + 1), words.c_str(), 0,
                               nullptr, nullptr));
        EXPECT_EQ(1u, Ask(*c, 1, 5, Text("COM1")).result);
        EXPECT_EQ(1u, Becomes([&] { return Ask(*c, 1, 3, Text("COM1")).result; }, 1u));
        c.reset();
        serverproc::StopServer(0);
    }
    {
        auto c = start();
        ASSERT_EQ(1u, Ask(*c, 1, 11, Text("COM1")).result);
        EXPECT_EQ(627, Ask(*c, 1, 14, Text("keep.set"), 0).status) << "programming erased it";
        c.reset();
        serverproc::StopServer(0);
    }
    // The keys are taken out again so that later tests do not start with this flash folder or test
    // control.
    for (const char* key : {"FlashFolder", "TestControl"}) IniWriteString("QVDPU", key, nullptr);
    IniWriteString("communications", "ShMemName", nullptr);
}
