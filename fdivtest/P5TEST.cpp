/*
 * Divides each operand pair through the caller's divide function, multiplies the quotient back and
 * takes the product from the dividend; a residue above the tolerance counts as a faulty division.
 * Pair 0 runs first as a control and ends the run if it fails. Pairs 1 to 5 are then tried
 * whatever the earlier ones gave, and together they choose the closing text.
 */
#include "fdivtest/P5TEST.hpp"

#include <cmath>

namespace {

// Single-precision operands, all exact, read from memory when the test runs. The first pair is
// the control: its divisor is a power of two times 9, which no flaw can reach.
const volatile float kOperands[6][2] = {
    {5505001.0f, 294912.0f},  {5505001.0f, 294911.0f},   {5244795.0f, 3932159.0f},
    {4195835.0f, 3145727.0f}, {4195835.0f, 12582908.0f}, {20709356.0f, 12582900.0f},
};

// Indexed by pair - 1, because the control pair has its own message; each line takes the residue
// as its one %f.
constexpr const char* kFailureLines[5] = {
    "Dommage : (5505001/294911)*294911 - 5505001 = %f\n",
    "Ooops : (5244795/3932159)*3932159 - 5244795 = %f\n",
    "Arghhh : (4195835/3145727)*3145727 - 4195835 = %f\n",
    "Pffff : (4195835/12582908)*12582908 - 4195835 = %f\n",
    "Ouille : (20709356/12582900)*12582900 - 20709356 = %f\n",
};

// Correct double rounding leaves a residue far below this for operands of this size, while the
// flaw gives 256 for 4195835/3145727.
constexpr double kTolerance = 0.1;

// a - b * (a / b), every intermediate stored in double precision.
double Residue(int pair, Divide divide) {
  const float a = kOperands[pair][0];
  const float b = kOperands[pair][1];
  // volatile forces each result through a stored double, so extra register precision cannot change
  // the residue.
  volatile double x = a;
  volatile double y = divide(x, b);
  y = b * y;
  x = x - y;
  return x;
}

}  // namespace

void RunP5Test(std::FILE* out, Divide divide) {
  std::fputs("Petit programme de test qui vérifie si votre Pentium fait partie\n", out);
  std::fputs("de la série defectueuse... \n", out);
  std::fputs("P.S : ce programme ne vérifie pas que vous avez effectivement un Pentium\n", out);
  std::fputs("      dans votre machine\n\n", out);

  const double control = Residue(0, divide);
  if (std::fabs(control) > kTolerance) {
    std::fprintf(out,
                 "Votre CPU a de très sérieuses difficultés là :(5505001/294912)*294912 - 5505001 "
                 "= %f ???\n",
                 control);
    std::fputs("Le test s'arrête ici pour vous ...\n", out);
    return;
  }

  unsigned char test = 0;
  for (int pair = 1; pair <= 5; ++pair) {
    const double x = Residue(pair, divide);
    if (std::fabs(x) > kTolerance) {
      std::fprintf(out, kFailureLines[pair - 1], x);
      test = 1;
    }
  }

  if (test == 0) {
    std::fputs("Vous avez de la chance... la division flottante de votre Pentium\n", out);
    std::fputs("semble fonctionner correctement", out);
  } else {
    std::fputs("\nBon, à l'évidence il y a un problème sur la division flottante de\n", out);
    std::fputs("votre Pentium. Rassurez vous, Intel assure que le défaut n'est présent\n", out);
    std::fputs("que pour 50 à 2000 couples de nombres ...\n", out);
  }
  std::fputs("\nEt c'est fini ...\n", out);
}
