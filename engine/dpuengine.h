// The emulated sound engine behind the stand-in server: it remembers what the
// program creates, compiles and sets, and answers as the boards would. The
// same class serves in-process, for tests that need an engine but not the
// server process.
#pragma once
#include "engine/dpudiag.h"
#include "engine/dpusova.h"
#include "qv/rpcdpu.h"
#include <map>
#include <string>
#include <vector>

// The test-only device of devctl. It answers only while the engine's test
// control is on (profile key "TestControl" of section "QVDPU", or
// EnableTestControl); otherwise it is an unknown device (42).
enum {
    DpuTestDevice = 99,
    DpuTestFail = 1,      // in: u32 status, u32 mode (DpuFailReply, DpuFailTransport), u32 calls (0: until cleared)
    DpuTestHardware = 2,  // in: u32 on
    DpuTestRunning = 3,   // in: configuration name; the engine runs it, as if compiled and started
    DpuTestClear = 4,     // every injection off
    DpuTestReport = 5,    // out: the engine's state as "key=value" lines
    DpuTestInput = 6,     // out: the terminal input received since the last request
    DpuTestSova = 7,      // in: "key=value" words for the ports and processors (DpuSovaSim::Apply)
    DpuTestSovaReport = 8, // out: the processors' state as "key=value" lines
    DpuTestSovaLog = 9,   // out: the device requests, one line each: class function input-hex
                          // output-length status output-hex ("-" for none)
    DpuTestSovaLogClear = 10,
    DpuTestDiag = 11,     // in: "key=value" lines for the hardware tests (DpuDiagSim::Apply)
    DpuTestCallLog = 12,  // out: the operations served since the last clear, one line each
    DpuTestCallLogClear = 13,
    DpuTestBusy = 14,     // in: u32 queries, u32 ms, then an operation name ("" for all): how long
                          // that operation keeps the engine working (both must pass)
    DpuTestEngineError = 15, // in: u32 code, u32 place, then an operation name ("" for cc_compile; else
                             // cc_decompile): the next such operation ends with that error there
    DpuTestFailOperation = 16, // in: u32 status, u32 calls (0: until cleared), then the operation's name
    DpuTestStatusBit4 = 17, // in: u32 on; bit 4 of the first status byte
};
enum { DpuFailReply = 0, DpuFailTransport = 1 };

// Device requests the engine knows.
enum {
    DpuDeviceProcessor = 1, // the serial processors (simulated, DpuSovaSim)
    DpuDevicePresets = 2,
    DpuDeviceSoundProcessor = 3,
    DpuDeviceEngine = 4,    // compile options and the configuration name
};

class DpuEngine : public QVdpuVirtual {
public:
    DpuEngine();
    ~DpuEngine() override {}

    // The channel of the call being served: the engine lock and the change
    // groups belong to the caller.
    void SetCaller(int channel) { caller = channel; }
    int Caller() const { return caller; }

    // Everything the engine prints goes to every logged-on terminal and here.
    using OutputHook = void (*)(void* user, const char* text);
    void SetOutputHook(OutputHook hook, void* user) { outputHook = hook; outputUser = user; }
    void Print(const std::string& text);

    // Test control: the profile keys of section "QVDPU" ("TestControl",
    // "TestFailStatus", "TestFailMode", "TestFailCount", "TestHardwareFailure",
    // "TestRunning") are read only when "TestControl" is true.
    void LoadTestSettings();
    void EnableTestControl(bool on) { testControl = on; }
    bool TestControlEnabled() const { return testControl; }
    // A failure injected for the transport: the status the message answers
    // with instead of carrying the call out, 0 for none. Consumes one call.
    int TakeTransportFailure(uint8_t code, uint32_t device);
    std::string Report() const;
    // The operations served, in order: the name, and for devctl the device,
    // the command and the first input word, for cc_createAlg the first word
    // and the engine id, for pcg_create the initial word.
    const std::vector<std::string>& CallLog() const { return callLog; }
    void ClearCallLog() { callLog.clear(); }
    DpuSovaSim& Sova() { return sova; }
    DpuDiagSim& Diag() { return diag; }
    // The flash of the simulated processors lives there and outlives the server.
    void SetFlashFolder(const std::string& folder) { sova.SetFlashFolder(folder); }

