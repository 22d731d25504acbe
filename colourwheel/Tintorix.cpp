/*
 * Runs an interactive colour disc on a 360 x 480 VGA screen. start_program resets the state, sets
 * the mode and paints the screen; main_loop_pass must come after it and repeats until both mouse
 * buttons are down. Each pass reads the mouse, lets the buttons step the palette, pick a colour or
 * draw, then, if the pointer moved, updates the arrow, values, swatches and bars. ProgramState
 * holds what is on the screen, while the shared model() holds the variant, offsets and palette.
 * Disc and swatches are painted once with register numbers and change colour through the DAC.
 */
#include "colourwheel/Tintorix.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "colourwheel/ColourModel.hpp"
#include "colourwheel/UnchainedVga.hpp"
#include "pc/machine.hpp"

namespace tintorix {

const std::array<const char*, 8> kHelpLines = {
    " Tintorix.exe:  AIDE .",
    "c:\\> tintorix param[1] param[2] param[3] param[4] param[5] ",
    " param[1] : \"nuance\" ou \"0\", param suivant inutile si \"0\".",
    " param[2] : \"pas\" si \"0\" mode pas à pas de la souris en choix.",
    " param[3] : \"sort\" trie possible de 1 à 9 .",
    " param[4] : \"1\" ou \"0\" direction du trie.",
    " param[5] : \"1\"..\"9\", points d'echantillonage.",
    " touche s : disque noir ou blanc ; les deux boutons : fin .",
};

namespace {

constexpr int kScreenWidth = 360;
constexpr int kScreenHeight = 480;
// The rows from 480 on are not displayed and hold the background saved from under the pointer. 360
// x 554 pixels take 49,860 bytes in each of the four planes, within the 64 KB of a plane.
constexpr int kVirtualHeight = 554;
constexpr int kMode = 7;
constexpr int kFirstSaveArea = 480;
// Twelve rows below the first area, so kCursorSize must not exceed 12 or the two would overlap.
constexpr int kSecondSaveArea = 492;

// DAC registers of the interface.
constexpr uint8_t kBackground = 0;
// 228, white, is set by the table below and drawn by no name.
constexpr uint8_t kRed = 222, kGreen = 223, kBlue = 224, kYellow = 225, kCyan = 226, kMagenta = 227;
constexpr uint8_t kDarkRed = 230, kDarkGreen = 231, kDarkBlue = 232;
constexpr uint8_t kLightRed = 233, kLightGreen = 234, kLightBlue = 235;
// The last two are loaded again after each pointer movement, so the areas painted with them follow
// the colour without being redrawn.
constexpr uint8_t kGrey = 253, kHalfComplement = 254, kCurrent = 255;
constexpr uint8_t kTextColour = kYellow;

struct FixedColour {
  uint8_t index, red, green, blue;
};
// These registers start just above the disc's 1-221, so loading or stepping a palette leaves them
// alone.
constexpr FixedColour kInterfaceColours[] = {
    {222, 63, 0, 0},   {223, 0, 63, 0},   {224, 0, 0, 63},  {225, 63, 63, 0}, {226, 0, 63, 63},
    {227, 63, 0, 63},  {228, 63, 63, 63}, {230, 43, 0, 0},  {231, 0, 33, 0},  {232, 0, 0, 23},
    {233, 63, 20, 20}, {234, 20, 63, 20}, {235, 0, 30, 63},
};

// The six bars: left edge and colour; they grow upwards from y 430, 4 pixels a unit.
constexpr int kBarBase = 430;
// A full bar of 63 units reaches y 430 - 4 * 63 = 178, below the swatch that ends at y 160. The
// order, here and in kBarColour, must be that of values_of.
constexpr int kBarX[6] = {260, 275, 290, 317, 332, 347};
constexpr uint8_t kBarColour[6] = {kRed, kGreen, kBlue, kMagenta, kYellow, kCyan};

// The lamp buttons: the rows and the three zones, limits included.
constexpr int kLampTop = 439, kLampBottom = 455;
struct Zone {
  int left, right;
  Component component;
};
// The gaps between zones, such as x 271-275, belong to no lamp.
constexpr Zone kZones[] = {
    {260, 270, Component::red}, {276, 286, Component::green}, {290, 300, Component::blue}};

constexpr int kPictureWidth = 18, kPictureHeight = 36;
using Picture = std::array<uint8_t, kPictureWidth * kPictureHeight>;

// A lamp: a round bulb (outline 230, glass 222, a highlight 233) on a ribbed socket.
Picture lamp_picture() {
  Picture p{};
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const double dx = x - 8.5, dy = y - 12.5;
      // The centre lies between pixels. At (8, 12) the distance is about 0.7, which gives glass;
      // at (8, 6) it is about 6.5, over 6.3, which gives outline. Pixels beyond 7.5 keep the 0
      // that marks the outside of the shape.
      const double d = std::sqrt(dx * dx + dy * dy);
      uint8_t c = 0;
      if (d <= 7.5) c = d > 6.3 ? kDarkRed : kRed;
      const double hx = x - 6.0, hy = y - 9.5;
      // Later tests overwrite earlier ones, so the highlight must come after the glass.
      if (hx * hx + hy * hy <= 4.0) c = kLightRed;
      if (y >= 20 && y <= 29 && x >= 5 && x <= 12) c = (y % 2 == 0) ? kDarkRed : kRed;
      if (y >= 30 && y <= 31 && x >= 7 && x <= 10) c = kDarkRed;
      p[static_cast<size_t>(y * kPictureWidth + x)] = c;
    }
  return p;
}

// The pointer under a bar's key: a drop of colour.
Picture drop_picture() {
  Picture p{};
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const double dx = x - 8.0, dy = y - 17.0;
      const bool round = dx * dx + dy * dy <= 16.0;
      // The point starts one pixel wide at y 7 and widens by 0.42 a side per row: 3.78 at y 16,
      // where it merges into the round part of radius 4.
      const bool point = y >= 7 && y < 17 && std::abs(dx) <= (y - 7) * 0.42;
      if (round || point) p[static_cast<size_t>(y * kPictureWidth + x)] = kYellow;
    }
  return p;
}

