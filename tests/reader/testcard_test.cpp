// The test card in a real terminal: tmux at 80x25 runs pc-testcard on the terminal host, keys and
// mouse reports are typed into it, and the screen is read back with its colours.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/cp437.hpp"
#include "tests/common/run_command.hpp"

namespace volumina {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and gives its standard output.
std::string Shell(const std::string& command) { return test_support::run_command(command).output; }

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

fs::path TestcardPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "pc-testcard"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One cell of a captured screen: its text and the SGR state it was drawn with.
struct Cell {
  std::string text;
  std::string fg = "default", bg = "default";
  bool blink = false;
};

// Decodes `capture-pane -e` output into rows of cells; an SGR state holds until changed, across
// line ends too.
std::vector<std::vector<Cell>> DecodeScreen(const std::string& screen) {
  std::vector<std::vector<Cell>> rows;
  Cell state;
  for (const std::string& line : Lines(screen)) {
    rows.push_back({});
    std::vector<Cell>& cells = rows.back();
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> params;
        std::istringstream in(line.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(in, p, ';');)
          params.push_back(p.empty() ? 0 : std::stoi(p));
        if (params.empty()) params.push_back(0);
        for (size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0) {
            state = Cell{};
          } else if (p == 5) {
            state.blink = true;
          } else if (p == 25) {
            state.blink = false;
          } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? state.fg : state.bg) = "256:" + std::to_string(params[k + 2]);
            k += 2;
          } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
            (p == 38 ? state.fg : state.bg) = "rgb:" + std::to_string(params[k + 2]) + "," +
                                              std::to_string(params[k + 3]) + "," +
                                              std::to_string(params[k + 4]);
            k += 4;
          } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            state.fg = "16:" + std::to_string(p);
          } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            state.bg = "16:" + std::to_string(p);
          } else if (p == 39) {
            state.fg = "default";
          } else if (p == 49) {
            state.bg = "default";
          }
        }
        i = end + 1;
        continue;
      }
      size_t length = 1;
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte >= 0xF0)
        length = 4;
      else if (byte >= 0xE0)
        length = 3;
      else if (byte >= 0xC0)
        length = 2;
      Cell cell = state;
      cell.text = line.substr(i, length);
      cells.push_back(cell);
      i += length;
    }
  }
  return rows;
}

// A tmux server of its own, 80x25, running one command.
class Tmux {
 public:
  explicit Tmux(const std::string& command) {
    socket_ = "volumina-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
    Run("new-session -d -x 80 -y 25 " + Quote(command));
  }
  ~Tmux() { Run("kill-server"); }

