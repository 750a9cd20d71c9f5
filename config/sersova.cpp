/*
 * Wraps the numbered requests of the processor link, grouped in classes, as functions that return
 * plain values or throw. A failed request leaves as a QV_ERROR and a bad result code inside a
 * successful one as an RWCString text, so callers have to expect both. The helpers at the top
 * build the little-endian records and check the answers; most public functions only choose class,
 * number and argument. The port probe combines several requests into a mask of SovaProbe bits, and
 * saving or loading a preset also waits until the link is idle, within a limit shared by all
 * links.
 */
#include "config/sersova.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpcdpu.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <cstdio>
#include <cstring>

namespace {

// Milliseconds that SovaWaitIdle allows before it gives up; SetSovaWaitLimit changes it for every
// link at once.
unsigned long g_waitLimit = 60000;

void Check(int status)
{
    if (status) throw QV_ERROR(status);
}

// Judges the code inside the answer, whereas Check judges whether the request itself went through.
// Check has to come first, as ResultRequest does it, because after a failed request the code may
// be just its preset.
void CheckResult(uint32_t code)
{
    if (code != SovaOk) throw RWCString(SovaStatusText(code));
}

// A text that must fit a 260-byte field with its zero; longer ones are
// refused before anything is sent, never cut.
void CheckLength(const char* text, const char* what)
{
    // With a field of 260 bytes a text of 259 characters passes and one of 260 is refused, since
    // its zero would not fit. Null passes and is later sent as empty.
    if (text && std::strlen(text) > SovaTextField - 1) throw RWCString(RWCString(what) + " is too long: " + text);
}

// Counts the terminating zero: 5 for "COM1", 1 for null or empty.
uint32_t TextLength(const char* text) { return static_cast<uint32_t>(std::strlen(text ? text : "") + 1); }

int Request(DpuLink* link, uint32_t cls, uint32_t fn, uint32_t inLength, const void* in, uint32_t outLength,
            void* out, uint32_t* returned = nullptr)
{
    return DpuDevCtl(link, cls, fn, inLength, in, outLength, out, returned);
}

int TextRequest(DpuLink* link, uint32_t cls, uint32_t fn, const char* text, uint32_t outLength, void* out,
                uint32_t* returned = nullptr)
{
    const char* t = text ? text : "";
    return Request(link, cls, fn, TextLength(t), t, outLength, out, returned);
}

// A request whose answer is a result code preset to the value given.
uint32_t ResultRequest(DpuLink* link, uint32_t cls, uint32_t fn, uint32_t inLength, const void* in,
                       uint32_t preset)
{
    uint8_t result[4];
    // The preset is what the caller sees if the request succeeds without writing an answer.
    // Transfer presets a failure code, so silence counts as an error there, while SovaConnect
    // presets SovaOk and takes silence as success.
    PutLE32(result, preset);
    Check(Request(link, cls, fn, inLength, in, sizeof result, result));
    return GetLE32(result);
}

// Sends the value as four little-endian bytes, so 2 goes out as 02 00 00 00, and throws if the
// request fails.
void WordRequest(DpuLink* link, uint32_t cls, uint32_t fn, uint32_t value, uint32_t outLength = 0,
                 void* out = nullptr, uint32_t* returned = nullptr)
{
    uint8_t in[4];
    PutLE32(in, value);
    Check(Request(link, cls, fn, sizeof in, in, outLength, out, returned));
}

// A text answer, taken only up to what came back and the field, and always
// terminated.
RWCString TextAnswer(const char* buffer, uint32_t returned)
{
    // If 6 bytes came back and the fourth is zero, the text is the first 3; without a zero all 6
    // are taken. Nothing returned gives an empty text.
    size_t n = returned < SovaTextField ? returned : SovaTextField;
    const void* zero = std::memchr(buffer, 0, n);
    if (zero) n = static_cast<const char*>(zero) - buffer;
    return RWCString(buffer, n);
}

void Transfer(DpuLink* link, uint32_t fn, const char* hostPath, const char* processorFile)
{
    CheckLength(hostPath, "The host path");
    CheckLength(processorFile, "The processor file name");
    QVcursorWait wait;
    // Two fixed fields, the host path at offset 0 and the processor file at SovaTextField. The
    // copies leave out the terminators and rely on the zero fill for them, which holds only
    // because both lengths were checked above.
    uint8_t record[2 * SovaTextField] = {};
    if (hostPath) std::memcpy(record, hostPath, std::strlen(hostPath));
    if (processorFile) std::memcpy(record + SovaTextField, processorFile, std::strlen(processorFile));
    CheckResult(ResultRequest(link, SovaClassLink, fn, sizeof record, record, SovaSomethingUnusual));
}

// Reads one flag by its number through request 17. The byte starts at 0, so an answer that was not
// written reads as not set.
bool Flag(DpuLink* link, uint32_t flag)
{
    uint8_t value = 0;
    WordRequest(link, SovaClassLink, 17, flag, 1, &value);
    return value != 0;
}

// Request 7 answers several questions, chosen by the code: 1 to 3 give a yes or no byte here, and
// 0 gives the text that SovaGetConfigurationName reads.
bool Query(DpuLink* link, uint32_t code)
{
    QVcursorWait wait;
    uint8_t answer = 0;
    WordRequest(link, SovaClassConfig, 7, code, 1, &answer);
    return answer != 0;
}

bool Preset(DpuLink* link, uint32_t fn, uint32_t preset, bool flag)
{
    QVcursorWait wait;
    uint8_t record[8];
    PutLE32(record, preset);
    PutLE32(record + 4, flag ? 1 : 0);
    Check(Request(link, SovaClassPresets, fn, sizeof record, record, 0, nullptr));
    // The request only starts the work as far as the caller is concerned; waiting here makes the
    // return mean that the link is idle again. Errors and timeouts throw, so the only value
    // returned is true.
    return SovaWaitIdle(link);
}

void Plain(DpuLink* link, uint32_t cls, uint32_t fn)
{
    QVcursorWait wait;
    Check(Request(link, cls, fn, 0, nullptr, 0, nullptr));
}

DpuLink* LinkA()
{
    DpuLink* a = nullptr;
    DpuLink* b = nullptr;
    GetDpuLinks(a, b);
    return a;
}

uint32_t ProbeRequest(DpuLink* link, uint32_t fn, const char* port)
{
    uint8_t result[4];
    PutLE32(result, SovaOk);
    uint32_t returned = 0;
    Check(TextRequest(link, SovaClassLink, fn, port, sizeof result, result, &returned));
    // Stricter than ResultRequest: an answer that is not exactly four bytes is error 4, so the
    // SovaOk preset cannot be mistaken for a real answer.
    if (returned != sizeof result) throw QV_ERROR(4);
    return GetLE32(result);
}

// A format may use just the first number; printf evaluates and ignores surplus arguments, which is
// why the self-test text can pass 0 as the second.
void Append(RWCString& text, const char* format, unsigned a, unsigned b)
{
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    text += line;
}

} // namespace

