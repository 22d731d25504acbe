// The 8086 registers a BIOS, DOS or driver service takes and gives back.
#pragma once

#include <cstdint>

namespace pc {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;  // CF: set by DOS services on error
  bool zero = false;   // ZF: cleared by keyboard function 01h when a key is waiting

  static uint8_t hi(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
  static uint8_t lo(uint16_t r) { return static_cast<uint8_t>(r & 0xFF); }
  static void set_hi(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }
  static void set_lo(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }

  uint8_t ah() const { return hi(ax); }
  uint8_t al() const { return lo(ax); }
  uint8_t bh() const { return hi(bx); }
  uint8_t bl() const { return lo(bx); }
  uint8_t ch() const { return hi(cx); }
  uint8_t cl() const { return lo(cx); }
  uint8_t dh() const { return hi(dx); }
  uint8_t dl() const { return lo(dx); }
  void set_ah(uint8_t v) { set_hi(ax, v); }
  void set_al(uint8_t v) { set_lo(ax, v); }
  void set_bh(uint8_t v) { set_hi(bx, v); }
  void set_bl(uint8_t v) { set_lo(bx, v); }
  void set_ch(uint8_t v) { set_hi(cx, v); }
  void set_cl(uint8_t v) { set_lo(cx, v); }
  void set_dh(uint8_t v) { set_hi(dx, v); }
  void set_dl(uint8_t v) { set_lo(dx, v); }
};

}  // namespace pc
