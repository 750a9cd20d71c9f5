// The configuration's commands: how each menu item is shown for a user's
// privileges and the configuration's state, and what each command does, or
// refuses, when it runs.
#include "config/cfgcmd.h"
#include "config/cfgdpu.h"
#include "config/cfgengine.h"
#include "document/undo.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cfgengine;

namespace {

// Records every call the configuration makes on the menu item.
class Recorder : public QVApprover {
public:
    // Each call is kept as text with its argument, so a test compares the calls, their order and
    // their number in one go: Enable(false) becomes "Enable(0)".
    void Enable(bool on) override { calls.push_back(on ? "Enable(1)" : "Enable(0)"); }
    void Disable() override { calls.push_back("Disable"); }
    void Delete() override { calls.push_back("Delete"); }
    void Check(bool on) override { calls.push_back(on ? "Check(1)" : "Check(0)"); }
    void Uncheck() override { calls.push_back("Uncheck"); }
    void SetText(const char* text) override { calls.push_back(std::string("SetText(") + text + ")"); }
    std::vector<std::string> calls;
};

// The counter belongs to the test and is touched in Undo alone, so a record that outlives the test
// body can still be destroyed.
class Edit : public UndoObjectBase {
public:
    Edit(int* undone) : UndoObjectBase("moving"), undone(undone) {}
    void Undo() override { ++*undone; }
    int* undone;
};

// A configuration whose results and answers the test decides.
class Commanded : public Config {
public:
    using Config::Config;
    bool HasCompileResults() const override
    {
        // This throws a standard exception, while IsActivated throws a QVerror, so both kinds
        // reach the code under test.
        if (throwing) throw std::runtime_error("results");
        return results;
    }
    bool IsActivated() const override
    {
        if (throwing) throw QVerror(19);
        // Unless told to throw, the real answer is given, so SetStates still decides whether the
        // configuration counts as activated.
        return Config::IsActivated();
    }
    void ShowCompileResults() override { ++shown; }
    bool results = false;
    bool throwing = false;
    int shown = 0;
};

// CountBeep is a free function with no fixture to count in, hence the global, which SetUp puts
// back to zero.
int g_beeps = 0;
BOOL CountBeep(UINT type)
{
    // 0xFFFFFFFF asks MessageBeep for the simple beep. Any other type succeeds without being
    // counted.
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}

class Commands : public TwoEngines {
protected:
    void SetUp() override
    {
        TwoEngines::SetUp();
        // This must follow the base SetUp, which installs a silent beep of its own and would
        // replace the counting one.
        seam::SetMessageBeep(&CountBeep);
        g_beeps = 0;
        a.reset(new Side("loc1"));
        commanded.reset(new Commanded(Name));
        // Only link A exists. The configuration holds a plain pointer to a link that the side
        // owns.
        commanded->UseLinks(a->link.get(), nullptr);
    }
    void TearDown() override
    {
        // The configuration goes first, because the base TearDown destroys the side whose link it
        // points to.
        commanded.reset();
        testenv::LogOnLevel(-1);
        TwoEngines::TearDown();
    }
    std::vector<std::string> Ask(unsigned long id)
    {
        QVUserCommand command(id);
        Recorder r;
        // The id must be claimed even when the item ends up greyed, since a false answer would
        // leave it to the rest of the chain.
        EXPECT_TRUE(commanded->Query(command, r)) << id;
        return r.calls;
    }
    // The result tells whether the id was consumed, not whether anything was done: a refused
    // command answers true as well.
    bool Run(unsigned long id)
    {
        QVUserCommand command(id);
        return commanded->Execute(command);
    }
    std::string Status1() const { return bar.GetField(1).text.str(); }
    std::unique_ptr<Commanded> commanded;
};

using Calls = std::vector<std::string>;
// The record's name goes between "&Undo " and the tab. With no record the name is empty and a
// single space remains.
const char NoUndo[] = "SetText(&Undo \tCtrl+Z)";
const char MovingUndo[] = "SetText(&Undo moving \tCtrl+Z)";

struct QueryCase {
    unsigned long id;
    int level;       // 0 no access, 2 supervisor (0x4), 3 designer (0x4 and the designer bit)
    bool activated;  // following an engine
    bool extras;     // compile results there, an undo record there
    Calls answer;
};

// Rows for one id vary one condition at a time where it matters. 119 needs both the right and an
// activated link: level 2 without activation gives 0, level 2 with it 1, level 0 with it 0 again.
// 24321 takes its text from the undo record alone, but is enabled only with a record and level 3.
const QueryCase QueryCases[] = {
    {117, 2, false, false, {"Enable(1)"}},
    {117, 0, false, false, {"Enable(0)"}},
    {118, 2, false, false, {"Enable(1)"}},
    {118, 0, true, true, {"Enable(0)"}},
    {119, 2, false, false, {"Enable(0)"}},
    {119, 2, true, false, {"Enable(1)"}},
    {119, 0, true, false, {"Enable(0)"}},
    {120, 0, false, false, {"Enable(0)"}},
    {120, 0, false, true, {"Enable(1)"}},
    {120, 3, false, false, {"Enable(0)"}},
    {121, 0, false, false, {"Enable(1)"}},
    {121, 3, true, true, {"Enable(1)"}},
    {122, 2, false, false, {"Enable(1)"}},
    {122, 0, false, false, {"Enable(0)"}},
    {123, 2, false, false, {"Enable(1)"}},
    {123, 0, false, false, {"Enable(0)"}},
    {124, 2, false, false, {"Enable(1)"}},
    {124, 0, true, true, {"Enable(0)"}},
    {24321, 3, false, false, {NoUndo, "Enable(0)"}},
    {24321, 3, false, true, {MovingUndo, "Enable(1)"}},
    {24321, 2, false, true, {MovingUndo, "Enable(0)"}},
    {24321, 0, false, true, {MovingUndo, "Enable(0)"}},
};

} // namespace

