// The field editor: key names, field modes, editing keys, how entries end, and the screen.
#include "reader/input/Saisie.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "reader/screen/Qvideo.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::AttrAt;
using testing::BootHeadless;
using testing::RowText;

constexpr int kRow = 10, kColumn = 20;

struct Entry {
  std::string result;
  uint16_t exit_key = 0;
  int field_index = 0;
};

// Boots with *events*, enables *keys*, and edits a field of *width* at (10, 20) in 1Eh.
Entry Edit(const char* events, std::initializer_list<const char*> keys, int width = 10,
           const char* initial = "", const char* mode = "a", int field_count = 1,
           int first_field = 1) {
  BootHeadless(events, false);
  DisableAllKeys();
  for (const char* key : keys) EnableKey(key);
  std::array<char, 90> result{};
  Entry entry;
  EditField(field_count, first_field, width, kRow, kColumn, 0x1E, initial, mode, result,
            entry.field_index, entry.exit_key);
  entry.result = result.data();
  return entry;
}

const std::initializer_list<const char*> kReadersKeys = {"HOME",  "FIN", "GAUCHE",
                                                         "DROIT", "DEL", "BKS"};

TEST(Saisie, EnableKeyByName) {
  using namespace std::literals;
  const struct {
    std::string_view name;  // a character array: it ends at its first NUL
    const char* key;
    bool enabled;
  } cases[] = {
      {"F1", "F1", true},       {"F1", "F11", false},       {"F1", "F12", false},
      {"F11", "F11", true},     {"F11", "F1", false},       {"F12", "F12", true},
      {"F0", "F10", true},      {"F10", "F10", false},      {"DE", "Del", true},
      {"E", "Del", false},      {"E", "End", false},        {"FIN", "End", true},
      {"fin", "End", false},    {"1F", "F1", false},        {"", "F1", false},
      {"HAUT", "Up", true},     {"BAS", "Down", true},      {"PGDW", "PgDn", true},
      {"PGUP", "PgUp", true},   {"BKS", "Backspace", true}, {"KS", "Backspace", false},
      {"F1\0xx"sv, "F1", true},
  };
  for (const auto& c : cases) {
    // A full field "abc" in the middle of three: each of these keys, when enabled, ends the
    // entry or changes the text; disabled, Enter ends it with the text unchanged.
    const std::string events = std::string("key ") + c.key + "\nkey Enter\n";
    BootHeadless(events, false);
    DisableAllKeys();
    EnableKey(c.name);
    std::array<char, 10> result{};
    int index = 0;
    uint16_t exit_key = 0;
    EditField(3, 2, 3, kRow, kColumn, 0x1E, "abc", "a", result, index, exit_key);
    const bool changed = exit_key != 0x0D || std::string(result.data()) != "abc";
    EXPECT_EQ(changed, c.enabled) << "EnableKey(\"" << c.name << "\") and " << c.key;
  }
}

TEST(Saisie, FieldModes) {
  const struct {
    const char* mode;
    const char* typed;
    const char* result;
  } cases[] = {
      {"A", "abc", "ABC"},       {"a", "abc", "abc"},  {"A", "\u00e9t\u00e9", "\x82T\x82"},
      {"N", "a-1.5+z", "-1.5+"}, {"n", "12e3", "123"}, {"H", "g1a F", "1A F"},
      {"h", "x0fZ", "0f"},       {"O", "xOnN", "OnN"}, {"o", "yes", ""},
      {"Z", "abc", ""},          {"", "abc", ""},      {"AA", "abc", ""},
  };
  for (const auto& c : cases) {
    const std::string events = std::string("type ") + c.typed + "\nkey Enter\n";
    const Entry entry = Edit(events.c_str(), {}, 10, "", c.mode);
    EXPECT_EQ(entry.result, c.result) << "mode " << c.mode << " typing " << c.typed;
    EXPECT_EQ(RowText(kRow, kColumn, static_cast<int>(entry.result.size())), c.result);
    EXPECT_EQ(entry.exit_key, 0x0D);
  }
}

TEST(Saisie, BackspaceIsNotAnAnswerInYesNoFields) {
  EXPECT_EQ(Edit("type NO\nkey Backspace\nkey Enter\n", {"BKS"}, 5, "", "O").result, "NO");
  EXPECT_EQ(Edit("type NO\nkey Backspace\nkey Enter\n", {"BKS"}, 5, "", "N").result, "");
  EXPECT_EQ(Edit("type 12\nkey Backspace\nkey Enter\n", {"BKS"}, 5, "", "N").result, "1");
}

TEST(Saisie, TypingPastTheLastCellReplacesIt) {
  const Entry entry = Edit("type ABCDEF\nkey Enter\n", {}, 5, "", "A");
  EXPECT_EQ(entry.result, "ABCDF");
  EXPECT_EQ(RowText(kRow, kColumn, 6), "ABCDF ");
}

