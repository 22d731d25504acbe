// The division flaw test: divides operand pairs known to hit the flaw of the first Pentiums'
// divider, multiplies each quotient back by its divisor and compares with the dividend.
#pragma once

#include <cstdio>

// The floating-point divide instruction under test.
using Divide = double (*)(double dividend, double divisor);

// Writes the whole dialogue to out (UTF-8); the program always ends with exit code 0.
void RunP5Test(std::FILE* out, Divide divide);
