// DOS (interrupt 21h) as the programs see it: version, Ctrl-C checking, interrupt vectors,
// the environment block with the program's path after it, and files by handle.
//
// Register services (int86 21h): 0Bh input status, 0Ch flush buffer then call AL's function,
//   25h/35h set/get vector (AL = number; the vector travels in Machine::Vector form),
//   30h version (AL major, AH minor), 33h Ctrl-C checking (AL 0 get into DL, 1 set from DL).
// File services take host paths and C++ buffers, called by name: the programs' file code keeps
// its DOS shape (open, read n bytes, seek, close) without far pointers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pc {

enum class DosError : uint16_t {
  none = 0,
  invalid_function = 1,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  not_enough_memory = 8,
  bad_environment = 10,
  bad_format = 11,
  invalid_access = 12,
  write_fault = 29,
  disk_full = 39,  // reported by the programs, not by DOS itself
};

// The DOS error that matches a host errno value.
DosError dos_error_from_errno(int err);

enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

struct [[nodiscard]] DosResult {
  DosError error = DosError::none;
  uint32_t value = 0;  // handle, byte count or position
  bool ok() const { return error == DosError::none; }
};

class Dos {
 public:
  Dos();
  ~Dos();

  uint8_t major() const { return major_; }
  uint8_t minor() const { return minor_; }
  void set_version(uint8_t major, uint8_t minor) {
    major_ = major;
    minor_ = minor;
  }

  bool break_checking() const { return break_checking_; }
  void set_break_checking(bool on) { break_checking_ = on; }

  // "NAME=value\0" strings, an empty string, the word 1, then the program's path and a NUL.
  const std::vector<char>& environment_block() const { return environment_; }
  void set_environment(const std::vector<std::string>& variables, const std::string& program_path);

  DosResult open(const std::string& name, OpenMode mode);
  DosResult create(const std::string& name);
  DosResult read(uint16_t handle, void* buffer, uint32_t count);
  DosResult write(uint16_t handle, const void* buffer, uint32_t count);
  DosResult seek(uint16_t handle, int32_t offset, SeekFrom from);
  DosResult close(uint16_t handle);
  // Closes every handle the program left open.
  void close_all();

 private:
  uint8_t major_ = 6, minor_ = 22;
  bool break_checking_ = true;
  std::vector<char> environment_;
  std::map<uint16_t, int> handles_;  // DOS handle -> host descriptor
  uint16_t next_handle_ = 5;         // 0-4 are the standard devices
};

}  // namespace pc
