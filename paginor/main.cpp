// paginor: the authoring tool of the reader's appended document.
//   paginor bind SOURCES... --reader READER -o OUTPUT [--check] [--quiet]
//   paginor check SOURCES... [--quiet]
//   paginor extract BOUND -o DIR
//   paginor list BOUND
// Exit status: 0 success, 1 an error in the input, 2 bad usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paginor/check.hpp"
#include "paginor/extract.hpp"
#include "paginor/files.hpp"
#include "paginor/format.hpp"
#include "paginor/source.hpp"

namespace {

// How far ahead of their reading the inputs are mapped.
constexpr uint64_t kAhead = uint64_t{1} << 20;

// Runs one of four commands, named by the first argument, and turns its outcome into the exit
// status. main hands the remaining arguments to the command function, which parses its options and
// settles help and usage problems before it opens a file. bind and check share the path from
// source files to a compiled document with diagnostics; extract and list share the path from a
// bound program back to a document. No mutable state is global: stages hand on their results, and
// bind writes its output only after the stages before it have succeeded.
constexpr int kOk = 0;
// Covers failures to read or write a file as well as errors in the sources or the bound program.
constexpr int kInputError = 1;
constexpr int kUsage = 2;

constexpr std::string_view kMainHelp =
    "Usage: paginor COMMAND ...\n"
    "Writes the hypertext document that the VOLUMINA reader carries after its executable image.\n"
    "\n"
    "Commands:\n"
    "  bind SOURCES... --reader READER -o OUTPUT   compile the sources, bind them to a copy of "
    "READER\n"
    "  check SOURCES...                            report every problem of the sources\n"
    "  extract BOUND -o DIR                        recover the sources of a bound reader\n"
    "  list BOUND                                  show the chapter table of a bound reader\n"
    "\n"
    "A SOURCES argument that is a directory stands for its *.pag files in name order.\n"
    "'paginor COMMAND --help' tells more; paginor/FORMAT.md describes the source format.\n"
    "Exit status: 0 success, 1 an error in the input, 2 bad usage.\n";

constexpr std::string_view kBindHelp =
    "Usage: paginor bind SOURCES... --reader READER -o OUTPUT [--check] [--quiet]\n"
    "Compiles the chapter sources and writes OUTPUT: the executable image of READER (a bare\n"
    "volumina-reader, or any ELF or MZ executable) followed by the document. A document already\n"
    "bound to READER is replaced. OUTPUT keeps READER's permission bits, the execute bit with "
    "them.\n"
    "The chapter table is sorted by name (unsigned bytes); the texts follow in source order.\n"
    "\n"
    "  --reader READER, --reader=READER   the program to bind the document to\n"
    "  -o OUTPUT, --output OUTPUT         the bound program to write\n"
    "  --check                            run every check first, and bind only without errors\n"
    "  -q, --quiet                        leave the notes out (warnings and errors stay)\n"
    "\n"
    "Without --check, bind stops only on errors that leave no document to write (bad syntax,\n"
    "characters outside code page 437, names twice or too long); see 'paginor check'.\n"
    "Exit status: 0 bound, 1 an error in the sources or the reader, 2 bad usage.\n";

constexpr std::string_view kCheckHelp =
    "Usage: paginor check SOURCES... [--quiet]\n"
    "Reports every problem of the sources at once, one a line: file:line:column: severity: text.\n"
    "Errors: syntax, characters outside code page 437, names twice or longer than 20, no\n"
    "\"Sommaire\", buttons and BOUTON lines whose first 20 characters name no chapter, "
    "backgrounds\n"
    "without their \"Fond\" chapter, script lines the interpreter rejects, lines over 220\n"
    "characters. Warnings: lines wider than the 132-cell page, and other surprises. Notes: script\n"
    "lines that start programs; --quiet (-q) leaves them out.\n"
    "Exit status: 0 no errors (warnings and notes allowed), 1 errors, 2 bad usage.\n";

constexpr std::string_view kExtractHelp =
    "Usage: paginor extract BOUND -o DIR\n"
    "Recovers the sources of a bound reader into DIR/document.pag (DIR is created if needed).\n"
    "'paginor bind DIR --reader R -o OUT' gives back a byte-identical document; what a foreign\n"
    "document holds that the sources cannot say is reported as a warning.\n"
    "Exit status: 0 extracted, 1 no usable document in BOUND, 2 bad usage.\n";

constexpr std::string_view kListHelp =
    "Usage: paginor list BOUND\n"
    "Prints the chapter table of a bound reader, one chapter a line with every field of its\n"
    "record, after a few lines (beginning with #) about the document.\n"
    "Exit status: 0 listed, 1 no usable document or a bad record, 2 bad usage.\n";

void print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

void report_error(const std::string& error) {
  std::fprintf(stderr, "paginor: error: %s\n", error.c_str());
}

int input_error(const std::string& error) {
  report_error(error);
  return kInputError;
}

// Returns kUsage so that a caller can report and leave in one statement. With command "bind" the
// lines begin "paginor bind:" and "Try 'paginor bind --help'"; with an empty command the name and
// its blank both drop out. The views need not be null-terminated, hence the explicit lengths.
int usage(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "paginor%s%.*s: %.*s\n", command.empty() ? "" : " ",
               static_cast<int>(command.size()), command.data(), static_cast<int>(message.size()),
               message.data());
  std::fprintf(stderr, "Try 'paginor %.*s%s--help'.\n", static_cast<int>(command.size()),
               command.data(), command.empty() ? "" : " ");
  return kUsage;
}