TEST(Saisie, EditingKeys) {
  const struct {
    const char* events;
    const char* initial;
    const char* result;
    const char* screen;  // the field's 6 cells
  } cases[] = {
      // Backspace after the text, on the last cell of a full field, inside the text.
      {"key Backspace", "abc", "ab", "ab    "},
      {"type de\nkey Backspace", "abc", "abcd", "abcd  "},
      {"type xyz\nkey Backspace", "abc", "abcx", "abcx  "},
      // On the last character of the text Backspace removes that character.
      {"key Left\nkey Backspace", "abc", "ab", "ab    "},
      {"key Left\nkey Left\nkey Backspace", "abc", "bc", "bc    "},
      {"key Home\nkey Backspace", "abc", "abc", "abc   "},
      // Delete at the cursor, and after the text.
      {"key Home\nkey Del", "abc", "bc", "bc    "},
      {"key Del", "abc", "abc", "abc   "},
      // Home, Left, Right move the cursor; Right stops after the text.
      {"key Home\nkey Right\ntype X", "abc", "aXbc", "aXbc  "},
      {"key Right\nkey Right\ntype X", "abc", "abcX", "abcX  "},
      {"key Home\nkey Left\ntype X", "abc", "Xabc", "Xabc  "},
      // Insert shifts the text; in a full field the last character falls off.
      {"key Home\ntype X", "abcde", "Xabcd", "Xabcd "},
      // Overwrite replaces the character under the cursor and keeps the rest.
      {"key Home\nkey Ins\ntype XY", "abcd", "XYcd", "XYcd  "},
      {"key Ins\nkey Ins\nkey Home\ntype X", "abc", "Xabc", "Xabc  "},
      // End goes after the text.
      {"key Home\nkey End\ntype X", "abc", "abcX", "abcX  "},
  };
  for (const auto& c : cases) {
    const std::string events = std::string(c.events) + "\nkey Enter\n";
    const Entry entry = Edit(events.c_str(), kReadersKeys, 5, c.initial);
    EXPECT_EQ(entry.result, c.result) << c.events;
    EXPECT_EQ(RowText(kRow, kColumn, 6), c.screen) << c.events;
  }
}

TEST(Saisie, DisabledEditingKeysDoNothing) {
  const Entry entry =
      Edit("key Home\nkey Backspace\nkey Del\nkey Left\ntype X\nkey Enter\n", {}, 5, "abc");
  EXPECT_EQ(entry.result, "abcX");
}

TEST(Saisie, HowEntriesEnd) {
  const struct {
    const char* events;
    std::initializer_list<const char*> keys;
    uint16_t exit_key;
    int field_index;  // fields 1 to 3, starting at field 2
  } cases[] = {
      {"key Enter", {}, 0x0D, 3},
      {"key Down", {"BAS"}, 0, 3},
      {"key Up", {"HAUT"}, 0, 1},
      {"key PgUp", {"PGUP"}, 0, 1},
      {"key PgDn", {"PGDW"}, 0, 3},
      {"key Esc", {}, 0x1B, 4},
      {"key F3", {"F3"}, 0x3D, 2},
      {"key Shift-F3", {"F3"}, 0x56, 2},
      {"key Ctrl-F10", {"F0"}, 0x67, 2},
      {"key Alt-F12", {"F12"}, 0x8C, 2},
      {"key Alt-X", {}, 0x2D, 2},
      {"key Alt-Q", {}, 0x10, 2},
      {"key Alt-P", {}, 0x19, 2},
      {"key Alt-L", {}, 0x26, 2},
      {"key Alt-M", {}, 0x32, 2},
      // Not ending: Alt-Z is not among the letters that leave the field.
      {"key Alt-Z\nkey Enter", {}, 0x0D, 3},
      {"key F3\nkey Enter", {"F4"}, 0x0D, 3},
  };
  for (const auto& c : cases) {
    const std::string events = std::string(c.events) + "\n";
    const Entry entry = Edit(events.c_str(), c.keys, 10, "", "a", 3, 2);
    EXPECT_EQ(entry.exit_key, c.exit_key) << c.events;
    EXPECT_EQ(entry.field_index, c.field_index) << c.events;
  }
}

TEST(Saisie, MovesBetweenFieldsOnlyWhereThereIsAField) {
  // In the first of three fields Up and PgUp do nothing; in the last, Down and PgDn.
  EXPECT_EQ(Edit("key Up\nkey PgUp\nkey Enter\n", {"HAUT", "PGUP"}, 10, "", "a", 3, 1).field_index,
            2);
  EXPECT_EQ(Edit("key Down\nkey PgDn\nkey Enter\n", {"BAS", "PGDW"}, 10, "", "a", 3, 3).field_index,
            4);
}

