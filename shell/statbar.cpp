/*
 * Lays out and paints a row of status fields, each with an optional picture and text. SetStatus
 * chooses by the current personality what to show and hands it to SetField, which measures the
 * field, lays the row out again when the width changed and repaints at once. Recalc measures the
 * fields afresh and lets them shrink. Fields can be set before the window exists; SetupWindow then
 * loads the pictures and measures again. Field owners sit in a separate table that works without a
 * bar.
 */
#include "shell/statbar.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"
#include "platform/tdc.h"
#include "platform/tgdi.h"

QVStatusBar* QVStatusBar::Instance = nullptr;

namespace {
void* g_owners[SB_NUM_FIELDS];

// The position in this table becomes the picture's index in the image list, so the order must
// match the image numbers callers pass.
const char* const ImageNames[16] = {
    "SB_IMAGE_NONE", "SB_IMAGE_BUSY", "SB_IMAGE_ONLINE", "SB_IMAGE_OFFLINE", "SB_IMAGE_IDLE", "SB_IMAGE_COMPILED",
    "SB_IMAGE_RETRY", "SB_IMAGE_DEAD", "SB_IMAGE_DIRTY", "SB_IMAGE_NEW", "SB_IMAGE_SOUND", "SB_IMAGE_NOSOUND",
    "SB_IMAGE_EDITMODE", "SB_IMAGE_CONTROLMODE", "SB_IMAGE_WIREMODE", "SB_IMAGE_PAINTMODE"};

int SystemFontHeight()
{
    LOGFONTA lf;
    if (::GetObjectA(::GetStockObject(SYSTEM_FONT), sizeof lf, &lf) != sizeof lf) return 14;
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}
} // namespace

DEFINE_RESPONSE_TABLE1(QVStatusBar, TWindow)
    EV_WM_SIZE,
END_RESPONSE_TABLE;

QVStatusBar::QVStatusBar(TWindow* parent) : TWindow(parent)
{
    Attr.Style = WS_CHILD | WS_VISIBLE;
    Attr.X = Attr.Y = 0;
    Attr.W = 10;
    int fh = SystemFontHeight();
    // Room for the font or a 16-pixel picture, whichever is taller, with 4 pixels above and below:
    // a font height of 14 gives 24, one of 20 gives 28.
    Attr.H = (fh > 16 ? fh : 16) + 8;
    fields[3].align = fields[4].align = 1;
    fields[17].align = 2;
    fields[1].text = "Initializing...";
    Instance = this;
}

QVStatusBar::~QVStatusBar()
{
    if (images) ImageList_Destroy(images);
    if (Instance == this) Instance = nullptr;
}

void QVStatusBar::GetWindowClass(WNDCLASSA& wc)
{
    TWindow::GetWindowClass(wc);
    wc.hbrBackground = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

void QVStatusBar::SetupWindow()
{
    TWindow::SetupWindow();
    images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 16, 16);
    HINSTANCE inst = GetInstanceHandle();
    HBITMAP none = ::LoadBitmapA(inst, ImageNames[0]);
    for (const char* name : ImageNames) {
        HBITMAP b = ::LoadBitmapA(inst, name);
        // A picture that does not load shows as the empty one.
        ImageList_AddMasked(images, b ? b : none, RGB(255, 0, 255));
        if (b) ::DeleteObject(b);
    }
    // Kept until now because it stands in for pictures that fail to load; the image list holds its
    // own copies.
    if (none) ::DeleteObject(none);
    ShowMessageAsTitle();
    Recalc();
}

// The message field is also the bar's window text, which programs that read
// windows (screen readers, scripted drivers) can ask for from outside.
void QVStatusBar::ShowMessageAsTitle()
{
    if (HWindow) ::SetWindowTextA(HWindow, fields[1].text.data());
}

// Text 40 wide with a picture gives 40 + 2 + 18 + 8 = 68, and a field with neither gives 0.
// Without shrink the width can only grow, so changing text does not keep shifting the fields to
// its right.
bool QVStatusBar::Measure(Field& f, bool shrink)
{
    int w = 0;
    if (!f.text.isNull()) {
        // The bar's own context, or the screen's (same default font) before the bar exists.
        TClientDC dc(HWindow);
        w += dc.GetTextExtent(f.text, static_cast<int>(f.text.length())).cx + 2;
    }
    if (f.image) w += 18;
    if (w) w += 8;
    int nw = shrink ? w : (f.width > w ? f.width : w);
    bool changed = nw != f.width;
    f.width = nw;
    return changed;
}

