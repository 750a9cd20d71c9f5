// The document window's close check and the menu switches.
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/config.h"
#include "shell/filemenu.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "shell/user.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "support/countedundo.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>

namespace {

int g_beeps = 0;
BOOL CountBeep(UINT type)
{
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}

// A frame whose own close can be said to run.
class ClosingFrame : public QVFrameWindow {
public:
    ClosingFrame() : QVFrameWindow(nullptr, "Tessalorium") {}
    bool IsClosing() override { return closingNow; }
    bool closingNow = false;
};

class DocumentClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        frame = new ClosingFrame;
        ASSERT_TRUE(frame->Create());
        frame->Show(SW_SHOW);
        ConfigManagerInit();
        IniWriteString("Tolmir", "LastViewDirectory", dir.path().c_str());
        seam::SetMessageBeep(CountBeep);
        g_beeps = 0;
        testenv::ClearMessageBoxes();
        SetOperatorPrivileges(0x3); // control mode and closing the program, not bit 4
    }
    void TearDown() override
    {
        seam::SetMessageBeep(nullptr);
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        delete frame;
        IniWriteString("Tolmir", "LastViewDirectory", nullptr);
        SetOperatorPrivileges(1);
        testenv::LogOnLevel(-1);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    QVConfig* Modified()
    {
        std::string path = dir.file("Plan.qvw");
        cfgtest::WriteView(path);
        QVConfig* config = OpenConfiguration(path.c_str());
        if (config) config->AddUndo(new testenv::CountedUndo(&deaths));
        return config;
    }
    std::string Field1() { return QVStatusBar::Instance->GetField(1).text.str(); }
    ClosingFrame* frame = nullptr;
    testenv::TempDir dir;
    int deaths = 0;
};

} // namespace

TEST_F(DocumentClose, AnOperatorWithoutBit4IsRefusedUnlessTheProgramCloses)
{
    QVConfig* config = Modified();
    ASSERT_NE(nullptr, config);
    ASSERT_NE(nullptr, config->GetWindow());
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);

    EXPECT_FALSE(FileMenuClose(config->GetWindow()));
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("Insufficient Privilege", Field1());
    EXPECT_TRUE(testenv::MessageBoxes().empty()) << "refused before the save prompt";

    // The program's own close asks the configuration: its prompt, then the
    // answer (Cancel keeps the document, No lets it go).
    frame->closingNow = true;
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(FileMenuClose(config->GetWindow()));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_NE(std::string::npos, testenv::MessageBoxes()[0].text.find(" has changed. Save changes before closing?"));
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(FileMenuClose(config->GetWindow()));
    EXPECT_EQ(1, g_beeps);
}

TEST_F(DocumentClose, Bit4AsksTheConfiguration)
{
    QVConfig* config = Modified();
    ASSERT_NE(nullptr, config);
    SetOperatorPrivileges(0x7);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(FileMenuClose(config->GetWindow()));
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(0, g_beeps);
}

TEST_F(DocumentClose, AWindowWithoutConfigurationFailsThePrecondition)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    EXPECT_PRECONDITION(FileMenuClose(nullptr), "config != NULL", "filemenu");
}

TEST(ViewWindowClose, NeedsControlModePrivilege)
{
    SetOperatorPrivileges(0x2);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    EXPECT_FALSE(HasControlModePrivilege());
    SetOperatorPrivileges(0x1);
    EXPECT_TRUE(HasControlModePrivilege());
    testenv::LogOnLevel(PRIV_LEVEL_NONE);
    EXPECT_FALSE(HasControlModePrivilege());
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    EXPECT_TRUE(HasControlModePrivilege());
    SetOperatorPrivileges(1);
    testenv::LogOnLevel(-1);
}

TEST(MenuSwitches, EachIsReadOnceForTheRun)
{
    const struct { int number; const char* key; } switches[] = {
        {2, "ACTIVATEENABLED"}, {3, "BREAKLOCKENABLED"}, {4, "FOCUSENABLED"}, {5, "PROHIBITCOMPILEENABLED"}};
    ForgetMenuFeatures();
    for (const auto& s : switches) {
        IniWriteString("Tolmir", s.key, nullptr);
        EXPECT_FALSE(IsMenuFeatureEnabled(s.number)) << s.key;
        // Changed while the program runs: the menus keep their shape.
        IniWriteString("Tolmir", s.key, "True");
        EXPECT_FALSE(IsMenuFeatureEnabled(s.number)) << s.key;
    }
    // The next start reads them afresh.
    ForgetMenuFeatures();
    for (const auto& s : switches) {
        EXPECT_TRUE(IsMenuFeatureEnabled(s.number)) << s.key;
        IniWriteString("Tolmir", s.key, nullptr);
        EXPECT_TRUE(IsMenuFeatureEnabled(s.number)) << s.key;
    }
    for (int other : {-1, 0, 1, 6, 100}) EXPECT_FALSE(IsMenuFeatureEnabled(other)) << other;
    ForgetMenuFeatures();
}
