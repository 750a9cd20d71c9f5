// The 27 operations: request and reply bytes pinned by hand from the record
// tables, both halves checked against them, and the same calls run through an
// in-memory slot and through the in-process interface.
#include "rpcfake.h"
#include "qv/qverror.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace rpctest;

namespace {

// Formats a case's results into one string, so that a single comparison covers them all. It is
// declared first because GCC takes the format attribute on a declaration, not in this place on a
// definition; with it the compiler checks the arguments against the format.
std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...)
{
    char t[512];
    va_list a;
    va_start(a, f);
    std::vsnprintf(t, sizeof t, f, a);
    va_end(a);
    return t;
}

// One operation written down from both ends. The client test plays reply to the client and
// compares request and results; the server test plays request to the server and compares args and
// reply; the slot and in-process tests compare results and args alone. A change in a record's
// layout therefore has to be made in request or reply here.
struct Golden {
    const char* name;
    std::function<std::string(QVdpuVirtual&)> call; // the caller's view of the results
    const char* request;                             // what the client sends, class byte on
    const char* reply;                               // what the server sends back, in reading order
    const char* results;
    const char* args;                                // what the implementation was asked
};

// The table is built once and its order matters: it is compared name by name with
// GetDpuOperations. In the byte strings numbers are little-endian, a request starts with the class
// byte, the code and a zero word, and a buffer pointer travels as the word 1 when it is set and 0
// when it is null.
const std::vector<Golden>& Cases()
{
    static const std::vector<Golden> cases = {
        {"devctl",
         [](QVdpuVirtual& c) {
             uint8_t in[4] = {0x80, 0xBB, 0, 0};
             char out[16] = {};
             // The 99 must be overwritten. In the reply, after a zero word, come the length 3, the
             // result 7 and then the block: its own length 3 and 61 62 63, "abc".
             uint32_t ret = 99;
             int r = c.devctl(4, 2, 4, in, 16, out, &ret);
             return Fmt("%d %u %.3s", r, ret, out);
         },
         "00 70 00 00 00 00 04 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 10 00 00 00 01 00 00 00"
         " 04 00 00 00 80 BB 00 00",
         "00 00 00 00 03 00 00 00 07 00 00 00 03 00 00 00 61 62 63", "7 3 abc", "devctl 4 2 4 [80 BB 00 00] 16"},
        {"prm_setvalue",
         [](QVdpuVirtual& c) {
             char text[13] = "junk";
             uint32_t extra = 0;
             int st = 0;
             // The reply brings the text first, as a block of 8 bytes counting the terminator,
             // then the status, the value in two bytes (65 00 is 101) and the extra word 0x55. The
             // old "junk" must not show through.
             int v = c.prm_setvalue(0x12305, 100, text, &st, 1, &extra);
             return Fmt("%d %d %s %#x", st, v, text, extra);
         },
         "00 43 00 00 00 00 05 23 01 00 64 00 01 00 00 00 01 00 00 00",
         "08 00 00 00 2D 36 2E 30 20 64 42 00 00 00 00 00 65 00 55 00 00 00", "0 101 -6.0 dB 0x55",
         "prm_setvalue 0x12305 100 1 1"},
        {"prm_setstring",
         [](QVdpuVirtual& c) {
             char s[32] = "hello";
             uint32_t extra = 0;
             int st = 0;
             // Text goes out with its terminator: "hello" counts 6, once as a length in the fixed
             // part and once in front of the block. The same array then receives the answer "on".
             int v = c.prm_setstring(0x4012A305, s, &st, 0, &extra);
             return Fmt("%d %d %s %#x", st, v, s, extra);
         },
         "00 44 00 00 00 00 05 A3 12 40 01 00 00 00 06 00 00 00 00 00 00 00 06 00 00 00 68 65 6C 6C 6F 00",
         "03 00 00 00 6F 6E 00 00 00 00 00 01 00 66 00 00 00", "0 1 on 0x66", "prm_setstring 0x4012a305 hello 0"},
        {"prm_getvalue",
         [](QVdpuVirtual& c) {
             char text[13] = "";
             int st = 0;
             int v = c.prm_getvalue(0x81000201, text, &st);
             return Fmt("%d %d %s", st, v, text);
         },
         "00 34 00 00 00 00 01 02 00 81 01 00 00 00", "03 00 00 00 31 32 00 00 00 00 00 0C 00", "0 12 12",
         "prm_getvalue 0x81000201 1"},
        {"pcg_create",
         [](QVdpuVirtual& c) {
             uint32_t g = 1;
             int st = 0;
             uint32_t r = c.pcg_create(0, &g, &st);
             return Fmt("%d %u %u", st, r, g);
         },
         "00 3C 00 00 00 00 00 00 00 00 01 00 00 00", "00 00 00 00 05 00 00 00 05 00 00 00", "0 5 5",
         "pcg_create 0 1"},
        {"pcg_destroy",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.pcg_destroy(0xFFFFFFFF, &st);
             return Fmt("%d %d", st, r);
         },
         "00 3D 00 00 00 00 FF FF FF FF", "00 00 00 00", "0 0", "pcg_destroy 0xffffffff"},
        {"pcg_read",
         [](QVdpuVirtual& c) {
             char buf[64] = {};
             uint32_t size = 64;
             int st = 0;
             // The request offers room for 64 bytes and the reply sends back 8, so size comes back
             // as 8 and just those bytes are printed.
             uint32_t r = c.pcg_read(5, 1, buf, &size, &st);
             return Fmt("%d %u %u %s", st, r, size, ToHex(std::string(buf, size)).c_str());
         },
         "00 3E 00 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 40 00 00 00",
         "08 00 00 00 34 12 00 00 03 00 78 00 00 00 00 00 08 00 00 00 01 00 00 00", "0 1 8 34 12 00 00 03 00 78 00",
         "pcg_read 5 1 64"},
        {"pcg_invalidate",
         [](QVdpuVirtual& c) {
             int st = 0;
             uint32_t r = c.pcg_invalidate(5, &st);
             return Fmt("%d %u", st, r);
         },
         "00 3F 00 00 00 00 05 00 00 00", "00 00 00 00 09 00 00 00", "0 9", "pcg_invalidate 5"},
        {"pcg_addparms",
         [](QVdpuVirtual& c) {
             uint32_t ids[2] = {0x100, 0x200}, n = 2;
             int st = 0;
             c.pcg_addparms(5, ids, &n, &st);
             return Fmt("%d %u", st, n);
         },
         "00 40 00 00 00 00 05 00 00 00 01 00 00 00 02 00 00 00 08 00 00 00 00 01 00 00 00 02 00 00",
         "00 00 00 00 02 00 00 00 00 00 00 00", "0 2", "pcg_addparms 5 2 [256,512,]"},
        {"pcg_parmsaddall",
         [](QVdpuVirtual& c) {
             uint32_t n = 0;
             int st = 0;
             c.pcg_parmsaddall(5, 7, &n, &st);
             return Fmt("%d %u", st, n);
         },
         "00 42 00 00 00 00 05 00 00 00 07 00 00 00 00 00 00 00", "00 00 00 00 04 00 00 00 00 00 00 00", "0 4",
         "pcg_parmsaddall 5 7 0"},
        {"pcg_removeparms",
         [](QVdpuVirtual& c) {
             uint32_t ids[1] = {0x300}, n = 1;
             int st = 0;
             // The status 91 is 145 and doubles as the return value; the count of 1 still comes
             // back beside the error.
             int r = c.pcg_removeparms(5, ids, &n, &st);
             return Fmt("%d %d %u", st, r, n);
         },
         "00 41 00 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 04 00 00 00 00 03 00 00",
         "91 00 00 00 01 00 00 00 00 00 00 00", "145 145 1", "pcg_removeparms 5 1 [768,]"},
        {"cc_createAlg",
         [](QVdpuVirtual& c) {
             QVdpuAlgInput in[1] = {{0x1200, 1, 0x8000}};
             int st = 0;
             // Two blocks follow the fixed part: the 7 bytes of "GAIN 7" with its terminator, then
             // 0C, or 12 bytes, for one input of three words.
             int r = c.cc_createAlg(16, 0x40000500, "GAIN 7", in, 1, &st);
             return Fmt("%d %d", st, r);
         },
         "00 50 00 00 00 00 10 00 00 00 00 05 00 40 01 00 00 00 07 00 00 00 01 00 00 00 01 00 00 00"
         " 07 00 00 00 47 41 49 4E 20 37 00 0C 00 00 00 00 12 00 00 01 00 00 00 00 80 00 00",
         "00 00 00 00", "0 0", "cc_createAlg 16 0x40000500 GAIN 7 1 {0x1200,1,0x8000}"},
        {"cc_destroyAlg",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.cc_destroyAlg(0, 0x500, &st);
             return Fmt("%d %d", st, r);
         },
         "00 51 00 00 00 00 00 00 00 00 00 05 00 00", "00 00 00 00", "0 0", "cc_destroyAlg 0 0x500"},
        {"cc_compile",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.cc_compile(0, "C:\\V\\A.QVW", &st);
             return Fmt("%d %d", st, r);
         },
         "00 52 00 00 00 00 00 00 00 00 01 00 00 00 0B 00 00 00 0B 00 00 00 43 3A 5C 56 5C 41 2E 51 56 57 00",
         "00 00 00 00", "0 0", "cc_compile 0 C:\\V\\A.QVW"},
        {"cc_decompile",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.cc_decompile(0, &st);
             return Fmt("%d %d", st, r);
         },
         "00 53 00 00 00 00 00 00 00 00", "00 00 00 00", "0 0", "cc_decompile 0"},
        {"cc_start",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.cc_start(0, &st);
             return Fmt("%d %d", st, r);
         },
         "00 54 00 00 00 00 00 00 00 00", "00 00 00 00", "0 0", "cc_start 0"},
        {"info_get",
         [](QVdpuVirtual& c) {
             QVdpuInfo info(32);
             char* own = info.buffer;
             int st = 0, found = 0;
             // The record is packed into 24 bytes (18): three flag bytes, word1, word2, a buffer
             // word, size, count and one byte for last. In the reply the entries follow as a
             // second block of the bytes in use, here 6 of 32: tag 0, "view" and a terminator. The
             // status closes the reply.
             c.info_get(2, &info, &st);
             const char* text = info.Find(0, &found);
             return Fmt("%d %02x%02x%02x %#x %#x %u %u %s %d %d", st, info.flags[0], info.flags[1], info.flags[2],
                        info.word1, info.word2, info.count, info.size, text, info.last, info.buffer == own);
         },
         "00 5A 00 00 00 00 02 00 00 00 01 00 00 00"
         " 18 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 20 00 00 00 00 00 00 00 00",
         "18 00 00 00 04 01 00 11 00 00 00 22 00 00 00 01 00 00 00 20 00 00 00 01 00 00 00 01"
         " 06 00 00 00 00 76 69 65 77 00 00 00 00 00",
         "0 040100 0x11 0x22 1 32 view 1 1", "info_get 2 32"},
        {"info_getStatus",
         [](QVdpuVirtual& c) {
             int st = 0;
             QVdpuStatus s = c.info_getStatus(&st);
             // Flag n is bit n % 8 of byte n / 8. From 24 01 02, the 24 gives flags 2 and 5, 01
             // gives flag 8 and 02 gives flag 17; flag 3 is clear.
             return Fmt("%d %d%d%d%d%d", st, s.Flag(2), s.Flag(5), s.Flag(8), s.Flag(17), s.Flag(3));
         },
         "00 5B 00 00 00 00", "00 00 00 00 24 01 02", "0 11110", "info_getStatus"},
        {"dgs_runTest",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.dgs_runTest(4, 9, &st);
             return Fmt("%d %d", st, r);
         },
         "00 64 00 00 00 00 04 00 00 00 09 00 00 00", "31 02 00 00", "561 561", "dgs_runTest 4 9"},
        {"pst_save",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.pst_save(3, &st);
             return Fmt("%d %d", st, r);
         },
         "00 6E 00 00 00 00 03 00 00 00", "00 00 00 00", "0 0", "pst_save 3"},
        {"pst_load",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.pst_load(3, &st);
             return Fmt("%d %d", st, r);
         },
         "00 6F 00 00 00 00 03 00 00 00", "00 00 00 00", "0 0", "pst_load 3"},
        {"tio_logon",
         [](QVdpuVirtual& c) {
             int st = 0;
             uint32_t h = c.tio_logon(&st);
             return Fmt("%d %u", st, h);
         },
         "00 17 00 00 00 00", "00 00 00 00 03 00 00 00", "0 3", "tio_logon"},
        {"tio_logoff",
         [](QVdpuVirtual& c) {
             int st = 0;
             int r = c.tio_logoff(3, &st);
             return Fmt("%d %d", st, r);
         },
         "00 18 00 00 00 00 03 00 00 00", "00 00 00 00", "0 0", "tio_logoff 3"},
        {"tio_write",
         [](QVdpuVirtual& c) {
             int st = 0;
             // Counted data travels without a terminator: 2 bytes here, where tio_putoutstr below
             // sends 7 for six characters.
             uint32_t n = c.tio_write(3, "ab", 2, &st);
             return Fmt("%d %u", st, n);
         },
         "00 19 00 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 61 62", "00 00 00 00 02 00 00 00",
         "0 2", "tio_write 3 ab"},
        {"tio_read",
         [](QVdpuVirtual& c) {
             char buf[80] = {};
             int st = 0;
             uint32_t n = c.tio_read(3, buf, 80, &st);
             return Fmt("%d %u %.*s", st, n, static_cast<int>(n), buf);
         },
         "00 1A 00 00 00 00 03 00 00 00 01 00 00 00 50 00 00 00", "02 00 00 00 68 69 00 00 00 00 02 00 00 00",
         "0 2 hi", "tio_read 3 80"},
        {"tio_putchar",
         [](QVdpuVirtual& c) {
             int st = 0;
             uint32_t r = c.tio_putchar(3, 'x', &st);
             return Fmt("%d %u", st, r);
         },
         "00 1C 00 00 00 00 03 00 00 00 78", "00 00 00 00 01 00 00 00", "0 1", "tio_putchar 3 x"},
        {"tio_putoutstr",
         [](QVdpuVirtual& c) {
             int st = 0;
             uint32_t r = c.tio_putoutstr(">>> up", &st);
             return Fmt("%d %u", st, r);
         },
         "00 1B 00 00 00 00 01 00 00 00 07 00 00 00 07 00 00 00 3E 3E 3E 20 75 70 00", "00 00 00 00 06 00 00 00",
         "0 6", "tio_putoutstr >>> up"},
    };
    return cases;
}

