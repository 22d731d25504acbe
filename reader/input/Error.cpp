/*
 * Swaps three interrupt vectors for handlers that let the program run on, keeping the earlier ones
 * for later. InstallHandlers saves before it replaces and sets handlers_saved; RestoreHandlers
 * works only while that flag is set, then clears it, so a second restore changes nothing.
 */
#include "reader/input/Error.hpp"

#include "pc/machine.hpp"

namespace volumina {
namespace {

pc::Vector saved_critical_error, saved_ctrl_c, saved_ctrl_break;
bool handlers_saved = false;

}  // namespace

void BreakHandler(pc::Regs&) {}

void CriticalErrorHandler(pc::Regs& regs) { regs.set_al(0); }  // 0: ignore the error

void InstallHandlers() {
  pc::Machine& m = pc::machine();
  // Vector 24h stands for all three: while our handler sits there nothing is saved, or our own
  // handlers would be recorded as the earlier ones.
  if (m.get_vector(0x24).handler != CriticalErrorHandler) {
    saved_critical_error = m.get_vector(0x24);
    saved_ctrl_c = m.get_vector(0x23);
    saved_ctrl_break = m.get_vector(0x1B);
    handlers_saved = true;
  }
  m.set_vector(0x24, pc::Vector{CriticalErrorHandler});
  m.set_vector(0x23, pc::Vector{BreakHandler});
  m.set_vector(0x1B, pc::Vector{BreakHandler});
}

void RestoreHandlers() {
  if (!handlers_saved) return;
  pc::Machine& m = pc::machine();
  m.set_vector(0x1B, saved_ctrl_break);
  m.set_vector(0x23, saved_ctrl_c);
  m.set_vector(0x24, saved_critical_error);
  handlers_saved = false;
}

void BreakCheckOff() {
  pc::Regs r;
  r.set_ah(0x33);
  r.set_al(0x01);
  r.set_dl(0);
  pc::machine().int86(0x21, r);
}

}  // namespace volumina
