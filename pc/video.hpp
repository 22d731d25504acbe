// Text side of the video adapter and its BIOS (interrupt 10h).
//
// Display memory: 32 KB of text memory, seen at B800h in colour modes and at B000h in mode 7;
//   cells of (CP437 character, attribute), 80 or 40 columns a row, page 0 only.
// CRT status (3DAh colour, 3BAh mono): bit 0 display enable / retrace, bit 3 vertical retrace.
//   The retrace flips with every read of the status port, so that a copy synchronised with it
//   keeps its DOS shape and still runs at memory speed.
// BIOS functions: 00h set mode, 01h cursor shape, 02h/03h cursor position, 06h/07h scroll up/down,
//   08h read cell, 09h write cell with repeat count, 0Ah write character, 0Eh teletype,
//   0Fh get mode. Graphics modes and the font services are passed on to the VGA.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "pc/regs.hpp"

namespace pc {

class Vga;

class Video {
 public:
  static constexpr int kRows = 25;
  static constexpr uint16_t kColourSegment = 0xB800;
  static constexpr uint16_t kMonoSegment = 0xB000;
  static constexpr uint16_t kColourStatusPort = 0x3DA;
  static constexpr uint16_t kMonoStatusPort = 0x3BA;

  Video();

  void bios(Regs& regs, Vga& vga);  // interrupt 10h

  // The BIOS mode; text modes are 0-3 and 7.
  uint8_t mode() const { return mode_; }
  static bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }
  bool text_mode() const { return is_text_mode(mode_); }
  int columns() const { return (mode_ <= 1) ? 40 : 80; }
  uint16_t text_segment() const { return mode_ == 7 ? kMonoSegment : kColourSegment; }
  uint16_t status_port() const { return mode_ == 7 ? kMonoStatusPort : kColourStatusPort; }
  void set_mode(uint8_t mode, Vga* vga);

  // Display memory seen at segment:0, or nothing when no text memory answers there.
  uint8_t* memory_at(uint16_t segment);
  uint8_t* text_memory() { return memory_.data(); }
  const uint8_t* text_memory() const { return memory_.data(); }
  uint8_t char_at(int row, int col) const { return memory_[cell_offset(row, col)]; }
  uint8_t attr_at(int row, int col) const { return memory_[cell_offset(row, col) + 1]; }

  // Cursor of page 0, 0-based; shape as scan lines (bit 5 of start hides it).
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  uint8_t cursor_start() const { return cursor_start_; }
  uint8_t cursor_end() const { return cursor_end_; }
  bool cursor_visible() const {
    return (cursor_start_ & 0x20) == 0 && cursor_start_ <= cursor_end_ && cursor_row_ < kRows &&
           cursor_col_ < columns();
  }

  uint8_t read_status();

  // Counts changes to what is shown, so hosts know when to present again.
  uint64_t generation() const { return generation_; }
  // A change anywhere (a mode set, or display memory handed out for direct writes).
  void touch() {
    ++generation_;
    written_.set();
  }
  // A change of these cells (cell index = row * columns + column).
  void touch_cells(size_t first, size_t count) {
    ++generation_;
    for (size_t i = first; i < first + count && i < written_.size(); ++i) written_.set(i);
  }
  // The cells written since the last call: a host that cannot read back what is on its display
  // (after a child program drew on it) redraws only what the program draws again.
  std::bitset<2000> take_written() {
    const auto w = written_;
    written_.reset();
    return w;
  }

 private:
  size_t cell_offset(int row, int col) const {
    return static_cast<size_t>((row * columns() + col) * 2);
  }
  void scroll(bool up, int lines, int top, int left, int bottom, int right, uint8_t fill);
  void write_cells(uint8_t ch, const uint8_t* attr, int count);
  void teletype(uint8_t ch);

  std::array<uint8_t, 0x8000> memory_{};
  uint8_t mode_ = 3;
  int cursor_row_ = 0, cursor_col_ = 0;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint32_t status_reads_ = 0;
  uint64_t generation_ = 0;
  std::bitset<2000> written_;
};

}  // namespace pc
