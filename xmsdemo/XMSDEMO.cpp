// XMSDEMO: every XMS routine once, in a fixed order, each step reported on standard output.
// Exit code 0 after the last step, 1 when the driver is missing or a tested step fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/console.hpp"
#include "pc/machine.hpp"
#include "xmsdemo/XMS.hpp"

namespace {

// The program's data segment: the variables it hands to the driver by far pointer.
constexpr uint16_t kDataSegment = 0x1000;
// Also the length of both moves, so it must stay even.
constexpr uint16_t kBufferSize = 50;
constexpr pc::FarPtr kText{kDataSegment, 0x0000};
constexpr pc::FarPtr kCopy{kDataSegment, kText.offset + kBufferSize};
// The three areas lie end to end: text at 0, copy at 50, and the 16-byte move record at 100.
constexpr pc::FarPtr kMove{kDataSegment, kCopy.offset + kBufferSize};

constexpr char kSample[] = "Ceci est un exemple de données...";
// The size counts the closing zero and, in UTF-8, two bytes for the é: 35 of the 50.
static_assert(sizeof kSample <= kBufferSize);

[[noreturn]] void failure() {
  std::printf("Impossible !\n");
  std::printf("Erreur : %d\n", XMSGetError());
  std::exit(1);
}

// Wrap the driver call directly: failure() prints the kept error code, which a later failing call
// would replace.
void tested(uint16_t result) {
  if (result == 0) failure();
}

void print_buffer(pc::FarPtr buffer) {
  char text[kBufferSize];
  pc::machine().memory.read(buffer, std::span(reinterpret_cast<uint8_t*>(text), kBufferSize));
  // strnlen stops at the buffer's end, so a buffer without a zero byte still prints within its 50
  // bytes.
  std::printf("Texte : %.*s\n", static_cast<int>(strnlen(text, kBufferSize)), text);
}

// The driver reads the record from real-mode memory, so changes to an XMSMoveStruct have no effect
// on XMSMove until they are stored here.
void store_move(const XMSMoveStruct& move) { pc::machine().memory.write(kMove, move.bytes()); }

}  // namespace

int main() {
  pc::console::check_output_at_exit("xmsdemo");
  pc::machine().check_settings();  // a bad PC_* value stops the program before any output
  pc::Memory& memory = pc::machine().memory;
  memory.fill(pc::Memory::linear(kText), kBufferSize, 0);
  // The closing zero is left out of the copy; the fill before it already supplies the zeros after
  // the text.
  memory.write(kText, std::span(reinterpret_cast<const uint8_t*>(kSample), sizeof kSample - 1));
  // Starting from zeros, the copy can show the sample only if the second move brought it back.
  memory.fill(pc::Memory::linear(kCopy), kBufferSize, 0);

  uint16_t handle = 0;
  uint16_t largest_kb = 0;
  uint16_t total_kb = 0;
  uint8_t lock_count = 0;
  uint8_t free_handles = 0;
  uint16_t size_kb = 0;
  uint32_t address = 0;

  if (XMSInit() == 0) {
    std::printf("Erreur à l'initialisation de l'XMS.\n");
    return 1;
  }
  const uint16_t version = XMSGetVersion();
  // Version 0332h splits into 3 and 32h, printed as "3. 50".
  std::printf("Numéro de version : %d. %d\n", version >> 8, version & 0xFF);

  XMSGetFreeMem(largest_kb, total_kb);
  std::printf("Plus grand bloc disponible : %u Ko.\n", largest_kb);
  std::printf("Mémoire XMS libre : %u Ko.\n\n", total_kb);

  std::printf("Essaie d'allouer de la mémoire étendue...");
  tested(XMSAllocate(100, handle));
  std::printf("OK. Handle no %u.\nEssaie de libérer la mémoire...", handle);
  tested(XMSFree(handle));
  std::printf("OK.\n\n");

  // 1 KB is the smallest size that can be asked for and holds the 50 bytes. The variable can be
  // reused because its earlier block is already freed.
  XMSAllocate(1, handle);

  XMSMoveStruct move;
  move.length = kBufferSize;
  move.source_handle = 0;
  // Handle 0 marks conventional memory, so this offset is a packed far pointer, while the
  // destination's 0 is a byte offset into the block.
  move.source_offset = kText.packed();
  move.dest_handle = handle;
  move.dest_offset = 0;
  store_move(move);
  print_buffer(kText);
  std::printf("Transfert de bloc, RAM->XMS...");
  tested(XMSMove(kMove));
  std::printf("OK.\nTransfert XMS->RAM...");

  // The same record with the two ends swapped; it overwrites the first one at kMove.
  move.length = kBufferSize;
  move.source_handle = handle;
  move.source_offset = 0;
  move.dest_handle = 0;
  move.dest_offset = kCopy.packed();
  store_move(move);
  tested(XMSMove(kMove));
  std::printf("OK.\n");
  print_buffer(kCopy);
  std::printf("\n");

  // Freeing first keeps the program to one block at a time, so a single handle is enough.
  XMSFree(handle);
  XMSAllocate(10, handle);

  std::printf("Verrouille un bloc...");
  tested(XMSLock(handle, address));
  std::printf("OK.\nDemande des informations :");
  tested(XMSGetInfo(handle, lock_count, free_handles, size_kb));
  std::printf("OK:\nLock count: %d. Handles libres : %d", lock_count, free_handles);
  std::printf(". Taille : %u Ko.\n", size_kb);

  std::printf("Maintenant déverrouille...");
  // The lock has to go before the resize, since an XMS driver refuses to reallocate a locked
  // block.
  tested(XMSUnlock(handle));
  std::printf("OK.\n");

  std::printf("Essaie de réallouer à 20Ko...");
  tested(XMSRealloc(20, handle));
  // Asks the driver again, so the size printed is the one it holds and not just the 20 requested.
  XMSGetInfo(handle, lock_count, free_handles, size_kb);
  std::printf("OK. Nouvelle taille : %u.\n", size_kb);

  XMSFree(handle);
  pc::console::read_key();
  return 0;
}
