// The algorithm object: a block with nodes standing for one algorithm of the
// sound engine. Its text, with the %-tokens expanded, tells the engine what
// to create; its algorithm id names it to its controls' parameters.
#pragma once
#include "document/objparnt.h"

enum { AttrAlgorithmId = 2001, AttrAlgorithmText = 6006 };
enum { PageAlgorithm = 0x40 };

// Control numbers fit 8 bits, algorithms 14 and channels 8 of a control id.
enum : unsigned long { MaxControlNumber = 0xFF, MaxAlgorithmId = 0x3FFF, MaxChannelId = 0xFF };

// The algorithm text with its title and node-count tokens replaced.
RWCString ExpandAlgorithmText(const RWCString& text, const RWCString& caption, const long counts[NodeLists]);

class QVAlgorithmObject : public QVParentWithNodesObject {
public:
    QVAlgorithmObject();
    ~QVAlgorithmObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 52; }
    QVObject* NewInstance() override { return new QVAlgorithmObject; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    bool Query(int code) override;
    // InfoAlgorithmText: data is an RWCString*; InfoAudioInputs and
    // InfoControlInputs: data is a long* (32 bits in both builds).
    bool GetInfo(int code, void* data) override;
    void TraceSignal(TraceWireInfo* info) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;

    const RWCString& GetAlgorithmText() const { return algorithmText; }
    void SetAlgorithmText(const char* s) { algorithmText = s ? s : ""; }
    // The text as the engine receives it.
    RWCString ExpandedText();

protected:
    RWCString algorithmText;
};
