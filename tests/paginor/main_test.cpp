// The paginor program: commands, exit statuses, files, the example issue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "paginor/check.hpp"
#include "paginor/files.hpp"
#include "test_support.hpp"
#include "tests/common/run_command.hpp"

namespace {

using ::testing::HasSubstr;

// A status of -1 means that no command has run yet. The tests expect 0 for success, 1 when an
// input or output is refused, and 2 when the command line itself is wrong.
struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

// The arguments go into a shell command as they stand, so a test can add a redirection such as "<
// file", but a path with blanks would be split. Joining standard error to standard output lets one
// string hold listings, notes and errors.
Outcome run(const std::string& args) {
  Outcome r;
  const std::string command = std::string(PAGINOR_EXE) + " " + args + " 2>&1";
  const auto run = test_support::run_command(command);
  r.status = run.exit_code;
  r.output = run.output;
  return r;
}

// A file that cannot be opened reads as an empty string, so tests that expect no output ask
// exists() instead.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps CR, LF and bytes such as 0xFE as given. An earlier file of the same name is
// emptied first.
void spit(const std::filesystem::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Each test gets a directory of its own, so fixed names such as "out" or "a.pag" do not collide
// between tests that run at the same time.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique ending over the six X's, so the pattern has to be an array that
    // can be changed, not a pointer to a literal.
    char pattern[] = "/tmp/paginor-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The reader: a copy of the paginor program, an ELF executable like volumina-reader.
    std::filesystem::copy_file(PAGINOR_EXE, dir_ / "reader");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(Cli, HelpAndUsage) {
  for (const char* command : {"bind", "check", "extract", "list"}) {
    const Outcome r = run(std::string(command) + " --help");
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_THAT(r.output, HasSubstr(std::string("Usage: paginor ") + command)) << command;
  }
  EXPECT_EQ(run("--help").status, 0);
  EXPECT_EQ(run("help bind").status, 0);
  EXPECT_THAT(run("help bind").output, HasSubstr("Usage: paginor bind"));
  struct Case {
    std::string args, message;
  };
  // Names such as x.pag and r need not exist: status 2 instead of 1 shows that the command line is
  // turned down before a file is found to be absent. The last case uses an option that bind knows
  // and list does not, so options are checked for each command separately.
  const Case bad[] = {
      {"", "no command given"},
      {"relier x", "unknown command 'relier'"},
      {"bind x.pag --reader r", "-o OUTPUT is missing"},
      {"bind x.pag -o out", "--reader READER is missing"},
      {"bind --reader r -o out", "no sources given"},
      {"bind x.pag --reader r -o out --vite", "unknown option '--vite'"},
      {"bind x.pag --reader", "--reader needs a value"},
      {"check", "no sources given"},
      {"extract a b -o d", "give exactly one bound file"},
      {"extract a", "-o DIR is missing"},
      {"list", "give exactly one bound file"},
      {"list a --reader r", "unknown option '--reader'"},
  };
  for (const Case& c : bad) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_THAT(r.output, HasSubstr(c.message)) << c.args;
  }
}

// Each step feeds the next: the bound file is listed, extracted into a directory, and bound again
// from that directory. Comparing the second bound file with the first covers the whole way out and
// back through the program.
TEST_F(Cli, TheExampleIssueChecksAndBinds) {
  const Outcome check = run("check " PAGINOR_EXAMPLES);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "");

  const Outcome bind =
      run("bind " PAGINOR_EXAMPLES " --reader " + at("reader") + " -o " + at("bound"));
  ASSERT_EQ(bind.status, 0) << bind.output;
  struct stat st {};
  ASSERT_EQ(stat(at("bound").c_str(), &st), 0);
  // The bound file is itself a program to run, so its owner must be able to execute it.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const std::string reader = slurp(at("reader")), bound = slurp(at("bound"));
  ASSERT_GT(bound.size(), reader.size());
  EXPECT_EQ(bound.substr(0, reader.size()), reader);
  // The signature is 35 characters long and starts right at the reader's length, with no padding
  // between image and document.
  EXPECT_EQ(bound.substr(reader.size(), 35), "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE");

