// Watched ids, change groups and the poll: ids reduced to their algorithm,
// sent in batches, kept in step across dropped links; values out with echo and
// mirror, values in at each poll; the A/B selector and the calls a quiet poll
// makes.
#include "config/cfgengine.h"

using namespace cfgengine;

namespace {

// Both parameters differ from their algorithm in the low byte only, so with reduction on they fall
// together into one watched item.
const unsigned long Alg = 0x4012A300, Fader = 0x4012A305, Knob = 0x4012A307;

// Tests that call Make(true) work with both engines, a and b. Those that call Make(false) use a
// alone and pass the same false to Activated.
class Values : public TwoEngines {};

class Reporter : public CompileInfo {
public:
    int ticks = 0;
    int cancelAt = 0;
    // The counter is raised before the comparison, so the first call sees 1. With cancelAt left at
    // 0 the two never meet and the reporter never cancels; with 1 it cancels on the first call.
    int Tick() override { return ++ticks == cancelAt; }
};

// The engine keeps one vector for each add call it received, so the sizes show how the ids were
// split.
std::vector<size_t> BatchSizes(const Engine& e)
{
    std::vector<size_t> sizes;
    for (const auto& batch : e.added) sizes.push_back(batch.size());
    return sizes;
}

} // namespace

TEST_F(Values, WatchedIdsStandForTheirAlgorithmOrThemselves)
{
    const struct { const char* setting; std::vector<uint32_t> sent; } cases[] = {
        {nullptr, {Alg}},
        {"False", {Fader, Knob}},
    };
    // The setting changes within one test, so the run settings are reset before Make builds the
    // next configuration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "default");
        WriteSettingString("UseAlgIdInChangeGroup", c.setting);
        ResetConfigRunSettings();
        Make(false);
        a->engine.Algorithm(Alg);
        // Id 0 is not a watchable id and must leave the count at zero.
        config->WatchId(0);
        EXPECT_EQ(0u, config->WatchedCount());
        config->WatchId(Fader);
        config->WatchId(Knob);
        EXPECT_EQ(c.sent.size(), config->WatchedCount());
        EXPECT_EQ(0u, config->PendingAdds()) << "no group yet: the ids go with the group";
        if (c.sent.size() == 1) {
            ASSERT_NE(nullptr, config->FindWatched(Fader));
            EXPECT_EQ(Alg, config->FindWatched(Fader)->id);
            // Both ids share the item of the algorithm, so its count is the number of watches and
            // not the number of items.
            EXPECT_EQ(2u, config->FindWatched(Knob)->count);
        }
        Activated(false);
        ASSERT_EQ(ConfigActivated, config->LinkState(0));
        ASSERT_EQ(1u, a->engine.added.size());
        EXPECT_EQ(c.sent, a->engine.added[0]);

        // One unwatch leaves a shared item watched; the last one removes it at the next poll.
        config->UnwatchId(Fader);
        config->Poll();
        // With a shared item the count drops from 2 to 1 and nothing is removed yet. With separate
        // items Fader leaves the group at once. The comparison demands the right outcome in both
        // cases.
        EXPECT_TRUE(a->engine.removed.empty() == (c.sent.size() == 1));
        config->UnwatchId(Knob);
        EXPECT_EQ(0u, config->WatchedCount());
        config->Poll();
        ASSERT_FALSE(a->engine.removed.empty());
        // The last batch removed is the shared algorithm in the first case and Knob in the second.
        EXPECT_EQ(std::vector<uint32_t>{c.sent.back()}, a->engine.removed.back());

        // A watch while the group exists goes out at the next poll.
        config->WatchId(Fader);
        EXPECT_EQ(1u, config->PendingAdds());
        config->Poll();
        EXPECT_EQ(0u, config->PendingAdds());
        EXPECT_EQ(std::vector<uint32_t>{c.sent.front()}, a->engine.added.back());
        // The configuration goes before the engine side, since it works with that side's link.
        config.reset();
        a.reset();
    }
}

