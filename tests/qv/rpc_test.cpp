// The shared-memory transport inside one process: a window of the test plays
// the server, so the message goes straight to it.
#include "rpcfake.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace rpctest;

namespace {

// A real window that takes the client's messages and hands each RpcMessage to a QVdpuRIFSS, or
// answers it with a fixed value while no server is set. It counts these messages, so a test can
// tell a call that was sent from one that was refused beforehand.
class ServerWindow {
public:
    ServerWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        // From the second window on, the class is already registered and RegisterClassA fails; its
        // result is ignored because the first registration still serves.
        wc.lpszClassName = "RpcTestServer";
        ::RegisterClassA(&wc);
        hwnd = ::CreateWindowA("RpcTestServer", "test server", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ServerWindow()
    {
        // The server was built on this window, so it goes while the handle is still valid. The
        // check below covers the test that destroys the window itself.
        server.reset();
        if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    }
    // Serves the calls through a shared-memory server of the given number.
    void Serve(QVdpuVirtual* impl, int number)
    {
        int st = 0;
        server.reset(new QVdpuRIFSS(impl, hwnd, &st, number));
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<ServerWindow*>(::GetWindowLongPtrA(h, GWLP_USERDATA));
        // CreateWindowA sends messages before the pointer to this object is stored, so self is
        // null for those and they take the default path.
        if (m == RpcMessage && self) {
            ++self->messages;
            return self->server ? self->server->Serve(static_cast<int>(w)) : self->answer;
        }
        return ::DefWindowProcA(h, m, w, l);
    }
    HWND hwnd;
    std::unique_ptr<QVdpuRIFSS> server;
    int messages = 0;
    LRESULT answer = 0;
};

// Gives each test its own mapping names, built from the process id and a counter, such as
// QvT1234_1_, so that registrations left by another test are not met again.
class ShMem : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int n = 0;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "QvT%lu_%d_", ::GetCurrentProcessId(), ++n);
        IniWriteString("communications", "ShMemName", prefix);
    }
    void TearDown() override { IniWriteString("communications", "ShMemName", nullptr); }
};

} // namespace

TEST_F(ShMem, PrefixIsTheFirstWordOfShMemName)
{
    IniWriteString("communications", "ShMemName", "Two_ words");
    EXPECT_EQ(RWCString("Two_"), RpcShMemPrefix());
    // An empty and a removed setting both fall back to QvShMem_, so TearDown leaves the default in
    // force.
    IniWriteString("communications", "ShMemName", "");
    EXPECT_EQ(RWCString("QvShMem_"), RpcShMemPrefix());
    IniWriteString("communications", "ShMemName", nullptr);
    EXPECT_EQ(RWCString("QvShMem_"), RpcShMemPrefix());
}

TEST_F(ShMem, MappingsOfOneNameShareTheirBytes)
{
    QVShMem a("QvTestMapping", 41, 1);
    static_cast<char*>(a.Address())[3] = 'x';
    QVShMem b("QvTestMapping", 41, 0);
    EXPECT_EQ('x', static_cast<const char*>(b.Address())[3]);
    QVShMem fresh("QvTestMappingFresh", 100, 1);
    EXPECT_EQ(0, static_cast<const char*>(fresh.Address())[99]);
}

// Another program rewriting the shared profile reads, for that moment, as a
// profile without "ShMemName": a server mapping a new client's slot then must
// still find the slot its client writes.
TEST_F(ShMem, ASlotMappedLaterKeepsThePrefixTheViewWasMadeWith)
{
    RWCString prefix = RpcShMemPrefix();
    QVRpcShMem server;
    IniWriteString("communications", "ShMemName", nullptr);
    // The slot is mapped after the setting is gone, so its name has to come from the prefix kept
    // in the view. Read afresh, the name would begin with QvShMem_ and the client's 0x34 would
    // land in another mapping.
    uint8_t* slot = server.Slot(12);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(prefix, server.Prefix());
    QVShMem client((prefix + GetLocationName(12)).data(), RpcSlotSize, 1);
    static_cast<uint8_t*>(client.Address())[1] = 0x34;
    EXPECT_EQ(0x34, slot[1]) << "the client's request is in the server's slot";
}

