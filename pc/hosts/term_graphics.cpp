/*
 * Turns a picture of RGB pixels into something a terminal can show, and maps a pointer's cell back
 * to a picture pixel. One way colours the upper and lower half of each cell; the other goes from
 * sixel_layout through sixel_frame to sixel_encode, which can send just a rectangle of cells.
 * Drawing and pointer must be given the same fit or layout, or clicks land beside what is shown.
 * The answers to graphics_query are picked out of the terminal's input by take_graphics_answers.
 */
#include "pc/hosts/term_graphics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace pc {

// A row counts as two units, each half as tall as the cell. For 80 x 25 cells twice as tall as
// wide the area is 80 x 50 square units, and a 320 x 200 picture gets width 67, height 50 and left
// 6.
MonitorFit half_block_fit(int columns, int rows, int picture_w, int picture_h, double cell_aspect) {
  return fit_monitor(columns, 2 * rows, picture_w, picture_h, cell_aspect / 2);
}

namespace {

// The picture pixels [first, last) along one axis under unit i of count units.
struct Span {
  int first = 0, last = 0;
};
// When shrinking, the spans meet without gap or overlap: 8 pixels under 3 units give [0,2), [2,5)
// and [5,8). When enlarging, some would be empty, so each is made at least one pixel long; average
// relies on that for its division.
std::vector<Span> spans(int units, int pixels) {
  std::vector<Span> out(static_cast<size_t>(std::max(units, 0)));
  for (int i = 0; i < units; ++i) {
    const int first = static_cast<int>(static_cast<int64_t>(i) * pixels / units);
    const int last = static_cast<int>(static_cast<int64_t>(i + 1) * pixels / units);
    out[static_cast<size_t>(i)] = {first, std::max(last, first + 1)};
  }
  return out;
}

uint32_t average(const TermPicture& p, Span xs, Span ys) {
  uint64_t r = 0, g = 0, b = 0;
  for (int y = ys.first; y < ys.last; ++y) {
    const uint32_t* row = &p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
    for (int x = xs.first; x < xs.last; ++x) {
      r += row[x] >> 16 & 255;
      g += row[x] >> 8 & 255;
      b += row[x] & 255;
    }
  }
  const uint64_t n =
      static_cast<uint64_t>(xs.last - xs.first) * static_cast<uint64_t>(ys.last - ys.first);
  // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 3, not 2.
  return static_cast<uint32_t>((r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n);
}

// A pointer beside the picture is moved to its nearest edge pixel. count must be at least 1, which
// both callers check first.
int clamp_floor(double v, int count) {
  return std::clamp(static_cast<int>(std::floor(v)), 0, count - 1);
}

}  // namespace

HalfBlocks half_blocks(const TermPicture& picture, const MonitorFit& fit) {
  HalfBlocks out;
  if (fit.width <= 0 || fit.height <= 0 || picture.width <= 0 || picture.height <= 0) return out;
  out.left = fit.left;
  out.top = fit.top / 2;
  out.columns = fit.width;
  // Rounded outwards to whole rows. With top 3 and height 10 the picture fills half rows 3 to 12,
  // so rows 1 to 6 are used, and half rows 2 and 13 come out black.
  out.rows = (fit.top + fit.height + 1) / 2 - out.top;
  out.cells.resize(static_cast<size_t>(out.columns) * static_cast<size_t>(out.rows));
  const auto xs = spans(fit.width, picture.width);
  const auto ys = spans(fit.height, picture.height);
  // The colour of half row `half` (in the terminal's half rows) under column c.
  const auto unit = [&](int c, int half) -> uint32_t {
    const int y = half - fit.top;
    if (y < 0 || y >= fit.height) return 0;
    return average(picture, xs[static_cast<size_t>(c)], ys[static_cast<size_t>(y)]);
  };
  for (int r = 0; r < out.rows; ++r)
    for (int c = 0; c < out.columns; ++c) {
      HalfBlockCell& cell = out.cells[static_cast<size_t>(r) * static_cast<size_t>(out.columns) +
                                      static_cast<size_t>(c)];
      cell.top = unit(c, 2 * (out.top + r));
      cell.bottom = unit(c, 2 * (out.top + r) + 1);
    }
  return out;
}

PicturePoint half_block_pointer(int column, int row, const MonitorFit& fit, int picture_w,
                                int picture_h) {
  if (fit.width <= 0 || fit.height <= 0 || picture_w <= 0 || picture_h <= 0) return {};
  // The middle of a cell is the border between its two halves.
  return {clamp_floor((column - fit.left + 0.5) * picture_w / fit.width, picture_w),
          clamp_floor((2.0 * row + 1 - fit.top) * picture_h / fit.height, picture_h)};
}

SixelLayout sixel_layout(int columns, int rows, int cell_w, int cell_h, int picture_w,
                         int picture_h) {
  SixelLayout l;
  if (columns <= 0 || rows <= 0 || cell_w <= 0 || cell_h <= 0) return l;
  l.cell_w = cell_w;
  l.cell_h = cell_h;
  MonitorFit fit = fit_monitor(columns * cell_w, rows * cell_h, picture_w, picture_h);
  l.left = fit.left / cell_w;
  l.top = fit.top / cell_h;
  // The cells that the picture touches, rounded outwards; the fit is then made relative to the
  // first of them. For 320 x 200 on 80 x 25 cells of 10 x 20, the fit is 640 x 480 at 80, 10. That
  // gives left 8, top 0, 64 columns and 25 rows, with the fit at 0, 10 inside them.
  l.columns = std::min(columns, (fit.left + fit.width + cell_w - 1) / cell_w) - l.left;
  l.rows = std::min(rows, (fit.top + fit.height + cell_h - 1) / cell_h) - l.top;
  fit.left -= l.left * cell_w;
  fit.top -= l.top * cell_h;
  l.fit = fit;
  return l;
}

// Covers whole cells, black around the picture. Each pixel is copied from one source pixel and not
// averaged, so no colours arise beyond the picture's own and black, which helps sixel_encode stay
// within its 256 registers.
TermPicture sixel_frame(const TermPicture& picture, const SixelLayout& l) {
  TermPicture f;
  f.width = l.columns * l.cell_w;
  f.height = l.rows * l.cell_h;
  f.pixels.assign(
      static_cast<size_t>(std::max(f.width, 0)) * static_cast<size_t>(std::max(f.height, 0)), 0);
  if (l.fit.width <= 0 || l.fit.height <= 0) return f;
  std::vector<int> source_x(static_cast<size_t>(f.width), -1);
  for (int x = 0; x < f.width; ++x) {
    const int u = x - l.fit.left;
    if (u >= 0 && u < l.fit.width)
      source_x[static_cast<size_t>(x)] = u * picture.width / l.fit.width;
  }
  for (int y = 0; y < f.height; ++y) {
    const int v = y - l.fit.top;
    if (v < 0 || v >= l.fit.height) continue;
    const uint32_t* src = &picture.pixels[static_cast<size_t>(v * picture.height / l.fit.height) *
                                          static_cast<size_t>(picture.width)];
    uint32_t* dst = &f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width)];
    for (int x = 0; x < f.width; ++x)
      if (source_x[static_cast<size_t>(x)] >= 0) dst[x] = src[source_x[static_cast<size_t>(x)]];
  }
  return f;
}

