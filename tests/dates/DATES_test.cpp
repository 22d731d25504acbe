// The dates program driven through pipes: numbers and keys on standard input, the dialogue on
// standard output. Expected weekdays and day counts come from the standard library's calendar.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr long kUnixEpochDay = 2440588;
// Only a guard against a program that hangs; a healthy run answers at once.
constexpr int kHangTimeoutMs = 20000;

// Indexed by weekday::c_encoding(), where 0 is Sunday.
const char* const kWeekdayBySundayIndex[7] = {"Dimanche", "Lundi",    "Mardi", "Mercredi",
                                              "Jeudi",    "Vendredi", "Samedi"};
const char* const kMonths[12] = {"janvier",   "fevrier", "mars",     "avril",
                                 "mai",       "juin",    "juillet",  "aout",
                                 "septembre", "octobre", "novembre", "décembre"};

const std::string kBanner =
    "\n\nPetit exemple de l'utilisation des routines de dates\n" + std::string(52, '*') + "\n\n";
// The questions follow each other without a line break because input from a pipe is not echoed, so
// the typed newlines never appear in the output.
const std::string kBirthQuestions =
    "Entrez votre jour de naissance : Entrez votre mois de naissance : "
    "Entrez votre année de naissance (complète) : ";
const std::string kOffer =
    "\nVoulez vous vous entrainer à trouver un jour de la semaine de tête (o/n) ?";
const std::string kGoodbye = "\nAlors, au revoir ...\n";
const std::string kRefusal = "\nCette date n'existe pas ...\nAlors je boude ...\n";

