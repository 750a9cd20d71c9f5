/*
 * Checks that views saved to disk read back as they were, that streams built by hand load, and
 * that bad input and failed writes are reported while the previous file stays as it was. Hand-made
 * input is laid down number by number and wrapped in a container; sample views go out through
 * SaveViewFile and come back through LoadViewFile or ReadViewFile. The ViewFiles fixture shares
 * one frame window, gives a temporary folder and holds helpers that compare message boxes and
 * status text, then clear the boxes for the next check. Randomised tests damage a good stream from
 * a fixed seed, then read, attach and paint what still loads. Tests of nodes, looks and controls
 * set up the object modules first, because the shorthand numbers in a stream must lead to real
 * classes.
 */
#include "document/qvwfile.h"
#include "document/objinode.h"
#include "config/config.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objprog.h"
#include "document/objvprnt.h"
#include "document/block.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "document/style.h"
#include "document/objwire.h"
#include "document/objxnode.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "config/cfgopts.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/qvfile.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "shell/user.h"
#include "support/users.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace viewtest;

namespace {

// Little-endian bytes laid down field by field.
struct Bytes {
    // The bytes written so far. The methods append here and return the builder itself, so a whole
    // record can be written as one chain of calls in stream order.
    std::string s;
    // Keeps the low 16 bits and puts the low byte first: 5000 is 0x1388 and goes out as 88 13. A
    // negative number keeps its two's complement form, so -2 becomes FE FF.
    Bytes& i16(int v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        // The shifts are 0, 8, 16 and 24, so 0x020000FF goes out as FF 00 00 02.
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // A 16-bit byte count and then the characters, with no terminator: "knob" becomes 04 00 and
    // four letters. The count is cut to 16 bits, so a text must stay below 65536 bytes to be
    // described correctly.
    Bytes& text(const std::string& t) { i16(static_cast<int>(t.size())); s += t; return *this; }
    // Appends bytes without a count, for data that is already encoded. A plain literal ends at its
    // first zero byte when it turns into a string, which is why zero bytes are added through
    // zeros().
    Bytes& raw(const std::string& t) { s += t; return *this; }
    Bytes& zeros(size_t n) { s.append(n, '\0'); return *this; }
};

// The type is the number a section is looked up by: 7 holds the view, 14 the compile options. The
// value is a spare number kept in the directory; for section 7 it is the count of objects, the
// view itself included, that the progress display divides by.
struct Section { uint32_t type; std::string bytes; uint32_t value; };

// A container as its format lays it down: header, directory, sections.
std::string Container(const std::vector<Section>& sections)
{
    Bytes h;
    // The text is 21 characters long and is padded to 31, so the 0x1A byte is the last of the
    // first 32. Three words, the section count and 32 zero bytes then bring the header to 80
    // bytes.
    h.raw("Quorvantis Data File.").zeros(31 - 21).raw("\x1A").u32(0x1F2E3D4C).u32(1).u32(596);
    h.u32(static_cast<uint32_t>(sections.size())).zeros(32);
    // Sections start right after the header and a directory of fixed size: 80 + 16 * 32 + 4 = 596.
    // The directory keeps this size however few sections there are, so the first one starts at 596
    // in each container built here.
    uint32_t at = 596;
    for (const Section& sec : sections) {
        uint32_t len = static_cast<uint32_t>(sec.bytes.size());
        // One directory entry: type, start, end, length and value are five words, 20 bytes, and 12
        // zero bytes fill it up to 32. The end is one past the last byte, so the next section
        // starts exactly there.
        h.u32(sec.type).u32(at).u32(at + len).u32(len).u32(sec.value).zeros(12);
        at += len;
    }
    // Fills the unused entries of the 16 with zeros. The subtraction is unsigned, so more than 16
    // sections would wrap to a huge count; callers pass one or two.
    h.zeros((16 - sections.size()) * 32).zeros(4);
    std::string file = h.s;
    for (const Section& sec : sections) file += sec.bytes;
    return file;
}

// The root view of the hand-made file: two objects, old and unknown attributes.
std::string HandMadeStream()
{
    Bytes b;
    // The second number is the shorthand of the root's class, 1 for a view. What follows is a list
    // of attributes, an id and then its data, until an id of 0 ends the list.
    b.i16(1).i16(1);
    b.i16(6001).text("Hand made");
    b.i16(4001).i16(10).i16(20);
    b.i16(4002).i16(400).i16(300);
    b.i16(1017).i16(0);
    b.i16(1018).i16(1);
    b.i16(5000).u32(0x02336699);
    // A rectangle object: layer, position, size, object id, and its caption.
    b.i16(8002).i16(1).i16(ItemShortHand);
    // Position (5, 6) and size (70, 80) come back as the rectangle (5, 6, 75, 86), since bounds
    // hold the right and bottom edges and not the width and height.
    b.i16(1001).i16(2).i16(4001).i16(5).i16(6).i16(4002).i16(70).i16(80).i16(2008).u32(33);
    b.i16(6100).text("knob").i16(0);
    // Four numbers belong to id 9100, of which the first two are the wire's ends, 3 and 4. The
    // last 0 closes the wire's own attribute list, and reading goes on with the view's.
    b.i16(8002).i16(1).i16(WireShortHand).i16(9100).i16(3).i16(4).i16(0).i16(0).i16(0);
    // Older files limited the size this way; a flag nobody knows is stepped over.
    b.i16(4003).i16(0).i16(250);
    b.i16(10500);
    b.i16(0);
    return b.s;
}

// Builds the bytes of a section 14 record. A field is three words, its number, the length 4 and
// the value, and a 0 ends the record: {1, 4, 44100, 3, 4, 1, 0} sets field 1, the sample rate, to
// 44100 and field 3, external sync, to 1.
std::string Options(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words) b.u32(w);
    return b.s;
}

// An item that writes its caption itself, as a short string after the id.
class HandWrittenItem : public Item {
public:
    void SaveAttributes(SaveInfo* info) override
    {
        // Calls the rectangle's method and passes over Item's own, which would otherwise take part
        // in writing the caption. The caption then goes out through PutShortString alone, the path
        // this class exists to exercise.
        QVRectangleObject::SaveAttributes(info);
        info->stream.put(static_cast<short>(AttrCaption));
        PutShortString(info->stream, caption);
    }
};

class ViewFiles : public ::testing::Test {
protected:
    // The frame is opened once and shared by the whole suite, so status bar text outlives a single
    // test. Tests that check that nothing was shown therefore write a known text into the field
    // first.
    static void SetUpTestSuite() { frame = testenv::OpenTestFrame(); }
    static void TearDownTestSuite() { testenv::CloseTestFrame(frame); }
    void SetUp() override
    {
        // Registered again before each test because CancelDuringALoad puts its own factory under
        // ItemShortHand, and a test that stopped early must not leave it to the next one.
        RegisterTestClasses();
        // HandMadeFileLoads writes a MultiDropAddress into this section, and such defaults fill in
        // fields that an options record lacks. Clearing the section here keeps one test's defaults
        // out of another.
        IniWriteString("CompileDefaults", nullptr, nullptr);
        testenv::ClearMessageBoxes();
        testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);
    }
    void TearDown() override
    {
        testenv::LogOnLevel(PRIV_LEVEL_NONE);
        testenv::ClearMessageBoxes();
    }
    std::string Name(const char* file) { return dir.file(file); }
    static std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    static std::vector<testenv::MessageBoxCall>& Boxes() { return testenv::MessageBoxes(); }
    // A view of three objects: two items and a wire.
    static QVView* Sample(const char* caption)
    {
        QVView* v = new QVView;
        v->SetName("Sample");
        v->SetWindowPosition(12, 34);
        v->SetWindowSize(500, 400);
        v->SetPositionMode(2);
        // The arguments are x, y, width and height, so the bounds read back as (10, 20, 40, 60).
        Item* a = new Item(10, 20, 30, 40);
        a->caption = caption;
        a->SetLayer(3);
        a->SetObjectId(5);
        Item* b = new Item(100, 20);
        b->linkId = 7;
        b->controlId = 0x4012A305;
        b->value = "-3 dB";
        QVObjectList list = ListOf({a, b, new Wire(1, 2)});
        v->InsertObjects(list);
        return v;
    }
    void ExpectOpenFailure(const std::string& name, const char* reason)
    {
        // Exactly one box must have appeared since the last clearing, so a second report of the
        // same failure is caught as well. An ASSERT ends only this helper and not the calling
        // test, and in that case the boxes stay uncleared for the checks that follow.
        ASSERT_EQ(1u, Boxes().size()) << name;
        EXPECT_EQ("View file open failed because " + std::string(reason) + " while attempting to load " + name + ".",
                  Boxes()[0].text);
        EXPECT_EQ("File Open Failed", Boxes()[0].caption);
        EXPECT_EQ(UINT(MB_ICONEXCLAMATION), Boxes()[0].flags & MB_ICONMASK);
        EXPECT_EQ("File Open Failed", Field(1));
        // Cleared so that the next call can expect a count of one again; the loops over failing
        // files depend on it.
        testenv::ClearMessageBoxes();
    }
    void ExpectSaveFailure(const std::string& name, const char* reason)
    {
        // The wording differs from the open failure in order as well as in verb: here the file's
        // name starts a second sentence that says it was not saved.
        ASSERT_EQ(1u, Boxes().size()) << name;
        EXPECT_EQ("View file save failed because " + std::string(reason) + ". " + name + " was not saved to disk.",
                  Boxes()[0].text);
        EXPECT_EQ("File Save Failed", Boxes()[0].caption);
        EXPECT_EQ(UINT(MB_ICONEXCLAMATION), Boxes()[0].flags & MB_ICONMASK);
        EXPECT_EQ("File Save Failed", Field(1));
        testenv::ClearMessageBoxes();
    }

