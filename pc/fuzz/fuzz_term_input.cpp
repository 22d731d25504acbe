// What a terminal sends is outside input: any bytes, cut anywhere, decode without a crash.
#include <cstddef>
#include <cstdint>

#include "pc/hosts/term_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::TermInputDecoder decoder;
  uint64_t now = 0;
  const size_t half = size / 2;
  decoder.feed(reinterpret_cast<const char*>(data), half, now);
  while (decoder.next(now)) {
  }
  decoder.feed(reinterpret_cast<const char*>(data) + half, size - half, now);
  now += pc::TermInputDecoder::kEscTimeoutNs;
  while (decoder.next(now)) {
  }
  if (decoder.pending()) __builtin_trap();  // after the timeout every byte is decoded or dropped
  return 0;
}
