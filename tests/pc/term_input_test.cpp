// The terminal's key and mouse sequences decoded into BIOS keys and mouse states.
#include "pc/hosts/term_input.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

// Feeds the bytes as one read at time 0, then drains the decoder. With wait_out_escape the drain
// runs at kEscTimeoutNs, so a lone ESC comes out as a key; otherwise the clock stays at 0 and an
// unfinished ESC is missing from the result.
std::vector<TermInput> decode(const std::string& bytes, bool wait_out_escape = true,
                              bool esc_prefix_is_alt = true) {
  TermInputDecoder d(esc_prefix_is_alt);
  d.feed(bytes.data(), bytes.size(), 0);
  std::vector<TermInput> out;
  const uint64_t now = wait_out_escape ? TermInputDecoder::kEscTimeoutNs : 0;
  while (auto in = d.next(now)) out.push_back(*in);
  return out;
}

// Each string must give exactly one key. The word holds the scan code in the high byte and the
// character in the low one: "a" is 0x1E61, while F1 has no character and gives 0x3B00.
TEST(TermInput, KeySequencesGiveBiosCodes) {
  const struct {
    const char* bytes;
    uint16_t word;
  } cases[] = {
      {"a", 0x1E61},         {"A", 0x1E41},          {"\r", 0x1C0D},         {"\x1b", 0x011B},
      {"\t", 0x0F09},        {"\x1b[Z", 0x0F00},                              // Shift-Tab
      {"\x7f", 0x0E08},      {"\x1bOP", 0x3B00},     {"\x1b[11~", 0x3B00},    // F1 two ways
      {"\x1b[[A", 0x3B00},   {"\x1b[21~", 0x4400},   {"\x1b[23~", 0x8500},    // F10, F11
      {"\x1b[24~", 0x8600},  {"\x1b[1;3P", 0x6800},  {"\x1b\x1bOP", 0x6800},  // Alt-F1
      {"\x1b[1;2P", 0x5400}, {"\x1b[15;5~", 0x6200}, {"\x1bp", 0x1900},       // Alt-p
      {"\x1bP", 0x1900},     {"\x1b[6;5~", 0x7600},  {"\x1b[5;5~", 0x8400},   // Ctrl-PgDn/Up
      {"\x1b[1;5H", 0x7700}, {"\x1b[A", 0x4800},     {"\x1bOB", 0x5000},     {"\x1b[H", 0x4700},
      {"\x1b[4~", 0x4F00},   {"\x1b[2~", 0x5200},    {"\x1b[3~", 0x5300},    {"\x03", 0x2E03},
      {"\x1bx", 0x2D00},     {"\xc3\xa9", 0x0082},   {" ", 0x3920},          {"\x1b[1;5C", 0x7400},
  };
  for (const auto& c : cases) {
    const auto in = decode(c.bytes);
    // The message skips the first byte, often an unprintable ESC; a one-byte case prints as empty
    // text.
    ASSERT_EQ(in.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(in[0].kind, TermInput::Kind::key);
    EXPECT_EQ(in[0].key.word(), c.word) << c.bytes + 1;
  }
}

TEST(TermInput, LoneEscapeWaitsForTheRestOfASequence) {
  EXPECT_TRUE(decode("\x1b", false).empty());
  TermInputDecoder d;
  d.feed("\x1b", 1, 0);
  EXPECT_FALSE(d.next(0));
  // The rest arrives 1000 ns later and must join the pending ESC as Down, not follow it as
  // separate characters.
  d.feed("[B", 2, 1000);
  const auto in = d.next(1000);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->key.word(), 0x5000);
}

TEST(TermInput, SgrMouseTracksButtons) {
  // Reports count cells from 1, so 11;6 becomes column 10, row 5. Adding 32 to the button number
  // marks motion, and a final lowercase m marks a release.
  const auto in = decode("\x1b[<0;11;6M\x1b[<32;12;6M\x1b[<0;12;6m\x1b[<2;1;1M\x1b[<65;1;1M");
  ASSERT_EQ(in.size(), 4u);  // the wheel is not a button
  EXPECT_EQ(in[0].kind, TermInput::Kind::mouse);
  EXPECT_EQ(in[0].column, 10);
  EXPECT_EQ(in[0].row, 5);
  EXPECT_EQ(in[0].buttons, 1);
  EXPECT_EQ(in[1].column, 11);  // motion with the button held
  EXPECT_EQ(in[1].buttons, 1);
  EXPECT_EQ(in[2].buttons, 0);  // release
  EXPECT_EQ(in[3].buttons, 2);  // right
}