    static QVFrameWindow* frame;
    testenv::TempDir dir;
};
QVFrameWindow* ViewFiles::frame = nullptr;

} // namespace

TEST_F(ViewFiles, RoundTripWithCompileOptions)
{
    std::unique_ptr<QVView> v(Sample("first"));
    QVCompileOptions options;
    options.SampleRate = 48000;
    options.DelayCompensate = 1;
    options.MultiDropAddress = 9;
    std::string name = Name("round.qvw");
    ::SetCursor(::LoadCursorA(nullptr, IDC_CROSS));
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), &options));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ("Saved 100%", Field(1));
    // The cross was set before the save, so a wait cursor shown meanwhile must have been replaced
    // by what was there before, not by a fixed arrow.
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_CROSS), ::GetCursor());

    // Section 7 first, with the object count; then section 14.
    QVFile file(name.c_str());
    ASSERT_TRUE(file.IsValid());
    uint32_t value = 0, start = 0, end = 0, length = 0;
    ASSERT_TRUE(file.FindSection(7, 1, start, end, length, value));
    EXPECT_EQ(596u, start);
    // Three objects and the view itself make four. A count without the root would let the progress
    // run past 100%.
    EXPECT_EQ(4u, value);
    ASSERT_TRUE(file.FindSection(14, 1, start, end, length, value));
    // Four fields of three words are 48 bytes, and the closing zero word makes 52.
    EXPECT_EQ(52u, length);
    EXPECT_EQ(0u, value);
    EXPECT_FALSE(file.HasSection(8));

    QVView* back = nullptr;
    QVCompileOptions* backOptions = nullptr;
    ReadViewFile(name.c_str(), back, backOptions, false);
    // Both results of ReadViewFile belong to the caller, who takes them over at once so that a
    // failing ASSERT below does not leak them.
    std::unique_ptr<QVView> view(back);
    std::unique_ptr<QVCompileOptions> opts(backOptions);
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, opts);
    EXPECT_TRUE(*opts == options);
    EXPECT_EQ(RWCString("Sample"), view->GetName());
    EXPECT_EQ(TPoint(12, 34), view->WindowPosition());
    EXPECT_EQ(TSize(500, 400), view->WindowSize());
    EXPECT_EQ(2, view->PositionMode());
    ASSERT_EQ(3u, view->Objects().entries());
    Item* a = dynamic_cast<Item*>(view->Objects()[0]);
    Item* b = dynamic_cast<Item*>(view->Objects()[1]);
    ASSERT_TRUE(a && b && dynamic_cast<Wire*>(view->Objects()[2]));
    EXPECT_EQ(RWCString("first"), a->caption);
    EXPECT_EQ(TRect(10, 20, 40, 60), a->GetBounds());
    EXPECT_EQ(3, a->GetLayer());
    EXPECT_EQ(5, a->GetObjectId());
    EXPECT_EQ(7, b->linkId);
    EXPECT_EQ(0x4012A305, b->controlId);
    EXPECT_EQ(RWCString("-3 dB"), b->value);
    EXPECT_TRUE(Boxes().empty());

    // Without options nothing is written for them, and a device file keeps none.
    std::string device = Name("device.dvc");
    ASSERT_TRUE(SaveViewFile(device.c_str(), v.get(), nullptr));
    EXPECT_FALSE(QVFile(device.c_str()).HasSection(14));
    // back and backOptions still hold the pointers now owned by view and opts. The call must
    // overwrite them even when the file has no options, or the next line would see the old address
    // instead of null.
    ReadViewFile(device.c_str(), back, backOptions, false);
    EXPECT_EQ(nullptr, backOptions);
    delete back;
    std::unique_ptr<QVView> loaded(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(3u, loaded->Objects().entries());
}

TEST_F(ViewFiles, HandMadeFileLoads)
{
    std::string name = Name("hand.qvw");
    // The count of 3 stands for the view, the rectangle and the wire.
    testenv::WriteFile(name, Container({{7, HandMadeStream(), 3}, {14, Options({1, 4, 44100, 3, 4, 1, 0}), 0}}));
    // The record gives the fields SampleRate and ExternalSync but no address, so this 6 must turn
    // up in the loaded options. It has to be written before the file is read.
    IniWriteString("CompileDefaults", "MultiDropAddress", "6");
    QVView* view = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(name.c_str(), view, options, true);
    std::unique_ptr<QVView> v(view);
    std::unique_ptr<QVCompileOptions> o(options);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(RWCString("Hand made"), v->GetName());
    EXPECT_EQ(TPoint(10, 20), v->WindowPosition());
    EXPECT_EQ(TSize(400, 250), v->WindowSize());
    EXPECT_EQ(1, v->SizeMode());
    EXPECT_EQ(1, v->PositionMode());
    EXPECT_EQ(0x02336699u, v->GetBackgroundColor());
    ASSERT_EQ(2u, v->Objects().entries());
    Item* knob = dynamic_cast<Item*>(v->Objects().first());
    Wire* wire = dynamic_cast<Wire*>(v->Objects().last());
    ASSERT_TRUE(knob && wire);
    EXPECT_EQ(RWCString("knob"), knob->caption);
    EXPECT_EQ(2, knob->GetLayer());
    EXPECT_EQ(TRect(5, 6, 75, 86), knob->GetBounds());
    EXPECT_EQ(33, knob->GetObjectId());
    EXPECT_EQ(3, wire->from);
    EXPECT_EQ(4, wire->to);
    // The record holds two fields; the profile gives the others.
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(44100u, o->SampleRate);
    EXPECT_FALSE(o->DelayCompensate);
    EXPECT_TRUE(o->ExternalSync);
    EXPECT_EQ(6u, o->MultiDropAddress);
    // The progress counted three objects as recorded with the section.
    EXPECT_EQ("Restored 100%", Field(1));
}

