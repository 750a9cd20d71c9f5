// View objects for compile tests: an algorithm block that finds the source
// of a trace, a virtual set, a block with or without its own sub-preset
// domain, a control that sends its value; a sixteen-line reporter and a
// configuration on a link the test gives.
#pragma once
#include "config/cfgengine.h"
#include "config/cfgopts.h"
#include "document/cfgsvc.h"
#include "document/objinode.h"
#include "document/objnode.h"
#include "document/objparnt.h"
#include "document/objwire.h"
#include "document/painttest.h"
#include "document/palette.h"
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace compobjs {

using cfgengine::Referrer;

// An algorithm block: its nodes come from the counts, it owns its algorithm
// id and finds the source of a trace as an algorithm does.
class Alg : public QVParentWithNodesObject {
public:
    Alg(unsigned long id, const char* t, long audioIn = 0, long controlIn = 0, long audioOut = 0, long controlOut = 0)
        : text(t)
    {
        algId = id;
        SetCount(0, audioIn);
        SetCount(1, controlIn);
        SetCount(2, audioOut);
        SetCount(3, controlOut);
        RectifyNodes();
    }
    QVObject* NewInstance() override { return new Alg(algId, text.data()); }
    void Register(RegisterInfo* info) override
    {
        QVParentWithNodesObject::Register(info);
        if (table) table->AddOwner(RegKindAlgorithm, static_cast<long>(algId), this);
    }
    void Unregister() override
    {
        if (registered && table) table->RemoveOwner(RegKindAlgorithm, static_cast<long>(algId), this);
        QVParentWithNodesObject::Unregister();
    }
    bool Query(int code) override
    {
        if (code == QueryIsAlgorithm) return true;
        if (code == QueryIsSubPreset) return text.contains("SUBPRESET", RWCString::ignoreCase);
        return QVParentWithNodesObject::Query(code);
    }
    bool GetInfo(int code, void* data) override
    {
        switch (code) {
        case InfoAlgorithmText: *static_cast<RWCString*>(data) = text; return true;
        case InfoAudioInputs: *static_cast<long*>(data) = GetCount(0); return true;
        case InfoControlInputs: *static_cast<long*>(data) = GetCount(1); return true;
        default: return QVParentWithNodesObject::GetInfo(code, data);
        }
    }
    void TraceSignal(TraceWireInfo* info) override
    {
        int in = info->kind ? 1 : 0, out = info->kind ? 3 : 2;
        if (info->state == statestart) {
            info->destsetid = setId;
            info->destalgid = algId;
            info->nextobject = nodes[in].at(static_cast<size_t>(info->destinput));
            info->visited.append(this);
            info->state = stateworking;
        } else if (info->state == stateworking) {
            if (!nodes[out].contains(info->lastobject)) {
                info->state = statenosource;
                return;
            }
            info->sourcealg = this;
            info->sourcesetid = setId;
            info->sourcealgid = algId;
            info->sourceoutput = static_cast<int>(nodes[out].index(info->lastobject));
            info->visited.append(this);
            info->state = statefound;
        }
    }
    QVObject* Node(int list, size_t i) const { return nodes[list].at(i); }
    RWCString text;
};

// A virtual set: a channel selector that hands its set id to its child view.
class Set : public QVParentWithNodesObject {
public:
    Set(unsigned long id, long n, std::initializer_list<QVObject*> inside) : channels(n)
    {
        setId = id;
        childview = new QVView;
        QVObjectList list;
        for (QVObject* o : inside) list.append(o);
        childview->InsertObjects(list);
    }
    QVObject* NewInstance() override { return new Set(setId, channels, {}); }
    void Register(RegisterInfo* info) override
    {
        QVParentWithNodesObject::Register(info);
        if (table) table->AddOwner(RegKindVirtualSet, static_cast<long>(setId), this);
    }
    void Unregister() override
    {
        if (registered && table) table->RemoveOwner(RegKindVirtualSet, static_cast<long>(setId), this);
        QVParentWithNodesObject::Unregister();
    }
    bool Query(int code) override { return code == QueryIsVirtualSet || QVParentWithNodesObject::Query(code); }
    bool GetInfo(int code, void* data) override
    {
        if (code == InfoAlgorithmText) {
            char t[32];
            std::snprintf(t, sizeof t, "VIRCHNSEL %li", channels);
            *static_cast<RWCString*>(data) = t;
            return true;
        }
        if (code == InfoChannels) {
            *static_cast<long*>(data) = channels;
            return true;
        }
        return QVParentWithNodesObject::GetInfo(code, data);
    }
    long channels;
};

// A block around a child view, with or without its own sub-preset domain.
class Block : public QVHierarchialParentObject {
public:
    Block(bool noDomain, std::initializer_list<QVObject*> inside)
    {
        if (noDomain) hierarchyFlags |= HierarchyNoSubPresetDomain;
        childview = new QVView;
        QVObjectList list;
        for (QVObject* o : inside) list.append(o);
        childview->InsertObjects(list);
    }
};

// A control: refers to its control id, watches it, sends its value text when
// asked and keeps what the engine hands it.
class Control : public Referrer {
public:
    Control(long id, const char* v) { controlId = id; value = v; }
    void Register(RegisterInfo* info) override
    {
        Referrer::Register(info);
        if (table) table->AddReferrer(RegKindControl, controlId, this);
        if (QVConfig* c = ConfigOfTable(table)) c->WatchId(static_cast<unsigned long>(controlId));
    }
    void Unregister() override
    {
        if (registered && table) {
            if (QVConfig* c = ConfigOfTable(table)) c->UnwatchId(static_cast<unsigned long>(controlId));
            table->RemoveReferrer(RegKindControl, controlId, this);
        }
        Referrer::Unregister();
    }
    bool Query(int code) override
    {
        if (code == QuerySendValue) {
            QVConfig* c = ConfigOfTable(table);
            if (!c || !sends) return false;
            c->SetString(static_cast<unsigned long>(controlId), value.data());
            return true;
        }
        return Referrer::Query(code);
    }
    void UpdateValue(UpdateValueInfo* info) override
    {
        Referrer::UpdateValue(info);
        if (info && info->kind == 2) value = info->text;
    }
    bool sends = true;
};

inline void NumberNode(QVObject* node, long id)
{
    QVNodeObject* n = dynamic_cast<QVNodeObject*>(node);
    ASSERT_NE(nullptr, n);
    QVRegTable ids;
    n->AddToTable(&ids);
    ChangeIdInfo change = {RegKindNode, 1, n->GetNodeId(), id};
    n->ChangeId(&change);
}

// A node's node id and port id (its owner's for an external node).
inline void NumberPort(QVObject* node, long id, long port, bool external)
{
    NumberNode(node, id);
    QVNodeObject* n = dynamic_cast<QVNodeObject*>(node);
    QVRegTable ids;
    n->AddToTable(&ids);
    ChangeIdInfo change = {RegKindPort, external ? 1 : 0, n->GetPortId(), port};
    n->ChangeId(&change);
}

// A plain block with nodes around a child view: traces pass in and out by port.
class Box : public QVParentWithNodesObject {
public:
    Box(long audioIn, std::initializer_list<QVObject*> inside)
    {
        SetCount(0, audioIn);
        RectifyNodes();
        childview = new QVView;
        QVObjectList list;
        for (QVObject* o : inside) list.append(o);
        childview->InsertObjects(list);
    }
    QVObject* NewInstance() override { return new Box(0, {}); }
    QVObject* Node(size_t i) const { return nodes[0].at(i); }
};

inline QVWireObject* Wire(long from, long to, COLORREF colour = PaletteBlack)
{
    QVWireObject* w = new QVWireObject(from, to);
    w->SetColor(colour);
    return w;
}

// A reporter with sixteen lines that cancels when the test says.
class Lines : public CompileInfo {
public:
    RWCString lines[16];
    std::function<bool()> cancel;
    int ticks = 0;
    void SetLine(int i, const RWCString& t) override
    {
        if (i >= 0 && i < 16) lines[i] = t;
    }
    int GetLine(int i, RWCString& t) override
    {
        t = i >= 0 && i < 16 ? lines[i] : RWCString();
        return !t.isNull();
    }
    int LineCount() override { return 16; }
    int Tick() override
    {
        ++ticks;
        return cancel && cancel() ? 1 : 0;
    }
};

// A configuration whose view the test builds, on link A of the fixture.
class Compiled : public QVConfig {
public:
    explicit Compiled(const char* name) : QVConfig(name) {}
    void UseLink(DpuLink* a)
    {
        linkA = a;
        linkB = nullptr;
    }
    void CreateDevices(CompileInfo& reporter) override
    {
        if (throwOnce) {
            throwOnce = false;
            throw std::runtime_error("not a QVerror");
        }
        QVConfig::CreateDevices(reporter);
    }
    bool throwOnce = false;
};

// A configuration on link A of the in-process engine, with a view to fill.
class CompileFixture : public cfgengine::TwoEngines {
protected:
    void SetUp() override
    {
        TwoEngines::SetUp();
        modules.reset(new painttest::ObjectModules);
        DpuStubInit();
        Make(false);
        view = new QVView;
        c.reset(new Compiled(Name));
        c->UseLink(a->link.get());
        reporter.configuration = c.get();
        reporter.link = a->link.get();
    }
    void TearDown() override
    {
        c.reset();
        for (const char* key : {"SetValuesAfterCompile", "LoadPresetAfterCompile"}) WriteSettingString(key, nullptr);
        IniWriteString("communications", "retrytimeout", nullptr);
        modules.reset();
        TwoEngines::TearDown();
    }
    void Add(std::initializer_list<QVObject*> objects)
    {
        QVObjectList list;
        for (QVObject* o : objects) list.append(o);
        view->InsertObjects(list);
    }
    // Attaches the view with delay compensation on.
    void Attach()
    {
        QVCompileOptions* options = new QVCompileOptions;
        options->DelayCompensate = 1;
        options->SampleRate = 48000;
        c->AdoptView(view, options);
    }
    bool Run()
    {
        a->engine.ClearCallLog();
        return c->Compile(reporter);
    }
    // The calls served, progress queries left out.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const std::string& s : a->engine.CallLog())
            if (s != "info_get 1") out.push_back(s);
        return out;
    }
    size_t Count(const std::string& call) const
    {
        const auto& log = a->engine.CallLog();
        return static_cast<size_t>(std::count(log.begin(), log.end(), call));
    }
    void Test(uint32_t command, std::vector<uint32_t> words, const std::string& text = "")
    {
        std::vector<uint8_t> in;
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) in.push_back(static_cast<uint8_t>(w >> (8 * b)));
        in.insert(in.end(), text.begin(), text.end());
        in.push_back(0);
        ASSERT_EQ(0, a->engine.devctl(DpuTestDevice, command, static_cast<uint32_t>(in.size()), in.data(), 0,
                                      nullptr, nullptr));
    }
    std::string Report() const { return a->engine.Report(); }

    std::unique_ptr<painttest::ObjectModules> modules;
    QVView* view = nullptr;
    std::unique_ptr<Compiled> c;
    Lines reporter;
};

} // namespace compobjs