// A byte-stream server over a scripted link.
class ScriptServer : public QVdpuServer, public RIFCom {
public:
    // Joins the dispatching half, which calls the engine, with the link that supplies the request
    // and takes the reply, so the server runs without a window or a slot.
    ScriptServer(QVdpuVirtual* impl, RPClink* link) : QVdpuServer(impl), RIFCom(link) {}
};

class GoldenTest : public ::testing::TestWithParam<Golden> {};

} // namespace

TEST(DpuOperations, TableHasTheTwentySevenInInterfaceOrder)
{
    const QVdpuOperation* ops = GetDpuOperations();
    // The size is asserted before the loop indexes both tables up to 26.
    ASSERT_EQ(27u, Cases().size());
    for (size_t i = 0; i < 27; ++i) EXPECT_STREQ(Cases()[i].name, ops[i].name);
    EXPECT_EQ(nullptr, FindDpuOperation(0xFF));
}

TEST_P(GoldenTest, ClientSendsAndReadsTheRecordBytes)
{
    const Golden& g = GetParam();
    auto* link = new ScriptLink;
    link->script = FromHex(g.reply);
    QVdpuRIFCC client(link);
    // The call comes first: it fills written and moves readAt, which the next two checks look at.
    // Both sides of the byte comparison pass through ToHex, so that spacing does not count and a
    // failure prints readable bytes.
    EXPECT_EQ(g.results, g.call(client));
    EXPECT_EQ(ToHex(FromHex(g.request)), ToHex(link->written));
    EXPECT_EQ(link->script.size(), link->readAt) << "every reply byte is read, nothing more";
}

