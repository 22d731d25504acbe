/*
 * Puts the HASARD generators through a fixed series of informal trials and prints each measure
 * beside the value expected. Buffon's needles come first, then counted throws of three dice with
 * their extremes and a chi-square, then statistics of the uniform, exponential and normal draws.
 * The trials share one global generator state, so their order decides the numbers each of them
 * gets. The dice also need the bound of alea_random set to 5 beforehand, because the draws index
 * the counters directly.
 */
#include "aleas/ALEAS.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "aleas/HASARD.hpp"
#include "pc/console.hpp"

namespace aleas {
namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr double kHalfPi = 1.5707963267948966;
// The French texts in run spell these counts out, as well as the mean 154.3 = 33333 / 216, so they
// have to change together.
constexpr int32_t kNeedles = 100000;
constexpr int32_t kDiceThrows = 33333;
constexpr int32_t kDraws = 100000;

void wait_for_key() {
  std::printf("Tapez sur une touche pour continuer\n");
  pc::console::read_key();
  std::printf("\n\n");
}

void print_combination(const char* format, DiceExtreme extreme) {
  const std::array<int32_t, 3> dice = combination(extreme.index);
  std::printf(format, static_cast<long>(extreme.count), static_cast<long>(dice[0]),
              static_cast<long>(dice[1]), static_cast<long>(dice[2]));
}

}  // namespace

int32_t buffon_hits(int32_t throws) {
  int32_t hits = 0;
  for (int32_t i = 0; i < throws; ++i) {
    const double a = alea_Mitchell_Moore() / kTwoTo32 * kHalfPi;
    const double s = std::sin(a);
    const double y = alea_Mitchell_Moore() * 2.0 / kTwoTo32;
    // The needle's half-length is 1, so s is its reach on either side of the centre, and the lines
    // lie at 0 and 2. With s = 0.5 it touches for y up to 0.5 or from 1.5, half the positions; s
    // averages 2 / pi over the quarter turn.
    if (s + y >= 2.0 || y - s <= 0) ++hits;
  }
  return hits;
}

void throw_dice(DiceCounts& counts, int32_t throws) {
  for (int32_t i = 0; i < throws; ++i) {
    const uint32_t r1 = alea_random();
    const uint32_t r2 = alea_random();
    const uint32_t r3 = alea_random();
    // Draws 2, 0, 5 count at 2 + 0 + 180 = 182, which combination turns back into 6-1-3. A draw
    // above 5 would land in another combination's counter or past the table.
    ++counts[r1 + 6 * r2 + 36 * r3];
  }
}

DiceExtreme smallest_count(const DiceCounts& counts) {
  // One more than the throws of the run, so the first counter replaces it as long as it holds no
  // more than kDiceThrows.
  DiceExtreme smallest{kDiceThrows + 1, 0};
  for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i) {
    if (counts[i] < smallest.count) smallest = {counts[i], i};
  }
  return smallest;
}

DiceExtreme largest_count(const DiceCounts& counts) {
  DiceExtreme largest{-1, 0};
  for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i) {
    if (counts[i] > largest.count) largest = {counts[i], i};
  }
  return largest;
}

std::array<int32_t, 3> combination(int32_t index) {
  return {index / 36 + 1, index % 36 / 6 + 1, index % 6 + 1};
}

double chi_square(const DiceCounts& counts, int32_t throws) {
  double sum_of_squares = 0.0;
  for (int32_t count : counts) sum_of_squares += static_cast<double>(count) * count;
  // The sum of (count - e)^2 / e with e = throws / 216, expanded; it holds only if the counters
  // add up to throws, which must not be 0. One throw in each counter gives 216 - 216 = 0, all 216
  // in one counter 46656 - 216 = 46440.
  return static_cast<double>(counts.size()) * sum_of_squares / throws - throws;
}

int run() {
  std::printf("\n\n");
  std::printf("Exemple d'utilisation des routines de génération de nombres pseudo-aléatoires\n");
  std::printf("%s\n", std::string(77, '*').c_str());
  std::printf(" Attention : les tests effectués ne correspondent en rien à ceux qui sont\n");
  std::printf("             faits pour valider un générateur pseudo-aléatoire\n\n");

  // Nothing is seeded yet: the needles always fall the same way.
  std::printf("On va tester le générateur uniforme en simulant 100 000 lancés d'aiguilles\n");
  std::printf(" de Buffon. Le résultat obtenu doit s'approcher de PI. \n");
  const int32_t hits = buffon_hits(kNeedles);
  std::printf("Résultat de la 'simulation' : %.5f\n\n", 2.0 * kNeedles / hits);
  wait_for_key();

  std::printf("A présent, on simule 33 333 lancés de 3 dés.\n");
  DiceCounts counts{};
  alea_randomize();
  // alea_randomize leaves the bound alone, and it starts out as 4294967295, so it has to be set
  // before throw_dice.
  alea_fixe_borne(5);
  throw_dice(counts, kDiceThrows);
  print_combination(
      "On a obtenu l'occurence minimale de %ld lancés avec la combinaison %ld-%ld-%ld\n",
      smallest_count(counts));
  print_combination(
      "On a obtenu l'occurence maximale de %ld lancés avec la combinaison %ld-%ld-%ld\n",
      largest_count(counts));

  std::printf("La moyenne étant de 154.3, un tel écart vous inquiète sur autant de lancés ?\n");
  std::printf("On se fait un petit Chi2 pour voir sur les 33 333 tirages précédents?\n");
  std::printf("Le générateur est suspect si le Chi2 obtenu : %.2f n'est pas\n",
              chi_square(counts, kDiceThrows));
  std::printf("dans l'intervalle 182.1 - 250.1 (intervalle de confiance 5%% - 95%%).\n\n");
  std::printf("P.S : comme on a fait un randomize() avant les lancés , je ne peux pas\n");
  std::printf(" prévoir le Chi2 calculé 4 lignes plus haut. Si jamais il sort ou tangente\n");
  std::printf(" les 2 bornes de l'intervalle de confiance, pas de panique : ça peut\n");
  std::printf(" arriver (1 fois sur 10 en moyenne).\n\n");
  wait_for_key();

  double squares = 0.0;
  for (int32_t i = 0; i < kDraws; ++i) {
    const double u = alea_Mitchell_Moore() / kTwoTo32;
    // Squares are taken about the known mean 0.5, not the measured one; the text shows the inverse
    // of the variance, ideally 12.
    squares += (u - 0.5) * (u - 0.5);
  }
  std::printf("Sur cent mille tirages, on a obtenu une variance\n");
  std::printf(" de 1/%.5f avec le générateur uniforme (idéalement 1/12)\n\n", kDraws / squares);

  double sum = 0.0;
  for (int32_t i = 0; i < kDraws; ++i) sum += alea_exp(5.0);
  std::printf("Sur cent mille tirages, on a demandé une moyenne de 5. au\n");
  std::printf(" générateur à distribution exponentielle. On a mesuré : %.5f\n\n", sum / kDraws);

  squares = 0.0;
  for (int32_t i = 0; i < kDraws; ++i) {
    const double x = alea_normal(0.0, 5.0);
    squares += x * x;
  }
  std::printf("Sur cent mille tirages, on a demandé un écart-type de 5. au\n");
  std::printf(" générateur à distribution normale. On a mesuré : %.5f\n\n",
              std::sqrt(squares / kDraws));

  std::printf("\nEt c'est fini\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace aleas
