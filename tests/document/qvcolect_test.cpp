/*
 * Checks how object trees are written to and read from a tagged binary stream, and that damaged
 * input ends in a FileError without leaking objects. Small test classes are registered under
 * shorthand numbers; saving writes tag 1, the number, ids with their values and a 0 end mark, and
 * restoring creates the object from its number and hands it one id after the other. Damaged data
 * comes from the byte helpers or from corrupting a good tree, and is read directly or through a
 * container file. The registry and the count of live objects are shared by the tests.
 */
#include "document/qvcolect.h"
#include "qv/qvfile.h"
#include "qv/strtools.h"
#include "support/hexbytes.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

using testenv::ToHex;

namespace {

// Every test object counts itself, so a test sees what a failed read left.
int g_live = 0;
// Copies count too, or a SampleLeaf copied into a tree would drive the count below zero when it
// dies.
struct Counted : QVCollectable {
    Counted() { ++g_live; }
    Counted(const Counted&) : QVCollectable() { ++g_live; }
    ~Counted() override { --g_live; }
};

// New test classes must keep off 77 and 99, which the damaged-stream cases need unregistered, and
// 98, which the registry test fills itself.
constexpr short kLeaf = 90, kNode = 91, kBare = 92;

// One attribute of every range.
struct Leaf : Counted {
    // The defaults matter on reading: an attribute missing from the stream leaves its member as it
    // stands here.
    short s = 0;
    long l = 0;
    double d = 0;
    short px = 0, py = 0;
    short q[4] = {};
    unsigned long colour = 0;
    RWCString text, longText;
    short r[4] = {};
    bool flag = false;

    short GetShortHand() const override { return kLeaf; }
    void SaveAttributes(SaveInfo* info) override
    {
        SaveShortAttr(info, 1001, s);
        SaveLongAttr(info, 2001, l);
        SaveDoubleAttr(info, 3001, d);
        SavePairAttr(info, 4001, px, py);
        SaveQuadAttr(info, 4004, q[0], q[1], q[2], q[3]);
        SaveColorAttr(info, 5001, colour);
        SaveTextAttr(info, 6001, text);
        SaveLongTextAttr(info, 7001, longText);
        SaveQuadAttr(info, 9001, r[0], r[1], r[2], r[3]);
        // A flag has no value. Its id alone means true, so false is written as nothing.
        if (flag) SaveFlagAttr(info, 10001);
    }
    void RestoreAttribute(short id, RestoreInfo* info) override
    {
        // Each case must read exactly the value its id announces, or the next id would be taken
        // from the middle of a value.
        switch (id) {
        case 1001: s = RestoreShort(info); break;
        case 2001: l = RestoreLong(info); break;
        case 3001: d = RestoreDouble(info); break;
        case 4001: RestorePair(info, px, py); break;
        case 4004: RestoreQuad(info, q[0], q[1], q[2], q[3]); break;
        case 5001: colour = RestoreColor(info); break;
        case 6001: text = RestoreText(info); break;
        case 7001: longText = RestoreLongText(info); break;
        case 9001: RestoreQuad(info, r[0], r[1], r[2], r[3]); break;
        case 10001: flag = true; break;
        // The base class steps over an unknown id by the size that its range implies.
        default: QVCollectable::RestoreAttribute(id, info);
        }
    }
};

// A name and nested objects.
struct Node : Counted {
    RWCString name;
    std::vector<std::unique_ptr<QVCollectable>> children;

