// The colour wheel's graphics layer: an unchained 256-colour VGA mode programmed through the
// registers, drawing into the four planes at A000h, the DAC, text with the BIOS's 8 x 8
// patterns, and the mouse driver's services.
//
// Memory layout: pixel (x, y) of a page is in plane x mod 4, at byte
// page start + y x bytes per line + x div 4. The sequencer's map mask (3C4h index 02h) selects
// the planes written, the graphics controller's read map (3CEh index 04h) the plane read.
#pragma once

#include <cstdint>

#include "pc/memory.hpp"

namespace tintorix {

constexpr int kMaxPages = 4;

// What the layer keeps after a successful mode set.
struct ScreenState {
  uint16_t bytes_per_line = 0;
  uint16_t virtual_height = 0;
  uint16_t pages = 0;
  uint32_t page_size = 0;  // bytes
  uint16_t page_start[kMaxPages] = {};
  uint16_t active_page = 0;
  uint16_t active_start = 0;
  pc::FarPtr font_low;   // 8 x 8 patterns of characters 0-127
  pc::FarPtr font_high;  // and of 128-255
};

const ScreenState& screen_state();

// Mode 7 is 360 x 480 with one page: virtual width 360-544 (rounded down to a multiple of 8),
// virtual height 480-728, the pages within 64 KB. False, with nothing changed, otherwise or
// when the display cannot show the mode.
bool set_unchained_mode(int mode, int virtual_width, int virtual_height, int pages);
void set_active_page(int page);

// Corners included, given in either order.
void fill_block(int x1, int y1, int x2, int y2, uint8_t colour);
void draw_line(int x1, int y1, int x2, int y2, uint8_t colour);
uint8_t read_point(int x, int y);
// Only the low 6 bits of each component count.
void set_dac(uint8_t index, int red, int green, int blue);

// Up to length characters, stopping at a zero, 8 pixels apart.
void print_text(const char* text, int length, int x, int y, uint8_t foreground, uint8_t background);
void print_text_transparent(const char* text, int length, int x, int y, uint8_t colour);
// A bitmap stored row by row, one byte a pixel; 0 is transparent.
void draw_bitmap_transparent(const uint8_t* bitmap, int x, int y, int width, int height);
// Copies through the latches; false (nothing copied) when a page is not below the page count
// or when the left edge and the destination x differ in their two low bits.
bool copy_block(int source_page, int x1, int y1, int x2, int y2, int destination_page, int x,
                int y);

// The mouse driver's services, positions in pixels.
struct MouseReading {
  int x = 0, y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
};
MouseReading read_mouse();
void place_pointer(int x, int y);
void set_horizontal_range(int min, int max);
void set_vertical_range(int min, int max);

}  // namespace tintorix