TEST_F(ViewFiles, OpenFailuresAreReportedAndYieldNoView)
{
    std::string stream = HandMadeStream();
    struct Case { const char* file; std::string bytes; const char* reason; };
    // The files fail at different depths. At 100 bytes the 80-byte header is whole but the
    // directory breaks off inside its first entry; 700 times 'x' is long enough but lacks the
    // signature; a container with only section 14 has no view to read. Cutting the stream at 40
    // bytes ends it after the first byte of the background colour, inside a container whose
    // directory agrees with that length, so the stream reader reports it. The last stream has 7
    // where an attribute id belongs.
    const Case cases[] = {
        // A file that is there but too short for the header is no view file.
        {"empty.qvw", std::string(), "file is not a valid format view file"},
        {"short.qvw", std::string("Quorvantis Data File.", 21), "file is not a valid format view file"},
        {"hundred.qvw", Container({{7, stream, 3}}).substr(0, 100), "file is not a valid format view file"},
        {"text.qvw", std::string(700, 'x'), "file is not a valid format view file"},
        {"noview.qvw", Container({{14, Options({0}), 0}}), "file is not a valid format view file"},
        {"cut.qvw", Container({{7, stream.substr(0, 40), 3}}),
         "file read failed, possibly due to unexpected end of file"},
        {"junk.qvw", Container({{7, std::string("\x01\x00\x01\x00\x07\x00", 6), 1}}),
         "file contains corrupt or invalid data"},
    };
    for (const Case& c : cases) {
        // The full path is kept because the message must name the file exactly as it was passed
        // in.
        std::string name = Name(c.file);
        testenv::WriteFile(name, c.bytes);
        QVView* view = nullptr;
        QVCompileOptions* options = nullptr;
        ReadViewFile(name.c_str(), view, options, false);
        EXPECT_EQ(nullptr, view) << c.file;
        EXPECT_EQ(nullptr, options) << c.file;
        ExpectOpenFailure(name, c.reason);
    }
    std::string missing = Name("missing.qvw");
    EXPECT_EQ(nullptr, LoadViewFile(missing.c_str(), true));
    ExpectOpenFailure(missing, "file not found");

    // Nothing at all for an empty name.
    SetStatus(1, "before", 0, 7, 0);
    // With no name there is no failure to report, so neither a box appears nor does the status
    // field change from the text just set.
    EXPECT_EQ(nullptr, LoadViewFile("", true));
    EXPECT_EQ(nullptr, LoadViewFile(nullptr, true));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ("before", Field(1));
}

TEST_F(ViewFiles, RootOfAnotherClassOrDamagedOptionsAreQuiet)
{
    std::string wire = Name("wire.qvw");
    // The stream is well formed, but its root is a wire. The load yields null without a message,
    // unlike a stream that cannot be read.
    testenv::WriteFile(wire, Container({{7, Bytes().i16(1).i16(WireShortHand).i16(0).s, 1}}));
    EXPECT_EQ(nullptr, LoadViewFile(wire.c_str(), false));
    EXPECT_TRUE(Boxes().empty());

    std::string damaged = Name("damaged.qvw");
    // The record names field 1 with length 4 and ends before the value. The options are dropped as
    // a whole while the view, read from its own section, is still handed over.
    testenv::WriteFile(damaged, Container({{7, HandMadeStream(), 3}, {14, Options({1, 4}), 0}}));
    QVView* view = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(damaged.c_str(), view, options, false);
    std::unique_ptr<QVView> v(view);
    EXPECT_NE(nullptr, v);
    EXPECT_EQ(nullptr, options);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ViewFiles, CancelDuringALoad)
{
    std::unique_ptr<QVView> v(Sample("cancel here"));
    std::string name = Name("cancel.qvw");
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), nullptr));
    // The first item, once read, presses the wait box's Cancel.
    static bool pressed;
    pressed = false;
    QVCollectable* (*make)() = [] () -> QVCollectable* {
        Item* i = new Item;
        i->onRestore = [] {
            HWND box = testenv::FindOwnWindow("Loading View File");
            // Posted and not sent, so the press waits in the queue until the loader handles
            // messages between objects, as a real click would. The flag stops the second item of
            // the sample from pressing again.
            if (box && !pressed) pressed = ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0) != 0;
        };
        return i;
    };
    RegisterShortHand(ItemShortHand, make, nullptr);
    QVView* view = LoadViewFile(name.c_str(), true);
    // The usual factory goes back before anything is checked, so the hook does not run for later
    // loads.
    RegisterTestClasses();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(nullptr, view);
    ExpectOpenFailure(name, "operation canceled by user");
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Loading View File"));

    // Without the progress flag there is no box to press.
    pressed = false;
    RegisterShortHand(ItemShortHand, make, nullptr);
    SetStatus(1, "quiet", 0, 7, 0);
    std::unique_ptr<QVView> quiet(LoadViewFile(name.c_str(), false));
    RegisterTestClasses();
    EXPECT_FALSE(pressed);
    EXPECT_NE(nullptr, quiet);
    EXPECT_EQ("quiet", Field(1));
}

TEST_F(ViewFiles, ProgressSteps)
{
    std::ostringstream out;
    RWbostream sink(out);
    SaveInfoWithProgress save(sink);
    // The shown figure is (count + 1) * 100 / total: with a total of 4, counts 0 to 3 give 25, 50,
    // 75 and 100. The count is the index of the object in hand, so the last one reaches 100%.
    save.total = 4;
    for (long i = 0; i < 4; ++i) {
        save.count = i;
        EXPECT_FALSE(save.Progress());
        EXPECT_EQ("Saved " + std::to_string((i + 1) * 25) + "%", Field(1));
    }
    std::istringstream in("");
    RWbistream source(in);
    RestoreInfoWithProgress load(source);
    SetStatus(1, "untouched", 0, 7, 0);
    EXPECT_FALSE(load.Progress()); // no cancel window: nothing shown
    EXPECT_EQ("untouched", Field(1));
    // Loading shows progress only once this window is open, whereas saving needs none. The same
    // calls that left "untouched" in place above now write to the status field.
    load.OpenCancelWindow("Loading View File", "x.qvw");
    load.total = 4;
    for (long i = 0; i < 4; ++i) {
        load.count = i;
        EXPECT_FALSE(load.Progress());
        EXPECT_EQ("Restored " + std::to_string((i + 1) * 25) + "%", Field(1));
    }
    // A section recorded without a count shows the objects read.
    load.total = 0;
    load.count = 7;
    load.Progress();
    EXPECT_EQ("Restored 7%", Field(1));
}

