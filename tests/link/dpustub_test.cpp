// The call stubs: the common rule (status back, dead on 16/19/34), the value
// echo, change groups and their reading, the terminal, the status readers and
// the hourglass; in-process against the engine, and against the server process.
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "engine/dpuengine.h"
#include "link/qvglobal.h"
#include "support/serverproc.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "shell/statbar.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

int g_beeps = 0;
// Counts whatever sound is asked for, so a count of 0 means no sound at all.
BOOL CountBeep(UINT) { ++g_beeps; return TRUE; }

// One value as a callback received it. Equality covers all three fields, so comparing vectors also
// checks the order in which values arrived.
struct Value {
    uint32_t id;
    int16_t value;
    std::string text;
    bool operator==(const Value& o) const { return id == o.id && value == o.value && text == o.text; }
};
// Lets gtest print a mismatch readably, with the id in hex as the tests write it: 1201=300'300'.
// The stream goes back to decimal before the value, or 300 would come out as 12c.
std::ostream& operator<<(std::ostream& os, const Value& v) { return os << std::hex << v.id << std::dec << "=" << v.value << "'" << v.text << "'"; }

// The callback given to the stubs; user must point to a vector of Value. The text is copied, so
// the collected value stays good after the call's buffer is gone, and a null text is kept as an
// empty one.
void Collect(uint32_t id, int16_t value, const char* text, void* user)
{
    static_cast<std::vector<Value>*>(user)->push_back(Value{id, value, text ? text : ""});
}

// An engine that can answer with more than it was asked for.
class Engine : public DpuEngine {
public:
    // pcg_read: these bytes, this record count and byte count claimed.
    bool scripted = false;
    // The claims below are set apart from these bytes, so a test can announce more records or
    // bytes than it really supplies.
    std::string groupBytes;
    uint32_t claimedRecords = 0;
    uint32_t claimedBytes = 0;
    // tio_read: fill everything and claim this much.
    bool flood = false;
    // Noted on every read, also when flood is off, so a test can see how much room the stub really
    // offered.
    uint32_t askedCapacity = 0;

    uint32_t pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status) override
    {
        if (!scripted) return DpuEngine::pcg_read(group, mode, buffer, size, status);
        uint32_t n = static_cast<uint32_t>(groupBytes.size());
        // Copies no more than the room the caller gave. This must come before size is overwritten,
        // since until then it still holds that room.
        if (buffer && size) std::memcpy(buffer, groupBytes.data(), n < *size ? n : *size);
        if (size) *size = claimedBytes;
        return claimedRecords;
    }
    uint32_t tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status) override
    {
        askedCapacity = capacity;
        if (!flood) return DpuEngine::tio_read(handle, buffer, capacity, status);
        std::memset(buffer, 'y', capacity);
        // Claims 65535 bytes whatever the capacity was, though only capacity bytes are filled. The
        // stub has to cut the claim down itself.
        return 0xFFFF;
    }
};

// Builds one record as the group walk reads it: four bytes of id and two of value, low byte first,
// then the text and a zero. A ten-letter text gives 4 + 2 + 10 + 1 = 17 bytes.
std::string Record(uint32_t id, int16_t value, const std::string& text)
{
    std::string r;
    for (int i = 0; i < 4; ++i) r += static_cast<char>(id >> (8 * i));
    r += static_cast<char>(value & 0xFF);
    r += static_cast<char>((value >> 8) & 0xFF);
    return r + text + '\0';
}

