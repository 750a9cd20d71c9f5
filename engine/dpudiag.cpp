/*
 * Simulates a board's diagnostics: a table of named tests, each with a duration and a result, and
 * a small state machine that runs one at a time. Settings and text lines both reach the table
 * through Apply. No timer or thread is involved: a test ends when Running or Run next looks at the
 * clock, and End then records the outcome. Messages are appended to the caller's string.
 */
#include "engine/dpudiag.h"
#include "qv/qvini.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

DpuDiagSim::DpuDiagSim()
{
    // Five of the eight tests exist on the emulated boards.
    static const char* const names[Tests] = {"Memory", "DSP Processors", "Audio Inputs", "Audio Outputs", "",
                                             "Sample Clock", "", ""};
    // An empty name marks a test as absent, and Run refuses to start it. Giving it a name through
    // Apply makes it available.
    for (int i = 0; i < Tests; ++i) tests[i].name = names[i];
    lines[0] = "1 DSP board found";
    lines[1] = "Board firmware 2.5";
}

bool DpuDiagSim::Apply(const std::string& key, const std::string& value)
{
    const char* k = key.c_str();
    if (_stricmp(k, "DiagLine0") == 0 || _stricmp(k, "DiagLine1") == 0) {
        lines[k[8] - '0'] = value;
        return true;
    }
    // One digit picks the test, so "DiagTest3Millis" sets the millis of tests[2]. "DiagTest10"
    // reads as test 1 with the unknown field "0" and is refused.
    if (_strnicmp(k, "DiagTest", 8) != 0 || k[8] < '1' || k[8] > '0' + Tests) return false;
    Test& t = tests[k[8] - '1'];
    const char* field = k + 9;
    if (!*field) {
        t.name = value;
        return true;
    }
    char* end = nullptr;
    // Base 0 also accepts hex and octal: "0x10" is 16 and "010" is 8. Empty text or trailing
    // characters are refused.
    unsigned long v = std::strtoul(value.c_str(), &end, 0);
    if (end == value.c_str() || *end) return false;
    if (_stricmp(field, "Millis") == 0) t.millis = v;
    else if (_stricmp(field, "Result") == 0) t.result = static_cast<uint32_t>(v);
    else return false;
    return true;
}

// Returns the first line that was refused, or an empty string when all were taken. Lines before
// the refused one stay applied.
std::string DpuDiagSim::ApplyLines(const std::string& text)
{
    std::istringstream is(text);
    std::string line;
    while (std::getline(is, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || !Apply(line.substr(0, eq), line.substr(eq + 1))) return line;
    }
    return std::string();
}

void DpuDiagSim::LoadSettings()
{
    // A key that is there replaces the default, an empty name included.
    auto read = [this](const char* key) {
        char value[128];
        // The default is a marker that tells a missing key from one set to nothing.
        IniGetString("QVDPU", key, "\x01", value, sizeof value);
        if (std::strcmp(value, "\x01") != 0) Apply(key, value);
    };
    read("DiagLine0");
    read("DiagLine1");
    for (int n = 1; n <= Tests; ++n)
        for (const char* field : {"", "Millis", "Result"}) {
            char key[32];
            std::snprintf(key, sizeof key, "DiagTest%d%s", n, field);
            read(key);
        }
}

// Needs a running test, whose number goes into the message before it is cleared.
void DpuDiagSim::End(uint32_t result, std::string& printed)
{
    const char* word = result == Passed ? "passed"
                     : result == NotApplicable ? "not applicable"
                     : result == Canceled ? "canceled" : "failed";
    char line[96];
    std::snprintf(line, sizeof line, "Diagnostic test %d %s\n", running, word);
    printed += line;
    outcome = result;
    running = 0;
}

bool DpuDiagSim::Running(std::string& printed)
{
    // A test of 500 ms ends at the first look 500 ms or more after its start; one of 0 ms ends at
    // the first look.
    if (running && ::GetTickCount() - startedAt >= tests[running - 1].millis)
        End(failing ? static_cast<uint32_t>(Failed) : tests[running - 1].result, printed);
    return running != 0;
}

// The bits are handled in the order 1, 8, 4, 2, whatever their values: enter test mode, cancel,
// start a test, leave. So 5 enters the mode and starts a test in one call. An error return keeps
// the steps already done.
int DpuDiagSim::Run(uint32_t bits, uint32_t test, bool configurationRuns, bool failAll, std::string& printed)
{
    if (!bits || (bits & ~0xFu)) return BadTest;
    if (bits & 1) {
        if (configurationRuns) return WrongMode;
        if (!testMode) printed += "Diagnostics started\n";
        testMode = true;
    }
    if (bits & 8) {
        if (!testMode) return WrongMode;
        // Looking at the clock first lets a test whose time is up end with its own result; only
        // one still unfinished is canceled.
        Running(printed);
        if (running) End(Canceled, printed);
    }
    if (bits & 4) {
        if (test < 1 || test > Tests || tests[test - 1].name.empty()) return BadTest;
        if (!testMode) return WrongMode;
        // A test started over another one takes its place.
        Running(printed);
        if (running) End(Canceled, printed);
        running = static_cast<int>(test);
        ++tests[test - 1].started;
        startedAt = ::GetTickCount();
        failing = failAll;
        outcome = 0;
        printed += "Diagnostic test " + std::to_string(test) + " " + tests[test - 1].name + "\n";
    }
    if (bits & 2) {
        if (!testMode) return WrongMode;
        Running(printed);
        if (running) End(Canceled, printed);
        testMode = false;
        printed += "Diagnostics ended\n";
    }
    return 0;
}
