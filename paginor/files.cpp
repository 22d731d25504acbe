#include "paginor/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "paginor/format.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace paginor::files {
namespace {

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A mapped input that another program shortens while it is read faults on its lost pages
// (SIGBUS). The run then ends with a message, and the half-written output goes with it.
char pending_temporary[4096] = {};

void on_bus_error(int) {
  if (pending_temporary[0] != 0) ::unlink(pending_temporary);
  static constexpr char kMessage[] = "paginor: an input file was shortened while it was read\n";
  [[maybe_unused]] const ssize_t written = ::write(2, kMessage, sizeof kMessage - 1);
  ::_exit(1);
}

void catch_bus_errors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = on_bus_error;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  static_cast<void>(installed);
}

void note_temporary(const std::string& path) {
  if (path.size() >= sizeof pending_temporary) return;
  std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
}

void forget_temporary() { pending_temporary[0] = 0; }

}  // namespace

namespace {

// A file that is not a regular one (a pipe, a device) has no size to go by: it is read up to
// this much, so that /dev/zero or an endless pipe cannot eat the memory.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;

// Reads the whole file into a vector or a string; an error text, empty on success. With
// max_line, a line (up to LF) longer than that is an error naming its number, and reading
// stops there.
template <typename Buffer>
std::string read_all(const std::string& path, Buffer& out, size_t max_line = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const std::string e = system_error(path);
    ::close(fd);
    return e;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return path + ": is a directory";
  }
  std::string error;
  const bool regular = S_ISREG(st.st_mode);
  // A regular file is read at its size; a device or pipe in growing steps.
  out.resize(regular ? static_cast<size_t>(st.st_size) + 1 : 4096);
  size_t done = 0;
  size_t line = 1, line_start = 0;
  while (true) {
    if (!regular && done >= kMaxStreamBytes) {
      error = path + ": more than " + std::to_string(kMaxStreamBytes >> 20) +
              " MiB from a file that is not a regular one; no document is that large";
      break;
    }
    if (done == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = system_error(path);
      break;
    }
    if (n == 0) break;
    if (max_line > 0) {
      bool too_long = false;
      const char* const base = reinterpret_cast<const char*>(out.data());
      const char* at = base + done;
      const char* const end = base + done + static_cast<size_t>(n);
      // memchr finds the line ends many bytes at a time: sources are tens of megabytes.
      while (!too_long && at < end) {
        const void* lf = std::memchr(at, '\n', static_cast<size_t>(end - at));
        if (lf == nullptr) break;
        const size_t i = static_cast<size_t>(static_cast<const char*>(lf) - base);
        too_long = i - line_start > max_line;
        if (!too_long) {
          ++line;
          line_start = i + 1;
        }
        at = static_cast<const char*>(lf) + 1;
      }
      if (too_long || done + static_cast<size_t>(n) - line_start > max_line) {
        error = path + ":" + std::to_string(line) + ": a line longer than " +
                std::to_string(max_line) + " bytes: no source line is that long";
        break;
      }
    }
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  ::close(fd);
  return error;
}

}  // namespace

Contents read(const std::string& path) {
  Contents out;
  out.error = read_all(path, out.bytes);
  return out;
}

namespace {

// The files a source argument stands for: itself, or a directory's "*.pag" files in name order.
std::vector<std::string> source_names(const std::string& path, std::vector<std::string>& errors) {
  std::error_code ec;
  std::vector<std::string> names;
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      const std::string name = entry.path().string();
      if (ends_with(name, ".pag") && entry.is_regular_file(ec)) names.push_back(name);
    }
    if (ec) {
      errors.push_back(path + ": " + ec.message());
      return {};
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) errors.push_back(path + ": a directory without *.pag files");
  } else {
    names.push_back(path);
  }
  return names;
}

