// The example the build makes and lays down in the program folder: every
// device, view and cinema file reads back whole through the program's own
// readers and writes back to the same bytes, its objects hang together, the
// cinema configuration's archive and preset files belong to it, the other
// build, where it is there, made the same bytes, and each file is in the
// program folder. The files read are the ones the build made: those in the
// program folder are the user's to change.
#include "config/cfgopts.h"
#include "config/cfgscn.h"
#include "document/block.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objwire.h"
#include "document/painttest.h"
#include "document/qvwfile.h"
#include "document/style.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "platform/zip.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using painttest::BuiltProgramDir;

// The example as the build made it, laid out as the program folder.
std::string BuiltExampleDir()
{
    std::string dir = TOLMIR_BUILT_EXAMPLE_DIR;
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

// The files of a folder and its sub-folders, relative to the root.
void Walk(const std::string& root, const std::string& folder, std::vector<std::string>& files)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((root + folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Walk(root, folder + "\\" + name, files);
        else files.push_back(folder + "\\" + name);
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
}

std::string Extension(const std::string& path)
{
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool IsViewFile(const std::string& path)
{
    std::string ext = Extension(path);
    return ext == ".dvc" || ext == ".qvw" || ext == ".cfg";
}

// The example of the sibling build of the other word size: "build" beside
// "build64".
std::string OtherExampleDir()
{
    std::string dir = BuiltExampleDir();
    const std::string tail = "\\example\\";
    std::string build = dir.substr(0, dir.size() - tail.size());
    if (build.size() > 2 && build.compare(build.size() - 2, 2, "64") == 0) build.resize(build.size() - 2);
    else build += "64";
    return build + tail;
}

class ExampleFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        modules.reset(new painttest::ObjectModules);
        InitBlockStyles();
        InitStyles();
        InitViewModes();
        testenv::ClearMessageBoxes();
        program = BuiltProgramDir();
        example = BuiltExampleDir();
        for (const char* folder : {"Devices", "Views", "System"}) Walk(example, folder, files);
    }
    void TearDown() override
    {
        TermViewModes();
        TermStyles();
        TermBlockStyles();
        modules.reset();
    }
    // Read by the program's reader, with what it reported.
    QVView* Read(const std::string& path, std::unique_ptr<QVCompileOptions>& options)
    {
        QVView* view = nullptr;
        QVCompileOptions* read = nullptr;
        ReadViewFile(path.c_str(), view, read, false);
        options.reset(read);
        for (const testenv::MessageBoxCall& box : testenv::MessageBoxes()) ADD_FAILURE() << path << ": " << box.text;
        testenv::ClearMessageBoxes();
        return view;
    }

    std::unique_ptr<painttest::ObjectModules> modules;
    std::string program, example;
    std::vector<std::string> files;
    testenv::TempDir dir;
};

} // namespace

