// The compile pipeline: the driver, the reporters and the steps that talk to
// the engine directly, and the wait for the engine.
#include "config/cfgopts.h"
#include "config/cfgwin.h"
#include "config/compinfo.h"
#include "config/config.h"
#include "document/object.h"
#include "document/view.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpcdpu.h"
#include <cstdio>
#include <vector>

namespace {
// Status field 1 in personalities 0 and 2.
const int StatusMask = 5;

DWORD g_readThrottle = 0;

void ClearStatusField() { SetStatus(1, "", SB_IMAGE_NONE, StatusMask, 0); }

// Between two progress queries the program's messages get their turn, but the
// thread sleeps no longer than this when there are none.
void YieldToMessages() { ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT); }

// Packs the value low byte first, whatever the machine's byte order: 48000, which is 0xBB80, goes
// out as 80 BB 00 00.
int DevCtlWord(DpuLink* link, uint32_t device, uint32_t command, uint32_t value)
{
    uint8_t in[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return DpuDevCtl(link, device, command, sizeof in, in, 0, nullptr, nullptr);
}

void Raise(int status)
{
    if (status) QVTHROW(QVerror(status));
}

void CollectId(long id, void* data) { static_cast<std::vector<long>*>(data)->push_back(id); }

struct PrepareWalk {
    int orphans = 0;
};

// Clears the marks of the previous compile before the connections are queried, so what is marked
// afterwards comes from this compile.
void PrepareObject(QVObject* object, void* data)
{
    if (!object) return;
    object->SetErrorMark(false);
    object->SetHighlightMark(false);
    object->SetOrphanMark(false);
    if (object->Query(QueryCheckConnections)) ++static_cast<PrepareWalk*>(data)->orphans;
}
} // namespace

// ---------------------------------------------------------------- reporters

CompileTimer::CompileTimer() : start(seam::TickCount()), lastReport(start) {}

// Fills text at most once a second and otherwise leaves it alone and returns false. Since
// lastReport starts equal to start, nothing appears in the first second. After 125,400 ms the line
// reads "Elapsed time: 2 min 5 sec".
bool CompileTimer::Report(RWCString& text)
{
    DWORD now = seam::TickCount();
    if (now - lastReport < 1000) return false;
    long seconds = static_cast<long>((now - start) / 1000);
    char line[64];
    std::snprintf(line, sizeof line, "Elapsed time: %li min %li sec", seconds / 60, seconds % 60);
    text = line;
    lastReport = now;
    return true;
}

static TWindow* ConfigWindowOf(QVConfig* configuration)
{
    HWND owner = configuration ? ConfigWindowHandle(configuration->GetWindow()) : nullptr;
    return owner ? TWindow::GetWindowPtr(owner) : nullptr;
}

CompileInfoBox::CompileInfoBox(QVConfig* configuration, DpuLink* link, RWCString title)
    : CompileInfo(configuration, link), StatusBoxIF(ConfigWindowOf(configuration), title.data()), CompileTimer()
{
}

// Called from CheckCancel and from each turn of the engine wait, so the elapsed time moves on and
// Cancel is noticed in both places.
int CompileInfoBox::Tick()
{
    RWCString text;
    if (Report(text)) SetLastLine(text);
    return IsCancelled() ? 1 : 0;
}

// ---------------------------------------------------------------- driver

void QVConfig::CheckCancel(CompileInfo& reporter)
{
    if (reporter.Tick()) QVTHROW(QVerror(38));
}

// Runs the steps in a fixed order and returns whether the configuration ended up compiled. A
// QVerror from a step becomes text in the reporter and a false result; other exceptions pass to
// the caller after Guard has cleaned up.
bool QVConfig::Compile(CompileInfo& reporter)
{
    bool inCompile = compiling != 0;
    PRECONDITION(!inCompile);
    // A second call during a compile is turned away before it touches any state.
    if (inCompile) return false;
    compiling = 1;
    TimerRetarder slower;
    // Whatever leaves the driver, the engine is not left locked and the
    // configuration can compile again.
    struct Guard {
        QVConfig& config;
        CompileInfo& reporter;
        bool done = false;
        ~Guard()
        {
            if (done) return;
            config.stateA = ConfigNotCompiled;
            try {
                // A destructor may run during unwinding, where a second exception escaping it
                // would end the program, so a failing unlock is swallowed.
                config.UnlockEngine(reporter);
            } catch (...) {
            }
            config.compiling = 0;
        }
    } guard{*this, reporter};
    try {
        // Values are read before PrepareCompile resets the engine state, and before ClearEngine
        // removes the design that holds them. The change group comes last, after the unlock.
        ReadValues(reporter);
        PrepareCompile(reporter);
        RefreshEngine(reporter);
        LockEngine(reporter);
        ClearEngine(reporter);
        SetCompileOptions(reporter);
        CreateDevices(reporter);
        CompileEngine(reporter);
        CreateSubPresetGroups(reporter);
        RestoreValues(reporter);
        StartEngine(reporter);
        CheckAllMute(reporter);
        UnlockEngine(reporter);
        BuildChangeGroup(reporter);
    } catch (const QVerror& e) {
        // PrepareCompile has already set the state to compiled in advance, so the failure path
        // must take that back, or the test below would report success.
        stateA = ConfigNotCompiled;
        UnlockEngine(reporter);
        seam::MessageBeep(MB_ICONASTERISK);
        reporter.SetLine(0, "Compile failed because:");
        reporter.SetLine(1, RWCString("    ") + GetErrorText(e.code));
    }
    if (stateA == ConfigCompiled) {
        changed = 0;
        reporter.SetLine(0, "Compile successful");
        seam::MessageBeep(0);
    }
    UpdateStatus();
    KeepCompileResults(reporter);
    guard.done = true;
    compiling = 0;
    return stateA == ConfigCompiled;
}

