// The chromatic disc: its geometry (a 16 x 16 grid of cells, 221 inside the disc), the colour
// model (hue by angle in seven sectors, saturation by radius, white- or black-centred), the
// sampling of a cell's colour, and the palette operations on DAC registers 1-221.
// Colour components are DAC values 0-63.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tintorix {

constexpr double kDiscRadius = 180.0;  // R, half the screen width, in logical units
constexpr int kGridSize = 16;
constexpr int kCellCount = kGridSize * kGridSize;
constexpr int kInsideCells = 221;
constexpr double kCellSide = 22.5;

// Screen boundaries of the grid's columns (15.75 c rounded, halves down) and rows (27 r).
constexpr std::array<int, kGridSize + 1> kColumnBoundary = {
    0, 16, 31, 47, 63, 79, 94, 110, 126, 142, 157, 173, 189, 205, 220, 236, 252};
constexpr int row_boundary(int r) { return 27 * r; }

struct Polar {
  double radius = 0;
  double angle = 0;  // degrees, 0 right, 90 down, 180 left, 270 up
};
Polar polar_coordinates(double x, double y);

enum class Variant : uint8_t { white = 0, black = 1 };

struct Colour {
  int16_t red = 0, green = 0, blue = 0;
  int16_t magenta = 0, yellow = 0, cyan = 0;  // the complement
};

// Added to the model's colours; each 0-63.
struct Offsets {
  int16_t red = 0, green = 0, blue = 0;
  bool any() const { return red != 0 || green != 0 || blue != 0; }
};

// The model's colour at a polar position, with the current offsets.
Colour colour_at(double radius, double angle, Variant variant);

// The program's second swatch: (63 - c) div 2 of each component.
struct Rgb16 {
  int16_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb16&) const = default;
};
Rgb16 half_complement(const Colour& colour);

// A cell's logical corners.
struct CellCorners {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
CellCorners cell_corners(int column, int row);
// At least one corner within R, the third corner with its Y scaled by 1.2.
bool cell_inside(const CellCorners& corners);

// How cells are sampled: the first four of nine points, or, sorted, the first `count`.
struct Sampling {
  bool sort = false;
  int direction = 1;  // 1 keeps the points' fixed order; anything else sorts by radius
  int count = 5;      // points used when sorting, 1-9
};
// From the third to fifth command-line parameters ("sort", direction, count).
Sampling sampling_from_parameters(std::string_view third, std::string_view fourth,
                                  std::string_view fifth);

Rgb16 cell_colour(const CellCorners& corners, Variant variant);

// One record of a palette: DAC register (1-221), cell number (16 r + c) and colour. Components
// are signed: a palette step below 0 stores -1, which the DAC shows as 63.
struct PaletteEntry {
  int16_t index = 0, cell = 0, red = 0, green = 0, blue = 0;
};
using Palette = std::array<PaletteEntry, kInsideCells>;

const Palette& white_palette();
const Palette& black_palette();

// One record of the sampling buffer, in cell-number order.
struct SampleRecord {
  std::array<double, 8> corners{};  // (x1, y1), (x2, y1), (x2, y2), (x1, y2)
  int16_t red = 0, green = 0, blue = 0;
  int16_t level = 63;
  uint8_t inside = 0;
};

// The model's state: what the program changes and the operations read.
struct ModelState {
  Offsets offsets;
  Variant variant = Variant::white;
  Sampling sampling;
  Palette working{};
  std::array<SampleRecord, kCellCount> samples{};
};
ModelState& model();

enum class Component : uint8_t { red, green, blue };

// Samples every cell and loads DAC registers 1-221 with the inside cells' colours.
void recompute_disc();
// Steps one component of every working palette entry by direction (+1 or -1), remainder 63,
// and reloads DAC registers 1-221.
void step_palette(Component component, int direction);
// Makes the working palette a copy of this one and loads it into DAC registers 1-221.
void load_palette(const Palette& palette);

}  // namespace tintorix
