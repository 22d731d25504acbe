// Graphics modes in a terminal: the picture at the monitor's 4:3, either as Unicode upper half
// blocks (two picture units a cell, the top one in the foreground colour, the bottom one in the
// background colour) or as a sixel image where the terminal draws them; the pointer under a
// cell goes back to the picture's pixel through the same placement. Nothing here writes to the
// terminal: the terminal host does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/hosts/monitor.hpp"

namespace pc {

// A picture of 0xRRGGBB pixels, row by row.
struct TermPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Where the picture lies in a terminal of columns x rows cells, in half-cell units (a cell is one
// unit wide and two tall); cell_aspect is a cell's height over its width (2 when unknown).
MonitorFit half_block_fit(int columns, int rows, int picture_w, int picture_h,
                          double cell_aspect = 2.0);

// The picture in half blocks: for every cell of the rows and columns the fit touches, the colour
// of its top and bottom halves, each the average of the picture pixels under it (black outside
// the picture, in the letter-box).
struct HalfBlockCell {
  uint32_t top = 0, bottom = 0;
  bool operator==(const HalfBlockCell&) const = default;
};
struct HalfBlocks {
  int left = 0, top = 0;  // the first cell's column and row
  int columns = 0, rows = 0;
  std::vector<HalfBlockCell> cells;  // row by row
  const HalfBlockCell& at(int column, int row) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                 static_cast<size_t>(column)];
  }
};
HalfBlocks half_blocks(const TermPicture& picture, const MonitorFit& fit);

// The picture pixel shown under the middle of the terminal cell (column, row) in half blocks,
// clamped to the picture.
struct PicturePoint {
  int x = 0, y = 0;
};
PicturePoint half_block_pointer(int column, int row, const MonitorFit& fit, int picture_w,
                                int picture_h);

// Sixel images. The picture is placed at 4:3 in the terminal's pixels, its top-left corner moved
// to a cell's corner so that the image can start at a cell.
struct SixelLayout {
  int cell_w = 0, cell_h = 0;  // a cell in the terminal's pixels
  int left = 0, top = 0;       // the image's first cell
  int columns = 0, rows = 0;   // cells the image covers
  MonitorFit fit;              // the picture inside the image, in pixels from its corner
};
SixelLayout sixel_layout(int columns, int rows, int cell_w, int cell_h, int picture_w,
                         int picture_h);
// The image scaled to the layout, nearest pixel, black around the picture: cell_w x cell_h pixels
// a cell.
TermPicture sixel_frame(const TermPicture& picture, const SixelLayout& layout);
// The cells (columns first_column to last_column, rows first_row to last_row, relative to the
// image's first cell) of a frame as one sixel sequence, with at most 256 colour registers.
std::string sixel_encode(const TermPicture& frame, int cell_w, int cell_h, int first_column,
                         int first_row, int last_column, int last_row);
PicturePoint sixel_pointer(int column, int row, const SixelLayout& layout, int picture_w,
                           int picture_h);

// What the terminal said of its graphics: the answer to the primary device attributes (4 among
// its parameters: sixel) and its cell size; a kitty graphics answer is noted, not yet used.
struct GraphicsAnswers {
  bool attributes = false;  // the device attributes came (they come last)
  bool sixel = false;
  bool kitty = false;
  int cell_w = 0, cell_h = 0;  // from the cell size report, 0 when none came
};
// The query sent at the first picture: the cell size, then the device attributes, which every
// terminal answers, so that their answer closes the others.
std::string graphics_query();
// Takes the answers out of bytes read from the terminal; what is left is the user's input.
// An answer cut at the end of the bytes stays there, to be completed by the next read.
void take_graphics_answers(std::string& bytes, GraphicsAnswers& answers);

}  // namespace pc
