#include "reader/input/Ticker.hpp"

#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"

namespace volumina {

namespace {

pc::Vector previous_timer;

}  // namespace

void TickHandler(pc::Regs& regs) {
  ++vars().Ticks;
  // Chain the previous handler as an interrupt would: through vector 08h, so that the BIOS's
  // own handler (a null vector) runs as well and its clock keeps going.
  pc::Machine& m = pc::machine();
  const pc::Vector mine = m.get_vector(0x08);
  m.set_vector(0x08, previous_timer);
  m.raise(0x08, regs);
  m.set_vector(0x08, mine);
}

void StartTicker() {
  vars().Ticks = 0;
  pc::Machine& m = pc::machine();
  if (m.get_vector(0x08).handler == TickHandler) return;
  previous_timer = m.get_vector(0x08);
  const pc::Vector saved = previous_timer;
  m.add_exit_procedure([saved] { pc::machine().set_vector(0x08, saved); });
  // It only counts: the machine may sleep through ticks while the program waits for a key.
  m.set_vector(0x08, pc::Vector{TickHandler, previous_timer.counts_only()});
}

}  // namespace volumina