    short GetShortHand() const override { return kNode; }
    // Counts this node and everything below it; the total has to match what SaveInfo::count
    // reaches when the same tree is saved.
    void CountForProgress(long* counter) override
    {
        *counter += 1;
        for (auto& c : children) c->CountForProgress(counter);
    }
    void SaveAttributes(SaveInfo* info) override
    {
        SaveTextAttr(info, 6002, name);
        // All children go out under the same id, so only their place in the stream keeps their
        // order.
        for (auto& c : children) SaveObjectAttr(info, 8002, c.get());
    }
    void RestoreAttribute(short id, RestoreInfo* info) override
    {
        // A repeated 8002 appends, so children come back in stream order, owned by the vector.
        if (id == 6002) name = RestoreText(info);
        else if (id == 8002) children.emplace_back(RestoreCollectable(info));
        else QVCollectable::RestoreAttribute(id, info);
    }
};

// Writes its text itself: the id, then the text as a short string.
struct HandText : Counted {
    RWCString text;
    // Shares the number of Bare, so a stream written by this class would be read back as a Bare
    // that skips 6003.
    short GetShortHand() const override { return kBare; }
    void SaveAttributes(SaveInfo* info) override
    {
        // The cast makes the id a 16-bit value; an int does not have the width of an id.
        info->stream.put(static_cast<short>(6003));
        PutShortString(info->stream, text);
    }
};

// Knows no attribute at all.
struct Bare : Counted {
    short GetShortHand() const override { return kBare; }
};

// Runs during static initialisation, so the numbers are known before the first test. Node is
// registered without a name, which the registry test needs for its check that such rows are not
// listed.
const bool kRegistered = [] {
    RegisterShortHand(kLeaf, [] () -> QVCollectable* { return new Leaf; }, "Test leaf");
    RegisterShortHand(kNode, [] () -> QVCollectable* { return new Node; }, nullptr);
    RegisterShortHand(kBare, [] () -> QVCollectable* { return new Bare; }, "Test bare");
    return true;
}();

// Little-endian byte builders.
std::string I16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Low half first: 0x12345678 becomes 78 56 34 12.
std::string U32(uint32_t v) { return I16(v & 0xFFFF) + I16(v >> 16); }
// A complete object with its end mark; cases that need a cut object join the pieces by hand.
std::string Obj(short shortHand, const std::string& attrs) { return I16(1) + I16(shortHand) + attrs + I16(0); }
std::string Save(QVCollectable& obj, long* count = nullptr)
{
    std::ostringstream bytes;
    SaveInfo info(bytes);
    SaveCollectable(&obj, &info);
    if (count) *count = info.count;
    return bytes.str();
}

std::unique_ptr<QVCollectable> Restore(const std::string& bytes, long* count = nullptr)
{
    std::istringstream in(bytes);
    RestoreInfo info(in);
    std::unique_ptr<QVCollectable> obj(RestoreCollectable(&info));
    // Reached only when nothing was thrown; a failed read leaves the caller's count as it was.
    if (count) *count = info.count;
    EXPECT_EQ(0, info.depth);
    return obj;
}

// The code of the FileError the bytes raise; -1 when they read cleanly.
int RestoreCode(const std::string& bytes)
{
    // Only FileError is caught, so another exception fails the test instead of passing for a code.
    try {
        Restore(bytes);
        return -1;
    } catch (const FileError& e) {
        return e.code;
    }
}

Leaf SampleLeaf()
{
    // No field keeps its default, so a lost one shows, and the negative values check that the sign
    // survives.
    Leaf f;
    f.s = -2;
    f.l = 0x12345678;
    f.d = 1.5;
    f.px = 3;
    f.py = -4;
    f.q[0] = 1; f.q[1] = 2; f.q[2] = 3; f.q[3] = 4;
    f.colour = 0x02030201;
    f.text = "abc";
    f.longText = "hi";
    f.r[0] = 5; f.r[1] = 6; f.r[2] = 7; f.r[3] = 8;
    f.flag = true;
    return f;
}

class ObjectStreamTest : public ::testing::Test {
protected:
    void SetUp() override { g_live = 0; }
    // The locals of the test body are gone by now, so anything but 0 is an object leaked or
    // destroyed twice.
    void TearDown() override { EXPECT_EQ(0, g_live) << "objects left behind"; }
};

TEST_F(ObjectStreamTest, EachRangeIsEncodedAsLaidDown)
{
    Bare bare;
    EXPECT_EQ("01 00 5C 00 00 00", ToHex(Save(bare)));

    Leaf leaf = SampleLeaf();
    // Numbers are little-endian: 1001 is 0x03E9, hence E9 03, and -2 is FE FF. The short text
    // carries a 16-bit length, the long text a 32-bit one. The order is that of the calls in
    // SaveAttributes.
    std::string expected =
        "01 00 5A 00 "
        "E9 03 FE FF "                         // 1001: -2
        "D1 07 78 56 34 12 "                   // 2001
        "B9 0B 00 00 00 00 00 00 F8 3F "       // 3001: 1.5
        "A1 0F 03 00 FC FF "                   // 4001: 3, -4
        "A4 0F 01 00 02 00 03 00 04 00 "       // 4004: four values
        "89 13 01 02 03 02 "                   // 5001: colour
        "71 17 03 00 61 62 63 "                // 6001: "abc"
        "59 1B 02 00 00 00 68 69 "             // 7001: "hi"
        "29 23 05 00 06 00 07 00 08 00 "       // 9001
        "11 27 "                               // 10001
        "00 00";
    EXPECT_EQ(expected, ToHex(Save(leaf)));

    leaf.text = "";
    leaf.flag = false;
    // An empty text is still written, with length 0, and the next id, 7001, follows at once.
    EXPECT_NE(std::string::npos, ToHex(Save(leaf)).find("71 17 00 00 59 1B"));

    Node view;
    view.name = "v";
    view.children.emplace_back(new Bare);
    // Two end marks close the stream: the child's, then the node's own.
    EXPECT_EQ("01 00 5B 00 72 17 01 00 76 42 1F 01 00 5C 00 00 00 00 00", ToHex(Save(view)));
}

TEST_F(ObjectStreamTest, TreeRoundTripsAndCounts)
{
    Node root;
    root.name = "root";
    root.children.emplace_back(new Leaf(SampleLeaf()));
    Node* inner = new Node;
    inner->name = "inner";
    Leaf* deep = new Leaf;
    // The longest text that a signed 16-bit length can hold.
    deep->text = std::string(32767, 'x');
    deep->l = -1;
    inner->children.emplace_back(deep);
    root.children.emplace_back(inner);
    root.children.emplace_back(new Bare);

    long counted = 0, written = 0, read = 0;
    root.CountForProgress(&counted);
    std::string bytes = Save(root, &written);
    // The root, its leaf, inner, the leaf below inner and the bare object.
    EXPECT_EQ(5, counted);
    EXPECT_EQ(5, written);

    std::unique_ptr<QVCollectable> back = Restore(bytes, &read);
    EXPECT_EQ(5, read);
    Node* r = dynamic_cast<Node*>(back.get());
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("root", r->name.str());
    ASSERT_EQ(3u, r->children.size());
    Leaf* l = dynamic_cast<Leaf*>(r->children[0].get());
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(-2, l->s);
    EXPECT_EQ(1.5, l->d);
    EXPECT_EQ(-4, l->py);
    EXPECT_EQ(0x02030201ul, l->colour);
    EXPECT_EQ("hi", l->longText.str());
    EXPECT_TRUE(l->flag);
    EXPECT_NE(nullptr, dynamic_cast<Bare*>(r->children[2].get()));
    EXPECT_EQ(bytes, Save(*r)) << "a second save writes the same bytes";
}

TEST_F(ObjectStreamTest, UnknownIdsOfEveryRangeAreSteppedOver)
{
    // Ids from each range, followed by as many bytes as their range takes. The 4000s have two
    // sizes: four bytes for 4999, eight for 4004, which Leaf reads and Bare has to skip. The long
    // text has 255 bytes, the most that is skipped; 256 is refused in the damaged cases.
    std::string unknown = I16(1999) + I16(-7) + I16(2999) + U32(9) + I16(3999) + std::string(8, '\x7F') +
                          I16(4999) + U32(0) + I16(4004) + std::string(8, '\x01') + I16(5999) + U32(5) +
                          I16(6999) + I16(3) + "zzz" + I16(7999) + U32(255) + std::string(255, 'q') +
                          I16(8999) + Obj(kBare, I16(6998) + I16(1) + "y") + I16(9999) + std::string(8, '\x02') +
                          I16(10999);
    // Known ids before, between and after the unknown ones.
    std::string bytes = Obj(kLeaf, I16(1001) + I16(42) + unknown + I16(6001) + I16(2) + "ok" + unknown +
                                       I16(10001) + I16(2001) + U32(7));
    long read = 0;
    std::unique_ptr<QVCollectable> obj = Restore(bytes, &read);
    Leaf* l = dynamic_cast<Leaf*>(obj.get());
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(42, l->s);
    EXPECT_EQ("ok", l->text.str());
    EXPECT_TRUE(l->flag);
    EXPECT_EQ(7, l->l);
    // The leaf itself and one nested object in each of the two unknown blocks.
    EXPECT_EQ(3, read) << "skipped nested objects count as read";
    EXPECT_EQ(-1, RestoreCode(Obj(kBare, unknown)));
}

struct BadCase { const char* what; std::string bytes; int code; };

TEST_F(ObjectStreamTest, DamagedStreamsRaiseTheirCode)
{
    // Code 3 stands for content that cannot be right, 4 for data that ends too early. A stream
    // that ends within the outermost object's tag and number is 3 all the same. A skipped long
    // text of 256 bytes is 4 even with its bytes present, while a known one over its limit is 3.
    const BadCase cases[] = {
        {"empty", "", 3},
        {"tag 2", I16(2) + I16(kBare) + I16(0), 3},
        {"tag only", I16(1), 3},
        {"shorthand 99 unregistered", Obj(99, ""), 3},
        {"shorthand 0", Obj(0, ""), 3},
        {"shorthand 100", Obj(100, ""), 3},
        {"shorthand -1", Obj(-1, ""), 3},
        {"no end mark", I16(1) + I16(kBare), 4},
        {"half an end mark", I16(1) + I16(kBare) + "\0", 4},
        {"id 500", Obj(kBare, I16(500)), 3},
        {"id 999", Obj(kBare, I16(999)), 3},
        {"id 11000", Obj(kBare, I16(11000)), 3},
        {"negative id", Obj(kBare, I16(-3)), 3},
        {"skipped text of negative length", Obj(kBare, I16(6001) + I16(-1) + "abc"), 3},
        {"skipped text beyond the data", I16(1) + I16(kBare) + I16(6001) + I16(10) + "abc", 4},
        {"skipped long text of 256", Obj(kBare, I16(7001) + U32(256) + std::string(256, 'a')), 4},
        {"skipped long text of 4G", Obj(kBare, I16(7001) + U32(0xFFFFFFFF) + "abc"), 4},
        {"skipped value cut short", I16(1) + I16(kBare) + I16(2001) + "\1\2", 4},
        {"skipped nested object corrupt", Obj(kBare, I16(8001) + I16(2) + I16(kBare) + I16(0)), 3},
        {"skipped nested object cut short", I16(1) + I16(kBare) + I16(8001) + I16(1) + I16(kBare) + I16(1001), 4},
        {"known value cut short", I16(1) + I16(kLeaf) + I16(1001) + "\1", 4},
        {"known text of negative length", Obj(kLeaf, I16(6001) + I16(-32768)), 3},
        {"known text beyond the data", I16(1) + I16(kLeaf) + I16(6001) + I16(30000) + "ab", 4},
        {"known long text over the limit", Obj(kLeaf, I16(7001) + U32(0x7FFFFFFF) + "ab"), 3},
        {"known nested object cut short", I16(1) + I16(kNode) + I16(8002) + Obj(kLeaf, "").substr(0, 5), 4},
        {"nested object of unknown class", Obj(kNode, I16(8002) + Obj(77, "")), 3},
    };
    for (const BadCase& c : cases) EXPECT_EQ(c.code, RestoreCode(c.bytes)) << c.what;
}

TEST_F(ObjectStreamTest, EndlessNestingIsRefusedWithoutExhaustingTheStack)
{
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            // The innermost level writes its end mark 0 where the others write id 8002 and open
            // the next level; those get their end marks from close. Two levels give 1, 91, 8002,
            // 1, 91, 0 and a final 0.
            open += I16(1) + I16(kNode) + I16(i + 1 < levels ? 8002 : 0);
            if (i + 1 < levels) close += I16(0);
        }
        return open + close;
    };
    // The limit itself is accepted and one level more is refused. At 200000 levels, recursion
    // without a limit could exhaust the stack before the data ends.
    EXPECT_EQ(-1, RestoreCode(nested(QVMaxObjectNesting)));
    EXPECT_EQ(3, RestoreCode(nested(QVMaxObjectNesting + 1)));
    EXPECT_EQ(3, RestoreCode(nested(200000)));
    // The same through the skipper.
    std::string skipped;
    // Bare does not know 8001, so the skipper has to follow the nesting. End marks are left out:
    // the refusal must come before the data runs out, which would give code 4.
    for (int i = 0; i < 200000; ++i) skipped += I16(1) + I16(kBare) + I16(8001);
    EXPECT_EQ(3, RestoreCode(skipped));
}

