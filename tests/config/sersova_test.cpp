// Serial-processor requests against an in-process engine: the bytes of every
// request from the engine's request log, the three kinds of failure, the
// port probe and the port setting.
#include "config/sersova.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "support/sovaengine.h"
#include "support/sovarecords.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testenv::Text;
using testenv::Transfer;
using testenv::Word;

using Engine = testenv::SovaEngine;

// A wrapper called on link passes through the client message and the server object into engine,
// all in this process, so a test can call a wrapper and read the bytes it sent straight from the
// engine afterwards.
class Sova : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        DpuStubInit();
        testenv::ClearMessageBoxes();
        engine.EnableTestControl(true);
        server.reset(new QVdpuRIFSM(&engine));
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        // The fixture keeps a plain pointer and never deletes it. The link is given up through
        // DeleteDpuLinks in TearDown.
        SetDpuLinks(link, nullptr);
        testenv::WriteFile(host, "settings bytes");
        // Long enough for a preset operation to be seen as busy: the timing test below expects a
        // save to take at least 100 ms.
        Set("PresetMillis=150");
    }
    void TearDown() override
    {
        // The links go first, while server and engine still exist, because members are destroyed
        // after TearDown has returned.
        DeleteDpuLinks();
        for (const char* f : {host, upload, "sovaplan.05p"}) ::DeleteFileA(f);
        IniWriteString("SOVA", "sova1port", nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // ApplyAll answers with an empty string when it took all the words. The assertion leaves this
    // helper alone, so after a refused word the test itself runs on, already marked as failed.
    void Set(const char* words) { ASSERT_EQ("", engine.Sova().ApplyAll(words)) << words; }
    // Makes the next calls requests end with status. It goes to the engine directly and not
    // through the link, and with the default of 1 the request after the failed one works again.
    void Inject(uint32_t status, uint32_t calls = 1)
    {
        uint32_t in[3] = {status, DpuFailReply, calls};
        engine.devctl(DpuTestDevice, DpuTestFail, sizeof in, in, 0, nullptr, nullptr);
    }
    std::string LastRequest() { return engine.LastRequest(); }
    size_t LogLines() { return engine.LogLines(); }
    static std::string Request(uint32_t c, uint32_t f, const std::string& in, uint32_t out)
    {
        return Engine::Request(c, f, in, out);
    }

    const char* host = "sova_host.bin";
    const char* upload = "sova_up.bin";
    // Declared before server, which holds a pointer to it. Members are destroyed in reverse order,
    // so the server is gone before its engine.
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    DpuLink* link = nullptr;
};

// How a wrapper passes on a bad status: as a thrown QV_ERROR, not at all, or as a false result
// without an exception.
enum Failure { Throws, Silent, AnswersFalse };

struct Row {
    const char* name;
    // Run twice per row, first against a working engine and then with an injected failure. An
    // EXPECT inside a Throws call is not reached the second time, since the exception leaves
    // first. AnswersFalse calls store into answer instead, because their result differs between
    // the runs.
    std::function<void(DpuLink*)> call;
    std::string request; // class function input output-length
    bool cursor;
    Failure failure;
};

} // namespace