const char* SovaStatusText(uint32_t code)
{
    // Indexed by the status code, so the order must follow the numbering of the codes. Slot 0 is a
    // null that the range test keeps from being returned; 17 is the last entry, and 18 already
    // gives the fallback text.
    static const char* const texts[] = {
        nullptr,
        "Ok",
        "Port not available",
        "Running from ROM",
        "ROM version mismatch",
        "Port timeout",
        "Something unusual",
        "Cold-started and ready to upgrade",
        "Processor not cold-started",
        "Upgrade command failed",
        "Port already connected to a processor",
        "No processor connected",
        "Host file not found",
        "The processor contains no settings file to upload",
        "Processor or communications error",
        "No space in Flash RAM",
        "Wrong type of external hardware",
        "Bin file doesn't match external hardware",
    };
    if (code >= 1 && code < sizeof texts / sizeof texts[0]) return texts[code];
    return "Unrecognized status";
}

// ---------------------------------------------------------------------------
// The port setting

RWCString GetSovaPort()
{
    char buffer[32] = "";
    IniGetString("SOVA", "sova1port", "", buffer, sizeof buffer);
    return RWCString(buffer);
}

void SetSovaPort(const char* port) { IniWriteString("SOVA", "sova1port", port ? port : ""); }

// Returns 0 for anything that is not a port, and therefore for "COM0" too. "COM12" gives 12, while
// "Com1", "COM" and "COM1:" all give 0, because the prefix must be in one case and digits must
// follow to the end.
int ParseComPort(const char* text)
{
    if (!text || (std::strncmp(text, "COM", 3) != 0 && std::strncmp(text, "com", 3) != 0)) return 0;
    const char* digits = text + 3;
    if (!*digits) return 0;
    unsigned long long n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        n = n * 10 + static_cast<unsigned>(*p - '0');
        // Tested after each digit, so n is at most 0x7FFFFFFF before the next multiplication and
        // the 64-bit value cannot overflow.
        if (n > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(n);
}

RWCString FormatComPort(int port)
{
    char text[16];
    std::snprintf(text, sizeof text, "COM%d", port);
    return RWCString(text);
}

// ---------------------------------------------------------------------------
// The probe

int ProbeSovaPortName(const char* port, RWCString& text, bool full)
{
    QVcursorWait wait;
    CheckLength(port, "The port name");
    DpuLink* link = LinkA();
    int mask = 0;
    switch (ProbeRequest(link, 1, port)) {
    case SovaOk:
        text = "Available.";
        mask = SovaProbeAvailable;
        // A free port is enough for a quick probe. A port that is already connected goes on to the
        // processor check even when full is false.
        if (!full) return mask;
        break;
    case SovaPortNotAvailable:
        text = "Not available.";
        return 0;
    case SovaAlreadyConnected:
        text = "Processor found.";
        mask = SovaProbeAvailable | SovaProbeFound;
        break;
    default:
        text = "Unexpected state.";
        return 0;
    }
    switch (ProbeRequest(link, 3, port)) {
    case SovaOk:
        text = "Processor found.";
        mask |= SovaProbeFound | SovaProbeConfigured;
        break;
    case SovaRunningFromRom:
        text = "Processor unconfigured.";
        mask |= SovaProbeFound | SovaProbeNeedsFlash;
        break;
    case SovaRomMismatch:
        text = "ROM version mismatch.";
        return mask | SovaProbeFound | SovaProbeRomMismatch;
    case SovaPortTimeout:
        text = "No response.";
        // Returned without the mask gathered so far: if the first request had reported a connected
        // processor, its Found bit is dropped, since nothing answered.
        return SovaProbeAvailable;
    case SovaCommError:
        text = "Processor or communications error";
        return SovaProbeAvailable;
    case SovaPortNotAvailable:
        text = "The com port is not available.";
        return 0;
    case SovaSomethingUnusual:
        text = "Unexpected error.";
        return 0;
    case SovaWrongHardware:
        text = "Wrong type of external hardware";
        return 0;
    case SovaBinMismatch:
        text = "Bin file doesn't match external hardware";
        return 0;
    default:
        text = "Unexpected state.";
        return 0;
    }
    uint8_t info[SovaInfoSize] = {};
    uint32_t returned = 0;
    Check(Request(link, SovaClassLink, 4, 0, nullptr, sizeof info, info, &returned));
    // The fields below are read by position, so a record of any other length is refused rather
    // than read in part.
    if (returned != sizeof info) throw QV_ERROR(4);
    unsigned romMajor = info[0], romMinor = info[1], flashMajor = info[2], flashMinor = info[3];
    unsigned expMinor = info[7], expMajor = info[10], selfTest = info[12];
    if (mask & SovaProbeConfigured) {
        // A different major version, higher or lower, makes the flash unusable: with 3.4 expected,
        // 2.9 loses Configured and gets NeedsFlash. With the same major only an older minor
        // matters: 3.1 stays configured and is marked old, and 3.5 is left alone.
        if (flashMajor != expMajor) {
            mask &= ~SovaProbeConfigured;
            mask |= SovaProbeNeedsFlash;
        } else if (flashMinor < expMinor) {
            mask |= SovaProbeFlashOld;
        }
    }
    // Tested again because the comparison above may have removed the bit; a flash version is
    // reported only for a processor that still counts as configured.
    if (mask & SovaProbeConfigured) Append(text, " Flash version %u.%u.", flashMajor, flashMinor);
    Append(text, " ROM version %u.%u.", romMajor, romMinor);
    // Zero is a pass. Any other code leaves the SelfTest bit out, and PromptFlashUpgrade reads
    // that absence together with Found as a self-test failure.
    if (selfTest == 0) {
        text += " Self test passed.";
        return mask | SovaProbeSelfTest;
    }
    Append(text, " Self test failure code %u.", selfTest, 0);
    return mask;
}

int ProbeSovaPort(int port, RWCString& text, bool full)
{
    return ProbeSovaPortName(FormatComPort(port), text, full);
}

// ---------------------------------------------------------------------------
// Class 1: the processor link

void SovaDownloadFile(DpuLink* link, const char* hostPath, const char* processorFile)
{
    Transfer(link, 9, hostPath, processorFile);
}

void SovaUploadFile(DpuLink* link, const char* hostPath, const char* processorFile)
{
    Transfer(link, 10, hostPath, processorFile);
}

void SovaConnect(DpuLink* link, const char* port)
{
    CheckLength(port, "The port name");
    QVcursorWait wait;
    const char* t = port ? port : "";
    CheckResult(ResultRequest(link, SovaClassLink, 11, TextLength(t), t, SovaOk));
}

void SovaDisconnect(DpuLink* link, bool quiet)
{
    QVcursorWait wait;
    uint8_t result[4];
    PutLE32(result, SovaOk);
    int st = Request(link, SovaClassLink, 12, 0, nullptr, sizeof result, result);
    // The request has been sent either way; quiet only drops its outcome, both the status and the
    // result code, so that clean-up code does not get an exception from it.
    if (quiet) return;
    Check(st);
    CheckResult(GetLE32(result));
}

bool SovaFileExists(DpuLink* link, const char* file)
{
    CheckLength(file, "The processor file name");
    QVcursorWait wait;
    int st = TextRequest(link, SovaClassLink, 14, file, 0, nullptr);
    // This one status means that the file is absent and is an answer, not an error; all others are
    // thrown.
    if (st == 627) return false;
    Check(st);
    return true;
}

// Does not throw on a failed request but counts it as not connected. The preset is a failure code
// for the same reason: only a written SovaOk gives true.
bool SovaIsConnected(DpuLink* link)
{
    uint8_t result[4];
    PutLE32(result, SovaSomethingUnusual);
    if (Request(link, SovaClassLink, 15, 0, nullptr, sizeof result, result)) return false;
    return GetLE32(result) == SovaOk;
}

RWCString SovaReadFileText(DpuLink* link, const char* file)
{
    CheckLength(file, "The processor file name");
    QVcursorWait wait;
    char buffer[SovaTextField] = {};
    uint32_t returned = 0;
    Check(TextRequest(link, SovaClassLink, 16, file, sizeof buffer, buffer, &returned));
    RWCString drive, dir, name, ext;
    SplitPath(TextAnswer(buffer, returned), drive, dir, name, ext);
    // Only the name part of the answer is returned; drive, directory and extension are split off
    // and dropped.
    return name;
}

bool SovaIsSystemChanged(DpuLink* link) { return Flag(link, 1); }
bool SovaIsRunningBootConfig(DpuLink* link) { return Flag(link, 2); }
// Requests 18 and 19 turn a flag on and off, and the last argument is the flag number that Flag
// reads back: 1 here, 2 in the function below.
void SovaSetSystemChanged(DpuLink* link, bool on) { WordRequest(link, SovaClassLink, on ? 18 : 19, 1); }
void SovaSetRunningBootConfig(DpuLink* link, bool on) { WordRequest(link, SovaClassLink, on ? 18 : 19, 2); }

void SovaDeleteFile(DpuLink* link, const char* file)
{
    CheckLength(file, "The processor file name");
    QVcursorWait wait;
    Check(TextRequest(link, SovaClassLink, 20, file, 0, nullptr));
}

// ---------------------------------------------------------------------------
// Class 2: presets

bool SovaSavePreset(DpuLink* link, uint32_t preset, bool flag) { return Preset(link, 1, preset, flag); }
bool SovaLoadPreset(DpuLink* link, uint32_t preset, bool flag) { return Preset(link, 2, preset, flag); }

// Unlike saving or loading a preset this does not wait for the link to become idle; a caller that
// needs that has to call SovaWaitIdle.
bool SovaRecreatePresets(DpuLink* link)
{
    Plain(link, SovaClassPresets, 4);
    return true;
}

// Returns the previous limit so that a caller can put it back after a longer or shorter wait.
unsigned long SetSovaWaitLimit(unsigned long ms)
{
    unsigned long before = g_waitLimit;
    g_waitLimit = ms;
    return before;
}

bool SovaWaitIdle(DpuLink* link)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        QVdpuInfo info(0);
        Check(DpuGetInfo(link, 0, &info));
        // The low bit of flags[2] means busy. The error in word1 is looked at only once that bit
        // is clear, so it belongs to finished work.
        if (!(info.flags[2] & 1)) {
            if (info.word1) throw QV_ERROR(static_cast<long>(info.word1));
            return true;
        }
        // Tested after the poll, so even a limit of 0 asks once and an idle link still succeeds.
        // At 100 ms a pass, the initial 60000 allows roughly 600 polls before error 16.
        if (::GetTickCount() - start >= g_waitLimit) throw QV_ERROR(16);
        ::Sleep(100);
    }
}

