/*
 * Turns the machine's screen into a snapshot, in a form picked by the path's ending.
 * write_snapshot() sends .png through render_picture() and write_png(), which calls libpng code in
 * a module loaded on demand; .bin gets raw text memory, and any other ending gets the characters,
 * attributes and cursor as text. Callers that want unknown endings refused must ask
 * snapshot_format_known() first.
 */
#include "pc/snapshot.hpp"

#include <cstdio>
#include <fstream>

#include "pc/cp437.hpp"
#include "pc/font.hpp"
#include "pc/machine.hpp"
#include "pc/module.hpp"

namespace pc {

const uint32_t kCgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool snapshot_format_known(std::string_view path) {
  return ends_with(path, ".bin") || ends_with(path, ".txt") || ends_with(path, ".png");
}

std::string text_snapshot(Machine& m) {
  const Video& v = m.video;
  const int cols = v.columns();
  std::string out;
  for (int r = 0; r < Video::kRows; ++r) {
    for (int c = 0; c < cols; ++c) out += cp437::utf8(v.char_at(r, c));
    out += '\n';
  }
  out += "--\n";
  static const char* hex = "0123456789ABCDEF";
  for (int r = 0; r < Video::kRows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const uint8_t a = v.attr_at(r, c);
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  char tail[64];
  // Column and row are written counting from 1, so the top left cell is "cursor 1 1".
  std::snprintf(tail, sizeof tail, "cursor %d %d %s\nmode %d\n", v.cursor_col() + 1,
                v.cursor_row() + 1, v.cursor_visible() ? "on" : "off", v.mode());
  out += tail;
  return out;
}

Picture render_picture(Machine& m, bool blink_on) {
  Picture p;
  const Video& v = m.video;
  if (!v.text_mode()) {
    m.vga.render(p.pixels, p.width, p.height);
    return p;
  }
  const int cols = v.columns();
  // The picture stays 640 wide: 80 columns give cells of 8 pixels, 40 columns cells of 16.
  const int cell_w = 640 / cols;
  p.width = 640;
  p.height = 400;
  p.pixels.assign(static_cast<size_t>(p.width * p.height), 0);
  const Cp437Font& font = cp437_font(16);
  const bool mono = v.mode() == 7;
  for (int r = 0; r < Video::kRows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const uint8_t ch = v.char_at(r, c);
      const uint8_t a = v.attr_at(r, c);
      uint32_t fg, bg;
      bool underline = false;
      if (mono) {
        // The mask 0x77 leaves out the intensity and blink bits, so 0xF0 still counts as reverse.
        const bool reverse = (a & 0x77) == 0x70;
        const bool hidden = (a & 0x77) == 0x00 || (a & 0x77) == 0x77;
        underline = (a & 0x07) == 0x01;
        const uint32_t bright = (a & 0x08) ? 0xFFFFFF : 0xAAAAAA;
        fg = reverse ? 0x000000 : hidden ? 0x000000 : bright;
        bg = reverse ? 0xAAAAAA : 0x000000;
        if (hidden && (a & 0x77) == 0x77) fg = bg = 0xAAAAAA;
      } else {
        fg = kCgaPalette[a & 15];
        // Three bits only: bit 7 of the attribute is blink, not a bright background.
        bg = kCgaPalette[(a >> 4) & 7];
      }
      const bool blink_hidden = (a & 0x80) && !blink_on;
      const uint8_t* g = font.glyph(ch);
      for (int y = 0; y < 16; ++y) {
        uint8_t bits = g[y];
        if (underline && y == 14) bits = 0xFF;
        // Comes after the underline, so a blinking cell loses that too and shows plain background.
        if (blink_hidden) bits = 0;
        uint32_t* row = &p.pixels[static_cast<size_t>((r * 16 + y) * p.width + c * cell_w)];
        for (int x = 0; x < cell_w; ++x) {
          // Scales back to the 8 font columns: in a 16-pixel cell, x = 5 gives column 2, so each
          // font column is drawn twice.
          const int fx = x * 8 / cell_w;
          row[x] = (bits & (0x80 >> fx)) ? fg : bg;
        }
      }
    }
  }
  if (v.cursor_visible() && blink_on) {
    const int start = v.mode() == 7 ? v.cursor_start() * 16 / 14 : v.cursor_start() * 2;
    const int end = v.mode() == 7 ? v.cursor_end() * 16 / 14 : v.cursor_end() * 2 + 1;
    const uint32_t fg = kCgaPalette[v.attr_at(v.cursor_row(), v.cursor_col()) & 15];
    for (int y = std::max(0, start); y <= std::min(15, end); ++y)
      for (int x = 0; x < cell_w; ++x)
        p.pixels[static_cast<size_t>((v.cursor_row() * 16 + y) * p.width + v.cursor_col() * cell_w +
                                     x)] = fg;
  }
  return p;
}

bool write_png(const std::string& path, const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  using WritePng = bool (*)(const char* path, int width, int height, const uint32_t* pixels);
  std::string error;
  // The symbol comes back untyped, so WritePng must match pc_png_write's own declaration; the
  // compiler cannot check it.
  const auto write = reinterpret_cast<WritePng>(module_function("pc-png", "pc_png_write", &error));
  if (write == nullptr) {
    std::fprintf(stderr, "%s: no .png snapshot: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write(path.c_str(), picture.width, picture.height, picture.pixels.data());
}

bool write_snapshot(Machine& m, const std::string& path) {
  if (ends_with(path, ".png")) return write_png(path, render_picture(m));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  if (ends_with(path, ".bin")) {
    out.write(reinterpret_cast<const char*>(m.video.text_memory()), 4000);
  } else {
    out << text_snapshot(m);
  }
  // Flushed before the test, so that a failure to write buffered bytes also returns false.
  return static_cast<bool>(out.flush());
}

}  // namespace pc