TEST_F(Sova, EveryWrapperSendsItsRequestAndFailsAsCatalogued)
{
    // The configuration rows depend on this: they expect the name sovaplan.qvw and matching
    // configurations and presets.
    engine.RunConfiguration("sovaplan.qvw");
    SovaConnect(link, "COM1");
    EXPECT_EQ(Request(1, 11, Text("COM1"), 4), LastRequest());
    // Puts cfg.set on the processor beforehand, so the rows that upload, look up or read it do not
    // hinge on the download row.
    SovaDownloadFile(link, host, "cfg.set");
    bool answer = false;
    // The rows share one engine and their order counts: preset 5 has to be saved before it is
    // loaded, and the delete and the disconnect come last because they take away what earlier rows
    // use.
    const std::vector<Row> rows = {
        {"SovaDownloadFile", [&](DpuLink* l) { SovaDownloadFile(l, host, "cfg.set"); },
         Request(1, 9, Transfer(host, "cfg.set"), 4), true, Throws},
        {"SovaUploadFile", [&](DpuLink* l) { SovaUploadFile(l, upload, "cfg.set"); },
         Request(1, 10, Transfer(upload, "cfg.set"), 4), true, Throws},
        {"SovaFileExists", [](DpuLink* l) { EXPECT_TRUE(SovaFileExists(l, "cfg.set")); },
         Request(1, 14, Text("cfg.set"), 0), true, Throws},
        {"SovaIsConnected", [&](DpuLink* l) { answer = SovaIsConnected(l); }, Request(1, 15, "", 4), false,
         AnswersFalse},
        {"SovaReadFileText", [&](DpuLink* l) { EXPECT_EQ(std::string("sova_host"), SovaReadFileText(l, "cfg.set").str()); },
         Request(1, 16, Text("cfg.set"), 260), true, Throws},
        {"SovaIsSystemChanged", [](DpuLink* l) { EXPECT_FALSE(SovaIsSystemChanged(l)); }, Request(1, 17, Word(1), 1),
         false, Throws},
        {"SovaIsRunningBootConfig", [](DpuLink* l) { EXPECT_FALSE(SovaIsRunningBootConfig(l)); },
         Request(1, 17, Word(2), 1), false, Throws},
        {"SovaSetSystemChanged", [](DpuLink* l) { SovaSetSystemChanged(l, true); }, Request(1, 18, Word(1), 0), false,
         Throws},
        {"SovaSetRunningBootConfig", [](DpuLink* l) { SovaSetRunningBootConfig(l, false); },
         Request(1, 19, Word(2), 0), false, Throws},
        {"SovaSavePreset", [](DpuLink* l) { EXPECT_TRUE(SovaSavePreset(l, 5, true)); },
         Request(2, 1, Word(5) + Word(1), 0), true, Throws},
        {"SovaLoadPreset", [](DpuLink* l) { EXPECT_TRUE(SovaLoadPreset(l, 5, true)); },
         Request(2, 2, Word(5) + Word(1), 0), true, Throws},
        {"SovaRecreatePresets", [](DpuLink* l) { EXPECT_TRUE(SovaRecreatePresets(l)); }, Request(2, 4, "", 0), true,
         Throws},
        {"SovaEngage", [](DpuLink* l) { SovaEngage(l); }, Request(3, 1, "", 0), true, Throws},
        {"SovaDisengage", [](DpuLink* l) { EXPECT_TRUE(SovaDisengage(l, false)); }, Request(3, 2, "", 0), false, Throws},
        {"SovaDisengage(quiet)", [&](DpuLink* l) { answer = SovaDisengage(l, true); }, Request(3, 2, "", 0), false,
         AnswersFalse},
        {"SovaOnline", [](DpuLink* l) { SovaOnline(l); }, Request(3, 3, "", 0), true, Throws},
        {"SovaOffline", [](DpuLink* l) { SovaOffline(l, false); }, Request(3, 4, "", 0), true, Throws},
        {"SovaOffline(quiet)", [](DpuLink* l) { SovaOffline(l, true); }, Request(3, 4, "", 0), true, Silent},
        {"SovaInstallCode", [](DpuLink* l) { SovaInstallCode(l); }, Request(3, 5, Word(0), 0), true, Throws},
        {"SovaInstallPresets", [](DpuLink* l) { SovaInstallPresets(l); }, Request(3, 5, Word(1), 0), true, Throws},
        {"SovaInstallBootable", [](DpuLink* l) { SovaInstallBootable(l); }, Request(3, 6, "", 0), true, Throws},
        {"SovaGetConfigurationName", [](DpuLink* l) { EXPECT_EQ(std::string("sovaplan.qvw"), SovaGetConfigurationName(l).str()); },
         Request(3, 7, Word(0), 260), true, Throws},
        {"SovaIsConfigured", [](DpuLink* l) { EXPECT_TRUE(SovaIsConfigured(l)); }, Request(3, 7, Word(1), 1), true, Throws},
        {"SovaConfigurationsMatch", [](DpuLink* l) { EXPECT_TRUE(SovaConfigurationsMatch(l)); },
         Request(3, 7, Word(2), 1), true, Throws},
        {"SovaPresetsMatch", [](DpuLink* l) { EXPECT_TRUE(SovaPresetsMatch(l)); }, Request(3, 7, Word(3), 1), true,
         Throws},
        {"SovaSync", [](DpuLink* l) { EXPECT_TRUE(SovaSync(l)); }, Request(3, 8, "", 0), true, Throws},
        {"SovaRequest3_9", [](DpuLink* l) { SovaRequest3_9(l); }, Request(3, 9, "", 0), true, Throws},
        {"QvdpuConfigNameSet", [](DpuLink* l) { EXPECT_TRUE(QvdpuConfigNameSet(l, "sovaplan.qvw")); },
         Request(4, 1, Text("sovaplan.qvw"), 0), true, Throws},
        {"SovaDeleteFile", [](DpuLink* l) { SovaDeleteFile(l, "cfg.set"); }, Request(1, 20, Text("cfg.set"), 0), true,
         Throws},
        {"SovaDisconnect", [](DpuLink* l) { SovaDisconnect(l, false); }, Request(1, 12, "", 4), true, Throws},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Emptied per row so that the size check below also proves that the wrapper made one
        // request, not two.
        engine.waitCursor.clear();
        // Starts as the opposite of the expected result, here and again before the failing call,
        // so a wrapper that left answer alone could not pass.
        answer = false;
        r.call(link);
        if (r.failure == AnswersFalse) {
            EXPECT_TRUE(answer);
        }
        EXPECT_EQ(r.request, LastRequest());
        ASSERT_EQ(1u, engine.waitCursor.size());
        EXPECT_EQ(r.cursor, engine.waitCursor[0]) << "wait cursor during the request";
        // LoadCursor with a null instance gives the shared system cursor, so comparing handles is
        // enough to tell whether the wait cursor is still set.
        EXPECT_NE(::LoadCursorA(nullptr, IDC_WAIT), ::GetCursor()) << "cursor restored";
        // A failed call: the status thrown as a code, or as the catalogue says.
        Inject(77);
        bool threw = false;
        answer = true;
        try {
            r.call(link);
        } catch (QV_ERROR e) {
            // The injected status has to arrive as the bare number. A text exception would land in
            // the catch-all below and count as a failure.
            threw = true;
            EXPECT_EQ(77, e);
        } catch (...) {
            threw = true;
            ADD_FAILURE() << "not a code";
        }
        // Checks both directions: a Throws row must throw, and a Silent or AnswersFalse row must
        // not.
        EXPECT_EQ(r.failure == Throws, threw);
        EXPECT_NE(::LoadCursorA(nullptr, IDC_WAIT), ::GetCursor()) << "cursor restored after a throw";
        if (r.failure == AnswersFalse) {
            EXPECT_FALSE(answer);
        }
        // The first call really disconnected and the second met the injected status, so nothing is
        // connected here. Without this a file row added after it would get 595.
        if (std::string(r.name) == "SovaDisconnect") SovaConnect(link, "COM1");
    }
    // The bytes went from the host file to cfg.set and back. The failing upload ran after the good
    // one, so this also shows that it left the host copy intact.
    EXPECT_EQ("settings bytes", testenv::ReadFile(upload));
}

