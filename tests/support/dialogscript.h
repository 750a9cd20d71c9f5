// Drives modal windows from a thread timer while their own loops run: each
// step waits for the visible, enabled top-level window with its caption and
// acts on it; an action that answers false is tried again on the next tick.
// A step that never comes gives up, and whatever is left open of the named
// captions is cancelled, so that no test waits for ever.
#pragma once
#include "support/testenv.h"
#include <windows.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testenv {

class DialogScript {
public:
    using Action = std::function<bool(HWND)>;

    explicit DialogScript(std::vector<std::string> cleanup = {}) : cleanup(std::move(cleanup))
    {
        Current() = this;
        timer = ::SetTimer(nullptr, 0, 20, &Tick);
    }
    ~DialogScript()
    {
        ::KillTimer(nullptr, timer);
        Current() = nullptr;
    }
    DialogScript& On(const char* caption, Action act)
    {
        steps.push_back({caption, std::move(act)});
        if (std::find(cleanup.begin(), cleanup.end(), caption) == cleanup.end()) cleanup.push_back(caption);
        return *this;
    }
    bool Done() const { return steps.empty(); }
    std::vector<std::string> problems;

private:
    struct Step {
        std::string caption;
        Action act;
    };
    static DialogScript*& Current()
    {
        static DialogScript* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogScript* s = Current();
        if (!s || s->busy) return;
        s->busy = true;
        s->Run();
        s->busy = false;
    }
    void Run()
    {
        DWORD now = ::GetTickCount();
        if (steps.empty()) {
            for (const std::string& c : cleanup)
                if (HWND d = FindOwnWindow(c.c_str()))
                    if (::IsWindowEnabled(d) && ::IsWindowVisible(d)) {
                        // The window the last step acted on may stay a while
                        // before it handles what the step posted to it.
                        if (d == actedOn && now - actedAt < 10000) continue;
                        problems.push_back("left open: " + c);
                        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                    }
            return;
        }
        if (!waitedFrom) waitedFrom = now;
        HWND d = FindOwnWindow(steps.front().caption.c_str());
        if (!d || !::IsWindowVisible(d) || !::IsWindowEnabled(d) || !steps.front().act(d)) {
            if (now - waitedFrom > 30000) {
                problems.push_back("never done: " + steps.front().caption);
                steps.clear();
            }
            return;
        }
        waitedFrom = 0;
        actedOn = d;
        actedAt = now;
        steps.pop_front();
    }

    std::deque<Step> steps;
    std::vector<std::string> cleanup;
    UINT_PTR timer = 0;
    DWORD waitedFrom = 0, actedAt = 0;
    HWND actedOn = nullptr;
    bool busy = false;
};

} // namespace testenv
