// The emulated engine in-process: what it remembers and how it answers.
#include "engine/dpuengine.h"
#include "support/testenv.h"
#include "qv/qvini.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One change record, unpacked. In the buffer it is a 4-byte id, a 2-byte signed value and a
// zero-terminated text, with no padding between them.
struct Record {
    uint32_t id;
    int value;
    std::string text;
};

// The records of one pcg_read, walked as the program walks them.
std::vector<Record> Read(DpuEngine& e, uint32_t group, uint32_t capacity, int* status = nullptr)
{
    // The capacity is both the size of the buffer and the limit given to pcg_read, so a small
    // number makes the engine hand out the changes in pieces.
    std::vector<char> buf(capacity);
    uint32_t size = capacity;
    int local = 0;
    // pcg_read takes the capacity in size and puts the number of bytes it filled there; the result
    // is the number of records. Callers that do not care about the status leave it out, and it
    // goes to a local.
    uint32_t n = e.pcg_read(group, 1, buf.data(), &size, status ? status : &local);
    std::vector<Record> out;
    uint32_t at = 0;
    // Seven bytes is the shortest possible record: id, value and the terminator of an empty text.
    // The check keeps the walk inside the filled part if the count and the size disagree.
    for (uint32_t i = 0; i < n && at + 7 <= size; ++i) {
        Record r;
        // The fields are copied out because a record starts wherever the last text ended, so its
        // id and value may not be aligned.
        std::memcpy(&r.id, &buf[at], 4);
        // Going through a signed 16-bit variable keeps the sign when the value is widened to int.
        int16_t v;
        std::memcpy(&v, &buf[at + 4], 2);
        r.value = v;
        r.text = &buf[at + 6];
        // A text of "100" gives 7 + 3 = 10 bytes, a text of "9" gives 8.
        at += 7 + static_cast<uint32_t>(r.text.size());
        out.push_back(r);
    }
    // The records must fill the reported size exactly. A read that fails gives no records and
    // leaves at on 0, so the engine must report a size of 0 there too.
    EXPECT_EQ(at, size);
    return out;
}

// Creates algorithms 0x1200 and 0x40400500, compiles under the name and starts.
void Compile(DpuEngine& e, const char* name = "C:\\views\\plan.qvw")
{
    // One status serves all the calls and is looked at once at the end. The ASSERT there leaves
    // only this helper; the calling test goes on.
    int st = 0;
    e.cc_decompile(0, &st);
    QVdpuAlgInput in[2] = {{0, 0, 0}, {0x1200, 1, 0x8000}};
    e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st);
    e.cc_createAlg(0, 0x40400500, "MIX 2", in, 2, &st);
    e.cc_compile(0, name, &st);
    // Started without waiting for the compile, and expected to be accepted. A test that needs the
    // busy flag clear must call Wait itself.
    e.cc_start(0, &st);
    ASSERT_EQ(0, st);
}

// Waits as the compile does: progress queries until the engine is done.
uint32_t Wait(DpuEngine& e, int* queries = nullptr)
{
    // Returns word1 of the last progress record, which is 0 for a good compile or an error number
    // such as 284. The number of queries it took goes to the optional pointer.
    int n = 0;
    for (;;) {
        QVdpuInfo info(256);
        int st = 0;
        e.info_get(1, &info, &st);
        EXPECT_EQ(0, st);
        ++n;
        // Both signs must be clear: the record's own working state and the busy flag.
        if (!info.Working() && !info.Flag(DpuFlagBusy)) {
            if (queries) *queries = n;
            return info.word1;
        }
        // Gives up after 101 queries, so an engine that never finishes fails the test instead of
        // hanging it. The query count is not stored on this way out.
        if (n > 100) return 0xFFFFFFFF;
    }
}

} // namespace

TEST(Engine, UnknownParametersAnswer145)
{
    DpuEngine e;
    // Value texts need 13 bytes: up to 12 characters and the terminator.
    char text[13] = "x";
    int st = 0;
    // An unknown id is told twice, by a result of -1 and by the status. A result of -1 alone would
    // not do, since it can also be a real value.
    EXPECT_EQ(-1, e.prm_getvalue(0x1205, text, &st));
    EXPECT_EQ(145, st);
    st = 0;
    EXPECT_EQ(-1, e.prm_setvalue(0x1205, 3, text, &st, 0, nullptr));
    EXPECT_EQ(145, st);
    // The special parameters are always there; the selector starts on link A.
    st = 0;
    EXPECT_EQ(0, e.prm_getvalue(DpuEngine::AllMuteId, text, &st));
    EXPECT_EQ(1, e.prm_getvalue(DpuEngine::SelectorId, text, &st));
    EXPECT_STREQ("1", text);
    EXPECT_EQ(0, st);
}