  const Outcome list = run("list " + at("bound"));
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_THAT(list.output, HasSubstr("# image: ELF 64-bit, " + std::to_string(reader.size())));
  // Names are listed at their full width of 20 characters, here 8 letters and 12 blanks.
  // "Démonstration" gets 7 blanks after its 13 letters, so the width counts characters and not
  // UTF-8 bytes.
  EXPECT_THAT(list.output, HasSubstr("\"Sommaire            \" T"));
  EXPECT_THAT(list.output, HasSubstr("\"Démonstration       \" E"));

  const Outcome extract = run("extract " + at("bound") + " -o " + at("x"));
  ASSERT_EQ(extract.status, 0) << extract.output;
  const Outcome again = run("bind " + at("x") + " --reader " + at("reader") + " -o " + at("again"));
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(slurp(at("again")) == bound);

  // Binding to a bound reader replaces its document.
  const Outcome rebind =
      run("bind " PAGINOR_EXAMPLES " --reader " + at("bound") + " -o " + at("re"));
  ASSERT_EQ(rebind.status, 0) << rebind.output;
  EXPECT_TRUE(slurp(at("re")) == bound);
}

// The bound file is the reader's image followed by the document the model gives, byte for byte,
// whatever way bind writes it out: the magazine, and sources with several files, a shared text,
// a chapter without end line and a reader that already carries a document.
TEST_F(Cli, BindWritesTheImageAndTheModelsDocument) {
  // The two files refer to each other: a.pag has a button to Zèbre, defined in b.pag, and Bis in
  // b.pag takes the text of Alpha in a.pag. They work only when compiled as one document.
  spit(at("a.pag"), "@@ Sommaire\nVoir [Zèbre] et [Alpha].\n\n@@ Alpha\n@fin non\nune\n\ndeux\n");
  spit(at("b.pag"), "@@ Zèbre\n`014Élève`031 {20*─}\n@@ Bis\n@même-texte Alpha\n");
  const std::string reader = slurp(at("reader"));
  const struct {
    std::vector<std::string> sources;
  } cases[] = {{{MAGAZINE_DIR}}, {{at("a.pag"), at("b.pag")}}};
  for (const auto& c : cases) {
    std::string args;
    for (const std::string& s : c.sources) args += s + " ";
    // The expected bytes come from library calls made in this process, so the command's own way of
    // writing has no part in them. The reader copy carries no document yet, which is why its whole
    // size can stand for the image length below.
    const paginor::files::Sources sources = paginor::files::read_sources(c.sources);
    ASSERT_TRUE(sources.errors.empty());
    const paginor::CompileResult compiled = paginor::compile(sources.files);
    ASSERT_TRUE(compiled.ok());
    const auto document = paginor::document_bytes(compiled.document, reader.size());
    ASSERT_TRUE(document);
    const std::string expected = reader + std::string(document->begin(), document->end());

    const Outcome bind = run("bind " + args + "--reader " + at("reader") + " -o " + at("out"));
    ASSERT_EQ(bind.status, 0) << bind.output;
    EXPECT_TRUE(slurp(at("out")) == expected) << args;
    // Bound again to the bound copy, whose document it replaces.
    const Outcome again = run("bind " + args + "--reader " + at("out") + " -o " + at("again"));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(slurp(at("again")) == expected) << args;
    EXPECT_FALSE(std::filesystem::exists(at("again") + ".paginor-" + std::to_string(getpid())));
  }
}