struct Options {
  std::vector<std::string> positional;
  std::string reader;
  std::string output;
  bool check = false;
  bool quiet = false;  // no notes
  bool help = false;
  // Empty means no problem. Later problems do not replace the first, and the caller reports it
  // only after looking at help.
  std::string bad;  // the first usage problem
};

Options parse_options(const std::vector<std::string>& args, bool wants_reader, bool wants_output,
                      bool wants_check) {
  Options o;
  bool only_positional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string& into, std::string_view name) {
      if (i + 1 >= args.size()) {
        if (o.bad.empty()) o.bad = std::string(name) + " needs a value";
        return;
      }
      into = args[++i];
    };
    if (only_positional || a.empty() || a[0] != '-' || a == "-") {
      o.positional.push_back(a);
    } else if (a == "--") {
      only_positional = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (wants_reader && a == "--reader") {
      value(o.reader, "--reader");
    } else if (wants_reader && a.starts_with("--reader=")) {
      o.reader = a.substr(9);
    } else if (wants_output && (a == "-o" || a == "--output")) {
      value(o.output, a);
    } else if (wants_output && a.starts_with("--output=")) {
      o.output = a.substr(9);
    } else if (wants_output && a.starts_with("-o") && a.size() > 2) {
      o.output = a.substr(2);
    } else if (wants_check && a == "--check") {
      o.check = true;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (o.bad.empty()) {
      o.bad = "unknown option '" + a + "'";
    }
  }
  return o;
}

// Keeps the order of files, so an index into files is also an index into the returned paths.
std::vector<std::string> paths_of(const std::vector<paginor::SourceFile>& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const auto& f : files) paths.push_back(f.path);
  return paths;
}

// Reads and compiles the sources; prints what went wrong. Nothing when no source could be read.
struct Compiled {
  paginor::CompileResult result;
  // Kept apart from the diagnostics because a read failure is not among them; callers must test
  // both before they report success.
  bool read_ok = true;
};
Compiled compile_sources(const std::vector<std::string>& paths) {
  Compiled c;
  paginor::files::Sources sources = paginor::files::read_sources(paths);
  for (const std::string& e : sources.errors) report_error(e);
  c.read_ok = sources.errors.empty();
  c.result = paginor::compile(std::move(sources.files));
  return c;
}

void drop_notes(std::vector<paginor::Diagnostic>& all) {
  std::erase_if(
      all, [](const paginor::Diagnostic& d) { return d.severity == paginor::Severity::kNote; });
}

// Counts errors and warnings only; with nothing but notes it prints nothing. It writes to stderr,
// so the diagnostics that check puts on stdout stay free of the totals.
void summary(const std::vector<paginor::Diagnostic>& all) {
  size_t errors = 0, warnings = 0;
  for (const auto& d : all) {
    if (d.severity == paginor::Severity::kError) ++errors;
    if (d.severity == paginor::Severity::kWarning) ++warnings;
  }
  if (errors || warnings) {
    std::fprintf(stderr, "paginor: %zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s",
                 warnings, warnings == 1 ? "" : "s");
  }
}