Picture recoloured(const Picture& picture, const uint8_t (&from)[3], const uint8_t (&to)[3]) {
  Picture p = picture;
  for (uint8_t& c : p)
    for (int i = 0; i < 3; ++i)
      if (c == from[i]) {
        c = to[i];
        // Stops at the first match, so a colour just replaced is not compared with the later
        // entries and replaced again.
        break;
      }
  return p;
}

// The arrow: its point at the top left, outline along the top row and the left column.
std::array<uint8_t, kCursorSize * kCursorSize> cursor_bitmap() {
  std::array<uint8_t, kCursorSize * kCursorSize> b{};
  for (int y = 0; y < kCursorSize; ++y)
    for (int x = 0; x < kCursorSize; ++x) {
      uint8_t c = 0;
      // Keeps the upper left triangle; the rest stays 0, outside the arrow.
      if (x + y < kCursorSize) c = (x == 0 || y == 0) ? kCursorOutline : kCursorBody;
      b[static_cast<size_t>(y * kCursorSize + x)] = c;
    }
  return b;
}

const std::array<uint8_t, kCursorSize* kCursorSize> kCursor = cursor_bitmap();

Values values_of(const Colour& c) {
  return {{c.red, c.green, c.blue, c.magenta, c.yellow, c.cyan}};
}

// Draws just the difference between the heights on the screen and the new ones. From 10 to 25, y
// 390 to 330 is filled with the bar's colour; back to 10, the same stretch is filled with the
// background. This holds only while p.previous matches the screen. The first y is the larger when
// a bar grows and the smaller when it shrinks.
void draw_bars(ProgramState& p) {
  const Values now = values_of(p.current);
  for (int i = 0; i < 6; ++i) {
    const int from = kBarBase - 4 * p.previous.v[i];
    const int to = kBarBase - 4 * now.v[i];
    fill_block(kBarX[i], from, kBarX[i] + 10, to,
               now.v[i] >= p.previous.v[i] ? kBarColour[i] : kBackground);
  }
  p.previous = now;
}

void draw_cell(int index_in_disc, int column, int row) {
  fill_block(kColumnBoundary[column], row_boundary(row), kColumnBoundary[column + 1],
             row_boundary(row + 1), static_cast<uint8_t>(index_in_disc));
}

void draw_disc() {
  // A cell number is 16 * row + column: 37 is column 5, row 2. The pixels hold register numbers,
  // so a later load_palette recolours the disc without drawing it again.
  for (const PaletteEntry& e : white_palette()) draw_cell(e.index, e.cell % 16, e.cell / 16);
}