TEST_F(Values, AThousandIdsGoOutInBatchesOfAQuarterOfThePollBuffer)
{
    WriteSettingString("UseAlgIdInChangeGroup", "False");
    Make(false);
    // The ids start at 0x100 so that none is 0, which would be ignored, and all are distinct, so
    // 1000 items result.
    for (unsigned long i = 0; i < 1000; ++i) config->WatchId(0x100 + i);
    Activated(false);
    EXPECT_EQ((std::vector<size_t>{512, 488}), BatchSizes(a->engine));

    // The reporter is asked after each full batch, never after the last.
    a->engine.added.clear();
    unsigned long group = 0;
    Reporter quiet;
    // Creating a group directly sends the whole watched set again: 512 ids, one question to the
    // reporter, then the remaining 488 without a question.
    config->CreateChangeGroup(a->link.get(), group, &quiet);
    EXPECT_NE(0u, group);
    EXPECT_EQ(1, quiet.ticks);
    Reporter cancel;
    // The reporter answers true after the first full batch. The creation must then raise code 38,
    // and the other 488 ids must not be sent.
    cancel.cancelAt = 1;
    a->engine.added.clear();
    try {
        config->CreateChangeGroup(a->link.get(), group, &cancel);
        ADD_FAILURE() << "no cancel";
    } catch (const QVerror& e) {
        EXPECT_EQ(38, static_cast<int>(e.code));
    }
    EXPECT_EQ(std::vector<size_t>{512}, BatchSizes(a->engine));
}

TEST_F(Values, ASetValueComesBackThroughTheEchoAndIsMirrored)
{
    Make(true);
    a->engine.Algorithm(Alg);
    b->engine.Algorithm(Alg);
    Referrer fader, second, other;
    Watch(fader, Fader);
    Watch(second, Fader);
    Watch(other, Knob);
    Activated();
    // This poll settles the active link and may deliver starting values, so the lists are cleared
    // before anything is counted.
    config->Poll();
    ASSERT_EQ(1, config->ActiveLinkChoice());
    fader.got.clear();
    second.got.clear();
    other.got.clear();

    // No poll follows before the checks: the echo has to reach the referrers within the call
    // itself.
    config->SetValue(Fader, 1234);
    ASSERT_EQ(1u, fader.got.size());
    EXPECT_EQ(static_cast<long>(Fader), fader.got[0].id);
    EXPECT_EQ(1234, fader.got[0].value);
    EXPECT_EQ("1234", fader.got[0].text);
    EXPECT_EQ(1u, second.got.size()) << "every referrer of the id";
    EXPECT_TRUE(other.got.empty());
    EXPECT_EQ(1234, a->engine.Value(Fader));
    EXPECT_EQ(1234, b->engine.Value(Fader)) << "mirrored to the other link";
    EXPECT_EQ(1, config->documentChanges);
    // The text goes to the engine, which makes 700 of it, and the referrer receives both the
    // number and the text with its unit.
    config->SetString(Knob, "700 Hz");
    ASSERT_EQ(1u, other.got.size());
    EXPECT_EQ(700, other.got[0].value);
    EXPECT_EQ("700 Hz", other.got[0].text);
    EXPECT_EQ(700, b->engine.Value(Knob));

    // What another client sets arrives with the next poll, through the active link.
    a->engine.SetByOther(Knob, 300);
    // The two engines get different values on purpose. A single delivery of 300 shows that it came
    // through link A and that the 301 on the other link was not passed on.
    b->engine.SetByOther(Knob, 301);
    other.got.clear();
    config->Poll();
    ASSERT_EQ(1u, other.got.size());
    EXPECT_EQ(300, other.got[0].value);

    // Unknown ids (145) are no failure.
    config->SetValue(0x7000105, 1);
    EXPECT_EQ(ConfigActivated, config->LinkState(0));
    EXPECT_EQ(ConfigActivated, config->LinkState(1));
}

TEST_F(Values, ASetValueWithoutAReadyLinkSendsNothing)
{
    Make(true);
    a->engine.Algorithm(Alg);
    config->SetValue(Fader, 5);
    config->SetString(Fader, "5");
    EXPECT_EQ(0u, a->engine.Calls("prm_setvalue") + a->engine.Calls("prm_setstring"));
    EXPECT_EQ(0u, b->engine.Calls("prm_setvalue") + b->engine.Calls("prm_setstring"));
    // Both settings count as changes to the document although no engine received them.
    EXPECT_EQ(2, config->documentChanges);
}

TEST_F(Values, ASetValueWhoseLinkAnswers16GoesOnceToTheLinkActiveAfterwards)
{
    Make(true);
    a->engine.Algorithm(Alg);
    b->engine.Algorithm(Alg);
    Referrer fader;
    Watch(fader, Fader);
    Activated();
    config->Poll();
    ASSERT_EQ(1, config->ActiveLinkChoice());
    fader.got.clear();
    // Only the next call on this engine answers 16, so a later retry on the same link would
    // succeed and show up in the call count.
    a->engine.Fail(16, 1);
    // Link A gets the value first and answers 16. That kills the link, clears its change group and
    // puts it back to waiting; the value then goes to link B, which is active by now.
    config->SetValue(Fader, 77);
    EXPECT_TRUE(a->link->IsDead());
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
    EXPECT_EQ(0u, config->ChangeGroup(0));
    EXPECT_EQ(1u, a->engine.Calls("prm_setvalue")) << "the failed call only";
    EXPECT_EQ(1u, b->engine.Calls("prm_setvalue")) << "once, without a mirror";
    EXPECT_EQ(77, b->engine.Value(Fader));
    ASSERT_EQ(1u, fader.got.size()) << "with the echo";
    EXPECT_EQ(77, fader.got[0].value);
    // The value was sent twice but was set once, so the document counts one change.
    EXPECT_EQ(1, config->documentChanges);
}