// Without --check, bind writes each chapter's text as soon as it is compiled, at the place the
// number of "@@" lines gives it: every way a line can begin or end a chapter, the same bytes as
// the model, and when the sources are refused the same texts as the model's, in its order.
TEST_F(Cli, BindWritesEachChapterAsItIsCompiled) {
  // The middle chapter passes 9 MB, so the place of the chapter after it depends on a long text.
  // That last chapter has a CRLF heading and ends without a line end.
  std::string big = "@@ Sommaire\n[Long]\n@@ Long\n";
  while (big.size() < (size_t{9} << 20)) big += "  une ligne du long chapitre, {40} et `014x`031\n";
  big += "@@ Après\r\nfin";
  const std::string long_line = "@@ A\n" + std::string(70000, 'x') + "\n";
  // The first case has a byte order mark, CRLF line ends, an "@@" in mid-line that starts no
  // chapter, and a last heading with neither line end nor text. The third puts an empty file
  // between two others and shares a text across files. The fourth has a line of 70000 bytes, over
  // the limit of 65536.
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    int status;
  } cases[] = {
      {{{"a.pag", "\xEF\xBB\xBF@@ Sommaire\r\nun @@ pas un titre\r\n\r\n@@ B\r\n@@ C"}}, 0},
      {{{"a.pag", "@# note\n@attr-texte 70h\n\n@@ Sommaire\n@@\n"}, {"b.pag", "@@ Z\n"}}, 1},
      {{{"a.pag", big}, {"e.pag", ""}, {"b.pag", "@@ B\n@même-texte Long\n"}}, 0},
      {{{"a.pag", "@@ Sommaire\nun\n"}, {"long.pag", long_line}, {"b.pag", "@@ B\n"}}, 1},
      {{{"a.pag", "@@ Sommaire\n@même-texte B\nun\n"}, {"b.pag", "@@ B\ndeux\n"}}, 1},
  };
  const std::string reader = slurp(at("reader"));
  for (const auto& c : cases) {
    std::string args;
    std::vector<std::string> paths;
    for (const auto& [name, text] : c.files) {
      spit(dir_ / name, text);
      paths.push_back(at(name));
      args += at(name) + " ";
    }
    // The refused cases also name a file that does not exist, which is enough by itself to make
    // bind fail. Both paths and args must leave it out when success is expected, or the library
    // and the command would be given different sources.
    paths.push_back(at("missing.pag"));
    if (c.status != 0) args += at("missing.pag") + " ";
    if (c.status == 0) paths.pop_back();

    const paginor::files::Sources sources = paginor::files::read_sources(paths);
    const paginor::CompileResult compiled = paginor::compile(sources.files);
    // Diagnostics are printed with the names of the files that were read, in that order. Using
    // paths instead would bring in missing.pag, which has no text to report on.
    std::vector<std::string> read_paths;
    for (const auto& f : sources.files) read_paths.push_back(f.path);
    std::string said;
    // Reading errors come before the diagnostics of the compiler, and the comparisons below depend
    // on that order.
    for (const std::string& e : sources.errors) said += "paginor: error: " + e + "\n";
    said += paginor::format_diagnostics(compiled.diagnostics, read_paths);

    // The cases share one output name. Removing the file of the case before makes the later
    // exists() check speak for this run alone.
    std::filesystem::remove(at("out"));
    const Outcome bind = run("bind " + args + "--reader " + at("reader") + " -o " + at("out"));
    EXPECT_EQ(bind.status, c.status) << args << bind.output;
    if (c.status == 0) {
      ASSERT_TRUE(sources.errors.empty());
      const auto document = paginor::document_bytes(compiled.document, reader.size());
      ASSERT_TRUE(document);
      EXPECT_EQ(bind.output, said);
      EXPECT_TRUE(slurp(at("out")) == reader + std::string(document->begin(), document->end()))
          << args;
    } else {
      // Only the start and the end are fixed for a refused run, so bind may print more between the
      // diagnostics and its closing line.
      EXPECT_THAT(bind.output, ::testing::StartsWith(said)) << args;
      EXPECT_THAT(bind.output, ::testing::EndsWith("paginor: nothing bound\n"));
      EXPECT_FALSE(std::filesystem::exists(at("out")));
    }
    EXPECT_FALSE(std::filesystem::exists(at("out") + ".paginor-" + std::to_string(getpid())));
  }
}

