/*
 * Emulates a VGA's registers, four memory planes and palette, and turns them into pixels on
 * request. Port writes store register values, which read_memory, write_memory and render consult
 * at the moment they run. A memory read fills the four latches that a later write may mix in or
 * copy, so the order of a program's reads and writes matters. set_bios_mode loads the register
 * tables below, and render derives size, addressing and colours from the stored state. A rising
 * generation_ tells a host to draw again.
 */
#include "pc/vga.hpp"

#include <algorithm>
#include <new>

#include "pc/font.hpp"
#include "pc/machine.hpp"

namespace pc {
namespace {

// Register values of BIOS mode 13h.
constexpr uint8_t kMode13Misc = 0x63;
// Entry 4 has bit 3 set, which turns on chain-4, and entry 2 enables all four planes, so a program
// can address one byte per pixel.
constexpr std::array<uint8_t, 5> kMode13Seq = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr std::array<uint8_t, 25> kMode13Crtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 9> kMode13Gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};

// Bits shifted out on the right return on the left: 0x81 rotated by 1 gives 0x40 | 0x80 = 0xC0.
uint8_t rotate_right(uint8_t v, int n) {
  n &= 7;
  return static_cast<uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

// The 24 hues of the default palette's colour blocks as indices into five levels (0 = lowest).
constexpr uint8_t kHueLevels[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
// Levels for high, medium and low intensity, each at high, medium and low saturation.
constexpr uint8_t kBlockLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

}  // namespace

// The planes have to come from calloc or its relatives because the deleter of planes_ calls
// std::free. Attribute entries not set here are zero from the member initialiser.
Vga::Vga() : planes_(static_cast<Planes*>(std::calloc(1, sizeof(Planes)))) {
  if (!planes_) throw std::bad_alloc();
  seq_ = kMode13Seq;
  crtc_ = kMode13Crtc;
  gc_ = kMode13Gc;
  misc_ = kMode13Misc;
  for (int i = 0; i < 16; ++i) attr_[i] = static_cast<uint8_t>(i);
  attr_[0x10] = 0x41;
  attr_[0x12] = 0x0F;
  load_default_palette();
}

// Fills the DAC in order: 16 text colours, 16 greys, 9 blocks of 24 hues (entries 32 to 247) and 8
// black entries.
void Vga::load_default_palette() {
  for (int i = 0; i < 16; ++i) {
    // The 16 colours of the text modes: 2/3 intensity, plus 1/3 for the bright ones; brown
    // has its green halved.
    const uint8_t hi = (i & 8) ? 0x15 : 0;
    Rgb c{static_cast<uint8_t>(((i & 4) ? 0x2A : 0) + hi),
          static_cast<uint8_t>(((i & 2) ? 0x2A : 0) + hi),
          static_cast<uint8_t>(((i & 1) ? 0x2A : 0) + hi)};
    if (i == 6) c.green = 0x15;
    dac_[i] = c;
  }
  for (int i = 0; i < 16; ++i) dac_[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int block = 0; block < 9; ++block) {
    for (int hue = 0; hue < 24; ++hue) {
      const uint8_t* l = kBlockLevels[block];
      // A hue picks three of its block's five levels. Block 3, hue 8 lands in entry 32 + 72 + 8 =
      // 112, where levels {4, 0, 0} give red 28, green 0, blue 0.
      dac_[32 + block * 24 + hue] = {l[kHueLevels[hue][0]], l[kHueLevels[hue][1]],
                                     l[kHueLevels[hue][2]]};
    }
  }
  for (int i = 248; i < 256; ++i) dac_[i] = {};
  ++generation_;
}

// An unsupported mode returns before anything changes, so the caller can keep its current mode. On
// success the generation count rises through load_default_palette.
bool Vga::set_bios_mode(uint8_t mode) {
  if (mode != 0x13) return false;
  misc_ = kMode13Misc;
  seq_ = kMode13Seq;
  crtc_ = kMode13Crtc;
  gc_ = kMode13Gc;
  for (int i = 0; i < 16; ++i) attr_[i] = static_cast<uint8_t>(i);
  attr_[0x10] = 0x41;
  attr_[0x11] = 0;
  attr_[0x12] = 0x0F;
  attr_[0x13] = 0;
  attr_[0x14] = 0;
  pel_mask_ = 0xFF;
  for (auto& plane : *planes_) plane.fill(0);
  load_default_palette();
  return true;
}

// Runs on the first font request and copies the patterns once. Memory set by attach_memory takes
// precedence over the machine's own.
void Vga::install_fonts() {
  if (fonts_installed_) return;
  Memory& memory = memory_ ? *memory_ : machine().memory;
  const struct {
    int height;
    uint16_t offset;
  } tables[] = {{8, kFont8Offset}, {14, kFont14Offset}, {16, kFont16Offset}};
  for (const auto& t : tables) {
    const Cp437Font& font = cp437_font(t.height);
    memory.write(FarPtr{kRomSegment, t.offset}, font.patterns);
  }
  fonts_installed_ = true;
}

void Vga::font_service(Regs& r) {
  if (r.al() != 0x30) return;
  install_fonts();
  uint16_t offset = kFont16Offset;
  uint16_t height = 16;
  switch (r.bh()) {
    case 2:
      offset = kFont14Offset;
      height = 14;
      break;
    case 3:
      offset = kFont8Offset;
      height = 8;
      break;
    case 4:
      // Skips 128 characters of 8 bytes each: 0x0100 + 0x0400 = 0x0500.
      offset = kFont8Offset + 128 * 8;
      height = 8;
      break;
    case 6:
      break;
    default:
      return;  // the interrupt 1Fh and 43h vectors are not kept
  }
  r.es = kRomSegment;
  r.bp = offset;
  r.cx = height;
  // In mode 13h this is 200 / 8 - 1 = 24.
  r.set_dl(static_cast<uint8_t>(display_height() / 8 - 1));
}

uint8_t Vga::read_port(uint16_t port) {
  switch (port) {
    case 0x3C0:
      return attr_index_;
    case 0x3C1:
      return attr_index_ < attr_.size() ? attr_[attr_index_] : 0;
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      return sequencer(seq_index_);
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return dac_state_;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9: {
      const Rgb& c = dac_[dac_read_index_];
      const uint8_t v = dac_read_component_ == 0   ? c.red
                        : dac_read_component_ == 1 ? c.green
                                                   : c.blue;
      // Reading has its own index and component, apart from those for writing, so a palette read
      // does not disturb a half-written colour. The 8-bit index wraps from 255 to 0.
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      return v;
    }
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return graphics(gc_index_);
    case 0x3D4:
      return crtc_index_;
    case 0x3D5:
      return crtc(crtc_index_);
    case 0x3DA:
      // Makes the next write to 3C0h an index, whatever came before. Programs rely on this to get
      // the flip-flop into a known state.
      attr_data_next_ = false;
      ++status_reads_;
      return (status_reads_ & 1) ? 0x09 : 0x00;
    default:
      return 0xFF;
  }
}

void Vga::write_port(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      if (!attr_data_next_) {
        attr_index_ = value & 0x1F;
      } else if (attr_index_ < attr_.size()) {
        // Indices 0x15 to 0x1F have no register: their data is dropped, yet the flip-flop still
        // turns, so index and data stay in step.
        attr_[attr_index_] = value;
        ++generation_;
      }
      attr_data_next_ = !attr_data_next_;
      break;
    case 0x3C2:
      misc_ = value;
      ++generation_;
      break;
    case 0x3C4:
      seq_index_ = value & 0x07;
      break;
    case 0x3C5:
      if (seq_index_ < seq_.size()) seq_[seq_index_] = value;
      break;
    case 0x3C6:
      pel_mask_ = value;
      ++generation_;
      break;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      dac_state_ = 3;
      break;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      dac_state_ = 0;
      break;
    case 0x3C9:
      // Components wait here until blue arrives, so the DAC never holds a colour mixed from old
      // and new parts. A new write index starts again at red.
      dac_pending_[dac_component_] = value & 0x3F;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        dac_[dac_write_index_] = {dac_pending_[0], dac_pending_[1], dac_pending_[2]};
        ++dac_write_index_;
        ++generation_;
      }
      break;
    case 0x3CE:
      gc_index_ = value & 0x0F;
      break;
    case 0x3CF:
      if (gc_index_ < gc_.size()) gc_[gc_index_] = value;
      break;
    case 0x3D4:
      crtc_index_ = value & 0x1F;
      break;
    case 0x3D5: {
      if (crtc_index_ >= crtc_.size()) break;
      const bool protect = (crtc_[0x11] & 0x80) != 0;
      if (protect && crtc_index_ <= 0x07) {
        // With 0x1F stored, writing 0x00 leaves 0x0F: only bit 4 follows the value. That bit plays
        // no part in display_height, so generation_ can stay as it is.
        if (crtc_index_ == 0x07) crtc_[0x07] = (crtc_[0x07] & ~0x10) | (value & 0x10);
        break;
      }
      crtc_[crtc_index_] = value;
      ++generation_;
      break;
    }
    default:
      break;
  }
}

