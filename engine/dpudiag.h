// The boards' hardware tests behind the stand-in server: up to eight named
// tests, each running for its duration by the server's clock and ending with
// its outcome, two status lines, and the test mode they run in.
#pragma once
#include <cstdint>
#include <string>

class DpuDiagSim {
public:
    enum { Tests = 8 };
    enum { Passed = 0, Failed = 561, NotApplicable = 562, BadTest = 563, WrongMode = 36, Canceled = 38 };

    DpuDiagSim();

    // "key=value" settings, from the profile (section "QVDPU") or the test
    // control: DiagTestN (the name; empty for none), DiagTestNMillis,
    // DiagTestNResult, DiagLine0, DiagLine1. False for an unknown key.
    bool Apply(const std::string& key, const std::string& value);
    // "key=value" lines (values may hold blanks); the first bad line is returned.
    std::string ApplyLines(const std::string& lines);
    void LoadSettings();

    // dgs_runTest: the status of the request. Bits 1 enter test mode (refused
    // while a configuration runs), 8 abort the running test, 4 start test n,
    // 2 leave test mode. failAll: every test fails (a hardware failure).
    int Run(uint32_t bits, uint32_t test, bool configurationRuns, bool failAll, std::string& printed);

    bool TestMode() const { return testMode; }
    // Brings a test whose time is over to its end; true while one still runs.
    bool Running(std::string& printed);
    // The outcome of the test that ran last (0 before any).
    uint32_t Outcome() const { return outcome; }
    const std::string& Name(int n) const { return tests[n - 1].name; }
    const std::string& Line(int n) const { return lines[n]; }
    int Started(int n) const { return tests[n - 1].started; }

private:
    struct Test {
        std::string name;
        unsigned long millis = 300;
        uint32_t result = Passed;
        int started = 0;
    };
    void End(uint32_t result, std::string& printed);

    Test tests[Tests];
    std::string lines[2];
    bool testMode = false;
    int running = 0; // the test that runs, 0 for none
    unsigned long startedAt = 0;
    bool failing = false;
    uint32_t outcome = 0;
};
