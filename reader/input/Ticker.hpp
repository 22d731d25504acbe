// Ticker: counts timer interrupts (08h, about 18.2 a second) in Ticks for the delays.
//
// StartTicker sets Ticks to 0, installs TickHandler on vector 08h chaining the previous
// handler, and registers a termination procedure that gives the vector back at program end.
#pragma once

#include <cstdint>

#include "pc/machine.hpp"
#include "pc/regs.hpp"

namespace volumina {

// Safe to call again: on a machine whose vector 08h already holds TickHandler it only sets
// Ticks to 0.
void StartTicker();
// The interrupt 08h handler: counts the tick and calls the previous handler.
void TickHandler(pc::Regs& regs);

}  // namespace volumina
