/*
 * Turns SDL events into key presses and mouse updates for the machine, and draws the machine's
 * screen into a resizable window. WindowHost does the work: open() sets SDL up, poll() and wait()
 * feed events to handle(), and present() draws when the picture has changed. The size of the last
 * picture drawn links the two directions, because mouse positions are mapped back through the same
 * placement. close() undoes whatever open() managed to set up. Without SDL2 only the coordinate
 * mapping remains and no window host is made.
 */
#include "pc/hosts/window.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "pc/cp437.hpp"
#include "pc/hosts/monitor.hpp"
#include "pc/keys.hpp"
#include "pc/machine.hpp"
#include "pc/snapshot.hpp"

#ifdef PC_HAVE_SDL2
#include <SDL.h>
#endif

namespace pc {

// Undoes the monitor placement first, giving a picture pixel, and then turns that pixel into
// driver units. With a 640-pixel-wide picture and 40 columns, pixel (100, 100) gives (100 * 40 * 8
// / 640, 100 * 8 / 16) = (50, 50), which is column 6, row 6 at 8 units a cell.
DriverPoint window_to_driver(int window_x, int window_y, int window_w, int window_h, int picture_w,
                             int picture_h, int text_columns) {
  const MonitorFit fit = fit_monitor(window_w, window_h, picture_w, picture_h);
  // The fitted size is a divisor below, so an empty fit gives the point (0, 0) instead.
  if (fit.width <= 0 || fit.height <= 0) return {};
  // The pixel whose centre the point's centre falls in, as the nearest-pixel scaling shows it.
  const int px =
      std::clamp(static_cast<int>(std::floor((window_x - fit.left + 0.5) * picture_w / fit.width)),
                 0, picture_w - 1);
  const int py =
      std::clamp(static_cast<int>(std::floor((window_y - fit.top + 0.5) * picture_h / fit.height)),
                 0, picture_h - 1);
  if (text_columns == 0) return {px, py};
  // Text modes: 8 units a cell, the cells being 640 / columns by 16 pixels.
  return {px * text_columns * 8 / picture_w, py * 8 / 16};
}

#ifndef PC_HAVE_SDL2

// The null result is the same as for a window that cannot be opened, so callers need only one
// check.
std::unique_ptr<Host> make_window_host(Machine&) { return nullptr; }

#else

namespace {

constexpr uint64_t kBlinkHalfPeriodNs = 266'000'000;  // characters and cursor, about 2 Hz
// The monitor's picture at its smallest whole size: 4:3, every mode stretched to it.
constexpr int kTubeWidth = 640, kTubeHeight = 480;

// The steady clock is used because setting the wall clock must not move deadlines or the blink
// phase.
uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Works in two passes: keys that mean the same whatever Num Lock says come first, then the
// keypad's cursor meanings, which hold only with Num Lock off. An empty result leaves the key to
// the combination or text handling in handle().
std::optional<NamedKey> named_key(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::Enter;
    case SDLK_ESCAPE:
      return NamedKey::Esc;
    case SDLK_TAB:
      return NamedKey::Tab;
    case SDLK_BACKSPACE:
      return NamedKey::Backspace;
    case SDLK_UP:
      return NamedKey::Up;
    case SDLK_DOWN:
      return NamedKey::Down;
    case SDLK_LEFT:
      return NamedKey::Left;
    case SDLK_RIGHT:
      return NamedKey::Right;
    case SDLK_HOME:
      return NamedKey::Home;
    case SDLK_END:
      return NamedKey::End;
    case SDLK_PAGEUP:
      return NamedKey::PgUp;
    case SDLK_PAGEDOWN:
      return NamedKey::PgDn;
    case SDLK_INSERT:
      return NamedKey::Ins;
    case SDLK_DELETE:
      return NamedKey::Del;
    case SDLK_F1:
      return NamedKey::F1;
    case SDLK_F2:
      return NamedKey::F2;
    case SDLK_F3:
      return NamedKey::F3;
    case SDLK_F4:
      return NamedKey::F4;
    case SDLK_F5:
      return NamedKey::F5;
    case SDLK_F6:
      return NamedKey::F6;
    case SDLK_F7:
      return NamedKey::F7;
    case SDLK_F8:
      return NamedKey::F8;
    case SDLK_F9:
      return NamedKey::F9;
    case SDLK_F10:
      return NamedKey::F10;
    case SDLK_F11:
      return NamedKey::F11;
    case SDLK_F12:
      return NamedKey::F12;
    default:
      break;
  }
  if (num_lock) return std::nullopt;  // the keypad's digits come as text
  switch (sym) {
    case SDLK_KP_8:
      return NamedKey::Up;
    case SDLK_KP_2:
      return NamedKey::Down;
    case SDLK_KP_4:
      return NamedKey::Left;
    case SDLK_KP_6:
      return NamedKey::Right;
    case SDLK_KP_7:
      return NamedKey::Home;
    case SDLK_KP_1:
      return NamedKey::End;
    case SDLK_KP_9:
      return NamedKey::PgUp;
    case SDLK_KP_3:
      return NamedKey::PgDn;
    case SDLK_KP_0:
      return NamedKey::Ins;
    case SDLK_KP_PERIOD:
      return NamedKey::Del;
    default:
      return std::nullopt;
  }
}

// Ctrl and left Alt make combinations; right Alt (AltGr) only picks characters.
Modifiers modifiers(SDL_Keymod mod) {
  Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.alt = (mod & KMOD_LALT) != 0;
  // Some systems report AltGr as Ctrl plus right Alt. Without the right Alt test such characters
  // would count as Ctrl combinations, and handle() would drop their text.
  m.ctrl = (mod & KMOD_CTRL) != 0 && (mod & KMOD_RALT) == 0;
  return m;
}

// Builds the BIOS shift flag byte, with Num Lock in 0x20 and Caps Lock in 0x40. Either Alt key
// sets 0x08 here, unlike in modifiers(). Left Shift with Caps Lock on gives 0x02 | 0x40 = 0x42.
uint8_t shift_flags(SDL_Keymod mod) {
  return static_cast<uint8_t>(((mod & KMOD_RSHIFT) ? 0x01 : 0) | ((mod & KMOD_LSHIFT) ? 0x02 : 0) |
                              ((mod & KMOD_CTRL) ? 0x04 : 0) | ((mod & KMOD_ALT) ? 0x08 : 0) |
                              ((mod & KMOD_NUM) ? 0x20 : 0) | ((mod & KMOD_CAPS) ? 0x40 : 0));
}

// Owns the SDL window, renderer and texture, and its share of the video subsystem. open() must
// succeed before the other host calls are made, since they use these objects unchecked.
class WindowHost : public Host {
 public:
  ~WindowHost() override { close(); }