TEST_F(ViewFiles, SavingKeepsThePreviousVersionAsBackup)
{
    std::string name = Name("twice.qvw"), bak = Name("twice.BAK");
    std::unique_ptr<QVView> first(Sample("first")), second(Sample("second"));
    ASSERT_TRUE(SaveViewFile(name.c_str(), first.get(), nullptr));
    // The first save finds nothing to keep, so a backup appears only from the second save on. Its
    // name is the file's with the extension replaced, twice.qvw giving twice.BAK.
    EXPECT_FALSE(testenv::Exists(bak));
    std::string firstBytes = testenv::ReadFile(name);
    ASSERT_TRUE(SaveViewFile(name.c_str(), second.get(), nullptr));
    // Compared byte for byte, so the backup must be the earlier file itself and not the old view
    // written out again.
    EXPECT_EQ(firstBytes, testenv::ReadFile(bak));
    std::unique_ptr<QVView> back(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(RWCString("second"), dynamic_cast<Item*>(back->Objects().first())->caption);

    // A file that is no container is kept the same way.
    std::string notes = Name("notes.qvw");
    testenv::WriteFile(notes, "my notes");
    ASSERT_TRUE(SaveViewFile(notes.c_str(), first.get(), nullptr));
    EXPECT_EQ("my notes", testenv::ReadFile(Name("notes.BAK")));

    // Nothing given: nothing done.
    EXPECT_FALSE(SaveViewFile(name.c_str(), nullptr, nullptr));
    EXPECT_FALSE(SaveViewFile("", first.get(), nullptr));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ViewFiles, FailedSaveLeavesThePreviousFileIntact)
{
    std::string name = Name("keep.qvw"), bak = Name("keep.BAK");
    std::unique_ptr<QVView> good(Sample("good")), better(Sample("better"));
    // Saved twice so that a backup already exists when the failing save starts. That save replaces
    // the backup holding "good" with the file holding "better" and then has to move "better" back,
    // which leaves no backup at all.
    ASSERT_TRUE(SaveViewFile(name.c_str(), good.get(), nullptr));
    ASSERT_TRUE(SaveViewFile(name.c_str(), better.get(), nullptr));
    const std::string intact = testenv::ReadFile(name);

    // A write error in the last object, seen only when the buffers go out.
    std::unique_ptr<QVView> broken(Sample("broken"));
    dynamic_cast<Item*>(broken->Objects()[1])->failOnSave = true;
    // The wire is taken out so that the failing item becomes the last object, with no later write
    // that could reveal the error sooner. Removal hands the wire to the list, which is why it is
    // destroyed here and not by the view.
    QVObjectList wire = ListOf({broken->Objects().last()});
    broken->RemoveObjects(wire);
    wire.clearAndDestroy();
    EXPECT_FALSE(SaveViewFile(name.c_str(), broken.get(), nullptr));
    ExpectSaveFailure(name, "file write failed, possibly due to a full disk");
    EXPECT_EQ(intact, testenv::ReadFile(name));
    EXPECT_FALSE(testenv::Exists(bak)); // the backup went back to the file's name
    std::unique_ptr<QVView> back(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(RWCString("better"), dynamic_cast<Item*>(back->Objects().first())->caption);

    // Any other failure cleans up the same way and goes on to the caller.
    std::unique_ptr<QVView> throwing(Sample("throwing"));
    dynamic_cast<Item*>(throwing->Objects().first())->throwOnSave = true;
    // An exception that is not a file error passes through to the caller without a message box,
    // but the file must be put back before it leaves SaveViewFile.
    EXPECT_THROW(SaveViewFile(name.c_str(), throwing.get(), nullptr), std::runtime_error);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(intact, testenv::ReadFile(name));
    EXPECT_FALSE(testenv::Exists(bak));

    // A new file that fails leaves nothing behind.
    std::string fresh = Name("fresh.qvw");
    // broken still has its failing item, so it serves again here and below. With no earlier file
    // to restore, the partly written one must be deleted.
    EXPECT_FALSE(SaveViewFile(fresh.c_str(), broken.get(), nullptr));
    ExpectSaveFailure(fresh, "file write failed, possibly due to a full disk");
    EXPECT_FALSE(testenv::Exists(fresh));

    // A file that is no container comes back too.
    std::string notes = Name("notes.qvw");
    testenv::WriteFile(notes, "my notes");
    EXPECT_FALSE(SaveViewFile(notes.c_str(), broken.get(), nullptr));
    ExpectSaveFailure(notes, "file write failed, possibly due to a full disk");
    EXPECT_EQ("my notes", testenv::ReadFile(notes));
}

TEST_F(ViewFiles, OverLongTextFailsEverySaveAsAnInternalError)
{
    std::string name = Name("long.qvw");
    std::unique_ptr<QVView> good(Sample("good"));
    ASSERT_TRUE(SaveViewFile(name.c_str(), good.get(), nullptr));
    const std::string intact = testenv::ReadFile(name);
    // The first round lets Item write its caption, the second writes it through PutShortString.
    // Both must refuse the text, since 40000 does not fit a signed 16-bit length, whose top value
    // is 32767.
    for (bool byHand : {false, true}) {
        std::unique_ptr<QVView> v(new QVView);
        Item* item = byHand ? new HandWrittenItem : new Item;
        item->caption = std::string(40000, 'c');
        QVObjectList list = ListOf({item});
        v->InsertObjects(list);
        EXPECT_FALSE(SaveViewFile(name.c_str(), v.get(), nullptr)) << byHand;
        ExpectSaveFailure(name, "an internal error occured");
        // The failure shows up while writing, after the good file was set aside, so the file must
        // have been moved back and the backup name must be free again.
        EXPECT_EQ(intact, testenv::ReadFile(name)) << byHand;
        EXPECT_FALSE(testenv::Exists(Name("long.BAK"))) << byHand;
    }
}

TEST_F(ViewFiles, NoBackupNoSave)
{
    std::string name = Name("locked.qvw");
    std::unique_ptr<QVView> v(Sample("original"));
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), nullptr));
    const std::string original = testenv::ReadFile(name);
    // A folder in the backup's place, with something in it, cannot be replaced.
    std::string bak = Name("locked.BAK");
    // The old file cannot be moved to a name held by a folder with contents. The save must then
    // stop before it touches the file, because writing on would destroy the only copy.
    ASSERT_TRUE(::CreateDirectoryA(bak.c_str(), nullptr));
    testenv::WriteFile(bak + "\\inside.txt", "x");
    std::unique_ptr<QVView> other(Sample("other"));
    EXPECT_FALSE(SaveViewFile(name.c_str(), other.get(), nullptr));
    ExpectSaveFailure(name, "file write failed, possibly due to a full disk");
    EXPECT_EQ(original, testenv::ReadFile(name));

    // A read-only file is left alone.
    std::string ro = Name("readonly.qvw");
    ASSERT_TRUE(SaveViewFile(ro.c_str(), v.get(), nullptr));
    // The attribute set next must stop the save before a backup is made, hence the check that
    // readonly.BAK is absent. It is reset to normal at the end because Windows does not delete a
    // file that is marked read-only.
    const std::string before = testenv::ReadFile(ro);
    ::SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SaveViewFile(ro.c_str(), other.get(), nullptr));
    ExpectSaveFailure(ro, "file is write protected");
    EXPECT_EQ(before, testenv::ReadFile(ro));
    EXPECT_FALSE(testenv::Exists(Name("readonly.BAK")));
    ::SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A folder that does not exist.
    std::string nowhere = Name("no such folder\\view.qvw");
    EXPECT_FALSE(SaveViewFile(nowhere.c_str(), v.get(), nullptr));
    ExpectSaveFailure(nowhere, "file write failed, possibly due to a full disk");
}

// ---- nodes and wires in view files

