// Resource ids and the module that holds the resources (an instance handle).
#pragma once
#include <windows.h>
#include <string>

// A resource named by text or by number (MAKEINTRESOURCE).
class TResId {
public:
    TResId() : Id(nullptr) {}
    TResId(const char* name) : Id(name) {}
    TResId(int number) : Id(MAKEINTRESOURCEA(number)) {}
    operator LPCSTR() const { return Id; }
    bool IsNull() const { return Id == nullptr; }
    bool IsString() const { return Id && !IS_INTRESOURCE(Id); }
    int Number() const { return IsString() ? 0 : (int)(ULONG_PTR)Id; }
private:
    LPCSTR Id;
};

class TModule {
public:
    // A module of the given instance; no instance means the program's own.
    explicit TModule(const char* name = nullptr, HINSTANCE instance = nullptr);
    virtual ~TModule() {}
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    HINSTANCE GetInstance() const { return Instance; }
    operator HINSTANCE() const { return Instance; }
    const char* GetName() const { return Name.c_str(); }
    void SetName(const char* name) { Name = name ? name : ""; }

    int LoadString(UINT id, char* buf, int size) const;
    std::string LoadString(UINT id) const;          // empty when there is none
    HMENU LoadMenu(TResId id) const;                // caller owns the menu
    HACCEL LoadAccelerators(TResId id) const;
    HBITMAP LoadBitmap(TResId id) const;            // caller owns the bitmap
    HICON LoadIcon(TResId id) const;
    HCURSOR LoadCursor(TResId id) const;
    HRSRC FindResource(TResId id, TResId type) const;

    // The program's own module: the application once one exists, else the
    // executable's instance.
    static TModule& Default();

protected:
    HINSTANCE Instance;
    std::string Name;
};