// The reader's image and whether it can take a document, said after the diagnostics of the
// sources (in this order): an error status, or nothing when it can.
std::optional<int> reader_problem(const Options& o, const paginor::files::Mapped& reader,
                                  const paginor::ImageLengthResult& image) {
  if (!reader.ok()) return input_error(reader.error);
  if (!image.image) {
    std::fprintf(stderr, "paginor: error: %s: %s\n", o.reader.c_str(), image.error.c_str());
    return kInputError;
  }
  const uint64_t length = image.image->length;
  if (length > reader.bytes().size()) {
    std::fprintf(stderr,
                 "paginor: error: %s: its %s header gives an image of %llu bytes, but the file "
                 "has %zu\n",
                 o.reader.c_str(), std::string(paginor::image_kind_name(image.image->kind)).c_str(),
                 static_cast<unsigned long long>(length), reader.bytes().size());
    return kInputError;
  }
  if (length < reader.bytes().size()) {
    const auto old = paginor::read_document(reader.bytes());
    if (!old.document) {
      std::fprintf(stderr,
                   "paginor: warning: %s: the %zu bytes after its executable image are no "
                   "document; the bound copy leaves them out\n",
                   o.reader.c_str(), reader.bytes().size() - static_cast<size_t>(length));
    }
  }
  return std::nullopt;
}

// The document's head for a reader image of *length* bytes, once the output is known to be
// writable without harm to an input (paths) and the bound program stays under 4 GiB; else
// nothing, with the exit status in *status*.
std::optional<std::vector<uint8_t>> bound_head(const Options& o,
                                               const std::vector<std::string>& paths,
                                               const paginor::Document& doc, uint64_t length,
                                               int& status) {
  status = kInputError;
  if (const std::string e = paginor::files::check_output(o.output, paths, o.reader); !e.empty()) {
    std::fprintf(stderr, "paginor: error: %s; nothing bound\n", e.c_str());
    return std::nullopt;
  }
  auto head = paginor::document_head(doc, length);
  if (!head) std::fprintf(stderr, "paginor: error: the bound program would pass 4 GiB\n");
  return head;
}

int bind_in_memory(const Options& o) {
  Compiled c = compile_sources(o.positional);
  std::vector<paginor::Diagnostic> all = c.result.diagnostics;
  if (o.check) {
    auto more = paginor::check(c.result.document);
    all.insert(all.end(), more.begin(), more.end());
  }
  if (o.quiet) drop_notes(all);
  print(stderr, paginor::format_diagnostics(all, paths_of(c.result.document.files)));
  summary(all);
  if (!c.read_ok || paginor::has_errors(all)) {
    std::fprintf(stderr, "paginor: nothing bound\n");
    return kInputError;
  }

  // The reader is mapped: its image goes to the output straight from the page cache.
  paginor::files::Mapped reader;
  paginor::files::map(o.reader, reader);
  const paginor::ImageLengthResult image =
      reader.ok() ? paginor::image_length(reader.bytes()) : paginor::ImageLengthResult{};
  if (const std::optional<int> status = reader_problem(o, reader, image)) return *status;
  const uint64_t length = image.image->length;
  const paginor::Document& doc = c.result.document;
  int status = 0;
  const auto head = bound_head(o, paths_of(doc.files), doc, length, status);
  if (!head) return status;
  // The reader's image goes out straight from its mapping, the text area scrambled on the way.
  const std::span<const uint8_t> pieces[] = {reader.bytes().first(static_cast<size_t>(length)),
                                             *head};
  const std::string error = paginor::files::write_scrambled_tail(
      o.output, pieces,
      {reinterpret_cast<const uint8_t*>(doc.text_area.data()), doc.text_area.size()},
      paginor::files::mode_of(o.reader));
  if (!error.empty()) return input_error(error);
  return kOk;
}

