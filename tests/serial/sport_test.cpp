#include "qv/sport.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
// COM5 and COM12 are the two ends of one line (set up by the test's wrapper).
std::unique_ptr<QVSport> OpenPort(const char* word)
{
    return std::make_unique<QVSport>(word, nullptr, "communications", QVIniFileName);
}

std::string ErrorOf(const char* word)
{
    try {
        OpenPort(word);
    } catch (const QVerror& e) {
        return std::string(e.text.data()) + "|" + std::to_string(e.code);
    }
    return "opened";
}

const DWORD Unlimited = 0xFFFFFFFF;

// A clock the test moves: each wait step of a port (its wait callback)
// advances it, so a time-out is a count of steps, not a race.
DWORD g_now = 0;
DWORD FakeNow() { return g_now; }

struct FakeClock {
    FakeClock() { g_now = 0; seam::SetTickSource(&FakeNow); }
    ~FakeClock() { seam::SetTickSource(nullptr); }
};

// The wait callback's script: the clock moves by step ms at each wait step;
// every so many steps the far end sends the next chunk of feed, and the clock
// stands still until it has arrived.
struct Feeder {
    DWORD step = 10;
    int every = 0; // 0: nothing is ever sent
    size_t chunk = 1;
    std::string feed;
    QVSport* from = nullptr;
    QVSport* to = nullptr;
    bool lineFull = false; // FullLinePort has no room until the first send step
    int steps = 0;
} g_feed;

void FeedStep()
{
    g_now += g_feed.step;
    if (!g_feed.every || ++g_feed.steps % g_feed.every) return;
    g_feed.lineFull = false;
    if (g_feed.feed.empty()) return;
    std::string part = g_feed.feed.substr(0, g_feed.chunk);
    g_feed.feed.erase(0, part.size());
    DWORD before = g_feed.to->BytesWaiting();
    g_feed.from->Write(part.data(), static_cast<DWORD>(part.size()));
    ASSERT_TRUE(testenv::PumpUntil([&] { return g_feed.to->BytesWaiting() >= before + part.size(); }, 10000));
}

std::unique_ptr<QVSport> OpenFed(const char* word)
{
    return std::make_unique<QVSport>(word, &FeedStep, "communications", QVIniFileName);
}

// A port whose transmit queue stays full while the script says so: over a
// pseudo-terminal the queue always reads empty, and a line that takes nothing
// blocks inside the platform's write instead.
class FullLinePort : public QVSport {
public:
    explicit FullLinePort(const char* word) : QVSport(word, &FeedStep, "communications", QVIniFileName) {}
    DWORD WriteSpace() override { return g_feed.lineFull ? 0 : QVSport::WriteSpace(); }
};

