// The commands a configuration answers for its whole view.
#pragma once

enum {
    CM_COMPILE = 117,
    CM_ACTIVATE = 118,
    CM_DEACTIVATE = 119,
    CM_COMPILERESULTS = 120,
    CM_COMPILEOPTIONS = 121,
    CM_FOCUS = 122,
    CM_BREAKLOCK = 123,
    CM_CLOSECONFIG = 124,
    CM_EDITUNDO = 24321,
};

// The operator right to close or switch the running view, and the designer bit.
enum : unsigned long { RunViewPrivilege = 0x4, DesignerPrivilege = 0x40000000 };
