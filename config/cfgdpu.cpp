#include "config/cfgdpu.h"
#include "link/qvexec.h"
#include "qv/qverror.h"

QVConfigTS::QVConfigTS(const char* name) : QVConfig(name) {}

QVConfigTS::~QVConfigTS() {}

bool QVConfigTS::Query(QVUserCommand& command, QVApprover& approver) { return QVConfig::Query(command, approver); }

bool QVConfigTS::Execute(QVUserCommand& command) { return QVConfig::Execute(command); }

// The engine learns the name through the link's device-control call, which
// no link offers yet: the request is refused as for a missing link.
bool QvdpuConfigNameSet(DpuLink*, const char*) { QVTHROW(static_cast<QV_ERROR>(19)); }