// The line check of read_all on a mapped file, which counts its "@@" lines on the way; its pages
// are given back behind the scan.
std::string scan_source_slowly(const std::string& path, Mapped& file, size_t& headings) {
  const std::span<const uint8_t> bytes = file.bytes();
  const char* const base = reinterpret_cast<const char*>(bytes.data());
  const size_t size = bytes.size();
  const auto heading_at = [&](size_t i) {
    return i + 1 < size && base[i] == '@' && base[i + 1] == '@';
  };
  const bool bom = size >= 3 && std::memcmp(base, "\xEF\xBB\xBF", 3) == 0;
  if (heading_at(bom ? 3 : 0)) ++headings;
  size_t line = 1, line_start = 0, given_back = 0;
  for (size_t at = 0; at < size;) {
    const void* lf = std::memchr(base + at, '\n', size - at);
    if (lf == nullptr) break;
    const size_t i = static_cast<size_t>(static_cast<const char*>(lf) - base);
    if (i - line_start > kMaxSourceLine) break;
    ++line;
    line_start = i + 1;
    if (heading_at(line_start)) ++headings;
    at = line_start;
    if (at >= given_back + (size_t{1} << 20)) file.forget(given_back = at);
  }
  // The first line too long, ended or not, is the one named; the scan stopped there.
  std::string error;
  if (size - line_start > kMaxSourceLine) {
    error = path + ":" + std::to_string(line) + ": a line longer than " +
            std::to_string(kMaxSourceLine) + " bytes: no source line is that long";
  }
  file.forget(size);
  return error;
}

#if defined(__SSE2__)
// What a scan of bytes [from, to) of a source finds: its headings (line ends followed by "@@"),
// its first and last line ends, and whether a line between them is too long.
struct ScanPart {
  size_t headings = 0;
  size_t first_end = SIZE_MAX, last_end = 0;
  bool too_long = false;
};

// A scan in progress: what it found so far, and where the current line starts.
struct Scan {
  ScanPart part;
  size_t line_start = 0;
  void end_of_line(size_t i) {
    if (part.first_end == SIZE_MAX) {
      part.first_end = i;
    } else {
      part.too_long |= i - line_start > kMaxSourceLine;
    }
    line_start = i + 1;
    part.last_end = i;
  }
  // Bytes [0, n) of p, which are those from *offset* on in the file; p holds *readable* bytes
  // (two more than n unless the file ends) for the look at the next line's start. 16 bytes at a
  // time: the line ends of a block as a bit mask, its headings as the line ends followed by "@@".
  void bytes(const uint8_t* p, size_t n, size_t readable, size_t offset) {
    const __m128i lf = _mm_set1_epi8('\n'), sign = _mm_set1_epi8('@');
    const auto load = [&](size_t i) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    };
    size_t at = 0;
    for (; at + 16 <= n && at + 18 <= readable; at += 16) {
      const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at), lf)));
      if (ends == 0) continue;
      const auto signs1 =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at + 1), sign)));
      const auto signs2 =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at + 2), sign)));
      // Headings are few: the bits are counted one by one.
      for (uint32_t h = ends & signs1 & signs2; h != 0; h &= h - 1) ++part.headings;
      // Only the first line end of a block can end a long line; the last one starts the next.
      end_of_line(offset + at + static_cast<size_t>(std::countr_zero(ends)));
      part.last_end = offset + at + 31 - static_cast<size_t>(std::countl_zero(ends));
      line_start = part.last_end + 1;
    }
    for (; at < n; ++at) {
      if (p[at] != '\n') continue;
      if (at + 2 < readable && p[at + 1] == '@' && p[at + 2] == '@') ++part.headings;
      end_of_line(offset + at);
    }
  }
};