TEST_F(Commands, EachItemIsShownByPrivilegeAndState)
{
    int undone = 0;
    for (const QueryCase& c : QueryCases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " level " << c.level << " activated " << c.activated
                                        << " extras " << c.extras);
        testenv::LogOnLevel(c.level);
        // One configuration serves all rows, so each row sets the level, link states, results and
        // undo list afresh.
        commanded->SetStates(c.activated ? ConfigActivated : ConfigNotCompiled, ConfigNotCompiled);
        commanded->results = c.extras;
        while (commanded->CanUndo()) commanded->Undo();
        // The list was emptied first, or a record from an earlier row would enable Undo in a row
        // that expects none. Emptying it also raises the counter, which is not checked here.
        if (c.extras) commanded->AddUndo(new Edit(&undone));
        EXPECT_EQ(c.answer, Ask(c.id));
    }
}

TEST_F(Commands, OtherIdsAreLeftToTheChain)
{
    testenv::LogOnLevel(4);
    // 116 and 125 lie just outside 117 to 124, and 24320 and 24322 on either side of 24321, so a
    // range check that is off by one shows up.
    for (unsigned long id : {0ul, 116ul, 125ul, 900ul, 24320ul, 24322ul}) {
        QVUserCommand command(id);
        Recorder r;
        EXPECT_FALSE(commanded->Query(command, r)) << id;
        EXPECT_TRUE(r.calls.empty()) << id;
        EXPECT_FALSE(commanded->Execute(command)) << id;
    }
}

TEST_F(Commands, AnAnswerThatThrowsDisablesTheItem)
{
    testenv::LogOnLevel(4);
    commanded->throwing = true;
    // The exception does not leave Query: the id is still claimed and Disable is the only call
    // made. 119 depends on the link state and meets the QVerror, 120 on the results and meets the
    // runtime_error.
    EXPECT_EQ(Calls{"Disable"}, Ask(119));
    EXPECT_EQ(Calls{"Disable"}, Ask(120));
    // The others do not ask what throws.
    EXPECT_EQ(Calls{"Enable(1)"}, Ask(117));
}

