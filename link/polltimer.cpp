/*
 * Drives registered callbacks from one thread timer. Each tick walks a copy of the action list and
 * runs every action whose wait has passed, so callbacks may add or remove actions, including
 * themselves. An action stays until it is removed, its callback returns FALSE or its callback
 * throws. Counted holds switch the timer between a fast and a slow period. The state is plain
 * globals without a lock, so the calls belong on the thread that started the timer.
 */
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include <algorithm>
#include <vector>

namespace {
using ActionList = std::vector<TimerAction*>;

ActionList* g_list = nullptr;
// Points at the tick's copy while a tick runs and is null otherwise.
ActionList* g_running = nullptr;
bool g_inTick = false;
UINT_PTR g_timerId = 0;
DWORD g_fast = 100;
DWORD g_slow = 1000;
DWORD g_period = 0;
int g_slowDown = 0;
bool g_runningFlag = false;
// The action whose callback runs now, and whether it was removed meanwhile:
// it is deleted only once its callback has returned.
TimerAction* g_current = nullptr;
bool g_currentRemoved = false;

void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) { PollTimerTick(); }

void SetPeriod(DWORD ms)
{
    // Without a window, SetTimer makes a new timer under a new id, so the old one has to be killed
    // first or both would tick.
    if (g_timerId) ::KillTimer(nullptr, g_timerId);
    g_timerId = ::SetTimer(nullptr, 0, ms, TimerProc);
    g_period = ms;
}

bool Erase(ActionList* list, TimerAction* a)
{
    if (!list) return false;
    auto it = std::find(list->begin(), list->end(), a);
    if (it == list->end()) return false;
    list->erase(it);
    return true;
}

// Runs one action; false means drop it.
bool RunAction(TimerAction* a)
{
    if (!a->callback) return false;
    DWORD now = seam::TickCount();
    // Unsigned subtraction stays right when the tick count wraps: lastRun 0xFFFFFFF0 and now 0x10
    // give 32 ms.
    if (now - a->lastRun < a->wait) return true;
    BOOL keep = a->callback(a->argument);
    if (!keep) return false;
    // Read again after the callback, so the period counts from its end and a slow callback does
    // not come due at once.
    a->lastRun = seam::TickCount();
    a->wait = a->period;
    return true;
}
} // namespace

TimerAction* AddTimerAction(TimerCallback callback, void* argument, DWORD firstDelay, DWORD period)
{
    if (!callback) return nullptr;
    if (!g_list) g_list = new ActionList;
    // The first delay serves as the wait for the first run only; RunAction then replaces it with
    // the period. The list owns the action, so the pointer is dead once the callback has returned
    // FALSE.
    TimerAction* a = new TimerAction{callback, argument, firstDelay, period, seam::TickCount()};
    g_list->push_back(a);
    return a;
}

void RemoveTimerAction(TimerAction* action)
{
    if (!action) return;
    // Taken out of the tick's copy too, or the walk would reach a deleted action.
    Erase(g_running, action);
    bool wasListed = Erase(g_list, action);
    if (g_list && g_list->empty()) {
        delete g_list;
        g_list = nullptr;
    }
    if (!wasListed) return;
    if (action == g_current) g_currentRemoved = true;
    else delete action;
}

void PollTimerTick()
{
    // A callback that pumps messages can bring in another tick; it returns here and leaves the
    // outer walk alone.
    if (!g_list || g_inTick) return;
    g_inTick = true;
    ActionList copy(*g_list);
    g_running = &copy;
    while (!copy.empty()) {
        TimerAction* a = copy.front();
        copy.erase(copy.begin());
        g_current = a;
        g_currentRemoved = false;
        bool keep;
        try {
            keep = RunAction(a);
        } catch (...) {
            keep = false;
        }
        g_current = nullptr;
        if (g_currentRemoved) delete a;
        else if (!keep) RemoveTimerAction(a);
    }
    g_running = nullptr;
    g_inTick = false;
}

void StartPollTimer()
{
    g_fast = static_cast<DWORD>(ReadSettingInt("FastPollTime", static_cast<int>(g_fast)));
    g_slow = static_cast<DWORD>(ReadSettingInt("SlowPollTime", static_cast<int>(g_slow)));
    // Holds taken while stopped still count, so a hold released later
    // cannot leave the count unbalanced.
    SetPeriod(g_slowDown > 0 ? g_slow : g_fast);
    g_runningFlag = true;
}

void StopPollTimer()
{
    if (g_timerId) ::KillTimer(nullptr, g_timerId);
    g_timerId = 0;
    g_period = 0;
    g_runningFlag = false;
}

void RetardPollTimer()
{
    // Only the first hold changes the period, and only the last release changes it back, so holds
    // can nest.
    if (++g_slowDown == 1 && g_runningFlag) SetPeriod(g_slow);
}

void RestorePollTimer()
{
    if (g_slowDown-- == 1 && g_runningFlag) SetPeriod(g_fast);
}

bool ThrottleElapsed(DWORD& stamp)
{
    DWORD now = seam::TickCount();
    // The stamp moves only when 500 ms have passed, so refused calls do not push the next success
    // further away.
    if (now - stamp < 500) return false;
    stamp = now;
    return true;
}

void ThrottleStamp(DWORD& stamp) { stamp = seam::TickCount(); }

bool PollTimerRunning() { return g_runningFlag; }
DWORD PollTimerPeriod() { return g_period; }
int PollTimerActionCount() { return g_list ? static_cast<int>(g_list->size()) : 0; }