TEST(Saisie, WithTheReadersKeysOnlyAltLettersLeave) {
  const Entry entry = Edit("key F1\nkey PgUp\nkey PgDn\nkey Up\nkey Down\ntype q\nkey Alt-X\n",
                           kReadersKeys, 20, "nom", "A");
  EXPECT_EQ(entry.exit_key, 0x2D);
  EXPECT_EQ(entry.result, "nomQ");  // only typed letters are upper-cased
  EXPECT_EQ(entry.field_index, 1);
}

TEST(Saisie, EscGivesTheInitialTextBack) {
  const Entry entry = Edit("type xyz\nkey Home\nkey Del\nkey Esc\n", kReadersKeys, 10, "fichier");
  EXPECT_EQ(entry.result, "fichier");
  EXPECT_EQ(entry.exit_key, 0x1B);
  EXPECT_EQ(entry.field_index, 2);
  EXPECT_EQ(RowText(kRow, kColumn, 7), "fichier");
}

TEST(Saisie, EndOnAFullFieldEndsTheEntry) {
  const Entry entry = Edit("key Home\nkey End\n", {"HOME", "FIN"}, 5, "abcde");
  EXPECT_EQ(entry.exit_key, 0);
  EXPECT_EQ(entry.result, "abcde");
  EXPECT_EQ(entry.field_index, 2);
}

TEST(Saisie, AnInitialTextLongerThanTheFieldEndsAtOnce) {
  BootHeadless("", false);  // no key is read
  std::array<char, 6> result{};
  int index = 0;
  uint16_t exit_key = 7;
  EditField(1, 1, 3, kRow, kColumn, 0x1E, "abcdefgh", "a", result, index, exit_key);
  EXPECT_EQ(exit_key, 0);
  EXPECT_EQ(std::string(result.data(), result.size()), "abcdef");  // cut to the array, no NUL
  EXPECT_EQ(index, 2);
}

TEST(Saisie, ResultMayBeTheInitialArray) {
  BootHeadless("key End\ntype .txt\nkey Enter\n", false);
  DisableAllKeys();
  EnableKey("FIN");
  char name[12] = "memv";
  int index = 0;
  uint16_t exit_key = 0;
  EditField(1, 1, 11, kRow, kColumn, 0x0F, name, "a", name, index, exit_key);
  EXPECT_STREQ(name, "memv.txt");
}

TEST(Saisie, TheFieldIsDrawnInItsAttributeAndTheCursorFollows) {
  BootHeadless("type ab\nkey Ins\nkey Enter\n", false);
  DisableAllKeys();
  const auto& video = pc::machine().video;
  testing::ProbeHost* probe = static_cast<testing::ProbeHost*>(pc::machine().host());
  struct Look {
    int column;
    uint8_t start;
    bool insert;
  };
  std::vector<Look> looks;
  probe->on_poll = [&](pc::Machine&) {
    looks.push_back({video.cursor_col() + 1, video.cursor_start(), InsertMode()});
  };
  std::array<char, 10> result{};
  int index = 0;
  uint16_t exit_key = 0;
  EditField(1, 1, 6, kRow, kColumn, 0x1E, "", "a", result, index, exit_key);
  probe->on_poll = nullptr;
  for (int column = kColumn; column < kColumn + 6; ++column) EXPECT_EQ(AttrAt(kRow, column), 0x1E);
  ASSERT_GE(looks.size(), 4u);
  EXPECT_EQ(looks.front().column, kColumn);  // waiting for the first key
  EXPECT_EQ(looks.front().start, 6);
  EXPECT_EQ(looks.back().column, kColumn + 2);  // after "ab" and Ins: overwrite shape
  EXPECT_EQ(looks.back().start, 1);
  EXPECT_FALSE(looks.back().insert);
  EXPECT_FALSE(video.cursor_visible());  // hidden at the end
}

TEST(Saisie, KeyStatesAreSavedAndRestored) {
  // F5 enabled, saved, all disabled for an entry, then restored: F5 ends the second entry.
  BootHeadless("key F5\nkey Enter\nkey F5\n", false);
  DisableAllKeys();
  EnableKey("F5");
  SaveKeyStates();
  DisableAllKeys();
  std::array<char, 10> result{};
  int index = 0;
  uint16_t exit_key = 0;
  EditField(1, 1, 5, kRow, kColumn, 0x1E, "", "a", result, index, exit_key);
  EXPECT_EQ(exit_key, 0x0D);
  RestoreKeyStates();
  EditField(1, 1, 5, kRow, kColumn, 0x1E, "", "a", result, index, exit_key);
  EXPECT_EQ(exit_key, 0x3F);
}

}  // namespace
}  // namespace volumina
