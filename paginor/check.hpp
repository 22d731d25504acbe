// `paginor check`: what the reader would do wrong or surprisingly with a compiled document.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "paginor/diagnostics.hpp"
#include "paginor/source.hpp"

namespace paginor {

// The problems of a compiled document beyond those of compile(): a missing "Sommaire", buttons
// and BOUTON lines that name no chapter, backgrounds without their "Fond" chapter, script lines the
// interpreter rejects (program lines are noted), lines the reader would split, lines wider than
// the 132-cell page, script chapters that call each other round a cycle without reading a key.
std::vector<Diagnostic> check(const Document& doc);
// The same with the text area given apart, for a document compiled chapter by chapter with its
// lines kept (Streaming::keep_lines): the text already written out, mapped from there. After
// each chapter (in each of the two passes over them, in order), *done* learns its index; the text
// and the source before it may be given back (they are read again if a later chapter needs them).
std::vector<Diagnostic> check(const Document& doc, std::span<const uint8_t> text_area,
                              const std::function<void(size_t chapter)>& done = {});

}  // namespace paginor