// Bytes [from, to) of a source. They are read into a buffer of their own, which costs less than
// mapping their pages and giving them back (each time, every thread of the program is told); a
// file that cannot be read so (or that is shortened meanwhile) is read from its mapping.
ScanPart scan_part(const Mapped& file, size_t from, size_t to) {
  const size_t size = file.bytes().size();
  Scan scan;
  constexpr size_t kStep = size_t{256} << 10;
  size_t at = from;
  if (file.descriptor() >= 0) {
    std::vector<uint8_t> buffer(kStep + 2);
    while (at < to) {
      const size_t n = std::min(kStep, to - at);
      const size_t wanted = std::min(n + 2, size - at);
      size_t got = 0;
      while (got < wanted) {
        const ssize_t r = ::pread(file.descriptor(), buffer.data() + got, wanted - got,
                                  static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      if (got < wanted) break;
      scan.bytes(buffer.data(), n, got, at);
      at += n;
    }
  }
  for (size_t given_back = at; at < to;) {
    const size_t n = std::min(kStep, to - at);
    scan.bytes(file.bytes().data() + at, n, size - at, at);
    at += n;
    file.give_back(given_back, at);
    given_back = at;
  }
  return scan.part;
}
#endif

// The same check and count, on a few threads for a large file. The slow scan tells which line is
// too long, when one is.
std::string scan_source(const std::string& path, Mapped& file, size_t& headings) {
#if defined(__SSE2__)
  const uint8_t* const base = file.bytes().data();
  const size_t size = file.bytes().size();
  const bool bom = size >= 3 && std::memcmp(base, "\xEF\xBB\xBF", 3) == 0;
  const size_t first = bom ? 3 : 0;
  size_t found = first + 1 < size && base[first] == '@' && base[first + 1] == '@' ? 1 : 0;
  // Reading a large file on more than one core goes faster than memory serves one.
  constexpr size_t kPartSize = size_t{16} << 20;
  const size_t parts = std::clamp<size_t>(size / kPartSize, 1, 3);
  std::vector<ScanPart> found_in(parts);
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < parts; ++k) {
    helpers.emplace_back([&, k] {
      found_in[k] =
          scan_part(file, size / parts * k, k + 1 == parts ? size : size / parts * (k + 1));
    });
  }
  found_in[0] = scan_part(file, 0, parts == 1 ? size : size / parts);
  for (std::thread& t : helpers) t.join();
  size_t line_start = 0;
  bool too_long = false;
  for (const ScanPart& part : found_in) {
    found += part.headings;
    if (part.first_end == SIZE_MAX) continue;
    too_long |= part.too_long || part.first_end - line_start > kMaxSourceLine;
    line_start = part.last_end + 1;
  }
  too_long |= size - line_start > kMaxSourceLine;
  file.forget(size);
  if (!too_long) {
    headings = found;
    return {};
  }
#endif
  return scan_source_slowly(path, file, headings);
}

}  // namespace

MappedSources map_sources(const std::vector<std::string>& paths) {
  MappedSources out;
  for (const std::string& path : paths) {
    for (const std::string& name : source_names(path, out.errors)) {
      auto file = std::make_unique<Mapped>();
      map(name, *file);
      if (!file->ok()) {
        out.errors.push_back(file->error);
        continue;
      }
      size_t headings = 0;
      std::string e = scan_source(name, *file, headings);
      file->close_descriptor();  // one open file at a time, however many sources
      if (!e.empty()) {
        out.errors.push_back(std::move(e));
        continue;
      }
      out.headings += headings;
      out.paths.push_back(name);
      out.files.push_back(std::move(file));
    }
  }
  return out;
}

Sources read_sources(const std::vector<std::string>& paths) {
  Sources out;
  for (const std::string& path : paths) {
    for (const std::string& name : source_names(path, out.errors)) {
      SourceFile file{name, {}};
      if (std::string e = read_all(name, file.text, kMaxSourceLine); !e.empty()) {
        out.errors.push_back(std::move(e));
        continue;
      }
      out.files.push_back(std::move(file));
    }
  }
  return out;
}

Mapped::~Mapped() {
  if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
}

void Mapped::forget(uint64_t offset) {
  if (!mapped_) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const bool all = offset >= size_;
  const size_t end = all ? size_ : offset / page * page;
  if (end < forgotten_) forgotten_ = 0;  // read over again from an earlier place
  // Given back a few megabytes at a time: one call per chapter would cost more than it saves.
  if (end <= forgotten_ || (!all && end < forgotten_ + (size_t{1} << 20))) return;
  ::madvise(const_cast<uint8_t*>(data_) + forgotten_, end - forgotten_, MADV_DONTNEED);
  forgotten_ = end;
}

