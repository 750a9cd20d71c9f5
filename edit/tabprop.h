// The tabbed property editor: the values of one or more objects merged per
// dialog control, mixed where they differ, and read back after editing.
#pragma once
#include "link/propsheet.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include <windows.h>

class QVObject;

// One dialog control's merged value. State: 0 unset, 1 one value, 2 mixed.
class QVPropertyItem {
public:
    explicit QVPropertyItem(unsigned long controlId) : id(controlId), state(0) {}
    virtual void ToDialog(HWND window) = 0;
    virtual void FromDialog(HWND window) = 0;
    virtual ~QVPropertyItem() {}
    unsigned long Id() const { return id; }
    int State() const { return state; }
protected:
    unsigned long id;
    int state;
};

template <class T> class QVProperty : public QVPropertyItem {
public:
    explicit QVProperty(unsigned long controlId) : QVPropertyItem(controlId), value() {}
    void Merge(const T& v)
    {
        if (state == 0) { value = v; state = 1; }
        else if (state == 1 && !(value == v)) state = 2;
    }
    // The value when single; the caller's otherwise.
    void Get(T& out) const { if (state == 1) out = value; }
    // An edited value, as a page's control would give it.
    void Set(const T& v) { value = v; state = 1; }
protected:
    T value;
};

// A drop-down list whose entries are names.
class QVPropertyListBox : public QVProperty<RWCString> {
public:
    using QVProperty<RWCString>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVPropertyInt : public QVProperty<int> {
public:
    using QVProperty<int>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVPropertyULong : public QVProperty<unsigned long> {
public:
    using QVProperty<unsigned long>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVPropertyString : public QVProperty<RWCString> {
public:
    using QVProperty<RWCString>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVPropertyCheck : public QVProperty<bool> {
public:
    using QVProperty<bool>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVPropertyRadio : public QVProperty<bool> {
public:
    using QVProperty<bool>::QVProperty;
    void ToDialog(HWND window) override;
    void FromDialog(HWND window) override;
};

class QVStyle;
class QVBitMap;

enum {
    IDC_LAYER_LIST = 150,
    IDC_STYLE_LIST = 154,
    IDC_FONT_LIST = 152,
    IDC_BLOCK_LIST = 153,
    IDC_BITMAP_NAME = 101,
};

enum { IDC_BROWSE_BITMAP = 160, TabbedPageCount = 10 };

class QVTabbedPropertyEditor;
// Runs in place of the modal sheet (tests): may set items, answers whether
// the values were applied. None runs the sheet itself.
typedef bool (*TabbedSheetRunner)(QVTabbedPropertyEditor& editor);
void SetTabbedSheetRunner(TabbedSheetRunner runner);

class QVTabbedPropertyEditor : public QVPropertySheet {
public:
    // One page of the editor, made from its named dialog resource.
    class Page : public QVPropertySheetPage {
    public:
        Page(QVTabbedPropertyEditor* editor, int bit);
        bool InitDialog(WPARAM wParam, LPARAM lParam) override;
        bool Command(UINT notifyCode, UINT controlId, HWND control) override;
        bool Apply() override;
        void Reset() override;
        bool SetActive() override;
    private:
        QVTabbedPropertyEditor* editor;
    };

    // The resource and tab caption of each page bit, bit 0 first.
    static const char* PageResource(int bit);
    static const char* PageCaption(int bit);
    // The page last shown for the mask in this run, 0 when none.
    static int LastPage(unsigned long mask);
    static void ForgetLastPages();

    QVTabbedPropertyEditor(HWND owner, const char* caption, unsigned long pageMask);
    ~QVTabbedPropertyEditor() override;
    QVTabbedPropertyEditor(const QVTabbedPropertyEditor&) = delete;
    QVTabbedPropertyEditor& operator=(const QVTabbedPropertyEditor&) = delete;

    void AddObject(QVObject* object) { objects.append(object); }
    unsigned long PageMask() const { return pageMask; }
    const RWTPtrSlist<QVObject>& Objects() const { return objects; }
    bool IsApplied() const { return applied; }
    void SetApplied(bool on) { applied = on; }
    // Nonzero when the user confirmed and the objects took the values.
    int Execute() override;

    // The layer by name in the layer list.
    void AddLayer(short layer);
    short GetLayer(short layer);

    void AddULong(unsigned long id, unsigned long value);
    unsigned long GetULong(unsigned long id, unsigned long value);
    void AddInt(unsigned long id, int value);
    int GetInt(unsigned long id, int value);
    void AddString(unsigned long id, const RWCString& value);
    RWCString GetString(unsigned long id, const RWCString& value);
    void AddCheck(unsigned long id, bool value);
    bool GetCheck(unsigned long id, bool value);
    void AddRadio(unsigned long id, bool value);
    bool GetRadio(unsigned long id, bool value);
    // Named values on their fixed controls.
    void AddFont(int font);
    int GetFont(int font);
    void AddBlockStyle(int style);
    int GetBlockStyle(int style);
    void AddStyle(QVStyle* style);
    QVStyle* GetStyle(QVStyle* style);
    void AddBitmap(QVBitMap* bitmap);
    QVBitMap* GetBitmap(QVBitMap* bitmap);

    QVPropertyItem* FindItem(unsigned long controlId) const;
    // Transfers every set item to the controls of a page, and back.
    void ToDialog(HWND page);
    void FromDialog(HWND page);

protected:
    // The item of the control, made in state 0 when missing; another class
    // for the same control is a fault of the caller.
    template <class Item> Item* GetItem(unsigned long controlId);

    HWND owner;
    RWCString caption;
    RWTPtrSlist<QVObject> objects;
    bool applied;
    unsigned long pageMask;
    RWTPtrSlist<QVPropertyItem> items;
};

// Selects the entry whose name equals the text, case ignored; none when no
// entry does. Answers the index or CB_ERR.
LRESULT SelectListEntry(HWND list, const char* text);
