// The reader on the headless PC: reading a chapter of 100,000 lines, going to its end,
// scrolling by a line and by a window, and rendering one line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/screen/Virtual.hpp"

namespace {

using namespace volumina;

// Appends the low *bytes* bytes of v, lowest first: Put(r, 24, 2) adds 0x18, then 0x00.
void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A document of one chapter "Sommaire" of *lines* lines of about 70 characters.
const std::string& LongDocument(int lines) {
  static std::string path;
  // The file is built once per process; later calls return the same path whatever number of lines
  // they ask for.
  if (!path.empty()) return path;
  std::string image(512, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[4] = 1;  // one full page
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    text += "Ligne " + std::to_string(i) +
            " : un texte ordinaire, avec {un bouton} de temps en temps.\r";
  }
  text += "\xFE\r";
  for (char& c : text) c = static_cast<char>(c ^ kTextKey);
  std::string doc = image + "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE";
  doc.append(4, '\0');
  // The text starts at byte 637, after the 512-byte image, a 59-byte header (35 of signature, 4
  // zeros, 4 for this position, 16 slashes) and one 66-byte record. Header and record both store
  // the position, so a change in the length of a field must be carried into this sum.
  const uint32_t table_end = 512 + 59 + 66;
  Put(doc, table_end, 4);
  doc.append(16, '/');
  std::string r = "Sommaire            ";
  Put(r, table_end, 4);
  r += 'T';
  r.append(2, '\0');
  r += '\x01';
  r += '\0';
  for (uint32_t v : {2u, 1u, 24u, 80u, 0x1Fu, 0x10u, 0x1Fu, 0x4Fu, 0x1Eu}) Put(r, v, 2);
  r.append(2, '\0');
  for (uint32_t v : {1u, 2u, 0x70u, 0u, 0u, 0u, uint32_t{'{'}, uint32_t{'}'}}) Put(r, v, 2);
  r += '\0';
  path = "/tmp/volumina-bench-" + std::to_string(getpid());
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // OpenDocument reads it.
  std::ofstream(path, std::ios::binary) << doc << r << text;
  return path;
}

void Boot() {
  FreePage();
  pc::reset_machine();
  pc::machine().attach_host(pc::make_headless_host("", false));
  StartModules();
  InitPage();
  OpenDocument(LongDocument(100000).c_str());
}

// Puts the top line and the button position back to their starting values before opening, so a
// round does not inherit what GoEnd or scrolling left in the page.
void OpenSommaire() {
  uint32_t position = 0;
  FindChapter("Sommaire", false, position);
  vars().Page.top_number = 1;
  vars().Page.button_row = vars().Page.button_column = 0;
  OpenChapter(position);
}

void BM_OpenChapter100000Lines(benchmark::State& state) {
  Boot();
  for (auto _ : state) OpenSommaire();
  state.counters["lines"] = vars().Page.line_count;
  FreePage();
  InitPage();
}
BENCHMARK(BM_OpenChapter100000Lines)->Unit(benchmark::kMillisecond);

// Opens the chapter as the benchmark above does, so the difference between the two times is the
// cost of GoEnd.
void BM_OpenAndEnd100000Lines(benchmark::State& state) {
  Boot();
  for (auto _ : state) {
    OpenSommaire();
    GoEnd();
  }
  FreePage();
  InitPage();
}
BENCHMARK(BM_OpenAndEnd100000Lines)->Unit(benchmark::kMillisecond);

void BM_LineDown(benchmark::State& state) {
  Boot();
  OpenSommaire();
  for (auto _ : state) {
    LineDown(true, true);
    // The cursor is on the last line when the next one is the tail; going home keeps the following
    // rounds scrolling.
    if (NextLine(vars().Page.cursor_line) == vars().Page.tail) GoHome();
  }
  FreePage();
  InitPage();
}
BENCHMARK(BM_LineDown);

void BM_PageDown(benchmark::State& state) {
  Boot();
  OpenSommaire();
  for (auto _ : state) {
    PageDown();
    if (NextLine(vars().Page.cursor_line) == vars().Page.tail) GoHome();
  }
  FreePage();
  InitPage();
}
BENCHMARK(BM_PageDown);

void BM_RenderLine(benchmark::State& state) {
  const RenderStyle style{0x1F, 0x4F, '{', '}', false, false};
  const char* text =
      "`078Un titre`031 avec\tune tabulation, \x03\xFF- et {un bouton} dans la ligne.";
  // Two bytes a column: the character and its attribute.
  uint8_t cells[kPageColumns * 2];
  for (auto _ : state) {
    RenderText(cells, text, style);
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_RenderLine);

}  // namespace
