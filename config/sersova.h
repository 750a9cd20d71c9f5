// Requests to the serial processors: each is a device-control request that
// the sound-engine server carries out on the processor's port. Wrappers throw
// a failed call's status as a QV_ERROR and a processor's refusal as its
// status text (RWCString).
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <cstdint>

class DpuLink;

// Status codes of the processors (the result code of a request).
enum {
    SovaOk = 1, SovaPortNotAvailable = 2, SovaRunningFromRom = 3, SovaRomMismatch = 4, SovaPortTimeout = 5,
    SovaSomethingUnusual = 6, SovaColdStartReady = 7, SovaNotColdStarted = 8, SovaUpgradeFailed = 9,
    SovaAlreadyConnected = 10, SovaNotConnected = 11, SovaHostFileNotFound = 12, SovaNoSettingsFile = 13,
    SovaCommError = 14, SovaNoFlashSpace = 15, SovaWrongHardware = 16, SovaBinMismatch = 17,
};

// The probe mask.
enum {
    SovaProbeAvailable = 0x01, SovaProbeFound = 0x02, SovaProbeRomMismatch = 0x04, SovaProbeSelfTest = 0x08,
    SovaProbeConfigured = 0x10, SovaProbeNeedsFlash = 0x20, SovaProbeFlashOld = 0x40,
};

// Device classes and the lengths of the records.
enum { SovaClassLink = 1, SovaClassPresets = 2, SovaClassConfig = 3, SovaClassEngine = 4 };
enum { SovaTextField = 260, SovaInfoSize = 13 };

const char* SovaStatusText(uint32_t code);

// Port setting: section "SOVA", key "sova1port".
RWCString GetSovaPort();
void SetSovaPort(const char* port);
// "COM" or "com" then digits only, a number from 1 up; anything else is 0.
int ParseComPort(const char* text);
RWCString FormatComPort(int port);

// On link A, with the wait cursor.
int ProbeSovaPortName(const char* port, RWCString& text, bool full);
int ProbeSovaPort(int port, RWCString& text, bool full);

void SovaDownloadFile(DpuLink* link, const char* hostPath, const char* processorFile);
void SovaUploadFile(DpuLink* link, const char* hostPath, const char* processorFile);
void SovaConnect(DpuLink* link, const char* port);
void SovaDisconnect(DpuLink* link, bool quiet);
bool SovaFileExists(DpuLink* link, const char* file);
bool SovaIsConnected(DpuLink* link);
RWCString SovaReadFileText(DpuLink* link, const char* file);
bool SovaIsSystemChanged(DpuLink* link);
bool SovaIsRunningBootConfig(DpuLink* link);
void SovaSetSystemChanged(DpuLink* link, bool on);
void SovaSetRunningBootConfig(DpuLink* link, bool on);
void SovaDeleteFile(DpuLink* link, const char* file);
bool SovaSavePreset(DpuLink* link, uint32_t preset, bool flag);
bool SovaLoadPreset(DpuLink* link, uint32_t preset, bool flag);
bool SovaRecreatePresets(DpuLink* link);
void SovaEngage(DpuLink* link);
bool SovaDisengage(DpuLink* link, bool quiet);
void SovaOnline(DpuLink* link);
void SovaOffline(DpuLink* link, bool quiet);
void SovaInstallCode(DpuLink* link);
void SovaInstallPresets(DpuLink* link);
void SovaInstallBootable(DpuLink* link);
RWCString SovaGetConfigurationName(DpuLink* link);
bool SovaIsConfigured(DpuLink* link);
bool SovaConfigurationsMatch(DpuLink* link);
bool SovaPresetsMatch(DpuLink* link);
bool SovaSync(DpuLink* link);
void SovaRequest3_9(DpuLink* link);
bool QvdpuConfigNameSet(DpuLink* link, const char* name);

// Waits while the server's preset operation runs; a busy bit that stays set
// past the limit throws 16 rather than freezing the program.
bool SovaWaitIdle(DpuLink* link);
// The limit in ms (60000); answers the one before.
unsigned long SetSovaWaitLimit(unsigned long ms);
bool SovaLinkStatus(DpuLink* link);

void ReportSovaError(HWND owner, const char* text, const char* operation);
void ReportSovaException(HWND owner, int code, const char* operation);
