// Logs on an account of the level a test needs (outside the account list).
#pragma once

namespace testenv {
void LogOnLevel(int level);
}
