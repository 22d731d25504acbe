// Host files: the scan of mapped sources (on several threads for a large one), and the writing
// thread's output.
#include "paginor/files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace paginor::files {
namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/paginor-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void spit(const std::string& name, std::string_view text) const {
    std::ofstream out(at(name), std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::string slurp(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

// About 34 MB of chapters (large enough to be scanned in two parts, each by a thread of its own),
// with *extra* put in as the first line that starts from *where* on (a fraction of the text). Its
// chapter count and the line number of *extra*.
struct Large {
  std::string text;
  size_t headings = 0;
  size_t extra_line = 0;
};
Large large_source(double where, const std::string& extra) {
  Large l;
  const std::string line = "  Une ligne ordinaire du num\u00e9ro, texte courant.\r\n";
  const size_t target = 34u << 20;
  size_t lines = 0;
  while (l.text.size() < target) {
    if (l.extra_line == 0 && l.text.size() >= static_cast<size_t>(where * target)) {
      l.text += extra;
      l.extra_line = ++lines;
      continue;
    }
    if (lines % 97 == 0) {
      l.text += "@@ Chapitre " + std::to_string(l.headings++) + "\n";
    } else if (lines % 97 == 1) {
      l.text += "@# not a heading, nor the next line\n@titre 2 30 1Eh\n";
      ++lines;
    } else {
      l.text += line;
    }
    ++lines;
  }
  return l;
}

TEST_F(Files, ALargeSourceIsScannedLikeASmallOne) {
  struct Case {
    double where;
    size_t long_line;  // the size of the extra line without its LF
    bool too_long;
  };
  // The second part starts half way: long lines across that place and at both ends.
  const double across = 0.5 - 35000.0 / (34u << 20);
  const Case cases[] = {
      {across, 70000, true}, {across, 65536, false}, {0.0001, 65537, true},
      {0.9999, 65537, true}, {0.25, 10, false},
  };
  for (const Case& c : cases) {
    const Large l = large_source(c.where, std::string(c.long_line, 'x') + "\n");
    spit("big.pag", l.text);
    const MappedSources mapped = map_sources({at("big.pag")});
    const std::string label = std::to_string(c.where) + " " + std::to_string(c.long_line);
    if (c.too_long) {
      ASSERT_EQ(mapped.errors.size(), 1u) << label;
      EXPECT_EQ(mapped.errors[0], at("big.pag") + ":" + std::to_string(l.extra_line) +
                                      ": a line longer than 65536 bytes: no source line is that "
                                      "long")
          << label;
    } else {
      EXPECT_THAT(mapped.errors, ::testing::IsEmpty()) << label;
      EXPECT_EQ(mapped.headings, l.headings) << label;
    }
  }
  // A last line without its LF counts too.
  const Large l = large_source(0.5, "x\n");
  spit("big.pag", l.text + std::string(65537, 'y'));
  const MappedSources mapped = map_sources({at("big.pag")});
  ASSERT_EQ(mapped.errors.size(), 1u);
  const auto last_line = std::count(l.text.begin(), l.text.end(), '\n') + 1;
  EXPECT_THAT(mapped.errors[0], ::testing::HasSubstr(":" + std::to_string(last_line) + ": "));
}

TEST_F(Files, TheWritingThreadWritesInTheOrderGiven) {
  for (const bool existing : {false, true}) {
    if (existing) spit("out", std::string(100, 'z'));
    std::string expected(40, '\0');
    {
      Writer out(at("out"));
      WriteBehind behind(out, 8, 2);
      behind.seek(20);
      for (const char c : std::string("abcdefghijklmnopqrst")) {
        std::vector<uint8_t> b = behind.buffer();
        ASSERT_EQ(b.size(), 8u);
        b[0] = static_cast<uint8_t>(c);
        behind.put(std::move(b), 1);
      }
      behind.seek(0);
      behind.call([](Writer& w) { w.put(std::string_view("0123456789")); });
      behind.finish();
      EXPECT_EQ(out.commit(0640), "");
    }
    expected.replace(20, 20, "abcdefghijklmnopqrst");
    expected.replace(0, 10, "0123456789");
    EXPECT_EQ(slurp("out"), expected) << existing;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(at("out")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640 & ~mask));
  }
}

TEST_F(Files, AFileWrittenOverAnOldOneHasTheSameBytes) {
  // Over an old file the pieces go to the disk early: a few megabytes, with a seek back.
  std::string text;
  for (int i = 0; text.size() < (9u << 20); ++i) text += "ligne " + std::to_string(i) + "\n";
  for (int round = 0; round < 2; ++round) {
    Writer out(at("out"));
    out.seek(5);
    out.put(text);
    out.seek(0);
    out.put(std::string_view("tete."));
    ASSERT_EQ(out.commit(0644), "");
    EXPECT_EQ(slurp("out"), "tete." + text) << round;
  }
}

}  // namespace
}  // namespace paginor::files