namespace {

// A view of two internal nodes and two wires between them, one of them red.
QVView* NodeSample()
{
    QVView* v = new QVView;
    v->SetName("Nodes");
    QVInternalNodeObject* out = QVInternalNodeObject::CreateAudioOutput();
    QVInternalNodeObject* in = QVInternalNodeObject::CreateControlInput();
    QVRegTable ids;
    // The nodes are entered in a table before their ids change. The last member of the change
    // records is the new id: node ids 1 and 2, and port id 10 for the output.
    out->AddToTable(&ids);
    in->AddToTable(&ids);
    ChangeIdInfo a = {RegKindNode, 1, 0, 1}, b = {RegKindNode, 1, 0, 2}, port = {RegKindPort, 0, 0, 10};
    out->ChangeId(&a);
    out->ChangeId(&port);
    in->ChangeId(&b);
    out->SetNodeNumber(2);
    out->SetName("left in");
    out->SetLayer(2);
    // The output ends up at (30, 40). With a node size of 24 by 12 its bounds read back as (30,
    // 40, 54, 52).
    MoveInfo to = {1, 30, 40, 1, 1, 0};
    out->Move(&to);
    // The wires name their ends by node id, so 1 and 2 must match the ids given above.
    QVWireObject* black = new QVWireObject(1, 2);
    QVWireObject* red = new QVWireObject(1, 2);
    red->SetColor(0x020000FF);
    QVObjectList list = ListOf({out, in, black, red});
    v->InsertObjects(list);
    return v;
}

size_t Occurrences(const std::string& s, const std::string& what)
{
    size_t n = 0;
    // The search resumes one byte after the last hit, so overlapping hits are counted too.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST_F(ViewFiles, NodesAndWiresComeBackAsWritten)
{
    painttest::ObjectModules modules;
    std::unique_ptr<QVView> v(NodeSample());
    std::string name = Name("nodes.qvw");
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), nullptr));
    // The colour only for the red wire, beside the view's background.
    std::string bytes = testenv::ReadFile(name);
    // 88 13 is the id 5000 with its low byte first, used for colours. It occurs once for the
    // view's background and once for the red wire; the black wire, which has the default colour,
    // writes none. The lengths are given explicitly because the longer pattern contains zero
    // bytes.
    EXPECT_EQ(2u, Occurrences(bytes, std::string("\x88\x13", 2)));
    EXPECT_EQ(1u, Occurrences(bytes, std::string("\x88\x13\xFF\x00\x00\x02", 6)));
    std::unique_ptr<QVView> back(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(4u, back->Objects().entries());
    auto* out = dynamic_cast<QVInternalNodeObject*>(back->Objects()[0]);
    auto* in = dynamic_cast<QVInternalNodeObject*>(back->Objects()[1]);
    auto* black = dynamic_cast<QVWireObject*>(back->Objects()[2]);
    auto* red = dynamic_cast<QVWireObject*>(back->Objects()[3]);
    ASSERT_TRUE(out && in && black && red);
    EXPECT_EQ(NodeAudioOutput, out->GetNodeType().Bits());
    EXPECT_EQ(NodeControlInput, in->GetNodeType().Bits());
    EXPECT_EQ(1, out->GetNodeId());
    EXPECT_EQ(10, out->GetPortId());
    EXPECT_EQ(2, out->GetNodeNumber());
    EXPECT_EQ(RWCString("left in"), out->GetName());
    EXPECT_EQ(2, out->GetLayer());
    EXPECT_EQ(TRect(30, 40, 54, 52), out->GetBounds());
    EXPECT_EQ(2, in->GetNodeId());
    EXPECT_EQ(1, black->StartId());
    EXPECT_EQ(2, black->EndId());
    EXPECT_EQ(PaletteBlack, black->GetColor());
    EXPECT_EQ(COLORREF(0x020000FF), red->GetColor());
}

TEST_F(ViewFiles, HandMadeNodesAndWiresLoad)
{
    painttest::ObjectModules modules;
    Bytes b;
    b.i16(1).i16(1).i16(6001).text("Hand nodes");
    // An internal audio output: layer, position, size, type, node id, port id, number, name.
    b.i16(8002).i16(1).i16(22);
    // Position (30, 40) and size (24, 12) are given here, while the second node below leaves out
    // its size and must get one by itself.
    b.i16(1001).i16(1).i16(4001).i16(30).i16(40).i16(4002).i16(24).i16(12);
    b.i16(1009).i16(0x49).i16(2003).u32(5).i16(2006).u32(9).i16(1005).i16(3).i16(6000).text("hand").i16(0);
    // An internal audio input at (200, 74).
    b.i16(8002).i16(1).i16(22).i16(4001).i16(200).i16(74).i16(1009).i16(0x15).i16(2003).u32(6).i16(0);
    // A blue wire drawn from the input to the output.
    b.i16(8002).i16(1).i16(40).i16(1001).i16(0).i16(2004).u32(6).i16(2005).u32(5).i16(5000).u32(0x02FF0000).i16(0);
    b.i16(0);
    std::string name = Name("handnodes.qvw");
    testenv::WriteFile(name, Container({{7, b.s, 4}}));
    std::unique_ptr<QVView> v(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(3u, v->Objects().entries());
    auto* out = dynamic_cast<QVInternalNodeObject*>(v->Objects()[0]);
    auto* in = dynamic_cast<QVInternalNodeObject*>(v->Objects()[1]);
    auto* wire = dynamic_cast<QVWireObject*>(v->Objects()[2]);
    ASSERT_TRUE(out && in && wire);
    EXPECT_EQ(1, out->GetLayer());
    EXPECT_EQ(9, out->GetPortId());
    EXPECT_EQ(3, out->GetNodeNumber());
    EXPECT_EQ(RWCString("hand"), out->GetName());
    EXPECT_EQ(COLORREF(0x02FF0000), wire->GetColor());
    QVRegTable table;
    RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
    // Attaching comes before opening the window, and the wire finds its nodes through the ids in
    // the table. It was stored as running from 6 to 5; once shown it starts at the output, node 5.
    // Both end points lie 11 right and 5 down of their node's corner: (30, 40) gives (41, 45) and
    // (200, 74) gives (211, 79).
    v->Attach(&record);
    v->WindowOpened();
    // Shown, the wire starts at the source and takes both nodes' points.
    EXPECT_EQ(5, wire->StartId());
    EXPECT_EQ(TPoint(41, 45), TPoint(wire->StartPoint()));
    EXPECT_EQ(TPoint(211, 79), TPoint(wire->EndPoint()));
    // Detached here because the table was declared after the view and so goes out of scope first.
    v->Detach();
}

TEST_F(ViewFiles, DamagedNodesAreRefusedWhileReading)
{
    painttest::ObjectModules modules;
    // Builds a view holding one node. A negative type leaves out attribute 1009 altogether, which
    // differs from writing a type of zero.
    auto node = [](int shortHand, int type) {
        Bytes b;
        b.i16(1).i16(1).i16(8002).i16(1).i16(shortHand);
        if (type >= 0) b.i16(1009).i16(type);
        b.i16(2003).u32(4).i16(0).i16(0);
        return b.s;
    };
    struct Case { std::string bytes; int code; };
    // A type needs a kind, a direction and a side, and lacking one of them is refused with code 3.
    // Extra bits on top of a complete type are accepted, as the last case shows. Code 0 means that
    // nothing was thrown.
    const Case cases[] = {
        {node(22, NodeSink | NodeLeft), 3},          // no kind
        {node(22, NodeAudio | NodeLeft), 3},         // no direction
        {node(22, NodeAudio | NodeSink), 3},         // no side
        {node(22, -1), 3},                           // no type at all
        {node(21, NodeAudioInput), 3},               // an external node alone in the view
        {node(22, NodeAudioInput), 0},
        {node(22, NodeAudioInput | NodeControl | NodeRight), 0},
    };
    for (const Case& k : cases) {
        std::istringstream in(k.bytes);
        RestoreInfo info(in);
        int code = 0;
        try {
            // A refused stream throws before there is a pointer to delete, so what was partly
            // built is left to the reader to free.
            delete RestoreCollectable(&info);
        } catch (const FileError& e) {
            code = e.code;
        }
        EXPECT_EQ(k.code, code) << (&k - cases);
    }
}

namespace {
// A damaged stream ends in FileError 3 or 4, or reads as a view that attaches
// and paints without a precondition failure; 1 when it read as a view.
// Reads a damaged stream; a view that comes out is attached to the
// configuration, shown and painted. A damaged class id can make any object
// of another class, a control among them, and a control is shown only in a
// configuration, as every view of the program is.
int ReadAttachAndPaintInConfig(const std::string& bytes, QVConfig& config, painttest::Canvas& canvas, int round)
{
    std::istringstream in(bytes);
    RestoreInfo info(in);
    std::unique_ptr<QVCollectable> read;
    try {
        // Only FileError is expected from reading. Another exception is not caught here and ends
        // the calling test as a failure.
        read.reset(RestoreCollectable(&info));
    } catch (const FileError& e) {
        EXPECT_TRUE(e.code == 3 || e.code == 4) << e.code;
        return 0;
    }
    QVView* view = dynamic_cast<QVView*>(read.get());
    // Damage to the root's shorthand can give an object of another class. That is a valid result
    // of reading, but there is nothing to attach, so it does not count as loaded.
    if (!view) return 0;
    try {
        RegisterInfo record = {&config, nullptr, nullptr, 0, 0, 0};
        // Attach, open, paint and detach follow the order a shown view goes through. Detaching
        // comes before the view is destroyed on return, since the configuration is reused for the
        // next round.
        view->Attach(&record);
        view->WindowOpened();
        ViewPaintRequest request = {canvas.dc.get(), canvas.mem.get(), TRect(0, 0, 64, 64), PaletteWhite, true, true};
        view->PaintObjects(request);
        view->Detach();
    } catch (const testenv::AssertionFailure& e) {
        // The round number identifies the damaged stream: with the fixed seed, the same round
        // produces the same bytes again.
        ADD_FAILURE() << "case " << round << ": " << e.what();
    }
    return 1;
}
} // namespace

TEST_F(ViewFiles, DamagedNodeStreamsFailOrAttachAndPaint)
{
    painttest::ObjectModules modules;
    std::unique_ptr<QVView> sample(NodeSample());
    const std::string good = StreamOf(sample.get());
    // A fixed seed makes the sequence of damage the same on each run, so a failure can be
    // repeated.
    std::mt19937 rng(1309);
    painttest::Canvas canvas(64, 64, RGB(0, 0, 0));
    QVConfig config("C:\\views\\damaged.qvw");
    int loaded = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bad = good;
        // One to three bytes get random values; a byte can be hit twice or happen to keep its
        // value. Each fifth round also cuts the stream to a random shorter length, possibly to
        // nothing.
        int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (i % 5 == 0) bad.resize(rng() % bad.size());
        // Odd rounds paint with right-angled wiring and even rounds without. The setting is
        // static, so it is switched off after the loop to keep it from reaching other tests.
        QVWireObject::SetOrthoWiring(i % 2 == 1);
        loaded += ReadAttachAndPaintInConfig(bad, config, canvas, i);
    }
    QVWireObject::SetOrthoWiring(false);
    // Without this floor the test would also pass if each stream were refused while reading and
    // nothing was ever attached or painted.
    EXPECT_GT(loaded, 100);
}

