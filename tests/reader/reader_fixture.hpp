// A fresh emulated PC on the headless host for each test, with the screen and input modules
// started on it, and small readers of display memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina::testing {

struct NoEventLeft : std::runtime_error {
  NoEventLeft() : std::runtime_error("the program waits for input and no event is left") {}
};

// Wraps the headless host so a test can look at the machine whenever the program polls.
class ProbeHost : public pc::Host {
 public:
  explicit ProbeHost(std::unique_ptr<pc::HeadlessHost> inner) : inner_(std::move(inner)) {}
  uint64_t now_ns() override {
    if (on_clock) on_clock();
    return inner_->now_ns();
  }
  void poll(pc::Machine& m, pc::PollKind kind) override {
    if (on_poll) on_poll(m);
    inner_->poll(m, kind);
  }
  void wait(pc::Machine& m, uint64_t deadline_ns, pc::WaitKind kind) override {
    inner_->wait(m, deadline_ns, kind);
  }
  void present(pc::Machine& m) override { inner_->present(m); }
  bool has_mouse() const override { return inner_->has_mouse(); }
  pc::HeadlessHost& inner() { return *inner_; }

  std::function<void(pc::Machine&)> on_poll;
  // Called at every service call (each asks the clock), before the service runs.
  std::function<void()> on_clock;

 private:
  std::unique_ptr<pc::HeadlessHost> inner_;
};

// Builds a fresh machine fed by *events*, starts the modules, and with a mouse resets it.
// A program that waits when no event is left throws NoEventLeft.
inline ProbeHost* BootHeadless(std::string_view events, bool mouse = true) {
  pc::reset_machine();
  auto headless = pc::make_headless_host(events, mouse);
  if (!headless) throw std::invalid_argument("bad events text");
  headless->on_starved = [](pc::Machine&) { throw NoEventLeft(); };
  auto probe = std::make_unique<ProbeHost>(std::move(headless));
  ProbeHost* raw = probe.get();
  pc::machine().attach_host(std::move(probe));
  StartModules();
  ResetMouse();
  return raw;
}

// 1-based row and column, as the modules count them.
inline uint8_t CharAt(int row, int column) {
  return pc::machine().video.char_at(row - 1, column - 1);
}
inline uint8_t AttrAt(int row, int column) {
  return pc::machine().video.attr_at(row - 1, column - 1);
}
// *count* characters of a row from *column* on.
inline std::string RowText(int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text.push_back(static_cast<char>(CharAt(row, c)));
  return text;
}

}  // namespace volumina::testing