bool SovaLinkStatus(DpuLink* link)
{
    uint8_t flags[3] = {};
    Check(DpuGetStatus(link, flags));
    return (flags[0] & 0x80) != 0;
}

// ---------------------------------------------------------------------------
// Class 3: the processor's configuration

void SovaEngage(DpuLink* link) { Plain(link, SovaClassConfig, 1); }

// With quiet a failed request gives false; without it the failure is thrown, so false cannot come
// back.
bool SovaDisengage(DpuLink* link, bool quiet)
{
    int st = Request(link, SovaClassConfig, 2, 0, nullptr, 0, nullptr);
    if (st && quiet) return false;
    Check(st);
    return true;
}

void SovaOnline(DpuLink* link) { Plain(link, SovaClassConfig, 3); }

void SovaOffline(DpuLink* link, bool quiet)
{
    QVcursorWait wait;
    int st = Request(link, SovaClassConfig, 4, 0, nullptr, 0, nullptr);
    if (!quiet) Check(st);
}

// Installing code and installing presets are the same request; the word sent, 0 here and 1 in
// SovaInstallPresets, selects between them.
void SovaInstallCode(DpuLink* link)
{
    QVcursorWait wait;
    WordRequest(link, SovaClassConfig, 5, 0);
}

void SovaInstallPresets(DpuLink* link)
{
    QVcursorWait wait;
    WordRequest(link, SovaClassConfig, 5, 1);
}