void draw_buttons() {
  const Picture lamp = lamp_picture();
  // The entries pair up by position with those of the two arrays below: light, dark, main.
  const uint8_t lamp_colours[3] = {kLightRed, kDarkRed, kRed};
  const uint8_t blue[3] = {kLightBlue, kDarkBlue, kBlue};
  const uint8_t green[3] = {kLightGreen, kDarkGreen, kGreen};
  draw_bitmap_transparent(recoloured(lamp, lamp_colours, blue).data(), 286, 434, kPictureWidth,
                          kPictureHeight);
  draw_bitmap_transparent(recoloured(lamp, lamp_colours, green).data(), 271, 434, kPictureWidth,
                          kPictureHeight);
  draw_bitmap_transparent(lamp.data(), 256, 434, kPictureWidth, kPictureHeight);
  draw_line(302, 436, 308, 430, kBlue);
  draw_line(306, 451, 314, 456, kBlue);
  draw_line(250, 445, 254, 445, kRed);
  draw_line(252, 432, 256, 436, kRed);
  draw_line(257, 460, 252, 467, kRed);
  const Picture drop = drop_picture();
  // The drop has one colour, but recoloured takes three; the first entry matches and the others
  // are not reached.
  const uint8_t drop_colour[3] = {kYellow, kYellow, kYellow};
  const uint8_t cyan[3] = {kCyan, kCyan, kCyan};
  const uint8_t magenta[3] = {kMagenta, kMagenta, kMagenta};
  // The drop's axis is its column 8, so x 344 puts it at 352, the middle of the bar that starts at
  // 347. The other two follow the same rule.
  draw_bitmap_transparent(recoloured(drop, drop_colour, cyan).data(), 344, 436, kPictureWidth,
                          kPictureHeight);
  draw_bitmap_transparent(drop.data(), 329, 436, kPictureWidth, kPictureHeight);
  draw_bitmap_transparent(recoloured(drop, drop_colour, magenta).data(), 314, 436, kPictureWidth,
                          kPictureHeight);
}

void print_label(const char* text, int x, int y) {
  print_text(text, static_cast<int>(std::string_view(text).size()), x, y, kTextColour, kBackground);
}

// Waits at least this long; the machine lets the host sleep meanwhile.
void delay_ms(int ms) {
  pc::Machine& m = pc::machine();
  // The deadline is on the machine's clock, in nanoseconds: 25 ms is 25,000,000. The loop tests it
  // again after each idle call, which may return earlier.
  const uint64_t deadline = m.now_ns() + static_cast<uint64_t>(ms) * 1'000'000;
  while (m.now_ns() < deadline) m.idle(pc::WaitKind::tick);
}

// A waiting key, or nothing.
std::optional<uint8_t> key_waiting() {
  pc::Regs r;
  // BIOS function 01h only looks, and sets the zero flag when no key waits; 00h would block in
  // that case, so it is called second, to take the key out of the buffer.
  r.set_ah(0x01);
  pc::machine().int86(0x16, r);
  if (r.zero) return std::nullopt;
  r = {};
  r.set_ah(0x00);
  pc::machine().int86(0x16, r);
  return r.al();
}

void set_text_mode() {
  pc::Regs r;
  // BIOS function 00h with mode 3, the 80 x 25 colour text screen.
  r.ax = 0x0003;
  pc::machine().int86(0x10, r);
}

void press_lamp(ProgramState& p, const Zone& zone) {
  ModelState& m = model();
  const uint16_t buttons = p.mouse.buttons;
  // With sampling on, a press computes the whole disc again; otherwise it steps one component of
  // the working palette. Both buttons together, value 3, change neither the palette nor the
  // offset.
  if (p.sampling_mode) {
    recompute_disc();
  } else if (buttons == 1) {
    step_palette(zone.component, +1);
  } else if (buttons == 2) {
    step_palette(zone.component, -1);
  }
  if (zone.component == Component::green) delay_ms(25);
  int16_t& offset = zone.component == Component::red     ? m.offsets.red
                    : zone.component == Component::green ? m.offsets.green
                                                         : m.offsets.blue;
  // The offset stays within 0-63: 63 + 1 gives 64, whose remainder is 0, and abs drops the sign of
  // a negative remainder.
  if (buttons == 1) offset = static_cast<int16_t>(std::abs((offset + 1) % 64));
  if (buttons == 2) offset = static_cast<int16_t>(std::abs((offset - 1) % 64));
  if (p.step_mode) {
    if (zone.component == Component::red) delay_ms(25);
    // Step mode waits for the release, so one press makes one step; without it, a held button acts
    // again on each pass of the main loop. The pass then goes on with the position read last and
    // no button down.
    do {
      p.mouse = read_mouse();
    } while (p.mouse.buttons != 0);
  }
}