TEST(Engine, ParametersOfCreatedAlgorithmsKeepValueAndText)
{
    DpuEngine e;
    Compile(e);
    char text[13];
    int st = 0;
    // Nobody declared 0x1205 or 0x40400507. They are accepted because algorithms 0x1200 and
    // 0x40400500 exist: the same ids with the low byte cleared.
    EXPECT_EQ(100, e.prm_setvalue(0x1205, 100, text, &st, 0, nullptr));
    EXPECT_STREQ("100", text);
    // The text is written back into the caller's array, so it has to be writable and cannot be a
    // literal.
    char s[32] = "-12";
    EXPECT_EQ(-12, e.prm_setstring(0x40400507, s, &st, 0, nullptr));
    EXPECT_STREQ("-12", s);
    // These 16 characters come back cut to the first 12, ending with the blank after "long".
    std::strcpy(s, "a very long text");
    EXPECT_EQ(-12, e.prm_setstring(0x40400507, s, &st, 0, nullptr)) << "a text that is no number keeps the value";
    EXPECT_STREQ("a very long ", s);
    // The first parameter still has its 100 after the calls for the other algorithm.
    EXPECT_EQ(100, e.prm_getvalue(0x1205, text, &st));
    EXPECT_EQ(0, st);
    // A decompile forgets them.
    e.cc_decompile(0, &st);
    e.prm_getvalue(0x1205, text, &st);
    EXPECT_EQ(145, st);
}

TEST(Engine, ChangeGroupIdComesInResultAndField)
{
    DpuEngine e;
    // Starts on 1 so that the check below shows the field being overwritten; the second group
    // starts on 0.
    uint32_t group = 1;
    int st = 0;
    uint32_t id = e.pcg_create(0, &group, &st);
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, group);
    uint32_t second = 0;
    // Only the result is used here: it must differ from the first id while that group still
    // exists.
    EXPECT_NE(id, e.pcg_create(0, &second, &st));
    EXPECT_EQ(2u, e.GroupCount());
    EXPECT_EQ(0, st);
}

TEST(Engine, DestroyingAllGroupsSucceedsWithNoneAndTakesEveryCallersGroups)
{
    DpuEngine e;
    int st = 0;
    // With no groups at all this still answers 0, while destroying a single id that does not exist
    // answers 129.
    EXPECT_EQ(0, e.pcg_destroy(0xFFFFFFFF, &st));
    e.SetCaller(11);
    uint32_t a = 0, b = 0;
    e.pcg_create(0, &a, &st);
    e.SetCaller(12);
    e.pcg_create(0, &b, &st);
    // Back to the first caller, so the request to destroy all comes from one that does not own
    // group b.
    e.SetCaller(11);
    EXPECT_EQ(0, e.pcg_destroy(0xFFFFFFFF, &st));
    EXPECT_EQ(0u, e.GroupCount());
    EXPECT_EQ(129, e.pcg_destroy(a, &st));
    st = 0;
    // Asked as the owner of b, so that a 129 means the group is gone and not merely that another
    // caller asked for it.
    e.SetCaller(12);
    EXPECT_EQ(129, e.pcg_destroy(b, &st)) << "the other caller's group went too";
}

TEST(Engine, GroupsReportChangesOfTheirIdsAndAlgorithms)
{
    DpuEngine e;
    Compile(e);
    int st = 0;
    uint32_t g = 0;
    e.pcg_create(0, &g, &st);
    // A whole algorithm, one control of a set member, and an id the engine does not know.
    uint32_t ids[3] = {0x1200, 0x40400507, 0x9900}, n = 3;
    // The count goes in as the number of ids and comes back as the number taken. The unknown id
    // gives 145 but does not undo the other two.
    EXPECT_EQ(145, e.pcg_addparms(g, ids, &n, &st));
    EXPECT_EQ(2u, n);
    st = 0;
    char text[13];
    e.prm_setvalue(0x1201, 5, text, &st, 0, nullptr);
    e.prm_setvalue(0x1202, 6, text, &st, 0, nullptr);
    e.prm_setvalue(0x40400507, 7, text, &st, 0, nullptr);
    e.prm_setvalue(0x40400508, 8, text, &st, 0, nullptr); // not watched
    e.prm_setvalue(0x1201, 9, text, &st, 0, nullptr);     // a second change, still one record
    // Three records for five settings: 0x40400508 was not watched, and the two changes of 0x1201
    // merge into one record with the later value 9. In the expected order, the order of first
    // change and the order of ids agree.
    std::vector<Record> r = Read(e, g, 2048);
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(0x1201u, r[0].id);
    EXPECT_EQ(9, r[0].value);
    EXPECT_EQ("9", r[0].text);
    EXPECT_EQ(0x1202u, r[1].id);
    EXPECT_EQ(0x40400507u, r[2].id);
    EXPECT_TRUE(Read(e, g, 2048).empty()) << "read changes are gone";

    // Removing the algorithm drops what it stood for.
    e.prm_setvalue(0x1201, 1, text, &st, 0, nullptr);
    // The change of 0x1201 just made has not been read yet, so the empty read below shows that
    // removal also takes back changes that were waiting.
    uint32_t rm[1] = {0x1200};
    n = 1;
    EXPECT_EQ(0, e.pcg_removeparms(g, rm, &n, &st));
    EXPECT_EQ(1u, n);
    EXPECT_TRUE(Read(e, g, 2048).empty());
}