// Bind with the sources mapped and each chapter's text scrambled into the output as soon as it
// is compiled, at the place the chapter table's size (one record per "@@" line) gives it: one
// chapter in memory at a time. With --check, the text goes out plain, the checks read it back
// from there (only the table of lines stays in memory), and it is scrambled in place after them.
// Nothing when that count proves wrong or the text cannot be read back, and nothing said then.
std::optional<int> bind_streaming(const Options& o) {
  paginor::files::Mapped reader;
  paginor::files::map(o.reader, reader);
  const paginor::ImageLengthResult image =
      reader.ok() ? paginor::image_length(reader.bytes()) : paginor::ImageLengthResult{};
  const bool reader_ok = reader.ok() && image.image && image.image->length <= reader.bytes().size();
  // The checks read the text back from the output: without one, they run on the whole document.
  if (o.check && !reader_ok) return std::nullopt;

  // The output's temporary file is only written when there is an image to put before the text.
  // A second thread writes it: first the image, while the sources are read, then the text
  // as it is compiled.
  std::optional<paginor::files::Writer> out;
  std::optional<paginor::files::WriteBehind> behind;
  constexpr size_t kBlock = size_t{512} << 10;
  if (reader_ok) {
    out.emplace(o.output);
    behind.emplace(*out, kBlock, 3);
    // The image goes out a megabyte at a time, each given back once written.
    behind->call([&reader, length = static_cast<size_t>(image.image->length)](auto& w) {
      for (size_t done = 0; done < length;) {
        const size_t n = std::min<size_t>(size_t{1} << 20, length - done);
        w.put(reader.bytes().subspan(done, n));
        reader.forget(done += n);
      }
    });
  }
  paginor::files::MappedSources sources = paginor::files::map_sources(o.positional);
  std::vector<std::string_view> texts;
  texts.reserve(sources.files.size());
  for (const auto& f : sources.files) {
    texts.emplace_back(reinterpret_cast<const char*>(f->bytes().data()), f->bytes().size());
  }
  uint64_t written = 0;
  std::vector<uint8_t> chunk;
  if (behind) {
    behind->seek(image.image->length + paginor::kTableOffset +
                 uint64_t{paginor::kRecordSize} * sources.headings);
    chunk = behind->buffer();
  }
  // The scrambled text is gathered in blocks: one write for many chapters.
  size_t held = 0;
  const auto flush = [&] {
    behind->put(std::move(chunk), held);
    chunk = behind->buffer();
    held = 0;
  };
  paginor::Streaming streaming;
  streaming.text = [&](std::string_view text) {
    // Past 4 GiB the bind fails anyway: no use filling the disk.
    if (!out || written > UINT32_MAX) return;
    for (size_t done = 0; done < text.size();) {
      if (held == chunk.size()) flush();
      const size_t n = std::min(chunk.size() - held, text.size() - done);
      // With the checks, the text is written plain, read back by them, then scrambled in place.
      if (o.check) {
        std::memcpy(chunk.data() + held, text.data() + done, n);
      } else {
        paginor::scramble({reinterpret_cast<const uint8_t*>(text.data()) + done, n},
                          {chunk.data() + held, n});
      }
      held += n;
      done += n;
    }
    written += text.size();
  };
  // The writing thread gives back the pages of a source behind the compiler and maps the next
  // ones before it reads them (all calls on a mapping from that one thread, in order).
  const auto move_on = [&](uint32_t file, uint64_t done) {
    if (!behind) return sources.files[file]->forget(done);
    behind->call([&file = *sources.files[file], done](auto&) {
      file.forget(done);
      file.map_ahead(done + kAhead / 2, done + kAhead / 2 + kAhead);
    });
  };
  if (!sources.files.empty()) move_on(0, 0);
  streaming.release = [&](uint32_t file, uint64_t done) {
    move_on(file, done);
    if (done >= sources.files[file]->bytes().size() && file + 1 < sources.files.size()) {
      move_on(file + 1, 0);
    }
  };
  streaming.keep_lines = o.check;
  const paginor::CompileResult result = paginor::compile_streaming(sources.paths, texts, streaming);
  if (behind) behind->finish();  // its jobs use the sources
  const paginor::Document& doc = result.document;
  if (doc.chapters.size() != sources.headings) return std::nullopt;
  if (out && held > 0) flush();

  std::vector<paginor::Diagnostic> all = result.diagnostics;
  const uint64_t text_start = reader_ok ? image.image->length + paginor::kTableOffset +
                                              uint64_t{paginor::kRecordSize} * sources.headings
                                        : 0;
  if (o.check) {
    // The checks read the text where it was written, a chapter at a time, the pages of those
    // done given back.
    behind->finish();
    if (written != doc.text_streamed) return std::nullopt;  // not all written (past 4 GiB)
    paginor::files::Mapped text;
    const uint64_t lead = paginor::files::map_part(*out, text_start, written, text);
    if (!text.ok()) return std::nullopt;
    const auto done = [&](size_t i) {
      const paginor::Chapter& c = doc.chapters[i];
      text.forget(lead + doc.relative_position(c));
      if (c.line_count > 0) {
        const paginor::BodyLine& first = doc.lines[c.first_line];
        sources.files[first.file]->forget(first.source_offset);
      }
    };
    const auto more = paginor::check(doc, text.bytes().subspan(lead), done);
    all.insert(all.end(), more.begin(), more.end());
  }
  for (const std::string& e : sources.errors) report_error(e);
  if (o.quiet) drop_notes(all);
  print(stderr, paginor::format_diagnostics(all, sources.paths));
  summary(all);
  if (!sources.errors.empty() || paginor::has_errors(all)) {
    std::fprintf(stderr, "paginor: nothing bound\n");
    return kInputError;
  }
  if (const std::optional<int> status = reader_problem(o, reader, image)) return status;
  const uint64_t length = image.image->length;
  int status = 0;
  const auto head = bound_head(o, sources.paths, doc, length, status);
  if (!head) return status;
  if (o.check) {
    behind->call([&](auto& w) { w.scramble_part(text_start, written); });
  }
  behind->seek(length);
  behind->call([&head](auto& w) { w.put(*head); });
  behind->finish();
  if (const std::string error = out->commit(paginor::files::mode_of(o.reader)); !error.empty())
    return input_error(error);
  return kOk;
}