TEST_F(Values, TheSelectorOnLinkAChoosesTheLinkAndAChangeInvalidatesBothGroups)
{
    Make(true);
    Activated();
    // A selector of 1 chooses link A, while 0 and the negative value choose link B. Going from 0
    // to -5 changes the selector but not the choice, so that step must invalidate nothing.
    const struct { int16_t selector; int choice; } cases[] = {{1, 1}, {0, 2}, {-5, 2}, {1, 1}};
    int before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        ASSERT_EQ(0, DpuSetValue(a->link.get(), SelectorParameter, c.selector, nullptr, nullptr));
        // The counts are taken after the selector is written and before the poll, so the
        // differences below belong to the poll alone.
        unsigned invalidA = a->engine.Calls("pcg_invalidate"), invalidB = b->engine.Calls("pcg_invalidate");
        config->Poll();
        EXPECT_EQ(c.choice, config->ActiveLinkChoice());
        // The test starts with no choice, 0, so the first step to link A already counts as a
        // change and invalidates both groups.
        unsigned change = c.choice != before ? 1 : 0;
        EXPECT_EQ(invalidA + change, a->engine.Calls("pcg_invalidate"));
        EXPECT_EQ(invalidB + change, b->engine.Calls("pcg_invalidate"));
        before = c.choice;
    }
    // The same choice again: nothing invalidated.
    unsigned invalidA = a->engine.Calls("pcg_invalidate");
    config->Poll();
    EXPECT_EQ(invalidA, a->engine.Calls("pcg_invalidate"));

    // A failed selector read drops link A and leaves no choice.
    a->engine.Fail(16, 1);
    config->Poll();
    EXPECT_EQ(0, config->ActiveLinkChoice());
    EXPECT_EQ(ConfigWaiting, config->LinkState(0));
}

TEST_F(Values, AQuietPollReadsTheActiveGroupDrainsTheOtherAndReadsTheSelectorOnlyWithBothGroups)
{
    Make(true);
    Activated();
    // The first poll makes the choice of link and the invalidations that go with it. Only after it
    // can a poll be quiet.
    config->Poll();
    std::string beforeA = a->engine.CallCounts(), beforeB = b->engine.CallCounts();
    unsigned readA = a->engine.Calls("pcg_read"), readB = b->engine.Calls("pcg_read");
    unsigned selector = a->engine.Calls("prm_getvalue");
    config->Poll();
    EXPECT_EQ(readA + 1, a->engine.Calls("pcg_read"));
    EXPECT_EQ(selector + 1, a->engine.Calls("prm_getvalue"));
    EXPECT_EQ(readB + 1, b->engine.Calls("pcg_read"));
    // Nothing else on either engine.
    std::string afterA = a->engine.CallCounts(), afterB = b->engine.CallCounts();
    // Cuts one "name=count" style entry out of the space-separated list. When the entry stands
    // last, no space is found and the erase runs to the end of the text.
    auto without = [](std::string s, const char* key) {
        size_t at = s.find(key);
        if (at != std::string::npos) s.erase(at, s.find(' ', at) - at);
        return s;
    };
    // The two calls that are expected to grow are taken out on both sides. Whatever else the
    // engine counts must be equal, so an extra call of any other kind shows here.
    EXPECT_EQ(without(without(beforeA, "calls.pcg_read"), "calls.prm_getvalue"),
              without(without(afterA, "calls.pcg_read"), "calls.prm_getvalue"));
    EXPECT_EQ(without(beforeB, "calls.pcg_read"), without(afterB, "calls.pcg_read"));

    // With link B's group gone (its engine runs another configuration now):
    // one read of A, no selector.
    b->engine.RunConfiguration("C:\\views\\other.qvw");
    config->LinkDropped(b->link.get());
    // The first poll after the drop may still try to bring link B back. The counts are taken after
    // it, so that only a settled poll is measured.
    config->Poll();
    readA = a->engine.Calls("pcg_read");
    selector = a->engine.Calls("prm_getvalue");
    readB = b->engine.Calls("pcg_read");
    config->Poll();
    EXPECT_EQ(readA + 1, a->engine.Calls("pcg_read"));
    EXPECT_EQ(selector, a->engine.Calls("prm_getvalue"));
    EXPECT_EQ(readB, b->engine.Calls("pcg_read"));
}