TEST(Engine, ReadNeverSplitsARecordAndLeavesTheRestForTheNext)
{
    DpuEngine e;
    Compile(e);
    int st = 0;
    uint32_t g = 0;
    e.pcg_create(0, &g, &st);
    uint32_t ids[1] = {0x1200}, n = 1;
    e.pcg_addparms(g, ids, &n, &st);
    char text[13];
    for (int c = 1; c <= 3; ++c) e.prm_setvalue(0x1200 + c, 100, text, &st, 0, nullptr); // 10 bytes each
    // A record here is 4 + 2 + 4 = 10 bytes, the text "100" with its terminator being 4. In 19
    // bytes the second would end one byte too late, so one is delivered and two wait for the next
    // read.
    EXPECT_EQ(1u, Read(e, g, 19).size());
    EXPECT_EQ(2u, Read(e, g, 20).size());
    EXPECT_TRUE(Read(e, g, 20).empty());
    // Invalidation brings every value again; a read without a buffer only drains.
    EXPECT_EQ(3u, e.pcg_invalidate(g, &st));
    uint32_t zero = 0;
    // No buffer and a size of 0: the answer is 0 records, yet the three that were waiting are
    // dropped, as the next read shows.
    EXPECT_EQ(0u, e.pcg_read(g, 1, nullptr, &zero, &st));
    EXPECT_TRUE(Read(e, g, 2048).empty());
    // Draining threw away only the notices. The values themselves are still in the engine, so
    // invalidating brings all three back.
    e.pcg_invalidate(g, &st);
    EXPECT_EQ(3u, Read(e, g, 2048).size());
    EXPECT_EQ(0, st);
    // Group 999 was never created. Read also checks that the size comes back as 0 in this case.
    Read(e, 999, 64, &st);
    EXPECT_EQ(129, st);
}

TEST(Engine, ANewMemberBringsItsCurrentValues)
{
    DpuEngine e;
    Compile(e);
    int st = 0;
    char text[13];
    // Set before the group exists, so the record read below cannot come from watching a change; it
    // comes from joining.
    e.prm_setvalue(0x1203, 42, text, &st, 0, nullptr);
    uint32_t g = 0;
    e.pcg_create(0, &g, &st);
    uint32_t n = 0;
    EXPECT_EQ(0, e.pcg_parmsaddall(g, 0, &n, &st));
    // The count is of algorithms, the two that Compile created, not of parameters.
    EXPECT_EQ(2u, n);
    std::vector<Record> r = Read(e, g, 2048);
    // Two algorithms joined but only one parameter was ever given a value, so there is one record.
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(42, r[0].value);
}

TEST(Engine, CompileStartAndDecompileAreBusyForAWhile)
{
    DpuEngine e;
    int st = 0;
    // Built step by step without the Compile helper, since the states between compile and start
    // are what is checked here.
    e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st);
    e.cc_compile(0, "C:\\views\\plan.qvw", &st);
    EXPECT_TRUE(e.info_getStatus(&st).Flag(DpuFlagBusy));
    int queries = 0;
    EXPECT_EQ(0u, Wait(e, &queries));
    // Two queries answer busy and the third reports the end. The status request above does not
    // count as one of them.
    EXPECT_EQ(3, queries) << "busy for two queries";
    EXPECT_EQ(DpuEngine::Compiled, e.GetState());
    // Compiled is not yet running: this flag comes only with the start.
    EXPECT_FALSE(e.info_getStatus(&st).Flag(DpuFlagCompiledRunning));
    e.cc_start(0, &st);
    Wait(e);
    QVdpuStatus s = e.info_getStatus(&st);
    EXPECT_TRUE(s.Flag(DpuFlagCompiledRunning));
    EXPECT_FALSE(s.Flag(DpuFlagBusy));
    QVdpuInfo info(260);
    // Request 2 gives the name of the configuration as the text with tag 0.
    e.info_get(2, &info, &st);
    int found = 0;
    EXPECT_STREQ("C:\\views\\plan.qvw", info.Find(0, &found));
    EXPECT_TRUE(info.Flag(DpuFlagCompiledRunning));
    e.cc_decompile(0, &st);
    EXPECT_EQ(DpuEngine::NotCompiled, e.GetState());
    EXPECT_EQ(0u, e.AlgorithmCount());
    EXPECT_EQ(0, st);
}

