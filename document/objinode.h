// The internal node: stands inside a parent's child view for one of the
// parent's external nodes, tied to it by the port id.
#pragma once
#include "document/objnode.h"

class QVInternalNodeObject : public QVNodeObject {
public:
    QVInternalNodeObject();
    ~QVInternalNodeObject() override;

    static QVCollectable* Creator();
    static QVInternalNodeObject* CreateAudioInput();
    static QVInternalNodeObject* CreateControlInput();
    static QVInternalNodeObject* CreateAudioOutput();
    static QVInternalNodeObject* CreateControlOutput();
    static void ClassInit();
    static void ClassExit();
    // The larger width of the top and bottom pictures and the larger height
    // of the left and right ones.
    static TSize NodeExtent();

    short GetShortHand() const override { return 22; }
    QVObject* NewInstance() override { return new QVInternalNodeObject; }
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void Paint(PaintInfo* info) override;
    bool Query(int code) override;
    void AccessText(TextAccessInfo* info) override;
    void TraceSignal(TraceWireInfo* info) override;
    QVBitMap* GetBitmap() override;
    TSize GetNodeSize() override;

    // The box the node number is drawn centred in, for a font of height h.
    TRect NumberBox(int h);

private:
    static QVInternalNodeObject* Make(unsigned short bits);
};
