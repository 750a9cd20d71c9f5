// The virtual-set parent: a parent whose child view describes one channel of
// a multi-channel set; its node lists hold the channels one after another.
#pragma once
#include "document/objparnt.h"

enum { AttrSetId = 2010, AttrChannels = 1015, AttrPerChannel = 9002 };
enum { PageVirtual = 0x80 };

// The file's 16-bit node counts hold at most this many nodes per list.
enum { MaxSetNodes = 32767, MaxSetChannels = 255 };

class QVVirtualSetParentObject : public QVParentWithNodesObject {
public:
    QVVirtualSetParentObject();
    ~QVVirtualSetParentObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 53; }
    QVObject* NewInstance() override { return new QVVirtualSetParentObject; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    bool Query(int code) override;
    // InfoAlgorithmText: data is an RWCString*; InfoChannels and the
    // per-channel counts: data is a long*.
    bool GetInfo(int code, void* data) override;
    void TraceSignal(TraceWireInfo* info) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    void RectifyNodes() override;

    short GetChannels() const { return channels; }
    void SetChannels(short n) { channels = n; }
    // In list order: audio inputs, control inputs, audio outputs, control outputs.
    long GetPerChannel(int list) const { return perChannel[list] < 0 ? 0 : perChannel[list]; }
    void SetPerChannel(int list, long n) { perChannel[list] = n; }

protected:
    short channels;
    long perChannel[NodeLists];
};
