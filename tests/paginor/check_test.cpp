// `paginor check`: every diagnostic, and the reader model it rests on.
#include "paginor/check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "paginor/reader_model.hpp"
#include "test_support.hpp"

namespace paginor {
namespace {

using testing::all_diagnostics;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kSommaire = "@@ Sommaire\nx\n";

// An empty result rules out notes and warnings as well as errors. The chapter "Script" is called
// from nowhere, so this also pins that an unreferenced chapter draws no remark.
TEST(Check, ACleanDocumentHasNothingToSay) {
  EXPECT_EQ(all_diagnostics("@@ Sommaire\nVoir [Suite] et [Fin].\n@@ Suite\n[Sommaire]\n"
                            "@@ Fin\n@fond 1\nfin\n@@ Fond001\n\n"
                            "@@ Script\n@type E\nREM x\nCLS 7\nECRIT 1 1 7 abc\nBOUTON Fin\n"),
            "");
}

TEST(Check, EveryDiagnostic) {
  struct Case {
    std::string what;
    std::string source;
    // Matched as a fragment, so a source may draw further diagnostics without failing its row.
    // Rows leave out the position or the end of the message where another row already covers it.
    std::string expected;
  };
  // One character over the limit of 220, which is an error; the string below sits exactly on the
  // limit and gets only a warning.
  const std::string l221(221, 'a');
  const std::string l220(220, 'b');
  // Columns count source characters, limits count stored bytes or cells. "{200*x}" is 7 characters
  // in the source but 3 bytes stored, so 73 + 3 + 145 gives 221 bytes while the last character is
  // in column 225. On screen a run counts in full: 100 + 40 + 3 is 143 cells, reported at column
  // 101 where the run that crosses cell 132 begins. A tab takes 4 cells, so 33 tabs fill the 132
  // and the 34th is reported. In the split script line, "REM " and 216 letters make 220, so TEMPO
  // starts a new command at column 221.
  const Case cases[] = {
      {"missing Sommaire", "@@ A\nx\n",
       "t.pag:1:1: error: no chapter \"Sommaire\": the reader needs it"},
      {"duplicate name", "@@ Sommaire\n@@ Sommaire    \n",
       "t.pag:2:4: error: chapter \"Sommaire\" is defined twice"},
      {"name too long", "@@ Sommaire\n@@ Un nom bien trop long\n",
       "t.pag:2:4: error: name of 21 characters"},
      {"button naming no chapter", "@@ Sommaire\nVoir [Ailleurs] !\n",
       "t.pag:2:6: error: button \"Ailleurs\" names no chapter"},
      {"button: only its first 20 characters count",
       "@@ Sommaire\n[Un bouton dont le nom est long]\n",
       "names no chapter (the reader looks up its first 20 characters, \"Un bouton dont le no\")"},
      {"button found through attribute codes and tabs",
       "@@ Sommaire\n\tx [`014Som`015maire] [ \tx]\n",
       "t.pag:2:23: error: button \"{20}    x\" names no chapter"},
      {"button not closed", "@@ Sommaire\nVoir [Sommaire\n",
       "t.pag:2:6: error: button not closed on its line"},
      {"empty button", "@@ Sommaire\nVoir []\n", "t.pag:2:6: error: empty button"},
      {"opening character written after a backquote still opens", "@@ Sommaire\n`[Nulle part]\n",
       "t.pag:2:1: error: button \"Nulle part\" names no chapter"},
      {"background without Fond", "@@ Sommaire\n@fond 3\nx\n",
       "t.pag:2:7: error: background 3 needs a chapter \"Fond003\", and there is none"},
      {"background default from the preamble", "@fond 12\n@@ Sommaire\nx\n",
       "t.pag:1:7: error: background 12 needs a chapter \"Fond012\""},
      {"line over 220", "@@ Sommaire\n" + l221 + "\n",
       "t.pag:2:221: error: line of 221 characters: the reader cuts lines after 220"},
      {"line over 220 counts stored bytes",
       "@@ Sommaire\n" + std::string(73, 'c') + "{200*x}" + std::string(145, 'd') + "\n",
       "t.pag:2:225: error: line of 221 characters"},
      {"line of exactly 220", "@@ Sommaire\n" + l220 + "\n",
       "t.pag:2:1: warning: line of exactly 220 characters"},
      {"wide line", "@@ Sommaire\n" + std::string(100, 'w') + "{40*-}xyz\n",
       "t.pag:2:101: warning: this line takes 143 cells: a page line has 132"},
      {"wide through tabs", "@@ Sommaire\n" + std::string(34, '\t') + "ab\n",
       "t.pag:2:34: warning: this line takes 138 cells"},
      {"cut attribute code", "@@ Sommaire\nabc`01\n",
       "t.pag:2:4: warning: an attribute code cut short by the end of the line"},
      {"cut run code", "@@ Sommaire\nabc{03}{05}\n", "t.pag:2:4: warning: a run code cut short"},
      {"end line in the middle", "@@ Sommaire\na\n\u25A0\nb\n",
       "t.pag:3:1: warning: a line that begins with FEh (\u25A0) is an end line"},
      {"end line first", "@@ Sommaire\n{FE}\nb\n",
       "t.pag:2:1: warning: a line that begins with FEh (\u25A0) before the first line of text"},
      {"same button characters", "@@ Sommaire\n@boutons | |\n|Sommaire|\n",
       "t.pag:1:4: warning: the opening and the closing characters of buttons are the same"},
      {"kind neither T nor E", "@@ Sommaire\n@type {41}\n",
       "t.pag:1:4: warning: chapter kind 41h is neither T"},
      {"script: out of range", "@@ Sommaire\n@type E\nECRIT 26 1 7 x\n",
       "t.pag:3:1: error: script line rejected: ECRIT value out of range (row 1-25, column 1-80, "
       "attribute 0-256); the reader shows \"Valeur(s) Hors-Limites autorisées\""},
      {"script: ECRIT without text", "@@ Sommaire\n@type E\n  ecrit 1 1 7\n",
       "t.pag:3:3: error: script line rejected: ECRIT without a text to write; the reader shows "
       "\"Nombre de Paramètres incorrect\""},
      {"script: syntax", "@@ Sommaire\n@type E\nECRIT 1 x 7 y\n",
       "t.pag:3:1: error: script line rejected: ECRIT takes 3 numbers (row, column, attribute) "
       "and the text, separated by blanks; the reader shows \"Erreur de syntaxe\""},
      {"script: too few", "@@ Sommaire\n@type E\nCADRE 1 1 1 1 1 1 1 1\n",
       "error: script line rejected: CADRE takes 9 numbers"},
      {"script: comma", "@@ Sommaire\n@type E\nSCROLL 1,1,1,1,1,1\n",
       "error: script line rejected: SCROLL takes 6 numbers"},
      {"script: TEMPO 501", "@@ Sommaire\n@type E\nTEMPO 501\n",
       "error: script line rejected: TEMPO value out of range (at most 500 ticks)"},
      {"script: CADRE attribute", "@@ Sommaire\n@type E\nCADRE 1 1 5 5 256 0 0 1 1\n",
       "error: script line rejected: CADRE value out of range"},
      {"script: word without separator", "@@ Sommaire\n@type E\nECRITURE 1 1 7 x\n",
       "error: script line rejected: ECRIT takes 3 numbers"},
      {"script: BOUTON without name", "@@ Sommaire\n@type E\nBOUTON   \n",
       "t.pag:3:1: error: script line rejected: BOUTON without the name of the chapter to call; "
       "the reader shows \"Chapitre à appeler non précisé !\""},
      {"script: BOUTON naming no chapter", "@@ Sommaire\n@type E\n  bouton Nulle part\n",
       "t.pag:3:3: error: BOUTON names no chapter: \"Nulle part\""},
      {"script: CLS 300", "@@ Sommaire\n@type E\nCLS 300\n",
       "t.pag:3:1: warning: CLS with an attribute of 256 or more does nothing"},
      {"script: program line", "@@ Sommaire\n@type E\nDATES.EXE /x y\n",
       "t.pag:3:1: note: not a command word: runs the program \"DATES.EXE\" with the arguments "
       "\"/x y\""},
      {"script: command processor", "@@ Sommaire\n@type E\n* DIR\n",
       "note: not a command word: runs \"DIR\" through the command processor"},
      {"script: command processor, no blank after the star", "@@ Sommaire\n@type E\n*echo x\n",
       "note: not a command word: runs \"echo x\" through the command processor"},
      {"script: a long line is split before it runs",
       "@@ Sommaire\n@type E\nREM " + std::string(216, 'r') + "TEMPO 999\n",
       "t.pag:3:221: error: script line rejected: TEMPO value out of range"},
      {"script calling itself", "@@ Sommaire\n[A]\n@@ A\n@type E\nCLS 7\nBOUTON A\n",
       "t.pag:6:1: warning: script chapters that lead to each other and read no key: \"A\" -> "
       "\"A\"; "
       "the reader goes round them at once until Esc or Alt-X"},
      {"script Sommaire calling nothing", "@@ Sommaire\n@type E\nCLS 7\n",
       "t.pag:1:4: warning: script chapters that lead to each other and read no key: "
       "\"Sommaire\" -> \"Sommaire\""},
      {"scripts calling each other",
       "@@ Sommaire\n[B]\n@@ A\n@type E\n  BOUTON B\n@@ B\n@type E\nBOUTON A\n",
       "t.pag:5:3: warning: script chapters that lead to each other and read no key: \"A\" -> "
       "\"B\" -> \"A\""},
      {"shared text, other buttons",
       "@@ Sommaire\n[A] <x\n@@ A\n@même-texte Sommaire\n@boutons < >\n",
       "error: in chapter \"A\", which shows this text: button not closed"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(all_diagnostics(c.source), HasSubstr(c.expected)) << c.what;
  }
}

TEST(Check, ScriptChainsThatReadAKeyOrLeaveAreNoCycle) {
  // Each chain lacks something a reported cycle needs. TEMPO 999 is above the limit of 500, so
  // that row holds a rejected line rather than a delay. The fourth chain leaves for Sommaire,
  // which is a page here. In the last one C calls nothing; a script that does so counts as going
  // to Sommaire, which is why a script Sommaire without a call is reported as its own cycle in the
  // table above.
  const char* cases[] = {
      "@@ A\n@type E\nPAUSE\nBOUTON A\n",
      "@@ A\n@type E\nBREAKON\nBOUTON A\n",
      "@@ A\n@type E\nTEMPO 999\nBOUTON A\n",
      "@@ A\n@type E\nBOUTON B\n@@ B\n@type E\nBOUTON Sommaire\n",
      "@@ A\n@type E\nBOUTON B\n@@ B\n@type E\nPAUSE\nBOUTON A\n",
      "@@ A\n@type E\nBOUTON B\n@@ B\n@type E\nBOUTON C\n@@ C\n@type E\nREM\n",
  };
  for (const char* source : cases) {
    // Only the cycle warning is excluded, because the row with the rejected TEMPO still draws an
    // error of its own.
    EXPECT_THAT(all_diagnostics(std::string(kSommaire) + source),
                Not(HasSubstr("lead to each other")))
        << source;
  }
  // A chain that runs into a cycle is said once, at the cycle.
  const std::string chain = all_diagnostics(
      std::string(kSommaire) +
      "@@ A\n@type E\nBOUTON B\n@@ B\n@type E\nBOUTON C\n@@ C\n@type E\nBOUTON B\n");
  EXPECT_THAT(chain,
              HasSubstr("t.pag:8:1: warning: script chapters that lead to each other and read "
                        "no key: \"B\" -> \"C\" -> \"B\""));
  // First and last occurrence coincide only if the text occurs once; the check above has already
  // shown that it occurs.
  EXPECT_EQ(chain.find("lead to each other"), chain.rfind("lead to each other"));
}

TEST(Check, ButtonsAreOnlyLookedForInPages) {
  // PAUSE is needed for the empty result: a script Sommaire that calls nothing and reads no key
  // would draw the cycle warning.
  EXPECT_EQ(all_diagnostics("@@ Sommaire\n@type E\nREM [Nulle part]\nPAUSE\n"), "");
  // Lines after a page's end line are never shown, so never checked.
  EXPECT_THAT(all_diagnostics("@@ Sommaire\na\n{FE}\n[Nulle part]\n"),
              Not(HasSubstr("names no chapter")));
}

TEST(Check, RunCodesAndTabsMoveTheColumnsOfTheLabel) {
  // The label is read from the cells: "{3*x}" is "xxx" there.
  EXPECT_EQ(all_diagnostics("@@ Sommaire\n@@ xxxA\n[{3*x}A]\n"), "");
  // The tab becomes four blanks inside the label, and leading blanks are part of the name, so no
  // chapter matches. The message writes the first blank as {20} to make it visible.
  EXPECT_THAT(all_diagnostics("@@ Sommaire\n[\tSommaire]\n"),
              HasSubstr("t.pag:2:1: error: button \"{20}   Sommaire\" names no chapter"));
  // A tab at the end also turns into blanks, but there they are padding and the name is found.
  EXPECT_EQ(all_diagnostics("@@ Sommaire\n[Sommaire\t]\n"), "");
  // Trailing blanks of a label are padding: "[Sommaire  ]" finds "Sommaire".
  EXPECT_EQ(all_diagnostics("@@ Sommaire\n[Sommaire  ]\n"), "");
}

// --- The reader model, on the reader's own edge cases ---------------------------------------

model::RenderedLine render(std::string_view line, uint16_t text = 0x1F, uint16_t button = 0x4F,
                           uint8_t show = 0) {
  // Buttons are fixed to square brackets here; fields not set below keep the defaults of
  // ChapterRecord.
  ChapterRecord r;
  r.text_attribute = text;
  r.button_attribute = button;
  r.button_open = '[';
  r.button_close = ']';
  r.show_delimiters = show;
  // Pointer and length are passed on, so a zero byte inside the line reaches the model instead of
  // ending the text.
  return model::render_line({reinterpret_cast<const uint8_t*>(line.data()), line.size()}, r);
}

TEST(RenderLine, MarkupEdgeCases) {
  // A backquote and three decimal digits set the attribute for the cells that follow and take no
  // cell themselves: 078 is 4Eh, and the width is 2.
  auto r = render("`078AB");
  EXPECT_EQ(r.chars[0], 'A');
  EXPECT_EQ(r.attributes[0], 0x4E);
  EXPECT_EQ(r.attributes[1], 0x4E);
  EXPECT_EQ(r.width, 2u);
  // The attribute is kept to one byte: 299 - 256 = 43.
  EXPECT_EQ(render("`299x").attributes[0], 43);
  // Only the first character after the backquote has to be a digit here; the others go through the
  // same arithmetic unchecked. 'x' - '0' is 72, so 100 + 720 + 2 = 822, which leaves 54 modulo
  // 256.
  EXPECT_EQ(render("`1x2y").attributes[0], (100 + ('x' - '0') * 10 + 2) % 256);
  // Without a digit after it the backquote starts no code: it disappears and the letter is shown
  // as it is.
  EXPECT_EQ(render("`ax").chars[0], 'a');
  // A run is the byte 03h, a count and a character. The count FFh yields 13 cells, not 255, and
  // expand_runs has the same exception.
  r = render(std::string_view("\x03\xFF-", 3));
  EXPECT_EQ(r.width, 13u);
  EXPECT_EQ(r.chars[12], '-');
  // A zero count fills the line up to its last cell, whereas expand_runs turns it into nothing.
  // The explicit length is needed because the literal holds a zero byte.
  r = render(std::string_view("ab\x03\x00=", 5));
  EXPECT_EQ(r.width, 132u);
  EXPECT_EQ(r.chars[131], '=');
  // The width goes on counting past the 132 cells that are kept, and cut_at tells where in the
  // line the cells ran out.
  r = render(std::string(200, 'x'));
  EXPECT_EQ(r.width, 200u);
  EXPECT_EQ(r.cut_at, 132);
  // Delimiters keep their cells but are hidden by giving them the background colour as foreground:
  // 1Fh becomes 11h. The label between them takes the button attribute.
  r = render("a[Bc]d", 0x1F, 0x4F, 0);
  EXPECT_EQ(r.attributes[1], 0x11);
  EXPECT_EQ(r.attributes[2], 0x4F);
  EXPECT_EQ(r.attributes[4], 0x11);
  EXPECT_EQ(r.attributes[5], 0x1F);
  // With show_delimiters set, the bracket keeps the plain text attribute and stays visible.
  EXPECT_EQ(render("[x]", 0x1F, 0x4F, 1).attributes[0], 0x1F);
  // An empty line still has all its cells, filled with blanks in the text attribute.
  r = render("");
  EXPECT_EQ(r.chars[131], ' ');
  EXPECT_EQ(r.attributes[131], 0x1F);
}

TEST(ScriptLexer, NumbersParametersAndRuns) {
  std::string t = "   42";
  uint16_t v, rest;
  // Leading blanks are skipped and the text is consumed in place, so the caller continues with
  // what is left in t.
  EXPECT_TRUE(model::read_number(t, v, rest));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(t, "");
  EXPECT_EQ(rest, 0);
  t = "123456";
  // A number takes five digits at most; the sixth stays in the text.
  EXPECT_TRUE(model::read_number(t, v, rest));
  EXPECT_EQ(v, 12345);
  EXPECT_EQ(t, "6");
  model::Params p;
  t = "123456";
  // Because of the five-digit cap, 123456 splits into 12345 and 6 with no separator. Values are
  // stored from index 1, so the second one is value[2].
  EXPECT_EQ(model::read_parameters(t, 2, p), 2);
  EXPECT_EQ(p.value[2], 6);
  t = "65535";
  // 65535 is the largest value that fits in 16 bits; one more is refused rather than wrapped to 0.
  EXPECT_TRUE(model::read_number(t, v, rest));
  t = "65536";
  EXPECT_FALSE(model::read_number(t, v, rest));
  t = "";
  EXPECT_FALSE(model::read_number(t, v, rest));
  t = "x1";
  EXPECT_FALSE(model::read_number(t, v, rest));
  t = "007";
  EXPECT_TRUE(model::read_number(t, v, rest));
  EXPECT_EQ(v, 7);
  t = "10 20";
  // 99 stands for a failed read, here one number too few; on success the result is the count asked
  // for.
  EXPECT_EQ(model::read_parameters(t, 3, p), 99);
  t = "1 1 7   mot";
  // Blanks after the last number are skipped too, so ECRIT gets its text without leading blanks.
  EXPECT_EQ(model::read_parameters(t, 3, p), 3);
  EXPECT_EQ(t, "mot");
  t = "5x";
  // Nothing has to separate the last number from what follows, but between two numbers a letter or
  // a comma makes the read fail, as the next cases show.
  EXPECT_EQ(model::read_parameters(t, 1, p), 1);
  EXPECT_EQ(t, "x");
  t = "5x 6";
  EXPECT_EQ(model::read_parameters(t, 2, p), 99);
  t = "10,20";
  EXPECT_EQ(model::read_parameters(t, 2, p), 99);
  t = "a\x03\xFF-b";
  model::expand_runs(t);
  EXPECT_EQ(t, "a" + std::string(13, '-') + "b");
  // C8h is 200, and a run is cut to 78 characters when a script line is expanded.
  t = "\x03\xC8=";
  model::expand_runs(t);
  EXPECT_EQ(t, std::string(78, '='));
  t = std::string("a\x03\x00=b", 5);
  model::expand_runs(t);
  EXPECT_EQ(t, "ab");
  // A marker with neither count nor character after it is dropped.
  t = "ab\x03";
  model::expand_runs(t);
  EXPECT_EQ(t, "ab");
  t = "\x03\x02x\x03\x03y";
  model::expand_runs(t);
  EXPECT_EQ(t, "xxyyy");
  t = "\x03\x02\x03z";  // the repeated character is the marker: not expanded again
  model::expand_runs(t);
  EXPECT_EQ(t, "\x03\x03z");
}

TEST(ScriptLine, TheCommandTable) {
  using model::ScriptAction;
  struct Case {
    std::string_view line;
    ScriptAction action;
    int code;
  };
  // Command words are matched as prefixes and in either case, so REMARQUE is a REM and PAUSE2 a
  // PAUSE. Code 1 is a value out of range, 2 a missing text, 4 a syntax error and 5 a BOUTON
  // without a name. ECRIT accepts the attribute 256, while the CADRE row fails on column 81 of 80.
  // CLS 300 is no error, only a command without effect. A line that matches no command word is
  // taken as a program to run.
  const Case cases[] = {
      {"", ScriptAction::kNothing, 0},
      {"   ", ScriptAction::kNothing, 0},
      {"REMARQUE", ScriptAction::kComment, 0},
      {"PAUSE2", ScriptAction::kCommand, 0},
      {"CLS 7", ScriptAction::kCommand, 0},
      {"CLS 300", ScriptAction::kIgnoredCls, 0},
      {"ecrit 1 1 7 abc", ScriptAction::kCommand, 0},
      {"ECRIT 26 1 7 x", ScriptAction::kError, 1},
      {"ECRIT 1 1 256 x", ScriptAction::kCommand, 0},
      {"ECRIT 1 1 7", ScriptAction::kError, 2},
      {"ECRIT 1 x 7 y", ScriptAction::kError, 4},
      {"CADRE 5 10 10 60 127 112 112 2 1", ScriptAction::kCommand, 0},
      {"CADRE 5 10 10 81 127 112 112 2 1", ScriptAction::kError, 1},
      {"TEMPO 501", ScriptAction::kError, 1},
      {"TEMPO 0", ScriptAction::kCommand, 0},
      {"SCROLL 5 10 6 20 6 0", ScriptAction::kCommand, 0},
      {"SCROLL 0 10 6 20 6 0", ScriptAction::kError, 1},
      {"BOUTON", ScriptAction::kError, 5},
      {"BOUTON Sommaire", ScriptAction::kLink, 0},
      {"SOURISOFF", ScriptAction::kCommand, 0},
      {"SOURISON", ScriptAction::kCommand, 0},
      {"BREAKON", ScriptAction::kCommand, 0},
      {"BREAKOFF", ScriptAction::kCommand, 0},
      {"DATES.EXE", ScriptAction::kProgram, 0},
  };
  for (const Case& c : cases) {
    const auto s = model::script_line(c.line);
    EXPECT_EQ(s.action, c.action) << c.line;
    // The code is checked on rows without an error as well, where it has to be 0.
    EXPECT_EQ(s.error_code, c.code) << c.line;
  }
  // Targets are held in the padded form of chapter names, so they compare directly with pad_name.
  // A longer name is first cut to 20 characters, which ends "vingt" after "vi".
  EXPECT_EQ(model::script_line("   BOUTON   Sommaire").target, *pad_name("Sommaire"));
  EXPECT_EQ(model::script_line("BOUTON Un nom de plus de vingt").target,
            *pad_name("Un nom de plus de vi"));
  // Leading blanks are dropped and the program name ends at the first blank. Only that one blank
  // is consumed, so the second stays at the front of the arguments.
  const auto prog = model::script_line("  PROG.EXE  a b");
  EXPECT_EQ(prog.program, "PROG.EXE");
  EXPECT_EQ(prog.arguments, " a b");
}

}  // namespace
}  // namespace paginor