// bind --check reads the text back from its output, a chapter at a time: it says what the checks
// of the whole document in memory say, in the same order, and binds the same bytes.
TEST_F(Cli, BindCheckSaysWhatTheWholeDocumentSays) {
  // Long ends without an end line and is over 3 MB, with a button to an unknown chapter near its
  // start and thousands of buttons to a known one.
  std::string big = "@@ Long\n@fin non\n  [Nulle part]\n";
  while (big.size() < (size_t{3} << 20)) big += "  une ligne, vers le [Sommaire].\n";
  // Many kinds of trouble meet here: a button to an absent chapter, a line of 230 characters, an
  // end mark in mid-chapter, Script and Boucle leading to each other, and a bracket left open.
  // Partage takes its text from Long, which comes in a later file, and Apres takes it in turn from
  // Partage, so references run in both directions between files.
  const std::string problems =
      "@@ Sommaire\n[Long] [Script] [Partage] [Absent]\n" + std::string(230, 'x') +
      "\n\xE2\x96\xA0 fin avant\n@@ Partage\n@même-texte Long\n@@ Script\n@type E\n"
      "BOUTON Boucle\n@@ Boucle\n@type E\nBOUTON Script\n@@ Fin\n@fin non\n[Sommaire\n"
      "@@ Avant\n@même-texte Fin\n@fond 3\n";
  spit(dir_ / "a.pag", problems);
  spit(dir_ / "b.pag", big + "@@ Apres\n@même-texte Partage\nECRIT 1 1\n");
  spit(dir_ / "c.pag", "@@ Seul\n@type E\nCLS 300\nPROGRAMME x\nTEMPO 900\n");
  const std::vector<std::string> cases[] = {
      {at("a.pag"), at("b.pag"), at("c.pag")},
      {MAGAZINE_DIR},
      {PAGINOR_EXAMPLES},
      {at("c.pag"), at("missing.pag")},
  };
  for (const std::vector<std::string>& paths : cases) {
    const paginor::files::Sources sources = paginor::files::read_sources(paths);
    const paginor::CompileResult compiled = paginor::compile(sources.files);
    // The compiler's diagnostics go first and those of the checks after them. The output is
    // compared as text, so the same problems in another order would fail.
    std::vector<paginor::Diagnostic> all = compiled.diagnostics;
    const auto checked = paginor::check(compiled.document);
    all.insert(all.end(), checked.begin(), checked.end());
    std::vector<std::string> read_paths;
    for (const auto& f : sources.files) read_paths.push_back(f.path);
    std::string said;
    for (const std::string& e : sources.errors) said += "paginor: error: " + e + "\n";
    said += paginor::format_diagnostics(all, read_paths);

    std::string args;
    for (const std::string& p : paths) args += p + " ";
    std::filesystem::remove(at("out"));
    const Outcome bind =
        run("bind --check " + args + "--reader " + at("reader") + " -o " + at("out"));
    EXPECT_THAT(bind.output, ::testing::StartsWith(said)) << args;
    // Whether bind must succeed is worked out from the library's results and not written into the
    // cases, so the magazine and the examples can change without this test. Only errors refuse;
    // notes and warnings do not.
    const bool ok = sources.errors.empty() && !paginor::has_errors(all);
    EXPECT_EQ(bind.status, ok ? 0 : 1) << args << bind.output;
    if (ok) {
      // Checking must not influence the bytes, so a bind without --check has to give the same
      // file.
      ASSERT_EQ(run("bind " + args + "--reader " + at("reader") + " -o " + at("plain")).status, 0);
      EXPECT_TRUE(slurp(at("out")) == slurp(at("plain"))) << args;
    } else {
      EXPECT_THAT(bind.output, ::testing::EndsWith("paginor: nothing bound\n")) << args;
      EXPECT_FALSE(std::filesystem::exists(at("out")));
    }
  }
}

TEST_F(Cli, ADosReaderOverSixtyFourKilobytes) {
  const auto exe = paginor::testing::dos_executable(70000);
  // The image ends at 70000 and "overlay bytes" adds 13 more that belong to neither image nor
  // document. They are reported and dropped: if they were kept, the first text would lie at 70138
  // and not at 70125.
  spit(dir_ / "VOLUMINA.EXE", std::string(exe.begin(), exe.end()) + "overlay bytes");
  spit(dir_ / "a.pag", "@@ Sommaire\nBonjour\n");
  const Outcome bind =
      run("bind " + at("a.pag") + " --reader " + at("VOLUMINA.EXE") + " -o " + at("B.EXE"));
  EXPECT_EQ(bind.status, 0);
  EXPECT_THAT(bind.output, HasSubstr("the 13 bytes after its executable image are no document"));
  const Outcome list = run("list " + at("B.EXE"));
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_THAT(list.output, HasSubstr("# image: DOS MZ, 70000 bytes"));
  EXPECT_THAT(list.output, HasSubstr("70125"));  // 70000 + 59 + 66: the first text
}

