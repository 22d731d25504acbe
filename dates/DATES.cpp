// DATES: a short dialogue that shows the calendar routines at work on the user's date of birth,
// then a quiz on weekdays.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dates/CALENDE.hpp"
#include "pc/console.hpp"
#include "pc/machine.hpp"

namespace {

constexpr int kQuestionsPerSeries = 10;
constexpr int kFriday = 4;

// One number typed after a question; the rest of the line is thrown away.
void ask_birth_number(const char* question, int& value) {
  std::fputs(question, stdout);
  pc::console::read_int(value);
  pc::console::flush_input();
}

bool answered_yes(int key) { return key != EOF && std::toupper(key) == 'O'; }

void say_goodbye() { std::fputs("\nAlors, au revoir ...\n", stdout); }

// Roman numeral of a year's magnitude, 1 to 32768. chiffre2rom stops at 32767; the magnitude of
// the year -32768 is written as three ten thousands followed by the rest.
void year_in_roman(int magnitude, char* text) {
  if (magnitude <= 32767) {
    chiffre2rom(static_cast<std::int16_t>(magnitude), text);
    return;
  }
  text[0] = '\0';
  for (int i = 0; i < magnitude / 10000; ++i) std::strcat(text, rom_chiffre[8]);
  chiffre2rom(static_cast<std::int16_t>(magnitude % 10000), text + std::strlen(text));
}

// Library random value 0 to 32767, as the DOS run-time's rand() gave.
std::int32_t random15() { return std::rand() & 0x7FFF; }

// One series of questions. Returns false when the input ended.
bool run_series(int& answer) {
  std::fputs("\nC'est parti pour une série de 10...\n", stdout);
  std::fputs("Je vous rappelle que 1 correspond au lundi, 2 au mardi .. 0 au dimanche\n", stdout);
  const long start = pc::console::clock_ticks();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  int right = 0;
  for (int question = 0; question < kQuestionsPerSeries; ++question) {
    std::printf("\nEssai n°%d\n", question);
    int day, month, year;
    do {
      year = random15() * 100 / 32768 + 1900;
      day = random15() * 32 / 32768;
      month = random15() * 13 / 32768;
    } while (existj(static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                    static_cast<std::int16_t>(year)) != 0);
    do {
      pc::console::flush_input();
      std::printf("A quel jour de la semaine correspond le %d/%d/%d ? ", day, month, year);
      if (!pc::console::read_int(answer) && std::feof(stdin)) return false;
    } while (answer < 0 || answer > 7);
    const auto d = static_cast<std::uint8_t>(day);
    const auto m = static_cast<std::uint8_t>(month);
    const auto y = static_cast<std::int16_t>(year);
    char text[80];
    date2asc(d, m, y, text);
    if (answer == (jour2jul(d, m, y) + 1) % 7) {
      std::printf("Bravo c'est le %s\n", text);
      ++right;
    } else {
      std::printf("Erreur c'est le %s\n", text);
    }
  }
  const long end = pc::console::clock_ticks();
  const double per_answer =
      static_cast<double>(end - start) / pc::console::kClockTicksPerSecond / kQuestionsPerSeries;
  std::printf("\nNbre de succés : %d sur %d tentatives en %fs par réponse\n\n", right,
              kQuestionsPerSeries, per_answer);
  return true;
}

}  // namespace

int main() {
  pc::console::check_output_at_exit("dates");
  pc::machine().check_settings();  // a bad PC_* value stops the program before any output
  std::fputs("\n\n", stdout);
  std::fputs("Petit exemple de l'utilisation des routines de dates\n", stdout);
  std::fputs("****************************************************\n\n", stdout);

  // A number that was not typed leaves 0, which no date has as its day, month or year.
  int day = 0, month = 0, year = 0;
  ask_birth_number("Entrez votre jour de naissance : ", day);
  ask_birth_number("Entrez votre mois de naissance : ", month);
  ask_birth_number("Entrez votre année de naissance (complète) : ", year);
  const auto jour = static_cast<std::uint8_t>(day);
  const auto mois = static_cast<std::uint8_t>(month);
  const auto annee = static_cast<std::int16_t>(year);

  if (existj(jour, mois, annee) != 0) {
    std::fputs("\nCette date n'existe pas ...\n", stdout);
    std::fputs("Alors je boude ...\n", stdout);
    return 0;
  }

  char text[80];
  date2asc(jour, mois, annee, text);
  std::printf("\nAlors comme ça, vous êtes né le %s\n", text);
  std::printf("au jour julien n°%ld\n", static_cast<long>(jour2jul(jour, mois, annee)));

  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const long age = ecart_date(static_cast<std::uint8_t>(today.tm_mday),
                              static_cast<std::uint8_t>(today.tm_mon + 1),
                              static_cast<std::int16_t>(today.tm_year + 1900), jour, mois, annee);
  if (age == 0) {
    std::fputs("\nVous etes né aujourd'hui ????\n", stdout);
  } else if (age < 0) {
    std::printf("\nVous allez naitre dans %ld jours ??\n", -age);
  } else {
    std::printf("\nVous etes agé aujourd'hui de %ld jours\n", age);
  }

  int fridays = 0;
  for (int m = 1; m <= 12; ++m) {
    std::uint8_t index;
    j_txt(jour2jul(13, static_cast<std::uint8_t>(m), annee), &index);
    if (index == kFriday) ++fridays;
  }
  const int magnitude = annee < 0 ? -static_cast<int>(annee) : annee;
  year_in_roman(magnitude, text);
  std::printf("En l'an de grâce %s %s JC, il y a eu %d Vendredi 13\n\n", text,
              annee < 0 ? "av." : "apr.", fridays);

  std::fputs("\nVoulez vous vous entrainer à trouver un jour de la semaine de tête (o/n) ?",
             stdout);
  if (!answered_yes(pc::console::read_key_after_number())) {
    say_goodbye();
    return 0;
  }
  // Before the first answer, a line that holds no number is asked again.
  int answer = -1;
  for (;;) {
    if (!run_series(answer)) break;
    std::fputs("Voulez vous recommencer (o/n) ?", stdout);
    if (!answered_yes(pc::console::read_key_after_number())) break;
  }
  say_goodbye();
  return 0;
}
