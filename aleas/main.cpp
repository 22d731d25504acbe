/*
 * Program entry: runs the demonstration and returns its exit code.
 */
#include "aleas/ALEAS.hpp"

int main() { return aleas::run(); }
