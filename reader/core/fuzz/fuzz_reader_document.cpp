// Fuzz target: any bytes as the reader's program file -- the signature check, chapter lookups,
// loading the chapters' texts and rendering every line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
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

struct Starved : std::runtime_error {
  Starved() : std::runtime_error("waits for input") {}
};

const std::string& DocumentPath() {
  static const std::string path = "/tmp/fuzz_reader_document." + std::to_string(getpid());
  return path;
}

void Boot() {
  volumina::FreePage();
  pc::reset_machine();
  auto host = pc::make_headless_host("", false);
  // A box that waits for a key (a fatal error, a missing chapter) ends this input.
  host->on_starved = [](pc::Machine&) { throw Starved(); };
  pc::machine().attach_host(std::move(host));
  volumina::StartModules();
  volumina::InitPage();
}

void Explore(const uint8_t* data, size_t size) {
  using namespace volumina;
  OpenDocument(DocumentPath().c_str());
  uint32_t position = 0;
  for (const char* name : {"Sommaire", "Introduction", "Aide/Help", "A", "Fond001", "\xFF"}) {
    FindChapter(name, false, position);
  }
  // Every record of the table, as far as the file holds it, opened and rendered.
  const uint32_t count = vars().TableEnd >= vars().TableStart
                             ? (vars().TableEnd - vars().TableStart) / kChapterRecordSize
                             : 0;
  for (uint32_t number = 1; number <= count && number <= 8; ++number) {
    const std::optional<uint32_t> record = ReadChapterRecord(number);
    if (!record) break;
    position = *record;
    vars().Page.top_number = 1 + (size % 7);
    vars().Page.button_row = vars().Page.button_column = 0;
    OpenChapter(position);
    RedrawWindow();
    SelectButton(false);
    SelectButton(true);
    GoEnd();
    PageUp();
    RenderStyle style = CurrentRenderStyle();
    style.mono = (size & 1) != 0;
    uint8_t cells[kPageColumns * 2];
    for (PageLine line = vars().Page.head; line != kNoLine; line = NextLine(line)) {
      RenderText(cells, ReadLine(line).c_str(), style);
    }
  }
  (void)data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  FILE* file = std::fopen(DocumentPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  Boot();
  try {
    Explore(data, size);
  } catch (const Starved&) {
  }
  volumina::FreePage();
  volumina::InitPage();
  return 0;
}
