// Choosing the serial port of a processor: the port dialog, and the check of
// the stored port that falls back to it until a working processor is found or
// the user gives up.
#pragma once
#include "platform/rwstring.h"
#include "platform/tdialog.h"

enum {
    SerialPortRadio = 100,  // 100..103: COM1..COM4
    SerialPortText = 110,   // 110..113: probe texts
    SerialPortCaution = 114,
    SerialPortTest = 120,   // 120..123: Test buttons
    SerialPortHelp = 9,
};

class SerialPortDialog : public TDialog {
public:
    SerialPortDialog(TWindow* parent, RWCString& port, const char* deviceName, bool anyPort);
    ~SerialPortDialog() override;

    bool TestPort(int n);
    bool Tested(int n) const { return tested[n - 1] != 0; }
    bool Working(int n) const { return working[n - 1] != 0; }

protected:
    void SetupWindow() override;
    void CmOk() override;
    void CmHelp();
    void CmTest1() { TestPort(1); }
    void CmTest2() { TestPort(2); }
    void CmTest3() { TestPort(3); }
    void CmTest4() { TestPort(4); }

    RWCString& port;
    RWCString deviceName;
    bool anyPort;
    BYTE tested[4];
    BYTE working[4];

    DECLARE_RESPONSE_TABLE(SerialPortDialog);
};

bool RunSerialPortDialog(TWindow* parent, RWCString& port, const char* deviceName, bool anyPort);
bool SovaCheckPort(TWindow* parent, RWCString& port, const char* deviceName);