// The program with both ends of its standard streams in the test's hands.
class Dates {
 public:
  Dates() {
    // A write to a program that has ended then returns an error, which send handles, instead of
    // raising a signal that would end the test process.
    signal(SIGPIPE, SIG_IGN);
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      // The child must drop its copy of the write end of its own input, or it would never see end
      // of input when close_input closes the parent's. The streams themselves stay open through
      // the copies made by dup2.
      close(to_child[0]);
      close(to_child[1]);
      close(from_child[0]);
      close(from_child[1]);
      execl(DATES_BIN, DATES_BIN, static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process.
      _exit(127);
    }
    close(to_child[0]);
    // While the parent held this end open, read would never report the end of the program's
    // output.
    close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~Dates() {
    close_input();
    if (output_ >= 0) close(output_);
    // Skips a program that status() has already reaped. The condition matters because kill with -1
    // would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Dates(const Dates&) = delete;
  Dates& operator=(const Dates&) = delete;

  void send(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      // write may accept only part of the text, so the loop goes on from what is done.
      const ssize_t n = write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return;  // the program has gone; what it wrote tells the test
      done += static_cast<std::size_t>(n);
    }
  }
  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Output up to the next question the program waits on (text ending in "? " or "?"), or to
  // its end. Empty when nothing more came.
  std::string read_to_prompt() { return read(true); }
  std::string read_to_end() { return read(false); }

  // Exit status once the program has ended.
  int status() {
    int status = -1;
    // Waits without a time limit, so call it after read_to_end, when the output has closed.
    // Clearing pid_ afterwards keeps the destructor from signalling a number that the system may
    // have given to another process.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Collects output until a prompt, the end of the output or a timeout; on a timeout it records a
  // failure and returns what came. The prompt test comes before each wait, since a program that
  // has asked its question sends nothing more until it is answered.
  std::string read(bool stop_at_prompt) {
    std::string text;
    for (;;) {
      if (stop_at_prompt && !text.empty() && text.back() == '?') return text;
      if (stop_at_prompt && text.size() >= 2 && text.compare(text.size() - 2, 2, "? ") == 0)
        return text;
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, kHangTimeoutMs) <= 0) {
        ADD_FAILURE() << "the program stopped answering after:\n" << text;
        return text;
      }
      char buffer[4096];
      // The :: is needed because the member read hides the system call.
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

struct Transcript {
  std::string output;
  int status;
};

// Sends all the input first and closes it, so any further question meets end of input and the
// program can finish. The output is drained before status() waits, since a program blocked on a
// full pipe would never end.
Transcript run(const std::string& input) {
  Dates dates;
  dates.send(input);
  dates.close_input();
  Transcript t;
  t.output = dates.read_to_end();
  t.status = dates.status();
  return t;
}

year_month_day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

std::string birth_input(const year_month_day& d) {
  return std::to_string(static_cast<unsigned>(d.day())) + "\n" +
         std::to_string(static_cast<unsigned>(d.month())) + "\n" +
         std::to_string(static_cast<int>(d.year())) + "\n";
}

// Runs the program on a date relative to today, again should midnight pass during the run.
Transcript run_relative_to_today(days offset, const std::string& rest) {
  for (;;) {
    const year_month_day before = today();
    Transcript t = run(birth_input(year_month_day{sys_days{before} + offset}) + rest);
    if (today() == before) return t;
  }
}

std::string numeric_text(const year_month_day& d) {
  return std::to_string(static_cast<unsigned>(d.day())) + "/" +
         std::to_string(static_cast<unsigned>(d.month())) + "/" +
         std::to_string(static_cast<int>(d.year()));
}

// Builds the text from std::chrono, so a comparison with it checks the program's weekday too: 1
// January 2000 has c_encoding 6 and gives "Samedi 1 janvier 2000".
std::string french_text(const year_month_day& d) {
  const weekday w{sys_days{d}};
  return std::string(kWeekdayBySundayIndex[w.c_encoding()]) + " " +
         std::to_string(static_cast<unsigned>(d.day())) + " " +
         kMonths[static_cast<unsigned>(d.month()) - 1] + " " +
         std::to_string(static_cast<int>(d.year()));
}

TEST(DatesProgram, WholeDialogueDeclined) {
  // The age changes at midnight, so a run that straddles it is thrown away and repeated; the clock
  // check and the expected age use the same now.
  for (;;) {
    const year_month_day now = today();
    const Transcript t = run("14\n7\n1789\nn\n");
    if (today() != now) continue;
    const long age = (sys_days{now} - sys_days{year{1789} / 7 / 14}).count();
    EXPECT_EQ(t.output, kBanner + kBirthQuestions +
                            "\nAlors comme ça, vous êtes né le Mardi 14 juillet 1789\n"
                            "au jour julien n°2374674\n"
                            "\nVous etes agé aujourd'hui de " +
                            std::to_string(age) +
                            " jours\n"
                            "En l'an de grâce MDCCLXXXIX apr. JC, il y a eu 3 Vendredi 13\n\n" +
                            kOffer + kGoodbye);
    EXPECT_EQ(t.status, 0);
    return;
  }
}

TEST(DatesProgram, DatesThatDoNotExistAreRefused) {
  // All three questions appear before the refusal, whatever was typed first. The list ends with a
  // word in place of a number, empty input and input that stops after the day; the exit status is
  // 0 for them too.
  for (const char* input :
       {"31\n4\n2000\n", "29\n2\n1900\n", "5\n10\n1582\n", "14\n10\n1582\n", "1\n1\n0\n",
        "0\n1\n2000\n", "1\n13\n2000\n", "douze\n1\n2000\n", "", "20\n"}) {
    const Transcript t = run(input);
    EXPECT_EQ(t.output, kBanner + kBirthQuestions + kRefusal) << input;
    EXPECT_EQ(t.status, 0);
  }
}

TEST(DatesProgram, BornToday) {
  const Transcript t = run_relative_to_today(days{0}, "n\n");
  EXPECT_NE(t.output.find("\nVous etes né aujourd'hui ????\n"), std::string::npos) << t.output;
}

TEST(DatesProgram, BornInTheFuture) {
  const Transcript t = run_relative_to_today(days{10}, "n\n");
  EXPECT_NE(t.output.find("\nVous allez naitre dans 10 jours ??\n"), std::string::npos) << t.output;
}

// Each case looks for two fragments because the age printed between them changes daily. Year
// -32768 needs the numeral for 32768, one more than a std::int16_t can hold. 269 leaves 269 - 256
// = 13, so the output speaks of the 13th.
TEST(DatesProgram, YearsAndTheirFridaysThe13th) {
  const struct {
    const char* input;
    const char* born;
    const char* fridays;
  } cases[] = {
      {"15\n3\n-44\n", "né le Mercredi 15 mars 44 av. JC\nau jour julien n°1705426\n",
       "En l'an de grâce XLIV av. JC, il y a eu 2 Vendredi 13\n\n"},
      {"13\n10\n1995\n", "né le Vendredi 13 octobre 1995\nau jour julien n°2450004\n",
       "En l'an de grâce MCMXCV apr. JC, il y a eu 2 Vendredi 13\n\n"},
      {"1\n1\n2015\n", "né le Jeudi 1 janvier 2015\n",  // February, March and November
       "En l'an de grâce MMXV apr. JC, il y a eu 3 Vendredi 13\n\n"},
      {"1\n1\n-32768\n", "né le Mercredi 1 janvier 32768 av. JC\nau jour julien n°-10247088\n",
       "En l'an de grâce ((|))((|))((|))MMDCCLXVIII av. JC, il y a eu "},
      // Day and month keep the low eight bits of what was typed: 269 is 13.
      {"269\n10\n1995\n", "né le Vendredi 13 octobre 1995\n", "MCMXCV apr. JC"},
  };
  for (const auto& c : cases) {
    const Transcript t = run(std::string(c.input) + "n\n");
    EXPECT_NE(t.output.find(c.born), std::string::npos) << t.output;
    EXPECT_NE(t.output.find(c.fridays), std::string::npos) << t.output;
  }
}

TEST(DatesProgram, OfferTakesUpperAndLowerCase) {
  // The key has no newline after it: input ends there, so the series starts and its first question
  // goes unanswered.
  for (const char* key : {"o", "O"}) {
    const Transcript t = run(std::string("1\n1\n2000\n") + key);
    EXPECT_NE(t.output.find("\nC'est parti pour une série de 10...\n"
                            "Je vous rappelle que 1 correspond au lundi, 2 au mardi .. 0 au "
                            "dimanche\n\nEssai n°0\n"),
              std::string::npos)
        << key;
  }
  // Another key, a bare newline and end of input all decline the offer.
  for (const char* key : {"n", "x", "\n", ""}) {
    const Transcript t = run(std::string("1\n1\n2000\n") + key);
    EXPECT_TRUE(t.output.ends_with(kOffer + kGoodbye)) << t.output;
  }
}

struct Question {
  year_month_day date = year{2000} / 1 / 1;  // a real date, also when no question was found
  int right_answer;                          // 0 Sunday, 1 Monday .. 6 Saturday
};

// The last question of a piece of output.
Question last_question(const std::string& text) {
  static const std::regex question(
      "A quel jour de la semaine correspond le ([0-9]+)/([0-9]+)/([0-9]+) \\? $");
  std::smatch m;
  // The pattern is anchored at the end, so earlier questions in the text are passed over. The
  // empty return sets right_answer to 0 and keeps the valid default date, which french_text needs
  // because it uses the month as an index.
  if (!std::regex_search(text, m, question)) {
    ADD_FAILURE() << "no question at the end of:\n" << text;
    return {};
  }
  const year_month_day d{year{std::stoi(m[3])}, month{static_cast<unsigned>(std::stoi(m[2]))},
                         day{static_cast<unsigned>(std::stoi(m[1]))}};
  if (!d.ok()) {
    ADD_FAILURE() << "not a date: " << m[0];
    return {};
  }
  EXPECT_GE(static_cast<int>(d.year()), 1900);
  EXPECT_LE(static_cast<int>(d.year()), 1999);
  return {d, static_cast<int>(weekday{sys_days{d}}.c_encoding())};
}

// Answers a series; `answer_for` gives the line to send for question i. Returns the output that
// follows the last answer, up to the next prompt.
template <typename AnswerFor>
std::string answer_series(Dates& dates, std::string& pending, AnswerFor answer_for) {
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(pending.find("\nEssai n°" + std::to_string(i) + "\n"), std::string::npos) << pending;
    const Question q = last_question(pending);
    // answer_for may talk to the program itself first, as the first series does with refused
    // answers; q stays valid because the same date is asked again.
    const std::string answer = answer_for(i, q, dates);
    dates.send(answer + "\n");
    pending = dates.read_to_prompt();
    // Compared as text, so 7 counts as wrong even on a Sunday, whose answer is 0.
    const bool right = answer == std::to_string(q.right_answer);
    EXPECT_TRUE(pending.starts_with((right ? "Bravo c'est le " : "Erreur c'est le ") +
                                    french_text(q.date) + "\n"))
        << "answer " << answer << " to " << numeric_text(q.date) << ":\n"
        << pending;
  }
  return pending;
}

TEST(DatesProgram, QuizRightThenWrongWithAnswersAskedAgain) {
  Dates dates;
  dates.send("1\n1\n2000\n");
  EXPECT_TRUE(dates.read_to_prompt().ends_with(kOffer));
  dates.send("o\n");
  std::string pending = dates.read_to_prompt();  // the first question
  const std::string end_of_first =
      answer_series(dates, pending, [&](int i, const Question& q, Dates& d) {
        if (i == 0 || i == 4) {
          // Not a number before any answer, then numbers out of 0 to 7: the same date again.
          for (const char* bad : i == 0 ? std::vector<const char*>{"x", "8", "-1"}
                                        : std::vector<const char*>{"8", "-1"}) {
            d.send(std::string(bad) + "\n");
            const std::string again = d.read_to_prompt();
            EXPECT_EQ(again,
                      "A quel jour de la semaine correspond le " + numeric_text(q.date) + " ? ")
                << "after " << bad;
          }
        }
        // Ten right answers must give 10 out of 10, which shows that the refused inputs are not
        // counted as attempts.
        return std::to_string(q.right_answer);
      });
  static const std::regex closing(
      "\nNbre de succés : 10 sur 10 tentatives en [0-9]+\\.[0-9]{6}s par réponse\n\n"
      "Voulez vous recommencer \\(o/n\\) \\?$");
  EXPECT_TRUE(std::regex_search(end_of_first, closing)) << end_of_first;

  dates.send("o\n");
  pending = dates.read_to_prompt();
  EXPECT_TRUE(pending.starts_with("\nC'est parti pour une série de 10...\n")) << pending;
  // 7 is taken as an answer, and no weekday has it.
  const std::string end_of_second =
      answer_series(dates, pending, [](int i, const Question& q, Dates&) {
        // One more than the right answer, wrapped into 0 to 6, is accepted as a day but wrong:
        // Saturday, 6, becomes 0.
        return i == 0 ? std::string("7") : std::to_string((q.right_answer + 1) % 7);
      });
  EXPECT_NE(end_of_second.find("\nNbre de succés : 0 sur 10 tentatives en "), std::string::npos)
      << end_of_second;

  dates.send("n\n");
  EXPECT_EQ(dates.read_to_end(), kGoodbye);
  EXPECT_EQ(dates.status(), 0);
}

TEST(DatesProgram, InputEndingDuringTheQuizEndsTheProgram) {
  // One answer for ten questions: after it the program asks question 1, meets the end of input and
  // says goodbye. The verdict on 3 is left open because the date is not known beforehand.
  const Transcript t = run("1\n1\n2000\no\n3\n");
  EXPECT_NE(t.output.find("\nEssai n°1\n"), std::string::npos) << t.output;
  EXPECT_TRUE(t.output.ends_with(" ? " + kGoodbye)) << t.output;
  EXPECT_EQ(t.status, 0);
}

}  // namespace