TEST_F(ObjectStreamTest, WriteFailuresAndRefusals)
{
    Leaf leaf;
    {
        std::ostringstream bytes;
        SaveInfo info(bytes);
        EXPECT_THROW(SaveCollectable(nullptr, &info), FileError);
        // ADD_FAILURE is reached only if nothing is thrown. A null argument counts as an internal
        // error, code 8.
        try { SaveCollectable(&leaf, nullptr); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(8, e.code); }
        try { RestoreCollectable(nullptr); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(8, e.code); }
    }
    {
        // A failed stream before the object, and one that fails inside the
        // last object, are both reported.
        std::ostringstream bytes;
        RWbostream out(bytes);
        SaveInfo info(out);
        out.setstate(RWvios::failbit);
        try { SaveCollectable(&leaf, &info); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(5, e.code); }
        // Without a stream buffer the bytes have nowhere to go.
        RWbostream broken(static_cast<std::streambuf*>(nullptr));
        SaveInfo brokenInfo(broken);
        broken.clear();
        try { SaveCollectable(&leaf, &brokenInfo); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(5, e.code); }
    }
    {
        // A text longer than its length field holds is refused, not cut.
        leaf.text = std::string(32768, 'a');
        std::ostringstream bytes;
        SaveInfo info(bytes);
        try { SaveCollectable(&leaf, &info); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(8, e.code); }
        // 71 17 is id 6001. The length is checked before the id goes out, so no half attribute is
        // left in the stream.
        EXPECT_EQ(std::string::npos, bytes.str().find("\x71\x17"));
    }
    {
        // A text written as a short string by hand is refused the same way,
        // also from inside a nested object.
        HandText hand;
        hand.text = std::string(32767, 'h');
        // Tag and number take 4 bytes, the id 2, the length 2 and the end mark 2; the longest text
        // still passes.
        EXPECT_EQ(4u + 2 + 2 + 32767 + 2, Save(hand).size());
        hand.text += "h";
        try { Save(hand); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(8, e.code); }
        Node outer;
        HandText* inner = new HandText;
        inner->text = std::string(40000, 'h');
        outer.children.emplace_back(inner);
        try { Save(outer); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(8, e.code); }
    }
}