TEST(Engine, CompileErrorsComeThroughTheProgressRecord)
{
    DpuEngine e;
    int st = 0;
    e.cc_compile(0, "empty.qvw", &st);
    // The call itself succeeds even with nothing to compile. The error appears only in the
    // progress record, so a caller that skips the queries misses it.
    EXPECT_EQ(0, st);
    EXPECT_EQ(284u, Wait(e)) << "nothing to compile";
    e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st);
    // An algorithm with this name makes the compile fail with the number that follows the word,
    // here 259.
    e.cc_createAlg(0, 0x1300, "ERROR 259", nullptr, 0, &st);
    e.cc_compile(0, "bad.qvw", &st);
    // Polled here instead of through Wait because word2, the id of the algorithm that failed, is
    // needed as well as the error in word1.
    QVdpuInfo info(256);
    do {
        e.info_get(1, &info, &st);
    } while (info.Working());
    EXPECT_EQ(259u, info.word1);
    EXPECT_EQ(0x1300u, info.word2);
    EXPECT_EQ(DpuEngine::NotCompiled, e.GetState());
}

TEST(Engine, CompileCancelLeavesNothingCompiled)
{
    DpuEngine e;
    int st = 0;
    e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st);
    e.cc_compile(0, "plan.qvw", &st);
    // A first argument of 4 cancels the compile that was just begun and is still busy.
    e.cc_compile(4, "plan.qvw", &st);
    EXPECT_EQ(0, st);
    // A cancel is not reported as an error: the outcome word is 0, as after a good compile. Only
    // the state tells the two apart.
    EXPECT_EQ(0u, Wait(e));
    EXPECT_EQ(DpuEngine::NotCompiled, e.GetState());
}

TEST(Engine, AlgorithmCreationRules)
{
    DpuEngine e;
    int st = 0;
    // A name the engine does not know is refused with 257. The id stays free, as the next creation
    // with the same id shows.
    EXPECT_EQ(257, e.cc_createAlg(0, 0x1200, "not_an_algorithm", nullptr, 0, &st));
    st = 0;
    EXPECT_EQ(0, e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st));
    // The id is taken now, and a second creation is refused even with the same name.
    EXPECT_EQ(261, e.cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st));
    st = 0;
    e.cc_compile(0, "plan.qvw", &st);
    // Creation is closed from the compile on, without any start or waiting. Destroying an
    // algorithm is still allowed, as the last calls on this engine show.
    EXPECT_EQ(36, e.cc_createAlg(0, 0x1300, "GAIN 1", nullptr, 0, &st)) << "not while compiled";
    st = 0;
    EXPECT_EQ(145, e.cc_destroyAlg(0, 0x7700, &st));
    st = 0;
    EXPECT_EQ(0, e.cc_destroyAlg(0, 0x1200, &st));
    DpuEngine fresh;
    // Assigning inside the argument clears the status and passes its address in one step, which
    // works because an assignment in C++ yields the variable itself.
    EXPECT_EQ(36, fresh.cc_start(0, &(st = 0))) << "nothing compiled to start";
}

TEST(Engine, LockBelongsToTheCaller)
{
    DpuEngine e;
    int st = 0;
    QVdpuInfo a(0), b(0), c(0);
    e.SetCaller(11);
    // Request 256 asks for the lock. The answer has to be read from two flags: Locked says that
    // somebody holds it, LockedElsewhere that it is not this caller.
    e.info_get(256, &a, &st);
    EXPECT_TRUE(a.Flag(DpuFlagLocked));
    EXPECT_FALSE(a.Flag(DpuFlagLockedElsewhere));
    e.SetCaller(12);
    e.info_get(256, &b, &st);
    EXPECT_TRUE(b.Flag(DpuFlagLocked));
    EXPECT_TRUE(b.Flag(DpuFlagLockedElsewhere)) << "the lock is not obtained";
    EXPECT_TRUE(e.info_getStatus(&st).Flag(DpuFlagLocked));
    // Request 512 gives the lock up. It is sent as caller 12, while caller 11 obtained it, and
    // afterwards the lock is gone for the plain status request too.
    e.info_get(512, &c, &st);
    EXPECT_FALSE(c.Flag(DpuFlagLocked));
    EXPECT_FALSE(e.info_getStatus(&st).Flag(DpuFlagLocked));
    EXPECT_EQ(0, st);
}