uint8_t Vga::read_memory(uint16_t offset) {
  // With chain-4 the low two bits pick the plane and the plane sees the address without them.
  const bool chain4 = (seq_[4] & 0x08) != 0;
  const uint16_t address = chain4 ? (offset & 0xFFFC) : offset;
  // All four latches load whichever plane is returned, since a following write may need the bytes
  // of the others.
  for (int p = 0; p < 4; ++p) latches_[p] = (*planes_)[p][address];
  if (gc_[5] & 0x08) {
    // Read mode 1: the pixels whose planes match the colour compare (under don't care).
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!((gc_[7] >> p) & 1)) continue;
      const uint8_t want = ((gc_[2] >> p) & 1) ? 0xFF : 0x00;
      // A bit stays set only while each compared plane agrees. If plane 0 wants 0xFF and its latch
      // is 0xF0, the mask is 0xF0. With no plane compared, the result stays 0xFF.
      result &= static_cast<uint8_t>(~(latches_[p] ^ want));
    }
    return result;
  }
  return chain4 ? latches_[offset & 3] : latches_[gc_[4] & 3];
}

void Vga::write_memory(uint16_t offset, uint8_t value) {
  uint8_t planes_enabled = seq_[2] & 0x0F;
  const bool chain4 = (seq_[4] & 0x08) != 0;
  // Offset 5 selects plane 1 (1 << 1) at address 4. The map mask still applies, so a plane
  // disabled there is not written.
  if (chain4) planes_enabled &= static_cast<uint8_t>(1u << (offset & 3));
  const uint16_t address = chain4 ? (offset & 0xFFFC) : offset;
  if (planes_enabled == 0) return;
  const int write_mode = gc_[5] & 3;
  const int function = (gc_[3] >> 3) & 3;
  uint8_t bit_mask = gc_[8];
  const uint8_t rotated = rotate_right(value, gc_[3] & 7);
  // In write mode 3 the rotated value serves as a further mask, and the data itself comes from
  // set/reset below.
  if (write_mode == 3) bit_mask &= rotated;
  for (int p = 0; p < 4; ++p) {
    if (!((planes_enabled >> p) & 1)) continue;
    const uint8_t latch = latches_[p];
    uint8_t result;
    // Write mode 1 ignores the value and copies the latches, so one read and one write can move
    // four bytes, one in each enabled plane.
    if (write_mode == 1) {
      result = latch;
    } else {
      uint8_t data;
      if (write_mode == 0) {
        // Set/reset replaces the rotated value only in planes whose enable bit is set; the other
        // planes take the value.
        data = ((gc_[1] >> p) & 1) ? (((gc_[0] >> p) & 1) ? 0xFF : 0x00) : rotated;
      } else if (write_mode == 2) {
        data = ((value >> p) & 1) ? 0xFF : 0x00;
      } else {
        data = ((gc_[0] >> p) & 1) ? 0xFF : 0x00;
      }
      switch (function) {
        case 1:
          data &= latch;
          break;
        case 2:
          data |= latch;
          break;
        case 3:
          data ^= latch;
          break;
        default:
          break;
      }
      // Bits outside the mask keep the latch, not the byte now in memory, so a program must first
      // read the address it wants to preserve. Data 0xFF, mask 0x0F and latch 0xA0 give 0xAF.
      result = static_cast<uint8_t>((data & bit_mask) | (latch & ~bit_mask));
    }
    (*planes_)[p][address] = result;
  }
  ++generation_;
}

