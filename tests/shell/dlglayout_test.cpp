// Every dialog template of the program's resources, measured in the font the
// dialog manager gives it in this prefix (the program's fonts): the text of
// each static, button, check box, radio button and group box must fit its
// control, so that no label is cut short.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

struct Item {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    WORD classOrdinal = 0; // 0x80 button, 0x82 static; 0 for a named class
    std::wstring className, text;
};

struct Template {
    std::string name;
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD pointSize = 0;
    std::wstring face;
    std::vector<Item> items;
};

class Reader {
public:
    Reader(const BYTE* p, size_t n) : p(p), end(p + n), start(p) {}
    WORD Word()
    {
        WORD w = 0;
        if (p + 2 <= end) w = WORD(p[0] | (p[1] << 8));
        p += 2;
        return w;
    }
    DWORD Dword()
    {
        DWORD lo = Word();
        return lo | (DWORD(Word()) << 16);
    }
    std::wstring String()
    {
        std::wstring s;
        for (WORD c; p < end && (c = Word()) != 0;) s += wchar_t(c);
        return s;
    }
    // A name or an ordinal: 0xFFFF and the ordinal, or a string.
    std::wstring NameOrOrdinal(WORD& ordinal)
    {
        ordinal = 0;
        if (p + 2 <= end && p[0] == 0xFF && p[1] == 0xFF) {
            Word();
            ordinal = Word();
            return std::wstring();
        }
        return String();
    }
    void AlignDword()
    {
        while ((p - start) % 4) ++p;
    }
    void Skip(size_t n) { p += n; }
    bool Ok() const { return p <= end; }

private:
    const BYTE* p;
    const BYTE* end;
    const BYTE* start;
};

bool Parse(const BYTE* data, size_t size, Template& t)
{
    Reader r(data, size);
    WORD ordinal = 0;
    bool ex = size >= 4 && data[2] == 0xFF && data[3] == 0xFF;
    WORD count = 0;
    if (ex) {
        r.Word();
        r.Word();
        r.Dword(); // help id
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    count = r.Word();
    t.x = short(r.Word());
    t.y = short(r.Word());
    t.cx = short(r.Word());
    t.cy = short(r.Word());
    r.NameOrOrdinal(ordinal); // menu
    r.NameOrOrdinal(ordinal); // class
    r.String();               // caption
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Word();
        if (ex) {
            r.Word();  // weight
            r.Skip(2); // italic, character set
        }
        t.face = r.String();
    }
    for (WORD i = 0; i < count && r.Ok(); ++i) {
        r.AlignDword();
        Item it;
        if (ex) {
            r.Dword(); // help id
            r.Dword(); // extended style
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            r.Dword();
        }
        it.x = short(r.Word());
        it.y = short(r.Word());
        it.cx = short(r.Word());
        it.cy = short(r.Word());
        it.id = ex ? r.Dword() : r.Word();
        it.className = r.NameOrOrdinal(it.classOrdinal);
        WORD textOrdinal = 0;
        it.text = r.NameOrOrdinal(textOrdinal);
        r.Skip(r.Word()); // creation data
        t.items.push_back(it);
    }
    return r.Ok();
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
    return TRUE;
}

INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A hidden dialog with the template's frame and font and no controls: the
// dialog manager's own font and dialog units for the template.
HWND EmptyDialog(const Template& t)
{
    std::vector<WORD> w;
    auto dword = [&](DWORD v) {
        w.push_back(WORD(v & 0xFFFF));
        w.push_back(WORD(v >> 16));
    };
    DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE | WS_DISABLED)) | WS_POPUP;
    dword(style);
    dword(t.exStyle);
    w.push_back(0); // no items
    for (short v : {t.x, t.y, t.cx, t.cy}) w.push_back(WORD(v));
    w.push_back(0); // menu
    w.push_back(0); // class
    w.push_back(0); // caption
    if (t.style & DS_SETFONT) {
        w.push_back(t.pointSize);
        for (wchar_t c : t.face) w.push_back(WORD(c));
        w.push_back(0);
    }
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(w.data()),
                                        nullptr, &NoProc, 0);
}