// A link over an in-process client of the engine.
class InProcess : public ::testing::Test {
protected:
    // Links the real client and server classes in one process: the link calls the client, whose
    // message layer hands each call to server, which runs it on engine. A test can therefore set
    // engine's fields directly and see how the stubs cope.
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
        DpuStubInit();
        // Inject and the hardware switch send their requests to the test device.
        engine.EnableTestControl(true);
        server.reset(new QVdpuRIFSM(&engine));
        link.reset(new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get()))));
        // Two parameters to play with.
        ASSERT_EQ(0, DpuCreateAlgorithm(L(), 0, 0x1200, "GAIN 1", nullptr, 0));
    }
    void TearDown() override
    {
        // The link goes first, while the server object, the engine and the status bar it uses are
        // all still there.
        link.reset();
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    DpuLink* L() { return link.get(); }
    // Reads the engine's own report and not the link, so it still works once the link is dead. A
    // name that is not in the report counts as 0 calls.
    unsigned Calls(const char* name)
    {
        std::string report = engine.Report();
        std::string key = std::string("calls.") + name + "=";
        size_t at = report.find(key);
        return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(report.substr(at + key.size())));
    }
    // Plants a status for the given number of following calls. The planting call itself returns 0,
    // so tests assert that before making the call meant to fail.
    int Inject(uint32_t status, uint32_t mode, uint32_t calls)
    {
        uint32_t in[3] = {status, mode, calls};
        return DpuDevCtl(L(), DpuTestDevice, DpuTestFail, sizeof in, in, 0, nullptr, nullptr);
    }

    QVStatusBar bar{nullptr};
    // Declared before server and link, so it is destroyed after both; they hold pointers that lead
    // to it.
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    std::unique_ptr<DpuLink> link;
};

} // namespace