int bind_sources(const std::vector<std::string>& args) {
  const Options o = parse_options(args, true, true, true);
  if (o.help) return print(stdout, kBindHelp), kOk;
  if (!o.bad.empty()) return usage("bind", o.bad);
  if (o.positional.empty()) return usage("bind", "no sources given");
  if (o.reader.empty()) return usage("bind", "--reader READER is missing");
  if (o.output.empty()) return usage("bind", "-o OUTPUT is missing");

  // The text goes to the output chapter by chapter as it is compiled (the checks read it back
  // from there); the whole document in memory only when that cannot be.
  if (const std::optional<int> status = bind_streaming(o)) return *status;
  return bind_in_memory(o);
}

int check(const std::vector<std::string>& args) {
  const Options o = parse_options(args, false, false, false);
  if (o.help) return print(stdout, kCheckHelp), kOk;
  if (!o.bad.empty()) return usage("check", o.bad);
  if (o.positional.empty()) return usage("check", "no sources given");
  Compiled c = compile_sources(o.positional);
  std::vector<paginor::Diagnostic> all = c.result.diagnostics;
  auto more = paginor::check(c.result.document);
  all.insert(all.end(), more.begin(), more.end());
  if (o.quiet) drop_notes(all);
  print(stdout, paginor::format_diagnostics(all, paths_of(c.result.document.files)));
  summary(all);
  return c.read_ok && !paginor::has_errors(all) ? kOk : kInputError;
}

// Reads a bound file and prints its problems; the document when it is usable.
struct Bound {
  // The raw bytes are kept beside the parsed result because extract_source needs both.
  paginor::files::Contents contents;
  paginor::ReadResult read;
};
bool read_bound(const std::string& path, Bound& b) {
  b.contents = paginor::files::read(path);
  if (!b.contents.ok()) {
    report_error(b.contents.error);
    return false;
  }
  b.read = paginor::read_document(b.contents.bytes);
  for (const auto& p : b.read.problems) {
    std::fprintf(stderr, "%s: %s: %s\n", path.c_str(), p.error ? "error" : "warning",
                 p.message.c_str());
  }
  return b.read.document.has_value();
}

