// The serial processors behind the stand-in server: one simulated processor
// (or none) on each of the ports COM1 to COM4, answering the requests of
// device classes 1 (processor link) and 3 (processor configuration).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the engine holds that a processor can install: identities of the
// compiled content and of the preset files, so the same view compiled again
// matches what was installed.
struct DpuSovaContent {
    bool compiled = false;
    uint32_t codeId = 0, codeSize = 0;
    uint32_t presetId = 0, presetSize = 0;
    std::string name; // the configuration name the engine was told
};

class DpuSovaSim {
public:
    enum { Ports = 4, TextField = 260 };
    enum PortKind { Absent, InUse, Free, WithProcessor };
    enum FlashState { Programmed, FromRom, ColdStarted };

    DpuSovaSim();

    // "key=value" settings, from the profile (section "QVDPU") or the test
    // control: COMn (absent, inuse, free, processor), COMnRom, COMnFlash,
    // COMnExpected ("major.minor"), COMnSelfTest, COMnState (programmed, rom,
    // coldstarted), COMnFlashCapacity, COMnRamCapacity, COMnAnswer3,
    // COMnAnswer5, COMnNoPower, COMnCable, COMnRomMismatch, ProgramMillis,
    // PowerMillis, PresetMillis, PresetWaitError. False for an unknown key.
    // Events, from the test control only:
    // - COMnDrop (any value): the link to the processor on COMn breaks, as a
    //   pulled plug would break it for a moment: a connection there ends, so
    //   1/15 answers 11 until the next 1/11; the processor keeps what it runs.
    // - COMnSavedView (a view file's path, without blanks): the processor
    //   holds that view as saved to it: the view file and its preset files
    //   packed as the program packs them, in the file "VextalSettingsVer1.0"
    //   (its host name the view's path with ".pak"), and the saved
    //   configuration installed for booting and running, so the processor
    //   reads as configured, running its boot configuration and unchanged.
    //   An empty value removes the saved file. False when nothing packs.
    bool Apply(const std::string& key, const std::string& value);
    // Whitespace-separated "key=value" words; the first bad one is returned.
    std::string ApplyAll(const std::string& words);
    void LoadSettings();

    // The folder that holds each processor's flash; empty keeps it in memory.
    // Setting it reads what is there: a power-up.
    void SetFlashFolder(const std::string& folder);

    int Devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
               void* out, uint32_t* returned, const DpuSovaContent& content);
    bool Connected() const;
    // A value set in the engine while the processor runs on-line: what it
    // runs now differs from what it saved (flag 1).
    void ValueSet();
    std::string Report() const;
    std::string Log() const { return log; }
    void ClearLog() { log.clear(); }
    void Record(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                int status, const void* out, uint32_t returned);

    // Preset operations of class 2: the busy time and the error left after it.
    // The outcome stays until another operation begins (EndPresetOutcome).
    void StartPresetWait(int immediateStatus);
    bool PresetBusy() const;
    bool PresetPending() const { return presetPending; }
    uint32_t PresetOutcome() const;
    void EndPresetOutcome();

private:
    struct File {
        std::string bytes;
        std::string host;
    };
    struct Installed {
        bool present = false;
        uint32_t id = 0, size = 0;
        std::string name;
    };
    struct Processor {
        int romMajor = 1, romMinor = 0, flashMajor = 2, flashMinor = 5, expMajor = 2, expMinor = 5;
        int selfTest = 0;
        FlashState state = Programmed, stateBeforeCold = Programmed;
        bool romMismatch = false, noPower = false, cable = true;
        unsigned long coldAt = 0;
        bool programming = false;
        unsigned long programAt = 0;
        bool engaged = false, online = false, flag1 = false, flag2 = false;
        Installed code, presets, boot;
        std::string configName;
        std::map<std::string, File> files;
        uint32_t flashCapacity = 1u << 20, ramCapacity = 1u << 20;
        int answer3 = 0, answer5 = 0;
    };

    Processor* At(int port);
    void Settle(int port);
    uint32_t FlashUsed(const Processor& p) const;
    int Port(const std::string& name) const;
    void Save(int port) const;
    void Load(int port);
    int ProcessorRequest(uint32_t command, uint32_t inLength, const uint8_t* in, uint32_t outLength,
                         uint8_t* out, uint32_t* returned);
    bool StoreSavedView(int port, const std::string& view);
    int ConfigRequest(uint32_t command, uint32_t inLength, const uint8_t* in, uint32_t outLength, uint8_t* out,
                      uint32_t* returned, const DpuSovaContent& content);

    PortKind kind[Ports + 1];
    Processor proc[Ports + 1];
    int lastPort = 0;
    int connected = 0;
    unsigned long programMillis = 1500, powerMillis = 500, presetMillis = 150;
    int presetWaitError = 0;
    unsigned long presetAt = 0;
    bool presetPending = false;
    uint32_t presetOutcome = 0;
    std::string folder;
    std::string log;
};
