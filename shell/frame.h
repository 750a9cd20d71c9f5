// The program's main window: an MDI frame with the status bar along its
// bottom; it finishes the start-up through commands it posts to itself.
#pragma once
#include "link/qvexec.h"
#include "platform/rwstring.h"
#include "platform/tmdi.h"
#include <functional>
#include <vector>

class QVStatusBar;
class QVPropertySheet;
class QVTreeView;
class QVSplitter;

class QVMDIClient : public TMDIClient {
public:
    QVMDIClient();
};

class QVFrameWindow : public TMDIFrame, public QVExecuter {
public:
    QVFrameWindow(TWindow* parent, const char* title);
    ~QVFrameWindow() override;

    virtual const char* HelpFileName() { return "tolmir.hlp"; }
    virtual RWCString InternetURL();
    virtual void LayoutPanes();
    // Reads "FramePosition", then creates the window.
    virtual bool RestorePosition();
    bool Create() override;
    virtual void StartUp();
    bool CanClose() override;
    virtual void EnableFrame(bool enable);
    // New document windows open maximised: as the active child is, or as the
    // setting says when there is none.
    virtual bool IsMaximizeView();
    // Creates the child, maximised when new document windows open so.
    virtual TMDIChild* CreateMDIChild(TMDIChild* child);
    // Command 101 and start-up: makes the terminal window or brings it up.
    void ShowTerminal();
    virtual bool IsClosing() { return closing != 0; }
    virtual bool IsStartingUp() { return startingUp != 0; }
    bool Execute(QVUserCommand& command) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;

    // The option pages of this personality for the Options sheet.
    virtual void AddOptionPages(QVPropertySheet* sheet);
    // Every window inside the frame repaints, background included.
    void RepaintAll();
    // The command-line files opened (with "restore" the AutoLoad list too);
    // the count of views opened.
    virtual int OpenCommandLineFiles();
    // The views the last run left open, up to the first empty entry.
    virtual int LoadAutoLoadList();
    // The cinema start-up's configuration file: the last word of the command
    // line that is no "ns" switch, else "DefaultConfiguration".
    static RWCString CinemaConfigurationName(const char* commandLine, bool& noPrompt);
    // The help file beside the program.
    RWCString HelpFilePath();
    bool HelpUsed() const { return helpUsed != 0; }

    void HelpOnKeyword(const char* keyword);
    // Files handed over by a later copy of the program, in arrival order.
    const std::vector<RWCString>& ForwardedFiles() const { return forwarded; }
    QVStatusBar* StatusBar() const { return statusBar; }
    QVTreeView* TreeView() const { return treeView; }
    QVSplitter* Splitter() const { return splitter; }

    // The tree view and the splitter at the left of the MDI client.
    void ShowTreeView();
    void HideTreeView();
    void ToggleTreeView();
    bool TreeShown() const { return treeShown != 0; }

protected:
    const char* GetClassName() override;
    void GetWindowClass(WNDCLASSA& wc) override;
    void SetupWindow() override;
    // The window-list popup: the one holding "&Cascade".
    HMENU FindChildMenu(HMENU menu) override;
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    virtual void EvActivateApp(bool active, DWORD threadId);
    void EvSize(UINT sizeType, const TSize& size);
    bool EvCopyData(HWND sender, const COPYDATASTRUCT* data);
    virtual void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
    virtual bool EvQueryNewPalette();
    virtual void EvPaletteChanged(HWND changer);
    virtual void EvDropFiles(HDROP drop);
    // The close in its parts: every question (false when one refused, with
    // the frame back as it was), the way back after a later refusal, and the
    // end once everything agreed.
    bool AskToClose();
    void CancelClose();
    void EndClose();
    // A successful help call is remembered, so that help is told to quit.
    void CallHelp(const char* file, UINT command, ULONG_PTR data);
    // The open-file dialog of the view commands; empty when cancelled.
    RWCString BrowseForView(const char* title, const char* filter);
    virtual void CmInitialize();
    virtual void CmLoadViews();
    virtual void CmReady();
    virtual void CmCinemaStartUp();
    // The views of command 901: the command line's, else the restored or initial ones.
    void LoadViews(const RWCString& compile, const RWCString& activate, const RWCString& load);

    int closing = 0;
    int startingUp = 1;
    QVStatusBar* statusBar = nullptr;
    QVTreeView* treeView = nullptr;
    QVSplitter* splitter = nullptr;
    BYTE layingOut = 0;
    int helpUsed = 0;
    int disableCount = 0;
    BYTE treeShown = 0;
    bool inactiveHeld = false;
    std::vector<RWCString> forwarded;

    DECLARE_RESPONSE_TABLE(QVFrameWindow);
};

// The frame of the current personality.
QVFrameWindow* CreateFrameWindow(const char* title);

// Runs the work; a view's error it leaves uncaught is shown over the owner,
// and the program goes on. Commands run so; so does whatever opens a view
// outside a command.
void ReportViewErrors(HWND owner, const std::function<void()>& work);
