// The colour model: polar coordinates, the sectors and variants, offsets, the grid, sampling,
// the built-in palettes and the palette step.
#include "colourwheel/ColourModel.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "colourwheel/UnchainedVga.hpp"
#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"

namespace tintorix {
namespace {

// The emulated machine and model() outlive a single test, so SetUp gives each test a reset
// machine, a headless host with an empty event script and a default ModelState. Without that, the
// offsets or sampling set by one test would change the colours computed in the next.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::reset_machine();
    pc::machine().attach_host(pc::make_headless_host(""));
    model() = ModelState{};
  }
};

// Angles run in degrees from the positive x axis towards positive y and stay below 360, so (0, 10)
// gives 90 and (0, -10) gives 270 rather than -90. The origin has no direction and gives angle 0.
TEST_F(ModelTest, PolarAngles) {
  const struct {
    double x, y, radius, angle;
  } cases[] = {
      {0, -10, 10, 270},
      {-10, 0, 10, 180},
      {10, 10, 14.1421356237, 45},
      {10, 0, 10, 0},
      {0, 10, 10, 90},
      {-10, 10, 14.1421356237, 135},
      {-10, -10, 14.1421356237, 225},
      {10, -10, 14.1421356237, 315},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Polar p = polar_coordinates(c.x, c.y);
    EXPECT_NEAR(p.radius, c.radius, 1e-9) << c.x << "," << c.y;
    EXPECT_NEAR(p.angle, c.angle, 1e-9) << c.x << "," << c.y;
  }
}

// At radius 0 the angle has no effect and the variant alone decides between white and black. At
// radius 180, the rim, both variants meet in the same full colours, as the rows for 30 and 150
// degrees show.
TEST_F(ModelTest, RimAndCentreColours) {
  const struct {
    double radius, angle;
    Variant variant;
    int16_t red, green, blue;
  } cases[] = {
      {180, 30, Variant::white, 63, 0, 0},   {180, 90, Variant::white, 63, 0, 57},
      {180, 270, Variant::white, 0, 63, 0},  {180, 150, Variant::white, 0, 0, 63},
      {180, 210, Variant::white, 0, 57, 63}, {180, 330, Variant::white, 57, 63, 0},
      {0, 0, Variant::white, 63, 63, 63},    {0, 200, Variant::white, 63, 63, 63},
      {0, 0, Variant::black, 0, 0, 0},       {0, 100, Variant::black, 0, 0, 0},
      {180, 30, Variant::black, 63, 0, 0},   {180, 150, Variant::black, 0, 0, 63},
  };
  for (const auto& c : cases) {
    const Colour colour = colour_at(c.radius, c.angle, c.variant);
    EXPECT_EQ(colour.red, c.red) << c.radius << " " << c.angle;
    EXPECT_EQ(colour.green, c.green) << c.radius << " " << c.angle;
    EXPECT_EQ(colour.blue, c.blue) << c.radius << " " << c.angle;
    // Each subtractive component is 63 minus its additive opposite: (63, 0, 57) gives magenta 63,
    // yellow 6 and cyan 0.
    EXPECT_EQ(colour.magenta, 63 - c.green);
    EXPECT_EQ(colour.yellow, 63 - c.blue);
    EXPECT_EQ(colour.cyan, 63 - c.red);
  }
}

TEST_F(ModelTest, OffsetsWrapEveryComponentAt63) {
  // At the rim just past 330 degrees the falling sector starts at (63, 63, 0).
  const Colour yellow = colour_at(180, 330.1, Variant::white);
  ASSERT_EQ(yellow.red, 63);
  ASSERT_EQ(yellow.green, 63);
  ASSERT_EQ(yellow.blue, 0);
  // One non-zero offset sends all three components through the remainder by 63: red becomes (63 +
  // 1) rem 63 = 1, and green, whose own offset is 0, becomes 63 rem 63 = 0. With all offsets zero
  // a full 63 is kept, as asserted above. The half complement truncates: 62 / 2 and 63 / 2 both
  // give 31.
  model().offsets = {1, 0, 0};
  const Colour shifted = colour_at(180, 330.1, Variant::white);
  EXPECT_EQ(shifted.red, 1);
  EXPECT_EQ(shifted.green, 0);
  EXPECT_EQ(shifted.blue, 0);
  EXPECT_EQ(shifted.cyan, 62);
  EXPECT_EQ(half_complement(shifted), (Rgb16{31, 31, 31}));
}