TEST_F(Commands, TheSystemConfigurationPassesTheCommandsOn)
{
    testenv::LogOnLevel(0);
    QVConfigTS ts(Name);
    QVUserCommand compile(117), other(116);
    Recorder r;
    EXPECT_TRUE(ts.Query(compile, r));
    EXPECT_EQ(Calls{"Enable(0)"}, r.calls);
    EXPECT_TRUE(ts.Execute(compile));
    EXPECT_FALSE(ts.Execute(other));
}

TEST_F(Commands, CompileRunsOnlyForAUserWithTheRight)
{
    testenv::LogOnLevel(2);
    EXPECT_TRUE(Run(117));
    // The counting compile returns false, yet the command above was handled: its outcome does not
    // become the answer of Execute.
    EXPECT_EQ(1, commanded->compiles);
    EXPECT_EQ(0, g_beeps);
    EXPECT_NE("Insufficient Privilege", Status1());

    // A level without 0x4: the accelerator gets past the greyed item, and is
    // refused again here.
    testenv::LogOnLevel(0);
    // The snapshot covers every call counter of the engine, so equality later shows that the
    // refused command never reached it.
    std::string before = a->engine.CallCounts();
    EXPECT_TRUE(Run(117));
    EXPECT_EQ(1, commanded->compiles);
    EXPECT_EQ(before, a->engine.CallCounts());
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("Insufficient Privilege", Status1());
}

TEST_F(Commands, WithoutTheRightNothingRunsAndEachIsReported)
{
    a->engine.RunConfiguration(Name);
    testenv::LogOnLevel(0);
    // With the link activated, a deactivate (119) that slipped through would change the state
    // checked after the loop.
    commanded->SetStates(ConfigActivated, ConfigNotCompiled);
    std::string before = a->engine.CallCounts();
    for (unsigned long id : {117ul, 118ul, 119ul, 122ul, 123ul, 124ul}) {
        SCOPED_TRACE(id);
        // The field is emptied each time, so the text found afterwards comes from this id and not
        // from the one before.
        SetStatus(1, "", SB_IMAGE_NONE, 5, 0);
        EXPECT_TRUE(Run(id));
        EXPECT_EQ("Insufficient Privilege", Status1());
    }
    EXPECT_EQ(6, g_beeps);
    EXPECT_EQ(0, commanded->compiles);
    EXPECT_EQ(ConfigActivated, commanded->LinkState(0));
    EXPECT_EQ(before, a->engine.CallCounts());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Commands, WithTheRightTheLinkCommandsRun)
{
    testenv::LogOnLevel(2);
    // The engine has to run a configuration of the same name first, so that activating (118) finds
    // one to follow.
    a->engine.RunConfiguration(Name);
    EXPECT_TRUE(Run(118));
    EXPECT_EQ(ConfigActivated, commanded->LinkState(0));
    EXPECT_TRUE(Run(119));
    EXPECT_EQ(ConfigNotCompiled, commanded->LinkState(0));
    // The engine is not locked: Break Lock says so.
    EXPECT_TRUE(Run(123));
    // One box in all also shows that activating and deactivating raised none.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The sound engine is not currently locked.", testenv::MessageBoxes()[0].text);
    // Focus does nothing; Close without a window does nothing.
    EXPECT_TRUE(Run(122));
    EXPECT_TRUE(Run(124));
    EXPECT_EQ(0, g_beeps);
    // Compile results need no right.
    testenv::LogOnLevel(0);
    EXPECT_TRUE(Run(120));
    EXPECT_EQ(1, commanded->shown);
}

TEST_F(Commands, UndoNeedsTheDesignerBit)
{
    int undone = 0;
    commanded->AddUndo(new Edit(&undone));
    testenv::LogOnLevel(2);
    EXPECT_TRUE(Run(24321));
    EXPECT_EQ(0, undone);
    EXPECT_EQ(1u, commanded->UndoCount());
    // Unlike the link commands, a refused undo is silent: it is consumed, the record stays, and
    // there is no beep.
    EXPECT_EQ(0, g_beeps);

    testenv::LogOnLevel(3);
    EXPECT_TRUE(Run(24321));
    EXPECT_EQ(1, undone);
    EXPECT_EQ(0u, commanded->UndoCount());
    // Nothing left to undo: still consumed.
    EXPECT_TRUE(Run(24321));
}
