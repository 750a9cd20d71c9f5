// The serial-processor debug tools: one button per processor request, sent
// as it is on link A, with the raw outcome in a status line; and a
// connect/disconnect endurance loop on the open cinema configuration.
#pragma once
#include "platform/tdialog.h"
#include <cstdint>

class DpuLink;

enum {
    PrefDiskName = 122, PrefSovaName = 137, PrefPortName = 136, PrefStatusLine = 134,
    PrefFileToSova = 120, PrefFileFromSova = 121, PrefCheckFile = 139, PrefConnect = 135, PrefDisconnect = 133,
    PrefEngage = 132, PrefDisengage = 123, PrefOnline = 131, PrefOffline = 130, PrefInstallCode = 129,
    PrefInstallPresets = 128, PrefInstallPermanent = 124, PrefGetViewInfo = 125, PrefGetConfigured = 138,
    PrefGetConfigMatch = 126, PrefGetPresetMatch = 127, PrefConnectORama = 140, PrefHelp = 9,
};

class PreferencesDialog : public TDialog {
public:
    PreferencesDialog(TWindow* parent, DpuLink* link);
    ~PreferencesDialog() override;

    // The endurance loop's wait (2000 ms); answers the one before.
    static unsigned long SetCycleWait(unsigned long ms);

    // Marks the dialog as going, so that the endurance loop stops.
    void Destroy(int retVal = IDCANCEL) override;

protected:
    void SetupWindow() override;
    void CmFileTransfer(UINT id);
    void CmCheckFile();
    void CmConnect();
    void CmDisconnect();
    void CmNoData(UINT id);
    void CmInstall(UINT id);
    void CmInstallPermanent();
    void CmGetViewInfo();
    void CmQuery(UINT id);
    void CmConnectORama();
    void CmHelp();

    // One request under the wait cursor; a failed call shows its error text.
    int Request(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                void* out, uint32_t* returned);
    void Status(const char* text);
    // Handles messages one at a time until the time has passed; false once
    // the dialog is going.
    bool Wait(unsigned long ms);
    // Closed, closing, or a handler's throw waiting to end the dialog.
    bool Going() const;

    DpuLink* link;
    // Set once the dialog is being closed: a modal one stays until the
    // loop returns, and hidden does not mean going (a minimized owner hides it).
    bool ending = false;

    DECLARE_RESPONSE_TABLE(PreferencesDialog);
};

// Owned by the frame's window, on link A; modal.
int RunPreferencesDialog(TWindow* frame);