void Mapped::close_descriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Mapped::give_back(uint64_t from, uint64_t to) const {
  if (!mapped_) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t begin =
      (static_cast<size_t>(std::min<uint64_t>(from, size_)) + page - 1) / page * page;
  const size_t end = static_cast<size_t>(std::min<uint64_t>(to, size_)) / page * page;
  if (begin < end) ::madvise(const_cast<uint8_t*>(data_) + begin, end - begin, MADV_DONTNEED);
}

void Mapped::map_ahead(uint64_t from, uint64_t to) const {
#if defined(MADV_POPULATE_READ)
  if (!mapped_) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t begin = static_cast<size_t>(std::min<uint64_t>(from, size_)) / page * page;
  const size_t end = static_cast<size_t>(std::min<uint64_t>(to, size_));
  if (begin < end) ::madvise(const_cast<uint8_t*>(data_) + begin, end - begin, MADV_POPULATE_READ);
#else
  static_cast<void>(from);
  static_cast<void>(to);
#endif
}

void map(const std::string& path, Mapped& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error = system_error(path);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    catch_bus_errors();
    void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) {
      out.fd_ = fd;
      out.data_ = static_cast<const uint8_t*>(at);
      out.size_ = static_cast<size_t>(st.st_size);
      out.mapped_ = true;
      ::madvise(at, out.size_, MADV_SEQUENTIAL);
      return;
    }
  }
  ::close(fd);
  out.error = read_all(path, out.copy_);
  out.data_ = out.copy_.data();
  out.size_ = out.copy_.size();
}

Writer::Writer(const std::string& path)
    : path_(path), temporary_(path + ".paginor-" + std::to_string(::getpid())) {
  // Read too: the checks read the text back.
  fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0)
    error_ = system_error(temporary_);
  else
    note_temporary(temporary_);
  struct stat st {};
  write_out_early_ = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void Writer::write_out(uint64_t end) {
  if (end > written_out_) {
    ::sync_file_range(fd_, static_cast<off_t>(written_out_), static_cast<off_t>(end - written_out_),
                      SYNC_FILE_RANGE_WRITE);
  }
  written_out_ = end;
}

Writer::~Writer() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
    forget_temporary();
  }
}

void Writer::put(std::span<const uint8_t> piece) {
  size_t done = 0;
  while (done < piece.size() && error_.empty()) {
    const ssize_t n = ::write(fd_, piece.data() + done, piece.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = system_error(temporary_);
    } else {
      done += static_cast<size_t>(n);
    }
  }
  position_ += piece.size();
  if (write_out_early_ && error_.empty() && position_ >= written_out_ + kWriteOutStep) {
    write_out(position_);
  }
}

void Writer::seek(uint64_t offset) {
  if (fd_ >= 0 && error_.empty() && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = system_error(temporary_);
  }
  if (write_out_early_ && error_.empty()) {
    write_out(position_);
    written_out_ = offset;
  }
  position_ = offset;
}

void Writer::scramble_part(uint64_t offset, uint64_t size) {
  std::vector<uint8_t> block(size_t{512} << 10);
  for (uint64_t done = 0; done < size && error_.empty();) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t got = ::pread(fd_, block.data(), n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(n)) {
      error_ = got < 0 ? system_error(temporary_) : temporary_ + ": shorter than was written";
      break;
    }
    scramble({block.data(), n}, {block.data(), n});
    for (size_t put = 0; put < n && error_.empty();) {
      const ssize_t w = ::pwrite(fd_, block.data() + put, n - put, at + static_cast<off_t>(put));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = system_error(temporary_);
      } else {
        put += static_cast<size_t>(w);
      }
    }
    done += n;
  }
}

uint64_t map_part(const Writer& file, uint64_t offset, uint64_t size, Mapped& out) {
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t lead = offset % page;
  if (file.fd_ < 0 || !file.error_.empty()) {
    out.error = file.error_.empty() ? "no output to read back" : file.error_;
    return 0;
  }
  if (size == 0) return 0;
  catch_bus_errors();
  void* at = ::mmap(nullptr, static_cast<size_t>(lead + size), PROT_READ, MAP_SHARED, file.fd_,
                    static_cast<off_t>(offset - lead));
  if (at == MAP_FAILED) {
    out.error = system_error(file.temporary_);
    return 0;
  }
  out.data_ = static_cast<const uint8_t*>(at);
  out.size_ = static_cast<size_t>(lead + size);
  out.mapped_ = true;
  ::madvise(at, out.size_, MADV_SEQUENTIAL);
  return lead;
}