TEST(TermInput, UnknownSequencesAreDropped) {
  // The plain letters after each dropped sequence show that it is consumed up to its final byte
  // and no further.
  const auto in = decode(
      "\x1b[99~x\x1b[?1;2c"
      "b");
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].key.ch, 'x');
  EXPECT_EQ(in[1].key.ch, 'b');
}

// Mouse inputs become 0xFFFF, so a stray one breaks the comparison instead of vanishing from the
// list.
std::vector<uint16_t> words(const std::vector<TermInput>& inputs) {
  std::vector<uint16_t> out;
  for (const auto& in : inputs)
    out.push_back(in.kind == TermInput::Kind::key ? in.key.word() : 0xFFFF);
  return out;
}

TEST(TermInput, EscBeforeASequenceIsTwoKeysWhereModifiersAreParameters) {
  const struct {
    const char* bytes;
    bool esc_prefix_is_alt;
    std::vector<uint16_t> words;
  } cases[] = {
      {"\x1b\x1b[19~", false, {0x011B, 0x4200}},    // Esc, F8
      {"\x1b\x1bOP", false, {0x011B, 0x3B00}},      // Esc, F1
      {"\x1b\x1b[A", false, {0x011B, 0x4800}},      // Esc, Up
      {"\x1b\x1b[19;3~", false, {0x011B, 0x6F00}},  // Esc, Alt-F8
      {"\x1b\x1b", false, {0x0100}},                // Alt-Esc
      {"\x1bx", false, {0x2D00}},                   // Alt-x
      {"\x1b\x1b[19~", true, {0x6F00}},             // rxvt: Alt-F8
  };
  // The same bytes ESC ESC [19~ give Esc and F8 with the flag off, but the single key Alt-F8 with
  // it on.
  for (const auto& c : cases)
    EXPECT_EQ(words(decode(c.bytes, true, c.esc_prefix_is_alt)), c.words) << c.bytes + 1;
  EXPECT_TRUE(TermInputDecoder::esc_prefix_is_alt_for("rxvt-unicode-256color"));
  EXPECT_FALSE(TermInputDecoder::esc_prefix_is_alt_for("xterm-256color"));
  EXPECT_FALSE(TermInputDecoder::esc_prefix_is_alt_for(nullptr));
}

TEST(TermInput, EscThatEndedAReadIsAKeyOfItsOwn) {
  TermInputDecoder d;  // even where Alt comes as an Esc in front
  d.feed("\x1b", 1, 0);
  EXPECT_FALSE(d.next(1'000'000));
  // No timeout has released the first ESC yet; the new read starting with its own ESC is what
  // settles it as a key.
  d.feed("\x1b[19~", 5, 1'000'000);
  std::vector<TermInput> in;
  while (auto i = d.next(1'000'000)) in.push_back(*i);
  EXPECT_EQ(words(in), (std::vector<uint16_t>{0x011B, 0x4200}));
  // Split elsewhere, the sequence is still one key.
  d.feed("\x1b\x1b", 2, 2'000'000);
  // Here both ESCs came in one read, so the pair stays a prefix and the result is Alt-F8.
  d.feed("[19~", 4, 2'000'000);
  in.clear();
  while (auto i = d.next(2'000'000)) in.push_back(*i);
  EXPECT_EQ(words(in), (std::vector<uint16_t>{0x6F00}));
}

TEST(TermInput, LongParametersSaturateInsteadOfOverflowing) {
  // The number is too large for 32 bits; the unknown sequence must still be dropped whole, leaving
  // only the x.
  EXPECT_EQ(words(decode("\x1b[22222222222~x")), (std::vector<uint16_t>{0x2D78}));
  EXPECT_EQ(words(decode("\x1b[1;99999999999999Ay")), (std::vector<uint16_t>{0x1579}));
  const auto in = decode("\x1b[<0;22222222222;99999999999M");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].kind, TermInput::Kind::mouse);
  // A parameter held at 9999, less one because reports count from 1.
  EXPECT_EQ(in[0].column, 9998);
  EXPECT_EQ(in[0].row, 9998);
}

}  // namespace
}  // namespace pc
