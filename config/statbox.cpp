/*
 * Shows compile progress in a dialog that can fold its middle lines away, then holds until the
 * user acknowledges the result. SetupWindow measures the template while it is fully expanded and
 * sorts the controls into those that hide and those that move; CmMore and CmLess then apply the
 * same shift in opposite directions. StatusBoxIF owns the box: it creates the window at once,
 * passes lines to it while the compile runs, and destroys it at the end.
 */
#include "config/statbox.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"

namespace {
// Shared interior area; touching edges do not count.
bool Overlap(const RECT& a, const RECT& b)
{
    // The comparisons are strict: a control whose top is 180 does not overlap an area whose bottom
    // is 180, so it counts as below it.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
} // namespace

DEFINE_RESPONSE_TABLE1(QVStatusBox, QVPMPSDialog)
    EV_COMMAND(QVStatusBox::MoreButton, CmMore),
    EV_COMMAND(QVStatusBox::LessButton, CmLess),
    EV_COMMAND(QVStatusBox::HelpButton, CmHelp),
END_RESPONSE_TABLE;

// isMore starts at 1 because the template is laid out expanded; with 0, CmLess would return
// without folding anything.
QVStatusBox::QVStatusBox(TWindow* parent, const char* c)
    : QVPMPSDialog(parent, "STATBOX_16_DIALOG"), caption(c ? c : ""), isMore(1), middleRect{0, 0, 0, 0},
      topRect{0, 0, 0, 0}
{
}

QVStatusBox::~QVStatusBox() {}

HWND QVStatusBox::Find(int id) { return HWindow ? ::GetDlgItem(HWindow, id) : nullptr; }

// The rectangle of a child in the dialog's client coordinates.
static RECT ChildRect(HWND dialog, HWND child)
{
    // GetWindowRect answers in screen coordinates; mapping both corners gives the client
    // coordinates SetWindowPos expects for a child. A missing child gives an empty rectangle.
    RECT r = {0, 0, 0, 0};
    if (!child) return r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void QVStatusBox::SetupWindow()
{
    QVPMPSDialog::SetupWindow();
    SetCaption(caption.data());
    ::SetWindowTextA(HWindow, caption.data());
    for (int i = 0; i < Lines; ++i) SetLine(i, "");
    middleRect = ChildRect(HWindow, Find(GroupMiddle));
    topRect = ChildRect(HWindow, Find(GroupTop));
    middleIds.clear();
    movedIds.clear();
    for (HWND child = ::GetWindow(HWindow, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r = ChildRect(HWindow, child);
        unsigned id = static_cast<unsigned>(::GetDlgCtrlID(child));
        if (Overlap(r, middleRect)) middleIds.push_back(id);
        else if (!Overlap(r, topRect)) movedIds.push_back(id);
    }
    if (HWND ok = Find(IDOK)) ::ShowWindow(ok, SW_HIDE);
    if (!ReadSettingBool("StatBoxIsMore", false)) CmLess();
    else if (HWND more = Find(MoreButton)) ::ShowWindow(more, SW_HIDE);
    Show(SW_SHOW);
    UpdateWindow();
}

void QVStatusBox::CleanupWindow()
{
    WriteSettingBool("StatBoxIsMore", isMore != 0);
    QVPMPSDialog::CleanupWindow();
}

// Moves relative to the current place, so each shift must be undone by its opposite; the isMore
// tests in CmMore and CmLess see to that.
void QVStatusBox::MoveBelow(int dy)
{
    for (unsigned id : movedIds) {
        HWND child = Find(static_cast<int>(id));
        if (!child) continue;
        RECT r = ChildRect(HWindow, child);
        ::SetWindowPos(child, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

static void Grow(HWND window, int dy)
{
    RECT w;
    ::GetWindowRect(window, &w);
    ::SetWindowPos(window, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void QVStatusBox::CmMore()
{
    if (isMore || !HWindow) return;
    // With a top area ending at 100 and a middle one at 180, dy is 80. The window grows before the
    // lower controls move down, so that they do not pass its bottom edge.
    int dy = Shift();
    Grow(HWindow, dy);
    if (HWND more = Find(MoreButton)) ::ShowWindow(more, SW_HIDE);
    MoveBelow(dy);
    for (unsigned id : middleIds)
        if (HWND child = Find(static_cast<int>(id))) ::ShowWindow(child, SW_SHOW);
    if (HWND less = Find(LessButton)) ::ShowWindow(less, SW_SHOW);
    ::InvalidateRect(HWindow, nullptr, TRUE);
    ::UpdateWindow(HWindow);
    isMore = 1;
}

void QVStatusBox::CmLess()
{
    if (!isMore || !HWindow) return;
    int dy = Shift();
    for (unsigned id : middleIds)
        if (HWND child = Find(static_cast<int>(id))) ::ShowWindow(child, SW_HIDE);
    if (HWND less = Find(LessButton)) ::ShowWindow(less, SW_HIDE);
    // The reverse order of CmMore: the controls move up before the window shrinks.
    MoveBelow(-dy);
    Grow(HWindow, -dy);
    if (HWND more = Find(MoreButton)) ::ShowWindow(more, SW_SHOW);
    ::InvalidateRect(HWindow, nullptr, TRUE);
    ::UpdateWindow(HWindow);
    isMore = 0;
}

void QVStatusBox::CmHelp() { ShowHelpTopic("Compile Status Window"); }

void QVStatusBox::SetLine(int line, const char* text)
{
    if (line < 0 || line >= Lines) return;
    HWND item = Find(FirstLine + line);
    if (!item) return;
    ::SetWindowTextA(item, text ? text : "");
    ::UpdateWindow(HWindow);
}

bool QVStatusBox::GetLine(int line, RWCString& text)
{
    text = "";
    HWND item = line >= 0 && line < Lines ? Find(FirstLine + line) : nullptr;
    if (!item) return false;
    // Longer text is cut to 127 characters and the closing zero.
    char buffer[128] = "";
    ::GetWindowTextA(item, buffer, sizeof buffer);
    text = buffer;
    // A blank line also answers false, just like a bad line number.
    return !text.isNull();
}

void QVStatusBox::WaitForAcknowledge()
{
    if (!HWindow) return;
    // A Cancel pressed during the compile must not end this wait at once.
    okPressed = cancelPressed = 0;
    if (HWND ok = Find(IDOK)) {
        ::ShowWindow(ok, SW_SHOW);
        ::SendMessageA(HWindow, DM_SETDEFID, IDOK, 0);
        ::SetFocus(ok);
    }
    if (HWND cancel = Find(IDCANCEL)) ::ShowWindow(cancel, SW_HIDE);
    // Cancel counts here whatever the user's rights: it only closes the box.
    for (;;) {
        // A quit ends the wait too: with it back in the queue, waiting for
        // a message would return at once, for good.
        if (PumpMessages()) break;
        // Handling messages may have destroyed the window, so it is checked before sleeping;
        // otherwise the loop could wait for a press that cannot come.
        if (!HWindow || !::IsWindow(HWindow) || okPressed || cancelPressed) break;
        ::WaitMessage();
    }
}

// ---------------------------------------------------------------- StatusBoxIF

StatusBoxIF::StatusBoxIF(TWindow* parent, const char* caption) : box(nullptr)
{
    TWindow* owner = parent;
    if (!owner) {
        HWND frame = GetMainWindowHandle();
        owner = frame ? TWindow::GetWindowPtr(frame) : nullptr;
    }
    box = new QVStatusBox(owner, caption);
    // Without its template the compile still runs, only unseen.
    box->Create();
}

StatusBoxIF::~StatusBoxIF()
{
    if (!box) return;
    // The window goes first, while the object behind it still exists.
    box->Destroy(IDCANCEL);
    delete box;
    box = nullptr;
}

void StatusBoxIF::Show()
{
    // Blocks until the user answers, so it belongs after the last SetLine.
    if (box) box->WaitForAcknowledge();
}

bool StatusBoxIF::IsCancelled() { return box && box->CancelPressed() != 0; }

void StatusBoxIF::SetLine(int line, const RWCString& text)
{
    if (box) box->SetLine(line, text.data());
}

bool StatusBoxIF::GetLine(int line, RWCString& text)
{
    if (!box) {
        text = "";
        return false;
    }
    return box->GetLine(line, text);
}

HWND StatusBoxIF::GetHWindow() const { return box ? box->GetHandle() : nullptr; }