TEST_F(ModelTest, GridHas221InsideCellsInTheListedRows) {
  // Inclusive column bounds for each row; the lower rows do not mirror the upper ones. The widths
  // add up to 7 + 11 + 13 + 14 + 8 x 16 + 14 + 14 + 12 + 8 = 221.
  const int first[16] = {5, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4};
  const int last[16] = {11, 13, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15, 14, 14, 13, 11};
  int count = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const bool inside = cell_inside(cell_corners(c, r));
      EXPECT_EQ(inside, c >= first[r] && c <= last[r]) << "row " << r << " column " << c;
      count += inside;
    }
  EXPECT_EQ(count, kInsideCells);
  // Entries follow the inside cells row by row, and a cell number is 16 x row + column. Rows 0 to
  // 7 hold 45 + 64 = 109 inside cells, so entry 109, counted from 0, opens row 8.
  const Palette& w = white_palette();
  EXPECT_EQ(w[0].cell, 5);
  EXPECT_EQ(w[109].cell, 16 * 8);
  EXPECT_EQ(w[116].cell, 16 * 8 + 7);
  EXPECT_EQ(w[220].cell, 251);
}

TEST_F(ModelTest, DefaultSamplingUsesTheCentreAndThreeInnerPoints) {
  // Row 0, column 5: the centre and the fourth inner point lie inside the disc, the second and
  // third inner points and every corner but one outside.
  const CellCorners cell = cell_corners(5, 0);
  const double d = cell.x2 - cell.x1;
  const double used[4][2] = {{cell.x1 + d / 2, cell.y1 + d / 2},
                             {cell.x1 + d / 4, cell.y1 + d / 4},
                             {cell.x2 - d / 4, cell.y1 + d / 4},
                             {cell.x2 - d / 4, cell.y2 - d / 4}};
  long sum[3] = {};
  for (const auto& point : used) {
    const Polar p = polar_coordinates(point[0], point[1]);
    // A point outside the disc adds nothing, yet the divisor below stays 4, so it counts as black
    // and darkens the cells at the rim.
    if (p.radius > kDiscRadius) continue;
    const Colour c = colour_at(p.radius, p.angle, Variant::white);
    sum[0] += c.red;
    sum[1] += c.green;
    sum[2] += c.blue;
  }
  // nearbyint in the default rounding mode takes ties to the even number, so a mean of 2.5 becomes
  // 2; plain rounding up would miss cell_colour by one on such sums.
  const Rgb16 expected{static_cast<int16_t>(std::nearbyint(sum[0] / 4.0)),
                       static_cast<int16_t>(std::nearbyint(sum[1] / 4.0)),
                       static_cast<int16_t>(std::nearbyint(sum[2] / 4.0))};
  EXPECT_EQ(cell_colour(cell, Variant::white), expected);
  // Guards the comparison above: two all-black results would also be equal.
  EXPECT_NE(expected, (Rgb16{}));
}

TEST_F(ModelTest, SortedSamplingTakesTheInnermostPoints) {
  // Sorted by radius, the single point used is the one nearest the centre: for the cell whose
  // corner is the centre, that corner, white.
  model().sampling = sampling_from_parameters("sort", "0", "1");
  EXPECT_EQ(cell_colour(cell_corners(8, 8), Variant::white), (Rgb16{63, 63, 63}));
  // Direction 1 keeps the fixed order: the first point is the cell's centre, not white.
  model().sampling = sampling_from_parameters("sort", "1", "1");
  EXPECT_NE(cell_colour(cell_corners(8, 8), Variant::white), (Rgb16{63, 63, 63}));
}