TEST(DpuStubs, EveryStubRefusesANullLinkWith19)
{
    // The outputs start with values other than 0, so that clearing them can be seen. The buffer
    // starts as abc to show the opposite, that it is left alone.
    uint32_t group = 7, ids[1] = {1}, returned = 0;
    int16_t value = 5;
    RWCString text("x");
    int flag = 3;
    bool on = true;
    uint8_t flags[3];
    char buffer[8] = "abc";
    uint32_t length = sizeof buffer;
    QVdpuInfo info(0);
    // The lambdas capture by reference, so the checks after the loop see what the stubs left in
    // group, value, text and flag. The name beside each tells which stub failed.
    const std::vector<std::pair<const char*, std::function<int()>>> stubs = {
        {"SetValue", [&] { return DpuSetValue(nullptr, 1, 2, &Collect, nullptr); }},
        {"SetString", [&] { return DpuSetString(nullptr, 1, "2", &Collect, nullptr); }},
        {"GetValue", [&] { return DpuGetValue(nullptr, 1, value, text); }},
        {"CreateChangeGroup", [&] { return DpuCreateChangeGroup(nullptr, group, 1); }},
        {"ReadChangeGroup", [&] { return DpuReadChangeGroup(nullptr, 3, &Collect, nullptr, nullptr); }},
        {"InvalidateChangeGroup", [&] { return DpuInvalidateChangeGroup(nullptr, 3); }},
        {"AddToChangeGroup", [&] { return DpuAddToChangeGroup(nullptr, 3, ids, 1); }},
        {"RemoveFromChangeGroup", [&] { return DpuRemoveFromChangeGroup(nullptr, 3, ids, 1); }},
        {"DestroyChangeGroup", [&] { return DpuDestroyChangeGroup(nullptr, 3); }},
        {"DevCtl", [&] { return DpuDevCtl(nullptr, 4, 2, 0, nullptr, 0, nullptr, &returned); }},
        {"LoadPreset", [&] { return DpuLoadPreset(nullptr, 1, true); }},
        {"PresetCommand1", [&] { return DpuPresetCommand1(nullptr, 1, false); }},
        {"PresetCommand4", [&] { return DpuPresetCommand4(nullptr); }},
        {"Decompile", [&] { return DpuDecompile(nullptr, 0); }},
        {"CreateAlgorithm", [&] { return DpuCreateAlgorithm(nullptr, 0, 1, "GAIN", nullptr, 0); }},
        {"Compile", [&] { return DpuCompile(nullptr, 0, "a.qvw"); }},
        {"Start", [&] { return DpuStart(nullptr, 0); }},
        {"GetInfo", [&] { return DpuGetInfo(nullptr, 2, &info); }},
        {"GetStatus", [&] { return DpuGetStatus(nullptr, flags); }},
        {"RunTest", [&] { return DpuRunTest(nullptr, 1, 0); }},
        {"RunTest1", [&] { return DpuRunTest1(nullptr); }},
        {"RunTest2", [&] { return DpuRunTest2(nullptr); }},
        {"RunTest4", [&] { return DpuRunTest4(nullptr, 1); }},
        {"RunTest8", [&] { return DpuRunTest8(nullptr); }},
        {"PutChar", [&] { return DpuPutChar(nullptr, 'a'); }},
        {"ReadText", [&] { return DpuReadText(nullptr, buffer, &length); }},
        {"PutString", [&] { return DpuPutString(nullptr, nullptr); }},
        {"GetLockedFlag", [&] { return DpuGetLockedFlag(nullptr, flag); }},
        {"GetCompiledFlag", [&] { return DpuGetCompiledFlag(nullptr, flag); }},
        {"IsMuted", [&] { return DpuIsMuted(nullptr, on); }},
        {"GetStatusBit4", [&] { return DpuGetStatusBit4(nullptr, on); }},
        {"LockEngine", [&] { return DpuLockEngine(nullptr, flag); }},
        {"UnlockEngine", [&] { return DpuUnlockEngine(nullptr, flag); }},
        {"UnlockEngineQuiet", [&] { return DpuUnlockEngineQuiet(nullptr); }},
    };
    for (const auto& s : stubs) EXPECT_EQ(19, s.second()) << s.first;
    EXPECT_EQ(0u, group) << "cleared before the link test";
    EXPECT_EQ(0, value);
    EXPECT_TRUE(text.isNull());
    EXPECT_EQ(std::string("abc"), buffer) << "a null link touches no buffer";
    EXPECT_EQ(0, flag) << "the lock flags are written whatever the status";
    // Set again because the lock stubs have already cleared it; otherwise the next check would
    // pass without the call doing anything.
    flag = 1;
    EXPECT_EQ(19, DpuHasHardwareFailure(nullptr, flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(19, DpuIsFileCompiled(nullptr, flag, "a.qvw"));
    EXPECT_FALSE(DpuIsCompiled(nullptr));
    EXPECT_FALSE(DpuIsEngineLocked(nullptr));
    // Early returns come before the link test.
    EXPECT_EQ(0, DpuReadChangeGroup(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, DpuAddToChangeGroup(nullptr, 3, nullptr, 1));
    EXPECT_EQ(0, DpuRemoveFromChangeGroup(nullptr, 3, ids, 0));
    EXPECT_EQ(0, DpuDestroyChangeGroup(nullptr, 0));
    // A null string is a mistake of the caller and not a state of the link, so it trips an
    // assertion, which the test environment turns into an exception.
    EXPECT_THROW(DpuSetString(nullptr, 1, nullptr, nullptr, nullptr), testenv::AssertionFailure);
}

TEST(DpuStubs, PollBufferSizeIsKeptWithinItsLimits)
{
    // 8 is raised to 16, 100000 is cut to 16384, 4096 lies between and stays, and without a
    // setting the size is 2048.
    const struct { const char* value; int size; } cases[] = {{"8", 16}, {"100000", 16384}, {nullptr, 2048}, {"4096", 4096}};
    for (const auto& c : cases) {
        WriteSettingString("PollBufferSize", c.value);
        DpuStubInit();
        EXPECT_EQ(c.size, GetPollBufferSize(nullptr)) << (c.value ? c.value : "absent");
        // Changing the setting after DpuStubInit must have no effect, so the size is still the one
        // from the table.
        WriteSettingString("PollBufferSize", "512");
        EXPECT_EQ(c.size, GetPollBufferSize(nullptr)) << "read once per run";
    }
    // Back to the default of 2048, on which the group walk test below bases its byte counts.
    WriteSettingString("PollBufferSize", nullptr);
    DpuStubInit();
}

TEST(DpuStubs, HourglassBelongsToTheOutermostCallAfterTheDelay)
{
    testenv::UseFakeTicks(true);
    testenv::SetTicks(1000);
    // LoadCursorA returns the same shared handle each time for a system cursor, so comparing
    // handles is enough to tell which one is shown.
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    {
        DpuCall outer;
        testenv::AdvanceTicks(300);
        // The hook is what puts up the hourglass; time passing is not enough, so it is called
        // after each step of the clock.
        DpuIdleHook();
        EXPECT_FALSE(DpuCall::WaitCursorShown()) << "300 ms: not yet";
        {
            DpuCall inner;
            // The clock is at 1500: the inner call is 200 ms old, the outer one 500. The hourglass
            // appears because the delay counts from the outer call.
            testenv::AdvanceTicks(200);
            DpuIdleHook();
            EXPECT_TRUE(DpuCall::WaitCursorShown()) << "500 ms since the outermost call began";
            EXPECT_EQ(::LoadCursorA(nullptr, IDC_WAIT), ::GetCursor());
        }
        EXPECT_EQ(1, DpuCall::Depth());
        EXPECT_TRUE(DpuCall::WaitCursorShown()) << "the inner call's end keeps it";
    }
    EXPECT_EQ(0, DpuCall::Depth());
    EXPECT_FALSE(DpuCall::WaitCursorShown());
    // The end of the outermost call puts back the cursor that was there before it.
    EXPECT_EQ(arrow, ::GetCursor());
    DpuIdleHook();
    EXPECT_FALSE(DpuCall::WaitCursorShown()) << "outside a call nothing shows";
    testenv::UseFakeTicks(false);
}

TEST_F(InProcess, ValuesComeBackThroughTheEcho)
{
    std::vector<Value> echo;
    EXPECT_EQ(0, DpuSetValue(L(), 0x1201, 300, &Collect, &echo));
    EXPECT_EQ(0, DpuSetString(L(), 0x1202, "77", &Collect, &echo));
    EXPECT_EQ(0, DpuSetValue(L(), 0x1203, -5, &Collect, &echo)) << "a negative answer is no error";
    // Three calls succeeded but two values were echoed: the one for 0x1203 reached no callback.
    EXPECT_EQ((std::vector<Value>{{0x1201, 300, "300"}, {0x1202, 77, "77"}}), echo) << "and no echo";
    int16_t v = 0;
    RWCString text;
    EXPECT_EQ(0, DpuGetValue(L(), 0x1202, v, text));
    EXPECT_EQ(77, v);
    EXPECT_EQ(RWCString("77"), text);
    // 145 comes from a working engine, so the text is cleared but the link stays alive and no beep
    // sounds.
    EXPECT_EQ(145, DpuGetValue(L(), 0x9901, v, text)) << "an unknown id is the engine's error";
    EXPECT_TRUE(text.isNull());
    EXPECT_FALSE(L()->IsDead());
    EXPECT_EQ(0, g_beeps);

    WriteSettingBool("SetValueIgnoreAB", true);
    // The flag is taken from the settings by DpuStubInit, so each change needs another call before
    // it counts. The second pair also puts the default back for later tests.
    DpuStubInit();
    EXPECT_EQ(1, GetIgnoreABFlag());
    WriteSettingString("SetValueIgnoreAB", nullptr);
    DpuStubInit();
    EXPECT_EQ(0, GetIgnoreABFlag());
}

TEST_F(InProcess, ChangeGroupsReadWhatChangedAndSayWhenToReadAgain)
{
    uint32_t group = 99;
    ASSERT_EQ(0, DpuCreateChangeGroup(L(), group, 1));
    ASSERT_NE(0u, group);
    // 0x7777 belongs to no algorithm. Adding it is forgiven, but removing it further down reports
    // the 145.
    const uint32_t ids[] = {0x1201, 0x1202, 0x7777};
    EXPECT_EQ(0, DpuAddToChangeGroup(L(), group, ids, 3)) << "145 for the unknown id counts as success";
    EXPECT_EQ(0, DpuSetValue(L(), 0x1201, 5, nullptr, nullptr));
    EXPECT_EQ(0, DpuSetValue(L(), 0x1202, 6, nullptr, nullptr));
    std::vector<Value> got;
    int more = -1;
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, &Collect, &got, &more));
    EXPECT_EQ((std::vector<Value>{{0x1201, 5, "5"}, {0x1202, 6, "6"}}), got);
    EXPECT_EQ(0, more);
    // Marks the group's values as unread again, so the next read has something to fetch although
    // nothing was set in between.
    EXPECT_EQ(0, DpuInvalidateChangeGroup(L(), group));
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, nullptr, nullptr, &more)) << "drained without a callback";
    EXPECT_EQ(1, more) << "no buffer: read again";
    const uint32_t gone[] = {0x7777};
    EXPECT_EQ(145, DpuRemoveFromChangeGroup(L(), group, gone, 1));
    EXPECT_EQ(0, DpuDestroyChangeGroup(L(), group));
    // The group is gone, so a second destroy gets the engine's 129. That is not one of the
    // statuses that kill a link, as the check below confirms.
    EXPECT_EQ(129, DpuDestroyChangeGroup(L(), group));
    EXPECT_FALSE(L()->IsDead());
}