TEST_F(Cli, ErrorsInTheSources) {
  // Each error has its line and column, counted from 1. In "prix : 5 €" the euro sign is the tenth
  // character, hence 2:10; the duplicate is placed at its name, after the three characters of "@@
  // ", hence 4:4.
  spit(dir_ / "bad.pag", "@@ Sommaire\nprix : 5 €\n[Nulle part]\n@@ Sommaire\n");
  const Outcome check = run("check " + at("bad.pag"));
  EXPECT_EQ(check.status, 1);
  EXPECT_THAT(check.output, HasSubstr(at("bad.pag") + ":2:10: error: character \"€\""));
  EXPECT_THAT(check.output, HasSubstr(at("bad.pag") + ":3:1: error: button \"Nulle part\""));
  EXPECT_THAT(check.output,
              HasSubstr(at("bad.pag") + ":4:4: error: chapter \"Sommaire\" is defined twice"));
  EXPECT_THAT(check.output, HasSubstr("paginor: 3 errors, 0 warnings"));

  // This bind fails without --check. The button to an unknown chapter is not the cause, since
  // nosommaire.pag below has the same button and binds.
  const Outcome bind =
      run("bind " + at("bad.pag") + " --reader " + at("reader") + " -o " + at("out"));
  EXPECT_EQ(bind.status, 1);
  EXPECT_THAT(bind.output, HasSubstr("nothing bound"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));

  // Without --check, bind makes documents that check would refuse (reader tests need them).
  spit(dir_ / "nosommaire.pag", "@@ Ailleurs\n[Nulle part]\n");
  EXPECT_EQ(
      run("bind " + at("nosommaire.pag") + " --reader " + at("reader") + " -o " + at("o1")).status,
      0);
  // The same source as just before, now refused: a missing Sommaire is an error of the checks and
  // not of the compiler. A second output name keeps the file of the first bind from hiding a wrong
  // result.
  const Outcome strict =
      run("bind --check " + at("nosommaire.pag") + " --reader " + at("reader") + " -o " + at("o2"));
  EXPECT_EQ(strict.status, 1);
  EXPECT_THAT(strict.output, HasSubstr("no chapter \"Sommaire\""));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "o2"));

  // A well-formed command whose file cannot be read ends with 1, while 2 is kept for mistakes in
  // the command line.
  EXPECT_EQ(run("check " + at("absent.pag")).status, 1);
  EXPECT_EQ(
      run("bind " + at("nosommaire.pag") + " --reader " + at("absent") + " -o " + at("o3")).status,
      1);
}

TEST_F(Cli, QuietLeavesTheNotesOut) {
  spit(dir_ / "run.pag", "@@ Sommaire\n[Lancer]\n@@ Lancer\n@type E\ndates\n");
  const std::string bind_args = "bind --check " + at("run.pag") + " --reader " + at("reader");
  const Outcome noted = run("check " + at("run.pag"));
  EXPECT_EQ(noted.status, 0);
  EXPECT_THAT(noted.output, HasSubstr("note: not a command word: runs the program \"dates\""));
  EXPECT_THAT(run(bind_args + " -o " + at("o1")).output, HasSubstr("note: "));
  // Both spellings are tried, before and after the source, and with both commands that print
  // notes. The output must be empty, so a summary line would fail here too.
  for (const std::string& args :
       {"check " + at("run.pag") + " --quiet", "check -q " + at("run.pag"),
        bind_args + " -o " + at("o2") + " -q"}) {
    const Outcome quiet = run(args);
    EXPECT_EQ(quiet.status, 0) << args;
    EXPECT_EQ(quiet.output, "") << args;
  }
  // o1 was bound with its notes shown and o2 without them: quiet changes what is said, not what is
  // written.
  EXPECT_TRUE(slurp(at("o1")) == slurp(at("o2")));
}

