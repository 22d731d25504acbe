// Pictures of the screen: .bin (the 4000 bytes of text display memory), .txt (characters in
// UTF-8, attributes in hex, cursor and mode) and .png (the picture as a VGA shows it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Machine;

bool snapshot_format_known(std::string_view path);
bool write_snapshot(Machine& machine, const std::string& path);

std::string text_snapshot(Machine& machine);  // the .txt form

// The screen as the VGA would show it: text modes with the 8x16 font at 640x400 (720 pixel
// fonts are not emulated), graphics modes through the DAC. Pixels are 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
Picture render_picture(Machine& machine, bool blink_phase_on = true);

bool write_png(const std::string& path, const Picture& picture);

// The 16 colours of the text modes, in CGA order, as 0xRRGGBB.
extern const uint32_t kCgaPalette[16];

}  // namespace pc
