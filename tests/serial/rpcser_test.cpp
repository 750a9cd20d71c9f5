// The serial transport against a peer played by the test on the other end of
// the line: the exact bytes of a call, the trace, a call that times out, and
// the next call finding a clean line.
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpcser.h"
#include "support/hexbytes.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using testenv::ToHex;

std::unique_ptr<QVSport> Port(const char* word)
{
    auto p = std::make_unique<QVSport>(word, nullptr, "communications", QVIniFileName);
    p->SetTimeouts(3000, 3000);
    return p;
}

// Empties a line end of whatever earlier tests left on it.
void Drain(QVSport& port)
{
    DWORD quiet = ::GetTickCount();
    while (::GetTickCount() - quiet < 100) {
        if (port.BytesWaiting()) {
            port.Purge();
            quiet = ::GetTickCount();
        }
        ::Sleep(5);
    }
}

// The far end (COM12): on its own thread it takes one request and answers.
class Peer {
public:
    Peer() : port(Port("com12:9600,n,8,1")) { Drain(*port); }
    ~Peer()
    {
        Join();
        Drain(*port);
    }
    // Reads the request, then writes the answer; the late part follows after
    // a pause, when the caller has given up.
    void Answer(size_t requestBytes, const std::string& answer, DWORD pause = 0, const std::string& late = "")
    {
        Join();
        worker = std::thread([=] {
            try {
                std::string got(requestBytes, '\0');
                port->Read(&got[0], static_cast<DWORD>(requestBytes), nullptr);
                request = got;
                if (!answer.empty()) port->Write(answer.data(), static_cast<DWORD>(answer.size()));
                if (pause) ::Sleep(pause);
                if (!late.empty()) port->Write(late.data(), static_cast<DWORD>(late.size()));
                port->WaitUntilSent();
            } catch (const QVerror& e) {
                request = std::string("error: ") + e.text.data();
            }
        });
    }
    // Runs a script of its own against the line on the worker thread.
    void Play(std::function<void(QVSport&)> script)
    {
        Join();
        worker = std::thread([=] {
            try {
                script(*port);
                port->WaitUntilSent();
            } catch (const QVerror& e) {
                request = std::string("error: ") + e.text.data();
            }
        });
    }
    void Join()
    {
        if (worker.joinable()) worker.join();
    }
    std::string request;
private:
    std::unique_ptr<QVSport> port;
    std::thread worker;
};

class SerialCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        IniWriteString("communications", "timeout", "400");
        client.reset(CreateDpuClient("com5:9600,n,8,1", "com5:9600,n,8,1", nullptr));
        ASSERT_TRUE(client);
    }
    void TearDown() override
    {
        client.reset();
        peer.reset();
        auto own = Port("com5:9600,n,8,1");
        Drain(*own);
        IniWriteString("communications", "timeout", nullptr);
    }
    std::unique_ptr<Peer> peer = std::make_unique<Peer>();
    std::unique_ptr<QVdpuClient> client;
};

} // namespace

TEST_F(SerialCalls, TheClientMakesAPortAndTimeOutsFromTheProfile)
{
    auto* link = dynamic_cast<RPClinkCom*>(client->Link());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->IsOpen());
    EXPECT_EQ(400u, link->Port()->ReadTimeout());
    EXPECT_EQ(400u, link->Port()->WriteTimeout());
    EXPECT_EQ(0, client->StandingStatus());
    try {
        delete CreateDpuClient("com5", "com5", nullptr);
        FAIL() << "a port without settings opened";
    } catch (const QVerror& e) {
        EXPECT_EQ(68, e.code);
    }
    QVdpuRIFCC portless(static_cast<QVSport*>(nullptr));
    EXPECT_EQ(16, portless.StandingStatus());
    int st = 0;
    portless.pcg_destroy(1, &st);
    EXPECT_EQ(16, st);
}

TEST_F(SerialCalls, ACallIsItsRecordsAndBlocksAsRawBytes)
{
    peer->Answer(10, std::string("\0\0\0\0", 4));
    int st = 0;
    ::testing::internal::CaptureStdout();
    client->pcg_destroy(5, &st);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout()) << "nothing traced while the level is 0";
    EXPECT_EQ(0, st);
    peer->Join();
    EXPECT_EQ("00 3D 00 00 00 00 05 00 00 00", ToHex(peer->request));

    // A text block (count, text) before the six reply bytes.
    peer->Answer(14, std::string("\x03\0\0\0hi\0" "\0\0\0\0" "\x2A\0", 13));
    char text[13] = "zzzzzzzzzzzz";
    SetRpcTraceLevel(1);
    ::testing::internal::CaptureStdout();
    int16_t v = client->prm_getvalue(0x1201, text, &st);
    std::string trace = ::testing::internal::GetCapturedStdout();
    SetRpcTraceLevel(0);
    EXPECT_EQ(0, st);
    EXPECT_EQ(42, v);
    EXPECT_STREQ("hi", text);
    EXPECT_EQ("\nCLI:prm_getvalue Wr14 Rd4 RDAT(3) Rd3 Rd6", trace);
    peer->Join();
    EXPECT_EQ("00 34 00 00 00 00 01 12 00 00 01 00 00 00", ToHex(peer->request));
}