// ---- pretty objects in view files

namespace {

// The styles and block styles the looks draw on, ended again.
struct Looks {
    // Declare it before the views that use it: locals are destroyed in reverse order, so the views
    // are then gone before the tables end. The tables themselves are ended in the reverse of the
    // order in which they were set up.
    Looks()
    {
        InitBlockStyles(32);
        InitStyles();
    }
    ~Looks()
    {
        TermStyles();
        TermBlockStyles();
    }
};

QVStyle* FirstStyle()
{
    // Row 0 is passed over, and a row counts only if its stored number is its own index. Null
    // comes back when no row qualifies.
    for (int n = 1; n < StyleTableRows; ++n)
        if (StyleTableEntry(n).style && StyleTableEntry(n).number == n) return StyleTableEntry(n).style;
    return nullptr;
}

// A label, a bitmap and a graphic with block, bitmap, style and fixed size.
QVView* PrettySample()
{
    QVView* v = new QVView;
    v->SetName("Looks");
    QVPrettyObject* label = dynamic_cast<QVPrettyObject*>(CreateShortHand(11));
    label->Place(24, 36);
    QVPrettyObject* bitmap = dynamic_cast<QVPrettyObject*>(CreateShortHand(12));
    bitmap->Place(80, 8);
    QVPrettyObject* graphic = dynamic_cast<QVPrettyObject*>(CreateShortHand(12));
    // Starts as the same class as the bitmap above; the flags turn it into a graphic that uses
    // block, bitmap, style and fixed size together, so that each of these has something to store.
    graphic->SetFlags(PrettyBlock | PrettyBitmap | PrettyStyle | PrettyFixedSize);
    graphic->SetStyle(FirstStyle());
    graphic->SetBlockStyle(2);
    graphic->SetFixedSize(48, 30);
    graphic->SetColor(0x02FF8000);
    graphic->Place(8, 60);
    graphic->SetLayer(4);
    // A locked block holding a label, and a wireable parent with nodes.
    QVParentObject* block = dynamic_cast<QVParentObject*>(CreateShortHand(50));
    block->SetBlockFlags(BlockDoubleClick | BlockPassword);
    block->SetPassword("lock");
    block->Place(120, 60);
    // The label goes into the block's child view and not into the outer view, so the stream nests
    // one view inside another.
    QVObjectList inside = ListOf({dynamic_cast<QVObject*>(CreateShortHand(11))});
    block->GetChildView()->InsertObjects(inside);
    QVHierarchialParentObject* wireable = dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51));
    wireable->SetCount(0, 1);
    wireable->SetCount(2, 2);
    wireable->SetHierarchyFlags(1);
    wireable->SetCaption("wp");
    wireable->Place(200, 100);
    // Makes the nodes match the counts set above: one in group 0 and two in group 2. The child
    // view then holds three objects, which the round trip checks.
    wireable->RectifyNodes();
    QVObjectList list = ListOf({label, bitmap, graphic, block, wireable});
    v->InsertObjects(list);
    return v;
}

} // namespace

TEST_F(ViewFiles, PrettyObjectsComeBackAsWritten)
{
    painttest::ObjectModules modules;
    Looks looks;
    std::unique_ptr<QVView> v(PrettySample());
    std::string name = Name("looks.qvw");
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), nullptr));
    std::unique_ptr<QVView> back(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(5u, back->Objects().entries());
    auto* block = dynamic_cast<QVParentObject*>(back->Objects()[3]);
    auto* wireable = dynamic_cast<QVHierarchialParentObject*>(back->Objects()[4]);
    ASSERT_TRUE(block && wireable);
    EXPECT_EQ(BlockDoubleClick | BlockPassword, block->GetBlockFlags());
    EXPECT_EQ(RWCString("lock"), RWCString(block->GetPassword()));
    ASSERT_EQ(1u, block->GetChildView()->Objects().entries());
    EXPECT_NE(nullptr, dynamic_cast<QVInertObject*>(block->GetChildView()->Objects().first()));
    EXPECT_EQ(1, wireable->GetHierarchyFlags());
    EXPECT_EQ(1u, wireable->Nodes(0).entries());
    EXPECT_EQ(2u, wireable->Nodes(2).entries());
    EXPECT_EQ(3u, wireable->GetChildView()->Objects().entries());
    auto* label = dynamic_cast<QVInertObject*>(back->Objects()[0]);
    auto* bitmap = dynamic_cast<QVInertObject*>(back->Objects()[1]);
    auto* graphic = dynamic_cast<QVInertObject*>(back->Objects()[2]);
    ASSERT_TRUE(label && bitmap && graphic);
    EXPECT_EQ(RWCString("Label"), label->GetCaption());
    EXPECT_EQ(1, label->GetFont());
    EXPECT_EQ(TPoint(24, 36), TPoint(label->X(), label->Y()));
    EXPECT_EQ(0x05, bitmap->GetFlags());
    EXPECT_NE(nullptr, bitmap->GetBitmap());
    EXPECT_EQ(32767, bitmap->GetLayer());
    EXPECT_EQ(PrettyBlock | PrettyBitmap | PrettyStyle | PrettyFixedSize, graphic->GetFlags());
    EXPECT_EQ(FirstStyle(), graphic->GetStyle());
    EXPECT_EQ(2, graphic->GetBlockStyle());
    EXPECT_EQ(48, graphic->GetFixedWidth());
    EXPECT_EQ(30, graphic->GetFixedHeight());
    EXPECT_EQ(COLORREF(0x02FF8000), graphic->GetColor());
    EXPECT_EQ(4, graphic->GetLayer());
    // Shown, the fixed size is the size.
    QVRegTable table;
    RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
    back->Attach(&record);
    back->WindowOpened();
    // The corner (8, 60) plus the fixed 48 by 30 gives (56, 90). The bounds are checked only after
    // opening, when the fixed size has taken effect.
    EXPECT_EQ(TRect(8, 60, 56, 90), graphic->GetBounds());
    back->Detach();
}

