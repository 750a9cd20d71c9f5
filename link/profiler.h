// A small code profiler for development: named timers that add up wall-clock
// milliseconds, nested like a call stack, and a report to the terminal window
// when the profiler goes. Nothing in the program starts one; a developer
// makes a profiler and brackets code with ProfileStart and ProfileStop.
#pragma once
#include "qv/qvstrval.h"
#include "platform/rwstring.h"
#include <cstdint>
#include <utility>
#include <vector>

class QVprofileTimer {
public:
    // While running: the tick at which it would have started had it run
    // without pause.
    uint32_t milliseconds = 0;
    uint32_t count = 0;
};

class QVprofiler {
public:
    enum { Buckets = 64, StackDepth = 64 };

    // The first one made while there is none becomes the current profiler.
    explicit QVprofiler(const char* name);
    // The current profiler reports; every profiler deletes its timers.
    ~QVprofiler();
    QVprofiler(const QVprofiler&) = delete;
    QVprofiler& operator=(const QVprofiler&) = delete;

    // Pauses the running timer and starts the named one on top of it.
    void Start(const char* name);
    // Stops the top timer and resumes the one below.
    void Stop();

    // The report text as the destructor writes it.
    RWCString Report() const;
    // The timer of that name; none when it was never started.
    const QVprofileTimer* Find(const char* name) const;
    int Depth() const { return top + 1; }

    static unsigned HashTimerName(const RWCString& name) { return name.hash(RWCString::exact); }

private:
    QVprofileTimer* FindOrMake(const RWCString& name);

    RWCString name;
    std::vector<std::pair<RWCString, QVprofileTimer*>> buckets[Buckets];
    QVprofileTimer* stack[StackDepth];
    int top;
    // Starts past the stack's depth: neither timed nor on the stack.
    unsigned overflow;
};

// The current profiler; none at start.
QVprofiler* CurrentProfiler();
// Start and Stop of the current profiler; nothing without one.
void ProfileStart(const char* name);
void ProfileStop();