TEST_P(GoldenTest, ServerReadsTheRequestAndAnswersInReadingOrder)
{
    const Golden& g = GetParam();
    std::string request = FromHex(g.request);
    auto* link = new ScriptLink;
    link->script = request.substr(2); // the class and code bytes are taken by the transport
    FakeEngine fake;
    ScriptServer server(&fake, link);
    int st = 0;
    // Dispatch returns 0 because the request was answered, even where the operation itself failed;
    // pcg_removeparms, for example, puts its 145 in the reply.
    EXPECT_EQ(0, server.Dispatch(static_cast<uint8_t>(request[1]), &st));
    EXPECT_EQ(g.args, fake.args);
    EXPECT_EQ(ToHex(FromHex(g.reply)), ToHex(link->written));
    EXPECT_EQ(link->script.size(), link->readAt);
}

TEST_P(GoldenTest, RunsThroughAnInMemorySlot)
{
    const Golden& g = GetParam();
    FakeEngine fake;
    Loop loop(&fake);
    // The bytes are not looked at here. The client's request is read and answered by the server
    // half, so a layout mistake made alike on both sides would pass here and show in the two tests
    // above.
    EXPECT_EQ(g.results, g.call(loop.client));
    EXPECT_EQ(g.args, fake.args);
}

TEST_P(GoldenTest, RunsInProcessOnTheCallersOwnRecords)
{
    const Golden& g = GetParam();
    FakeEngine fake;
    // The server is declared before the client so that it is destroyed after it; the client's link
    // points to it.
    QVdpuRIFSM server(&fake);
    QVdpuRIFCM client(new RPClinkMsg(&server));
    EXPECT_EQ(g.results, g.call(client));
    EXPECT_EQ(g.args, fake.args);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, GoldenTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Refusals

namespace {
// A call and what it returns when it is refused. The call passes the given status pointer through,
// so the test decides what status the client sees on entry.
struct Refusal {
    const char* name;
    std::function<long(QVdpuVirtual&, int*)> call;
    long value; // what a refused call returns; INT_MIN: the status itself
};
// Stands for "returns the status". It must not equal a real refusal value; the rows use -1, 0 and
// 3.
const long StatusValue = -999999;

// Holds the operations except devctl, which has no status argument and is tested apart. When
// refused, the prm_ calls give -1, calls that return a handle, a count or flags give 0, those that
// return a status give that status, and tio_write gives the length it was asked to write.
std::vector<Refusal> Refusals()
{
    return {
        {"prm_setvalue", [](QVdpuVirtual& c, int* s) { char t[13]; return (long)c.prm_setvalue(1, 2, t, s, 0, nullptr); }, -1},
        {"prm_setstring", [](QVdpuVirtual& c, int* s) { char t[13] = "a"; return (long)c.prm_setstring(1, t, s, 0, nullptr); }, -1},
        {"prm_getvalue", [](QVdpuVirtual& c, int* s) { return (long)c.prm_getvalue(1, nullptr, s); }, -1},
        {"pcg_create", [](QVdpuVirtual& c, int* s) { uint32_t g = 1; return (long)c.pcg_create(0, &g, s); }, 0},
        {"pcg_destroy", [](QVdpuVirtual& c, int* s) { return (long)c.pcg_destroy(1, s); }, StatusValue},
        {"pcg_read", [](QVdpuVirtual& c, int* s) { char b[8]; uint32_t n = 8; return (long)c.pcg_read(1, 1, b, &n, s); }, 0},
        {"pcg_invalidate", [](QVdpuVirtual& c, int* s) { return (long)c.pcg_invalidate(1, s); }, 0},
        {"pcg_addparms", [](QVdpuVirtual& c, int* s) { uint32_t i = 1, n = 1; return (long)c.pcg_addparms(1, &i, &n, s); }, StatusValue},
        {"pcg_parmsaddall", [](QVdpuVirtual& c, int* s) { uint32_t n = 1; return (long)c.pcg_parmsaddall(1, 0, &n, s); }, StatusValue},
        {"pcg_removeparms", [](QVdpuVirtual& c, int* s) { uint32_t i = 1, n = 1; return (long)c.pcg_removeparms(1, &i, &n, s); }, StatusValue},
        {"cc_createAlg", [](QVdpuVirtual& c, int* s) { return (long)c.cc_createAlg(0, 0x100, "A", nullptr, 0, s); }, StatusValue},
        {"cc_destroyAlg", [](QVdpuVirtual& c, int* s) { return (long)c.cc_destroyAlg(0, 0x100, s); }, StatusValue},
        {"cc_compile", [](QVdpuVirtual& c, int* s) { return (long)c.cc_compile(0, "x", s); }, StatusValue},
        {"cc_decompile", [](QVdpuVirtual& c, int* s) { return (long)c.cc_decompile(0, s); }, StatusValue},
        {"cc_start", [](QVdpuVirtual& c, int* s) { return (long)c.cc_start(0, s); }, StatusValue},
        {"info_get", [](QVdpuVirtual& c, int* s) { QVdpuInfo i(8); return (long)c.info_get(2, &i, s); }, StatusValue},
        {"info_getStatus", [](QVdpuVirtual& c, int* s) { QVdpuStatus f = c.info_getStatus(s); return (long)(f.bytes[0] | f.bytes[1] | f.bytes[2]); }, 0},
        {"dgs_runTest", [](QVdpuVirtual& c, int* s) { return (long)c.dgs_runTest(1, 0, s); }, StatusValue},
        {"pst_save", [](QVdpuVirtual& c, int* s) { return (long)c.pst_save(0, s); }, StatusValue},
        {"pst_load", [](QVdpuVirtual& c, int* s) { return (long)c.pst_load(0, s); }, StatusValue},
        {"tio_logon", [](QVdpuVirtual& c, int* s) { return (long)c.tio_logon(s); }, 0},
        {"tio_logoff", [](QVdpuVirtual& c, int* s) { return (long)c.tio_logoff(1, s); }, StatusValue},
        {"tio_write", [](QVdpuVirtual& c, int* s) { return (long)c.tio_write(1, "abc", 3, s); }, 3},
        {"tio_read", [](QVdpuVirtual& c, int* s) { char b[8]; return (long)c.tio_read(1, b, 8, s); }, 0},
        {"tio_putchar", [](QVdpuVirtual& c, int* s) { return (long)c.tio_putchar(1, 'x', s); }, 0},
        {"tio_putoutstr", [](QVdpuVirtual& c, int* s) { return (long)c.tio_putoutstr("x", s); }, 0},
    };
}
} // namespace

TEST(DpuClient, RefusedCallsSendNothingAndReturnTheirRefusalValue)
{
    // Entered with a status, with a standing status, or with no open link.
    for (int mode = 0; mode < 3; ++mode) {
        for (const Refusal& r : Refusals()) {
            auto* link = new ScriptLink;
            QVdpuRIFCC client(link);
            int st = mode == 0 ? 7 : 0;
            if (mode == 1) client.SetStandingStatus(19);
            if (mode == 2) link->open = false;
            // The status on entry stays 7, the standing status 19 is copied to the caller, and a
            // closed link gives 16.
            int expected = mode == 0 ? 7 : mode == 1 ? 19 : 16;
            long v = r.call(client, &st);
            EXPECT_EQ(expected, st) << r.name << " mode " << mode;
            EXPECT_EQ(r.value == StatusValue ? expected : r.value, v) << r.name << " mode " << mode;
            EXPECT_TRUE(link->written.empty()) << r.name;
            EXPECT_EQ(0, link->transacts) << r.name;
        }
    }
}

TEST(DpuClient, DevctlRefusesWithTheStandingStatusOr16)
{
    auto* link = new ScriptLink;
    QVdpuRIFCC client(link);
    client.SetStandingStatus(34);
    EXPECT_EQ(34, client.devctl(4, 2, 0, nullptr, 0, nullptr, nullptr));
    // The standing status is cleared first, so that the closed link is what refuses the next call.
    client.SetStandingStatus(0);
    link->open = false;
    EXPECT_EQ(16, client.devctl(4, 2, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_TRUE(link->written.empty());
}

TEST(DpuClient, DevctlLengthLimitsAndEmptyInput)
{
    // One byte over the limit, which is 32732 for input and for output alike.
    std::vector<char> big(32733);
    auto* link = new ScriptLink;
    link->script = FromHex("00 00 00 00 00 00 00 00 00 00 00 00");
    QVdpuRIFCC client(link);
    EXPECT_EQ(44, client.devctl(4, 2, 32733, big.data(), 0, nullptr, nullptr));
    EXPECT_EQ(44, client.devctl(4, 2, 0, nullptr, 32733, big.data(), nullptr));
    EXPECT_TRUE(link->written.empty());

    EXPECT_EQ(0, client.devctl(4, 2, 32732, big.data(), 0, nullptr, nullptr));
    // 30 fixed bytes, a 4-byte block length and the data make 32766.
    EXPECT_EQ(30u + 4 + 32732, link->written.size());

    // A zero input length sends no block and a zero buffer word.
    link->written.clear();
    link->readAt = 0;
    EXPECT_EQ(0, client.devctl(4, 2, 0, big.data(), 0, nullptr, nullptr));
    EXPECT_EQ(30u, link->written.size());
    // Offset 18 lies after class, code and four words, 2 + 4 * 4. The pointer passed is not null,
    // so it is the zero length that makes this word 0.
    EXPECT_EQ(std::string(4, '\0'), link->written.substr(18, 4));
}

TEST(DpuClient, DevctlTurnsExceptionsIntoError16)
{
    struct Throwing : ScriptLink {
        void Write(const void*, uint32_t, int*) override { QVTHROW(QVerror(65, RWCString("line"))); }
    };
    QVdpuRIFCC client(new Throwing);
    try {
        client.devctl(4, 2, 0, nullptr, 0, nullptr, nullptr);
        FAIL();
    } catch (const QVerror& e) {
        // The caller sees 16, not the 65 that was thrown, and the text names the link failure.
        EXPECT_EQ(16, e.code);
        EXPECT_NE(RW_NPOS, RWCString(e.text).index("communications link failure"));
    }
}

TEST(DpuClient, OtherOperationsLetExceptionsPass)
{
    struct Throwing : ScriptLink {
        void Write(const void*, uint32_t, int*) override { QVTHROW(QVerror(65)); }
    };
    QVdpuRIFCC client(new Throwing);
    int st = 0;
    try {
        // Here the link's error 65 reaches the caller as an exception although the call has a
        // status argument, so a caller has to be ready for both.
        client.pcg_destroy(1, &st);
        FAIL();
    } catch (const QVerror& e) {
        EXPECT_EQ(65, e.code);
    }
}

TEST(DpuClient, GetValueWithoutTextReadsNoBlock)
{
    auto* link = new ScriptLink;
    // Status 0, then 2A 00, the value 42; no text block precedes them because the client passed no
    // text.
    link->script = FromHex("00 00 00 00 2A 00");
    QVdpuRIFCC client(link);
    int st = 0;
    EXPECT_EQ(42, client.prm_getvalue(0x100, nullptr, &st));
    EXPECT_EQ(0, st);
    EXPECT_EQ(std::string(4, '\0'), link->written.substr(10, 4));
}

TEST(DpuClient, TransportFailureBecomesTheStatusAndStopsTheCall)
{
    auto* link = new ScriptLink;
    // A good reply is ready, so an untouched readAt shows that the client stopped by itself.
    link->script = FromHex("00 00 00 00 2A 00");
    link->writeFails = true;
    QVdpuRIFCC client(link);
    int st = 0;
    EXPECT_EQ(-1, client.prm_getvalue(0x100, nullptr, &st));
    EXPECT_EQ(65, st);
    EXPECT_EQ(0u, link->readAt) << "nothing is read after the failed write";
}

TEST(DpuClient, ABlockLongerThanItsCapacityFailsWith4AndIsSteppedOver)
{
    // A value text of 20 bytes where 13 fit.
    auto* link = new ScriptLink;
    // 14 is a block length of 20: nineteen letters and a terminator. A valid status and the value
    // 5 follow it.
    link->script = FromHex("14 00 00 00") + std::string(19, 'A') + std::string(1, '\0') + FromHex("00 00 00 00 05 00");
    QVdpuRIFCC client(link);
    // Four bytes past the 13 act as a guard; the first of them is checked below.
    char text[13 + 4];
    std::memset(text, 'z', sizeof text);
    int st = 0;
    // The result is -1, not the 5 waiting in the reply. The client takes 4 + 20 = 24 bytes and
    // leaves the last 6 unread.
    EXPECT_EQ(-1, client.prm_getvalue(0x100, text, &st));
    EXPECT_EQ(4, st);
    EXPECT_EQ(24u, link->readAt) << "the whole block is consumed, the reply is not read";
    EXPECT_EQ(0, text[12]);
    EXPECT_EQ('z', text[13]) << "nothing past the caller's 13 bytes";
}

TEST(DpuClient, ValueTextIsTerminatedWhateverTheServerSends)
{
    auto* link = new ScriptLink;
    link->script = FromHex("0D 00 00 00") + std::string(13, 'A') + FromHex("00 00 00 00 05 00");
    QVdpuRIFCC client(link);
    char text[13];
    int st = 0;
    // 13 letters fit the 13 bytes, so there is no error, but the last one gives way to the
    // terminator and 12 remain.
    EXPECT_EQ(5, client.prm_getvalue(0x100, text, &st));
    EXPECT_EQ(0, st);
    EXPECT_EQ(12u, std::strlen(text));
}

TEST(DpuClient, DevctlNeverWritesPastTheCallersOutputBuffer)
{
    // The reply claims 10 bytes where the caller has room for 4.
    auto* link = new ScriptLink;
    link->script = FromHex("00 00 00 00 0A 00 00 00 00 00 00 00  0A 00 00 00 31 32 33 34 35 36 37 38 39 30");
    QVdpuRIFCC client(link);
    char out[8];
    std::memset(out, 'z', sizeof out);
    uint32_t returned = 99;
    // The 4 is the error for a block longer than its capacity, not the four bytes stored, and
    // returned is set to 0 beside it. The other 6 bytes are still read, which leaves the link at
    // the end of the reply.
    EXPECT_EQ(4, client.devctl(1, 1, 0, nullptr, 4, out, &returned));
    EXPECT_EQ(std::string("1234zzzz"), std::string(out, 8));
    EXPECT_EQ(0u, returned);
    EXPECT_EQ(link->script.size(), link->readAt);
}

TEST(DpuClient, DevctlReportsTheBytesThatArrivedNotTheHeadersLength)
{
    // The header claims 4 bytes, the block brings 2.
    auto* link = new ScriptLink;
    link->script = FromHex("00 00 00 00 04 00 00 00 01 00 00 00  02 00 00 00 41 42");
    QVdpuRIFCC client(link);
    char out[4] = {'z', 'z', 'z', 'z'};
    uint32_t returned = 99;
    // The result 1 comes from the server. The block's 2 bytes are what returned counts, and the
    // last two bytes of out stay as they were.
    EXPECT_EQ(1, client.devctl(1, 3, 0, nullptr, 4, out, &returned));
    EXPECT_EQ(2u, returned);
    EXPECT_EQ(std::string("ABzz"), std::string(out, 4));
    EXPECT_EQ(link->script.size(), link->readAt);
}

TEST(DpuClient, InfoGetKeepsTheCallersBufferAndBoundsTheServersCounts)
{
    // The server's record claims a 1000-byte buffer holding 50 entries and
    // sends a buffer block of 8 bytes without a terminator.
    auto* link = new ScriptLink;
    // E8 03 is 1000 and 32 is 50. The entries block is tag 0 followed by seven letters, 8 bytes
    // that fill the caller's buffer exactly.
    link->script = FromHex("18 00 00 00 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 E8 03 00 00 32 00 00 00 00"
                       " 08 00 00 00 00 41 41 41 41 41 41 41  00 00 00 00");
    QVdpuRIFCC client(link);
    QVdpuInfo info(8);
    char* own = info.buffer;
    int st = 0;
    EXPECT_EQ(0, client.info_get(2, &info, &st));
    EXPECT_EQ(own, info.buffer);
    EXPECT_EQ(8u, info.size);
    // The count is taken over as sent, while size stays the caller's 8; Find therefore has to stop
    // at the buffer's end, not after 50 entries.
    EXPECT_EQ(50u, info.count);
    int found = 0;
    // The last of the seven letters was replaced by a terminator, so six are left.
    EXPECT_STREQ("AAAAAA", info.Find(0, &found));
    EXPECT_EQ(1, found);
    EXPECT_STREQ("", info.Find(7, &found));
    EXPECT_EQ(0, found);
    EXPECT_EQ(8u, info.UsedBytes());
    // Even an empty text needs 2 bytes, and all 8 are in use.
    EXPECT_EQ(0u, info.Add(1, ""));
}

TEST(DpuClient, InfoGetWithAnEmptyRecordExchangesOnlyTheRecord)
{
    auto* link = new ScriptLink;
    link->script = FromHex("18 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00");
    QVdpuRIFCC client(link);
    QVdpuInfo info(0);
    int st = 0;
    EXPECT_EQ(0, client.info_get(256, &info, &st));
    EXPECT_EQ(nullptr, info.buffer);
    // 14 fixed bytes, then 4 for the block length and 24 for the record; no entries block follows.
    EXPECT_EQ(14u + 28u, link->written.size());
    EXPECT_EQ(link->script.size(), link->readAt);
}

TEST(DpuClient, PcgReadNeverReportsMoreThanItRead)
{
    auto* link = new ScriptLink;
    // The block brings 2 bytes, but the size word 00 10 00 00 says 4096. What the caller is told
    // is the 2 that arrived.
    link->script = FromHex("02 00 00 00 41 42  00 00 00 00 00 10 00 00 01 00 00 00");
    QVdpuRIFCC client(link);
    char buf[16];
    uint32_t size = sizeof buf;
    int st = 0;
    EXPECT_EQ(1u, client.pcg_read(1, 1, buf, &size, &st));
    EXPECT_EQ(2u, size);
}

// ---------------------------------------------------------------------------
// The information record

TEST(DpuInfo, AddFitsByTheTextLengthPlusTwo)
{
    QVdpuInfo info(13); // 6 used by "abcd", 7 left
    // An entry takes one byte for the tag, the text and a terminator: 1 + 4 + 1 = 6. Add returns
    // the bytes in use after it, or 0 when the entry does not fit, so "hello" with its 7 bytes
    // brings a 13-byte buffer exactly to its end.
    EXPECT_EQ(6u, info.Add(1, "abcd"));
    EXPECT_EQ(13u, info.Add(2, "hello"));
    EXPECT_EQ(2u, info.count);
    QVdpuInfo tight(12); // 6 left after the first entry
    tight.Add(1, "abcd");
    // 7 bytes into the 6 that are left: refused, with the count unchanged.
    EXPECT_EQ(0u, tight.Add(2, "hello"));
    EXPECT_EQ(1u, tight.count);
    QVdpuInfo none(0);
    EXPECT_EQ(0u, none.Add(0, ""));
    int found = 1;
    EXPECT_STREQ("", none.Find(0, &found));
    EXPECT_EQ(0, found);
}

TEST(DpuInfo, FindTakesTheFirstEntryOfTheTag)
{
    QVdpuInfo info(64);
    info.Add(1, "one");
    info.Add(0, "view.qvw");
    // A second entry with tag 0 is accepted but stays hidden behind the first.
    info.Add(0, "other");
    int found = 0;
    EXPECT_STREQ("view.qvw", info.Find(0, &found));
    EXPECT_EQ(1, found);
    EXPECT_STREQ("one", info.Find(1, &found));
}

// ---------------------------------------------------------------------------
// Server

TEST(DpuServer, UnknownCodeAnswers18AndSendsNoReply)
{
    auto* link = new ScriptLink;
    FakeEngine fake;
    ScriptServer server(&fake, link);
    int st = 0;
    ::testing::internal::CaptureStdout();
    // The 18 goes back as Dispatch's own result, since there is no reply to carry it; the code is
    // printed in decimal.
    EXPECT_EQ(18, server.Dispatch(0xFF, &st));
    EXPECT_EQ("\n*UNKNOWN RPC CMD 255*", ::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(link->written.empty());
    EXPECT_TRUE(fake.args.empty());
}

TEST(DpuServer, SizesInARequestAreCappedAtTheSlot)
{
    FakeEngine fake;
    // The cap is the slot size, 32767, less what the reply needs around the data. pcg_read adds a
    // block length, status, size and result, 16 bytes, leaving 32751; tio_read has one word fewer,
    // 12 bytes, leaving 32755.
    struct Case {
        const char* request;
        const char* args;
    } cases[] = {
        // pcg_read asking for 4 GB: the buffer leaves room for the reply in the slot.
        {"05 00 00 00 01 00 00 00 01 00 00 00 FF FF FF FF", "pcg_read 5 1 32751"},
        // tio_read the same.
        {"03 00 00 00 01 00 00 00 FF FF FF FF", "tio_read 3 32755"},
    };
    uint8_t codes[] = {DPU_pcg_read, DPU_tio_read};
    for (int i = 0; i < 2; ++i) {
        auto* link = new ScriptLink;
        link->script = FromHex("00 00 00 00") + FromHex(cases[i].request);
        ScriptServer server(&fake, link);
        int st = 0;
        EXPECT_EQ(0, server.Dispatch(codes[i], &st));
        EXPECT_EQ(cases[i].args, fake.args);
    }
}

TEST(DpuServer, ABlockLongerThanTheRequestSaysFailsTheCall)
{
    // pcg_addparms naming 1 id but sending 2.
    auto* link = new ScriptLink;
    // The fixed part announces 1 id, so 4 bytes are allowed, but the block's length is 8.
    link->script = FromHex("00 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00  08 00 00 00 01 00 00 00 02 00 00 00");
    FakeEngine fake;
    ScriptServer server(&fake, link);
    int st = 0;
    EXPECT_EQ(4, server.Dispatch(DPU_pcg_addparms, &st));
    EXPECT_TRUE(fake.args.empty()) << "the operation is not carried out";
    EXPECT_TRUE(link->written.empty()) << "and no reply is written";
}

TEST(DpuServer, ImplementationExceptionsBecomeTheOperationsStatus)
{
    struct Throwing : FakeEngine {
        int cc_start(uint32_t, int*) override { QVTHROW(QVerror(235)); return 0; }
        int cc_decompile(uint32_t, int*) override { throw 5; return 0; }
    } fake;
    auto* link = new ScriptLink;
    // Two requests in a row, each a zero word and an argument of 0, so one link serves both calls.
    link->script = FromHex("00 00 00 00 00 00 00 00") + FromHex("00 00 00 00 00 00 00 00");
    ScriptServer server(&fake, link);
    int st = 0;
    EXPECT_EQ(0, server.Dispatch(DPU_cc_start, &st));
    EXPECT_EQ(0, server.Dispatch(DPU_cc_decompile, &st));
    // EB is the QVerror's 235. The thrown int 5 is no QVerror and its value is dropped; the status
    // is 3. Both calls are answered, which is why Dispatch itself returned 0.
    EXPECT_EQ("EB 00 00 00 03 00 00 00", ToHex(link->written));
}

TEST(DpuInProcess, ClientWithoutLinkIsRefusedWith34)
{
    QVdpuRIFCM client;
    int st = 0;
    // Without a link at all the refusal is 34; a link that exists but is closed gives 16.
    EXPECT_EQ(0u, client.tio_logon(&st));
    EXPECT_EQ(34, st);
}
