/*
 * Sets a 256-colour VGA mode with chain-4 off, then draws by selecting planes through port writes
 * and storing bytes in video memory. A successful set_unchained_mode fills one shared ScreenState,
 * from which the drawing routines take line length, page start and font addresses, so it must come
 * before any drawing. Single pixels, text and bitmaps go through put_pixel; blocks and page copies
 * handle groups of four pixels that share an address. Coordinates are not clipped: offsets are cut
 * to 16 bits and wrap within 64 KB.
 */
#include "colourwheel/UnchainedVga.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "pc/machine.hpp"

namespace tintorix {
namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kMiscOutput = 0x3C2;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGraphics = 0x3CE;
constexpr uint16_t kCrtc = 0x3D4;
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kReadMap = 0x04;
constexpr uint8_t kBitMask = 0x08;

struct RegisterPair {
  uint8_t index, value;
};

struct ModeTable {
  bool known;
  int min_width, max_width, min_height, max_height, max_pages;
  uint8_t misc;
  std::array<RegisterPair, 16> crtc;
  int crtc_count;
};

// Only the 360 x 480 mode is described; the other numbers below 8 have no register lists.
constexpr ModeTable kMode7 = {true,
                              360,
                              544,
                              480,
                              728,
                              1,
                              0xE7,
                              {{{0x00, 0x6B},
                                {0x01, 0x59},
                                {0x02, 0x5A},
                                {0x03, 0x8E},
                                {0x04, 0x5E},
                                {0x05, 0x8A},
                                {0x06, 0x0D},
                                {0x07, 0x3E},
                                {0x10, 0xEA},
                                {0x11, 0x8C},
                                {0x12, 0xDF},
                                {0x15, 0xE7},
                                {0x16, 0x06},
                                {0x09, 0x40},
                                {0x14, 0x00},
                                {0x17, 0xE3}}},
                              16};

ScreenState state;

// Does the work of a 16-bit port write: the low byte goes to the index port, the high byte to the
// data port after it. 0x0604 on the sequencer writes 06h to register 04h.
void out_word(uint16_t port, uint16_t value) {
  pc::Machine& m = pc::machine();
  m.out8(port, static_cast<uint8_t>(value & 0xFF));
  m.out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void set_map_mask(uint8_t planes) {
  out_word(kSequencer, static_cast<uint16_t>(planes << 8 | kMapMask));
}

// With 90 bytes per line and a page start of 0, pixel (5, 2) lies at 2 x 90 + 1 = 181.
uint16_t pixel_offset(int x, int y) {
  return static_cast<uint16_t>(state.active_start + y * state.bytes_per_line + (x >> 2));
}

void put_pixel(int x, int y, uint8_t colour) {
  set_map_mask(static_cast<uint8_t>(1u << (x & 3)));
  pc::machine().vga.write_memory(pixel_offset(x, y), colour);
}

// Planes from x to the end of its group of four: x = 5 gives 0x1E & 0x0F = 0x0E, planes 1 to 3.
// The right mask runs from the group's start up to x.
uint8_t left_edge_mask(int x) { return static_cast<uint8_t>((0x0F << (x & 3)) & 0x0F); }
uint8_t right_edge_mask(int x) { return static_cast<uint8_t>(0x0F >> (3 - (x & 3))); }

pc::FarPtr font_pointer(uint8_t table) {
  pc::Regs r;
  r.ax = 0x1130;
  r.set_bh(table);
  pc::machine().int86(0x10, r);
  return {r.es, r.bp};
}

void draw_character(uint8_t ch, int x, int y, uint8_t foreground, uint8_t background,
                    bool transparent) {
  const pc::FarPtr table = ch < 128 ? state.font_low : state.font_high;
  // Each character takes 8 bytes, counted from the start of its half: character 200 uses font_high
  // at 72 x 8 = 576.
  const uint32_t base = pc::Memory::linear(table) + static_cast<uint32_t>(ch & 0x7F) * 8;
  const pc::Memory& memory = pc::machine().memory;
  for (int row = 0; row < 8; ++row) {
    const uint8_t bits = memory.read8(base + static_cast<uint32_t>(row));
    for (int col = 0; col < 8; ++col) {
      const bool set = (bits & (0x80 >> col)) != 0;
      if (set)
        put_pixel(x + col, y + row, foreground);
      else if (!transparent)
        put_pixel(x + col, y + row, background);
    }
  }
}

void draw_text(const char* text, int length, int x, int y, uint8_t foreground, uint8_t background,
               bool transparent) {
  for (int i = 0; i < length && text[i] != 0; ++i)
    draw_character(static_cast<uint8_t>(text[i]), x + 8 * i, y, foreground, background,
                   transparent);
}

pc::Regs mouse_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  pc::machine().int86(0x33, r);
  return r;
}

}  // namespace

const ScreenState& screen_state() { return state; }

