// The poll clock: one thread timer whose ticks run the registered periodic
// actions; slowed down while long operations or an inactive application hold it.
#pragma once
#include <windows.h>

typedef BOOL (*TimerCallback)(void* argument);

struct TimerAction {
    TimerCallback callback;
    void* argument;
    DWORD wait;
    DWORD period;
    DWORD lastRun;
};

TimerAction* AddTimerAction(TimerCallback callback, void* argument, DWORD firstDelay, DWORD period);
void RemoveTimerAction(TimerAction* action);
void StartPollTimer();
void StopPollTimer();
void RetardPollTimer();
void RestorePollTimer();
bool ThrottleElapsed(DWORD& stamp);
void ThrottleStamp(DWORD& stamp);

// One tick, as the timer runs it.
void PollTimerTick();
// The state tests look at.
bool PollTimerRunning();
DWORD PollTimerPeriod(); // 0 while stopped
int PollTimerActionCount();

class TimerRetarder {
public:
    TimerRetarder() { RetardPollTimer(); }
    ~TimerRetarder() { RestorePollTimer(); }
    TimerRetarder(const TimerRetarder&) = delete;
    TimerRetarder& operator=(const TimerRetarder&) = delete;
};
