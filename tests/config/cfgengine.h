// Configurations against in-process engines: links A and B each over an
// engine of their own, a configuration that can be put into any link state,
// and referrers that keep the values the configuration hands them.
#pragma once
#include "config/compinfo.h"
#include "config/config.h"
#include "document/testobjs.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpcdpu.h"
#include "shell/statbar.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cfgengine {

// An engine that keeps the id batches it was sent.
class Engine : public DpuEngine {
public:
    std::vector<std::vector<uint32_t>> added, removed;
    int pcg_addparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override
    {
        if (ids && count) added.emplace_back(ids, ids + *count);
        return DpuEngine::pcg_addparms(group, ids, count, status);
    }
    int pcg_removeparms(uint32_t group, uint32_t* ids, uint32_t* count, int* status) override
    {
        if (ids && count) removed.emplace_back(ids, ids + *count);
        return DpuEngine::pcg_removeparms(group, ids, count, status);
    }
    unsigned Calls(const char* name) const
    {
        std::string report = Report(), key = std::string("calls.") + name + "=";
        size_t at = report.find(key);
        return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(report.substr(at + key.size())));
    }
    // Every call counter of the report.
    std::string CallCounts() const
    {
        std::string report = Report(), out;
        size_t at = 0;
        while ((at = report.find("calls.", at)) != std::string::npos) {
            size_t end = report.find('\n', at);
            out += report.substr(at, end - at) + " ";
            at = end;
        }
        return out;
    }
    bool HasId(uint32_t id) const
    {
        for (const auto& batch : added)
            for (uint32_t i : batch)
                if (i == id) return true;
        return false;
    }
    // An algorithm (id without control number) the engine knows.
    void Algorithm(uint32_t id)
    {
        int st = 0;
        cc_createAlg(0, id, "GAIN 1", nullptr, 0, &st);
    }
    void RunConfiguration(const char* name)
    {
        devctl(DpuTestDevice, DpuTestRunning, static_cast<uint32_t>(std::strlen(name) + 1), name, 0, nullptr,
               nullptr);
    }
    // A value set by another client of the engine.
    void SetByOther(uint32_t id, int16_t value)
    {
        int st = 0;
        SetCaller(9);
        prm_setvalue(id, value, nullptr, &st, 0, nullptr);
        SetCaller(0);
    }
    int16_t Value(uint32_t id)
    {
        int st = 0;
        char text[32];
        return prm_getvalue(id, text, &st);
    }
    void Fail(uint32_t status, uint32_t calls)
    {
        uint32_t in[3] = {status, DpuFailReply, calls};
        devctl(DpuTestDevice, DpuTestFail, sizeof in, in, 0, nullptr, nullptr);
    }
};

// One link over an in-process engine.
struct Side {
    explicit Side(const char* location)
    {
        engine.EnableTestControl(true);
        server.reset(new QVdpuRIFSM(&engine));
        link.reset(new DpuLink(location, new QVdpuRIFCM(new RPClinkMsg(server.get()))));
    }
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    std::unique_ptr<DpuLink> link;
};

// The configuration's fields within reach of the tests.
class Config : public QVConfig {
public:
    explicit Config(const char* name) : QVConfig(name) {}
    void UseLinks(DpuLink* a, DpuLink* b)
    {
        linkA = a;
        linkB = b;
    }
    void SetStates(int a, int b)
    {
        stateA = a;
        stateB = b;
    }
    void SetChoice(int choice) { activeLink = choice; }
    void SetCompiling(bool on) { compiling = on; }
    void SetHardwareFlag(bool on) { hardwareFailure = on; }
    void DocumentChanged() override { ++documentChanges; }
    bool CompileWithStatusBox() override
    {
        ++compiles;
        return false;
    }
    int documentChanges = 0;
    int compiles = 0;
};

// A control's stand-in: the values handed to it.
class Referrer : public viewtest::Item {
public:
    struct Got {
        long id, value;
        std::string text;
    };
    void UpdateValue(UpdateValueInfo* info) override
    {
        if (info && info->kind == 2) got.push_back(Got{info->id, info->value, info->text.data()});
    }
    std::vector<Got> got;
};

inline BOOL NoBeep(UINT) { return TRUE; }

// Two in-process engines behind links A ("loc1") and B ("loc2") and a
// configuration on them; the engines run what the test says.
class TwoEngines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&NoBeep);
        DpuStubInit();
        ResetConfigRunSettings();
        testenv::ClearMessageBoxes();
    }
    void TearDown() override
    {
        config.reset();
        a.reset();
        b.reset();
        for (const char* key : {"UseAlgIdInChangeGroup", "PollBufferSize"}) WriteSettingString(key, nullptr);
        ResetConfigRunSettings();
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // Links A and, with two, B; the configuration made on them.
    void Make(bool two, const char* name = Name)
    {
        a.reset(new Side("loc1"));
        if (two) b.reset(new Side("loc2"));
        config.reset(new Config(name));
        config->UseLinks(a->link.get(), b ? b->link.get() : nullptr);
    }
    // Both engines run the configuration and it follows them.
    void Activated(bool two = true)
    {
        if (!a) Make(two);
        a->engine.RunConfiguration(Name);
        if (b) b->engine.RunConfiguration(Name);
        config->Activate();
    }
    void Watch(Referrer& r, unsigned long id)
    {
        config->AddReferrer(RegKindControl, static_cast<long>(id), &r);
        config->WatchId(id);
    }

    static constexpr const char* Name = "C:\\views\\plan.qvw";
    QVStatusBar bar{nullptr};
    std::unique_ptr<Side> a, b;
    std::unique_ptr<Config> config;
};

} // namespace cfgengine
