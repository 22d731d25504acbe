/*
 * Carries out DOS-style file calls on POSIX descriptors and builds the byte block of a DOS
 * environment. Opening or creating a file enters its descriptor in handles_ under a 16-bit number,
 * which the later calls look up, answering invalid_handle when it is not there. A DosResult pairs
 * an error code with a value: a handle, a byte count or a file position. from_errno reads errno,
 * so it has to run before another call can change it.
 */
#include "pc/dos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/machine.hpp"

namespace pc {

DosError dos_error_from_errno(int err) {
  switch (err) {
    case ENOENT:
      return DosError::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::path_not_found;
    case EMFILE:
    case ENFILE:
      return DosError::too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return DosError::access_denied;
    case EBADF:
      return DosError::invalid_handle;
    case ENOMEM:
    case E2BIG:
      return DosError::not_enough_memory;
    case ENOEXEC:
      return DosError::bad_format;
    case ENOSPC:
      return DosError::disk_full;
    default:
      // An errno without a case above, such as EIO, still comes back as an error.
      return DosError::access_denied;
  }
}

Dos::Dos() = default;
Dos::~Dos() { close_all(); }

void Dos::set_environment(const std::vector<std::string>& variables,
                          const std::string& program_path) {
  environment_.clear();
  // An empty environment still ends with two NULs, so the program's path can be found after it.
  if (variables.empty()) environment_.push_back('\0');
  for (const auto& v : variables) {
    environment_.insert(environment_.end(), v.begin(), v.end());
    environment_.push_back('\0');
  }
  // With A=1 and B=2 the block reads A=1 NUL B=2 NUL NUL 01 00, then the path and its NUL; the two
  // NULs in a row end the list.
  environment_.push_back('\0');
  environment_.push_back('\x01');
  environment_.push_back('\0');
  environment_.insert(environment_.end(), program_path.begin(), program_path.end());
  environment_.push_back('\0');
}

namespace {
DosResult from_errno() { return DosResult{dos_error_from_errno(errno), 0}; }
}  // namespace

DosResult Dos::open(const std::string& name, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::write) flags = O_WRONLY;
  if (mode == OpenMode::read_write) flags = O_RDWR;
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return from_errno();
  struct stat st {};
  // POSIX lets a directory be opened read-only, so this can only be caught after the open; the
  // writing modes fail earlier with EISDIR, which maps to the same error.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // DOS opens no directory as a file
    ::close(fd);
    return DosResult{DosError::access_denied, 0};
  }
  const uint16_t handle = next_handle_++;
  handles_[handle] = fd;
  return DosResult{DosError::none, handle};
}

DosResult Dos::create(const std::string& name) {
  // An existing file is emptied, and the handle can only write: reading through it fails with
  // EBADF, hence invalid_handle.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return from_errno();
  const uint16_t handle = next_handle_++;
  handles_[handle] = fd;
  return DosResult{DosError::none, handle};
}

DosResult Dos::read(uint16_t handle, void* buffer, uint32_t count) {
  note_work();
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DosResult{DosError::invalid_handle, 0};
  uint32_t done = 0;
  // Pipes and terminals may deliver less than asked, so pieces of 60 and 30 bytes followed by end
  // of file give 90 for a count of 100.
  while (done < count) {
    const ssize_t n = ::read(it->second, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno();
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosResult{DosError::none, done};
}

DosResult Dos::write(uint16_t handle, const void* buffer, uint32_t count) {
  note_work();
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DosResult{DosError::invalid_handle, 0};
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(it->second, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;  // DOS reports the bytes written; the caller sees the short count
      return from_errno();
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosResult{DosError::none, done};
}

DosResult Dos::seek(uint16_t handle, int32_t offset, SeekFrom from) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DosResult{DosError::invalid_handle, 0};
  const int whence = from == SeekFrom::start     ? SEEK_SET
                     : from == SeekFrom::current ? SEEK_CUR
                                                 : SEEK_END;
  // A target before the start of the file fails with EINVAL, which is reported as access_denied.
  const off_t pos = ::lseek(it->second, offset, whence);
  if (pos < 0) return from_errno();
  return DosResult{DosError::none, static_cast<uint32_t>(pos)};
}

DosResult Dos::close(uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DosResult{DosError::invalid_handle, 0};
  ::close(it->second);
  // The entry must go, or close_all would close a descriptor number that may by then belong to
  // another file.
  handles_.erase(it);
  return DosResult{};
}

void Dos::close_all() {
  for (auto& [handle, fd] : handles_) ::close(fd);
  handles_.clear();
}

}  // namespace pc
