// Waits and questions: KeyPressed and Ctrl-C, WaitKeyOrClick and the pointer, AskChoice by key
// and by click, Delay in timer ticks, UpperCase.
#include "reader/input/Fonction.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "reader/core/MemvVars.hpp"
#include "reader/input/Ticker.hpp"
#include "reader/screen/Grafik.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::AttrAt;
using testing::BootHeadless;
using testing::NoEventLeft;

TEST(Fonction, DelayCountsTicks) {
  for (const uint16_t ticks : {0, 1, 5, 500}) {
    testing::ProbeHost* probe = BootHeadless("", false);
    const uint64_t before = probe->inner().clock_ticks();
    Delay(ticks);
    // One more tick than asked passes: the first one may come at once after the call.
    EXPECT_EQ(probe->inner().clock_ticks() - before, ticks + 1u) << ticks;
    EXPECT_EQ(vars().Ticks, ticks + 1);
  }
}

TEST(Fonction, KeyPressedDropsCtrlC) {
  BootHeadless("key Ctrl-c\n", false);
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(pc::machine().keyboard.empty());

  BootHeadless("key Ctrl-c\nkey Ctrl-c\nkey a\n", false);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());  // the key stays in the buffer
  uint16_t code = 0;
  EXPECT_FALSE(ReadKey(code));
  EXPECT_EQ(code, 'a');

  BootHeadless("", false);
  EXPECT_FALSE(KeyPressed());  // nothing waiting: a poll, not a wait
}

TEST(Fonction, WaitKeyOrClickShowsThePointerForTheWait) {
  for (const bool visible_before : {false, true}) {
    testing::ProbeHost* probe = BootHeadless("wait 2\nkey x\nkey y\n");
    SetPointerVisible(visible_before);
    bool shown_while_waiting = false;
    probe->on_poll = [&](pc::Machine& m) { shown_while_waiting |= m.mouse.pointer_shown(); };
    WaitKeyOrClick();
    probe->on_poll = nullptr;
    EXPECT_TRUE(shown_while_waiting);
    EXPECT_EQ(pc::machine().mouse.pointer_shown(), visible_before);
    EXPECT_EQ(PointerVisible(), visible_before);
    EXPECT_EQ(pc::machine().mouse.hide_count(), visible_before ? 0 : 1);
    // The key that ended the wait is consumed; the next one is still to come.
    uint16_t code = 0;
    ReadKey(code);
    EXPECT_EQ(code, 'y');
  }
}

TEST(Fonction, WaitKeyOrClickEndsOnAClickOnceReleased) {
  BootHeadless("mouse 40 40 left\nwait 3\nmouse 40 40\nkey z\n");
  WaitKeyOrClick();
  EXPECT_FALSE(vars().LeftButton);
  EXPECT_EQ(pc::machine().mouse.buttons(), 0);
  uint16_t code = 0;
  ReadKey(code);
  EXPECT_EQ(code, 'z');
}

TEST(Fonction, WaitKeyOrClickWithoutAMouse) {
  BootHeadless("key Enter\n", false);
  WaitKeyOrClick();
  EXPECT_THROW(WaitKeyOrClick(), NoEventLeft);  // it does wait for a key
}

// The quit question: "O" at row 14 column 32, "N" at row 14 column 44, drawn in 7Eh.
TEST(Fonction, AskChoiceByKeyAndByClick) {
  const struct {
    const char* events;
    bool mouse;
    char answer;
    uint8_t o_attribute, n_attribute;
  } cases[] = {
      // A click is a press, a tick or more, and a release.
      {"key o", true, 'O', 0x7F, 0x70},
      {"key O", false, 'O', 0x7F, 0x70},
      {"key n", true, 'N', 0x70, 0x7F},
      {"key Esc", true, 0x1B, 0x7E, 0x7E},
      {"key x", false, 'X', 0x7E, 0x7E},
      {"key End", true, 'O', 0x7F, 0x70},  // scan code 4Fh is "O"
      {"key Ctrl-c\nkey n", true, 'N', 0x70, 0x7F},
      {"mouse 248 104 left\nwait 1\nmouse 248 104", true, 'O', 0x7F, 0x70},
      {"mouse 344 104 left\nwait 1\nmouse 344 104", true, 'N', 0x70, 0x7F},
      {"mouse 8 8 right\nwait 1\nmouse 8 8", true, 'N', 0x70, 0x7F},
      // A left click beside the letters answers nothing; the key then does.
      {"mouse 256 104 left\nwait 1\nmouse 256 104\nwait 2\nkey o", true, 'O', 0x7F, 0x70},
  };
  for (const auto& c : cases) {
    BootHeadless(c.events, c.mouse);
    WriteString("[O]ui       [N]on", 14, 31, 0x7E);
    EXPECT_EQ(AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N'), c.answer) << c.events;
    EXPECT_EQ(AttrAt(14, 32), c.o_attribute) << c.events;
    EXPECT_EQ(AttrAt(14, 44), c.n_attribute) << c.events;
    EXPECT_EQ(AttrAt(14, 31), 0x7E) << c.events;
    EXPECT_FALSE(pc::machine().mouse.pointer_shown()) << c.events;  // hidden as before
    EXPECT_EQ(pc::machine().mouse.buttons(), 0) << c.events;
  }
}

TEST(Fonction, AskChoiceReturnsTheLettersAsGiven) {
  BootHeadless("key D\n", false);
  EXPECT_EQ(AskChoice(14, 28, 14, 45, 0x7F, 0x70, 'i', 'd'), 'd');
}

TEST(Fonction, UpperCaseIsPlainAscii) {
  char text[8] = "\x82t\x82 az";
  UpperCase(text);
  EXPECT_STREQ(text, "\x82T\x82 AZ");
  char full[3] = {'a', 'b', 'c'};  // no NUL: the whole array
  UpperCase(full);
  EXPECT_EQ(std::string(full, 3), "ABC");
  char stops[6] = {'a', '\0', 'b', 'c', '{', '`'};
  UpperCase(stops);
  EXPECT_EQ(std::string(stops, 6), std::string("A\0bc{`", 6));
}

}  // namespace
}  // namespace volumina