struct CancelAfter : RestoreInfo {
    CancelAfter(std::istream& in, int n) : RestoreInfo(in), left(n) {}
    // Returning true cancels. With n = 1 the first call finds 1 and lets the reading go on, the
    // second finds 0 and stops it.
    bool Progress() override { return left-- <= 0; }
    int left;
};
struct CancelSave : SaveInfo {
    using SaveInfo::SaveInfo;
    // Cancels at the first call made after an object has been counted.
    bool Progress() override { return count >= 1; }
};

TEST_F(ObjectStreamTest, ProgressCancelsWithCodeOne)
{
    Node root;
    root.children.emplace_back(new Bare);
    std::string bytes = Save(root);
    std::istringstream in(bytes);
    CancelAfter info(in, 1);
    try { RestoreCollectable(&info); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(1, e.code); }
    std::ostringstream out;
    CancelSave save(out);
    try { SaveCollectable(&root, &save); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(1, e.code); }
}

TEST(FileErrorTest, Texts)
{
    const char* texts[] = {"operation successfull", "operation canceled by user", "file is not a valid format view file",
                           "file contains corrupt or invalid data",
                           "file read failed, possibly due to unexpected end of file",
                           "file write failed, possibly due to a full disk", "file not found", "file is write protected",
                           "an internal error occured"};
    // The code is the index into the table; the numbers just outside it, 9 and -1, share one
    // fallback text.
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(texts[i], FileError(i).Message()) << i;
    EXPECT_STREQ("unknown file error occured", FileError(9).Message());
    EXPECT_STREQ("unknown file error occured", FileError(-1).Message());
}