void QVConfig::KeepCompileResults(CompileInfo& reporter)
{
    compileResults.clearAndDestroy();
    for (int line = 0; line < reporter.LineCount(); ++line) {
        RWCString text;
        if (reporter.GetLine(line, text)) compileResults.append(new CompileResultItem(line, text));
    }
}

bool QVConfig::CompileWithStatusBox()
{
    CompileInfoBox box(this, linkA, "Compiling Configuration");
    bool compiled = Compile(box);
    // The box is left unshown in one case: a successful compile while the frame is starting up. A
    // failure at startup still shows.
    if (!(FrameIsStartingUp() && compiled)) box.Show();
    return compiled;
}

void QVConfig::ShowCompileResults()
{
    StatusBoxIF box(ConfigWindowOf(this), "Compile Results");
    for (CompileResultItem* item : compileResults) box.SetLine(item->line, item->text);
    box.Show();
}

// ---------------------------------------------------------------- steps

void QVConfig::ReadValues(CompileInfo& reporter)
{
    ClearStatusField();
    if (!IsCompiled()) return;
    reporter.SetFirstLine("Reading values...");
    std::vector<long> ids;
    ForEachPoint(RegKindControl, &CollectId, &ids);
    long counter = 0;
    for (long id : ids) {
        // An id that no control refers to costs no round trip.
        if (!HasReferrers(RegKindControl, id)) continue;
        if (++counter == 1) ThrottleStamp(g_readThrottle);
        else if (ThrottleElapsed(g_readThrottle)) {
            char line[48];
            std::snprintf(line, sizeof line, "Reading value %li", counter);
            reporter.SetFirstLine(line);
        }
        int16_t value = 0;
        RWCString text;
        int status = DpuGetValue(reporter.link, static_cast<uint32_t>(id), value, text);
        // This status skips the one id; other nonzero statuses end the whole compile.
        if (status == 145) continue;
        Raise(status);
        ValueRead(static_cast<unsigned long>(id), value, text.data());
    }
}

void QVConfig::PrepareCompile(CompileInfo& reporter)
{
    reporter.SetFirstLine("Preparing to compile...");
    QVcursorWait wait;
    ClearStatusField();
    PrepareWalk walk;
    if (view) {
        view->SetMode(0);
        view->ApplyToObjectsDeep(&PrepareObject, &walk);
    }
    if (walk.orphans == 1) {
        reporter.SetNextToLastLine("One orphan control detected.");
    } else if (walk.orphans > 1) {
        char line[64];
        std::snprintf(line, sizeof line, "%i orphan controls detected.", walk.orphans);
        reporter.SetNextToLastLine(line);
    }
    ResetEngineState();
    linkB = nullptr;
    stateB = ConfigNotCompiled;
    // Set ahead of the work: the steps after this leave by exception when they fail, and Compile
    // then sets the state back.
    stateA = ConfigCompiled;
}

void QVConfig::RefreshEngine(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Refreshing sound engine...");
    if (!linkA) QVTHROW(QVerror(19));
    // A dead link gets one retry. No link and a link that stays dead give the same error.
    if (linkA->IsDead() && !linkA->Retry(true)) QVTHROW(QVerror(19));
}

void QVConfig::LockEngine(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Locking sound engine...");
    Raise(DpuLockEngine(linkA, reporter.locked));
    // The call can succeed without granting the lock, so the flag is tested apart from the status.
    if (!reporter.locked) QVTHROW(QVerror(39));
}

// Can be called repeatedly: the flag is cleared once the lock is released, so the success path,
// the error path and Guard can each call it without unlocking twice.
void QVConfig::UnlockEngine(CompileInfo& reporter)
{
    reporter.SetFirstLine("Unlocking sound engine...");
    if (!reporter.locked) return;
    DpuUnlockEngineQuiet(linkA);
    reporter.locked = 0;
}

