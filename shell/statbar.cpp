#include "shell/statbar.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"

QVStatusBar* QVStatusBar::Instance = nullptr;

namespace {
void* g_owners[SB_NUM_FIELDS];
}

QVStatusBar::QVStatusBar()
{
    fields[3].align = fields[4].align = 1;
    fields[17].align = 2;
    fields[1].text = "Initializing...";
    Instance = this;
}

QVStatusBar::~QVStatusBar()
{
    if (Instance == this) Instance = nullptr;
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
}

void RecalcStatusBar() {}

void SetStatus(int field, const char* text, int image, int personalityMask, int highlight)
{
    QVStatusBar* bar = QVStatusBar::Instance;
    if (!bar) return;
    int p = GetPersonality();
    PRECONDITION(p >= 0 && p <= 2);
    if (personalityMask & (1 << p)) bar->SetField(field, text, image, highlight);
    else bar->SetField(field, nullptr, 0, 0);
}

void SetStatusFieldOwner(int field, void* owner)
{
    PRECONDITION(((field) >= 0) && ((field) < SB_NUM_FIELDS));
    g_owners[field] = owner;
}

void* GetStatusFieldOwner(int field)
{
    PRECONDITION(((field) >= 0) && ((field) < SB_NUM_FIELDS));
    return g_owners[field];
}