  std::string Run(const std::string& arguments) const {
    return Shell("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Screen() const { return Run("capture-pane -p"); }
  std::string ColouredScreen() const { return Run("capture-pane -p -e"); }
  void Keys(const std::string& keys) const { Run("send-keys " + keys); }
  void Bytes(const std::string& bytes) const {
    std::string hex;
    char two[4];
    for (const char c : bytes) {
      std::snprintf(two, sizeof two, " %02x", static_cast<unsigned char>(c));
      hex += two;
    }
    Run("send-keys -H" + hex);
  }

  // Waits until the screen satisfies *ready*: the program runs in another process, so the test
  // looks again until it has reacted (a generous bound marks a program that never does).
  bool WaitFor(const std::function<bool(const std::string&)>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(Screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
  static inline int counter_ = 0;
};

class TestcardInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Shell("command -v tmux").empty()) << "tmux is needed (tools/setup.sh installs it)";
    ASSERT_TRUE(fs::exists(TestcardPath())) << TestcardPath();
    char pattern[] = "/tmp/testcard-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pid_file_ = (dir_ / "pid").string();
    // The card runs in the foreground of a shell that then reports how it ended and the
    // terminal's modes; leaks are not this test's business.
    const std::string command =
        "env -u PC_DISPLAY -u PC_EVENTS -u PC_SNAPSHOT -u PC_VIDEO_MODE PC_MOUSE=on "
        "ASAN_OPTIONS=detect_leaks=0 sh -c " +
        Quote("echo $$ > " + pid_file_ + "; exec " + TestcardPath().string()) +
        "; echo \"fin=$?\"; echo \"tty: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e "
        "'-*echo' | tr '\\n' ' ')\"; sleep 600";
    tmux_ = std::make_unique<Tmux>(command);
    ASSERT_TRUE(tmux_->WaitForText("Échap : fin de la mire")) << tmux_->Screen();
  }
  void TearDown() override {
    tmux_.reset();
    fs::remove_all(dir_);
  }

  // The line of the last key read.
  std::string KeyLine() const {
    for (const auto& line : Lines(tmux_->Screen()))
      if (line.find("Dernière touche") != std::string::npos) return line;
    return "";
  }
  // Types *keys* (tmux key names) and waits for the key line to show *shown*.
  void ExpectKey(const std::string& keys, const std::string& shown) {
    tmux_->Keys(keys);
    EXPECT_TRUE(tmux_->WaitFor([&](const std::string&) {
      return KeyLine().find(shown) != std::string::npos;
    })) << keys
        << " gives: " << KeyLine();
  }
  // Waits for the shell's report after the card has ended.
  std::string EndReport() const {
    tmux_->WaitForText("tty:");
    for (const auto& line : Lines(tmux_->Screen()))
      if (line.find("tty:") != std::string::npos) return line;
    return "";
  }

  fs::path dir_;
  std::string pid_file_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(TestcardInTerminal, ShowsTheCodePageInUnicode) {
  const std::vector<std::string> lines = Lines(tmux_->Screen());
  ASSERT_GE(lines.size(), 20u);
  const char digits[] = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    std::string expected = "│" + std::string(1, digits[high]) + " ";
    for (int low = 0; low < 16; ++low) {
      expected += std::string(pc::cp437::utf8(static_cast<uint8_t>(high * 16 + low))) + " ";
    }
    expected += "│";
    EXPECT_EQ(lines[static_cast<size_t>(2 + high)].substr(0, expected.size()), expected)
        << "code page row " << digits[high];
  }
  EXPECT_NE(lines[2].find("☺ ☻ ♥ ♦ ♣ ♠"), std::string::npos);
  EXPECT_NE(lines[0].find("Mire du PC émulé"), std::string::npos);
  EXPECT_NE(lines[12].find("┌──┐ ╔══╗ ┌──╖ ╔══╕ ╓──╖ ╒══╕ ████ ▄──▄"), std::string::npos);
}

TEST_F(TestcardInTerminal, ShowsTheColourAttributes) {
  const std::vector<std::vector<Cell>> rows = DecodeScreen(tmux_->ColouredScreen());
  ASSERT_GE(rows.size(), 11u);
  // Screen rows 3-10, columns 40-71: attribute (background, foreground) as two hex digits.
  std::map<std::string, int> foregrounds, backgrounds;
  for (int background = 0; background < 8; ++background) {
    const std::vector<Cell>& cells = rows[static_cast<size_t>(2 + background)];
    ASSERT_GE(cells.size(), 72u);
    for (int foreground = 0; foreground < 16; ++foreground) {
      const Cell& cell = cells[static_cast<size_t>(39 + 2 * foreground)];
      EXPECT_EQ(cell.text, std::string(1, "0123456789ABCDEF"[background]));
      if (background == 1) foregrounds[cell.fg] = foreground;
      EXPECT_EQ(cell.bg, cells[39].bg) << "row " << background;
    }
    backgrounds[cells[39].bg] = background;
  }
  EXPECT_EQ(foregrounds.size(), 16u) << "16 distinct foreground colours";
  EXPECT_EQ(backgrounds.size(), 8u) << "8 distinct background colours";
  // The card itself is attribute 17h: the background of row 1 of the table.
  const std::vector<Cell>& row2 = rows[1];
  const std::vector<Cell>& row4 = rows[3];
  EXPECT_EQ(row2[36].bg, row4[39].bg);
  // " clignotant " on row 11 is attribute 8Eh: blinking.
  const std::vector<Cell>& row11 = rows[10];
  ASSERT_GE(row11.size(), 64u);
  EXPECT_EQ(row11[60].text, "c");
  EXPECT_TRUE(row11[60].blink);
  EXPECT_FALSE(row11[40].blink);
}

TEST_F(TestcardInTerminal, DecodesKeysIntoBiosCodes) {
  ExpectKey("F1", "caractère 00h, code de balayage 3Bh");
  ExpectKey("a", "caractère 61h « a », code de balayage 1Eh");
  ExpectKey("BTab", "caractère 00h, code de balayage 0Fh");
  ExpectKey("M-P", "caractère 00h, code de balayage 19h");
  ExpectKey("C-NPage", "caractère 00h, code de balayage 76h");
  ExpectKey("M-F1", "caractère 00h, code de balayage 68h");
  ExpectKey("F12", "caractère 00h, code de balayage 86h");
  ExpectKey("Enter", "caractère 0Dh, code de balayage 1Ch");
  ExpectKey("é", "caractère 82h « é »");
  // The card runs in an orphaned process group, where no stop could be continued: Ctrl-Z is
  // the key.
  ExpectKey("C-z", "caractère 1Ah, code de balayage 2Ch");
}

TEST_F(TestcardInTerminal, ReadsTheMouseAndEditsTheField) {
  // SGR mouse reports: left button pressed at column 10, row 5, then released.
  tmux_->Bytes("\x1b[<0;10;5M");
  EXPECT_TRUE(tmux_->WaitForText("colonne 10, ligne  5, boutons : gauche")) << tmux_->Screen();
  tmux_->Bytes("\x1b[<0;10;5m");
  EXPECT_TRUE(tmux_->WaitForText("colonne 10, ligne  5, boutons : ------")) << tmux_->Screen();
  // A click on the field opens it; the typed text shows there, Enter leaves it.
  tmux_->Bytes("\x1b[<0;15;23M");
  tmux_->Bytes("\x1b[<0;15;23m");
  tmux_->Keys("-l " + Quote("Été"));
  tmux_->Keys("Enter");
  EXPECT_TRUE(tmux_->WaitForText("fin par 0Dh")) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find(" Saisie :  Été"), std::string::npos) << tmux_->Screen();
}

