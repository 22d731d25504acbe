/*
 * Tests the dice statistics on tables of counts, then runs the whole program through a shell and
 * checks what it prints. Apart from one seeded run of throws, the statistics tests use hand-made
 * input with answers known in advance. The program test turns a transcript with placeholders into
 * a regular expression whose numbered groups hold the printed figures. Adding or removing a
 * placeholder shifts the group numbers that the last checks use.
 */
#include "aleas/ALEAS.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "aleas/HASARD.hpp"
#include "tests/common/run_command.hpp"

namespace {

// The fixed seed makes the run repeatable, so a missing combination cannot be bad luck. The bound
// 5 is inclusive: six values, one per face.
TEST(AleasDice, ThrowsAddUpAndCoverEveryCombination) {
  alea_srand(12345);
  alea_fixe_borne(5);
  aleas::DiceCounts counts{};
  aleas::throw_dice(counts, 33333);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 33333);
  for (int32_t count : counts) EXPECT_GT(count, 0);
  // True of any generator: 216 cells of 155 would need 33480 throws, and 216 cells of 154 take
  // just 33264.
  EXPECT_LE(aleas::smallest_count(counts).count, 154);
  EXPECT_GE(aleas::largest_count(counts).count, 155);
}

TEST(AleasDice, ExtremesTakeTheLowestIndexOfATie) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int32_t>> changes;  // index, count over a table of 154s
    // The count comes first here and the index second, the reverse of the pairs in changes.
    aleas::DiceExtreme smallest, largest;
  };
  // The ties list the higher index first: 100 at 7 and at 3 must give index 3. The 101 and the 189
  // are near misses.
  const Case cases[] = {
      {"all equal", {}, {154, 0}, {154, 0}},
      {"two minima", {{7, 100}, {3, 100}, {200, 101}}, {100, 3}, {154, 0}},
      {"two maxima", {{215, 190}, {10, 190}, {11, 189}}, {154, 0}, {190, 10}},
      {"extremes at the ends", {{0, 1}, {215, 999}}, {1, 0}, {999, 215}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aleas::DiceCounts counts;
    counts.fill(154);
    for (auto [index, count] : c.changes) counts[index] = count;
    const aleas::DiceExtreme smallest = aleas::smallest_count(counts);
    const aleas::DiceExtreme largest = aleas::largest_count(counts);
    EXPECT_EQ(smallest.count, c.smallest.count);
    EXPECT_EQ(smallest.index, c.smallest.index);
    EXPECT_EQ(largest.count, c.largest.count);
    EXPECT_EQ(largest.index, c.largest.index);
  }
}