TEST_F(Sova, RefusalsAreThrownAsTheirStatusTexts)
{
    // The cases build on each other. The two refused connects leave nothing connected for the
    // disconnect to find, and the fourth case leaves COM1 connected, which the file cases after it
    // then use.
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { SovaConnect(link, "COM3"); }, "Port not available"},
        {[&] { SovaConnect(link, "COM2"); }, "Port timeout"},
        {[&] { SovaDisconnect(link, false); }, "No processor connected"},
        {[&] { SovaConnect(link, "COM1"); SovaConnect(link, "COM1"); }, "Port already connected to a processor"},
        {[&] { SovaDownloadFile(link, "no_such_host_file.bin", "x"); }, "Host file not found"},
        {[&] { SovaUploadFile(link, upload, "missing.set"); }, "The processor contains no settings file to upload"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.text << ": nothing thrown";
        } catch (const RWCString& t) {
            // Only a text is caught. A QV_ERROR thrown instead would leave the test body and fail
            // it.
            EXPECT_EQ(std::string(c.text), t.str());
        }
    }
    // Quiet disconnect of nothing is silent.
    SovaDisconnect(link, false);
    // COM1 was still connected after the cases, so the loud disconnect just before succeeds and
    // leaves nothing for this one to disconnect.
    EXPECT_NO_THROW(SovaDisconnect(link, true));
}

