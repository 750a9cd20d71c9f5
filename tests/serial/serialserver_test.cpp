// A link over the serial line to the stand-in server: the server process
// serves COM12, the link opens COM5 from its location word. The stubs run as
// over shared memory; a call the server leaves unanswered times out and the
// next one succeeds.
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "support/serverproc.h"
#include "platform/seams.h"
#include "qv/qvini.h"
#include "qv/rpcser.h"
#include "shell/statbar.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One report from a link. The text is held as a std::string, so it stays readable after the
// callback that brought it has returned.
struct Value {
    uint32_t id;
    int16_t value;
    std::string text;
};

// Handed to the stubs together with a vector's address, which comes back as user. It must be a
// std::vector<Value>, as the cast checks nothing, and text must not be null, since a std::string
// is built from it.
void Collect(uint32_t id, int16_t value, const char* text, void* user)
{
    static_cast<std::vector<Value>*>(user)->push_back(Value{id, value, text});
}

// Counts beeps in place of sounding them. The counter is global, so SetUp zeroes it for each test.
int g_beeps = 0;
BOOL CountBeep(UINT) { ++g_beeps; return TRUE; }

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("C");
        IniWriteString("QVDPU", "TestControl", "True");
        // Different values, so that reading one where the other belongs shows.
        IniWriteString("communications", "timeout", "700");
        IniWriteString("communications", "retrytimeout", "1900");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
        DpuStubInit();
    }
    void TearDown() override
    {
        // The links go while the server still runs, then the server, and only then the profile
        // keys and seams both were set up with.
        DeleteDpuLinks();
        server.reset();
        for (const char* key : {"timeout", "retrytimeout"}) IniWriteString("communications", key, nullptr);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // GetDpuLinks fills in two links; these tests use only the first.
    DpuLink* A() { DpuLink *a, *b; GetDpuLinks(a, b); return a; }
    QVStatusBar bar{nullptr};
    // Held by the fixture, so that TearDown ends the process after the links even when an ASSERT
    // leaves the test early.
    std::unique_ptr<serverproc::SerialServer> server;
};

} // namespace

TEST_F(SerialLink, TheStubsRunOverTheLineAndATimedOutCallIsFollowedByOneThatSucceeds)
{
    server = std::make_unique<serverproc::SerialServer>("com12:9600,n,8,1");
    // The far end has to be listening before the link opens, or its first contact would go
    // unanswered.
    ASSERT_TRUE(server->WaitReady());
    CreateDpuLinks("/com5:9600,n,8,1");
    DpuLink* a = A();
    ASSERT_TRUE(a);
    // The slash that leads the location word is not part of the location.
    EXPECT_EQ(std::string("com5:9600,n,8,1"), a->Location().str());
    ASSERT_FALSE(a->IsDead());
    EXPECT_TRUE(a->RetryTimer());
    EXPECT_EQ("", QVStatusBar::Instance->GetField(9).text.str());
    auto* line = dynamic_cast<RPClinkCom*>(a->CurrentClient()->Link());
    ASSERT_TRUE(line);
    EXPECT_EQ(700u, line->Port()->ReadTimeout()) << "the profile's time-out after the open";

    testenv::TempDir dir;
    std::string view = dir.file("serial.qvw");
    EXPECT_EQ(0, DpuDecompile(a, 0));
    EXPECT_EQ(0, DpuCreateAlgorithm(a, 0, 0x1200, "GAIN 1", nullptr, 0));
    EXPECT_EQ(0, DpuCompile(a, 0, view.c_str()));
    EXPECT_EQ(0, DpuStart(a, 0));
    int flag = 0;
    // Asks about the path just given to DpuCompile; flag starts at 0, so the 1 comes from this
    // call.
    EXPECT_EQ(0, DpuIsFileCompiled(a, flag, view.c_str()));
    EXPECT_EQ(1, flag);
    uint32_t group = 0;
    ASSERT_EQ(0, DpuCreateChangeGroup(a, group, 1));
    const uint32_t ids[] = {0x1200};
    EXPECT_EQ(0, DpuAddToChangeGroup(a, group, ids, 1));
    std::vector<Value> echo, got;
    EXPECT_EQ(0, DpuSetValue(a, 0x1201, 1234, &Collect, &echo));
    EXPECT_EQ(0, DpuSetString(a, 0x1202, "-6", &Collect, &echo));
    ASSERT_EQ(1u, echo.size()) << "a negative answer gives no echo";
    EXPECT_EQ("1234", echo[0].text);
    int more = -1;
    EXPECT_EQ(0, DpuReadChangeGroup(a, group, &Collect, &got, &more));
    // Only 0x1200 was added, yet two values come back. The second is 0x1202 with -6, which shows
    // that the set without an echo did take effect.
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(0x1202u, got[1].id);
    EXPECT_EQ(-6, got[1].value);
    EXPECT_EQ(0, more);
    EXPECT_EQ(0, DpuLockEngine(a, flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, DpuUnlockEngineQuiet(a));
    EXPECT_EQ(0, DpuPutString(a, "over the line\n"));
    char text[256];
    // Goes in as the buffer's size and comes back as the length of the text, which bounds the
    // search below.
    uint32_t length = sizeof text;
    EXPECT_EQ(0, DpuReadText(a, text, &length));
    EXPECT_NE(std::string::npos, std::string(text, length).find("over the line")) << text;

    // The server swallows the next request and answers nothing.
    uint32_t lose[3] = {16, DpuFailTransport, 1};
    // This request is itself still answered, hence the 0; the loss falls on the DpuGetValue that
    // follows.
    ASSERT_EQ(0, DpuDevCtl(a, DpuTestDevice, DpuTestFail, sizeof lose, lose, 0, nullptr, nullptr));
    int16_t v = 0;
    RWCString t;
    DWORD start = ::GetTickCount();
    EXPECT_EQ(66, DpuGetValue(a, 0x1201, v, t)) << "communications timeout";
    DWORD waited = ::GetTickCount() - start;
    // The limits bracket the 700 ms time-out: 650 leaves room for a coarse tick count, and 1500
    // lies below the 1900 of retrytimeout, so a wait by that value would fail here.
    EXPECT_GE(waited, 650u);
    EXPECT_LT(waited, 1500u) << "the time-out of an open link, not of its first contact";
    EXPECT_FALSE(a->IsDead()) << "a time-out is no dead server";
    EXPECT_EQ(0, g_beeps);
    // The same read on the same link, not reopened. It returns the 1234 set earlier, so the lost
    // request cost neither the line nor the server's values.
    EXPECT_EQ(0, DpuGetValue(a, 0x1201, v, t));
    EXPECT_EQ(1234, v);
    EXPECT_EQ(RWCString("1234"), t);
    EXPECT_EQ(0, DpuDestroyChangeGroup(a, group));
}
