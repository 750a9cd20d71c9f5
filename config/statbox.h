// The compile status box: sixteen lines, Cancel while the compile runs, OK to
// acknowledge the result, More and Less to show or hide the middle lines.
// Callers reach it only through the handle StatusBoxIF.
#pragma once
#include "link/waitbox.h"
#include "platform/rwstring.h"
#include <vector>

class QVStatusBox : public QVPMPSDialog {
public:
    typedef std::vector<unsigned> IdList;

    QVStatusBox(TWindow* parent, const char* caption);
    ~QVStatusBox() override;

    enum { Lines = 16, FirstLine = 100 };
    enum { GroupTop = 120, GroupMiddle = 121, GroupBottom = 122, MoreButton = 123, LessButton = 124, HelpButton = 9 };

    void SetLine(int line, const char* text);
    bool GetLine(int line, RWCString& text);
    // The compile is over: OK shows, Cancel hides, and the box waits for one.
    void WaitForAcknowledge();
    bool IsMore() const { return isMore != 0; }

    void CmMore();
    void CmLess();
    void CmHelp();

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    // The child window of a dialog control; none when the template has none.
    HWND Find(int id);

    RWCString caption;
    int isMore;
    RECT middleRect;
    RECT topRect;
    IdList middleIds; // shown only while expanded
    IdList movedIds;  // below the middle area: moved when the box grows or shrinks

    DECLARE_RESPONSE_TABLE(QVStatusBox);

private:
    int Shift() const { return middleRect.bottom - topRect.bottom; }
    void MoveBelow(int dy);
};

class StatusBoxIF {
public:
    // No parent: the main frame's window. The box shows at once.
    StatusBoxIF(TWindow* parent, const char* caption);
    virtual ~StatusBoxIF();
    StatusBoxIF(const StatusBoxIF&) = delete;
    StatusBoxIF& operator=(const StatusBoxIF&) = delete;

    void Show();
    bool IsCancelled();
    void SetLine(int line, const RWCString& text);
    bool GetLine(int line, RWCString& text);
    int LineCount() const { return QVStatusBox::Lines; }
    HWND GetHWindow() const;
    QVStatusBox* Box() const { return box; }

protected:
    QVStatusBox* box;
};