TEST(AleasDice, CombinationShowsTheThirdThrowFirst) {
  struct Case {
    int32_t index;
    std::array<int32_t, 3> dice;
  };
  // The index is read in base 6, last digit shown last, one added to each digit: 5 + 6 * 2 + 36 *
  // 3 = 125 has the digits 3, 2, 5 and shows 4, 3, 6.
  const Case cases[] = {
      {0, {1, 1, 1}},  {1, {1, 1, 2}},   {6, {1, 2, 1}},
      {36, {2, 1, 1}}, {215, {6, 6, 6}}, {5 + 6 * 2 + 36 * 3, {4, 3, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(aleas::combination(c.index), c.dice) << c.index;
}

TEST(AleasDice, ChiSquareOfEvenAndUnevenCounts) {
  aleas::DiceCounts counts;
  // 2160 throws over 216 cells expect 10 in each, hence zero; the two changes below keep that
  // total.
  counts.fill(10);
  EXPECT_DOUBLE_EQ(aleas::chi_square(counts, 2160), 0.0);
  counts[0] = 20;
  counts[1] = 0;
  // (10^2 + 10^2) / 10 over the expected 10 a cell.
  EXPECT_DOUBLE_EQ(aleas::chi_square(counts, 2160), 20.0);
}

// The input is printf's format inside single quotes, so it must hold no quote, percent sign or
// backslash. An empty one gives the program an immediate end of input.
test_support::CommandRun run_aleas(const std::string& input) {
  return test_support::run_command("printf '" + input + "' | '" ALEAS_BIN "'");
}

// The whole dialogue; @I@ stands for an integer, @F@ for a decimal number.
constexpr const char* kExpected =
    "\n\n"
    "Exemple d'utilisation des routines de génération de nombres pseudo-aléatoires\n"
    "*****************************************************************************\n"
    " Attention : les tests effectués ne correspondent en rien à ceux qui sont\n"
    "             faits pour valider un générateur pseudo-aléatoire\n\n"
    "On va tester le générateur uniforme en simulant 100 000 lancés d'aiguilles\n"
    " de Buffon. Le résultat obtenu doit s'approcher de PI. \n"
    "Résultat de la 'simulation' : 3.14381\n\n"
    "Tapez sur une touche pour continuer\n"
    "\n\n"
    "A présent, on simule 33 333 lancés de 3 dés.\n"
    "On a obtenu l'occurence minimale de @I@ lancés avec la combinaison @I@-@I@-@I@\n"
    "On a obtenu l'occurence maximale de @I@ lancés avec la combinaison @I@-@I@-@I@\n"
    "La moyenne étant de 154.3, un tel écart vous inquiète sur autant de lancés ?\n"
    "On se fait un petit Chi2 pour voir sur les 33 333 tirages précédents?\n"
    "Le générateur est suspect si le Chi2 obtenu : @F@ n'est pas\n"
    "dans l'intervalle 182.1 - 250.1 (intervalle de confiance 5% - 95%).\n\n"
    "P.S : comme on a fait un randomize() avant les lancés , je ne peux pas\n"
    " prévoir le Chi2 calculé 4 lignes plus haut. Si jamais il sort ou tangente\n"
    " les 2 bornes de l'intervalle de confiance, pas de panique : ça peut\n"
    " arriver (1 fois sur 10 en moyenne).\n\n"
    "Tapez sur une touche pour continuer\n"
    "\n\n"
    "Sur cent mille tirages, on a obtenu une variance\n"
    " de 1/@F@ avec le générateur uniforme (idéalement 1/12)\n\n"
    "Sur cent mille tirages, on a demandé une moyenne de 5. au\n"
    " générateur à distribution exponentielle. On a mesuré : @F@\n\n"
    "Sur cent mille tirages, on a demandé un écart-type de 5. au\n"
    " générateur à distribution normale. On a mesuré : @F@\n\n"
    "\nEt c'est fini\n";

// Placeholders become capture groups and the rest is matched literally, with the characters
// special to a regular expression escaped. Skipping two more characters, plus the loop's own step,
// passes the three of a placeholder.
std::regex expected_pattern() {
  std::string pattern;
  const std::string text = kExpected;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "@I@") == 0) {
      pattern += "(-?[0-9]+)";
      i += 2;
    } else if (text.compare(i, 3, "@F@") == 0) {
      pattern += "(-?[0-9]+\\.[0-9]+)";
      i += 2;
    } else if (std::string("\\^$.|?*+()[]{}").find(text[i]) != std::string::npos) {
      pattern += '\\';
      pattern += text[i];
    } else {
      pattern += text[i];
    }
  }
  return std::regex(pattern);
}

TEST(AleasProgram, PrintsTheFiveTestsWithPlausibleResults) {
  // A key for each wait, and a run where the input ends before the first wait.
  for (const char* input : {"ab", ""}) {
    SCOPED_TRACE(std::string("input '") + input + "'");
    const auto run = run_aleas(input);
    EXPECT_EQ(run.exit_code, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.output, m, expected_pattern())) << run.output;

    // Groups 1 and 5 are the counts, 2 to 4 and 6 to 8 their dice, and 9 to 12 the decimal
    // figures.
    const int smallest = std::stoi(m[1]);
    const int largest = std::stoi(m[5]);
    EXPECT_LE(smallest, 154);
    EXPECT_GE(largest, 155);
    EXPECT_LE(largest, 33333);
    for (int die : {2, 3, 4, 6, 7, 8}) {
      EXPECT_GE(std::stoi(m[die]), 1);
      EXPECT_LE(std::stoi(m[die]), 6);
    }
    // Far outside these, a generator or a formula is broken (each bound is several deviations
    // away for these sample sizes).
    EXPECT_GT(std::stod(m[9]), 100.0);  // chi-square, 215 degrees of freedom
    EXPECT_LT(std::stod(m[9]), 360.0);
    EXPECT_NEAR(std::stod(m[10]), 12.0, 0.25);  // reciprocal of the variance
    EXPECT_NEAR(std::stod(m[11]), 5.0, 0.1);    // exponential mean
    EXPECT_NEAR(std::stod(m[12]), 5.0, 0.1);    // normal deviation
  }
}

}  // namespace