TEST(ShortHandRegistryTest, RowsCreatorsAndNames)
{
    EXPECT_EQ(nullptr, CreateShortHand(0));
    EXPECT_EQ(nullptr, CreateShortHand(100));
    EXPECT_EQ(nullptr, CreateShortHand(-5));
    // 98 must still be free here; it is registered below and nothing takes it out again.
    EXPECT_EQ(nullptr, CreateShortHand(98));

    // A later registration replaces the row.
    EXPECT_EQ(98, RegisterShortHand(98, [] () -> QVCollectable* { return new Leaf; }, "Early"));
    EXPECT_EQ(98, RegisterShortHand(98, [] () -> QVCollectable* { return new Bare; }, "Test late"));
    std::unique_ptr<QVCollectable> made(CreateShortHand(98));
    EXPECT_NE(nullptr, dynamic_cast<Bare*>(made.get()));

    std::vector<std::pair<short, std::string>> seen;
    // The callback captures nothing, so the vector reaches it through the data pointer.
    int n = EnumShortHands([](short s, const char* name, void* data) {
        static_cast<std::vector<std::pair<short, std::string>>*>(data)->push_back({s, name});
    }, &seen);
    EXPECT_EQ(static_cast<int>(seen.size()), n);
    // A null callback still yields the number of rows.
    EXPECT_EQ(n, EnumShortHands(nullptr, nullptr));
    std::vector<std::pair<short, std::string>> ours;
    // Other code may have registered named classes too, so only the rows of these tests are
    // compared.
    for (auto& e : seen)
        if (e.second.rfind("Test ", 0) == 0) ours.push_back(e);
    ASSERT_EQ(3u, ours.size()) << "rows without a name are not listed";
    EXPECT_EQ(std::make_pair(kLeaf, std::string("Test leaf")), ours[0]);
    EXPECT_EQ(std::make_pair(kBare, std::string("Test bare")), ours[1]);
    EXPECT_EQ(std::make_pair(short(98), std::string("Test late")), ours[2]);
    // Strictly ascending, which also rules out a number listed twice.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1].first, seen[i].first);
}