std::string Narrow(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s) out += c < 128 ? char(c) : '?';
    return out;
}

// What a control's text needs beside its own width and height, or an empty
// string when it fits.
std::string Misfit(HDC dc, const Item& it, const RECT& px)
{
    const int w = px.right - px.left, h = px.bottom - px.top;
    UINT prefix = 0;
    int room = w;
    bool wraps = false;
    bool isButton = it.classOrdinal == 0x80 || _wcsicmp(it.className.c_str(), L"button") == 0;
    bool isStatic = it.classOrdinal == 0x82 || _wcsicmp(it.className.c_str(), L"static") == 0;
    if (isButton) {
        if (it.style & (BS_BITMAP | BS_ICON)) return std::string();
        DWORD type = it.style & BS_TYPEMASK;
        bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
                   type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
        if (box && (it.style & BS_PUSHLIKE)) box = false;
        if (type == BS_OWNERDRAW || type == BS_USERBUTTON) return std::string();
        if (type == BS_GROUPBOX) {
            room = w - 16; // the frame's corner on each side of the caption
        } else if (box) {
            // The box, 13 pixels at this resolution, the gap of half a digit
            // the button leaves before its text, and a few pixels to spare
            // for a theme that draws them wider.
            INT zero = 0;
            ::GetCharWidth32W(dc, L'0', L'0', &zero);
            room = w - 13 - zero / 2 - 4;
        } else {
            room = w - 6; // inside the raised edge and the focus frame
        }
        wraps = (it.style & BS_MULTILINE) != 0;
    } else if (isStatic) {
        DWORD type = it.style & SS_TYPEMASK;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) wraps = true;
        else if (type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) return std::string();
        if (it.style & SS_NOPREFIX) prefix = DT_NOPREFIX;
    } else {
        return std::string();
    }
    if (it.text.empty()) return std::string();
    RECT need = {0, 0, room, 0};
    UINT how = DT_CALCRECT | prefix | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextW(dc, it.text.c_str(), -1, &need, how);
    if (need.right <= room && need.bottom <= h) return std::string();
    return "control " + std::to_string(it.id) + " \"" + Narrow(it.text) + "\" needs " + std::to_string(need.right) +
           " x " + std::to_string(need.bottom) + " pixels of text room, has " + std::to_string(room) + " x " +
           std::to_string(h) + " (" + std::to_string(it.cx) + " x " + std::to_string(it.cy) + " dialog units)";
}

} // namespace

TEST(DialogLayout, EveryTextFitsItsControlInTheDialogFont)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    std::vector<std::string> names;
    ::EnumResourceNamesA(module, RT_DIALOG, &CollectName, reinterpret_cast<LONG_PTR>(&names));
    ASSERT_GE(names.size(), 40u) << "the program's dialog templates";
    std::vector<std::string> misfits;
    int measured = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        LPCSTR id = name[0] == '#' ? MAKEINTRESOURCEA(std::stoi(name.substr(1))) : name.c_str();
        HRSRC info = ::FindResourceA(module, id, RT_DIALOG);
        ASSERT_TRUE(info);
        HGLOBAL data = ::LoadResource(module, info);
        const BYTE* bytes = static_cast<const BYTE*>(::LockResource(data));
        Template t;
        ASSERT_TRUE(Parse(bytes, ::SizeofResource(module, info), t));
        HWND dialog = EmptyDialog(t);
        ASSERT_TRUE(dialog);
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
        HDC dc = ::GetDC(dialog);
        HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
        char face[LF_FACESIZE] = "";
        ::GetTextFaceA(dc, sizeof face, face);
        for (const Item& it : t.items) {
            RECT px = {it.x, it.y, it.x + it.cx, it.y + it.cy};
            ::MapDialogRect(dialog, &px);
            std::string misfit = Misfit(dc, it, px);
            if (!it.text.empty()) ++measured;
            if (!misfit.empty()) misfits.push_back(name + " (" + face + "): " + misfit);
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(dialog, dc);
        ::DestroyWindow(dialog);
    }
    EXPECT_GT(measured, 250);
    std::string all;
    for (const std::string& m : misfits) all += m + "\n";
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit:\n" << all;
}
