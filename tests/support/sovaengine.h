// An in-process engine for the serial-processor tests: it notes the cursor
// each device request sees, answers one scripted request, and reads back the
// simulated processor's request log.
#pragma once
#include "engine/dpuengine.h"
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace testenv {

class SovaEngine : public DpuEngine {
public:
    std::vector<bool> waitCursor;
    uint32_t scriptClass = 0, scriptFunction = 0;
    std::string scriptBytes;
    uint32_t scriptReturned = 0;

    void RunConfiguration(const char* name)
    {
        DpuEngine::devctl(DpuTestDevice, DpuTestRunning, static_cast<uint32_t>(std::strlen(name) + 1), name, 0,
                          nullptr, nullptr);
    }
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
               uint32_t* returned) override
    {
        if (device != DpuTestDevice) waitCursor.push_back(::GetCursor() == ::LoadCursorA(nullptr, IDC_WAIT));
        if (device == scriptClass && command == scriptFunction) {
            if (out) std::memcpy(out, scriptBytes.data(), std::min<size_t>(scriptBytes.size(), outLength));
            if (returned) *returned = scriptReturned;
            return 0;
        }
        return DpuEngine::devctl(device, command, inLength, in, outLength, out, returned);
    }

    // The log's last request: class, function, input, output length.
    std::string LastRequest()
    {
        std::istringstream is(Sova().Log());
        std::string line, last;
        while (std::getline(is, line)) last = line;
        std::istringstream ls(last);
        std::string c, f, input, output;
        ls >> c >> f >> input >> output;
        return c + " " + f + " " + input + " " + output;
    }
    size_t LogLines()
    {
        std::string log = Sova().Log();
        return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    }
    // A request as the log writes it.
    static std::string Request(uint32_t c, uint32_t f, const std::string& input, uint32_t output)
    {
        return std::to_string(c) + " " + std::to_string(f) + " " + Hex(input) + " " + std::to_string(output);
    }
    // Lower-case digits without blanks, "-" for none, as in the log.
    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string h;
        for (unsigned char c : bytes) {
            h += digits[c >> 4];
            h += digits[c & 15];
        }
        return h.empty() ? "-" : h;
    }
};

} // namespace testenv
