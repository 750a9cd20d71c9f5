// Command routing interfaces: a command id travels along a chain of executers;
// menu items are approved through the same chain.
#pragma once
#include <windows.h>

class QVUserCommand {
public:
    explicit QVUserCommand(unsigned long id, unsigned long a1 = 0, unsigned long a2 = 0, unsigned long a3 = 0)
        : id(id), arg1(a1), arg2(a2), arg3(a3) {}
    virtual ~QVUserCommand() {}
    virtual unsigned long Id() const { return id; }
    virtual unsigned long Arg1() const { return arg1; }
    virtual unsigned long Arg2() const { return arg2; }
    virtual unsigned long Arg3() const { return arg3; }
    // low <= id < high
    virtual bool InRange(unsigned long low, unsigned long high) const { return low <= id && id < high; }
private:
    unsigned long id, arg1, arg2, arg3;
};

class QVApprover {
public:
    virtual ~QVApprover() {}
    virtual void Enable(bool) {}
    virtual void Disable() {}
    virtual void Delete() {}
    virtual void Check(bool) {}
    virtual void Uncheck() {}
    virtual void SetText(const char*) {}
};

class QVExecuter {
public:
    virtual ~QVExecuter() {}
    virtual bool Execute(QVUserCommand& command) = 0;
    virtual bool Query(QVUserCommand& command, QVApprover& approver) { return false; }
};

// An approver bound to one item of a menu, addressed by command id.
class QVMenuApprover : public QVApprover {
public:
    QVMenuApprover(HMENU menu, UINT id) : menu(menu), id(id) {}
    void Enable(bool e) override;
    void Disable() override { Enable(false); }
    void Delete() override;
    void Check(bool on) override;
    void Uncheck() override { Check(false); }
    void SetText(const char* text) override;
private:
    HMENU menu;
    UINT id;
};
