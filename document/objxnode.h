// The external node: one connection point on the edge of a block, an
// algorithm or a virtual set, owned by that parent.
#pragma once
#include "document/objnode.h"

class QVExternalNodeObject : public QVNodeObject {
public:
    QVExternalNodeObject();
    ~QVExternalNodeObject() override;

    static QVCollectable* Creator();
    static QVExternalNodeObject* CreateAudioInput();
    static QVExternalNodeObject* CreateControlInput();
    static QVExternalNodeObject* CreateAudioOutput();
    static QVExternalNodeObject* CreateControlOutput();
    static int NodeSize() { return 12; }
    // The class start and end hooks: the four bitmaps got and released.
    static void ClassInit();
    static void ClassExit();

    short GetShortHand() const override { return 21; }
    QVObject* NewInstance() override { return new QVExternalNodeObject; }
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void Show() override;
    bool Query(int code) override;
    void AccessText(TextAccessInfo* info) override;
    void TraceSignal(TraceWireInfo* info) override;
    QVBitMap* GetBitmap() override;
    TSize GetNodeSize() override;

    QVObject* GetOwner() const { return ownerObject; }
    RWCString DisplayName();

private:
    static QVExternalNodeObject* Make(unsigned short bits);
    QVObject* ownerObject;
};
