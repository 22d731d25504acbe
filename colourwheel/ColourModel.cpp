/*
 * Turns positions on a disc into colours and colours into DAC palettes. A cell's corners are
 * tested against the radius, its sample points become polar coordinates, and the angle chooses a
 * sector whose ramp gives three components. The average over the points becomes the cell's palette
 * entry, and inside cells are numbered row by row. Offsets and sampling settings live in the
 * single state that model() returns, and the sampling functions read them there rather than take
 * them as arguments.
 */
#include "colourwheel/ColourModel.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "colourwheel/UnchainedVga.hpp"

namespace tintorix {
namespace {

using Real = long double;  // intermediate results, wider than the stored values
constexpr Real kPi = 3.14159265358979323846264338327950288L;
constexpr Real R = kDiscRadius;

// Nearest integer, halves to even.
int16_t rnd(Real x) { return static_cast<int16_t>(std::nearbyintl(x)); }

enum class Ramp { falling, rising };
enum Slot { kRed, kGreen, kBlue };

struct Sector {
  Real low;
  bool low_included;
  Real high;
  bool high_included;
  Ramp ramp;
  Real base;
  Slot first, second, third;
};

// Six ramps of 60 degrees make the circle. The one centred on red is split at 0, so its two rows
// use bases 330 and -30 and the distance runs on: angle 350 gives 20, angle 10 gives 40. The
// included flags give each shared boundary to one row.
constexpr Sector kSectors[] = {
    {0, true, 30, false, Ramp::falling, -30, kRed, kGreen, kBlue},
    {30, true, 90, true, Ramp::rising, 30, kRed, kGreen, kBlue},
    {90, false, 150, false, Ramp::falling, 90, kBlue, kRed, kGreen},
    {150, true, 210, true, Ramp::rising, 150, kBlue, kRed, kGreen},
    {210, false, 270, true, Ramp::falling, 210, kGreen, kBlue, kRed},
    {270, false, 330, true, Ramp::rising, 270, kGreen, kBlue, kRed},
    {330, false, 360, true, Ramp::falling, 330, kRed, kGreen, kBlue},
};

const Sector* sector_of(Real a) {
  for (const Sector& s : kSectors) {
    const bool above = s.low_included ? a >= s.low : a > s.low;
    const bool below = s.high_included ? a <= s.high : a < s.high;
    if (above && below) return &s;
  }
  return nullptr;
}

struct Triple {
  int16_t first = 0, second = 0, third = 0;
};

// d is the angle from the ramp's start and s the radius rescaled so that the rim is 63. In the
// white variant the radius pulls components down from 63: falling, d = 20 and r = 60 give v = 21
// and s = 21, so second is 63 - 7 = 56 and third 63 - 21 = 42.
Triple ramp_colour(Ramp ramp, Variant variant, Real d, Real r) {
  const Real s = r / (R / 63);
  Triple t;
  if (variant == Variant::white) {
    t.first = 63;
    if (ramp == Ramp::falling) {
      const int16_t v = rnd(d / (20.0L / 21.0L));
      t.second = static_cast<int16_t>(63 - rnd((v / 63.0L) * s));
      t.third = rnd(63 - s);
    } else {
      t.second = rnd(63 - s);
      const int16_t u = std::min<int16_t>(rnd(d / 1.05L), 63);
      t.third = static_cast<int16_t>(63 - rnd(((63 - u) / 63.0L) * s));
    }
    return t;
  }
  t.first = r < R ? rnd(s) : 63;
  const int16_t beyond = r > R ? std::min<int16_t>(rnd((r - R) / (R / 63)), 63) : 0;
  if (ramp == Ramp::falling) {
    const int16_t u = std::min<int16_t>(static_cast<int16_t>(63 - rnd(d / 1.05L)), 63);
    t.second = u != 0 ? std::max<int16_t>(rnd(u - (R - r) / (R / u)), 0) : 0;
    t.third = beyond;
  } else {
    t.second = beyond;
    // u is the value at the rim and shrinks in proportion to the radius: d = 42 gives u = 40, and
    // r = 90 then gives 40 - 90 / 4.5 = 20. A zero u is kept apart because R / u would divide by
    // zero.
    const int16_t u = std::clamp<int16_t>(rnd(d / 1.05L), 0, 63);
    t.third = u != 0 ? rnd(u - (R - r) / (R / u)) : 0;
  }
  return t;
}

// The whole text must be a number that fits an int: "5x", "+5" and an empty text give the
// fallback.
int parse_integer(std::string_view text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

struct SamplePoint {
  Real x = 0, y = 0;
  Polar polar;
};

// The quicksort by ascending radius, over positions lo..hi (1-based).
void sort_by_radius(std::array<SamplePoint, 10>& p, int lo, int hi) {
  const double pivot = p[(lo + hi) / 2].polar.radius;
  int i = lo, j = hi;
  do {
    while (p[i].polar.radius < pivot) ++i;
    while (pivot < p[j].polar.radius) --j;
    // Both indexes step past the pair even when they meet, so the parts shrink and the recursion
    // ends. Points of equal radius may change places.
    if (i <= j) {
      std::swap(p[i], p[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sort_by_radius(p, lo, j);
  if (i < hi) sort_by_radius(p, i, hi);
}

Palette build_palette(Variant variant) {
  // The built-in discs: every inside cell sampled with the default four points, no offsets.
  ModelState& m = model();
  // cell_colour reads the sampling and colour_at the offsets from the shared state, so both are
  // set to defaults here and restored at the end. Otherwise the user's settings would enter the
  // cached palettes.
  const Offsets saved = m.offsets;
  const Sampling saved_sampling = m.sampling;
  m.offsets = {};
  m.sampling = {};
  Palette p{};
  int k = 0;
  for (int r = 0; r < kGridSize; ++r)
    for (int c = 0; c < kGridSize; ++c) {
      const CellCorners corners = cell_corners(c, r);
      if (!cell_inside(corners)) continue;
      const Rgb16 colour = cell_colour(corners, variant);
      // k + 1 is the DAC register. k is not checked against the size of p, so cell_inside must
      // accept no more than kInsideCells cells.
      p[k] = {static_cast<int16_t>(k + 1), static_cast<int16_t>(16 * r + c), colour.red,
              colour.green, colour.blue};
      ++k;
    }
  m.offsets = saved;
  m.sampling = saved_sampling;
  return p;
}

// Rows of the built-in discs whose values are fixed rather than sampled.
struct FixedRow {
  int16_t index;
  Rgb16 white, black;
};
constexpr FixedRow kFixedRows[] = {
    {1, {0, 47, 13}, {0, 47, 12}},   {7, {0, 0, 0}, {0, 0, 0}},      {101, {58, 63, 60}, {0, 6, 3}},
    {102, {62, 63, 56}, {6, 7, 0}},  {117, {60, 58, 62}, {2, 0, 5}}, {118, {63, 57, 58}, {7, 1, 1}},
    {221, {16, 0, 10}, {16, 0, 10}},
};

Palette built_in_palette(Variant variant) {
  Palette p = build_palette(variant);
  for (const FixedRow& row : kFixedRows) {
    PaletteEntry& e = p[static_cast<size_t>(row.index - 1)];
    const Rgb16& c = variant == Variant::white ? row.white : row.black;
    e.red = c.red;
    e.green = c.green;
    e.blue = c.blue;
  }
  return p;
}

void write_palette_to_dac(const Palette& palette) {
  for (const PaletteEntry& e : palette)
    set_dac(static_cast<uint8_t>(e.index), e.red, e.green, e.blue);
}

}  // namespace

Polar polar_coordinates(double x, double y) {
  const Real X = x, Y = y;
  const Real r = std::sqrt(X * X + Y * Y);
  const Real t = r == 0 ? 0 : std::fabs(Y) / r;
  // A sine of 1 or more is handled apart, as the square root would be zero or taken of a negative
  // number.
  const Real theta = t >= 1 ? kPi / 2 : std::atan(t / std::sqrt(1 - t * t));
  Real angle = theta * 180 / kPi;
  // theta lies between 0 and 90 degrees because |Y| was used, so the signs choose the quadrant:
  // (-1, -1) has theta 45 and gives 225.
  if (X < 0 && Y > 0)
    angle = (kPi - theta) * 180 / kPi;
  else if (X < 0 && Y < 0)
    angle = (kPi + theta) * 180 / kPi;
  else if (X > 0 && Y < 0)
    angle = (2 * kPi - theta) * 180 / kPi;
  else if (X < 0 && Y == 0)
    angle = 180;
  else if (X == 0 && Y < 0)
    angle = 270;
  return {static_cast<double>(r), static_cast<double>(angle)};
}

Colour colour_at(double radius, double angle, Variant variant) {
  Colour c;
  const Sector* sector = sector_of(angle);
  if (sector == nullptr) sector = &kSectors[0];  // angles are 0-360; keep the first sector
  const Triple t = ramp_colour(sector->ramp, variant, angle - sector->base, radius);
  int16_t rgb[3] = {};
  rgb[sector->first] = t.first;
  rgb[sector->second] = t.second;
  rgb[sector->third] = t.third;
  const Offsets& o = model().offsets;
  // One offset that is set puts the three components through the remainder: with a red offset of
  // 1, (63, 63, 0) becomes (1, 0, 0).
  if (o.any()) {
    rgb[kRed] = static_cast<int16_t>((rgb[kRed] + o.red) % 63);
    rgb[kGreen] = static_cast<int16_t>((rgb[kGreen] + o.green) % 63);
    rgb[kBlue] = static_cast<int16_t>((rgb[kBlue] + o.blue) % 63);
  }
  c.red = rgb[kRed];
  c.green = rgb[kGreen];
  c.blue = rgb[kBlue];
  c.magenta = static_cast<int16_t>(63 - c.green);
  c.yellow = static_cast<int16_t>(63 - c.blue);
  c.cyan = static_cast<int16_t>(63 - c.red);
  return c;
}

Rgb16 half_complement(const Colour& colour) {
  const auto half = [](int16_t c) { return static_cast<int16_t>(std::clamp((63 - c) / 2, 0, 63)); };
  return {half(colour.red), half(colour.green), half(colour.blue)};
}

CellCorners cell_corners(int column, int row) {
  CellCorners c;
  c.x1 = -kDiscRadius + kCellSide * column;
  c.y1 = -kDiscRadius + kCellSide * row;
  c.x2 = c.x1 + kCellSide;
  c.y2 = c.y1 + kCellSide;
  return c;
}

bool cell_inside(const CellCorners& c) {
  // The scaled corner decides the cell count: it drops three cells that unscaled corners would
  // accept, giving 221 instead of 224. In column 4, row 0, the corner (-67.5, -157.5) is 171.4
  // from the centre, but (-67.5, -189) is 200.7.
  const double corners[4][2] = {{c.x1, c.y1}, {c.x2, c.y1}, {c.x2, 1.2 * c.y2}, {c.x1, c.y2}};
  for (const auto& corner : corners)
    if (polar_coordinates(corner[0], corner[1]).radius <= kDiscRadius) return true;
  return false;
}

Sampling sampling_from_parameters(std::string_view third, std::string_view fourth,
                                  std::string_view fifth) {
  Sampling s;
  s.sort = third == "sort";
  s.direction = fourth.empty() ? 1 : parse_integer(fourth, 1);
  // The clamp keeps cell_colour's loop inside positions 1 to 9 and its divisor above zero.
  s.count = std::clamp(fifth.empty() ? 5 : parse_integer(fifth, 5), 1, 9);
  return s;
}

Rgb16 cell_colour(const CellCorners& c, Variant variant) {
  const Real d = static_cast<Real>(c.x2) - c.x1;
  const Real x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
  std::array<SamplePoint, 10> p{};  // positions 1 to 9
  const Real points[9][2] = {{x1 + d / 2, y1 + d / 2},
                             {x1 + d / 4, y1 + d / 4},
                             {x2 - d / 4, y1 + d / 4},
                             {x2 - d / 4, y2 - d / 4},
                             {x1 + d / 4, y2 - d / 4},
                             {x1, y1},
                             {x2, y1},
                             {x2, y2},
                             {x1, y2}};
  for (int i = 0; i < 9; ++i) {
    p[i + 1].x = points[i][0];
    p[i + 1].y = points[i][1];
    p[i + 1].polar =
        polar_coordinates(static_cast<double>(points[i][0]), static_cast<double>(points[i][1]));
  }
  const Sampling& sampling = model().sampling;
  int used = 4;
  if (sampling.sort) {
    // Direction 1 asks for the range 9 down to 1, which this sort leaves as it is.
    if (sampling.direction != 1) sort_by_radius(p, 1, 9);
    used = sampling.count;
  }
  long sum[3] = {};
  for (int i = 1; i <= used; ++i) {
    // The point adds nothing but still counts in the divisor, which darkens edge cells: two of
    // four points with red 60 give 120 / 4 = 30.
    if (p[i].polar.radius > kDiscRadius) continue;  // black
    const Colour colour = colour_at(p[i].polar.radius, p[i].polar.angle, variant);
    sum[0] += colour.red;
    sum[1] += colour.green;
    sum[2] += colour.blue;
  }
  return {rnd(static_cast<Real>(sum[0]) / used), rnd(static_cast<Real>(sum[1]) / used),
          rnd(static_cast<Real>(sum[2]) / used)};
}

const Palette& white_palette() {
  static const Palette palette = built_in_palette(Variant::white);
  return palette;
}

const Palette& black_palette() {
  static const Palette palette = built_in_palette(Variant::black);
  return palette;
}

ModelState& model() {
  static ModelState state;
  return state;
}

// Samples with the offsets in force and the white variant, whatever m.variant holds. The working
// palette is left alone, so a later step_palette loads that palette over these colours.
void recompute_disc() {
  ModelState& m = model();
  for (int r = 0; r < kGridSize; ++r)
    for (int c = 0; c < kGridSize; ++c) {
      SampleRecord& record = m.samples[static_cast<size_t>(16 * r + c)];
      const CellCorners corners = cell_corners(c, r);
      record.corners = {corners.x1, corners.y1, corners.x2, corners.y1,
                        corners.x2, corners.y2, corners.x1, corners.y2};
      record.level = 63;
      record.inside = cell_inside(corners) ? 1 : 0;
      if (record.inside) {
        const Rgb16 colour = cell_colour(corners, Variant::white);
        record.red = colour.red;
        record.green = colour.green;
        record.blue = colour.blue;
      }
    }
  int k = 0;
  for (const SampleRecord& record : m.samples) {
    if (!record.inside) continue;
    if (++k > kInsideCells) break;
    set_dac(static_cast<uint8_t>(k), record.red, record.green, record.blue);
  }
}

void step_palette(Component component, int direction) {
  for (PaletteEntry& e : model().working) {
    int16_t& c = component == Component::red     ? e.red
                 : component == Component::green ? e.green
                                                 : e.blue;
    // Rising, 62 goes to 0 and 63 to 1. Falling, 0 goes to -1 and on down to -62, then back to 0.
    c = static_cast<int16_t>((c + direction) % 63);
  }
  write_palette_to_dac(model().working);
}

void load_palette(const Palette& palette) {
  // A copy, so step_palette can change it while the built-in palettes stay as they are.
  model().working = palette;
  write_palette_to_dac(palette);
}

}  // namespace tintorix