    // The operations.
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
               void* out, uint32_t* returned) override;
    int16_t prm_setvalue(uint32_t id, int16_t value, char* text, int* status, uint32_t flags,
                         uint32_t* extra) override;
    int16_t prm_setstring(uint32_t id, char* string, int* status, uint32_t flags, uint32_t* extra) override;
    int16_t prm_getvalue(uint32_t id, char* text, int* status) override;
    uint32_t pcg_create(uint32_t first, uint32_t* group, int* status) override;
    int pcg_destroy(uint32_t group, int* status) override;
    uint32_t pcg_read(uint32_t group, uint32_t mode, void* buffer, uint32_t* size, int* status) override;
    uint32_t pcg_invalidate(uint32_t group, int* status) override;
    int pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override;
    int pcg_parmsaddall(uint32_t group, uint32_t second, uint32_t* count, int* status) override;
    int pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override;
    int cc_createAlg(uint32_t first, uint32_t second, const char* name, const QVdpuAlgInput* args,
                     uint32_t count, int* status) override;
    int cc_destroyAlg(uint32_t first, uint32_t second, int* status) override;
    int cc_compile(uint32_t first, const char* text, int* status) override;
    int cc_decompile(uint32_t first, int* status) override;
    int cc_start(uint32_t first, int* status) override;
    int info_get(uint32_t flags, QVdpuInfo* info, int* status) override;
    QVdpuStatus info_getStatus(int* status) override;
    int dgs_runTest(uint32_t bits, uint32_t argument, int* status) override;
    int pst_save(uint32_t preset, int* status) override;
    int pst_load(uint32_t preset, int* status) override;
    uint32_t tio_logon(int* status) override;
    int tio_logoff(uint32_t handle, int* status) override;
    uint32_t tio_write(uint32_t handle, const void* buffer, uint32_t length, int* status) override;
    uint32_t tio_read(uint32_t handle, void* buffer, uint32_t capacity, int* status) override;
    uint32_t tio_putchar(uint32_t handle, uint8_t c, int* status) override;
    uint32_t tio_putoutstr(const char* text, int* status) override;

    // Special parameters the program reads.
    enum : uint32_t { AllMuteId = 0x81000201, SelectorId = 0x81000301 };
    enum State { NotCompiled, Compiled, Running };

    State GetState() const { return state; }
    const std::string& CompiledName() const { return compiledName; }
    bool HasParameter(uint32_t id) const { return params.count(id) != 0; }
    size_t AlgorithmCount() const { return algorithms.size(); }
    size_t GroupCount() const { return groups.size(); }

private:
    struct Algorithm {
        uint32_t first;
        uint32_t id;
        std::string text;
        std::vector<QVdpuAlgInput> inputs;
    };
    struct Parameter {
        int16_t value;
        std::string text;
    };
    struct Group {
        int owner;
        uint32_t kind;
        std::vector<uint32_t> members;
        std::vector<uint32_t> changed;
    };

    bool Refuse(int* status, const char* name);
    bool Known(uint32_t id) const;
    const Algorithm* FindAlgorithm(uint32_t id) const;
    bool Covers(const Group& g, uint32_t id) const;
    void MarkChanged(uint32_t id);
    void MarkMembers(Group& g, uint32_t member);
    Parameter& Param(uint32_t id);
    void Store(uint32_t id, int16_t value, const std::string& text);
    void SetBusy(const char* operation);
    bool Busy();
    // An error a test injected for this operation, now its progress error.
    bool TakeInjectedError(const char* operation);
    void Log(const char* name, const char* detail);
    QVdpuStatus Flags();
    std::string PresetPath(uint32_t number, bool whole) const;
    int SavePreset(uint32_t number, bool whole);
    int LoadPreset(uint32_t number, bool whole);
    int DevicePresets(uint32_t command, uint32_t inLength, const void* in);
    int DeviceEngine(uint32_t command, uint32_t inLength, const void* in);
    int DeviceTest(uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
                   uint32_t* returned);
    void ResetParameters();
    DpuSovaContent Content() const;
    void Run(const std::string& name);
    void Input(const std::string& text);

    int caller = 0;
    OutputHook outputHook = nullptr;
    void* outputUser = nullptr;

    State state = NotCompiled;
    std::string compiledName;
    std::vector<Algorithm> algorithms;
    std::map<uint32_t, Parameter> params;
    std::map<uint32_t, Group> groups;
    uint32_t nextGroup = 1;
    int busyQueries = 0;
    unsigned long busySince = 0;
    unsigned long busyMillis = 0;
    std::string busyOperation;
    // A longer span a test asked for, for one operation or for all.
    int spanQueries = 0;
    unsigned long spanMillis = 0;
    std::string spanOperation;
    uint32_t injectedError = 0;
    uint32_t injectedPlace = 0;
    std::string injectedOperation;
    std::vector<std::string> callLog;
    uint32_t progressError = 0;
    uint32_t progressPlace = 0;
    int lockOwner = -1;
    bool hardwareFailure = false;
    bool statusBit4 = false;

    uint32_t sampleRate = 48000;
    uint32_t delayCompensation = 0;
    uint32_t externalSync = 0;
    uint32_t multiDropAddress = 0;
    std::string configurationName;

    struct Terminal {
        int owner;          // the caller that logged it on
        std::string output; // not yet read
    };
    std::map<uint32_t, Terminal> terminals; // by handle
    uint32_t nextTerminal = 1;
    std::string input;

    DpuSovaSim sova;
    DpuDiagSim diag;

    bool testControl = false;
    int failStatus = 0;
    int failMode = DpuFailReply;
    uint32_t failCalls = 0; // 0 with a status: until cleared
    std::string failOperation; // the one operation the failure is for; "" for all
    std::map<std::string, unsigned> calls;
};