std::string Writer::commit(unsigned mode) {
  if (fd_ < 0) return error_;
  const mode_t mask = ::umask(0);  // the file gets the bits less the umask, as cp does
  ::umask(mask);
  if (error_.empty() && ::fchmod(fd_, mode & 07777 & ~mask) != 0) error_ = system_error(temporary_);
  if (::close(fd_) != 0 && error_.empty()) error_ = system_error(temporary_);
  fd_ = -1;
  if (error_.empty() && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = system_error(path_);
  }
  if (!error_.empty()) ::unlink(temporary_.c_str());
  forget_temporary();
  return error_;
}

WriteBehind::WriteBehind(Writer& out, size_t buffer_size, size_t buffers)
    : out_(out), buffer_size_(buffer_size), buffers_left_(buffers), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<uint8_t> WriteBehind::buffer() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !free_.empty() || buffers_left_ > 0; });
  if (free_.empty()) {
    --buffers_left_;
    lock.unlock();
    return std::vector<uint8_t>(buffer_size_);
  }
  std::vector<uint8_t> b = std::move(free_.back());
  free_.pop_back();
  return b;
}

void WriteBehind::put(std::vector<uint8_t> buffer, size_t used) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({{}, std::move(buffer), used});
  }
  changed_.notify_all();
}

void WriteBehind::seek(uint64_t offset) {
  call([offset](Writer& out) { out.seek(offset); });
}

void WriteBehind::call(std::function<void(Writer&)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), {}, 0});
  }
  changed_.notify_all();
}

void WriteBehind::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void WriteBehind::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return !jobs_.empty() || stop_; });
    if (jobs_.empty()) return;  // stopped, and nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    if (job.call) {
      job.call(out_);
    } else {
      out_.put({job.buffer.data(), job.used});
    }
    lock.lock();
    busy_ = false;
    if (!job.call) free_.push_back(std::move(job.buffer));
    changed_.notify_all();
  }
}

std::string write_scrambled_tail(const std::string& path,
                                 std::span<const std::span<const uint8_t>> pieces,
                                 std::span<const uint8_t> plain_tail, unsigned mode) {
  Writer out(path);
  for (std::span<const uint8_t> piece : pieces) out.put(piece);
  std::vector<uint8_t> chunk(1 << 16);
  for (size_t done = 0; done < plain_tail.size();) {
    const size_t n = std::min(chunk.size(), plain_tail.size() - done);
    scramble(plain_tail.subspan(done, n), {chunk.data(), n});
    out.put({chunk.data(), n});
    done += n;
  }
  return out.commit(mode);
}

std::string write(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                  unsigned mode) {
  return write_scrambled_tail(path, pieces, {}, mode);
}

std::string check_output(const std::string& output, const std::vector<std::string>& sources,
                         const std::string& reader) {
  struct stat out {};
  if (::lstat(output.c_str(), &out) != 0) {
    if (errno == ENOENT) return {};
    return system_error(output);
  }
  if (!S_ISREG(out.st_mode)) {
    const char* what = S_ISLNK(out.st_mode)    ? "a symbolic link"
                       : S_ISDIR(out.st_mode)  ? "a directory"
                       : S_ISFIFO(out.st_mode) ? "a FIFO"
                       : S_ISSOCK(out.st_mode) ? "a socket"
                                               : "a device";
    return output + ": is " + std::string(what) +
           ", not a regular file: the output is only ever a new file or one written before";
  }
  const auto same = [&](const std::string& path) {
    struct stat in {};
    return ::stat(path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  };
  if (same(reader)) return output + ": is the reader given with --reader, which it would replace";
  for (const std::string& source : sources) {
    if (same(source)) return output + ": is the source " + source + ", which it would replace";
  }
  return {};
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0644;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::string make_directories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return path + ": " + ec.message();
  if (!std::filesystem::is_directory(path, ec)) return path + ": not a directory";
  return {};
}

}  // namespace paginor::files