int Vga::display_width() const { return (crtc_[0x01] + 1) * 4; }

// In mode 13h the end is 0x8F plus 256 from overflow bit 1, or 399; 400 scan lines at 2 per row
// make 200.
int Vga::display_height() const {
  const int end = crtc_[0x12] | ((crtc_[0x07] & 0x02) << 7) | ((crtc_[0x07] & 0x40) << 3);
  int lines = (end + 1) / ((crtc_[0x09] & 0x1F) + 1);
  if (crtc_[0x09] & 0x80) lines /= 2;
  return lines;
}

uint32_t Vga::colour_of(uint8_t index) const {
  const Rgb& c = dac_[index & pel_mask_];
  // Repeating the top bits in the low ones stretches 6 bits over the full 8-bit range: 63 becomes
  // 255 and 42 becomes 170.
  const auto eight = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
}

void Vga::render(std::vector<uint32_t>& pixels, int& width, int& height) const {
  width = display_width();
  height = display_height();
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const uint32_t start = static_cast<uint32_t>(crtc_[0x0C] << 8 | crtc_[0x0D]);
  const uint32_t line_units = static_cast<uint32_t>(crtc_[0x13]) * 2;
  // Double-word addressing wins over the byte/word choice. The shift turns address units into
  // plane offsets: times 4, 1 or 2.
  const int shift = (crtc_[0x14] & 0x40) ? 2 : (crtc_[0x17] & 0x40) ? 0 : 1;
  std::array<uint32_t, 256> colours;
  // Looking up the 256 colours once spares the mask and DAC conversion for each pixel.
  for (int i = 0; i < 256; ++i) colours[i] = colour_of(static_cast<uint8_t>(i));
  for (int y = 0; y < height; ++y) {
    uint32_t* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    const uint32_t line = start + static_cast<uint32_t>(y) * line_units;
    // Each character clock shows one byte of every plane: four pixels.
    for (int x = 0; x < width; x += 4) {
      // The mask wraps a picture that runs past the end of a plane back to its beginning.
      const uint32_t address = ((line + static_cast<uint32_t>(x / 4)) << shift) & 0xFFFF;
      const int count = std::min(4, width - x);
      for (int p = 0; p < count; ++p) row[x + p] = colours[(*planes_)[p][address]];
    }
  }
}

}  // namespace pc
