// The reader's search (Ctrl-F) timed two ways:
//  - through the sample issue, for a few texts, against a millisecond;
//  - through a generated document of about 60 MB, side by side with `grep -i -F` on the same
//    text extracted as UTF-8 (cleaned as for printing), both asked for the same text; the lines
//    each one finds are compared before any figure is printed.
// Usage: search_bench [megabytes]   (60 by default)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "docformat/docformat.hpp"
#include "pc/cp437.hpp"
#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/Printing.hpp"
#include "reader/tools/Recherche.hpp"

extern char** environ;

namespace {

using namespace volumina;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Spread {
  double median = 0, min = 0, max = 0;
};
// Takes a copy, so the caller's samples keep their order. The median is element size / 2 of the
// sorted values: the fifth of 9, the 151st of 300. The list must not be empty.
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

void Boot(const std::string& document) {
  FreePage();
  pc::reset_machine();
  pc::machine().attach_host(pc::make_headless_host("", false));
  StartModules();
  InitPage();
  OpenDocument(document.c_str());
  // The outcome of OpenDocument is read from this flag; without a document there is nothing to
  // time, so the program stops.
  if (!vars().DocumentOpen) {
    std::fprintf(stderr, "search_bench: cannot open %s\n", document.c_str());
    std::exit(1);
  }
}

// ---- a large generated document ----

// Words in code page 437. The searched texts appear only in accented forms, so that grep,
// which folds case but not accents, finds the same lines.
const std::array<const char*, 24> kWords = {"la",
                                            "le",
                                            "des",
                                            "lecteur",
                                            "page",
                                            "chapitre",
                                            "\x82t\x82",
                                            "texte",
                                            "fen\x88tre",
                                            "\x82"
                                            "cran",
                                            "bouton",
                                            "avec",
                                            "pour",
                                            "num\x82ro",
                                            "disque",
                                            "\x82"
                                            "criture",
                                            "tr\x8As",
                                            "sous",
                                            "ligne",
                                            "fichier",
                                            "programme",
                                            "o\x97",
                                            "premi\x8Are",
                                            "c\x93t\x82"};
// Two words in mixed case: 0x82 and 0x90 are the small and capital e acute. The search has to fold
// that pair, as grep does in UTF-8, for the two line lists to agree.
const std::array<const char*, 4> kRare = {"m\x82moire", "M\x82moire", "M\x90MOIRE", "\x90l\x8Ave"};

struct Generated {
  std::string document;              // path of the program file
  std::string extract;               // path of the UTF-8 text, the chapters' lines in table order
  std::vector<uint32_t> first_line;  // line number in the extract of each chapter's line 0
};

// Makes the texts first, because the chapter table in front of them needs their sizes; then the
// table, and last, in one pass over the texts, the extract and the encoded chapters. The seed is
// fixed, so the same size gives the same document on each run.
Generated Generate(size_t megabytes, const std::string& folder) {
  constexpr uint32_t kImage = 512;
  constexpr size_t kChapterBytes = 100'000;
  // 60 megabytes make 600 chapters; a size of 0 still makes one.
  const size_t chapters = std::max<size_t>(1, megabytes * 1'000'000 / kChapterBytes);
  uint32_t seed = 12345;
  // A linear congruential generator modulo 2^32. The result, 0 to 32767, comes from the upper bits
  // because the lowest bits of such a generator repeat after very few steps.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };

  std::vector<std::string> texts(chapters);
  for (std::string& text : texts) {
    while (text.size() < kChapterBytes) {
      std::string line;
      // Out of 100 lines, about 5 start with a button, 3 with an attribute code and 1 with a run
      // code, so the search meets the markup that CleanPrintText treats in the extract.
      const uint32_t kind = next() % 100;
      if (kind < 5) line += "{Sommaire} ";
      if (kind >= 5 && kind < 8) line += "`1\x1F\x70";  // an attribute code
      if (kind == 8) line += "\x03\x08-";               // a run code: eight dashes
      // Words are added until the line holds 68 bytes; the longest, with its space, takes 10, so a
      // line ends at 77 bytes or less.
      while (line.size() < 68) {
        line += next() % 300 == 0 ? kRare[next() % kRare.size()] : kWords[next() % kWords.size()];
        line += ' ';
      }
      text += line + '\r';
    }
    text += "\xFE\r";
  }

  // End of the table and position of the first chapter's text; the header stores it too.
  const uint32_t table_end =
      kImage + docformat::kTableOffset + static_cast<uint32_t>(chapters * docformat::kRecordSize);
  std::string out(kImage, '\0');
  out[0] = 'M';
  out[1] = 'Z';
  out[4] = 1;  // the image is one page of 512 bytes
  const auto header = docformat::encode_header(docformat::make_header(table_end));
  out.append(header.begin(), header.end());
  uint32_t position = table_end;
  for (size_t k = 0; k < chapters; ++k) {
    docformat::ChapterRecord r;
    char name[32];
    std::snprintf(name, sizeof name, "Chapitre %05zu", k + 1);
    // The padded number keeps names at 14 characters up to 99,999 chapters; pad_name must give a
    // value here, since its result is dereferenced at once.
    r.name = *docformat::pad_name(name);
    r.text_position = position;
    r.frame_top = 2;
    r.frame_left = 1;
    r.frame_bottom = 24;
    r.frame_right = 80;
    r.text_attribute = 0x1F;
    r.button_open = '{';
    r.button_close = '}';
    const auto bytes = docformat::encode_record(r);
    out.append(bytes.begin(), bytes.end());
    // The XOR applied later keeps the length, so the sizes of the plain texts give the file
    // positions: the second chapter starts at table_end + texts[0].size(). The texts must
    // therefore be appended in table order.
    position += static_cast<uint32_t>(texts[k].size());
  }
  Generated g;
  g.document = folder + "/search-bench-document";
  g.extract = folder + "/search-bench-extract.txt";
  std::string utf8;
  uint32_t line_number = 0;
  for (const std::string& text : texts) {
    // Taken before the chapter's lines are counted, so it is the number of extract lines that
    // precede the chapter.
    g.first_line.push_back(line_number);
    size_t from = 0;
    for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', from)) {
      // std::string::copy adds no terminator; the zero-filled array supplies it, provided that the
      // line is shorter than the buffer.
      std::array<char, kPrintBufferSize> line = {};
      text.copy(line.data(), cr - from, from);
      from = cr + 1;
      // The end mark is not a line of text: it must be neither written to the extract nor counted,
      // or the numbers of the following chapters would shift.
      if (static_cast<uint8_t>(line[0]) == docformat::kEndLineMark) break;
      CleanPrintText(line, '{', '}');
      // Conversion comes after the cleaning, which works on code page bytes; one of these can
      // become several bytes in UTF-8.
      for (const char* c = line.data(); *c != 0; ++c)
        utf8 += pc::cp437::utf8(static_cast<uint8_t>(*c));
      utf8 += '\n';
      ++line_number;
    }
    std::string stored = text;
    for (char& c : stored) c = static_cast<char>(c ^ docformat::kTextKey);
    out += stored;
  }
  // Both unnamed streams are closed at the end of their statements, before the reader or grep
  // opens the files.
  std::ofstream(g.document, std::ios::binary) << out;
  std::ofstream(g.extract, std::ios::binary) << utf8;
  return g;
}