TEST_F(ViewFiles, HandMadeLabelLoads)
{
    painttest::ObjectModules modules;
    Looks looks;
    Bytes b;
    // Id 6001 is the view's name here and the label's caption further down; what an id means
    // depends on the object whose list it stands in.
    b.i16(1).i16(1).i16(6001).text("Main");
    b.i16(8002).i16(1).i16(10);
    b.i16(1001).i16(0).i16(4001).i16(24).i16(36).i16(4002).i16(40).i16(16);
    b.i16(1002).i16(1).i16(6001).text("abc").i16(1004).i16(1).i16(1010).i16(0).i16(1011).i16(0).i16(0);
    b.i16(0);
    std::string name = Name("label.qvw");
    testenv::WriteFile(name, Container({{7, b.s, 2}, {14, Options({1, 4, 44100, 3, 4, 1, 0}), 0}}));
    QVView* view = nullptr;
    QVCompileOptions* options = nullptr;
    ReadViewFile(name.c_str(), view, options, true);
    std::unique_ptr<QVView> v(view);
    std::unique_ptr<QVCompileOptions> o(options);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(RWCString("Main"), v->GetName());
    ASSERT_EQ(1u, v->Objects().entries());
    auto* label = dynamic_cast<QVInertObject*>(v->Objects().first());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(RWCString("abc"), label->GetCaption());
    EXPECT_EQ(TRect(24, 36, 64, 52), label->GetBounds());
    EXPECT_EQ(1, label->GetFont());
    EXPECT_EQ(0, label->GetJustify());
    EXPECT_EQ(PrettyText, label->GetFlags());
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(44100u, o->SampleRate);
}

TEST_F(ViewFiles, DamagedPrettyStreamsFailOrAttachAndPaint)
{
    painttest::ObjectModules modules;
    Looks looks;
    std::unique_ptr<QVView> sample(PrettySample());
    const std::string good = StreamOf(sample.get());
    std::mt19937 rng(1608);
    painttest::Canvas canvas(64, 64, RGB(0, 0, 0));
    QVConfig config("C:\\views\\damaged.qvw");
    int loaded = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string bad = good;
        int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (i % 5 == 0) bad.resize(rng() % bad.size());
        loaded += ReadAttachAndPaintInConfig(bad, config, canvas, i);
    }
    // The same floor as for nodes: of 2000 streams, 400 are also cut short, and enough of the rest
    // must still load for the painting to be put to the test.
    EXPECT_GT(loaded, 100);
}

// ---- controls, virtual sets, algorithms and launchers in view files

namespace {

// A control in value mode and one in label mode, a virtual set with a
// control inside, an algorithm and two launchers.
QVView* EngineSample()
{
    QVView* v = new QVView;
    v->SetName("Engine");
    QVControlObject* fader = dynamic_cast<QVControlObject*>(CreateShortHand(60));
    // Without ControlLabel the control is in value mode: its value text is stored where a caption
    // would be, so the caption set below must be missing from the file.
    fader->SetFlags(PrettyText | PrettyStyle);
    fader->SetStyle(FirstStyle());
    fader->SetControlFlags(ControlGesture | ControlTyping);
    fader->SetIds(0, 0, 0x12, 3);
    fader->SetRawValue(1234);
    fader->SetValueText("-6.0 dB");
    fader->SetCaption("not kept");
    fader->SetLinkId(9);
    fader->Place(10, 10);
    QVControlObject* button = dynamic_cast<QVControlObject*>(CreateShortHand(60));
    // ControlLabel makes the button keep caption and value text apart, so both have to come back.
    button->SetControlFlags(ControlButton | ControlLabel | ControlDepressed);
    button->SetIds(5, 2, 0x20, 1);
    button->SetCaption("Mute");
    button->SetValueText("off");
    button->SetStrings("ON", "OFF", "R");
    button->Place(60, 10);
    QVVirtualSetParentObject* set = dynamic_cast<QVVirtualSetParentObject*>(CreateShortHand(53));
    // Node counts in a virtual set are per channel: 3 channels with 2 nodes each in group 2 make
    // the 6 nodes checked after loading.
    set->SetChannels(3);
    set->SetPerChannel(0, 1);
    set->SetPerChannel(2, 2);
    set->SetIds(4, 0, 0);
    set->Place(10, 80);
    QVControlObject* inner = dynamic_cast<QVControlObject*>(CreateShortHand(60));
    inner->SetControlFlags(ControlGesture);
    // The first id is left at 0 so that attaching has something to fill in: the set around it has
    // id 4. Its algorithm, 0x31, is also the id of the algorithm object below.
    inner->SetIds(0, 0, 0x31, 2);
    QVObjectList inside = ListOf({inner});
    set->GetChildView()->InsertObjects(inside);
    set->RectifyNodes();
    QVAlgorithmObject* alg = dynamic_cast<QVAlgorithmObject*>(CreateShortHand(52));
    // The placeholders take the node counts, %i from group 0 and %o from group 2, so 2 and 1
    // expand to "MIXER 2 1".
    alg->SetAlgorithmText("MIXER %i %o");
    alg->SetIds(0, 0, 0x31);
    alg->SetCount(0, 2);
    alg->SetCount(2, 1);
    alg->SetCaption("Mixer");
    alg->Place(120, 80);
    alg->RectifyNodes();
    QVProgramObject* run = dynamic_cast<QVProgramObject*>(CreateShortHand(71));
    run->SetCommandLine("notepad.exe notes.txt");
    run->SetLauncherFlags(LauncherSingleClick);
    run->Place(200, 10);
    // Gets neither command line nor flags, so the test sees that the defaults survive: an empty
    // command and LauncherDoubleClick.
    QVProgramObject* idle = dynamic_cast<QVProgramObject*>(CreateShortHand(71));
    idle->Place(240, 10);
    QVObjectList list = ListOf({fader, button, set, alg, run, idle});
    v->InsertObjects(list);
    return v;
}

// One object of the shorthand in a view, its attributes as given.
std::string OneObject(int shortHand, const std::string& attributes)
{
    Bytes b;
    // The attributes must come without their closing 0: the first 0 here ends the object, the
    // second the view.
    b.i16(1).i16(1).i16(8002).i16(1).i16(shortHand).raw(attributes).i16(0).i16(0);
    return b.s;
}


} // namespace