bool set_unchained_mode(int mode, int virtual_width, int virtual_height, int pages) {
  if (mode < 0 || mode >= 8 || mode != 7) return false;
  const ModeTable& table = kMode7;
  // A multiple of 8 keeps width / 8 exact for the CRTC: 367 becomes 360, while 359 becomes 352 and
  // is refused.
  const int width = virtual_width / 8 * 8;
  if (pages <= 0 || pages > table.max_pages || width < table.min_width || width > table.max_width ||
      virtual_height < table.min_height || virtual_height > table.max_height)
    return false;
  const long page_size = static_cast<long>(width / 4) * virtual_height;
  // The separate limits are not enough: 360 x 728 needs 65520 bytes and fits, 544 x 728 needs
  // 99008 and is refused.
  if (page_size * pages > 0x10000) return false;

  pc::Machine& m = pc::machine();
  pc::Regs r;
  r.ax = 0x0013;
  m.int86(0x10, r);
  r = {};
  r.set_ah(0x0F);
  m.int86(0x10, r);
  if (r.al() != 0x13) return false;  // the display cannot show graphics: nothing changed

  out_word(kSequencer, 0x0604);  // memory mode: chain-4 off
  out_word(kSequencer, 0x0100);  // synchronous reset
  m.out8(kMiscOutput, table.misc);
  out_word(kSequencer, 0x0300);  // restart
  // Bit 7 of CRTC register 11h write-protects registers 00h to 07h, so it is cleared before the
  // table is sent.
  m.out8(kCrtc, 0x11);
  const uint8_t protect = m.in8(kCrtc + 1);
  m.out8(kCrtc + 1, protect & 0x7F);
  // The table's order matters: 00h to 07h come before 11h, whose value 0x8C turns the protection
  // on again.
  for (int i = 0; i < table.crtc_count; ++i)
    out_word(kCrtc, static_cast<uint16_t>(table.crtc[i].value << 8 | table.crtc[i].index));
  // Register 13h holds the line length in words: 360 pixels give 45, that is 90 bytes.
  out_word(kCrtc, static_cast<uint16_t>((width / 8) << 8 | 0x13));

  state = {};
  state.bytes_per_line = static_cast<uint16_t>(width / 4);
  state.virtual_height = static_cast<uint16_t>(virtual_height);
  state.pages = static_cast<uint16_t>(pages);
  state.page_size = static_cast<uint32_t>(page_size);
  for (int p = 0; p < pages; ++p) state.page_start[p] = static_cast<uint16_t>(p * page_size);
  set_map_mask(0x0F);
  // With four planes enabled, one pass clears 256 KB. The counter has 32 bits because a 16-bit one
  // could not reach 0x10000.
  for (uint32_t offset = 0; offset < 0x10000; ++offset)
    m.vga.write_memory(static_cast<uint16_t>(offset), 0);
  state.font_low = font_pointer(3);
  state.font_high = font_pointer(4);
  return true;
}

// Redirects later drawing and read_point. No CRTC start address is written, so the displayed part
// of memory stays the same.
void set_active_page(int page) {
  if (page < 0 || page >= state.pages) return;
  state.active_page = static_cast<uint16_t>(page);
  state.active_start = state.page_start[page];
}

// Fills by groups of four pixels: x from 5 to 14 takes mask 0x0E for 5-7, 0x0F for 8-11 and 0x07
// for 12-14. The map mask is set once for each of these parts, not once a pixel.
void fill_block(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  pc::Vga& vga = pc::machine().vga;
  const int first_group = x1 >> 2, last_group = x2 >> 2;
  const auto fill_column = [&](int group, uint8_t mask) {
    set_map_mask(mask);
    for (int y = y1; y <= y2; ++y)
      vga.write_memory(static_cast<uint16_t>(state.active_start + y * state.bytes_per_line + group),
                       colour);
  };
  // Both edges fall in the same byte, so the masks are combined: 5 to 6 gives 0x0E & 0x07 = 0x06.
  // Separate passes would also colour pixels 4 and 7.
  if (first_group == last_group) {
    fill_column(first_group, left_edge_mask(x1) & right_edge_mask(x2));
    return;
  }
  fill_column(first_group, left_edge_mask(x1));
  set_map_mask(0x0F);
  for (int y = y1; y <= y2; ++y) {
    const int row = state.active_start + y * state.bytes_per_line;
    for (int g = first_group + 1; g < last_group; ++g)
      vga.write_memory(static_cast<uint16_t>(row + g), colour);
  }
  fill_column(last_group, right_edge_mask(x2));
}