// Only the exact lower-case "sort" switches sorting on, but the other two parameters are read
// either way. Direction falls back to 1 when it is empty or not a number. The count falls back to
// 5 in those cases and is otherwise held within 1 to 9, so "12" gives 9 and "0" gives 1.
TEST_F(ModelTest, SamplingParameters) {
  const struct {
    const char *third, *fourth, *fifth;
    bool sort;
    int direction, count;
  } cases[] = {
      {"", "", "", false, 1, 5},       {"sort", "", "", true, 1, 5},
      {"sort", "0", "9", true, 0, 9},  {"Sort", "0", "3", false, 0, 3},
      {"sort", "x", "12", true, 1, 9}, {"sort", "2", "0", true, 2, 1},
      {"sort", "", "abc", true, 1, 5},
  };
  for (const auto& c : cases) {
    const Sampling s = sampling_from_parameters(c.third, c.fourth, c.fifth);
    EXPECT_EQ(s.sort, c.sort) << c.third;
    EXPECT_EQ(s.direction, c.direction) << c.fourth;
    EXPECT_EQ(s.count, c.count) << c.fifth;
  }
}

// Indices count from 1, hence the index - 1 below. Cells 119, 120, 135 and 136 are the four around
// the centre, where the variants differ most; near the rim they agree to within one step.
TEST_F(ModelTest, BuiltInPalettesTellingRows) {
  const struct {
    int index, cell;
    Rgb16 white, black;
  } rows[] = {
      {1, 5, {0, 47, 13}, {0, 47, 12}},     {7, 11, {0, 0, 0}, {0, 0, 0}},
      {101, 119, {58, 63, 60}, {0, 6, 3}},  {102, 120, {62, 63, 56}, {6, 7, 0}},
      {117, 135, {60, 58, 62}, {2, 0, 5}},  {118, 136, {63, 57, 58}, {7, 1, 1}},
      {221, 251, {16, 0, 10}, {16, 0, 10}},
  };
  for (const auto& r : rows) {
    const PaletteEntry& w = white_palette()[static_cast<size_t>(r.index - 1)];
    const PaletteEntry& b = black_palette()[static_cast<size_t>(r.index - 1)];
    EXPECT_EQ(w.index, r.index);
    EXPECT_EQ(w.cell, r.cell);
    EXPECT_EQ(b.cell, r.cell);
    EXPECT_EQ((Rgb16{w.red, w.green, w.blue}), r.white) << r.index;
    EXPECT_EQ((Rgb16{b.red, b.green, b.blue}), r.black) << r.index;
  }
}

TEST_F(ModelTest, PaletteStepWrapsBelowZeroAndAt63) {
  ASSERT_TRUE(set_unchained_mode(7, 360, 554, 1));
  Palette p = white_palette();
  p[0].red = 0;
  p[1].red = 62;
  p[2].red = 30;
  load_palette(p);
  step_palette(Component::red, -1);
  // The working palette keeps the signed -1, while the DAC register shows its low six bits, 63.
  // Entry 0 belongs to register 1, since registers are numbered by the entry's index.
  EXPECT_EQ(model().working[0].red, -1);
  EXPECT_EQ(pc::machine().vga.dac(1).red, 63);
  EXPECT_EQ(model().working[2].red, 29);
  step_palette(Component::red, +1);
  step_palette(Component::red, +1);
  EXPECT_EQ(model().working[1].red, 0);  // 62 + 1 - 1 + 1
  EXPECT_EQ(model().working[0].red, 1);
  EXPECT_EQ(pc::machine().vga.dac(2).red, 0);
  EXPECT_EQ(model().working[0].green, p[0].green);
}

TEST_F(ModelTest, RecomputeLoadsTheSampledCellsInOrder) {
  ASSERT_TRUE(set_unchained_mode(7, 360, 554, 1));
  // The offset moves the sampled colours away from the built-in table, so the registers are
  // compared with cell_colour under the same model state. The table only supplies the cell: entry
  // 100 is cell 119, column 7 of row 7, loaded in register 101.
  model().offsets = {5, 0, 0};
  recompute_disc();
  const PaletteEntry& e = white_palette()[100];
  const Rgb16 c = cell_colour(cell_corners(e.cell % 16, e.cell / 16), Variant::white);
  const pc::Vga::Rgb dac = pc::machine().vga.dac(101);
  EXPECT_EQ(dac.red, c.red & 63);
  EXPECT_EQ(dac.green, c.green & 63);
  EXPECT_EQ(dac.blue, c.blue & 63);
  int inside = 0;
  for (const SampleRecord& r : model().samples) inside += r.inside;
  EXPECT_EQ(inside, kInsideCells);
}

}  // namespace
}  // namespace tintorix
