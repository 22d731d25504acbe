// The program run whole: its command line and help, the end without a display, and the main
// loop driven by scripted mouse and keys on the headless host.
#include "colourwheel/Tintorix.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/hosts/headless.hpp"
#include "pc/hosts/window.hpp"
#include "pc/machine.hpp"
#include "pc/settings.hpp"
#include "tests/common/run_command.hpp"

#ifdef PC_HAVE_SDL2
#include <SDL.h>
#endif

namespace tintorix {
namespace {

struct NoEventLeft : std::runtime_error {
  NoEventLeft() : std::runtime_error("no event left") {}
};

struct InProcessRun {
  bool ended = false;  // both buttons ended it, or the mode could not be set
  int exit_code = -1;
  std::string output;
};

// Runs the program in this process until it ends or waits for an event that is not there.
InProcessRun run_with_events(std::vector<const char*> args, const std::string& events) {
  pc::reset_machine();
  auto host = pc::make_headless_host(events);
  EXPECT_NE(host, nullptr) << events;
  host->on_starved = [](pc::Machine&) { throw NoEventLeft(); };
  pc::machine().attach_host(std::move(host));
  args.insert(args.begin(), "tintorix");
  InProcessRun run;
  testing::internal::CaptureStdout();
  try {
    run.exit_code = run_tintorix(static_cast<int>(args.size()), args.data());
    run.ended = true;
  } catch (const NoEventLeft&) {
  }
  run.output = testing::internal::GetCapturedStdout();
  return run;
}

pc::Vga::Rgb dac(uint8_t index) { return pc::machine().vga.dac(index); }
pc::Vga::Rgb rgb(const PaletteEntry& e) {
  return {static_cast<uint8_t>(e.red & 63), static_cast<uint8_t>(e.green & 63),
          static_cast<uint8_t>(e.blue & 63)};
}

using ProgramRun = test_support::CommandRun;

ProgramRun run_binary(const std::string& settings, const std::string& args) {
  const std::string command = "env -u PC_EVENTS -u PC_SNAPSHOT " + settings + " " TINTORIX_BIN " " +
                              args + " </dev/null 2>/dev/null";
  return test_support::run_command(command);
}

std::string help_text() {
  std::string text;
  for (const char* line : kHelpLines) text += std::string(line) + "\n";
  return text;
}

TEST(TintorixCommandLine, HelpForNoEmptyOrDashHParameter) {
  EXPECT_EQ(std::string(kHelpLines[4]), " param[3] : \"sort\" trie possible de 1 à 9 .");
  EXPECT_EQ(std::string(kHelpLines[6]), " param[5] : \"1\"..\"9\", points d'echantillonage.");
  for (const char* args : {"", "''", "-h", "-h nuance", "'' pas"}) {
    const ProgramRun run = run_binary("PC_DISPLAY=headless", args);
    EXPECT_EQ(run.exit_code, 1) << args;
    EXPECT_EQ(run.output, help_text()) << args;
  }
  // "-H" is a parameter like any other: the program starts, and here waits for the mouse.
  const ProgramRun run = run_binary("PC_DISPLAY=headless", "-H");
  EXPECT_EQ(run.exit_code, pc::kExitNoEventLeft);
  EXPECT_EQ(run.output.find("AIDE"), std::string::npos);
}

// A display that shows text only.
class TextOnlyHost : public pc::Host {
 public:
  uint64_t now_ns() override { return 0; }
  void poll(pc::Machine&, pc::PollKind) override {}
  void wait(pc::Machine&, uint64_t, pc::WaitKind) override {}
  void present(pc::Machine&) override {}
  bool has_mouse() const override { return true; }
};

TEST(TintorixCommandLine, WithoutGraphicsItEndsWithAnEmptyLine) {
  pc::reset_machine();
  pc::machine().attach_host(std::make_unique<TextOnlyHost>());
  const char* args[] = {"tintorix", "x"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_tintorix(2, args), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_EQ(pc::machine().video.mode(), 3);
}

// Nowhere to show the picture (no window system, no terminal): the program runs as when the mode
// cannot be set, and one line on standard error says why. The display asked for by name is kept.
TEST(TintorixCommandLine, WithNoWindowAndNoTerminalOneLineSaysWhy) {
  const struct {
    const char* settings;
    int exit_code;
    const char* output;
    const char* reason;  // in the one line on standard error
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY -u PC_DISPLAY", 0, "\n", "not a terminal"},
      {"-u DISPLAY -u WAYLAND_DISPLAY PC_DISPLAY=terminal", pc::kExitBadSetting, "",
       "must be a terminal"},
  };
  for (const auto& c : cases) {
    const std::string command = std::string("env -u PC_EVENTS -u PC_SNAPSHOT ") + c.settings +
                                " " TINTORIX_BIN " x </dev/null 2>&1 >/dev/null";
    const ProgramRun errors = test_support::run_command(command);
    EXPECT_EQ(errors.exit_code, c.exit_code) << c.settings;
    EXPECT_NE(errors.output.find(c.reason), std::string::npos) << errors.output;
    EXPECT_EQ(std::count(errors.output.begin(), errors.output.end(), '\n'), 1) << errors.output;
    const ProgramRun run = run_binary(c.settings, "x");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.settings;
    EXPECT_EQ(run.output, c.output) << c.settings;
  }
}

TEST(TintorixRun, BothButtonsEndInTextModeWithTheModeNumber) {
  const InProcessRun run = run_with_events({"x"}, "mouse 90 240\nmouse 100 200 left right\n");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "7\n");
  EXPECT_EQ(pc::machine().video.mode(), 3);
}

TEST(TintorixRun, StartUpDrawsDiscPanelsAndCursor) {
  const InProcessRun run = run_with_events({"x"}, "mouse 90 240\n");
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(dac(1), rgb(white_palette()[0]));
  EXPECT_EQ(dac(222), (pc::Vga::Rgb{63, 0, 0}));
  EXPECT_EQ(dac(235), (pc::Vga::Rgb{0, 30, 63}));
  EXPECT_EQ(dac(253), (pc::Vga::Rgb{51, 51, 51}));
  EXPECT_EQ(read_point(300, 80), 253);  // the grey in the large swatch
  EXPECT_EQ(read_point(270, 10), 255);
  EXPECT_EQ(read_point(265, 180), 222);  // the red bar starts full
  EXPECT_EQ(read_point(120, 220), 117);  // row 8, column 7: the 117th cell
  EXPECT_EQ(read_point(90, 240), kCursorOutline);
  EXPECT_EQ(read_point(92, 242), kCursorBody);
}

TEST(TintorixRun, OutsideTheDiscTheLastColourStays) {
  // (150, 216) is logical (34.3, 0): angle 0 at a sixth of the radius.
  const Polar inside = polar_coordinates(150 / 0.7 - 180, 216 / 1.2 - 180);
  const Colour expected = colour_at(inside.radius, inside.angle, Variant::white);
  for (const char* events : {"mouse 90 240\nmouse 150 216\n",
                             "mouse 90 240\nmouse 150 216\nmouse 340 300\nmouse 345 10\n"}) {
    const InProcessRun run = run_with_events({"x"}, events);
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(dac(255), (pc::Vga::Rgb{static_cast<uint8_t>(expected.red),
                                      static_cast<uint8_t>(expected.green),
                                      static_cast<uint8_t>(expected.blue)}))
        << events;
    const Rgb16 half = half_complement(expected);
    EXPECT_EQ(dac(254).blue, half.blue);
    // The blue bar shrank to 430 - 4 x blue, the strip's last row cleared with it.
    EXPECT_EQ(read_point(295, 430 - 4 * expected.blue + 1), 224);
    EXPECT_EQ(read_point(295, 430 - 4 * expected.blue - 1), 0);
  }
}

TEST(TintorixRun, KeysAreNoticedAtTheNextMovement) {
  const struct {
    const char* events;
    bool black;
  } cases[] = {
      {"mouse 90 240\nkey s\nmouse 90 240\nmouse 90 240\n", false},
      {"mouse 90 240\nkey s\nmouse 90 240\nmouse 91 240\n", true},
      {"mouse 90 240\nkey s\nmouse 91 240\nkey s\nmouse 92 240\n", false},  // and back
      {"mouse 90 240\nkey x\nmouse 91 240\n", false},
  };
  for (const auto& c : cases) {
    run_with_events({"x"}, c.events);
    EXPECT_EQ(model().variant == Variant::black, c.black) << c.events;
    EXPECT_EQ(dac(1), rgb((c.black ? black_palette() : white_palette())[0])) << c.events;
  }
}

TEST(TintorixRun, LampsStepThePaletteAndItsOffset) {
  const PaletteEntry& first = white_palette()[0];
  const InProcessRun run =
      run_with_events({"x"}, "mouse 265 445\nmouse 265 445 left\nmouse 265 445\n");
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(dac(1).red, (first.red + 1) % 63);
  EXPECT_EQ(dac(1).green, first.green);
  EXPECT_EQ(model().offsets.red, 1);
  run_with_events({"x"}, "mouse 295 445\nmouse 295 445 right\nmouse 295 445\n");
  EXPECT_EQ(dac(1).blue, (first.blue - 1 + 64) % 64);
  EXPECT_EQ(model().offsets.blue, 1);  // |(0 - 1) rem 64|
}

TEST(TintorixRun, StepModeBothButtonsOverTheLampsDoNotEnd) {
  const char* events = "mouse 265 445\nmouse 265 445 left right\nmouse 265 445\nmouse 100 100\n";
  EXPECT_FALSE(run_with_events({"x", "pas"}, events).ended);
  EXPECT_TRUE(run_with_events({"x", "x"}, events).ended);
}

TEST(TintorixRun, APickedColourIsDrawnInItsRegister) {
  // The right button picks the pixel above-left of the pointer: cell 117; the left button then
  // draws from the cursor's last position to above-left of the pointer.
  // After every movement the keyboard is polled, which takes the next event too.
  const InProcessRun run =
      run_with_events({"x"},
                      "mouse 90 240\nmouse 126 217\nmouse 126 217\n"
                      "mouse 126 217 right\nmouse 60 300 left\nmouse 60 300\n");
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(read_point(59, 299), 117);
  int drawn = 0;
  for (int y = 240; y < 290; ++y)
    for (int x = 60; x < 120; ++x) drawn += read_point(x, y) == 117 && (x < 94 || x > 126);
  EXPECT_GT(drawn, 20);  // the line crosses other cells in register 117
}

TEST(TintorixHeadless, SnapshotsShowTheScreenAsAPicture) {
  const std::string dir = testing::TempDir();
  const std::string events_path = dir + "/tintorix_events";
  const std::string snap = dir + "/tintorix_snap.png";
  std::ofstream(events_path) << "mouse 90 240\nmouse 150 216\nmouse 200 300\nsnap " << snap
                             << "\nmouse 200 300 left right\n";
  std::remove(snap.c_str());
  const ProgramRun run = run_binary("PC_DISPLAY=headless PC_EVENTS=" + events_path, "nuance");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "7\n");
  std::ifstream png(snap, std::ios::binary);
  ASSERT_TRUE(png);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  const auto be32 = [&](int o) {
    return header[o] << 24 | header[o + 1] << 16 | header[o + 2] << 8 | header[o + 3];
  };
  EXPECT_EQ(be32(16), 360);
  EXPECT_EQ(be32(20), 480);
}

#ifdef PC_HAVE_SDL2
// The window shows the 360 x 480 mode at the monitor's 4:3, read back from SDL's display-less
// driver: wide pixels, so the disc (253 x 433 pixels of the mode) is about as wide as tall.
TEST(TintorixWindow, ShowsTheModeAtTheMonitorsShape) {
  run_with_events({"x"}, "mouse 90 240\n");  // the start-up picture
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  pc::Machine& m = pc::machine();
  auto window = pc::make_window_host(m);
  if (!window) GTEST_SKIP() << "no SDL video driver here";
  window->present(m);
  SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
  ASSERT_NE(renderer, nullptr);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  EXPECT_EQ(out_w * 3, out_h * 4) << out_w << " x " << out_h;  // the window opens at 4:3
  std::vector<uint32_t> shown(static_cast<size_t>(out_w) * out_h);
  ASSERT_EQ(
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), out_w * 4), 0);
  const auto at = [&](int x, int y) {
    return shown[static_cast<size_t>(y) * out_w + x] & 0xFFFFFF;
  };

  std::vector<uint32_t> picture;
  int w = 0, h = 0;
  m.vga.render(picture, w, h);
  ASSERT_EQ(w, 360);
  ASSERT_EQ(h, 480);
  // Every shown pixel is the mode's pixel under its centre (nearest, no blending).
  for (int y = 0; y < out_h; y += 7)
    for (int x = 0; x < out_w; x += 5) {
      const size_t under = static_cast<size_t>((2 * y + 1) * h / (2 * out_h)) * w +
                           static_cast<size_t>((2 * x + 1) * w / (2 * out_w));
      ASSERT_EQ(at(x, y), picture[under] & 0xFFFFFF) << x << "," << y;
    }
  // The disc: its middle row from the left edge, and a middle column from the top, up to the
  // first black pixel.
  int disc_w = 0, disc_h = 0;
  while (disc_w < out_w && at(disc_w, out_h * 216 / 480) != 0) ++disc_w;
  while (disc_h < out_h && at(out_w * 126 / 360, disc_h) != 0) ++disc_h;
  EXPECT_NEAR(disc_w, out_w * 253 / 360, 1);  // x 0 to 252 of the mode
  EXPECT_NEAR(disc_h, out_h * 433 / 480, 1);  // y 0 to 432
  // The program's own correction (x / 0.7, y / 1.2) leaves it 4 % wider than tall at 4:3,
  // where square pixels showed a tall oval (252 x 432).
  EXPECT_NEAR(static_cast<double>(disc_w) / disc_h, 1.04, 0.01);
  window.reset();
}
#endif

}  // namespace
}  // namespace tintorix
