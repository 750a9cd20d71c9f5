/*
 * Looks up strings, menus and other resources in one module instance, and supplies the program's
 * default module.
 */
#include "platform/tmodule.h"
#include "platform/tapp.h"

TModule::TModule(const char* name, HINSTANCE instance)
    : Instance(instance ? instance : ::GetModuleHandleA(nullptr)), Name(name ? name : "")
{
}

int TModule::LoadString(UINT id, char* buf, int size) const
{
    if (!buf || size <= 0) return 0;
    // Leaves an empty string in the buffer when the lookup fails.
    buf[0] = 0;
    return ::LoadStringA(Instance, id, buf, size);
}

std::string TModule::LoadString(UINT id) const
{
    // Strings in a string table are at most 4095 characters.
    char buf[4096];
    int n = LoadString(id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

HMENU TModule::LoadMenu(TResId id) const { return ::LoadMenuA(Instance, id); }
HACCEL TModule::LoadAccelerators(TResId id) const { return ::LoadAcceleratorsA(Instance, id); }
HBITMAP TModule::LoadBitmap(TResId id) const { return ::LoadBitmapA(Instance, id); }
HICON TModule::LoadIcon(TResId id) const { return ::LoadIconA(Instance, id); }
HCURSOR TModule::LoadCursor(TResId id) const { return ::LoadCursorA(Instance, id); }
HRSRC TModule::FindResource(TResId id, TResId type) const { return ::FindResourceA(Instance, id, type); }

TModule& TModule::Default()
{
    // Checked on each call, so the answer switches to the application once it exists; a reference
    // taken earlier still points to the fallback object.
    if (TApplication* app = TApplication::Current()) return *app;
    static TModule process;
    return process;
}
