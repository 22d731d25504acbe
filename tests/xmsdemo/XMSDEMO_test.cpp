// The demonstration program run whole, with the driver set up through the environment.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/common/run_command.hpp"

namespace {

using ProgramRun = test_support::CommandRun;

// The settings go unquoted into the shell command, so one string can hold several assignments, and
// an empty one leaves both variables unset whatever the caller's environment has. Standard error
// is merged into the output, and the empty input keeps the program's final key read from waiting
// on a terminal.
ProgramRun run(const std::string& settings) {
  const std::string command =
      "env -u PC_XMS -u PC_XMS_HANDLES " + settings + " " XMSDEMO_BIN " </dev/null 2>&1";
  return test_support::run_command(command);
}

constexpr char kHeader[] =
    "Numéro de version : 3. 50\n"
    "Plus grand bloc disponible : %u Ko.\n"
    "Mémoire XMS libre : %u Ko.\n"
    "\n"
    "Essaie d'allouer de la mémoire étendue...";

std::string header(unsigned free_kb) {
  // The two "%u" take 4 characters and two 32-bit values at most 20 digits, so 16 extra bytes are
  // just enough.
  char text[sizeof kHeader + 16];
  std::snprintf(text, sizeof text, kHeader, free_kb, free_kb);
  return text;
}

TEST(XMSDEMOTest, FullRun) {
  const ProgramRun result = run("");
  // The second "Texte" line is printed from the copy buffer, so it shows that the text survived
  // the trip through extended memory.
  EXPECT_EQ(result.output, header(15360) +
                               "OK. Handle no 1.\n"
                               "Essaie de libérer la mémoire...OK.\n"
                               "\n"
                               "Texte : Ceci est un exemple de données...\n"
                               "Transfert de bloc, RAM->XMS...OK.\n"
                               "Transfert XMS->RAM...OK.\n"
                               "Texte : Ceci est un exemple de données...\n"
                               "\n"
                               "Verrouille un bloc...OK.\n"
                               "Demande des informations :OK:\n"
                               "Lock count: 1. Handles libres : 31. Taille : 10 Ko.\n"
                               "Maintenant déverrouille...OK.\n"
                               "Essaie de réallouer à 20Ko...OK. Nouvelle taille : 20.\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(XMSDEMOTest, NoDriver) {
  const ProgramRun result = run("PC_XMS=off");
  EXPECT_EQ(result.output, "Erreur à l'initialisation de l'XMS.\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST(XMSDEMOTest, FirstAllocationFails) {
  struct Case {
    const char* settings;
    unsigned free_kb;
    int error;
  };
  // The first request is for 100 KB, so 99 falls one short. With no handles the same request fails
  // although 15360 KB are free, and the code differs.
  for (const Case& c : {Case{"PC_XMS=0", 0, 160}, Case{"PC_XMS=99", 99, 160},
                        Case{"PC_XMS_HANDLES=0", 15360, 161}}) {
    const ProgramRun result = run(c.settings);
    EXPECT_EQ(result.output,
              header(c.free_kb) + "Impossible !\nErreur : " + std::to_string(c.error) + "\n")
        << c.settings;
    EXPECT_EQ(result.exit_code, 1) << c.settings;
  }
}

// 100 KB is exactly the first request, and one handle suffices because the program frees each
// block before it allocates the next.
TEST(XMSDEMOTest, TheOneHandleIsEnough) {
  const ProgramRun result = run("PC_XMS=100 PC_XMS_HANDLES=1");
  EXPECT_NE(result.output.find("Lock count: 1. Handles libres : 0. Taille : 10 Ko.\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.exit_code, 0);
}

TEST(XMSDEMOTest, BadSettingStopsBeforeAnyOutput) {
  const ProgramRun result = run("PC_XMS=lots");
  // rfind from position 0 matches only at the start, so nothing may come before the message.
  EXPECT_EQ(result.output.rfind("PC_XMS=lots", 0), 0u) << result.output;
  EXPECT_EQ(result.exit_code, 2);
}

}  // namespace