  // On failure returns at once and leaves what was already made in the fields, where the
  // destructor finds and releases it.
  bool open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Set only after the subsystem has started, so that close() quits it exactly once and never
    // without a matching start.
    video_started_ = true;
    // Nearest-pixel scaling. SDL reads this hint when a texture is created, so it has to be set
    // before present() makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const int scale = fitting_scale();
    window_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, kTubeWidth * scale, kTubeHeight * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return false;
    // Tries a renderer synchronised to the display first, then any that SDL offers, then software
    // drawing, so a missing vsync or graphics driver does not prevent the window.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    // Plain characters reach handle() as SDL_TEXTINPUT events, which come only while text input is
    // on.
    SDL_StartTextInput();
    start_ns_ = steady_ns();
    // Read right after start_ns_, so that both values describe the same moment, the zero of
    // now_ns().
    uptime_at_start_ns_ = Pit::host_uptime_ns();
    return true;
  }

  uint64_t now_ns() override { return steady_ns() - start_ns_; }
  uint64_t uptime_at_start_ns() const override { return uptime_at_start_ns_; }
  bool has_mouse() const override { return true; }
  bool shows_graphics() const override { return true; }

  void poll(Machine& m, PollKind) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(m, e);
  }

  bool sleeps_tickless() const override { return true; }

  // Sleeps until an event comes or the deadline passes, then handles everything queued. The
  // deadline is on the now_ns() scale. At 300 ms with something blinking, the next phase change is
  // at (300 / 266 + 1) * 266 = 532 ms, and the sleep ends there at the latest.
  void wait(Machine& m, uint64_t deadline_ns, WaitKind) override {
    const uint64_t now = now_ns();
    // Blinking characters and the cursor are the window's own to draw: it wakes for them.
    if (something_blinks(m))
      deadline_ns = std::min(deadline_ns, (now / kBlinkHalfPeriodNs + 1) * kBlinkHalfPeriodNs);
    SDL_Event e;
    int got;
    // Reached with no deadline only when nothing blinks, as the blink step above replaces it
    // otherwise.
    if (deadline_ns == kNoDeadline) {
      got = SDL_WaitEvent(&e);
    } else {
      // A deadline already past gives 0, which only checks the queue; the unsigned subtraction
      // would wrap without this test.
      const uint64_t timeout_ns = deadline_ns > now ? deadline_ns - now : 0;
      // Rounds up to whole milliseconds: 0.4 ms left becomes 1, not 0, so the caller does not spin
      // through empty waits just before the deadline.
      got = SDL_WaitEventTimeout(&e, static_cast<int>((timeout_ns + 999'999) / 1'000'000));
    }
    if (got != 0) {
      handle(m, e);
      while (SDL_PollEvent(&e)) handle(m, e);
    }
  }

  // Redraws only when the mode kind, the generation or the blink phase differs from the last
  // drawing, or when repaint_ asks for it. This makes frequent calls cheap.
  void present(Machine& m) override {
    const bool text = m.video.text_mode();
    const bool blink_on = ((now_ns() / kBlinkHalfPeriodNs) & 1) == 0;
    // The blink phase counts only in text modes; otherwise a still graphics picture would be
    // redrawn at every phase change.
    const Shown shown{text, text ? m.video.generation() : m.vga.generation(), text && blink_on};
    if (shown == shown_ && !repaint_) return;
    shown_ = shown;
    repaint_ = false;
    const Picture picture = render_picture(m, blink_on);
    if (picture.width <= 0 || picture.height <= 0) return;
    // The texture is kept while the picture size stays the same, and replaced when a mode change
    // alters it.
    if (texture_ == nullptr || picture.width != texture_w_ || picture.height != texture_h_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   picture.width, picture.height);
      if (texture_ == nullptr) return;
      texture_w_ = picture.width;
      texture_h_ = picture.height;
    }
    // Kept with the texture size for mouse_to_driver(), so the pointer is mapped against the
    // picture on show.
    text_columns_ = text ? m.video.columns() : 0;
    // The row length is given in bytes, at 4 per pixel: 640 pixels make 2560.
    SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(),
                      picture.width * static_cast<int>(sizeof(uint32_t)));
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const MonitorFit fit = fit_monitor(out_w, out_h, picture.width, picture.height);
    const SDL_Rect target{fit.left, fit.top, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clearing paints the bars around the picture black; the copy below covers only the fitted
    // rectangle.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    // The driver draws its pointer into text memory; in graphics modes the window's own pointer
    // stands for the driver's when the program shows it.
    SDL_ShowCursor(!text && m.mouse.pointer_shown() ? SDL_ENABLE : SDL_DISABLE);
  }

  void shutdown(Machine&) override { close(); }

 private:
  // Everything present() compares to decide whether the picture on show is still current. A new
  // input that changes the picture has to be added here, or its changes will not be drawn.
  struct Shown {
    bool text = true;
    uint64_t generation = ~0ull;
    bool blink_on = false;
    bool operator==(const Shown&) const = default;
  };

  // Tells wait() whether it must wake for the blink phase. Each cell is a character byte followed
  // by its attribute byte, whose top bit means blinking. A visible cursor settles the question
  // without the scan.
  static bool something_blinks(Machine& m) {
    if (!m.video.text_mode()) return false;
    if (m.video.cursor_visible()) return true;
    const uint8_t* cells = m.video.text_memory();
    for (int i = 0; i < Video::kRows * m.video.columns(); ++i)
      if (cells[2 * i + 1] & 0x80) return true;
    return false;
  }

  // Releases in reverse order of creation, since the texture belongs to the renderer and the
  // renderer to the window. Clearing the fields makes a second call harmless, as when the
  // destructor runs after shutdown().
  void close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }

  // The largest whole scale at which the monitor's 640 x 480 fits on the desktop, at least 1:
  // every mode then shows one axis at a whole number of pixels a pixel.
  static int fitting_scale() {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1;
    // Counts nine tenths of the usable desktop. For 1920 x 1080 that is 1728 / 640 = 2 and 972 /
    // 480 = 2, so the window opens at 1280 x 960.
    const int scale = std::min(usable.w * 9 / 10 / kTubeWidth, usable.h * 9 / 10 / kTubeHeight);
    return std::max(1, scale);
  }

  void mouse_to_driver(Machine& m, int window_x, int window_y) {
    // Events come in window points, the picture is placed in the renderer's pixels (more of
    // them on a high-density display): the pointer goes back through the same placement.
    int w = 0, h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    if (w > 0 && h > 0 && out_w > 0 && out_h > 0) {
      // On a display with two pixels per point, x = 300 in a window 1280 points wide becomes 300 *
      // 2560 / 1280 = 600. The product is formed in 64 bits so that it cannot overflow an int.
      window_x = static_cast<int>(static_cast<int64_t>(window_x) * out_w / w);
      window_y = static_cast<int>(static_cast<int64_t>(window_y) * out_h / h);
      w = out_w;
      h = out_h;
    }
    const DriverPoint p =
        window_to_driver(window_x, window_y, w, h, texture_w_, texture_h_, text_columns_);
    // Buttons come from SDL's current state, not from the event, so motion, press and release
    // share this path. The driver's order is left 1, right 2, middle 4, while SDL's mask puts the
    // middle button before the right.
    const uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    const uint8_t buttons = static_cast<uint8_t>(((state & SDL_BUTTON_LMASK) ? 1 : 0) |
                                                 ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
                                                 ((state & SDL_BUTTON_MMASK) ? 4 : 0));
    m.mouse.host_update(p.x, p.y, buttons, m.video);
    m.input_arrived();
  }

  // An empty key is a combination the BIOS does not report and is ignored. The machine is told of
  // input even when the full buffer refuses the key.
  void press(Machine& m, std::optional<BiosKey> key) {
    if (!key) return;
    m.keyboard.press(*key);
    m.input_arrived();
  }

  void handle(Machine& m, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        m.terminate(0);
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The machine's screen may not have changed, so the flag is needed to get past the
          // comparison in present(). Drawing at once refills the window without waiting for the
          // next regular present.
          repaint_ = true;
          present(m);
        }
        break;
      case SDL_MOUSEMOTION:
        mouse_to_driver(m, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        mouse_to_driver(m, e.button.x, e.button.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const auto mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
        // Set before the key enters the buffer, so the flags already match when the program reads
        // it. Releases matter only for these flags.
        m.keyboard.set_shift_flags(shift_flags(mod));
        if (e.type == SDL_KEYUP) break;
        const Modifiers mods = modifiers(mod);
        // Named keys are tried first, then Ctrl and Alt combinations of ASCII keys. Other presses
        // are left alone here, because their character follows as SDL_TEXTINPUT and would
        // otherwise be entered twice.
        if (const auto named = named_key(e.key.keysym.sym, (mod & KMOD_NUM) != 0)) {
          press(m, bios_key(*named, mods));
        } else if ((mods.ctrl || mods.alt) && e.key.keysym.sym >= 0x20 && e.key.keysym.sym < 0x7F) {
          // Combinations give no text; the key's unshifted character names it.
          if (e.key.keysym.sym == SDLK_SPACE)
            press(m, bios_key(NamedKey::Space, mods));
          else
            press(m, bios_key_for_char(static_cast<uint8_t>(e.key.keysym.sym), mods));
        }
        break;
      }
      case SDL_TEXTINPUT: {
        const Modifiers mods = modifiers(SDL_GetModState());
        if (mods.ctrl || mods.alt) break;  // already given as a combination
        const std::string_view text = e.text.text;
        for (size_t i = 0; i < text.size();) {
          // The loop has no step of its own and relies on decode_utf8 to move i forward.
          const auto cp = cp437::decode_utf8(text, i);
          const auto byte = cp ? cp437::from_unicode(*cp) : std::nullopt;
          if (!byte) continue;
          // The text already has Shift and the layout applied, so no modifiers are passed: 'A'
          // goes in as scan code 0x1E with character 'A'.
          press(m, bios_key_for_char(*byte, {}).value_or(BiosKey{0, *byte}));
        }
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Size of the current texture, and so of the picture that mouse positions refer to.
  int texture_w_ = 0, texture_h_ = 0;
  int text_columns_ = 80;
  bool video_started_ = false;
  // Starts true so that the first present() draws whatever the state is.
  bool repaint_ = true;
  Shown shown_;
  uint64_t start_ns_ = 0;
  uint64_t uptime_at_start_ns_ = 0;
};

}  // namespace

std::unique_ptr<Host> make_window_host(Machine&) {
  auto host = std::make_unique<WindowHost>();
  // Returning here destroys the host, and its destructor releases whatever open() had made.
  if (!host->open()) return nullptr;
  return host;
}

#endif

}  // namespace pc