void SovaInstallBootable(DpuLink* link) { Plain(link, SovaClassConfig, 6); }

RWCString SovaGetConfigurationName(DpuLink* link)
{
    QVcursorWait wait;
    char buffer[SovaTextField] = {};
    uint32_t returned = 0;
    WordRequest(link, SovaClassConfig, 7, 0, sizeof buffer, buffer, &returned);
    return TextAnswer(buffer, returned);
}

bool SovaIsConfigured(DpuLink* link) { return Query(link, 1); }
bool SovaConfigurationsMatch(DpuLink* link) { return Query(link, 2); }
bool SovaPresetsMatch(DpuLink* link) { return Query(link, 3); }

bool SovaSync(DpuLink* link)
{
    Plain(link, SovaClassConfig, 8);
    return true;
}

void SovaRequest3_9(DpuLink* link) { Plain(link, SovaClassConfig, 9); }

bool QvdpuConfigNameSet(DpuLink* link, const char* name)
{
    QVcursorWait wait;
    Check(TextRequest(link, SovaClassEngine, 1, name, 0, nullptr));
    return true;
}

// ---------------------------------------------------------------------------

void ReportSovaError(HWND owner, const char* text, const char* operation)
{
    RWCString op(operation ? operation : "");
    ShowMessageBox(owner, op + " failed: " + (text ? text : "") + ".", op + " Failed", MB_ICONEXCLAMATION | MB_OK);
}

// The counterpart for a caught QV_ERROR, whose number is first turned into text.
void ReportSovaException(HWND owner, int code, const char* operation)
{
    ReportSovaError(owner, GetErrorText(code), operation);
}
