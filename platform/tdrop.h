// The files of one WM_DROPFILES: their count, each name, the drop point in the
// window's client coordinates. Finish gives the system's block back.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <string>
#include "platform/tgeometry.h"

class TDropInfo {
public:
    explicit TDropInfo(HDROP drop) : Drop(drop) {}
    operator HDROP() const { return Drop; }
    UINT DragQueryFileCount() const { return Drop ? ::DragQueryFileA(Drop, 0xFFFFFFFF, nullptr, 0) : 0; }
    // The name of file i cut to a buffer of size characters (the zero included).
    std::string DragQueryFile(UINT index, UINT size = MAX_PATH) const;
    bool DragQueryPoint(TPoint& point) const { return Drop && ::DragQueryPoint(Drop, &point) != 0; }
    void DragFinish()
    {
        if (Drop) ::DragFinish(Drop);
        Drop = nullptr;
    }

private:
    HDROP Drop;
};
