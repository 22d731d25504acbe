// The VGA's graphics side: four 64 KB planes, the latches, the registers and the DAC.
//
// Ports:
//   3C0h      attribute controller: index and data through one flip-flop (reset by reading 3DAh)
//   3C1h      attribute controller data (read)
//   3C2h      miscellaneous output (write); 3CCh reads it back
//   3C4h/3C5h sequencer index/data: 00h reset, 01h clocking mode, 02h map mask (planes written),
//             03h character map select, 04h memory mode (bit 3 chain-4)
//   3C6h      DAC pixel mask
//   3C7h      DAC read index (write); DAC state (read: 3 after a read index, 0 after a write index)
//   3C8h      DAC write index
//   3C9h      DAC data: red, green, blue in turn, 6 bits each; the index advances after blue
//   3CEh/3CFh graphics controller index/data: 00h set/reset, 01h enable set/reset, 02h colour
//             compare, 03h data rotate and function, 04h read map, 05h mode (write mode bits
//             0-1, read mode bit 3, 256-colour shift bit 6), 06h miscellaneous, 07h colour
//             don't care, 08h bit mask (0: every plane takes the latches)
//   3D4h/3D5h CRTC index/data: 01h horizontal display end, 07h overflow (bit 1 and bit 6 are
//             bits 8 and 9 of the vertical display end), 09h maximum scan line (bits 0-4 scan
//             lines per row less one, bit 7 double scan), 0Ch/0Dh start address, 11h bit 7
//             protects registers 00h-07h (only bit 4 of 07h stays writable), 12h vertical
//             display end, 13h offset (words per line), 14h bit 6 double-word addressing,
//             17h bit 6 byte (set) or word addressing
//   3DAh      input status 1: bit 0 display disabled, bit 3 vertical retrace (alternate reads)
//
// Video memory at A000h: with chain-4 an address selects plane (address mod 4) at the address
// with its two low bits cleared;
// without it the map mask selects the planes written and the read map the plane read. Every
// read loads the four latches.
// The picture follows the registers: its width is (horizontal display end + 1) x 4 pixels,
// its height the vertical display end + 1 scan lines over the scan lines per row (and halved by
// double scan), each line offset x 2 address units after the previous one.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/memory.hpp"
#include "pc/regs.hpp"

namespace pc {

class Vga {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;
  static constexpr uint16_t kWindowSegment = 0xA000;
  // Where the BIOS keeps its character patterns (returned by function 1130h), in the VGA ROM.
  static constexpr uint16_t kRomSegment = 0xC000;
  static constexpr uint16_t kFont8Offset = 0x0100;   // 256 x 8 bytes; 128-255 at +400h
  static constexpr uint16_t kFont14Offset = 0x0900;  // 256 x 14 bytes
  static constexpr uint16_t kFont16Offset = 0x1700;  // 256 x 16 bytes

  Vga();

  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  // BIOS mode set for the modes the text side does not know; false when unsupported. Mode 13h:
  // 320 x 200 in 256 colours, chained, with the BIOS's default palette in the DAC.
  bool set_bios_mode(uint8_t mode);
  // Interrupt 10h function 11h: 1130h returns in ES:BP the patterns named by BH (2: 8 x 14,
  // 3: 8 x 8 characters 0-127, 4: 8 x 8 characters 128-255, 6: 8 x 16), CX bytes a character
  // and DL the rows on screen less one.
  void font_service(Regs& regs);
  // The picture of a graphics mode as 0xRRGGBB pixels, from the register state and the DAC.
  void render(std::vector<uint32_t>& pixels, int& width, int& height) const;
  // The picture's size from the CRTC alone.
  int display_width() const;
  int display_height() const;

  // The A000h window, 64 KB: reads load the latches, writes go through the write mode.
  uint8_t read_memory(uint16_t offset);
  void write_memory(uint16_t offset, uint8_t value);

  // The real-mode memory into which the BIOS copies its character patterns.
  void attach_memory(Memory* memory) { memory_ = memory; }

  // Direct views, for hosts, snapshots and tests.
  uint8_t plane_byte(int plane, uint16_t offset) const { return (*planes_)[plane & 3][offset]; }
  struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;  // 0-63
    bool operator==(const Rgb&) const = default;
  };
  Rgb dac(uint8_t index) const { return dac_[index]; }
  uint8_t sequencer(uint8_t index) const { return index < 5 ? seq_[index] : 0; }
  uint8_t graphics(uint8_t index) const { return index < 9 ? gc_[index] : 0; }
  uint8_t crtc(uint8_t index) const { return index < 25 ? crtc_[index] : 0; }
  uint8_t misc_output() const { return misc_; }

  // Counts changes to what is shown (memory, DAC, display registers), so hosts present again.
  uint64_t generation() const { return generation_; }

 private:
  void load_default_palette();
  void install_fonts();
  uint32_t colour_of(uint8_t index) const;

  using Planes = std::array<std::array<uint8_t, kPlaneSize>, 4>;
  struct Free {
    void operator()(Planes* p) const { std::free(p); }
  };
  // calloc: fresh zero pages from the system, touched only by the programs that draw in them.
  std::unique_ptr<Planes, Free> planes_;
  std::array<uint8_t, 4> latches_{};
  uint8_t misc_ = 0x67;
  uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
  bool attr_data_next_ = false;
  std::array<uint8_t, 5> seq_{};
  std::array<uint8_t, 9> gc_{};
  std::array<uint8_t, 25> crtc_{};
  std::array<uint8_t, 21> attr_{};
  std::array<Rgb, 256> dac_{};
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0, dac_read_component_ = 0;
  uint8_t dac_pending_[3] = {};
  uint8_t dac_state_ = 0;
  uint8_t pel_mask_ = 0xFF;
  uint32_t status_reads_ = 0;
  uint64_t generation_ = 0;
  Memory* memory_ = nullptr;
  bool fonts_installed_ = false;
};

}  // namespace pc