void QVStatusBar::Layout()
{
    int x = 0;
    for (Field& f : fields) {
        f.rect = {x, 0, x + f.width, Attr.H};
        x += f.width;
    }
    if (HWindow) {
        Field& last = fields[SB_NUM_FIELDS - 1];
        int right = GetClientRect().right;
        last.rect.right = right;
        // The last field takes what is left of the bar: if the others end at 600 and the client
        // area at 800, it gets 200. On a narrow bar this can be zero or less, and Paint skips such
        // a field.
        last.width = right - fields[SB_NUM_FIELDS - 2].rect.right;
    }
}

void QVStatusBar::SetField(int f, const char* text, int image, int flag)
{
    PRECONDITION(((f) >= 0) && ((f) < SB_NUM_FIELDS));
    Field& fld = fields[f];
    RWCString t(text ? text : "");
    if (fld.text == t && fld.image == image && fld.flag == flag) return;
    fld.text = t;
    fld.image = image;
    fld.flag = flag;
    // A null text lets the field shrink to its content, while an empty string keeps the room it
    // had.
    bool changed = Measure(fld, text == nullptr);
    if (f == 1) ShowMessageAsTitle();
    if (!HWindow) {
        Layout();
        return;
    }
    if (changed) {
        Layout();
        Invalidate();
    } else {
        // The width is the same, so no neighbour has moved and this field's interior is enough.
        TRect inside(fld.rect.left + 3, fld.rect.top + 3, fld.rect.right - 3, fld.rect.bottom - 3);
        InvalidateRect(inside);
    }
    UpdateWindow();
}

void QVStatusBar::Recalc()
{
    for (Field& f : fields) Measure(f, true);
    Layout();
    if (HWindow) {
        Invalidate();
        UpdateWindow();
    }
}

void QVStatusBar::EvSize(UINT, const TSize&)
{
    Layout();
    Invalidate();
}

void QVStatusBar::Paint(TDC& dc, bool, TRect& update)
{
    TPen light(::GetSysColor(COLOR_BTNHIGHLIGHT));
    TPen dark(::GetSysColor(COLOR_BTNSHADOW));
    dc.SelectObject(light);
    dc.MoveTo(update.left, 0);
    dc.LineTo(update.right, 0);
    for (const Field& f : fields) {
        if (f.width <= 0) continue;
        if (f.rect.right <= update.left || f.rect.left >= update.right || f.rect.bottom <= update.top ||
            f.rect.top >= update.bottom)
            continue;
        const RECT& r = f.rect;
        dc.SelectObject(light);
        // Light along the bottom and right with dark along the left and top makes the field look
        // sunken.
        dc.MoveTo(r.left + 3, r.bottom - 3);
        dc.LineTo(r.right - 3, r.bottom - 3);
        dc.LineTo(r.right - 3, 3);
        dc.SelectObject(dark);
        dc.MoveTo(r.left + 3, r.bottom - 3);
        dc.LineTo(r.left + 3, 3);
        dc.LineTo(r.right - 3, 3);
        int left = r.left;
        if (f.image && images) {
            ImageList_Draw(images, f.image, dc, left + 5, r.top + 4, ILD_TRANSPARENT);
            left += 18;
        }
        if (!f.text.isNull()) {
            TRect tr(left + 5, r.top, r.right - 5, r.bottom);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(f.flag == 1 ? RGB(255, 0, 0) : RGB(0, 0, 0));
            UINT align = f.align == 1 ? DT_CENTER : (f.align == 2 ? DT_RIGHT : DT_LEFT);
            dc.DrawText(f.text, static_cast<int>(f.text.length()), tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
        }
    }
}

void RecalcStatusBar()
{
    if (QVStatusBar::Instance) QVStatusBar::Instance->Recalc();
}

void SetStatus(int field, const char* text, int image, int personalityMask, int highlight)
{
    QVStatusBar* bar = QVStatusBar::Instance;
    if (!bar) return;
    int p = GetPersonality();
    PRECONDITION(p >= 0 && p <= 2);
    // Bit p of the mask stands for personality p: mask 5 shows the field for 0 and 2 and clears it
    // for 1.
    if (personalityMask & (1 << p)) bar->SetField(field, text, image, highlight);
    else bar->SetField(field, nullptr, 0, 0);
}

void SetStatusFieldOwner(int field, void* owner)
{
    PRECONDITION(((field) >= 0) && ((field) < SB_NUM_FIELDS));
    // Kept as a bare pointer that the table does not own; an entry is null until it is set.
    g_owners[field] = owner;
}

void* GetStatusFieldOwner(int field)
{
    PRECONDITION(((field) >= 0) && ((field) < SB_NUM_FIELDS));
    return g_owners[field];
}
