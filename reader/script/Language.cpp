#include "reader/script/Language.hpp"

namespace volumina {

int32_t RunScript() { return 0; }

}  // namespace volumina