void QVConfig::ClearEngine(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Clearing sound engine...");
    DpuDestroyChangeGroup(linkA, 0xFFFFFFFFu);
    Raise(DpuDecompile(linkA, 0));
    WaitForEngine(reporter, false);
    hardwareFailure = 0;
}

void QVConfig::SetCompileOptions(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Setting compile options...");
    // A configuration whose options were never set gets a default set, which it keeps for later
    // compiles.
    if (!compileOptions) compileOptions = new QVCompileOptions;
    const QVCompileOptions& o = *compileOptions;
    Raise(DevCtlWord(linkA, 4, 2, o.SampleRate));
    // Sent inverted: 0 when delay compensation is on, 1 when it is off.
    Raise(DevCtlWord(linkA, 4, 3, o.DelayCompensate ? 0 : 1));
    Raise(DevCtlWord(linkA, 4, 4, o.ExternalSync ? 1 : 0));
    Raise(DevCtlWord(linkA, 4, 5, o.MultiDropAddress));
}

void QVConfig::CompileEngine(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Compiling...");
    Raise(DpuCompile(linkA, 0, name.data()));
    // Among the waits of the compile steps, this is the one that lets a Cancel send an abort to
    // the engine.
    WaitForEngine(reporter, true);
}

void QVConfig::StartEngine(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Starting sound engine...");
    Raise(DpuStart(linkA, 0));
    WaitForEngine(reporter, false);
}

void QVConfig::CheckAllMute(CompileInfo& reporter)
{
    CheckCancel(reporter);
    reporter.SetFirstLine("Checking all mute...");
    int16_t value = 0;
    RWCString text;
    Raise(DpuGetValue(linkA, AllMuteParameter, value, text));
    reporter.allMute = value > 0;
}

void QVConfig::BuildChangeGroup(CompileInfo& reporter)
{
    try {
        CheckCancel(reporter);
        reporter.SetFirstLine("Building change group...");
        // The group is built anew, so changes still queued for the old one no longer apply.
        idsToAdd.clear();
        idsToRemove.clearAndDestroy();
        CreateChangeGroup(linkA, changeGroupA, &reporter);
    } catch (const QVerror&) {
        // The link is reported as dropped before the error goes on to Compile, which then marks
        // the configuration as not compiled. The engine was already unlocked, so the unlock there
        // sends nothing.
        LinkDropped(linkA);
        throw;
    }
}

// ---------------------------------------------------------------- the wait

void QVConfig::WaitForEngine(CompileInfo& reporter, bool allowAbort)
{
    uint32_t errorCode = 0, errorPlace = 0;
    bool cancelled = false, abortSent = false;
    DWORD cancelSeen = 0;
    const DWORD grace = static_cast<DWORD>(IniGetInt("communications", "retrytimeout", 5000));
    for (bool first = true;; first = false) {
        if (!first) YieldToMessages();
        QVdpuInfo info(256);
        Raise(DpuGetInfo(linkA, 1, &info));
        if (reporter.Tick()) {
            // The time of the first Cancel is kept; renewing it on each turn would push the grace
            // period forward for ever.
            if (!cancelled) cancelSeen = seam::TickCount();
            cancelled = true;
            // The abort is sent once, and not at all after the engine has reported an error, as
            // that sets abortSent too.
            if (allowAbort && !abortSent) {
                DpuCompile(linkA, 4, name.data());
                abortSent = true;
            }
        }
        if (info.word1) {
            errorCode = info.word1;
            errorPlace = info.word2;
            abortSent = true;
        }
        for (int line = 0; line < reporter.FreeLineCount(); ++line) {
            int found = 0;
            const char* text = info.Find(static_cast<uint8_t>(line), &found);
            // Lines missing from the engine's reply keep their earlier text.
            if (found) reporter.SetLine(line, text);
        }
        TerminalPollLinks();
        bool working = info.Flag(DpuFlagBusy) || (info.last & 1);
        if (!working) break;
        // An engine that keeps working after a Cancel is not waited for.
        if (cancelled && seam::TickCount() - cancelSeen >= grace) QVTHROW(QVerror(38));
    }
    if (errorCode) {
        if (errorPlace) {
            // Undoes the packing of EngineId to find the algorithm to mark: 0x40800500 shifted
            // right by 8 is 0x408005, and the low 14 bits give algorithm 5. The wider mask is
            // tried if no object owns that number.
            QVObject* object = FirstOwner(RegKindAlgorithm, static_cast<long>((errorPlace >> 8) & 0x3FFF));
            if (!object) object = FirstOwner(RegKindAlgorithm, static_cast<long>((errorPlace >> 8) & 0x3FFFFF));
            if (object) object->SetErrorMark(true);
        }
        QVTHROW(QVerror(static_cast<int>(errorCode)));
    }
    // Tested after the engine's error, so a real error is reported in preference to the Cancel.
    if (cancelled) QVTHROW(QVerror(38));
}