TEST_F(ShMem, ServerRegistrationChecksNumberAndWindow)
{
    ServerWindow w;
    QVRpcShMem shmem;
    int st = 0;
    EXPECT_EQ(32, shmem.RegisterServer(2, w.hwnd, &st));
    st = 0;
    EXPECT_EQ(0, shmem.RegisterServer(1, w.hwnd, &st));
    QVRpcShMem other;
    EXPECT_EQ(w.hwnd, other.GetServerWindow(1, &st));
    EXPECT_EQ(nullptr, other.GetServerWindow(0, &st));
    EXPECT_EQ(nullptr, other.GetServerWindow(5, &st));
    EXPECT_EQ(32, st);
    st = 7;
    EXPECT_EQ(7, shmem.UnregisterServer(1, w.hwnd, &st)) << "a status on entry does nothing";
    st = 0;
    // A window that does not own the entry gets 33 and the entry stays, as the next look-up shows.
    EXPECT_EQ(33, shmem.UnregisterServer(1, reinterpret_cast<HWND>(0x1234), &st));
    EXPECT_EQ(w.hwnd, other.GetServerWindow(1, &st));
    st = 0;
    EXPECT_EQ(0, shmem.UnregisterServer(1, w.hwnd, &st));
    EXPECT_EQ(nullptr, other.GetServerWindow(1, &st));
}

TEST_F(ShMem, SlotTakesExactly32767Bytes)
{
    ServerWindow w;
    QVRpcShMem reg;
    int st = 0;
    reg.RegisterServer(0, w.hwnd, &st);
    RPClinkShMem link(0, 11);
    ASSERT_TRUE(link.IsOpen());
    std::vector<char> bytes(RpcSlotSize, 'q');
    link.Write(bytes.data(), RpcSlotSize, &st);
    EXPECT_EQ(0, st);
    link.Write("x", 1, &st);
    EXPECT_EQ(4, st);
    st = 0;
    link.Reset();
    link.Write(bytes.data(), 10, &st);
    // 10 bytes are in the slot, so this asks for 10 + 32758 = 32768, one more than fits.
    link.Write(bytes.data(), RpcSlotSize - 10 + 1, &st);
    EXPECT_EQ(4, st) << "nothing is written when it would not fit";
    EXPECT_EQ(10u, link.WriteCursor());
    st = 0;
    std::vector<char> back(RpcSlotSize);
    // Reset rewound the link without clearing the slot: the last byte read here is still the 'q'
    // of the first, full write.
    link.Read(back.data(), RpcSlotSize, &st);
    EXPECT_EQ(0, st);
    EXPECT_EQ('q', back[RpcSlotSize - 1]);
}

TEST_F(ShMem, ClientsOfOneThreadShareASlot)
{
    FakeEngine fake;
    ServerWindow w;
    w.Serve(&fake, 0);
    // Another thread stands for another process: the slot's mutex is not its.
    auto attachElsewhere = [] {
        int refused = 0;
        std::thread other([&refused] {
            try {
                QVdpuRIFCS c(0, 11);
            } catch (const QVerror& e) {
                // The code is carried out in a variable, since an exception leaving a thread's
                // function ends the program. A zero means that the client was created.
                refused = static_cast<int>(e.code);
            }
        });
        other.join();
        return refused;
    };
    std::unique_ptr<QVdpuRIFCS> a(new QVdpuRIFCS(0, 11));
    // A Windows mutex can be taken again by the thread that owns it, so the second client gets in
    // where another thread is refused with 19.
    std::unique_ptr<QVdpuRIFCS> b(new QVdpuRIFCS(0, 11));
    EXPECT_EQ(19, attachElsewhere());
    uint8_t* slotA = a->RpcShMem().Slot(11);
    uint8_t* slotB = b->RpcShMem().Slot(11);
    ASSERT_TRUE(slotA && slotB);
    slotA[RpcSlotSize - 1] = 'q';
    EXPECT_EQ('q', slotB[RpcSlotSize - 1]) << "one slot";
    int st = 0;
    EXPECT_EQ(3u, a->tio_logon(&st));
    EXPECT_EQ(3u, b->tio_logon(&st));
    EXPECT_EQ(0, st);
    EXPECT_EQ(2, w.messages);

    a.reset();
    EXPECT_EQ(19, attachElsewhere()) << "the other client still holds the slot";
    EXPECT_EQ(3u, b->tio_logon(&st));
    EXPECT_EQ(0, st);
    b.reset();
    EXPECT_EQ(0, attachElsewhere()) << "free once both are gone";
}