TEST_F(InProcess, TheGroupWalkKeepsToTheBytesFilled)
{
    uint32_t group = 0;
    ASSERT_EQ(0, DpuCreateChangeGroup(L(), group, 1));
    // Switched on after the group was created, so the stub works with a real group number while
    // the bytes of each read come from the test.
    engine.scripted = true;
    // 2040 of 2048 bytes: fewer than 19 left, so more may wait.
    std::string full;
    // Each record is 17 bytes, so 120 of them make 2040.
    for (int i = 0; i < 120; ++i) full += Record(0x1200 + i, static_cast<int16_t>(i), "abcdefghij");
    ASSERT_EQ(2040u, full.size());
    engine.groupBytes = full;
    engine.claimedRecords = 120;
    engine.claimedBytes = 2040;
    std::vector<Value> got;
    int more = 0;
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, &Collect, &got, &more));
    EXPECT_EQ(120u, got.size());
    // 2048 - 2040 leaves 8 bytes, in which a further record might not have fitted, so the caller
    // is told to read again.
    EXPECT_EQ(1, more);
    // 2029 bytes leave exactly 19.
    std::string most;
    // 106 records of 19 bytes are 2014, and the last one of 15 makes 2029.
    for (int i = 0; i < 106; ++i) most += Record(0x1300 + i, 1, "abcdefghijkl");
    most += Record(0x1400, 2, "abcdefgh");
    ASSERT_EQ(2029u, most.size());
    engine.groupBytes = most;
    engine.claimedRecords = 107;
    engine.claimedBytes = 2029;
    got.clear();
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, &Collect, &got, &more));
    EXPECT_EQ(107u, got.size());
    EXPECT_EQ((Value{0x1400, 2, "abcdefgh"}), got.back());
    // 2048 - 2029 leaves exactly 19, which still counts as enough room. Together with the case
    // above this fixes the limit on its lower side.
    EXPECT_EQ(0, more);
    // A count far beyond the records, bytes beyond the buffer, and a last
    // text with no terminator: only whole records within the filled bytes.
    engine.groupBytes = Record(0x1201, 9, "ok") + std::string(2048, 'z');
    engine.claimedRecords = 1000;
    engine.claimedBytes = 0xFFFFFFFF;
    got.clear();
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, &Collect, &got, &more));
    EXPECT_EQ((std::vector<Value>{{0x1201, 9, "ok"}}), got);
    // Seven bytes are the six of id and value and the letter o, so no closing zero lies within the
    // bytes filled.
    engine.groupBytes = Record(0x1201, 9, "ok").substr(0, 7);
    engine.claimedRecords = 2;
    engine.claimedBytes = 7;
    got.clear();
    EXPECT_EQ(0, DpuReadChangeGroup(L(), group, &Collect, &got, &more));
    EXPECT_TRUE(got.empty()) << "a record cut inside its text is not handed out";
}