void handle_buttons(ProgramState& p) {
  const int x = p.mouse.x, y = p.mouse.y;
  if (y >= kLampTop && y <= kLampBottom) {
    for (const Zone& zone : kZones)
      if (x >= zone.left && x <= zone.right) {
        press_lamp(p, zone);
        break;
      }
    // The whole band of lamp rows is left here, even between the zones, so a click that misses a
    // lamp neither picks a colour nor draws.
    return;
  }
  if (p.mouse.buttons == 2) {
    // With the pointer at rest, its bitmap starts at (x, y), so the pixel up and to the left is
    // not covered by it. The mouse ranges start at 1, which keeps x - 1 and y - 1 from going below
    // 0.
    p.picked = read_point(x - 1, y - 1);
    p.mouse.buttons = 0;
  } else if (p.mouse.buttons == 1) {
    // last_x and last_y still hold the previous position, because the pointer is moved after the
    // buttons are handled; dragging therefore leaves a stroke.
    draw_line(p.last_x, p.last_y, x - 1, y - 1, p.picked);
  }
}

void move_cursor(ProgramState& p) {
  const int x = p.mouse.x, y = p.mouse.y;
  const int in_use = p.first_area_in_use ? kFirstSaveArea : kSecondSaveArea;
  const int other = p.first_area_in_use ? kSecondSaveArea : kFirstSaveArea;
  // The order matters: the old background goes back first, so that the copy saved next does not
  // contain the old arrow when the two places overlap, and the new arrow is drawn last. Each copy
  // stays in its own screen column within the save area.
  copy_block(0, p.last_x, in_use, p.last_x + kCursorSize - 1, in_use + kCursorSize - 1, 0, p.last_x,
             p.last_y);
  copy_block(0, x, y, x + kCursorSize - 1, y + kCursorSize - 1, 0, x, other);
  p.first_area_in_use = !p.first_area_in_use;
  p.last_x = x;
  p.last_y = y;
  draw_bitmap_transparent(kCursor.data(), x, y, kCursorSize, kCursorSize);
}

void select_variant(Variant variant) {
  ModelState& m = model();
  m.variant = variant;
  load_palette(variant == Variant::black ? black_palette() : white_palette());
  // The palette just loaded is an unstepped one, so the offsets return to 0 with it and colour_at
  // agrees with the disc again.
  m.offsets = {};
}

void show_values(const Colour& c) {
  const int16_t values[6] = {c.red, c.green, c.blue, c.magenta, c.yellow, c.cyan};
  for (int i = 0; i < 6; ++i) {
    char text[8];
    // The trailing space wipes the second digit when a value shrinks: 9 after 10 prints as "9 ".
    const int n = std::snprintf(text, sizeof text, "%d ", values[i]);
    print_text(text, n, i < 3 ? 10 : 44, 440 + 10 * (i % 3), kTextColour, kBackground);
  }
}

void after_movement(ProgramState& p) {
  move_cursor(p);
  // Turns pixels into logical units around the centre: (126, 216) gives 126 / 0.7 - 180 = 0 and
  // 216 / 1.2 - 180 = 0.
  const Polar polar = polar_coordinates(p.mouse.x / 0.7 - 180, p.mouse.y / 1.2 - 180);
  // Keys are looked at only here, so one pressed while the pointer rests waits for the next
  // movement. An s switches white to black; on black, s gives white, as does any other key. This
  // precedes colour_at, which needs the new variant.
  if (const auto key = key_waiting()) {
    const bool to_black = *key == 's' && model().variant == Variant::white;
    select_variant(to_black ? Variant::black : Variant::white);
  }
  // Outside the disc the last colour is kept, and the displays below show it again.
  if (std::fabs(polar.radius) <= kDiscRadius)
    p.current = colour_at(polar.radius, polar.angle, model().variant);
  show_values(p.current);
  set_dac(kCurrent, p.current.red, p.current.green, p.current.blue);
  const Rgb16 half = half_complement(p.current);
  set_dac(kHalfComplement, half.red, half.green, half.blue);
  draw_bars(p);
}