TEST_F(Cli, BadBoundFilesAreReportedClearly) {
  struct Case {
    std::string what, content, message;
  };
  const std::string reader = slurp(at("reader"));
  spit(dir_ / "a.pag", "@@ Sommaire\nx\n");
  ASSERT_EQ(run("bind " + at("a.pag") + " --reader " + at("reader") + " -o " + at("good")).status,
            0);
  const std::string good = slurp(at("good"));
  std::string version = good;
  // Byte 12 of the signature is the last digit of its version: in "PAGINOR V2.43" the V is at 8
  // and the 3 at 12, so this makes it V2.40.
  version[reader.size() + 12] = '0';
  // With one chapter the table ends 59 + 66 = 125 bytes after the image. Keeping 80 leaves only 21
  // bytes of the record, so the table is cut; dropping the last 2 bytes of the file touches the
  // text alone. An empty message marks the case that must still be listed.
  const Case cases[] = {
      {"bare reader", reader, "no document after the ELF 64-bit image"},
      {"other version", version, "document of another version: signature \"PAGINOR V2.40"},
      {"table cut short", good.substr(0, reader.size() + 80),
       "the chapter table runs past the end"},
      {"texts cut short", good.substr(0, good.size() - 2), ""},
      {"not a program", "bonjour", "no document"},
      {"empty", "", "no document"},
  };
  for (const Case& c : cases) {
    spit(dir_ / "f", c.content);
    const Outcome list = run("list " + at("f"));
    const Outcome extract = run("extract " + at("f") + " -o " + at("xd"));
    EXPECT_THAT(list.output, HasSubstr(c.message)) << c.what;
    if (c.message.empty()) {  // a shorter text area is still a document
      EXPECT_EQ(list.status, 0) << c.what << list.output;
    } else {
      EXPECT_EQ(list.status, 1) << c.what;
      EXPECT_EQ(extract.status, 1) << c.what;
      EXPECT_THAT(extract.output, HasSubstr("nothing extracted")) << c.what;
    }
  }
  // A text position beyond the end: listed, but an error.
  std::string beyond = good;
  // The 59 bytes before the table and the 20 of the name lead to the four bytes of the text
  // position, lowest first. Index 23 is its highest byte, so the position becomes at least
  // 7F000000h, which is 2130706432.
  beyond[reader.size() + 59 + 23] = 0x7F;  // past 2 GB, whatever the reader's size
  spit(dir_ / "f", beyond);
  const Outcome list = run("list " + at("f"));
  // The status tells a script that the file is damaged, while the listing still shows the chapter
  // so that a person can see which one it is.
  EXPECT_EQ(list.status, 1);
  EXPECT_THAT(list.output, HasSubstr("lies beyond the end of the file"));
  EXPECT_THAT(list.output, HasSubstr("\"Sommaire            \""));
}

}  // namespace