BOOL FailSetup(HANDLE, DWORD, DWORD)
{
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
BOOL FailTimeouts(HANDLE, COMMTIMEOUTS*)
{
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

struct SetupFailure {
    SetupFailure(bool queues, bool timeouts)
    {
        if (queues) seam::SetCommSetup(&FailSetup);
        if (timeouts) seam::SetCommTimeoutsSetter(&FailTimeouts);
    }
    ~SetupFailure()
    {
        seam::SetCommSetup(nullptr);
        seam::SetCommTimeoutsSetter(nullptr);
    }
};

std::string ReadText(QVSport& port, DWORD count)
{
    std::string got(count, '\0');
    port.Read(&got[0], count, nullptr);
    return got;
}
} // namespace

TEST(SerialPort, WordsWithoutSettingsAreRefused)
{
    for (const char* word : {"com5", "com5:"})
        EXPECT_EQ("communications initialization error: No Baud Rate Specified|68", ErrorOf(word)) << word;
}

TEST(SerialPort, MissingDeviceNamesTheDeviceAndStep)
{
    std::string e = ErrorOf("com9:9600,n,8,1");
    EXPECT_EQ(0u, e.find("communications initialization error on com9")) << e;
    EXPECT_NE(std::string::npos, e.find(" during OpenComm()|68")) << e;
    IniWriteString("communications", "com9Name", "Desk processor");
    e = ErrorOf("com9:9600,n,8,1");
    EXPECT_EQ(0u, e.find("communications initialization error on Desk processor")) << e;
    IniWriteString("communications", "com9Name", nullptr);
}

TEST(SerialPort, BytesCrossTheLineAboveComNine)
{
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:19200,e,7,2");
    DCB dcb;
    a->GetState(dcb);
    EXPECT_EQ(9600u, dcb.BaudRate);
    EXPECT_EQ(8, dcb.ByteSize);
    EXPECT_EQ(NOPARITY, dcb.Parity);
    EXPECT_EQ(ONESTOPBIT, dcb.StopBits);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    const char msg[] = "hello engine";
    EXPECT_EQ(sizeof msg, a->Write(msg, sizeof msg));
    a->WaitUntilSent();
    char got[sizeof msg] = {};
    EXPECT_EQ(sizeof msg, b->Read(got, sizeof got, nullptr));
    EXPECT_STREQ(msg, got);
    EXPECT_EQ(0u, b->BytesWaiting());
}

TEST(SerialPort, ReadTimesOutAndStatusShortCircuits)
{
    auto a = OpenPort("com5:9600,n,8,1");
    a->SetTimeouts(200, 200);
    char buf[4];
    int status = 5;
    EXPECT_EQ(0u, a->Read(buf, 4, &status));
    DWORD start = ::GetTickCount();
    try {
        a->Read(buf, 4, nullptr);
        FAIL() << "no time-out";
    } catch (const QVcommError& e) {
        EXPECT_EQ(66, e.code);
        EXPECT_EQ(RWCString("communications timeout on com5:9600,n,8,1"), e.text);
    }
    EXPECT_GE(::GetTickCount() - start, 190u);
}

TEST(SerialPort, PurgeDropsOnlyWhatArrived)
{
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    a->Write("xyz", 3);
    a->WaitUntilSent();
    ASSERT_TRUE(testenv::PumpUntil([&] { return b->BytesWaiting() == 3; }, 2000));
    // What b has just written is on its way out and survives b's purge.
    b->Write("out", 3);
    b->Purge();
    EXPECT_EQ(0u, b->BytesWaiting());
    EXPECT_EQ("out", ReadText(*a, 3));
}

TEST(SerialPort, HandshakeModesSetFlowControl)
{
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    // XOFF and XON ahead of a byte: software flow control takes them, the
    // binary modes pass them on.
    const struct { int mode; BOOL xonXoff; BOOL cts; const char* arrives; } cases[] = {
        {1, FALSE, TRUE, "\x13\x11" "a"},
        {2, TRUE, FALSE, "a"},
        {0, FALSE, FALSE, "\x13\x11" "a"},
    };
    for (const auto& c : cases) {
        a->SetHandshake(c.mode);
        DCB dcb;
        a->GetState(dcb);
        EXPECT_EQ(c.xonXoff, static_cast<BOOL>(dcb.fOutX)) << c.mode;
        EXPECT_EQ(c.xonXoff, static_cast<BOOL>(dcb.fInX)) << c.mode;
        EXPECT_EQ(c.cts, static_cast<BOOL>(dcb.fOutxCtsFlow)) << c.mode;
        EXPECT_FALSE(dcb.fOutxDsrFlow) << c.mode;
        b->Write("\x13\x11" "a", 3);
        std::string want = c.arrives;
        EXPECT_EQ(want, ReadText(*a, static_cast<DWORD>(want.size()))) << c.mode;
        EXPECT_EQ(0u, a->BytesWaiting()) << c.mode;
    }
}

TEST(SerialPort, EachByteRestartsTheReadTimeOut)
{
    auto a = OpenFed("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    FakeClock clock;
    a->SetTimeouts(200, 200);
    // A byte every 150 ms for 600 ms, then none: the read of five gives up
    // 200 ms after the fourth.
    g_feed = Feeder();
    g_feed.every = 15;
    g_feed.feed = "pqrs";
    g_feed.from = b.get();
    g_feed.to = a.get();
    char got[6] = {};
    try {
        a->Read(got, 5, nullptr);
        FAIL() << "no time-out";
    } catch (const QVcommError& e) {
        EXPECT_EQ(66, e.code);
    }
    EXPECT_STREQ("pqrs", got);
    EXPECT_EQ(800u, g_now);
}

TEST(SerialPort, WriteTimesOutWhileTheLineTakesNothing)
{
    FullLinePort a("com5:9600,n,8,1");
    FakeClock clock;
    a.SetTimeouts(200, 200);
    g_feed = Feeder();
    g_feed.lineFull = true;
    try {
        a.Write("abc", 3);
        FAIL() << "no time-out";
    } catch (const QVcommError& e) {
        EXPECT_EQ(66, e.code);
        EXPECT_EQ(RWCString("communications timeout on com5:9600,n,8,1"), e.text);
    }
    EXPECT_EQ(200u, g_now);
}

TEST(SerialPort, UnlimitedTimeOutsWaitForGood)
{
    FullLinePort a("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    a.SetTimeouts(Unlimited, Unlimited);
    {
        // Three steps of the clock span the whole 32-bit range, so only the
        // no-limit convention keeps the waits going until the tenth step.
        FakeClock clock;
        g_feed = Feeder();
        g_feed.step = 0x55555555;
        g_feed.every = 10;
        g_feed.lineFull = true;
        EXPECT_EQ(3u, a.Write("abc", 3));
        EXPECT_EQ(10, g_feed.steps);
        g_feed.steps = 0;
        g_feed.feed = "ok";
        g_feed.chunk = 2;
        g_feed.from = b.get();
        g_feed.to = &a;
        EXPECT_EQ("ok", ReadText(a, 2));
        EXPECT_EQ(10, g_feed.steps);
    }
    EXPECT_EQ("abc", ReadText(*b, 3));
}

TEST(SerialPort, DeviceSetUpFailureEndsTheOpen)
{
    // Without its queues and time-outs a read could block for good.
    for (bool queues : {true, false}) {
        {
            SetupFailure fail(queues, !queues);
            EXPECT_EQ("communications initialization error on com5:9600,n,8,1 during OpenComm()|68",
                      ErrorOf("com5:9600,n,8,1"))
                << queues;
        }
        // The device was let go, so the next open gets it.
        EXPECT_EQ("opened", ErrorOf("com5:9600,n,8,1")) << queues;
    }
}

TEST(SerialPort, ReopensAfterAFailedOpen)
{
    std::string e = ErrorOf("com5:9600,q,8,1");
    EXPECT_EQ(0u, e.find("communications initialization error on com5:9600,q,8,1")) << e;
    EXPECT_NE(std::string::npos, e.find(" during BuildCommDCB()|68")) << e;
    auto a = OpenPort("com5:9600,n,8,1");
    auto b = OpenPort("com12:9600,n,8,1");
    {
        SetupFailure fail(false, true);
        EXPECT_THROW(a->Reopen(), QVcommInitError);
    }
    EXPECT_FALSE(a->IsOpen());
    a->Reopen();
    ASSERT_TRUE(a->IsOpen());
    a->Write("re", 2);
    EXPECT_EQ("re", ReadText(*b, 2));
}

TEST(SerialErrors, TextsNameReasonStepAndLineErrors)
{
    EXPECT_EQ(RWCString("communications initialization error on com3 - baud rate unsupported during BuildCommDCB()"),
              QVcommInitError("com3", 2, -12).text);
    EXPECT_EQ(RWCString("communications initialization error on com3 during SetCommState()"),
              QVcommInitError("com3", 0, 87).text);
    EXPECT_EQ(RWCString("communications error reported on com3 - Framing error ,\n\x02   Parity error\n\x02Reading from"),
              QVcommTxRxError("com3", 1, 0x08 | 0x04).text);
    EXPECT_EQ(RWCString("communications error reported on com3\n\x02Writing to"), QVcommTxRxError("com3", 2, 0).text);
    EXPECT_EQ(67, QVcommTxRxError("com3", 0, 0x10).code);
}
