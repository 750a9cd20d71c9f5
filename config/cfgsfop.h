// The frame that the cinema configuration's long operations share: the
// operation's name in status field 1 and the slowed poll clock for as long as
// it runs, and its failure caught at the end and reported under its title.
#pragma once
#include "config/cfgsova.h"
#include "link/polltimer.h"
#include "platform/rwstring.h"
#include "qv/qverror.h"
#include <windows.h>

// What ended an operation: a code (0 is a silent abort) or a text.
struct SfFailure {
    bool failed = false;
    bool isCode = false;
    long code = 0;
    RWCString text;

    bool Silent() const;
    // The title followed by " failed: ", the text and a full stop; nothing
    // when silent.
    void Report(HWND owner, const char* title) const;
};

// The body's answer; false with the failure kept when it throws a code or a
// text. Anything else goes on to the caller.
template <class Body> bool Guarded(SfFailure& failure, Body body)
{
    try {
        return body();
    } catch (const QVerror& e) {
        failure.failed = failure.isCode = true;
        failure.code = e.code;
        failure.text = e.text;
    } catch (const QVxmsg& e) {
        failure.failed = true;
        failure.text = e.text;
    } catch (QV_ERROR code) {
        failure.failed = failure.isCode = true;
        failure.code = code;
    } catch (const RWCString& text) {
        failure.failed = true;
        failure.text = text;
    }
    return false;
}

class SfFrame {
public:
    explicit SfFrame(const char* title);
    ~SfFrame();
    SfFrame(const SfFrame&) = delete;
    SfFrame& operator=(const SfFrame&) = delete;

private:
    QVstatusItemE item;
    TimerRetarder slow;
};