TEST_F(Sova, ProcessorFileStatusesAndTextReplies)
{
    // Without a connected processor the file requests get 595.
    try {
        SovaFileExists(link, "cfg.set");
        ADD_FAILURE();
    } catch (QV_ERROR e) {
        // This status comes as a code, not as one of the texts caught in the test above, so a
        // caller of the file requests must be ready for both kinds.
        EXPECT_EQ(595, e);
    }
    SovaConnect(link, "COM1");
    // A file that is not there gives false, while a processor that is not there was thrown just
    // before. Callers can tell the two apart.
    EXPECT_FALSE(SovaFileExists(link, "cfg.set")) << "627 is an answer";
    EXPECT_TRUE(SovaLinkStatus(link));
    // A long path is refused before anything is sent, never cut.
    size_t before = LogLines();
    std::string longPath(300, 'p');
    try {
        SovaDownloadFile(link, longPath.c_str(), "cfg.set");
        ADD_FAILURE();
    } catch (const RWCString& t) {
        // The text has to quote all 300 characters, which shows that the path was not shortened
        // for the message either.
        EXPECT_NE(std::string::npos, t.str().find(longPath));
    }
    // With its terminating zero this name takes 261 bytes, one more than MAX_PATH, so it tests the
    // edge and not just an absurd length.
    EXPECT_THROW(SovaDeleteFile(link, std::string(260, 'f').c_str()), RWCString);
    EXPECT_EQ(before, LogLines()) << "nothing sent";
    // A 1/16 reply with no zero, and one shorter than what its buffer holds.
    engine.scriptClass = 1;
    engine.scriptFunction = 16;
    // Five characters of folder and 255 of name fill all 260 bytes and leave no room for a zero.
    // The reader must stop at the returned length, and it then drops the folder, which leaves the
    // 255.
    engine.scriptBytes = "D:\\f\\" + std::string(255, 'n');
    engine.scriptReturned = 260;
    EXPECT_EQ(std::string(255, 'n'), SovaReadFileText(link, "cfg.set").str());
    engine.scriptBytes = std::string("abcdefgh.txt") + '\0';
    // The length wins over the buffer: five bytes give abcde, where reading up to the zero would
    // have given abcdefgh.
    engine.scriptReturned = 5;
    EXPECT_EQ("abcde", SovaReadFileText(link, "cfg.set").str());
    engine.scriptClass = 3;
    engine.scriptFunction = 7;
    engine.scriptBytes = std::string(260, 'c');
    engine.scriptReturned = 260;
    // The configuration name comes back whole, without the trimming of folder and extension that
    // SovaReadFileText does.
    EXPECT_EQ(std::string(260, 'c'), SovaGetConfigurationName(link).str());
    // Ends the scripted replies, so the next requests are answered by the simulation again.
    engine.scriptClass = 0;
    // A pulled cable: connected no more, and bit 7 clear.
    Set("COM1Cable=0");
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_FALSE(SovaLinkStatus(link));
}

TEST_F(Sova, IsConnectedIsFalseWithoutALinkOnADeadLinkAndWithoutAProcessor)
{
    EXPECT_FALSE(SovaIsConnected(nullptr));
    // Status 11 is the one whose text is "No processor connected". Here it turns into false and is
    // not thrown.
    EXPECT_FALSE(SovaIsConnected(link)) << "result 11";
    SovaConnect(link, "COM1");
    EXPECT_TRUE(SovaIsConnected(link));
    // Unlike the 77 injected elsewhere, which leaves the link usable, a 16 marks the link dead.
    Inject(16);
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_TRUE(link->IsDead());
    // The injection covered one request, so the engine would answer this one. The false comes from
    // the dead link.
    EXPECT_FALSE(SovaIsConnected(link));
}

