// `paginor check`: what the reader would do wrong or surprisingly with a compiled document.
#pragma once

#include <vector>

#include "paginor/diagnostics.hpp"
#include "paginor/source.hpp"

namespace paginor {

// The problems of a compiled document beyond those of compile(): a missing "Sommaire", buttons
// and BOUTON lines that name no chapter, backgrounds without their "Fond" chapter, script lines the
// interpreter rejects (program lines are noted), lines the reader would split, lines wider than
// the 132-cell page, script chapters that call each other round a cycle without reading a key.
std::vector<Diagnostic> check(const Document& doc);

}  // namespace paginor
