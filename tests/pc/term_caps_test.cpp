// What the terminal host reads from terminfo entries: the entries of the system's database,
// read as the host reads them at start.
#include "pc/hosts/term_caps.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pc {
namespace {

// Reads TERM's entry; restores TERM afterwards.
class TermCapsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (saved_.empty())
      unsetenv("TERM");
    else
      setenv("TERM", saved_.c_str(), 1);
  }
  bool Read(const char* term) {
    setenv("TERM", term, 1);
    return read_terminal_description();
  }
  std::string saved_ = std::getenv("TERM") ? std::getenv("TERM") : "";
};

TEST_F(TermCapsTest, TheHostsOwnSequencesCarryNoDelays) {
  // vt100's cursor motion asks for 5 ms of padding ($<5>): written as it stands, the text
  // "$<5>" would show on the terminal.
  ASSERT_TRUE(Read("vt100"));
  EXPECT_EQ(cursor_motion(24, 0), "\x1b[25;1H");
  EXPECT_EQ(alternate_screen_leave().find("$<"), std::string::npos);
  bool bce = false, ech = false;
  std::string hidden, normal, tall;
  EXPECT_FALSE(takes_ansi_output(&bce, &ech, &hidden, &normal, &tall));  // no indn, no rin
}

TEST_F(TermCapsTest, TerminalsAndTheirColours) {
  struct Case {
    const char* term;
    bool ansi_output, colours;
    int colour_count;
  };
  for (const Case& c : {Case{"xterm-256color", true, true, 256}, Case{"vt100", false, false, 0},
                        Case{"linux", false, true, 8}}) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(Read(c.term));
    bool bce = false, ech = false;
    std::string hidden, normal, tall;
    EXPECT_EQ(takes_ansi_output(&bce, &ech, &hidden, &normal, &tall), c.ansi_output);
    EXPECT_EQ(has_colour_caps(), c.colours);
    EXPECT_EQ(colour_count(), c.colour_count);
  }
  EXPECT_FALSE(Read("no-such-terminal-here"));
}

}  // namespace
}  // namespace pc