TEST(ShortHandRegistryTest, RegistrationPreconditions)
{
    QVCreatorFunc make = [] () -> QVCollectable* { return new Bare; };
    // Each case breaks one precondition; 0 and 100 lie right outside the allowed 1 to 99.
    struct { short s; QVCreatorFunc f; const char* expr; } cases[] = {
        {5, nullptr, "creatorfunc != NULL"}, {0, make, "s > ShortHandNull"}, {100, make, "s < ShortHandMax"},
    };
    for (const auto& c : cases) {
        // A failed precondition surfaces as an exception whose text names the broken expression
        // and the source file.
        try {
            RegisterShortHand(c.s, c.f, "x");
            ADD_FAILURE() << c.expr;
        } catch (const testenv::AssertionFailure& e) {
            std::string text = e.what();
            EXPECT_NE(std::string::npos, text.find(std::string("PreCondition failed: ") + c.expr + ", file qvcolect"))
                << text;
        }
    }
}

// ---- robustness: damaged streams and containers

std::string SampleTree()
{
    // Holds each attribute range of Leaf at two depths besides the nesting itself, so random
    // damage can hit values of each kind.
    Node root;
    root.name = "root view";
    root.children.emplace_back(new Leaf(SampleLeaf()));
    Node* inner = new Node;
    inner->name = "inner";
    inner->children.emplace_back(new Leaf(SampleLeaf()));
    inner->children.emplace_back(new Bare);
    root.children.emplace_back(inner);
    return Save(root);
}

