// The remote interface: location words, the trace switch, data blocks.
#include "rpcfake.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <gtest/gtest.h>

using namespace rpctest;

TEST(Locations, WordsFindTheirRows)
{
    struct { const char* word; int row; } cases[] = {
        {"/LOC1", 11}, {"-loc1", 11}, {"loc1", 11}, {"xloc1", 11}, {"loc1:x", 11}, {"loc10", 20},
        {"com10", 10}, {"com1", 1}, {"net5", 35}, {"alt1", 21}, {"-ALT10", 30}, {"????", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.row, GetLocationIndex(c.word)) << c.word;
    EXPECT_EQ(51, GetLocationCount());
}

TEST(Locations, AWordThatNamesNoRowRaises40)
{
    // Two characters before the name are too many, and loc ends at 10.
    for (const char* word : {"x-loc1", "loc11", "lo", ""}) {
        try {
            GetLocationIndex(word);
            ADD_FAILURE() << word;
        } catch (const QVerror& e) {
            EXPECT_EQ(40, e.code);
            EXPECT_EQ(GetErrorText(40) + ": " + word, RWCString(e.text));
        }
    }
}

TEST(Locations, RowsGiveNameKindUnitAndServer)
{
    // The 51 rows run from 0 to 50. An index outside them gives the name of row 0 and does not
    // raise.
    EXPECT_STREQ("????", GetLocationName(51));
    EXPECT_STREQ("????", GetLocationName(-1));
    EXPECT_STREQ("alt3", GetLocationName(23));
    EXPECT_EQ(LocationLocal, GetLocationKind("alt3"));
    EXPECT_EQ(1, GetLocationServer("alt3"));
    // Units count from 0 within a kind, so the third alt row has unit 2.
    EXPECT_EQ(2, GetLocationUnit("alt3"));
    EXPECT_EQ(0, GetLocationServer(15));
    EXPECT_EQ(LocationSerial, GetLocationKind("/com2:9600,n,8,1"));
    EXPECT_EQ(LocationNetwork, GetLocationKind("net20"));
    // Asking for the kind of an unknown word gives LocationNone, whereas GetLocationIndex raises.
    EXPECT_EQ(LocationNone, GetLocationKind("nowhere"));
    EXPECT_EQ(0, GetLocationServer(99));
}

TEST(Locations, HostIsTheTextAfterTheColon)
{
    EXPECT_EQ(RWCString("studio"), GetLocationHost("net1:studio"));
    // An empty host and a missing colon are the same error.
    for (const char* word : {"net1:", "net1"}) {
        try {
            GetLocationHost(word);
            ADD_FAILURE() << word;
        } catch (const QVerror& e) {
            EXPECT_EQ(40, e.code);
            EXPECT_NE(RW_NPOS, RWCString(e.text).index("No Host Specified"));
        }
    }
}

TEST(RpcTrace, LevelNeverGoesBelowZero)
{
    SetRpcTraceLevel(0);
    EXPECT_TRUE(AdjustRpcTraceLevel('-'));
    EXPECT_EQ(0, GetRpcTraceLevel());
    EXPECT_TRUE(AdjustRpcTraceLevel('+'));
    EXPECT_TRUE(AdjustRpcTraceLevel('='));
    // Both '+' and '=' raise the level by one, so it goes from 0 to 2. An unknown character
    // returns false and leaves it alone.
    EXPECT_EQ(2, GetRpcTraceLevel());
    EXPECT_FALSE(AdjustRpcTraceLevel('x'));
    EXPECT_EQ(2, GetRpcTraceLevel());
    SetRpcTraceLevel(-4);
    EXPECT_EQ(0, GetRpcTraceLevel());
}

TEST(RpcTrace, CallsAreTracedOnlyWhileTheLevelIsRaised)
{
    auto* link = new ScriptLink;
    link->script = FromHex("00 00 00 00 00 00 00 00");
    QVdpuRIFCC client(link);
    int st = 0;
    ::testing::internal::CaptureStdout();
    // The first call runs at level 0 and must print nothing. Each call has its own capture, so the
    // output of one cannot hide in the other.
    client.pcg_destroy(1, &st);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    SetRpcTraceLevel(1);
    ::testing::internal::CaptureStdout();
    client.tio_write(1, "ab", 2, &st);
    // Lowered before the comparison so that later cases are not traced.
    SetRpcTraceLevel(0);
    EXPECT_EQ("\nCLI:tio_write WDAT(2)", ::testing::internal::GetCapturedStdout());
}

TEST(RIFCom, ReadDataTakesTheCountThenAtMostTheCapacity)
{
    auto* link = new ScriptLink;
    // The count 5 comes first, lowest byte first, then five data bytes. The trailing FF must stay
    // unread, so the link stops at 4 + 5 = 9.
    link->script = FromHex("05 00 00 00 61 62 63 64 65 FF");
    RIFCom rif(link);
    char buf[13] = {};
    int st = 0;
    EXPECT_EQ(5u, rif.ReadData(buf, 13, &st));
    EXPECT_EQ(0, st);
    EXPECT_EQ(9u, link->readAt);
    // The buffer started out zeroed, which is what ends the string here.
    EXPECT_STREQ("abcde", buf);
}

TEST(RIFCom, WriteDataSendsTheCountAndTheBytes)
{
    auto* link = new ScriptLink;
    RIFCom rif(link);
    int st = 0;
    rif.WriteData("xyz", 3, &st);
    EXPECT_EQ("03 00 00 00 78 79 7A", ToHex(link->written));
    // A status other than zero turns the call into a no-op: it is kept at 7 and the link still
    // holds the 4 + 3 bytes of the first write.
    st = 7;
    rif.WriteData("xyz", 3, &st);
    EXPECT_EQ(7u, link->written.size()) << "nothing once the status is set";
}

TEST(RIFCom, WithoutALinkTheInterfaceStands16)
{
    RIFCom rif(nullptr);
    // The two classes report the lack of a link differently: 16 from RIFCom, 34 from RIFMsg.
    EXPECT_EQ(16, rif.StandingStatus());
    RIFMsg msg;
    EXPECT_EQ(34, msg.StandingStatus());
}

TEST(PrivateIniVal, ReadsTheProfilesFirstWordOrNumber)
{
    // Leading blanks are skipped and the text ends at the next blank, so only "first" is returned.
    // A number likewise ends at the first character that does not fit, and text without a number
    // gives the default.
    IniWriteString("communications", "ShMemTest", "  first second");
    IniWriteString("communications", "IntTest", " -42abc");
    IniWriteString("communications", "BadInt", "abc");
    EXPECT_EQ(RWCString("first"), PrivateIniVal("communications", "ShMemTest", RWCString("d"), "qv.ini"));
    EXPECT_EQ(RWCString("d"), PrivateIniVal("communications", "Missing", RWCString("d"), "qv.ini"));
    EXPECT_EQ(-42, PrivateIniVal<int>("communications", "IntTest", 5));
    EXPECT_EQ(5, PrivateIniVal<int>("communications", "BadInt", 5));
    EXPECT_EQ(15000, PrivateIniVal<int>("communications", "timeout", 15000));
}