TEST_F(SerialCalls, AFailedCallLeavesNoBytesForTheNext)
{
    // The answer stops after the text's count and the rest comes too late.
    peer->Answer(14, std::string("\x03\0\0\0", 4), 700, std::string("hi\0" "\0\0\0\0" "\x2A\0", 9));
    char text[13];
    int st = 0;
    try {
        client->prm_getvalue(0x1201, text, &st);
        FAIL() << "no time-out";
    } catch (const QVerror& e) {
        EXPECT_EQ(66, e.code) << e.text.data();
    }
    peer->Join();
    // The late bytes wait on the line; the next call must not take them for its reply.
    auto* link = dynamic_cast<RPClinkCom*>(client->Link());
    ASSERT_TRUE(link);
    EXPECT_TRUE(testenv::PumpUntil([&] { return link->Port()->BytesWaiting() >= 9; }, 10000));
    peer->Answer(14, std::string("\x03\0\0\0ok\0" "\0\0\0\0" "\x07\0", 13));
    st = 0;
    EXPECT_EQ(7, client->prm_getvalue(0x1202, text, &st));
    EXPECT_EQ(0, st);
    EXPECT_STREQ("ok", text);
    peer->Join();
    EXPECT_EQ("00 34 00 00 00 00 02 12 00 00 01 00 00 00", ToHex(peer->request));
}

TEST_F(SerialCalls, AReplyLongerThanItsReaderLeavesNoBytesForTheNext)
{
    // A text block of 20 bytes where 13 fit, and the reply a moment later:
    // the call has failed by then, and the reply must not answer the next one.
    std::string second;
    peer->Play([&second](QVSport& line) {
        std::string got(14, '\0');
        line.Read(&got[0], 14, nullptr);
        std::string longText = std::string("\x14\0\0\0", 4) + std::string(19, 'A') + std::string(1, '\0');
        line.Write(longText.data(), static_cast<DWORD>(longText.size()));
        ::Sleep(40);
        line.Write("\0\0\0\0\x2A\0", 6);
        line.Read(&got[0], 14, nullptr);
        second = got;
        std::string answer("\x03\0\0\0ok\0" "\0\0\0\0" "\x07\0", 13);
        line.Write(answer.data(), static_cast<DWORD>(answer.size()));
    });
    char text[13];
    int st = 0;
    EXPECT_EQ(-1, client->prm_getvalue(0x1201, text, &st));
    EXPECT_EQ(4, st);
    EXPECT_TRUE(static_cast<RPClinkCom*>(client->Link())->Failed()) << "the line waits for quiet before the next call";
    st = 0;
    EXPECT_EQ(7, client->prm_getvalue(0x1202, text, &st));
    EXPECT_EQ(0, st);
    EXPECT_STREQ("ok", text);
    peer->Join();
    EXPECT_EQ("00 34 00 00 00 00 02 12 00 00 01 00 00 00", ToHex(second));
}

namespace {
// A tick source that notes when the wait cursor first shows inside a call.
DWORD g_callStart = 0;
DWORD g_shownAfter = 0;
DWORD WatchTicks()
{
    DWORD now = ::GetTickCount();
    if (DpuCall::Depth() && DpuCall::WaitCursorShown() && !g_shownAfter) g_shownAfter = now - g_callStart + 1;
    return now;
}
} // namespace

TEST_F(SerialCalls, TheHourglassShowsOnlyWhenACallWaitsLong)
{
    // Nobody answers: each call waits for its whole time-out.
    DpuStubInit();
    client.reset(CreateDpuClient("com5:9600,n,8,1", "com5:9600,n,8,1", &DpuIdleHook));
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    for (DWORD timeout : {300u, 800u}) {
        SCOPED_TRACE(timeout);
        client->Link()->SetTimeouts(timeout, timeout);
        ::SetCursor(arrow);
        g_callStart = ::GetTickCount();
        g_shownAfter = 0;
        seam::SetTickSource(&WatchTicks);
        int st = 0;
        {
            DpuCall guard;
            try {
                client->prm_getvalue(0x1201, nullptr, &st);
            } catch (const QVerror& e) {
                st = static_cast<int>(e.code);
            }
        }
        seam::SetTickSource(nullptr);
        DWORD took = ::GetTickCount() - g_callStart;
        EXPECT_EQ(66, st);
        // A loaded machine may stretch the short call past the hourglass's
        // delay; then the hourglass rightly shows.
        if (timeout < 500 && took < 500) {
            EXPECT_EQ(0u, g_shownAfter) << took;
        } else if (timeout >= 500) {
            EXPECT_GE(g_shownAfter, 500u);
            EXPECT_NE(0u, g_shownAfter) << "shown while the call still waited";
        }
        EXPECT_FALSE(DpuCall::WaitCursorShown());
        EXPECT_EQ(arrow, ::GetCursor()) << "the previous cursor is back";
    }
}

namespace {
// A port whose writes come up short, counting the reads asked of it.
class ShortPort : public QVSport {
public:
    ShortPort() : QVSport("com5:9600,n,8,1", nullptr, "communications", QVIniFileName) {}
    DWORD Write(const void*, DWORD count) override { return count / 2; }
    DWORD Read(void* buffer, DWORD count, int* status) override
    {
        ++reads;
        return QVSport::Read(buffer, count, status);
    }
    int reads = 0;
};
} // namespace

TEST_F(SerialCalls, AShortWriteFailsTheCallWith65AndEndsIt)
{
    client.reset();
    auto* port = new ShortPort;
    QVdpuRIFCC shortClient(port);
    int st = 0;
    shortClient.pcg_destroy(5, &st);
    EXPECT_EQ(65, st);
    EXPECT_EQ(0, port->reads) << "nothing is read for a call that could not be sent";
    EXPECT_TRUE(static_cast<RPClinkCom*>(shortClient.Link())->Failed());
}
