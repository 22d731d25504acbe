// Host files for the paginor commands: whole-file reads, the source list, atomic writes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "paginor/source.hpp"

namespace paginor::files {

// The whole file, or an error text. A file that is not a regular one (a pipe, a device) is read
// up to 256 MiB: more is an error.
struct Contents {
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};
Contents read(const std::string& path);

// A whole file mapped read-only: its bytes come from the page cache as they are read, and
// forget(offset) gives back the memory of the pages before offset, a few megabytes at a time
// (they are read again if needed; an offset before the last one starts the count over; the end
// of the file gives back all that is left). A file that cannot be mapped (a pipe, a device) is
// read into memory instead.
class Mapped {
 public:
  Mapped() = default;
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  ~Mapped();
  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  void forget(uint64_t offset);
  // Gives back the whole pages inside [from, to) at once, whatever forget() did; safe to call
  // from several threads on parts that do not overlap.
  void give_back(uint64_t from, uint64_t to) const;
  // Maps the pages of [from, to) ahead of their reading (from another thread, the reader then
  // finds them mapped); nothing where the system cannot.
  void map_ahead(uint64_t from, uint64_t to) const;
  // The open file of a mapping (-1 for a file read into memory), for reads beside the mapping.
  int descriptor() const { return fd_; }
  void close_descriptor();
  std::string error;
  bool ok() const { return error.empty(); }

 private:
  friend void map(const std::string& path, Mapped& out);
  friend uint64_t map_part(const class Writer& file, uint64_t offset, uint64_t size, Mapped& out);
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  int fd_ = -1;
  size_t forgotten_ = 0;
  std::vector<uint8_t> copy_;
};
void map(const std::string& path, Mapped& out);

// A file written piece by piece into a temporary file, renamed into place by commit() with the
// given permission bits (less the umask); dropped when commit() is not reached or fails.
// Over an existing file, the pieces are sent to the disk a few megabytes at a time as they come
// (without waiting): a file system that writes the new file out at a rename over an old one
// (ext4 does) then has little left to write then.
class Writer {
 public:
  explicit Writer(const std::string& path);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();
  void put(std::span<const uint8_t> piece);
  void put(std::string_view piece) {
    put({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
  }
  // The next pieces go from this offset on (a gap left behind reads as zeros until written).
  void seek(uint64_t offset);
  // Scrambles bytes already written, in place, with the text key.
  void scramble_part(uint64_t offset, uint64_t size);
  // An error text, empty on success.
  std::string commit(unsigned mode);

 private:
  friend uint64_t map_part(const Writer& file, uint64_t offset, uint64_t size, Mapped& out);
  void write_out(uint64_t end);
  static constexpr uint64_t kWriteOutStep = uint64_t{4} << 20;
  std::string path_, temporary_, error_;
  int fd_ = -1;
  bool write_out_early_ = false;
  uint64_t position_ = 0, written_out_ = 0;  // the file offset, and where write_out() stopped
};

// Maps bytes [offset, offset + size) already written (all of them, see WriteBehind::finish())
// from the page before, read-only; the bytes asked for start at the offset returned in
// out.bytes(). An error in out when that cannot be.
uint64_t map_part(const Writer& file, uint64_t offset, uint64_t size, Mapped& out);

// A Writer fed by a second thread, so that making the pieces and writing them overlap: the pieces
// are buffers of a fixed size taken from a few, written in the order given, and given back once
// written. The jobs of call() run in that order too, on the writing thread.
class WriteBehind {
 public:
  WriteBehind(Writer& out, size_t buffer_size, size_t buffers);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind();  // waits for what was given
  // A buffer of buffer_size bytes to fill; waits while every one is given and not yet written.
  std::vector<uint8_t> buffer();
  // Writes the first *used* bytes of a buffer from buffer().
  void put(std::vector<uint8_t> buffer, size_t used);
  void seek(uint64_t offset);
  void call(std::function<void(Writer&)> job);
  // Waits until everything given is written.
  void finish();

 private:
  struct Job {
    std::function<void(Writer&)> call;
    std::vector<uint8_t> buffer;
    size_t used = 0;
  };
  void run();
  Writer& out_;
  size_t buffer_size_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<std::vector<uint8_t>> free_;
  size_t buffers_left_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

// The source files named on the command line: a directory stands for its "*.pag" files in byte
// order of their names. Errors (a missing file, a line longer than kMaxSourceLine, with its
// number) are returned as texts.
constexpr size_t kMaxSourceLine = 65536;
struct Sources {
  std::vector<SourceFile> files;
  std::vector<std::string> errors;
};
Sources read_sources(const std::vector<std::string>& paths);

// The same files mapped instead of read, for a bind that streams: the same order, checks and
// error texts, and the number of chapter headings ("@@" lines) they hold.
struct MappedSources {
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<Mapped>> files;
  std::vector<std::string> errors;
  size_t headings = 0;
};
MappedSources map_sources(const std::vector<std::string>& paths);

// Writes the pieces one after the other to path, through a temporary file renamed into place,
// with the given permission bits. An error text, empty on success.
std::string write(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                  unsigned mode);

// The same, the last piece scrambled with the text key on the way (the document's text area).
std::string write_scrambled_tail(const std::string& path,
                                 std::span<const std::span<const uint8_t>> pieces,
                                 std::span<const uint8_t> plain_tail, unsigned mode);

// Why *output* may not be written over: it exists and is not a regular file (a device, a FIFO,
// a symbolic link, a directory), or it is the reader or one of the sources. Empty when it may.
std::string check_output(const std::string& output, const std::vector<std::string>& sources,
                         const std::string& reader);

// The permission bits of a file (0644 when it cannot be read).
unsigned mode_of(const std::string& path);

// Creates a directory and its parents; an error text, empty on success.
std::string make_directories(const std::string& path);

}  // namespace paginor::files
