// Language: the page-script interpreter of script chapters (kind "E").
// Placeholder until the interpreter lands: runs nothing and goes back.
#pragma once

#include <cstdint>

namespace volumina {

// Runs the script of the current chapter. Returns 300 after a BOUTON whose chapter exists
// (the page state's link target then names it); any other value means "go back".
int32_t RunScript();

}  // namespace volumina