TEST_F(Sova, SavingAPresetSendsItsRecordAndWaitsForTheOutcome)
{
    engine.RunConfiguration("sovaplan.qvw");
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(SovaSavePreset(link, 5, true));
    // The save keeps the server busy for 150 ms. The bound of 100 leaves room for the coarse steps
    // of GetTickCount, and the unsigned difference stays right if the counter wraps.
    EXPECT_GE(::GetTickCount() - start, 100u) << "waited while the server was busy";
    std::string log = engine.Sova().Log();
    // Class 2, function 1, then the input as two little-endian words, 5 for the preset and 1 for
    // the flag, then output length 0 and status 0.
    EXPECT_NE(std::string::npos, log.find("2 1 0500000001000000 0 0")) << log;
    // An error left by the operation after the wait is thrown.
    Set("PresetWaitError=520");
    try {
        SovaSavePreset(link, 5, true);
        ADD_FAILURE();
    } catch (QV_ERROR e) {
        // The request itself is accepted. The 520 turns up once the operation is over, so a caller
        // that skipped the wait would take the save for a success.
        EXPECT_EQ(520, e);
    }
    // The load's immediate status is thrown before any wait.
    try {
        SovaLoadPreset(link, 7, false);
        ADD_FAILURE();
    } catch (QV_ERROR e) {
        // Preset 7 was not saved in this test, and the status is already in the log line of the
        // request: the words 7 and 0, no output, then 513.
        EXPECT_EQ(513, e);
    }
    EXPECT_NE(std::string::npos, engine.Sova().Log().find("2 2 0700000000000000 0 513"));
}

TEST_F(Sova, WaitIdleGivesUpOnAServerThatStaysBusy)
{
    engine.RunConfiguration("sovaplan.qvw");
    Set("PresetMillis=100000");
    // The limit is shared by the whole program and the call returns the old one, which has to be
    // put back for later tests. With 400 ms against an operation of 100000 the wait must give up.
    unsigned long before = SetSovaWaitLimit(400);
    try {
        SovaSavePreset(link, 5, true);
        ADD_FAILURE();
    } catch (QV_ERROR e) {
        EXPECT_EQ(16, e);
    }
    SetSovaWaitLimit(before);
    EXPECT_EQ(60000u, before);
}

TEST_F(Sova, ProbeByCase)
{
    // The masks can be read by comparing rows: an outdated flash adds 0x40 (0x1B to 0x5B), and a
    // failed self test drops 0x08 (0x1B to 0x13). Flash 1.9 gives 0x2B, the same as a processor
    // running from ROM, and its version is left out of the text.
    const struct {
        const char* settings;
        const char* port;
        bool full;
        int mask;
        const char* text;
    } cases[] = {
        {"", "COM1", true, 0x1B, "Processor found. Flash version 2.5. ROM version 1.0. Self test passed."},
        {"COM1Flash=2.3 COM1Expected=2.5", "COM1", true, 0x5B,
         "Processor found. Flash version 2.3. ROM version 1.0. Self test passed."},
        {"COM1Flash=1.9 COM1Expected=2.5", "COM1", true, 0x2B, "Processor found. ROM version 1.0. Self test passed."},
        {"COM1State=rom", "COM1", true, 0x2B, "Processor unconfigured. ROM version 1.0. Self test passed."},
        {"COM1SelfTest=3", "COM1", true, 0x13,
         "Processor found. Flash version 2.5. ROM version 1.0. Self test failure code 3."},
        {"COM1RomMismatch=1", "COM1", true, 0x07, "ROM version mismatch."},
        {"COM1Answer3=14", "COM1", true, 0x01, "Processor or communications error"},
        {"COM1Answer3=6", "COM1", true, 0, "Unexpected error."},
        {"COM1Answer3=16", "COM1", true, 0, "Wrong type of external hardware"},
        {"COM1Answer3=17", "COM1", true, 0, "Bin file doesn't match external hardware"},
        {"COM1Answer3=99", "COM1", true, 0, "Unexpected state."},
        {"", "COM1", false, 0x01, "Available."},
        {"", "COM2", true, 0x01, "No response."},
        {"", "COM3", true, 0, "Not available."},
        {"COM4=inuse", "COM4", true, 0, "Not available."},
    };
    for (const auto& c : cases) {
        // A new simulation per case, so that settings such as COM1Answer3 do not carry over into
        // the next row.
        engine.Sova() = DpuSovaSim();
        Set(c.settings);
        // Starts with a leftover text to show that the probe replaces it and does not append.
        RWCString text("old");
        EXPECT_EQ(c.mask, ProbeSovaPortName(c.port, text, c.full)) << c.settings << " " << c.port;
        EXPECT_EQ(std::string(c.text), text.str()) << c.settings << " " << c.port;
    }
    // Already connected: the status request follows as for a processor found.
    engine.Sova() = DpuSovaSim();
    SovaConnect(link, "COM1");
    RWCString text;
    EXPECT_EQ(0x1B, ProbeSovaPort(1, text, true));
    // The port request was answered with 0a000000, which is 10 in little-endian order, and yet the
    // mask is the same 0x1B as in the first case.
    EXPECT_NE(std::string::npos, engine.Sova().Log().find("1 1 434f4d3100 4 0 0a000000"));
    // A reply of the wrong length is error 4.
    for (uint32_t f : {1u, 4u}) {
        engine.scriptClass = 1;
        engine.scriptFunction = f;
        // The length is given because the zeros inside would end the string after one byte. The
        // content is a valid word 1, so only the returned length of 2 is wrong.
        engine.scriptBytes = std::string("\x01\0\0\0", 4);
        engine.scriptReturned = 2;
        try {
            ProbeSovaPort(1, text, true);
            ADD_FAILURE() << f;
        } catch (QV_ERROR e) {
            EXPECT_EQ(4, e) << f;
        }
    }
}

