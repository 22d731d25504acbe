// Language: the page-script interpreter of script chapters (kind "E").
//
// Each line of the chapter's page is one command, matched by its upper-cased start against the
// command words REM, PAUSE, CLS, ECRIT, CADRE, TEMPO, SCROLL, BOUTON, SOURISOFF, SOURISON,
// BREAKON and BREAKOFF, in that order (no separator is needed after a word: REMARQUE is a
// comment, PAUSE2 a pause). Blank lines are skipped; every other line starts a program.
// Errors show a box with the line number, wait for a key or a click, and the script goes on.
#pragma once

#include <cstdint>
#include <string_view>

namespace volumina {

// The error boxes of ScriptError.
enum class ScriptFault : uint16_t {
  out_of_range = 1,       // a number outside its command's limits
  missing_text = 2,       // ECRIT without text
  program_not_found = 3,  // neither as written nor along PATH
  syntax = 4,             // a number missing or not a number
  missing_chapter = 5,    // BOUTON without a chapter name
};

// Starts the modules this one stands on. Safe to call again.
void StartLanguage();

// Runs the script of the current chapter's page from line Page.top_number + 2 on (from line 1
// when the top number is 0 or 1). Returns kFollowLink (300) after a BOUTON whose chapter exists
// (its name is then in Page.link_target_name, its position in Page.link_target_position); 0
// otherwise, when the script ran out, was interrupted by a key after BREAKON, or the page is empty.
int32_t RunScript();

// The syntax error box for *code* with the current script line number; waits for a key or a
// click and leaves the box on the screen.
void ScriptError(uint16_t code);

// A line that is no command: *line* (as stored) names a program and its arguments, or begins
// with "*" for the command processor. Reports its failures itself.
void RunExternal(std::string_view line);

// Starts the program; when the start fails, the DOS error box with the DOS code and the line
// number, waiting for a key or a click.
void ShowExecResult(std::string_view program_name, std::string_view argument_text);

// The number (from 1) of the script line being run, as the error boxes show it.
uint32_t ScriptLineNumber();

}  // namespace volumina