TEST_F(ExampleFiles, EveryViewAndDeviceReadsBackWholeAndHangsTogether)
{
    std::set<std::string> named(files.begin(), files.end());
    for (const char* file : {"Views\\Example.qvw", "System\\ZT500.cfg", "Devices\\Processing\\Gain.dvc",
                             "Devices\\Processing\\Meter.dvc", "Devices\\Inputs and Outputs\\Input.dvc"})
        EXPECT_EQ(1u, named.count(file)) << file << " is made";
    for (const char* folder : {"Devices", "Views", "System", "User Files", "Bmps"}) {
        DWORD attributes = ::GetFileAttributesA((program + folder).c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << folder;
    }
    // Laid down in the program folder; what is in them there is the user's.
    for (const std::string& file : files) EXPECT_TRUE(testenv::Exists(program + file)) << file << " is laid down";

    int devices = 0;
    for (const std::string& file : files) {
        if (!IsViewFile(file)) continue;
        SCOPED_TRACE(file);
        const std::string path = example + file;
        std::unique_ptr<QVCompileOptions> options;
        std::unique_ptr<QVView> view(Read(path, options));
        ASSERT_NE(nullptr, view.get());
        bool device = Extension(file) == ".dvc";
        // A device carries no engine settings; a view and a configuration
        // carry those the stand-in server compiles with.
        if (device) {
            EXPECT_EQ(nullptr, options.get());
        } else {
            ASSERT_NE(nullptr, options.get());
            EXPECT_EQ(48000u, options->SampleRate);
        }

        std::map<long, QVAlgorithmObject*> algorithms;
        std::set<long> nodes;
        int withNodes = 0, controls = 0;
        for (QVObject* o : view->Objects()) {
            if (o->Query(QueryHasNodes)) ++withNodes;
            if (auto* a = dynamic_cast<QVAlgorithmObject*>(o)) {
                EXPECT_FALSE(a->GetAlgorithmText().isNull());
                EXPECT_TRUE(algorithms.emplace(static_cast<long>(a->GetAlgorithmId()), a).second)
                    << "one algorithm id each";
                for (int list : {0, 2}) {
                    EXPECT_EQ(static_cast<size_t>(a->GetCount(list)), a->Nodes(list).entries());
                    for (QVObject* n : a->Nodes(list)) EXPECT_TRUE(nodes.insert(n->GetId(RegKindNode)).second);
                }
            }
        }
        for (QVObject* o : view->Objects()) {
            if (auto* w = dynamic_cast<QVWireObject*>(o)) {
                EXPECT_EQ(1u, nodes.count(w->StartId())) << "a wire starts at a node of the view";
                EXPECT_EQ(1u, nodes.count(w->EndId())) << "and ends at one";
            }
            if (auto* c = dynamic_cast<QVControlObject*>(o)) {
                ++controls;
                EXPECT_EQ(1u, algorithms.count(c->GetId(1))) << "a control of an algorithm of the view";
                EXPECT_NE(nullptr, c->GetStyle());
                EXPECT_NE(0, c->GetId(2) & 0xFF) << "a control with a parameter";
            }
        }
        EXPECT_GT(controls, 0);
        if (device) {
            // Inserted as one device: one block with nodes.
            EXPECT_EQ(1, withNodes);
            ++devices;
        } else {
            EXPECT_GE(withNodes, 2);
        }

        // Written back by the program's writer, the same bytes.
        const std::string again = dir.file("again" + Extension(file));
        ASSERT_TRUE(SaveViewFile(again.c_str(), view.get(), options.get()));
        EXPECT_EQ(testenv::ReadFile(path), testenv::ReadFile(again)) << "written back to the same bytes";
        ::DeleteFileA(again.c_str());
    }
    EXPECT_GE(devices, 5);
}

TEST_F(ExampleFiles, TheCinemaSettingsBelongToItsConfiguration)
{
    const std::string system = example + "System\\", cfg = system + "ZT500.cfg";
    std::unique_ptr<QVCompileOptions> options;
    std::unique_ptr<QVView> view(Read(cfg, options));
    ASSERT_NE(nullptr, view.get());
    std::map<unsigned long, QVControlObject*> controls;
    for (QVObject* o : view->Objects())
        if (auto* c = dynamic_cast<QVControlObject*>(o)) controls[c->GetControlId()] = c;

    // The default settings: the preset files beside the configuration.
    std::vector<std::string> members;
    ASSERT_EQ(ZipOk, ZipListMembers(ScreenDefaultSettingsName(cfg.c_str()).str(), members));
    EXPECT_EQ((std::vector<std::string>{"ZT500.00p", "ZT500.01s"}), members);
    std::vector<ZipExtraction> out;
    for (const std::string& m : members) out.push_back(ZipExtraction{m, dir.file(m)});
    ASSERT_EQ(ZipOk, ZipExtractMembers(ScreenDefaultSettingsName(cfg.c_str()).str(), out));
    for (const ZipExtraction& e : out) {
        SCOPED_TRACE(e.member);
        const std::string beside = testenv::ReadFile(system + e.member);
        EXPECT_EQ(beside, testenv::ReadFile(e.path)) << "the archive holds the file beside the configuration";
        // Each line an id of one of the configuration's controls at its value.
        size_t lines = 0;
        for (size_t at = 0, end; (end = beside.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
            std::string line = beside.substr(at, end - at);
            char* rest = nullptr;
            unsigned long id = std::strtoul(line.c_str(), &rest, 16);
            ASSERT_EQ(1u, controls.count(id)) << line;
            EXPECT_EQ(controls[id]->GetRawValue(), std::strtol(rest, nullptr, 10)) << line;
        }
        EXPECT_GT(lines, 0u);
    }
}

TEST_F(ExampleFiles, BothBuildsLayDownTheSameBytes)
{
    const std::string other = OtherExampleDir();
    if (!testenv::Exists(other + "Views\\Example.qvw")) {
        std::printf("the other build made no example at %s\n", other.c_str());
        return;
    }
    std::vector<std::string> theirs;
    for (const char* folder : {"Devices", "Views", "System"}) Walk(other, folder, theirs);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), std::set<std::string>(theirs.begin(), theirs.end()));
    for (const std::string& file : files)
        EXPECT_EQ(testenv::ReadFile(example + file), testenv::ReadFile(other + file)) << file;
}