TEST(SovaPort, SettingAndParsing)
{
    // COM may be all capitals or all small letters, and the digits must run to the end. 0 stands
    // for unusable text, so COM0 is refused too. COM4294967297 is 2^32 + 1 and would pass as port
    // 1 if the number wrapped at 32 bits.
    const struct { const char* text; int port; } cases[] = {
        {"COM3", 3}, {"com3", 3}, {"COM12", 12}, {"", 0}, {"COM", 0}, {"Com3", 0}, {"COM3x", 0}, {"COM0", 0},
        {"COM-1", 0}, {"COM 3", 0}, {"COM99999999999", 0}, {"COM4294967297", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.port, ParseComPort(c.text)) << c.text;
    EXPECT_EQ(0, ParseComPort(nullptr));
    EXPECT_EQ("COM7", FormatComPort(7).str());
    // The setting outlives the process, so it is removed before the default is checked and again
    // afterwards.
    IniWriteString("SOVA", "sova1port", nullptr);
    EXPECT_EQ("", GetSovaPort().str());
    SetSovaPort("COM2");
    EXPECT_EQ("COM2", GetSovaPort().str());
    IniWriteString("SOVA", "sova1port", nullptr);
    EXPECT_STREQ("Ok", SovaStatusText(1));
    EXPECT_STREQ("Bin file doesn't match external hardware", SovaStatusText(17));
    // Statuses 1 and 17 have texts of their own, while 0 and 18, one step outside on either side,
    // get the fallback.
    EXPECT_STREQ("Unrecognized status", SovaStatusText(0));
    EXPECT_STREQ("Unrecognized status", SovaStatusText(18));
}

TEST(SovaReport, FailuresAreShownUnderTheOperationName)
{
    testenv::ClearMessageBoxes();
    ReportSovaError(nullptr, SovaStatusText(11), "Connect");
    ReportSovaException(nullptr, 4, "Program Flash");
    // Fatal, because the two boxes are indexed below.
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_EQ("Connect failed: No processor connected.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Connect Failed", testenv::MessageBoxes()[0].caption);
    // The masks cut the flags down to icon and buttons, so other bits such as modality do not
    // matter here.
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION | MB_OK), testenv::MessageBoxes()[0].flags & (MB_ICONMASK | MB_TYPEMASK));
    EXPECT_EQ("Program Flash failed: " + std::string(GetErrorText(4)) + ".", testenv::MessageBoxes()[1].text);
}