TEST_F(InProcess, TerminalTextIsAlwaysTerminatedWithinTheBuffer)
{
    EXPECT_EQ(0, DpuPutString(L(), "hello\n"));
    // On a living link a null string is accepted as nothing to print, unlike in DpuSetString,
    // where it trips an assertion.
    EXPECT_EQ(0, DpuPutString(L(), nullptr));
    char buffer[80];
    uint32_t length = sizeof buffer;
    EXPECT_EQ(0, DpuReadText(L(), buffer, &length));
    EXPECT_EQ(79u, engine.askedCapacity) << "room is kept for the terminator";
    engine.flood = true;
    length = sizeof buffer;
    // Filled with another letter first, so the zero found at index 79 can only have been written
    // by the call.
    std::memset(buffer, 'q', sizeof buffer);
    EXPECT_EQ(0, DpuReadText(L(), buffer, &length));
    // The engine claimed 65535 bytes, but the length must not exceed the 79 that were offered.
    EXPECT_EQ(79u, length);
    EXPECT_EQ(0, buffer[79]);
    EXPECT_EQ(std::string(79, 'y'), buffer);
    char one[1] = {'q'};
    // One byte of room is used up by the terminator: the call succeeds with length 0 and an empty
    // text.
    length = 1;
    EXPECT_EQ(0, DpuReadText(L(), one, &length));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(0, one[0]);
    length = 0;
    EXPECT_EQ(4, DpuReadText(L(), buffer, &length)) << "no room even for the terminator";
    EXPECT_EQ(0, DpuPutChar(L(), 'k'));
}

