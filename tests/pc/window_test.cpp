// The window host: where window points land in driver units, and SDL's events reaching the
// keyboard buffer and the mouse driver (on SDL's display-less video driver).
#include "pc/hosts/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/machine.hpp"

#ifdef PC_HAVE_SDL2
#include <SDL.h>
#endif

namespace pc {
namespace {

TEST(WindowHost, WindowPointsBecomeDriverUnits) {
  const struct {
    int wx, wy, ww, wh, pw, ph, columns;
    int x, y;
  } cases[] = {
      // Text at 4:3 in a wider window: 1067 x 800 from x = 106.
      {0, 0, 1280, 800, 640, 400, 80, 0, 0},
      {1279, 799, 1280, 800, 640, 400, 80, 639, 199},
      {1160, 768, 1280, 800, 640, 400, 80, 632, 192},  // column 80, row 25
      {1160, 0, 1280, 800, 640, 400, 40, 316, 0},      // 40 columns: 16 pixels a cell
      {0, 59, 640, 600, 640, 400, 80, 0, 0},           // above the letter-box: clamped
      {0, 300, 640, 600, 640, 400, 80, 0, 100},        // 640 x 480 from y = 60
      // 360 x 480: wide pixels, 640 x 480 pillar-boxed from x = 180.
      {180, 0, 1000, 480, 360, 480, 0, 0, 0},
      {10, 10, 1000, 480, 360, 480, 0, 0, 10},  // left of the picture: clamped
      {999, 479, 1000, 480, 360, 480, 0, 359, 479},
      {16, 0, 640, 480, 360, 480, 0, 9, 0},
      {640, 480, 1280, 960, 360, 480, 0, 180, 240},  // scaled twice
      // 320 x 200: tall pixels.
      {0, 12, 640, 480, 320, 200, 0, 0, 5},
      {320, 240, 640, 480, 320, 200, 0, 160, 100},
      {639, 479, 640, 480, 320, 200, 0, 319, 199},
  };
  for (const auto& c : cases) {
    const DriverPoint p = window_to_driver(c.wx, c.wy, c.ww, c.wh, c.pw, c.ph, c.columns);
    EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
    EXPECT_EQ(p.y, c.y) << c.wx << "," << c.wy;
  }
}

#ifdef PC_HAVE_SDL2
TEST(WindowHost, KeysAndMouseReachTheMachine) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  reset_machine();
  Machine& m = machine();
  auto host = make_window_host(m);
  if (!host) GTEST_SKIP() << "no SDL video driver here";
  Host* window = host.get();
  m.attach_host(std::move(host));
  m.present();  // sizes the picture: 640 x 400 text in a window of the same shape

  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "é");
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F1;
  SDL_PushEvent(&e);
  e.key.keysym.sym = SDLK_x;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  window->poll(m, PollKind::keyboard);
  const uint16_t expected[] = {0x0082, 0x3B00, 0x2D00};
  for (uint16_t word : expected) {
    const auto key = m.keyboard.take();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->word(), word);
  }
  EXPECT_TRUE(m.keyboard.empty());

  const uint64_t before = m.input_generation();
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GetWindowFromID(1), &w, &h);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = w - 1;
  e.motion.y = h - 1;
  SDL_PushEvent(&e);
  window->poll(m, PollKind::mouse);
  EXPECT_GT(m.input_generation(), before);
  EXPECT_EQ(m.mouse.x(), 632);
  EXPECT_EQ(m.mouse.y(), 192);
  m.attach_host(nullptr);
}
#endif

}  // namespace
}  // namespace pc
