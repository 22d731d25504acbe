// The printer behind the DOS device "PRN", placed by the PC_PRINTER setting:
//   PC_PRINTER=/some/file      the bytes are appended to that file (a printer keeps every job,
//                              as paper does); a device such as /dev/usb/lp0 works the same way
//   PC_PRINTER=|command args   the command is started without a shell (arguments split at
//                              blanks, looked up along PATH) and gets the bytes on its standard
//                              input; its standard output is discarded, and so is its standard
//                              error when that is the terminal the program draws on
//   unset or empty             the system's spooler, "lp", fed text it can print: the DOS byte
//                              stream converted to UTF-8 through the code page, CR LF as LF,
//                              form feeds and tabs kept, other control codes left out
// The two explicit forms get the DOS byte stream itself, as a raw port gives it.
// The printer is "not ready" when the file cannot be opened or the command cannot be started
// (no lp, for instance): open() then fails. A command that stops reading makes writes come up
// short, and one that ends with a failure makes close() fail.
// Nothing here blocks the program: a write waits for room in short steps, and close() for the
// command to end. Between the steps `interrupt` is asked (the reader asks for a key), and a
// printer that takes nothing for stall_limit (10 s) is given up; either way the write comes up
// short, the command is ended (SIGTERM, then SIGKILL) and reaped, and close() fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.hpp"

namespace pc {

// Whether a DOS file name is the printer device: "PRN" in any case, with or without a colon.
bool is_printer_device(std::string_view dos_name);

// Where the printer's bytes go.
struct PrinterTarget {
  enum class Kind { not_ready, file, command };
  Kind kind = Kind::not_ready;
  std::string path;               // file
  std::vector<std::string> argv;  // command: the program, then its arguments
  bool as_text = false;           // the bytes are converted to UTF-8 text on their way
  bool operator==(const PrinterTarget&) const = default;
};

constexpr std::string_view kDefaultPrinter = "|lp";

// The DOS byte stream (code page 437) as UTF-8 text for a spooler. *pending_cr* carries a CR
// that ended the previous piece, so that CR LF split across two writes still gives one LF.
std::string printer_text(std::string_view bytes, bool& pending_cr);

// The target a PC_PRINTER value names (nothing: the default).
PrinterTarget printer_target(const std::optional<std::string>& value);

class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Opens the target of the PC_PRINTER setting, or the one given.
  DosResult open();
  DosResult open(const PrinterTarget& target);
  bool is_open() const { return fd_ >= 0; }
  // Like a DOS write: the value is the count stored, fewer than asked when the file is full or
  // the command stopped reading; an error only when nothing at all could be written.
  DosResult write(const void* buffer, uint32_t count);
  // Ends the job: closes the stream and waits for the command. Fails when the command ended
  // with a non-zero status or a signal, or was given up.
  DosResult close();

  // Asked while a write or close() waits: true ends the job as a stall does.
  std::function<bool()> interrupt;
  std::chrono::steady_clock::duration stall_limit = std::chrono::seconds(10);

 private:
  static constexpr int kStepMs = 20;
  static constexpr auto kKillGrace = std::chrono::seconds(1);
  DosResult write_bytes(const void* buffer, uint32_t count);
  // One step of a wait: false when the job is to be given up (a key, or the stall limit).
  bool wait_step(int fd, short events);
  void give_up();

  int fd_ = -1;
  pid_t child_ = -1;
  bool as_text_ = false;
  bool pending_cr_ = false;
  bool given_up_ = false;
  std::chrono::steady_clock::time_point last_progress_{};
  std::chrono::steady_clock::time_point given_up_at_{};
};

}  // namespace pc