TEST(Engine, DeviceRequests)
{
    DpuEngine e;
    // Any rate but 0: the user may have confirmed an unusual one.
    uint32_t rate = 44100, odd = 12345, bad = 0, one = 1;
    uint32_t out = 0;
    // Order matters for the rates: 12345 and then 44100 are taken, the 0 and the 2-byte request
    // after them are refused, so the report must show 44100. "Plan A" is sent with length 6,
    // without its terminator. Among the refusals, 42 is for a device that is not there, 43 for a
    // command device 4 does not have and 46 for a wrong length.
    struct Case {
        uint32_t device, command, length;
        const void* in;
        int result;
    } cases[] = {
        {4, 2, 4, &odd, 0},    {4, 2, 4, &rate, 0},   {4, 2, 4, &bad, 212}, {4, 2, 2, &rate, 46}, {4, 3, 4, &one, 0},
        {4, 4, 4, &one, 0},    {4, 5, 4, &one, 0},   {4, 9, 4, &one, 43},  {4, 1, 6, "Plan A", 0},
        {1, 9, 0, nullptr, 595}, {3, 7, 0, nullptr, 595}, {1, 11, 4, "COM1", 46}, {7, 1, 0, nullptr, 42},
        {DpuTestDevice, DpuTestClear, 0, nullptr, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, e.devctl(c.device, c.command, c.length, c.in, 4, &out, nullptr))
            << c.device << "/" << c.command;
    // Turned on only after the table, whose last row expects the test device to answer 42 like one
    // that does not exist.
    e.EnableTestControl(true);
    std::string report = e.Report();
    EXPECT_NE(std::string::npos, report.find("samplerate=44100\n"));
    EXPECT_NE(std::string::npos, report.find("delaycompensation=1\n"));
    EXPECT_NE(std::string::npos, report.find("configuration=Plan A\n"));
}

TEST(Engine, PresetsAreFilesBesideTheView)
{
    testenv::TempDir dir;
    // The preset file takes the path of the view, with the extension replaced by the preset number
    // in two digits and a p: plan.qvw and preset 3 give plan.03p.
    std::string view = dir.file("plan.qvw");
    DpuEngine e;
    Compile(e, view.c_str());
    char text[13];
    int st = 0;
    e.prm_setvalue(0x1201, 11, text, &st, 0, nullptr);
    e.prm_setvalue(0x40400502, 22, text, &st, 0, nullptr);
    EXPECT_EQ(0, e.pst_save(3, &st));
    std::string saved = testenv::ReadFile(dir.file("plan.03p"));
    // One line for each parameter that has a value: the id in eight hex digits, the value and its
    // text.
    EXPECT_EQ("0x00001201 11 11\n0x40400502 22 22\n", saved);

    uint32_t g = 0;
    e.pcg_create(0, &g, &st);
    uint32_t ids[1] = {0x1200}, n = 1;
    e.pcg_addparms(g, ids, &n, &st);
    // Takes away the record that 0x1201 brought by joining. The read after the next setting does
    // the same for the 99, so that what remains later can come only from the load.
    Read(e, g, 2048);
    e.prm_setvalue(0x1201, 99, text, &st, 0, nullptr);
    Read(e, g, 2048);
    EXPECT_EQ(0, e.pst_load(3, &st));
    EXPECT_EQ(11, e.prm_getvalue(0x1201, text, &st));
    // The load also sets 0x40400502, but the group watches only 0x1200, so one record is right.
    EXPECT_EQ(1u, Read(e, g, 2048).size()) << "a loaded value is a change";

    // Through the device request of class 2: {preset number, flag}.
    uint32_t load[2] = {3, 1}, missing[2] = {4, 1};
    // The same load as pst_load(3), given as 8 bytes of input. Preset 4 was never saved and
    // answers 513.
    EXPECT_EQ(0, e.devctl(2, 2, 8, load, 0, nullptr, nullptr));
    EXPECT_EQ(513, e.devctl(2, 2, 8, missing, 0, nullptr, nullptr));
    EXPECT_EQ(0, e.devctl(2, 4, 0, nullptr, 0, nullptr, nullptr));
    testenv::WriteFile(dir.file("plan.05p"), "garbage\n");
    // A file that cannot be understood gives 514, while a readable one that names an unknown
    // parameter gives 519 further down.
    EXPECT_EQ(514, e.pst_load(5, &(st = 0)));
    testenv::WriteFile(dir.file("plan.06p"), "0x00001201 7 7\n0x0000AA01 1 1\n");
    EXPECT_EQ(519, e.pst_load(6, &(st = 0)));
    // The load is not all or nothing: the value of 0x1201 is taken although the other line makes
    // the call return 519.
    EXPECT_EQ(7, e.prm_getvalue(0x1201, text, &(st = 0))) << "the known values are taken";
}

TEST(Engine, TerminalsEachGetTheOutputAndTypedTextIsEchoed)
{
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    e.SetCaller(11);
    uint32_t a = e.tio_logon(&st);
    e.SetCaller(12);
    uint32_t b = e.tio_logon(&st);
    // Each terminal has an id of its own, and the calls below name the terminal by that id, not by
    // the current caller.
    EXPECT_NE(a, b);
    e.tio_putoutstr(">>> System coming up", &st);
    e.tio_putchar(a, 'x', &st);
    EXPECT_EQ(2u, e.tio_write(a, "yz", 2, &st));
    char buf[64];
    // The first 10 characters are exactly ">>> System". The rest stays for the next read.
    uint32_t n = e.tio_read(a, buf, 10, &st);
    EXPECT_EQ(">>> System", std::string(buf, n));
    n = e.tio_read(a, buf, sizeof buf, &st);
    EXPECT_EQ(" coming upxyz", std::string(buf, n));
    // Terminal b has its own copy: what was read from a is still there, and so is the text typed
    // on a.
    n = e.tio_read(b, buf, sizeof buf, &st);
    EXPECT_EQ(">>> System coming upxyz", std::string(buf, n));
    // Nothing left is not an error: the length is 0 and the status stays 0.
    EXPECT_EQ(0u, e.tio_read(a, buf, sizeof buf, &st));
    uint32_t got = 0;
    // Typed text is also kept as input, apart from the output, and the test device hands it out.
    // The system message is not in it.
    EXPECT_EQ(0, e.devctl(DpuTestDevice, DpuTestInput, 0, nullptr, sizeof buf, buf, &got));
    EXPECT_EQ("xyz", std::string(buf, got));
    EXPECT_EQ(0, st);
    EXPECT_EQ(0, e.tio_logoff(a, &st));
    e.tio_read(a, buf, sizeof buf, &st);
    EXPECT_EQ(37, st);
}

TEST(Engine, LoggingOnAgainDropsTheCallersOlderTerminals)
{
    // A link that died and came back logs on again without logging off.
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    e.SetCaller(12);
    // Another caller's terminal is opened first, so that the logons below could drop it if they
    // did not look at the caller.
    uint32_t other = e.tio_logon(&st);
    e.SetCaller(11);
    uint32_t first = e.tio_logon(&st);
    uint32_t again = e.tio_logon(&st);
    uint32_t last = e.tio_logon(&st);
    ASSERT_EQ(0, st);
    EXPECT_NE(first, again);
    EXPECT_NE(again, last);
    // Four logons leave two terminals: the one of caller 12 and the last of caller 11. The line
    // breaks in the search text make it match a whole line.
    EXPECT_NE(std::string::npos, e.Report().find("\nterminals=2\n")) << e.Report();
    e.tio_putoutstr("printed", &st);
    char buf[64];
    // Both replaced terminals are refused with 37, just like one that logged off.
    for (uint32_t gone : {first, again}) {
        st = 0;
        e.tio_read(gone, buf, sizeof buf, &st);
        EXPECT_EQ(37, st) << gone;
    }
    st = 0;
    uint32_t n = e.tio_read(last, buf, sizeof buf, &st);
    EXPECT_EQ("printed", std::string(buf, n));
    e.SetCaller(12);
    n = e.tio_read(other, buf, sizeof buf, &st);
    EXPECT_EQ("printed", std::string(buf, n)) << "another caller's terminal stays";
    EXPECT_EQ(0, st);
}

namespace {
int Diag(DpuEngine& e, const std::string& lines)
{
    // Sends "key=value" lines to the test device, with the terminator counted in the length. The
    // result is 0, or 46 when a key or a value is refused.
    return e.devctl(DpuTestDevice, DpuTestDiag, static_cast<uint32_t>(lines.size() + 1), lines.c_str(), 0, nullptr,
                    nullptr);
}
// The tagged texts of info_get with the flags, as "tag:text" words.
std::string Tagged(DpuEngine& e, uint32_t flags)
{
    QVdpuInfo info(256);
    int st = 0;
    e.info_get(flags, &info, &st);
    std::string out;
    // Test names are tagged with the number of the test and status lines with their position from
    // 0, so one loop over 0 to 8 serves both requests.
    for (uint8_t tag = 0; tag <= 8; ++tag) {
        int found = 0;
        const char* text = info.Find(tag, &found);
        // A tag that is absent is left out of the result, which is how the tests see that a test
        // has no name. to_string prints the 8-bit tag as a number, not as a character.
        if (found) out += std::to_string(tag) + ":" + text + ";";
    }
    return out;
}
// Whether a test runs, as the state says it twice, and the outcome word.
struct TestState {
    bool byte1, last;
    uint32_t word;
};
TestState State(DpuEngine& e)
{
    // Uses the same request 1 as the compile progress: word1 holds the outcome of the test once it
    // has ended.
    QVdpuInfo info(0);
    int st = 0;
    e.info_get(1, &info, &st);
    return TestState{info.Flag(DpuFlagTestRunning), (info.last & 1) != 0, info.word1};
}
} // namespace

TEST(Engine, DiagnosticTestNamesAndStatusLinesComeFromTheSettings)
{
    DpuEngine e;
    e.EnableTestControl(true);
    EXPECT_EQ("1:Memory;2:DSP Processors;3:Audio Inputs;4:Audio Outputs;6:Sample Clock;", Tagged(e, 4))
        << "tests 5, 7 and 8 have no name";
    EXPECT_EQ("0:1 DSP board found;1:Board firmware 2.5;", Tagged(e, 8));
    // A key with nothing after the equals sign takes the name away, and test 2 leaves the list.
    // Test 8, which had none, enters it.
    EXPECT_EQ(0, Diag(e, "DiagTest2=\nDiagTest8=Last One\nDiagLine1=two words"));
    EXPECT_EQ("1:Memory;3:Audio Inputs;4:Audio Outputs;6:Sample Clock;8:Last One;", Tagged(e, 4));
    EXPECT_EQ("0:1 DSP board found;1:two words;", Tagged(e, 8));
    // Tests are numbered up to 8, so the key for test 9 is refused, as is a time that is not a
    // number.
    EXPECT_EQ(46, Diag(e, "DiagTest9=x"));
    EXPECT_EQ(46, Diag(e, "DiagTest1Millis=soon"));

    IniWriteString("QVDPU", "DiagTest1", "");
    IniWriteString("QVDPU", "DiagTest5", "Fifth");
    IniWriteString("QVDPU", "DiagLine0", "from the profile");
    DpuEngine p;
    p.LoadTestSettings();
    // The engine has already read its settings, so the keys can go at once and do not reach later
    // tests.
    for (const char* key : {"DiagTest1", "DiagTest5", "DiagLine0"}) IniWriteString("QVDPU", key, nullptr);
    EXPECT_EQ("2:DSP Processors;3:Audio Inputs;4:Audio Outputs;5:Fifth;6:Sample Clock;", Tagged(p, 4));
    EXPECT_EQ("0:from the profile;1:Board firmware 2.5;", Tagged(p, 8));
}

TEST(Engine, DiagnosticRequestsNeedTestModeAndANamedTest)
{
    DpuEngine e;
    e.EnableTestControl(true);
    const char running[] = "C:\\views\\plan.qvw";
    // Puts the engine into the running state without any algorithm or compile. The length includes
    // the terminator, since sizeof counts it.
    e.devctl(DpuTestDevice, DpuTestRunning, sizeof running, running, 0, nullptr, nullptr);
    int st = 0;
    EXPECT_EQ(36, e.dgs_runTest(1, 0, &st)) << "a configuration runs";
    EXPECT_EQ(0, e.cc_decompile(0, &(st = 0)));
    // The rows build on each other. Running (4), aborting (8) and leaving (2) answer 36 while test
    // mode is off, and the unknown requests 0 and 16 answer 563 even then. After entering (1),
    // tests 0, 9 and the unnamed 5 are refused with 563, and an abort with nothing running is
    // fine. The last two rows leave and enter again, so test mode is on for the report.
    const struct { uint32_t bits, test; int status; } cases[] = {
        {4, 1, 36}, {8, 0, 36}, {2, 0, 36}, {0, 0, 563}, {16, 0, 563},
        {1, 0, 0}, {4, 0, 563}, {4, 9, 563}, {4, 5, 563}, {8, 0, 0}, {2, 0, 0}, {1, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.status, e.dgs_runTest(c.bits, c.test, &(st = 0))) << c.bits << " " << c.test;
    EXPECT_NE(std::string::npos, e.Report().find("testmode=1\n"));
    EXPECT_EQ(0, e.dgs_runTest(2, 0, &(st = 0)));
    EXPECT_NE(std::string::npos, e.Report().find("testmode=0\n"));
}

TEST(Engine, ADiagnosticTestRunsForItsTimeAndEndsWithItsOutcome)
{
    DpuEngine e;
    e.EnableTestControl(true);
    int st = 0;
    // Logged on before anything happens, so that this terminal collects every line printed up to
    // the end.
    uint32_t t = e.tio_logon(&st);
    // Test 1 is long enough to be seen running, 2 and 3 end at once with set outcomes, and 4 would
    // take 100 seconds, so only the abort can end it.
    ASSERT_EQ(0, Diag(e, "DiagTest1Millis=300\nDiagTest2Millis=0\nDiagTest2Result=561\n"
                         "DiagTest3Millis=0\nDiagTest3Result=562\nDiagTest4Millis=100000"));
    ASSERT_EQ(0, e.dgs_runTest(1, 0, &st));
    ASSERT_EQ(0, e.dgs_runTest(4, 1, &st));
    TestState s = State(e);
    EXPECT_TRUE(s.byte1);
    EXPECT_TRUE(s.last);
    EXPECT_TRUE(e.info_getStatus(&st).Flag(DpuFlagTestRunning));
    // Test 1 ends when its time is up.
    EXPECT_TRUE(testenv::PumpUntil([&] { return !State(e).byte1; }, 10000));
    s = State(e);
    EXPECT_FALSE(s.byte1);
    EXPECT_FALSE(s.last);
    EXPECT_EQ(0u, s.word);
    // With a time of 0 the first query already sees the test finished, so the outcome can be read
    // without waiting.
    for (uint32_t test : {2u, 3u}) {
        ASSERT_EQ(0, e.dgs_runTest(4, test, &st));
        EXPECT_EQ(test == 2 ? 561u : 562u, State(e).word);
    }
    // Abort: the test ends with 38 at once.
    ASSERT_EQ(0, e.dgs_runTest(4, 4, &st));
    EXPECT_TRUE(State(e).byte1);
    ASSERT_EQ(0, e.dgs_runTest(8, 0, &st));
    s = State(e);
    EXPECT_FALSE(s.byte1);
    EXPECT_EQ(38u, s.word);
    // A hardware failure fails every test.
    uint32_t on = 1;
    e.devctl(DpuTestDevice, DpuTestHardware, 4, &on, 0, nullptr, nullptr);
    // Test 3 is still set to give 562, yet now it gives 561: the hardware failure goes before the
    // setting.
    ASSERT_EQ(0, e.dgs_runTest(4, 3, &st));
    EXPECT_EQ(561u, State(e).word);
    ASSERT_EQ(0, e.dgs_runTest(2, 0, &st));
    char buf[512];
    uint32_t n = e.tio_read(t, buf, sizeof buf, &st);
    // The wording follows the outcome word: 0 is passed, 561 failed, 562 not applicable and 38
    // canceled.
    EXPECT_EQ("Diagnostics started\nDiagnostic test 1 Memory\nDiagnostic test 1 passed\n"
              "Diagnostic test 2 DSP Processors\nDiagnostic test 2 failed\n"
              "Diagnostic test 3 Audio Inputs\nDiagnostic test 3 not applicable\n"
              "Diagnostic test 4 Audio Outputs\nDiagnostic test 4 canceled\n"
              "Diagnostic test 3 Audio Inputs\nDiagnostic test 3 failed\nDiagnostics ended\n",
              std::string(buf, n));
}

TEST(Engine, TestControlInjectsFailures)
{
    DpuEngine e;
    int st = 0;
    // Three words: the status to fail with, the way of failing and the number of calls that fail.
    uint32_t fail[3] = {16, DpuFailReply, 2};
    EXPECT_EQ(42, e.devctl(DpuTestDevice, DpuTestFail, 12, fail, 0, nullptr, nullptr)) << "off unless turned on";
    e.EnableTestControl(true);
    EXPECT_EQ(0, e.devctl(DpuTestDevice, DpuTestFail, 12, fail, 0, nullptr, nullptr));
    EXPECT_EQ(0u, e.tio_logon(&st));
    EXPECT_EQ(16, st);
    st = 0;
    // The second failure is used up by a quite different operation: the count runs over all calls,
    // not for each operation. The empty request never gets as far as the length check.
    EXPECT_EQ(16, e.devctl(4, 2, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_NE(0u, e.tio_logon(&st)) << "two calls failed, the third goes through";
    EXPECT_EQ(0, st);

    // A count of 0 means no limit: the failure stays until it is cleared.
    uint32_t transport[3] = {34, DpuFailTransport, 0};
    e.devctl(DpuTestDevice, DpuTestFail, 12, transport, 0, nullptr, nullptr);
    EXPECT_EQ(34, e.TakeTransportFailure(DPU_tio_logon, 0));
    EXPECT_EQ(34, e.TakeTransportFailure(DPU_prm_setvalue, 0)) << "until cleared";
    // The test device is exempt from injected failures. Without that, the request that clears them
    // could not get through.
    EXPECT_EQ(0, e.TakeTransportFailure(DPU_devctl, DpuTestDevice)) << "the test device always answers";
    EXPECT_EQ(0, e.devctl(DpuTestDevice, DpuTestClear, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, e.TakeTransportFailure(DPU_tio_logon, 0));

    // Nine bytes: eight characters and the terminator.
    e.devctl(DpuTestDevice, DpuTestRunning, 9, "plan.qvw", 0, nullptr, nullptr);
    QVdpuInfo info(260);
    e.info_get(2, &info, &st);
    int found = 0;
    EXPECT_STREQ("plan.qvw", info.Find(0, &found));
    EXPECT_TRUE(info.Flag(DpuFlagCompiledRunning));
}

TEST(Engine, TestSettingsComeFromTheProfileOnlyWhenTurnedOn)
{
    IniWriteString("QVDPU", "TestRunning", "C:\\views\\preloaded.qvw");
    IniWriteString("QVDPU", "TestHardwareFailure", "True");
    {
        // The other keys are already in the profile, but without TestControl they have no effect:
        // the engine stays without a configuration.
        DpuEngine e;
        e.LoadTestSettings();
        EXPECT_FALSE(e.TestControlEnabled());
        EXPECT_EQ(DpuEngine::NotCompiled, e.GetState());
    }
    // The same keys now count, and one transport failure is added.
    IniWriteString("QVDPU", "TestControl", "True");
    IniWriteString("QVDPU", "TestFailStatus", "34");
    IniWriteString("QVDPU", "TestFailMode", "transport");
    IniWriteString("QVDPU", "TestFailCount", "1");
    DpuEngine e;
    e.LoadTestSettings();
    EXPECT_TRUE(e.TestControlEnabled());
    EXPECT_EQ(DpuEngine::Running, e.GetState());
    EXPECT_EQ("C:\\views\\preloaded.qvw", e.CompiledName());
    int st = 0;
    EXPECT_TRUE(e.info_getStatus(&st).Flag(DpuFlagHardwareFailure));
    // The count of 1 is used up by the first call, so the second finds none.
    EXPECT_EQ(34, e.TakeTransportFailure(DPU_tio_logon, 0));
    EXPECT_EQ(0, e.TakeTransportFailure(DPU_tio_logon, 0));
    // The profile outlives the test, so the keys are removed again; otherwise later engines would
    // load them.
    for (const char* key : {"TestRunning", "TestHardwareFailure", "TestControl", "TestFailStatus", "TestFailMode",
                            "TestFailCount"})
        IniWriteString("QVDPU", key, nullptr);
}
