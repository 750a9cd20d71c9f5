// The base of both serial-processor configurations: which settings are not
// saved yet, whether the processor runs this configuration on-line, and the
// check of the serial port. And the status items that show a running
// operation's name in the status bar for as long as they live.
#pragma once
#include "config/config.h"
#include "platform/rwstring.h"
#include <windows.h>

class TWindow;

class QVConfigSOVA : public QVConfig {
public:
    ~QVConfigSOVA() override;

    // A change outside a compile dirties the screen's settings, and the
    // processor's as well while on-line.
    void DocumentChanged() override;
    // An exception of the base disables the item: handled.
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
    // The stored port, checked (with the port dialog and flash offers as
    // needed) on behalf of the owner, the configuration's window when none is
    // given; a working port is stored. False when the user gave up.
    virtual bool CheckSerialPort(TWindow* owner, RWCString& port, const char* deviceName);

    unsigned long Kind() const { return kind; }
    bool ScreenSettingsDirty() const { return screenSettingsDirty != 0; }
    bool ProcessorSettingsDirty() const { return processorSettingsDirty != 0; }
    bool IsOnline() const { return isOnline != 0; }

protected:
    // Kind 0 the frame processor, 1 the cinema processor.
    QVConfigSOVA(const char* name, unsigned long kind);

    unsigned long kind;
    BYTE screenSettingsDirty;
    BYTE processorSettingsDirty;
    BYTE isOnline;
};

// A query whose enabling test throws disables the item and counts as
// handled, so no exception leaves a menu's approval.
template <class Query> bool QueryOrDisable(QVApprover& approver, Query query)
{
    try {
        return query();
    } catch (...) {
        approver.Disable();
        return true;
    }
}

// Shows the text and image in a status field (personalities 0 and 2) until
// destroyed, which clears the field also when an exception unwinds.
class QVstatusItem {
public:
    QVstatusItem(const char* text, int field, int image);
    ~QVstatusItem();
    QVstatusItem(const QVstatusItem&) = delete;
    QVstatusItem& operator=(const QVstatusItem&) = delete;

protected:
    int field;
};

// The text followed by "...": field 1 and the busy image around an operation.
class QVstatusItemE : public QVstatusItem {
public:
    QVstatusItemE(const char* text, int field, int image);
};
