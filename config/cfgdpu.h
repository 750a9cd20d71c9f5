// The configuration of the PC-hosted system: a QVConfig that answers exactly
// the configuration's own commands.
#pragma once
#include "config/config.h"

class QVConfigTS : public QVConfig {
public:
    explicit QVConfigTS(const char* name);
    ~QVConfigTS() override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
};