std::string sixel_encode(const TermPicture& frame, int cell_w, int cell_h, int first_column,
                         int first_row, int last_column, int last_row) {
  // The last column and row are included, and the rectangle is cut off at the frame's edge.
  const int x0 = first_column * cell_w, x1 = std::min(frame.width, (last_column + 1) * cell_w);
  const int y0 = first_row * cell_h, y1 = std::min(frame.height, (last_row + 1) * cell_h);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return {};
  // Colour registers: one per colour when there are at most 256 (a VGA shows no more), else a
  // fixed 3-3-2 cube.
  std::unordered_map<uint32_t, int> registers;
  std::vector<uint32_t> colours;
  bool cube = false;
  for (int y = y0; y < y1 && !cube; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) +
                                      static_cast<size_t>(x)];
      if (registers.emplace(c, static_cast<int>(colours.size())).second) colours.push_back(c);
      if (colours.size() > 256) {
        cube = true;
        break;
      }
    }
  if (cube) {
    colours.clear();
    for (int i = 0; i < 256; ++i)
      colours.push_back(static_cast<uint32_t>((i >> 5) * 255 / 7 << 16 |
                                              ((i >> 2) & 7) * 255 / 7 << 8 | (i & 3) * 255 / 3));
  }
  // Without the cube, the scan above has seen every pixel of the rectangle, so find succeeds. With
  // it, the top bits of each channel make the number: ff8000 gives 7, 4 and 0, so register 240,
  // whose colour is 255, 145, 0.
  const auto register_of = [&](uint32_t c) {
    if (!cube) return registers.find(c)->second;
    return static_cast<int>((c >> 21 & 7) << 5 | (c >> 13 & 7) << 2 | (c >> 6 & 3));
  };
  std::vector<uint8_t> index(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      index[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(register_of(
              frame.pixels[static_cast<size_t>(y0 + y) * static_cast<size_t>(frame.width) +
                           static_cast<size_t>(x0 + x)]));

  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t c = colours[i];
    out += "#" + std::to_string(i) + ";2;" + std::to_string(((c >> 16 & 255) * 100 + 127) / 255) +
           ";" + std::to_string(((c >> 8 & 255) * 100 + 127) / 255) + ";" +
           std::to_string(((c & 255) * 100 + 127) / 255);
  }
  // "!3" and a character is as long as the three characters written out, so a repeat pays only
  // from four on.
  const auto put_run = [&out](char ch, int count) {
    if (count > 3) {
      out += "!" + std::to_string(count);
      out += ch;
    } else {
      out.append(static_cast<size_t>(count), ch);
    }
  };
  std::vector<uint8_t> bits(static_cast<size_t>(w));
  for (int band = 0; band < h; band += 6) {
    const int band_h = std::min(6, h - band);
    std::array<bool, 256> present{};
    for (int y = band; y < band + band_h; ++y)
      for (int x = 0; x < w; ++x)
        present[index[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]] =
            true;
    bool first_colour = true;
    for (int colour = 0; colour < 256; ++colour) {
      if (!present[static_cast<size_t>(colour)]) continue;
      std::fill(bits.begin(), bits.end(), uint8_t{0});
      // Columns after the last one set are not sent for this colour.
      int last_set = -1;
      for (int y = 0; y < band_h; ++y) {
        const uint8_t* row = &index[static_cast<size_t>(band + y) * static_cast<size_t>(w)];
        for (int x = 0; x < w; ++x)
          if (row[x] == colour) {
            // A sixel character holds six rows of one column, the top row in the lowest bit. Rows
            // 0 and 2 set give 5, sent as 63 + 5, the letter D.
            bits[static_cast<size_t>(x)] |= static_cast<uint8_t>(1 << y);
            last_set = std::max(last_set, x);
          }
      }
      if (!first_colour) out += '$';  // back to the band's start for the next colour
      first_colour = false;
      out += "#" + std::to_string(colour);
      for (int x = 0; x <= last_set;) {
        int run = 1;
        while (x + run <= last_set &&
               bits[static_cast<size_t>(x + run)] == bits[static_cast<size_t>(x)])
          ++run;
        put_run(static_cast<char>(63 + bits[static_cast<size_t>(x)]), run);
        x += run;
      }
    }
    if (band + 6 < h) out += '-';
  }
  out += "\x1b\\";
  return out;
}