// Reads the bytes; any outcome but a clean object or a FileError fails.
void ReadDamaged(std::istream& in)
{
    RestoreInfo info(in);
    try {
        // Damaged bytes may still form a valid object. It is deleted at once, so the live count
        // can return to 0.
        delete RestoreCollectable(&info);
    } catch (const FileError& e) {
        EXPECT_TRUE(e.code == 3 || e.code == 4) << e.code;
    }
    // The nesting depth has to be back at 0 after a throw as well.
    EXPECT_EQ(0, info.depth);
}

TEST_F(ObjectStreamTest, ThousandsOfDamagedStreamsEndCleanly)
{
    const std::string good = SampleTree();
    // The fixed seed gives the same bytes in each run, so a failing case number can be reproduced.
    std::mt19937 rng(20240603);
    // Each proper prefix, from the empty stream to one byte short of the whole.
    for (size_t n = 0; n < good.size(); ++n) {
        std::istringstream in(good.substr(0, n));
        ReadDamaged(in);
    }
    // Besides the edges of a 16-bit value these are attribute ids: 0x1F42 is 8002, 0x1F41 8001,
    // 0x1B59 7001, 0x1771 6001 and 0x2711 10001. Written over another id they change how the bytes
    // behind it are read.
    const uint16_t extremes[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0xFFFF, 0x1F42, 0x1F41, 0x1B59, 0x1771, 0x2711};
    for (int i = 0; i < 6000; ++i) {
        std::string bad = good;
        if (i % 2) {
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<char>(rng());
        } else {
            // One less than the size, so that both bytes of the value fit. The place need not be
            // the start of a field.
            size_t at = rng() % (bad.size() - 1);
            uint16_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
            bad[at] = static_cast<char>(v & 0xFF);
            bad[at + 1] = static_cast<char>(v >> 8);
        }
        // One case in three, overwritten either way, is cut as well.
        if (i % 3 == 0) bad.resize(rng() % bad.size());
        std::istringstream in(bad);
        ReadDamaged(in);
        // Checked in each round, so that the failing case is named.
        ASSERT_EQ(0, g_live) << "case " << i;
    }
}