namespace {

// bind replaces only a regular file that is none of its inputs: never a device, a FIFO, a
// symbolic link, a directory, the reader or a source.
TEST_F(Cli, BindRefusesOutputsItMustNotReplace) {
  spit(dir_ / "a.pag", "@@ Sommaire\nx\n");
  spit(dir_ / "b.pag", "@@ Suite\ny\n");
  std::filesystem::create_directory(dir_ / "srcdir");
  spit(dir_ / "srcdir" / "c.pag", "@@ Sommaire\nz\n");
  // Opening a FIFO for writing waits until someone reads from it, and nobody does here. If bind
  // opened its output before looking at what it is, this test would hang.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir_ / "a.pag", dir_ / "link");
  // The target does not exist, so a check that followed the link would find nothing and let the
  // output through. The link itself has to be examined.
  std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  // A hard link is a regular file under another name, so comparing paths would not show that it is
  // the reader. The two have to be recognised as the same file.
  std::filesystem::create_hard_link(dir_ / "reader", dir_ / "reader-too");
  const std::string reader_before = slurp(at("reader"));
  struct Case {
    std::string sources, output, message;
  };
  // In the last case the source is given as a directory and the output is a file inside it, so the
  // comparison has to cover the files found there and not just the arguments.
  const Case cases[] = {
      {at("a.pag"), "/dev/null", "/dev/null: is a device, not a regular file"},
      {at("a.pag"), at("fifo"), "fifo: is a FIFO, not a regular file"},
      {at("a.pag"), at("link"), "link: is a symbolic link, not a regular file"},
      {at("a.pag"), at("dangling"), "dangling: is a symbolic link, not a regular file"},
      {at("a.pag"), at("srcdir"), "srcdir: is a directory, not a regular file"},
      {at("a.pag"), at("reader"), "reader: is the reader given with --reader"},
      {at("a.pag"), at("reader-too"), "reader-too: is the reader given with --reader"},
      {at("a.pag") + " " + at("b.pag"), at("b.pag"), "b.pag: is the source " + at("b.pag")},
      {at("srcdir"), at("srcdir/c.pag"), "c.pag: is the source " + at("srcdir") + "/c.pag"},
  };
  for (const Case& c : cases) {
    const Outcome bind = run("bind " + c.sources + " --reader " + at("reader") + " -o " + c.output);
    EXPECT_EQ(bind.status, 1) << c.output;
    EXPECT_THAT(bind.output, HasSubstr(c.message)) << c.output;
    EXPECT_THAT(bind.output, HasSubstr("nothing bound")) << c.output;
  }
  struct stat st {};
  // lstat looks at the entry itself; stat would follow the link and report the regular file a.pag
  // behind it.
  ASSERT_EQ(lstat(at("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(at("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // a.pag is also the target of the link, so its unchanged text shows that nothing was written
  // through the link either.
  EXPECT_EQ(slurp(at("a.pag")), "@@ Sommaire\nx\n");
  EXPECT_EQ(slurp(at("b.pag")), "@@ Suite\ny\n");
  EXPECT_EQ(slurp(at("srcdir/c.pag")), "@@ Sommaire\nz\n");
  EXPECT_TRUE(slurp(at("reader")) == reader_before);
  // A regular file written before is replaced as always.
  spit(dir_ / "old", "old");
  EXPECT_EQ(run("bind " + at("a.pag") + " --reader " + at("reader") + " -o " + at("old")).status,
            0);
  EXPECT_GT(slurp(at("old")).size(), reader_before.size());
}

// Inputs that are not regular files are read with a bound, and a line longer than any source
// line is an error with its number.
TEST_F(Cli, SpecialFileInputsAreBounded) {
  spit(dir_ / "long.pag", "@@ Sommaire\nx\n" + std::string(70000, 'a') + "\n");
  struct Case {
    std::string args, message;
  };
  // /dev/zero yields no LF, so its first line passes 65536 bytes and reading can stop there.
  // /dev/null is accepted as an empty source and fails later, for want of a Sommaire. With both a
  // long line and an endless reader, the error of the source must still be reported.
  const Case cases[] = {
      {"check /dev/zero", "/dev/zero:1: a line longer than 65536 bytes"},
      {"check " + at("long.pag"), "long.pag:3: a line longer than 65536 bytes"},
      {"bind " + at("long.pag") + " --reader " + at("reader") + " -o " + at("o"),
       "long.pag:3: a line longer than 65536 bytes"},
      {"bind " + at("long.pag") + " --reader /dev/zero -o " + at("o"), "long.pag:3"},
      {"check /dev/null", "no chapter \"Sommaire\""},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_THAT(r.output, HasSubstr(c.message)) << c.args;
  }
  spit(dir_ / "a.pag", "@@ Sommaire\nx\n");
  // The source is good this time, so the reader is what fails. It has no lines to limit it, and a
  // bound on the total size ends the reading.
  const Outcome endless = run("bind " + at("a.pag") + " --reader /dev/zero -o " + at("o"));
  EXPECT_EQ(endless.status, 1);
  EXPECT_THAT(endless.output, HasSubstr("/dev/zero: more than 256 MiB from a file that is not a "
                                        "regular one"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "o"));
  // A pipe is read like a file.
  const Outcome piped = run("check /dev/stdin < " + at("a.pag"));
  EXPECT_EQ(piped.status, 0) << piped.output;
}

// A source shortened by another program while it is mapped: its lost pages fault, and the run
// ends with a message instead of a crash, the half-written output removed.
TEST_F(Cli, AnInputShortenedWhileMappedEndsTheRunAndLeavesNoOutput) {
  const std::string source = at("shrinking.pag");
  spit(source, std::string(1 << 16, 'x'));
  const std::string output = at("out.exe");
  // The statement runs in a child process, since the fault ends it. Reading the last mapped byte
  // after the file is cut to 0 touches a page that no longer exists; volatile keeps the read from
  // being optimised away. Status 3 means that the set-up failed and 4 that the read went through,
  // so neither passes for the expected 1.
  EXPECT_EXIT(
      {
        paginor::files::Writer out(output);
        paginor::files::Mapped mapped;
        paginor::files::map(source, mapped);
        if (!mapped.ok() || ::truncate(source.c_str(), 0) != 0) std::_Exit(3);
        volatile uint8_t last = mapped.bytes()[mapped.bytes().size() - 1];
        static_cast<void>(last);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(1), "was shortened while it was read");
  // The search is for a part of the name, so it also finds a temporary file named after the output
  // with something added.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find("out.exe"), std::string::npos) << entry.path();
}

}  // namespace
