// Programming a processor's flash: the question whether to, and the guided
// procedure (check, optional cold start, program, verify) in its dialog.
#pragma once
#include "link/waitbox.h"
#include "platform/rwstring.h"

enum {
    FlashUpgradeText = 200,
    FlashUpgradeDone = 100, FlashUpgradeContinue = 101, FlashUpgradeRetry = 102, FlashUpgradeCancel = 103,
};
// Button masks.
enum { FlashButtonDone = 1, FlashButtonContinue = 2, FlashButtonRetry = 4, FlashButtonCancel = 8 };

class FlashUpgradeDialog : public QVPMDialog {
public:
    explicit FlashUpgradeDialog(TWindow* parent);
    ~FlashUpgradeDialog() override;

    void SetText(const char* text);
    void ShowButtons(int mask);
    int WaitForButton();
    void CmCancel() override;
    bool CancelFlag() const { return cancelPressed != 0; }

protected:
    void CmDone() { done = 1; }
    void CmContinue() { continueFlag = 1; }
    void CmRetry() { retry = 1; }

    BYTE done;
    BYTE continueFlag;
    BYTE retry;

    DECLARE_RESPONSE_TABLE(FlashUpgradeDialog);
};

bool PromptFlashUpgrade(TWindow* owner, int mask, const char* port, const char* deviceName);
bool RunFlashUpgrade(TWindow* parent, const char* port, const char* deviceName);