void start_up(ProgramState& p) {
  load_palette(white_palette());
  draw_disc();
  // The upper limits keep the whole arrow on the visible screen.
  set_vertical_range(1, kScreenHeight - kCursorSize);
  set_horizontal_range(1, kScreenWidth - kCursorSize);
  for (const FixedColour& c : kInterfaceColours) set_dac(c.index, c.red, c.green, c.blue);
  print_text_transparent("Disque Chromatique", 18, 80, 460, kYellow);
  print_text_transparent("s : disque noir/blanc", 21, 80, 470, kYellow);
  fill_block(258, 437, 359, 480, kCurrent);
  fill_block(260, 441, 357, 476, kHalfComplement);
  p.current = {63, 63, 63, 63, 63, 63};
  // Starting from empty bars makes draw_bars paint all six at full height.
  p.previous = {};
  draw_bars(p);
  fill_block(260, 430, 270, 436, kRed);
  fill_block(275, 430, 285, 436, kGreen);
  fill_block(290, 430, 300, 436, kBlue);
  fill_block(317, 430, 327, 436, kMagenta);
  fill_block(332, 430, 342, 436, kYellow);
  fill_block(347, 430, 357, 436, kCyan);
  p.previous = {{63, 63, 63, 63, 63, 63}};
  // Must follow the panel filled from y 437 down, which would cover the lamps and drops.
  draw_buttons();
  fill_block(260, 4, 357, 160, kCurrent);
  set_dac(kGrey, 51, 51, 51);
  fill_block(290, 54, 327, 110, kGrey);
  place_pointer(90, 240);
  // Reads the position back after placing the pointer, so the first save and the first arrow use
  // what the mouse reports.
  p.mouse = read_mouse();
  set_active_page(0);
  // Saves the background before the arrow covers it. Together with the flag and last position set
  // below, this is the state that move_cursor expects on its first call.
  copy_block(0, p.mouse.x, p.mouse.y, p.mouse.x + kCursorSize - 1, p.mouse.y + kCursorSize - 1, 0,
             p.mouse.x, kFirstSaveArea);
  p.first_area_in_use = true;
  draw_bitmap_transparent(kCursor.data(), p.mouse.x, p.mouse.y, kCursorSize, kCursorSize);
  p.last_x = p.mouse.x;
  p.last_y = p.mouse.y;
  model().offsets = {};
  model().variant = Variant::white;
  print_label("r", 1, 440);
  print_label("v", 1, 450);
  print_label("b", 1, 460);
  print_label("m", 35, 440);
  print_label("j", 35, 450);
  print_label("c", 35, 460);
}

}  // namespace

bool wants_help(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return true;
  const std::string_view first = argv[1];
  return first.empty() || first == "-h";
}

int print_help() {
  for (const char* line : kHelpLines) std::printf("%s\n", line);
  std::fflush(stdout);
  return 1;
}

bool start_program(ProgramState& p, int argc, const char* const* argv) {
  const auto parameter = [&](int i) -> std::string_view {
    // A missing parameter reads as an empty text, so the comparisons below simply fail.
    return i < argc && argv[i] != nullptr ? std::string_view(argv[i]) : std::string_view();
  };
  p = ProgramState{};
  p.sampling_mode = parameter(1) == "nuance";
  p.step_mode = parameter(2) == "pas";
  ModelState& m = model();
  // The reset must come before the sampling is stored, or it would erase it.
  m = ModelState{};
  m.sampling = sampling_from_parameters(parameter(3), parameter(4), parameter(5));
  if (!set_unchained_mode(kMode, kScreenWidth, kVirtualHeight, 1)) return false;
  start_up(p);
  return true;
}

bool main_loop_pass(ProgramState& p) {
  p.mouse = read_mouse();
  // Buttons come before movement because drawing needs the old position. press_lamp may read the
  // mouse again, so the test below uses the newest position.
  if (p.mouse.buttons != 0) handle_buttons(p);
  if (p.mouse.x != p.last_x || p.mouse.y != p.last_y) after_movement(p);
  return p.mouse.buttons != 3;
}

int run_tintorix(int argc, const char* const* argv) {
  if (wants_help(argc, argv)) return print_help();
  ProgramState p;
  if (!start_program(p, argc, argv)) {
    // Back to text mode first, so that the output appears on a text screen; a mode that cannot be
    // set also ends with exit code 0.
    set_text_mode();
    std::printf("\n");
    return 0;
  }
  while (main_loop_pass(p)) {
  }
  set_text_mode();
  std::printf("%d\n", kMode);
  return 0;
}

}  // namespace tintorix