PicturePoint sixel_pointer(int column, int row, const SixelLayout& l, int picture_w,
                           int picture_h) {
  if (l.fit.width <= 0 || l.fit.height <= 0 || picture_w <= 0 || picture_h <= 0) return {};
  // Measured from the middle of the cell. In the layout of 64 x 25 cells worked out above, column
  // 40 and row 12 give 325 and 240, which is picture pixel 162, 100.
  const double x = (column - l.left + 0.5) * l.cell_w - l.fit.left;
  const double y = (row - l.top + 0.5) * l.cell_h - l.fit.top;
  return {clamp_floor(x * picture_w / l.fit.width, picture_w),
          clamp_floor(y * picture_h / l.fit.height, picture_h)};
}

// The cell size is asked for before the device attributes, so when the attributes arrive, an
// answer to the first question has normally come already.
std::string graphics_query() { return "\x1b[16t\x1b[c"; }

// Takes complete answers out of bytes and leaves everything else there in its order, keys typed
// meanwhile included. An answer cut short stays too, so a call with the missing part appended
// finds it whole.
void take_graphics_answers(std::string& bytes, GraphicsAnswers& answers) {
  std::string rest;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b') {
      rest += bytes[i++];
      continue;
    }
    const std::string_view tail = std::string_view(bytes).substr(i);
    // Kitty's answer: ESC _ G ... ESC backslash.
    if (tail.size() >= 2 && tail[1] == '_') {
      const size_t end = tail.find("\x1b\\", 2);
      if (end == std::string_view::npos) break;  // cut: wait for the rest
      if (tail.substr(0, end).find(";OK") != std::string_view::npos) answers.kitty = true;
      i += end + 2;
      continue;
    }
    // Device attributes (ESC [ ? p;...c) and the cell size (ESC [ 6 ; h ; w t).
    if (tail.size() >= 2 && tail[1] == '[') {
      size_t j = 2;
      const bool private_mark = j < tail.size() && tail[j] == '?';
      if (private_mark) ++j;
      while (j < tail.size() && ((tail[j] >= '0' && tail[j] <= '9') || tail[j] == ';')) ++j;
      if (j == tail.size()) {
        if (private_mark) break;  // an answer cut by the read
        rest += bytes[i++];
        continue;
      }
      const std::string_view params = tail.substr(private_mark ? 3 : 2, j - (private_mark ? 3 : 2));
      std::vector<int> numbers;
      // The <= makes an empty field count as 0, so numbers has at least one entry and numbers[0]
      // can be read.
      for (size_t k = 0; k <= params.size();) {
        const size_t semi = std::min(params.find(';', k), params.size());
        numbers.push_back(std::atoi(std::string(params.substr(k, semi - k)).c_str()));
        k = semi + 1;
      }
      if (private_mark && tail[j] == 'c') {
        answers.attributes = true;
        // The first number is the terminal's class and not a feature, so a 4 there says nothing
        // about sixels.
        for (size_t k = 1; k < numbers.size(); ++k)
          if (numbers[k] == 4) answers.sixel = true;
        i += j + 1;
        continue;
      }
      // Height comes before width: "6;20;10t" means cells 10 wide and 20 high.
      if (!private_mark && tail[j] == 't' && numbers.size() == 3 && numbers[0] == 6) {
        answers.cell_h = numbers[1];
        answers.cell_w = numbers[2];
        i += j + 1;
        continue;
      }
    }
    rest += bytes[i++];
  }
  // Whatever a break left unscanned goes back behind the rest; after a full scan this adds
  // nothing.
  rest.append(bytes, i, std::string::npos);
  bytes = std::move(rest);
}

}  // namespace pc