TEST_F(Values, AReadThatLeavesChangesBehindShowsUpdatingInFieldZero)
{
    WriteSettingInt("PollBufferSize", 64);
    // Runs after the small buffer size is written, so that the stub starts with that size.
    DpuStubInit();
    WriteSettingString("UseAlgIdInChangeGroup", "False");
    Make(false);
    a->engine.Algorithm(Alg);
    std::vector<Referrer> controls(10);
    for (int i = 0; i < 10; ++i) {
        a->engine.SetByOther(Alg + 1 + i, static_cast<int16_t>(i));
        Watch(controls[i], Alg + 1 + i);
    }
    Activated(false);
    // The status field is checked below, and a configuration writes to it only while it owns it.
    config->MakeCurrent();
    // Ten new members of 8 bytes each fill 64 bytes more than once.
    config->Poll();
    EXPECT_EQ("Updating...", bar.GetField(0).text.str());
    EXPECT_EQ(1, bar.GetField(0).image);
    size_t seen = 0;
    // Five polls are the limit, so the test ends with a failure and not in an endless loop if the
    // update mark never goes away.
    for (int poll = 0; poll < 5 && bar.GetField(0).image; ++poll) config->Poll();
    EXPECT_EQ("", bar.GetField(0).text.str());
    EXPECT_EQ(0, bar.GetField(0).image);
    for (const Referrer& r : controls) seen += r.got.size();
    EXPECT_EQ(10u, seen) << "the rest came with the next polls";

    // A configuration that does not own the field leaves it alone.
    SetStatusFieldOwner(0, nullptr);
    SetStatus(0, "theirs", 3, 5, 0);
    // Ten fresh changes overfill the buffer again. Without the ownership rule this poll would
    // write "Updating..." over the other owner's text.
    for (int i = 0; i < 10; ++i) a->engine.SetByOther(Alg + 1 + i, 9);
    config->Poll();
    EXPECT_EQ("theirs", bar.GetField(0).text.str());
}

TEST_F(Values, AnIdUnwatchedWhileItWaitsToBeAddedIsNeverSent)
{
    WriteSettingString("UseAlgIdInChangeGroup", "False");
    Make(true);
    a->engine.Algorithm(Alg);
    b->engine.Algorithm(Alg);
    Activated();
    // The groups exist already, so the id is queued for the next poll and not sent now.
    config->WatchId(Fader);
    EXPECT_EQ(1u, config->PendingAdds());
    // Both links drop: the pending lists stay, the item goes with the unwatch.
    config->LinkDropped(a->link.get());
    config->LinkDropped(b->link.get());
    config->UnwatchId(Fader);
    EXPECT_EQ(0u, config->PendingAdds());
    // The engines never received the id, so dropping the queued add is enough and no remove may be
    // queued for it.
    EXPECT_EQ(0u, config->PendingRemoves());
    config->WatchId(Knob);
    // The engines answer again: the groups come back with the whole set, then flush.
    config->Poll();
    ASSERT_EQ(ConfigActivated, config->LinkState(0));
    ASSERT_EQ(ConfigActivated, config->LinkState(1));
    // The poll before brought both groups back with the watched set. This one flushes what was
    // still queued, which is where a stale entry for Fader would reach an engine.
    config->Poll();
    EXPECT_FALSE(a->engine.HasId(Fader));
    EXPECT_FALSE(b->engine.HasId(Fader));
    EXPECT_TRUE(a->engine.HasId(Knob));
}

TEST_F(Values, AnIdWatchedAgainBeforeTheFlushStaysInTheGroup)
{
    WriteSettingString("UseAlgIdInChangeGroup", "False");
    Make(false);
    a->engine.Algorithm(Alg);
    Referrer fader;
    Watch(fader, Fader);
    Activated(false);
    config->Poll();
    config->UnwatchId(Fader);
    // The id is still in the engine's group and its removal is only queued. Watching it again has
    // to win over that removal, or the value 42 below would never arrive.
    config->WatchId(Fader);
    config->Poll();
    // Values delivered by the earlier polls are dropped, so the one entry expected below can only
    // be the new value.
    fader.got.clear();
    a->engine.SetByOther(Fader, 42);
    config->Poll();
    ASSERT_EQ(1u, fader.got.size());
    EXPECT_EQ(42, fader.got[0].value);
}
