// The cinema processor's configuration: the ZT500 view compiled into the
// engine, connected to the processor through the server on link A, watched
// while connected, and the screen settings moved between the engine, settings
// archives (*.scn) and the processor.
#pragma once
#include "config/cfgsova.h"
#include "platform/rwstring.h"

class TWindow;
class QVPMDialog;
class QVcancelWindowEx;

// The words the port dialogs use for the processor.
extern const char* const CinemaDeviceName;

class QVConfigScreenfolkvale : public QVConfigSOVA {
public:
    explicit QVConfigScreenfolkvale(const char* name);
    ~QVConfigScreenfolkvale() override;

    // The configuration's name part, " - " and the settings file ("no name").
    void UpdateTitle() override;
    // The connection watch first, under the poll guard.
    void Poll() override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
    int CanClose() override;

    virtual bool ConfirmDiscardSettings();
    // What the engine reports of the processor link; throws when it cannot.
    virtual bool IsConnected();
    virtual void CheckConnection();
    virtual bool CanSetupSerialPort() { return true; }
    virtual bool SetupSerialPort();
    virtual bool CanProgramFlash() { return true; }
    virtual bool ProgramFlash();
    virtual void ShowConnectionStatus();
    virtual bool Disconnect();
    virtual bool CanDisconnect();
    virtual bool CanConnect();
    virtual bool Connect();
    virtual bool CanNewSettings();
    virtual bool NewSettings();
    virtual bool CanOpenSettings();
    virtual bool OpenSettings();
    virtual bool CanSaveSettings();
    virtual bool SaveSettings();
    virtual bool CanSaveSettingsAs();
    virtual bool SaveSettingsAs();
    virtual bool CanSaveToProcessor();
    virtual bool SaveToProcessor();
    virtual void SuppressSavePrompts() { suppressSavePrompts = 1; }

    bool SavePromptsSuppressed() const { return suppressSavePrompts != 0; }
    const RWCString& SettingsFileName() const { return settingsFileName; }

protected:
    // The configuration's window, else the main frame: owner of the dialogs.
    TWindow* OwnerWindow() const;
    HWND OwnerHandle() const;
    // The compile of a connect, its steps shown in the wait box; a failure
    // raises a text that says why.
    void CompileForConnect(QVPMDialog& box);
    // Step 8 of a connect: the processor's archive unpacked and its presets
    // checked; the text of what went wrong, empty when all went well.
    RWCString RetrieveProcessorSettings(QVcancelWindowEx& box);
    // Steps 10 of a connect: the processor gets the default settings.
    void ConfigureProcessor(QVcancelWindowEx& box);
    // The engine takes up the unpacked preset files (New and Open).
    void TakeUpPresets(QVcancelWindowEx& box);
    // New and Open: unpacks the archive and loads it; false after a report.
    bool LoadSettingsFrom(const char* title, const char* activity, const RWCString& archive, bool named);
    // Save preset and Pack presets into the archive; false after a report.
    bool PackSettings(const char* title, const char* activity, const RWCString& archive);
    bool IsInSystemFolder(const RWCString& path) const;
    // Off-line and the port closed, every failure ignored.
    void LeaveProcessor();

    BYTE suppressSavePrompts;
    RWCString settingsFileName;
};