// ---- grep ----

// Runs grep with *args* in a UTF-8 locale and gives back what it wrote.
std::string Grep(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "grep";
  argv.push_back(program.data());
  // The spawn call wants writable char pointers, so the arguments are copied; the copy must not
  // change once its addresses are in argv.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child gets this environment instead of the caller's: the UTF-8 locale is what lets -i fold
  // accented capitals.
  std::vector<std::string> env_text = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), env.data()) != 0) {
    std::fprintf(stderr, "search_bench: grep cannot be run\n");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to close its own writing end, or the read loop below would never see the end of
  // the output.
  close(pipe_ends[1]);
  std::string output;
  char block[65536];
  for (ssize_t got; (got = read(pipe_ends[0], block, sizeof block)) > 0;) output.append(block, got);
  close(pipe_ends[0]);
  int status = 0;
  // Waiting comes after the reading: a grep blocked on a full pipe would not end. Callers judge
  // the output alone, not this status.
  waitpid(pid, &status, 0);
  return output;
}

// ---- the two parts ----

bool Magazine() {
  Boot(VOLUMINA_MAGAZINE);
  std::printf("Sample issue (%s), 300 searches each:\n", VOLUMINA_MAGAZINE);
  bool ok = true;
  for (const char* needle : {"memoire", "e", "echap", "introuvable"}) {
    std::vector<double> times;
    std::vector<SearchHit> found;  // used again, as the reader keeps its last search's list
    size_t hits = 0;
    for (int i = 0; i < 300; ++i) {
      const auto start = Clock::now();
      SearchDocument(needle, found);
      hits = found.size();
      times.push_back(Seconds(Clock::now() - start) * 1e6);
    }
    const Spread s = SpreadOf(times);
    // Times are in microseconds, so 1000 is the millisecond allowed. The median decides, so a few
    // slow runs do not fail the test.
    ok &= s.median < 1000;
    std::printf("  %-12s %6zu hits  %8.1f us (min %.1f, max %.1f)  %s\n", needle, hits, s.median,
                s.min, s.max, s.median < 1000 ? "under 1 ms" : "OVER 1 ms");
  }
  return ok;
}