TEST_F(ShMem, CallsGoThroughTheSlotToTheRegisteredWindow)
{
    FakeEngine fake;
    ServerWindow w0, w1;
    w0.Serve(&fake, 0);
    w1.Serve(&fake, 1);
    QVdpuRIFCS loc(0, GetLocationIndex("loc3"));
    QVdpuRIFCS alt(1, GetLocationIndex("alt1"));
    char text[13];
    uint32_t extra = 0;
    int st = 0;
    EXPECT_EQ(101, loc.prm_setvalue(0x12305, 100, text, &st, 1, &extra));
    EXPECT_EQ(0, st);
    EXPECT_STREQ("-6.0 dB", text);
    EXPECT_EQ(1, w0.messages);
    QVdpuInfo info(32);
    EXPECT_EQ(0, alt.info_get(2, &info, &st));
    int found = 0;
    EXPECT_STREQ("view", info.Find(0, &found));
    EXPECT_EQ(1, w1.messages);
}

TEST_F(ShMem, ARequestThatDoesNotFitIsNotSent)
{
    FakeEngine fake;
    ServerWindow w;
    w.Serve(&fake, 0);
    QVdpuRIFCS client(0, 11);
    std::vector<char> big(40000, 'a');
    int st = 0;
    // The refused call returns the length it was given, not a count of bytes sent.
    EXPECT_EQ(40000u, client.tio_write(1, big.data(), 40000, &st));
    EXPECT_EQ(4, st);
    EXPECT_EQ(0, w.messages);
    // The error 4 does not become a standing status, which is why the next call goes through.
    EXPECT_EQ(0, client.StandingStatus());
    st = 0;
    EXPECT_EQ(3u, client.tio_logon(&st));
    EXPECT_EQ(0, st);
}

TEST_F(ShMem, ATransportStatusEndsTheCallAndDisablesTheClient)
{
    ServerWindow w;
    QVRpcShMem reg;
    int st = 0;
    // The window is registered by hand rather than through Serve, so that Proc has no server and
    // returns the 18.
    reg.RegisterServer(0, w.hwnd, &st);
    w.answer = 18;
    QVdpuRIFCS client(0, 11);
    char text[13] = "keep";
    EXPECT_EQ(-1, client.prm_getvalue(0x100, text, &st));
    EXPECT_EQ(18, st);
    EXPECT_STREQ("", text) << "nothing is taken from the slot";
    EXPECT_EQ(18, client.StandingStatus());
    st = 0;
    // The standing 18 refuses this call before a message is sent; the count stays at 1.
    client.tio_logon(&st);
    EXPECT_EQ(18, st);
    EXPECT_EQ(1, w.messages);
}

TEST_F(ShMem, ServerAnswers33ForAChannelOfTheOtherServer)
{
    FakeEngine fake;
    ServerWindow w;
    w.Serve(&fake, 0);
    QVdpuRIFCS client(0, GetLocationIndex("alt1"));
    int st = 0;
    // The message does arrive, but location alt1 is not one that server 0 serves, so the engine is
    // not asked.
    client.tio_logon(&st);
    EXPECT_EQ(33, st);
    EXPECT_TRUE(fake.args.empty());
}

TEST_F(ShMem, AGoneServerWindowRefusesCallsWith16)
{
    FakeEngine fake;
    auto w = std::make_unique<ServerWindow>();
    w->Serve(&fake, 0);
    QVdpuRIFCS client(0, 11);
    int st = 0;
    EXPECT_EQ(3u, client.tio_logon(&st));
    w->server.release(); // leaves its directory entry behind, as a server that died would
    ::DestroyWindow(w->hwnd);
    // The client attached while the window was there, so its absence shows at the call. The 16
    // does not stick to the client, unlike the 18 of a transport status.
    EXPECT_EQ(0u, client.tio_logon(&st));
    EXPECT_EQ(16, st);
    EXPECT_EQ(0, client.StandingStatus());
}