int extract(const std::vector<std::string>& args) {
  const Options o = parse_options(args, false, true, false);
  if (o.help) return print(stdout, kExtractHelp), kOk;
  if (!o.bad.empty()) return usage("extract", o.bad);
  if (o.positional.size() != 1) return usage("extract", "give exactly one bound file");
  if (o.output.empty()) return usage("extract", "-o DIR is missing");
  // The bound file is mapped, not read: the chapters' texts are read one at a time as the
  // source is written, and the memory of those done is given back.
  const std::string& bound = o.positional[0];
  paginor::files::Mapped file;
  paginor::files::map(bound, file);
  if (!file.ok()) {
    report_error(file.error);
    std::fprintf(stderr, "paginor: nothing extracted\n");
    return kInputError;
  }
  const paginor::ReadResult read = paginor::read_document(file.bytes());
  for (const auto& p : read.problems) {
    std::fprintf(stderr, "%s: %s: %s\n", bound.c_str(), p.error ? "error" : "warning",
                 p.message.c_str());
  }
  if (!read.document || read.has_errors()) {
    std::fprintf(stderr, "paginor: nothing extracted\n");
    return kInputError;
  }
  if (const std::string e = paginor::files::make_directories(o.output); !e.empty())
    return input_error(e);
  paginor::files::Writer out(o.output + "/document.pag");
  // A second thread writes the source while the next pieces are made.
  constexpr size_t kBlock = size_t{512} << 10;
  std::optional<paginor::files::WriteBehind> behind(std::in_place, out, kBlock, 3);
  const auto write = [&](std::string_view piece) {
    for (size_t done = 0; done < piece.size();) {
      std::vector<uint8_t> block = behind->buffer();
      const size_t n = std::min(block.size(), piece.size() - done);
      std::memcpy(block.data(), piece.data() + done, n);
      behind->put(std::move(block), n);
      done += n;
    }
  };
  // The first pass over the texts reads three bytes of each: its pages are given back here. In
  // the second, the writing thread gives them back behind the reading and maps the next ones
  // before they are read (all calls on the mapping from that one thread then, in order).
  const auto move_on = [&](uint64_t done) {
    behind->call([&file, done](auto&) {
      file.forget(done);
      file.map_ahead(done + kAhead / 2, done + kAhead / 2 + kAhead);
    });
  };
  bool second_pass = false;
  uint64_t last = 0, moved_at = 0;
  const auto done = [&](uint64_t offset) {
    second_pass |= offset < last;
    last = offset;
    if (!second_pass) return file.forget(offset);
    if (offset < moved_at || offset >= moved_at + kAhead / 2 || offset == file.bytes().size()) {
      moved_at = offset;
      move_on(offset);
    }
  };
  const std::vector<std::string> warnings =
      paginor::extract_source_to(file.bytes(), *read.document, write, done);
  behind.reset();
  for (const std::string& w : warnings) {
    std::fprintf(stderr, "%s: warning: %s\n", bound.c_str(), w.c_str());
  }
  if (const std::string e = out.commit(0644); !e.empty()) return input_error(e);
  return kOk;
}

// Prints the table even when the document has errors, so a damaged one can still be inspected; the
// status then tells of the errors.
int list(const std::vector<std::string>& args) {
  const Options o = parse_options(args, false, false, false);
  if (o.help) return print(stdout, kListHelp), kOk;
  if (!o.bad.empty()) return usage("list", o.bad);
  if (o.positional.size() != 1) return usage("list", "give exactly one bound file");
  Bound b;
  if (!read_bound(o.positional[0], b)) return kInputError;
  print(stdout, paginor::list_table(*b.read.document));
  return b.read.has_errors() ? kInputError : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("", "no command given");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    if (!args.empty() && args[0] != "--help") {
      args = {"--help"};
      if (command == "help") {
        const std::string topic = argv[2];
        if (topic == "bind") return bind_sources(args);
        if (topic == "check") return check(args);
        if (topic == "extract") return extract(args);
        if (topic == "list") return list(args);
      }
    }
    print(stdout, kMainHelp);
    return kOk;
  }
  if (command == "--version") {
    std::printf("paginor (document signature \"%s\")\n",
                std::string(paginor::kSignatureText).c_str());
    return kOk;
  }
  if (command == "bind") return bind_sources(args);
  if (command == "check") return check(args);
  if (command == "extract") return extract(args);
  if (command == "list") return list(args);
  return usage("", "unknown command '" + command + "'");
}