void draw_line(int x1, int y1, int x2, int y2, uint8_t colour) {
  // Single points leave here too, so major is at least 1 in the division below.
  if (x1 == x2 || y1 == y2) {
    fill_block(x1, y1, x2, y2, colour);
    return;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = y2 - y1;
  const int x_step = dx < 0 ? -1 : 1;
  const int major = std::max(std::abs(dx), dy), minor = std::min(std::abs(dx), dy);
  const bool x_major = std::abs(dx) >= dy;
  // A 16-bit fraction of the shorter axis, starting at one half; its carry moves a pixel.
  const uint16_t increment = static_cast<uint16_t>(static_cast<long>(minor) * 65535 / major);
  // From (0, 0) to (4, 2) the increment is 2 x 65535 / 4 = 32767; the sums carry after the second
  // and fourth pixels, giving rows 0, 0, 1, 1, 2. Scaling by 65535 keeps a diagonal's increment
  // within 16 bits.
  uint16_t accumulator = 32768;
  int x = x1, y = y1;
  for (int i = 0; i <= major; ++i) {
    put_pixel(x, y, colour);
    const uint32_t sum = static_cast<uint32_t>(accumulator) + increment;
    accumulator = static_cast<uint16_t>(sum);
    const bool carry = sum > 0xFFFF;
    if (x_major) {
      x += x_step;
      if (carry) ++y;
    } else {
      ++y;
      if (carry) x += x_step;
    }
  }
}

uint8_t read_point(int x, int y) {
  pc::Machine& m = pc::machine();
  // The read map takes a plane number from 0 to 3, not a bit mask like the map mask.
  out_word(kGraphics, static_cast<uint16_t>((x & 3) << 8 | kReadMap));
  return m.vga.read_memory(pixel_offset(x, y));
}

void set_dac(uint8_t index, int red, int green, int blue) {
  pc::Machine& m = pc::machine();
  // After the index the DAC takes red, green and blue in this order, so the writes cannot be
  // rearranged.
  m.out8(kDacWriteIndex, index);
  m.out8(kDacData, static_cast<uint8_t>(red));
  m.out8(kDacData, static_cast<uint8_t>(green));
  m.out8(kDacData, static_cast<uint8_t>(blue));
}

void print_text(const char* text, int length, int x, int y, uint8_t foreground,
                uint8_t background) {
  draw_text(text, length, x, y, foreground, background, false);
}

void print_text_transparent(const char* text, int length, int x, int y, uint8_t colour) {
  draw_text(text, length, x, y, colour, 0, true);
}

void draw_bitmap_transparent(const uint8_t* bitmap, int x, int y, int width, int height) {
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const uint8_t colour = bitmap[row * width + col];
      if (colour != 0) put_pixel(x + col, y + row, colour);
    }
}

bool copy_block(int source_page, int x1, int y1, int x2, int y2, int destination_page, int x,
                int y) {
  if (source_page < 0 || source_page >= state.pages || destination_page < 0 ||
      destination_page >= state.pages)
    return false;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Each latch belongs to one plane, so a copy through them cannot move a pixel to another plane:
  // x1 = 5 may go to x = 9 but not to 10.
  if ((x1 & 3) != (x & 3)) return false;
  pc::Machine& m = pc::machine();
  pc::Vga& vga = m.vga;
  const int source = state.page_start[source_page];
  const int destination = state.page_start[destination_page];
  const int first_group = x1 >> 2, last_group = x2 >> 2, to_group = x >> 2;
  out_word(kGraphics, static_cast<uint16_t>(0x00 << 8 | kBitMask));  // every plane from the latches
  const auto copy_column = [&](int group, uint8_t mask) {
    set_map_mask(mask);
    for (int row = 0; row <= y2 - y1; ++row) {
      // The read is made for its side effect, loading the four latches. With the bit mask at 0 the
      // value written next is ignored and the latches are stored.
      vga.read_memory(static_cast<uint16_t>(source + (y1 + row) * state.bytes_per_line + group));
      vga.write_memory(static_cast<uint16_t>(destination + (y + row) * state.bytes_per_line +
                                             to_group + group - first_group),
                       0);
    }
  };
  if (first_group == last_group) {
    copy_column(first_group, left_edge_mask(x1) & right_edge_mask(x2));
  } else {
    copy_column(first_group, left_edge_mask(x1));
    for (int g = first_group + 1; g < last_group; ++g) copy_column(g, 0x0F);
    copy_column(last_group, right_edge_mask(x2));
  }
  // Lets processor data through again; otherwise later put_pixel and fill_block calls would store
  // latch contents instead of their colour.
  out_word(kGraphics, static_cast<uint16_t>(0xFF << 8 | kBitMask));
  return true;
}

MouseReading read_mouse() {
  const pc::Regs r = mouse_call(0x03);
  // The signed casts keep negative positions negative: 0xFFFF becomes -1.
  return {static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), r.bx};
}

void place_pointer(int x, int y) {
  mouse_call(0x04, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void set_horizontal_range(int min, int max) {
  mouse_call(0x07, static_cast<uint16_t>(min), static_cast<uint16_t>(max));
}

void set_vertical_range(int min, int max) {
  mouse_call(0x08, static_cast<uint16_t>(min), static_cast<uint16_t>(max));
}

}  // namespace tintorix