TEST_F(TestcardInTerminal, ASmallWindowShowsANoticeUntilEnlarged) {
  tmux_->Run("resize-window -t 0 -x 60 -y 20");
  EXPECT_TRUE(tmux_->WaitForText("Agrandissez la fenêtre : 80 x 25 caractères au moins."))
      << tmux_->Screen();
  tmux_->Run("resize-window -t 0 -x 80 -y 25");
  EXPECT_TRUE(tmux_->WaitForText("Mire du PC émulé")) << tmux_->Screen();
  ExpectKey("F2", "code de balayage 3Ch");
}

TEST_F(TestcardInTerminal, EscLeavesASaneTerminal) {
  tmux_->Keys("Escape");
  const std::string report = EndReport();
  EXPECT_NE(tmux_->Screen().find("fin=0"), std::string::npos) << tmux_->Screen();
  EXPECT_EQ(report, "tty: icanon echo") << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("Cadres 1 à 8"), std::string::npos);  // the last screen stays
}

TEST_F(TestcardInTerminal, SigtermLeavesASaneTerminal) {
  std::ifstream pid_in(pid_file_);
  pid_t pid = 0;
  ASSERT_TRUE(pid_in >> pid);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const std::string report = EndReport();
  EXPECT_NE(tmux_->Screen().find("fin=143"), std::string::npos) << tmux_->Screen();
  EXPECT_EQ(report, "tty: icanon echo") << tmux_->Screen();
}

}  // namespace
}  // namespace volumina
