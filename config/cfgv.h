// The frame processor's configuration: connecting (compiling when needed and
// bringing the processor's code and presets into step with the view),
// reconnecting, saving the view into the processor as the package it boots
// with, going off-line, and the sound and mute indicators. Every request goes
// to the processor on link A.
#pragma once
#include "config/cfgsova.h"

class QVConfigVextal : public QVConfigSOVA {
public:
    explicit QVConfigVextal(const char* name);
    ~QVConfigVextal() override;

    // Base poll, then off-line once no longer compiled.
    void Poll() override;
    // Command 853 (Save To File And Processor); the rest to the base.
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
    // Fields 7 (sound) and 8 ("Muted") while this owns field 7. Runs from
    // polls, so no error leaves it.
    void UpdateStatus() override;
    // The save prompt, then off the processor while on-line.
    int CanClose() override;
    void MakeCurrent() override;
    // With a processor: a forced connect; else the plain compile.
    bool CompileWithStatusBox() override;

    virtual bool IsConnected();
    // False after any failure, which it has reported.
    virtual bool Connect(int forceCompile, int showResults, int smooth);
    virtual void RecreatePresets();
    // QVerror 595 without a processor.
    virtual bool Reconnect(bool smooth);
    virtual bool CanSaveToProcessor();
    virtual bool SaveToProcessor();
    // False when the user cancelled.
    virtual bool Disconnect(bool noPrompt);
    // Does the processor already run exactly this compiled configuration?
    virtual bool CheckProcessor();
    virtual void InstallConfiguration(bool presetsOnly);
    // False when the flash stayed full; the user has been told.
    virtual bool TryInstallConfiguration(bool presetsOnly);

private:
    HWND OwnerHandle() const;
    TWindow* OwnerWindow() const;
    // The save test for a processor known to be connected.
    bool CanSaveWhileConnected();
    bool Compiles(int forceCompile);
};
