#include "pc/memory.hpp"
