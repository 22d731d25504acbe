// Waits for a key the DOS way, twice: once with the blocking BIOS read, once polling the BIOS
// keyboard status in a loop as DOS programs do. Both must cost no measurable CPU.
#include "pc/hosts/hosts.hpp"

int main() {
  pc::boot();
  auto& m = pc::machine();
  const char* text = "En attente d'une touche (lecture BIOS)...";
  for (int i = 0; text[i]; ++i) m.video.text_memory()[i * 2] = static_cast<uint8_t>(text[i]);
  m.video.touch();
  pc::Regs r;
  r.set_ah(0x00);
  m.int86(0x16, r);
  const char* text2 = "En attente d'une touche (boucle de scrutation)...";
  for (int i = 0; text2[i]; ++i)
    m.video.text_memory()[160 + i * 2] = static_cast<uint8_t>(text2[i]);
  m.video.touch();
  do {
    r = pc::Regs{};
    r.set_ah(0x01);
    m.int86(0x16, r);
  } while (r.zero);
  m.terminate(0);
}