// Compares the lines found before timing anything, then judges the search by its time relative to
// grep's. False if the lines or counts disagree or a median ratio is over 2.
bool Large(size_t megabytes) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr ? tmp : "/tmp";
  const Generated g = Generate(megabytes, folder);
  Boot(g.document);
  // Opened at its end, so tellg gives the size of the file.
  std::ifstream size_of(g.extract, std::ios::binary | std::ios::ate);
  std::printf("Generated document: %zu chapters, %.1f MB of UTF-8 text\n", g.first_line.size(),
              static_cast<double>(size_of.tellg()) / 1e6);
  bool ok = true;
  struct Needle {
    const char* cp437;
    const char* utf8;
  };
  for (const Needle n : {Needle{"m\x82moire", "mémoire"}, Needle{"\x82l\x8Ave", "élève"}}) {
    // The same lines, first.
    std::set<uint32_t> ours;
    for (const SearchHit& h : SearchDocument(n.cp437)) {
      if (h.line > 0) ours.insert(g.first_line[h.chapter - 1] + h.line);
    }
    std::set<uint32_t> theirs;
    const std::string listed = Grep({"-n", "-i", "-F", "--", n.utf8, g.extract});
    // strtoul stops at the colon after the line number. The loop relies on grep ending each line
    // with a newline: the last one brings the index to size() and stops it.
    for (size_t at = 0; at < listed.size(); at = listed.find('\n', at) + 1) {
      theirs.insert(static_cast<uint32_t>(std::strtoul(listed.c_str() + at, nullptr, 10)));
    }
    // Two empty sets would be equal, so finding nothing counts as a failure too.
    if (ours != theirs || ours.empty()) {
      std::printf("  %s: the search finds %zu lines, grep %zu: not the same\n", n.utf8, ours.size(),
                  theirs.size());
      ok = false;
      continue;
    }
    std::vector<double> search_ms, grep_ms, ratio;
    std::vector<SearchHit> found;
    // Search and grep alternate, so the two times of a ratio are taken close together. Grep's time
    // includes starting the process and reading its output.
    for (int round = 0; round < 9; ++round) {
      auto start = Clock::now();
      SearchDocument(n.cp437, found);
      const size_t hits = found.size();
      const double ours_ms = Seconds(Clock::now() - start) * 1e3;
      start = Clock::now();
      const std::string count = Grep({"-c", "-i", "-F", "--", n.utf8, g.extract});
      const double grep_time = Seconds(Clock::now() - start) * 1e3;
      // A line can hold several hits, so the search may report more hits than there are lines but
      // not fewer; grep -c counts lines and must match exactly.
      if (hits < theirs.size() || std::strtoul(count.c_str(), nullptr, 10) != theirs.size())
        ok = false;
      search_ms.push_back(ours_ms);
      grep_ms.push_back(grep_time);
      ratio.push_back(ours_ms / grep_time);
    }
    const Spread s = SpreadOf(search_ms), r = SpreadOf(grep_ms), q = SpreadOf(ratio);
    // This is the median of the nine ratios, not the ratio of the two medians.
    ok &= q.median <= 2.0;
    std::printf(
        "  %-8s %zu lines  search %.1f ms (%.1f-%.1f)  grep -i -F -c %.1f ms (%.1f-%.1f)  "
        "ratio %.2f (%.2f-%.2f)  %s\n",
        n.utf8, ours.size(), s.median, s.min, s.max, r.median, r.min, r.max, q.median, q.min, q.max,
        q.median <= 2.0 ? "within 2x" : "OVER 2x");
  }
  FreePage();
  pc::reset_machine();
  std::remove(g.document.c_str());
  std::remove(g.extract.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number reads as 0, which gives a document of one chapter.
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
  bool ok = Magazine();
  // The second part runs even when the first has failed, so both sets of figures are printed.
  ok &= Large(megabytes);
  return ok ? 0 : 1;
}