// Section 7 of a container holds the object stream, as in a view file.
std::string Container(const std::string& stream, const std::string& more)
{
    // The header takes 596 bytes: 32 for the text and its 1A, 16 for four numbers, 32 zeros, 16
    // directory slots of 32 bytes and 4 zeros. Section offsets are counted from the start of the
    // file, so a change to the header has to keep this sum or move 596 with it.
    std::string h = "Quorvantis Data File.";
    h.resize(31, '\0');
    h += '\x1A';
    h += U32(0x1F2E3D4C) + U32(1) + U32(596) + U32(2) + std::string(32, '\0');
    // End offsets are exclusive: the second section begins at e0, and a length is end minus start.
    uint32_t s0 = 596, e0 = s0 + static_cast<uint32_t>(stream.size()), e1 = e0 + static_cast<uint32_t>(more.size());
    h += U32(7) + U32(s0) + U32(e0) + U32(e0 - s0) + U32(5) + std::string(12, '\0');
    h += U32(14) + U32(e0) + U32(e1) + U32(e1 - e0) + U32(0) + std::string(12, '\0');
    h += std::string(14 * 32 + 4, '\0');
    return h + stream + more;
}

TEST_F(ObjectStreamTest, ReaderStopsAtTheEndOfItsSection)
{
    testenv::TempDir dir;
    std::string name = dir.file("split.qvw");
    // The object starts in section 7 and would end in the next one.
    std::string whole = Obj(kLeaf, I16(6001) + I16(3) + "abc");
    // Tag, number, id and length fill the first 8 bytes, so the text lands in section 14. It
    // follows directly in the file, and a reader that ran past its section would succeed instead
    // of raising 4.
    testenv::WriteFile(name, Container(whole.substr(0, 8), whole.substr(8)));
    QVFile f(name.c_str());
    std::istream* in = f.BeginReadSection(7);
    ASSERT_NE(nullptr, in);
    RestoreInfo info(*in);
    try { delete RestoreCollectable(&info); ADD_FAILURE(); } catch (const FileError& e) { EXPECT_EQ(4, e.code); }
}

TEST_F(ObjectStreamTest, ThousandsOfDamagedContainersEndCleanly)
{
    testenv::TempDir dir;
    std::string name = dir.file("damaged.qvw");
    const std::string good = Container(SampleTree(), std::string("\1\2\3\4", 4));
    std::mt19937 rng(7);
    const uint32_t extremes[] = {0, 1, 16, 17, 595, 596, 597, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                 static_cast<uint32_t>(good.size()), static_cast<uint32_t>(good.size() + 1)};
    int readable = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string bad = good;
        switch (i % 4) {
        case 0: { // a count or directory field out of range
            // Offset 44 is the section count and 80 the start of the directory. The last choice,
            // 44 + 4 * 16 = 108, ends the slot of section 7, so the slot of section 14 stays whole
            // in this case.
            size_t field = 44 + 4 * (rng() % (1 + 2 * 8));
            uint32_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
            bad.replace(field, 4, U32(v));
            break;
        }
        case 1: bad.resize(rng() % bad.size()); break;
        case 2: for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng()); break;
        // Hits only the data behind the header, so the directory stays whole and the damage
        // reaches the object reader.
        case 3: for (int k = 0; k < 3; ++k) bad[596 + rng() % (bad.size() - 596)] = static_cast<char>(rng()); break;
        }
        testenv::WriteFile(name, bad);
        // Lives for one round and is gone before the next one writes the same file name, also
        // after a continue.
        QVFile f(name.c_str());
        if (!f.IsValid()) continue;
        uint32_t start, end, length;
        for (int n = 1; n <= 2; ++n)
            if (f.SectionExtent(14, n, start, end, length)) {
                // An extent that is reported at all has to lie behind the header and within the
                // file, however the directory was damaged.
                EXPECT_GE(start, 596u);
                EXPECT_LE(end, bad.size());
            }
        std::istream* in = f.BeginReadSection(7);
        // Damage may have put section 7 out of reach, which is an acceptable end.
        if (!in) continue;
        ++readable;
        ReadDamaged(*in);
        f.EndReadSection();
        ASSERT_EQ(0, g_live) << "case " << i;
    }
    // Keeps the test from passing on nothing: more than a third of the files must get as far as
    // the object reader.
    EXPECT_GT(readable, 500);
}

} // namespace
