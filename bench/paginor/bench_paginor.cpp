// Bind and extract of a large document: 10,000 chapters, 1,000,000 lines (about 50 MB of
// sources), through the same steps as the commands: read the files, compile, write the bound
// program; read it back, extract, write the sources. Target: bind at disk speed, well under a
// second for 50 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "paginor/check.hpp"
#include "paginor/extract.hpp"
#include "paginor/files.hpp"
#include "paginor/format.hpp"
#include "paginor/source.hpp"

namespace {

constexpr int kChapters = 10000;
constexpr int kLinesPerChapter = 100;

struct Fixture {
  std::filesystem::path dir;
  std::string source_path, reader_path, bound_path, extract_dir;
  size_t source_bytes = 0;

  Fixture() {
    char pattern[] = "/tmp/paginor-bench-XXXXXX";
    // mkdtemp writes the final name over the X's, which is why pattern is a writable array.
    dir = mkdtemp(pattern);
    source_path = (dir / "issue.pag").string();
    reader_path = (dir / "reader").string();
    bound_path = (dir / "bound").string();
    extract_dir = (dir / "x").string();
    std::string s;
    s.reserve(56u << 20);
    s += "@attr-texte 1Fh\n\n";
    for (int c = 0; c < kChapters; ++c) {
      s += "@@ Chapitre " + std::to_string(c) + "\n";
      if (c % 10 == 0) s += "@titre 2 30 1Eh\n";
      for (int l = 0; l < kLinesPerChapter; ++l) {
        // Of a chapter's 100 lines, 4 hold a link (0, 25, 50, 75), 14 the backquote and brace
        // forms, and 82 are plain.
        if (l % 25 == 0) {
          // The modulo sends the last numbered chapter's link back to Chapitre 0, so each link
          // names a chapter that exists.
          s += "  Voir le [Chapitre " + std::to_string((c + 1) % kChapters) + "] et la suite.\n";
        } else if (l % 7 == 0) {
          s += "`014Élève`031 : {20*─} déjà vu à l'écran, ligne " + std::to_string(l) + ".\n";
        } else {
          s += "  Une ligne ordinaire du numéro, texte courant numéro " + std::to_string(l) + ".\n";
        }
      }
      s += "\n";
    }
    s += "@@ Sommaire\n[Chapitre 0]\n";
    source_bytes = s.size();
    // The stream is a temporary: it closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(source_path, std::ios::binary)
        .write(s.data(), static_cast<std::streamsize>(s.size()));
    // The benchmark's own executable serves as the reader, since bind_once needs a program image
    // whose length can be found.
    std::filesystem::copy_file("/proc/self/exe", reader_path);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

// One fixture serves the three benchmarks; as a static local it is destroyed at normal exit, which
// removes the directory.
Fixture& fixture() {
  static Fixture f;
  return f;
}

bool bind_once() {
  Fixture& f = fixture();
  auto sources = paginor::files::read_sources({f.source_path});
  // The sources are moved into compile, so each call of bind_once reads them from disk again.
  const paginor::CompileResult c = paginor::compile(std::move(sources.files));
  if (!c.ok()) return false;
  const auto reader = paginor::files::read(f.reader_path);
  const auto image = paginor::image_length(reader.bytes);
  const auto head = paginor::document_head(c.document, image.image->length);
  // Only the image's own length is taken from the reader, followed by the head; the text area is
  // passed separately as the tail to scramble. The pieces are views, so reader, head and c must
  // outlive the write.
  const std::span<const uint8_t> pieces[] = {
      {reader.bytes.data(), static_cast<size_t>(image.image->length)}, *head};
  const std::span<const uint8_t> area(reinterpret_cast<const uint8_t*>(c.document.text_area.data()),
                                      c.document.text_area.size());
  return paginor::files::write_scrambled_tail(f.bound_path, pieces, area, 0755).empty();
}

void BM_Bind(benchmark::State& state) {
  for (auto _ : state) {
    if (!bind_once()) state.SkipWithError("bind failed");
  }
  // The rate counts source bytes in all three benchmarks, not the bytes written, so their figures
  // compare.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().source_bytes));
  state.counters["lines"] = kChapters * kLinesPerChapter;
  state.counters["source_MB"] = static_cast<double>(fixture().source_bytes) / 1e6;
}
BENCHMARK(BM_Bind)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Extract(benchmark::State& state) {
  // A filter may run this benchmark without BM_Bind, so the bound file is made here if need be,
  // outside the timed loop.
  if (!std::filesystem::exists(fixture().bound_path)) bind_once();
  for (auto _ : state) {
    const auto file = paginor::files::read(fixture().bound_path);
    const auto read = paginor::read_document(file.bytes);
    const auto x = paginor::extract_source(file.bytes, *read.document);
    paginor::files::make_directories(fixture().extract_dir);
    const std::span<const uint8_t> pieces[] = {
        {reinterpret_cast<const uint8_t*>(x.source.data()), x.source.size()}};
    paginor::files::write(fixture().extract_dir + "/document.pag", pieces, 0644);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().source_bytes));
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Check(benchmark::State& state) {
  auto sources = paginor::files::read_sources({fixture().source_path});
  // Compiled once before the loop, so that only check is timed.
  const paginor::CompileResult c = paginor::compile(std::move(sources.files));
  for (auto _ : state) {
    auto d = paginor::check(c.document);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().source_bytes));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
