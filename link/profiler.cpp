/*
 * Measures named stretches of code with a stack of timers, where only the top one runs. Start
 * pauses the timer below and Stop resumes it, so each total leaves out the time spent in nested
 * timers. The free functions forward to the current profiler, which on destruction stops what is
 * still running and writes its report to the terminal.
 */
#include "link/profiler.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/qvassert.h"

namespace {
QVprofiler* g_current = nullptr;
uint32_t Now() { return static_cast<uint32_t>(seam::TickCount()); }
} // namespace

QVprofiler* CurrentProfiler() { return g_current; }

void ProfileStart(const char* name)
{
    if (g_current) g_current->Start(name);
}

void ProfileStop()
{
    if (g_current) g_current->Stop();
}

QVprofiler::QVprofiler(const char* n) : name(n ? n : ""), stack(), top(-1), overflow(0)
{
    // Later profilers do not take over; they are reached only through their own methods and write
    // no report on destruction.
    if (!g_current) g_current = this;
}

QVprofiler::~QVprofiler()
{
    if (g_current == this) {
        g_current = nullptr;
        // Timers left running are stopped, so that the report shows times
        // rather than start ticks.
        while (top >= 0) Stop();
        RWCString text = Report();
        TerminalAppendText(text.data());
    }
    for (auto& bucket : buckets) {
        for (auto& entry : bucket) delete entry.second;
        bucket.clear();
    }
}

QVprofileTimer* QVprofiler::FindOrMake(const RWCString& timerName)
{
    auto& bucket = buckets[HashTimerName(timerName) % Buckets];
    for (auto& entry : bucket)
        if (entry.first == timerName) return entry.second;
    // Each timer is a separate heap object, so the pointers on the stack stay valid when the
    // bucket's vector grows.
    bucket.emplace_back(timerName, new QVprofileTimer);
    return bucket.back().second;
}

const QVprofileTimer* QVprofiler::Find(const char* timerName) const
{
    RWCString key(timerName ? timerName : "");
    for (const auto& entry : buckets[HashTimerName(key) % Buckets])
        if (entry.first == key) return entry.second;
    return nullptr;
}

void QVprofiler::Start(const char* timerName)
{
    // Too deep: the pair is left out whole, so the stack stays matched.
    if (top + 1 >= StackDepth) {
        ++overflow;
        return;
    }
    uint32_t now = Now();
    if (top >= 0) {
        QVprofileTimer* running = stack[top];
        // The same subtraction turns a start tick into a total and a total into a start tick. The
        // pause must come before the new start, because both may be the same timer when a name is
        // nested in itself.
        running->milliseconds = now - running->milliseconds;
        ++running->count;
    }
    QVprofileTimer* timer = FindOrMake(RWCString(timerName ? timerName : ""));
    stack[++top] = timer;
    // With 30 ms already collected and now at 1000, the field becomes 970; stopping at 1050 gives
    // 1050 - 970 = 80.
    timer->milliseconds = now - timer->milliseconds;
}

void QVprofiler::Stop()
{
    // Starts that did not fit are the innermost ones, so their stops arrive first and are used up
    // here.
    if (overflow) {
        --overflow;
        return;
    }
    if (top < 0) return;
    uint32_t now = Now();
    QVprofileTimer* timer = stack[top--];
    timer->milliseconds = now - timer->milliseconds;
    // Pauses are counted as well: a timer interrupted once by a nested one ends with a count of 2.
    ++timer->count;
    if (top >= 0) {
        QVprofileTimer* below = stack[top];
        below->milliseconds = now - below->milliseconds;
    }
}

RWCString QVprofiler::Report() const
{
    uint64_t total = 0;
    for (const auto& bucket : buckets)
        for (const auto& entry : bucket) total += entry.second->milliseconds;
    RWCString text = "\n\nProfile results: ";
    text += name;
    text += "\n";
    for (const auto& bucket : buckets)
        for (const auto& entry : bucket) {
            uint32_t ms = entry.second->milliseconds;
            // Wide enough that long runs do not wrap the percentage.
            uint64_t percent = total ? uint64_t(ms) * 100 / total : 0;
            text += entry.first;
            text += " = ";
            text += StrVal(ms);
            text += " (";
            text += StrVal(static_cast<unsigned long>(percent));
            text += "%)\n";
        }
    return text;
}
