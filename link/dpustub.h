// The call stubs: one function per sound-engine operation, taking the link
// first and returning a plain status (0 success, else an error code). None
// throws a QVerror; 16, 19 and 34 mark the link dead.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <cstdint>

class DpuLink;
class QVdpuInfo;
struct QVdpuAlgInput;

// The engine's accepted value and its text, or one changed value of a group.
typedef void (*DpuValueCallback)(uint32_t id, int16_t value, const char* text, void* user);

// The guard around every client call: the wait cursor belongs to the
// outermost call and shows once it has waited "WaitTimeBeforeHourglass" ms.
class DpuCall {
public:
    DpuCall();
    ~DpuCall();
    DpuCall(const DpuCall&) = delete;
    DpuCall& operator=(const DpuCall&) = delete;
    static void Idle();
    static void ResetStart();
    static int Depth();
    static bool WaitCursorShown();
};
// The wait callback handed to every client.
void DpuIdleHook();

void DpuStubInit();
void DpuStartup();
void DpuShutdown();
int GetIgnoreABFlag();

// "PollBufferSize", 16..16384, read once per run (DpuStubInit starts a run).
int GetPollBufferSize(DpuLink* link);

int DpuSetValue(DpuLink* link, uint32_t id, int16_t value, DpuValueCallback callback, void* user);
int DpuSetString(DpuLink* link, uint32_t id, const char* string, DpuValueCallback callback, void* user);
int DpuGetValue(DpuLink* link, uint32_t id, int16_t& value, RWCString& text);
int DpuCreateChangeGroup(DpuLink* link, uint32_t& group, uint32_t initial);
int DpuReadChangeGroup(DpuLink* link, uint32_t group, DpuValueCallback callback, void* user, int* more);
int DpuInvalidateChangeGroup(DpuLink* link, uint32_t group);
int DpuAddToChangeGroup(DpuLink* link, uint32_t group, const uint32_t ids[], int count);
int DpuRemoveFromChangeGroup(DpuLink* link, uint32_t group, const uint32_t ids[], int count);
int DpuDestroyChangeGroup(DpuLink* link, uint32_t group);
int DpuDevCtl(DpuLink* link, uint32_t device, uint32_t command, uint32_t inLength, const void* in,
              uint32_t outLength, void* out, uint32_t* returned);
int DpuLoadPreset(DpuLink* link, uint32_t preset, bool flag);
int DpuPresetCommand1(DpuLink* link, uint32_t preset, bool flag);
int DpuPresetCommand4(DpuLink* link);
int DpuDecompile(DpuLink* link, uint32_t word);
int DpuCreateAlgorithm(DpuLink* link, uint32_t first, uint32_t second, const char* name,
                       const QVdpuAlgInput* args, uint32_t count);
int DpuCompile(DpuLink* link, uint32_t word, const char* text);
int DpuStart(DpuLink* link, uint32_t word);
int DpuGetInfo(DpuLink* link, uint32_t flags, QVdpuInfo* info);
int DpuGetStatus(DpuLink* link, uint8_t flags[3]);
int DpuRunTest(DpuLink* link, uint32_t bits, uint32_t argument);
int DpuRunTest1(DpuLink* link);
int DpuRunTest2(DpuLink* link);
int DpuRunTest4(DpuLink* link, uint32_t argument);
int DpuRunTest8(DpuLink* link);
int DpuPutChar(DpuLink* link, char c);
// length: in the capacity (at least 1), out the count; the text always ends in a zero.
int DpuReadText(DpuLink* link, char* buffer, uint32_t* length);
int DpuPutString(DpuLink* link, const char* text);

// Flags of info_getStatus; each written only on success unless noted.
int DpuGetLockedFlag(DpuLink* link, int& locked);
int DpuGetCompiledFlag(DpuLink* link, int& compiled);
int DpuHasHardwareFailure(DpuLink* link, int& failure); // cleared first
int DpuIsMuted(DpuLink* link, bool& muted);
int DpuGetStatusBit4(DpuLink* link, bool& on);
bool DpuIsEngineLocked(DpuLink* link);
bool DpuIsCompiled(DpuLink* link);

// The engine's lock and the compiled file, through info_get; the flag is
// written whatever the status.
int DpuLockEngine(DpuLink* link, int& locked);
int DpuUnlockEngine(DpuLink* link, int& stillLocked);
int DpuUnlockEngineQuiet(DpuLink* link);
int DpuIsFileCompiled(DpuLink* link, int& compiled, const char* fileName);