TEST_F(ViewFiles, EngineObjectsComeBackAsWritten)
{
    painttest::ObjectModules modules;
    Looks looks;
    std::unique_ptr<QVView> v(EngineSample());
    std::string name = Name("engine.qvw");
    ASSERT_TRUE(SaveViewFile(name.c_str(), v.get(), nullptr));
    // The value text under 6001 and 6008 in value mode.
    std::string bytes = testenv::ReadFile(name);
    // 71 17 is 6001 and 78 17 is 6008, low byte first, followed by the length 7 and the text. The
    // pattern is 11 bytes and holds a zero, hence the explicit length.
    EXPECT_EQ(1u, Occurrences(bytes, std::string("\x71\x17\x07\x00-6.0 dB", 11)));
    EXPECT_EQ(1u, Occurrences(bytes, std::string("\x78\x17\x07\x00-6.0 dB", 11)));
    EXPECT_EQ(0u, Occurrences(bytes, "not kept"));
    std::unique_ptr<QVView> back(LoadViewFile(name.c_str(), false));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(6u, back->Objects().entries());
    auto* fader = dynamic_cast<QVControlObject*>(back->Objects()[0]);
    auto* button = dynamic_cast<QVControlObject*>(back->Objects()[1]);
    auto* set = dynamic_cast<QVVirtualSetParentObject*>(back->Objects()[2]);
    auto* alg = dynamic_cast<QVAlgorithmObject*>(back->Objects()[3]);
    auto* run = dynamic_cast<QVProgramObject*>(back->Objects()[4]);
    auto* idle = dynamic_cast<QVProgramObject*>(back->Objects()[5]);
    ASSERT_TRUE(fader && button && set && alg && run && idle);
    EXPECT_EQ(RWCString(""), fader->GetCaption());
    EXPECT_EQ(RWCString("-6.0 dB"), fader->GetValueText());
    EXPECT_EQ(1234, fader->GetRawValue());
    EXPECT_EQ(ControlGesture | ControlTyping, fader->GetControlFlags());
    // Algorithm 0x12 sits above the low byte, which holds the 3, so the two together make 0x1203.
    EXPECT_EQ(0x1203ul, fader->GetControlId());
    EXPECT_EQ(9ul, fader->GetLinkId());
    EXPECT_EQ(FirstStyle(), fader->GetStyle());
    EXPECT_EQ(RWCString("Mute"), button->GetCaption());
    EXPECT_EQ(RWCString("off"), button->GetValueText());
    EXPECT_EQ(RWCString("ON"), button->GetPressString());
    EXPECT_EQ(RWCString("OFF"), button->GetReleaseString());
    EXPECT_EQ(RWCString("R"), button->GetRepeatString());
    EXPECT_EQ(MakeControlId(5, 2, 0x20, 1), button->GetControlId());
    EXPECT_EQ(3, set->GetChannels());
    EXPECT_EQ(1, set->GetPerChannel(0));
    EXPECT_EQ(2, set->GetPerChannel(2));
    EXPECT_EQ(4ul, set->GetSetId());
    ASSERT_EQ(6u, set->Nodes(2).entries());
    QVControlObject* inner = nullptr;
    for (QVObject* o : set->GetChildView()->Objects())
        if (auto* c = dynamic_cast<QVControlObject*>(o)) inner = c;
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(0x31ul, inner->GetAlgorithm());
    EXPECT_EQ(RWCString("MIXER %i %o"), alg->GetAlgorithmText());
    EXPECT_EQ(0x31ul, alg->GetAlgorithmId());
    EXPECT_EQ(RWCString("MIXER 2 1"), alg->ExpandedText());
    EXPECT_EQ(RWCString("notepad.exe notes.txt"), run->GetCommandLine());
    EXPECT_EQ(LauncherSingleClick, run->GetLauncherFlags());
    EXPECT_EQ(RWCString(""), idle->GetCommandLine());
    EXPECT_EQ(LauncherDoubleClick, idle->GetLauncherFlags());

    // Attached, the control inside the set takes the set's id.
    QVConfig config("C:\\views\\engine.qvw");
    RegisterInfo record = {&config, nullptr, nullptr, 0, 0, 0};
    back->Attach(&record);
    // Algorithm 0x31 and the last number, 2, are the control's own; the leading 4 comes from the
    // set.
    EXPECT_EQ(MakeControlId(4, 0, 0x31, 2), inner->GetControlId());
    EXPECT_EQ(set, config.FirstOwner(RegKindVirtualSet, 4));
    EXPECT_EQ(alg, config.FirstOwner(RegKindAlgorithm, 0x31));
    back->Detach();
}

TEST_F(ViewFiles, EngineFieldsOutOfRangeAreRefused)
{
    painttest::ObjectModules modules;
    auto u32 = [](int id, uint32_t v) { return Bytes().i16(id).u32(v).s; };
    auto i16 = [](int id, int v) { return Bytes().i16(id).i16(v).s; };
    auto quad = [](int a, int b, int c, int d) { return Bytes().i16(9002).i16(a).i16(b).i16(c).i16(d).s; };
    struct Case {
        int shortHand;
        std::string attributes;
        int code;
    };
    // Pairs sit on either side of a limit: 0x3FFF passes and 0x4000 fails for id 2001, 0xFF passes
    // and 0x100 fails for 2002 and 2011. A channel count must be 1 to 255, and a count per channel
    // passes at 128 and fails at 129. One case puts the counts before the channels, so the check
    // may not depend on their order.
    const Case cases[] = {
        {60, u32(2002, 0xFF) + u32(2001, 0x3FFF) + u32(2011, 0xFF), 0},
        {60, u32(2002, 0x100), 3},
        {60, u32(2001, 0x4000), 3},
        {60, u32(2011, 0x100), 3},
        {60, u32(2001, 0xFFFFFFFF), 3},
        {52, u32(2001, 0x3FFF), 0},
        {52, u32(2001, 0x4000), 3},
        {53, i16(1015, 255) + quad(128, 0, 128, 0), 0},
        {53, i16(1015, 0), 3},
        {53, i16(1015, 256), 3},
        {53, i16(1015, -1), 3},
        {53, i16(1015, 255) + quad(0, 129, 0, 0), 3},
        {53, quad(0, 0, 32767, 0) + i16(1015, 2), 3},
        {53, i16(1015, 2) + quad(-2, 0, 0, 0), 0},
    };
    for (const Case& k : cases) {
        std::istringstream in(OneObject(k.shortHand, k.attributes));
        RestoreInfo info(in);
        int code = 0;
        try {
            delete RestoreCollectable(&info);
        } catch (const FileError& e) {
            code = e.code;
        }
        EXPECT_EQ(k.code, code) << (&k - cases);
    }
    // A count below 0 counts as none.
    std::istringstream in(OneObject(53, i16(1015, 2) + quad(-2, 0, 3, 0)));
    RestoreInfo info(in);
    std::unique_ptr<QVView> v(dynamic_cast<QVView*>(RestoreCollectable(&info)));
    ASSERT_NE(nullptr, v);
    auto* set = dynamic_cast<QVVirtualSetParentObject*>(v->Objects().first());
    ASSERT_NE(nullptr, set);
    // Two channels times -2 must not become a negative number of nodes, so group 0 stays empty,
    // while 2 * 3 gives 6 in group 2.
    set->RectifyNodes();
    EXPECT_EQ(0u, set->Nodes(0).entries());
    EXPECT_EQ(6u, set->Nodes(2).entries());
}

TEST_F(ViewFiles, DamagedEngineStreamsFailOrAttachAndPaint)
{
    painttest::ObjectModules modules;
    Looks looks;
    std::unique_ptr<QVView> sample(EngineSample());
    const std::string good = StreamOf(sample.get());
    std::mt19937 rng(1712);
    painttest::Canvas canvas(64, 64, RGB(0, 0, 0));
    QVConfig config("C:\\views\\damaged.qvw");
    int loaded = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string bad = good;
        int flips = 1 + static_cast<int>(rng() % 3);
        for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<char>(rng());
        if (i % 5 == 0) bad.resize(rng() % bad.size());
        loaded += ReadAttachAndPaintInConfig(bad, config, canvas, i);
    }
    EXPECT_GT(loaded, 100);
    // One configuration serves all rounds, so a control that was left watched after its view went
    // away would still be counted here.
    EXPECT_EQ(0u, config.WatchedCount());
}