TEST_F(InProcess, StatusesThatMeanTheServerIsGoneMarkTheLinkDead)
{
    // An error of the engine leaves the link alone.
    ASSERT_EQ(0, Inject(36, DpuFailReply, 1));
    EXPECT_EQ(36, DpuStart(L(), 0));
    EXPECT_FALSE(L()->IsDead());
    // The same injection with 16 in place of 36: the status alone decides whether the link dies.
    ASSERT_EQ(0, Inject(16, DpuFailReply, 1));
    int16_t v;
    RWCString text;
    EXPECT_EQ(16, DpuGetValue(L(), 0x1201, v, text));
    EXPECT_TRUE(L()->IsDead());
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("loc1 Dead", QVStatusBar::Instance->GetField(9).text.str());
    EXPECT_EQ(7, QVStatusBar::Instance->GetField(9).image);
    unsigned before = Calls("prm_getvalue");
    EXPECT_EQ(19, DpuGetValue(L(), 0x1201, v, text));
    EXPECT_EQ(19, DpuSetValue(L(), 0x1201, 1, nullptr, nullptr));
    // The count is unchanged because a dead link answers 19 by itself, before the request reaches
    // the engine.
    EXPECT_EQ(before, Calls("prm_getvalue")) << "a dead link calls nothing";
    EXPECT_EQ(1, g_beeps) << "one beep for the death";
    EXPECT_EQ(19, L()->CurrentClient()->StandingStatus());
}

