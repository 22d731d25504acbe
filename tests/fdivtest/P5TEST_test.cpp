/*
 * Runs RunP5Test against a divider whose error is chosen per divisor, and compares both the
 * printed report and the sequence of divisions. A test builds a Script with WithResidues, and
 * Output installs it, captures the report in memory and returns it. ScriptedDivide adds to the
 * same Script, so divisors_seen may be checked only after Output has run.
 */
#include "fdivtest/P5TEST.hpp"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fdivtest/expected_output.hpp"

namespace {

// A scripted divider: the right quotient, pushed off so that a - b * q comes out as the residue
// chosen for that divisor (every pair of the test has its own divisor). It records what it divides.
struct Script {
  double residue_by_divisor[6][2];  // {divisor, residue}
  std::vector<double> divisors_seen;
};
// ScriptedDivide has no parameter for its script, so it finds it here. Output sets the pointer
// before the run and clears it afterwards; a division outside that span would dereference null.
Script* script = nullptr;

double ScriptedDivide(double a, double b) {
  script->divisors_seen.push_back(b);
  // Solves a - b * q = residue for q. For 5505001 / 294911 with residue 192, the quotient is
  // 5504809 / 294911, which multiplied back falls 192 short.
  for (const auto& entry : script->residue_by_divisor)
    if (entry[0] == b) return (a - entry[1]) / b;
  return a / b;
}

std::string Output(Script& s) {
  script = &s;
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  RunP5Test(out, ScriptedDivide);
  // The stream must be closed before buffer and size are read, since open_memstream brings them up
  // to date only on a flush or close. The buffer is then the caller's to free.
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  script = nullptr;
  return text;
}

constexpr double kControl = 294912;
constexpr double kDivisors[5] = {294911, 3932159, 3145727, 12582908, 12582900};

Script WithResidues(double control, const double (&residues)[5]) {
  Script s{};
  // Row 0 is the control pair, so pair i of kDivisors lands in row i + 1.
  s.residue_by_divisor[0][0] = kControl;
  s.residue_by_divisor[0][1] = control;
  for (int i = 0; i < 5; ++i) {
    s.residue_by_divisor[i + 1][0] = kDivisors[i];
    s.residue_by_divisor[i + 1][1] = residues[i];
  }
  return s;
}

struct Case {
  const char* name;
  double residues[5];
  std::string report;  // the lines between the header and the closing texts
};

TEST(P5Test, EachPairIsJudgedOnItsOwnAndReportedInTableOrder) {
  // The residues 0.09 and -0.09 pass while 0.11 and -0.11 fail, so the limit is held between them
  // on both sides of zero.
  const Case cases[] = {
      {"none", {0, 0, 0, 0, 0}, ""},
      {"within tolerance", {0.09, -0.09, 0.0625, -0.0625, 1e-9}, ""},
      {"third only",
       {0, 0, 256, 0, 0},
       "Arghhh : (4195835/3145727)*3145727 - 4195835 = 256.000000\n"},
      {"first and last, negative residue",
       {-0.11, 0, 0, 0, 16},
       "Dommage : (5505001/294911)*294911 - 5505001 = -0.110000\n"
       "Ouille : (20709356/12582900)*12582900 - 20709356 = 16.000000\n"},
      {"all",
       {192, 256, 256, -256, 0.11},
       "Dommage : (5505001/294911)*294911 - 5505001 = 192.000000\n"
       "Ooops : (5244795/3932159)*3932159 - 5244795 = 256.000000\n"
       "Arghhh : (4195835/3145727)*3145727 - 4195835 = 256.000000\n"
       "Pffff : (4195835/12582908)*12582908 - 4195835 = -256.000000\n"
       "Ouille : (20709356/12582900)*12582900 - 20709356 = 0.110000\n"},
  };
  for (const auto& c : cases) {
    Script s = WithResidues(0, c.residues);
    const std::string closing = c.report.empty() ? kAllRight : kProblem;
    EXPECT_EQ(Output(s), kHeader + c.report + closing) << c.name;
    // All six divisions are expected in every case: a failed pair does not stop the ones after it.
    const std::vector<double> all = {kControl,     kDivisors[0], kDivisors[1],
                                     kDivisors[2], kDivisors[3], kDivisors[4]};
    EXPECT_EQ(s.divisors_seen, all) << c.name;
  }
}

TEST(P5Test, FailedControlPairEndsTheTestAtOnce) {
  for (const double control : {0.5, -3.0}) {
    // The five other pairs are scripted to fail too, so running one of them by mistake would show
    // in the report as well as in divisors_seen.
    Script s = WithResidues(control, {256, 256, 256, 256, 256});
    char line[200];
    snprintf(line, sizeof line,
             "Votre CPU a de très sérieuses difficultés là :(5505001/294912)*294912 - 5505001 "
             "= %f ???\n",
             control);
    EXPECT_EQ(Output(s), kHeader + line + "Le test s'arrête ici pour vous ...\n");
    EXPECT_EQ(s.divisors_seen, std::vector<double>{kControl});
  }
}

}  // namespace
