/*
 * Passes Query and Execute straight on to QVConfig, so this subclass adds no command handling of
 * its own.
 */
#include "config/cfgdpu.h"
#include "link/qvexec.h"
#include "qv/qverror.h"

QVConfigTS::QVConfigTS(const char* name) : QVConfig(name) {}

QVConfigTS::~QVConfigTS() {}

bool QVConfigTS::Query(QVUserCommand& command, QVApprover& approver) { return QVConfig::Query(command, approver); }

bool QVConfigTS::Execute(QVUserCommand& command) { return QVConfig::Execute(command); }