TEST_F(InProcess, FlagsOfTheEngineState)
{
    // The flags below describe a running configuration, so one is compiled and started first.
    ASSERT_EQ(0, DpuCompile(L(), 0, "C:\\Views\\Plan.qvw"));
    ASSERT_EQ(0, DpuStart(L(), 0));
    int flag = -1;
    EXPECT_EQ(0, DpuGetCompiledFlag(L(), flag));
    EXPECT_EQ(1, flag);
    EXPECT_TRUE(DpuIsCompiled(L()));
    // Folder, drive and case all differ from the compiled path; Plan.qvw and PLAN.QVW still count
    // as the same view.
    EXPECT_EQ(0, DpuIsFileCompiled(L(), flag, "d:\\other\\PLAN.QVW"));
    EXPECT_EQ(1, flag) << "compared by name part, case ignored";
    EXPECT_EQ(0, DpuIsFileCompiled(L(), flag, "Plan2.qvw"));
    EXPECT_EQ(0, flag);
    EXPECT_FALSE(DpuIsEngineLocked(L()));
    EXPECT_EQ(0, DpuLockEngine(L(), flag));
    EXPECT_EQ(1, flag);
    EXPECT_TRUE(DpuIsEngineLocked(L()));
    EXPECT_EQ(0, DpuUnlockEngine(L(), flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(0, DpuUnlockEngineQuiet(L()));
    // Both start as true, so a false afterwards must have been written by the calls.
    bool muted = true, bit4 = true;
    EXPECT_EQ(0, DpuIsMuted(L(), muted));
    EXPECT_FALSE(muted);
    EXPECT_EQ(0, DpuSetValue(L(), DpuEngine::AllMuteId, 1, nullptr, nullptr));
    EXPECT_EQ(0, DpuIsMuted(L(), muted));
    EXPECT_TRUE(muted);
    EXPECT_EQ(0, DpuGetStatusBit4(L(), bit4));
    EXPECT_FALSE(bit4);
    uint32_t on = 1;
    ASSERT_EQ(0, DpuDevCtl(L(), DpuTestDevice, DpuTestHardware, 4, &on, 0, nullptr, nullptr));
    EXPECT_EQ(0, DpuHasHardwareFailure(L(), flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(36, DpuRunTest1(L())) << "no test mode while a configuration runs";
    // Starts as 5, so the 0 below shows that the flag is written even though the call fails.
    flag = 5;
    ASSERT_EQ(0, Inject(36, DpuFailReply, 1));
    EXPECT_EQ(36, DpuLockEngine(L(), flag));
    EXPECT_EQ(0, flag) << "a failed call reads as clear flags";
}

// ---------------------------------------------------------------------------
// The server process over shared memory.

namespace {
// Runs the stubs against a real server process. Real ticks are used here, so nothing moves the
// poll clock by hand; a test that loses its link calls Retry itself.
class ServerStubs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("S");
        // Written before the server starts, because the other process takes its settings from the
        // ini.
        IniWriteString("QVDPU", "TestControl", "True");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
        DpuStubInit();
        // The test starts the server; the link only finds it.
        IniWriteString("tolmir", "qvdpu_open", "False");
        // Started and waited for before the links are made, so their first open succeeds and no
        // retry is needed.
        StartDpuServer("loc1");
        ASSERT_TRUE(serverproc::WaitForServer(0));
        CreateDpuLinks("/loc1");
        DpuLink* b;
        GetDpuLinks(a, b);
        ASSERT_TRUE(a && !a->IsDead());
    }
    void TearDown() override
    {
        // The links close while the server still runs; stopping it first would leave them holding
        // a connection to nobody.
        DeleteDpuLinks();
        serverproc::StopServer(0);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("tolmir", "qvdpu_open", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    QVStatusBar bar{nullptr};
    // Borrowed from the program's links, not owned: DeleteDpuLinks in TearDown ends its life.
    DpuLink* a = nullptr;
};
} // namespace

TEST_F(ServerStubs, EveryStubAgainstTheServer)
{
    testenv::TempDir dir;
    // A folder of its own, because saving a preset writes a file next to the view.
    std::string view = dir.file("plan.qvw");
    EXPECT_EQ(0, DpuDecompile(a, 0));
    uint32_t rate = 44100, returned = 9;
    EXPECT_EQ(0, DpuDevCtl(a, 4, 2, 4, &rate, 0, nullptr, &returned));
    EXPECT_EQ(0u, returned);
    QVdpuAlgInput in[1] = {{0x1200, 0, 0x4000}};
    EXPECT_EQ(0, DpuCreateAlgorithm(a, 0, 0x1200, "GAIN 1", nullptr, 0));
    EXPECT_EQ(0, DpuCreateAlgorithm(a, 0, 0x1300, "MIX", in, 1));
    // A refused algorithm leaves the two made before it in place, so the compile below still
    // succeeds.
    EXPECT_EQ(257, DpuCreateAlgorithm(a, 0, 0x1400, "not_an_algorithm", nullptr, 0));
    EXPECT_EQ(0, DpuCompile(a, 0, view.c_str()));
    QVdpuInfo progress(256);
    // Ends either when the status reports an error or when the work is done. Starting comes after
    // this wait, since compiling may still be going on when DpuCompile returns.
    EXPECT_TRUE(testenv::PumpUntil([&] { return DpuGetInfo(a, 1, &progress) != 0 || !progress.Working(); }, 10000));
    EXPECT_EQ(0, DpuStart(a, 0));
    EXPECT_TRUE(DpuIsCompiled(a));
    int flag = 0;
    EXPECT_EQ(0, DpuIsFileCompiled(a, flag, view.c_str()));
    EXPECT_EQ(1, flag);

    uint32_t group = 0;
    ASSERT_EQ(0, DpuCreateChangeGroup(a, group, 1));
    // 0x1200 is the id its algorithm was created with, and adding it brings 0x1201 into the group,
    // as the read below shows. 0x5555 belongs to nothing and is forgiven.
    const uint32_t ids[] = {0x1200, 0x1305, 0x5555};
    EXPECT_EQ(0, DpuAddToChangeGroup(a, group, ids, 3));
    std::vector<Value> echo, got;
    EXPECT_EQ(0, DpuSetValue(a, 0x1201, 300, &Collect, &echo));
    EXPECT_EQ(0, DpuSetString(a, 0x1305, "77", &Collect, &echo));
    EXPECT_EQ((std::vector<Value>{{0x1201, 300, "300"}, {0x1305, 77, "77"}}), echo);
    int16_t v = 0;
    RWCString text;
    EXPECT_EQ(0, DpuGetValue(a, 0x1201, v, text));
    EXPECT_EQ(300, v);
    int more = -1;
    EXPECT_EQ(0, DpuReadChangeGroup(a, group, &Collect, &got, &more));
    // A value set twice over two routes still reads alike: the number 300 and the string 77 both
    // arrive as a number with its text.
    EXPECT_EQ((std::vector<Value>{{0x1201, 300, "300"}, {0x1305, 77, "77"}}), got);
    EXPECT_EQ(0, more);
    EXPECT_EQ(0, DpuInvalidateChangeGroup(a, group));
    const uint32_t unknown[] = {0x5555};
    EXPECT_EQ(145, DpuRemoveFromChangeGroup(a, group, unknown, 1));
    EXPECT_EQ(0, DpuDestroyChangeGroup(a, group));

    EXPECT_EQ(0, DpuPresetCommand1(a, 0, true)) << "saves preset 0";
    EXPECT_TRUE(testenv::Exists(dir.file("plan.00p")));
    EXPECT_EQ(0, DpuLoadPreset(a, 0, true));
    // Preset 3 was never saved, so loading it gives 513, an error that leaves the link alive.
    EXPECT_EQ(513, DpuLoadPreset(a, 3, false));
    EXPECT_EQ(0, DpuPresetCommand4(a));
    uint8_t flags[3] = {0, 0, 0};
    EXPECT_EQ(0, DpuGetStatus(a, flags));
    EXPECT_TRUE(flags[0] & 4);
    EXPECT_EQ(0, DpuGetLockedFlag(a, flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(0, DpuLockEngine(a, flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, DpuUnlockEngine(a, flag));
    EXPECT_EQ(0, flag);
    bool muted = true, bit4 = true;
    EXPECT_EQ(0, DpuIsMuted(a, muted));
    EXPECT_FALSE(muted);
    EXPECT_EQ(0, DpuGetStatusBit4(a, bit4));
    EXPECT_EQ(0, DpuHasHardwareFailure(a, flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(36, DpuRunTest1(a)) << "no test mode while a configuration runs";
    EXPECT_EQ(36, DpuRunTest4(a, 3));
    EXPECT_EQ(563, DpuRunTest(a, 16, 0));
    EXPECT_EQ(0, DpuPutString(a, "hello\n"));
    EXPECT_EQ(0, DpuPutChar(a, 'k'));
    char buf[4096];
    uint32_t length = sizeof buf;
    EXPECT_EQ(0, DpuReadText(a, buf, &length));
    // The length counts the text without its terminator.
    EXPECT_EQ(std::strlen(buf), length);
    EXPECT_NE(std::string::npos, std::string(buf).find("hello\nk")) << buf;
    // Ends the running configuration; the same test calls that were refused with 36 above now
    // succeed.
    EXPECT_EQ(0, DpuDecompile(a, 0));
    EXPECT_EQ(0, DpuRunTest1(a));
    EXPECT_EQ(0, DpuRunTest4(a, 3));
    EXPECT_EQ(0, DpuRunTest8(a));
    EXPECT_EQ(0, DpuRunTest2(a));
    // 145, 257, 513, 36 and 563 all came back along the way. They are errors of the engine, not of
    // the connection, so there was no beep either.
    EXPECT_FALSE(a->IsDead());
    EXPECT_EQ(0, g_beeps);
}

TEST_F(ServerStubs, ATransportFailureOfTheServerMarksTheLinkDead)
{
    // Fails the transport and not the reply, so the status 34 comes from the call itself breaking
    // down, the other way a link can die.
    uint32_t in[3] = {34, DpuFailTransport, 1};
    ASSERT_EQ(0, DpuDevCtl(a, DpuTestDevice, DpuTestFail, sizeof in, in, 0, nullptr, nullptr));
    EXPECT_EQ(34, DpuPutString(a, "lost"));
    EXPECT_TRUE(a->IsDead());
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("loc1 Dead", QVStatusBar::Instance->GetField(9).text.str());
    // Called directly instead of waiting for the timer. The injection covered one call, so the
    // retry gets through and clears the field.
    EXPECT_TRUE(a->Retry(false)) << "the server itself is fine";
    EXPECT_EQ("", QVStatusBar::Instance->GetField(9).text.str());
    EXPECT_EQ(0, DpuPutString(a, "back"));
}
