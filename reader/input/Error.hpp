// Error: keeps Ctrl-Break (1Bh), Ctrl-C (23h) and DOS critical errors (24h) from aborting the
// program. The break handlers do nothing; the critical-error handler answers Ignore (AL = 0),
// so the failing DOS call returns as if it had succeeded.
#pragma once

#include "pc/regs.hpp"

namespace volumina {

// Saves the vectors of 24h, 23h and 1Bh and installs the handlers below. Installing twice
// without a restore in between keeps the first saved vectors.
void InstallHandlers();
// Puts back the saved vectors of 1Bh, 23h and 24h.
void RestoreHandlers();
// DOS function 33h subfunction 01h: extended Ctrl-C checking off.
void BreakCheckOff();

void BreakHandler(pc::Regs& regs);          // 1Bh and 23h
void CriticalErrorHandler(pc::Regs& regs);  // 24h

}  // namespace volumina
