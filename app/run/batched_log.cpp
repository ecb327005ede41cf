#include "app/run/batched_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

batched_filebuf::batched_filebuf(std::size_t capacity) : buffer_(std::max<std::size_t>(capacity, 1)) {
  pending_.data = buffer_.data();
  // No put area: every character goes through xsputn or overflow, which keep
  // the count that a stop reads.
  setp(nullptr, nullptr);
}

batched_filebuf::~batched_filebuf() { close(); }

bool batched_filebuf::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

void batched_filebuf::adopt(int fd) {
  close();
  error_ = 0;
  pending_.used.store(0);
  pending_.fd = fd;
}

void batched_filebuf::write_on_stop() {
  if (is_open() && !on_stop_) on_stop_ = stop_registry::add_buffer(&pending_);
}

void batched_filebuf::write_out(const char* p, std::size_t n) {
  const char* const start = p;
  while (error_ == 0 && n > 0) {
    const ssize_t w = ::write(pending_.fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error_ = w < 0 ? errno : EIO;
      cut_to_whole_line(start, static_cast<std::size_t>(p - start));
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void batched_filebuf::cut_to_whole_line(const char* start, std::size_t written) {
  // A file size limit takes the part of a block that fits: what went past
  // the last line end is taken back, so that the file still ends with a
  // whole line. Blocks start at a line end (make_room), so a block whose
  // written part holds none is taken back whole.
  if (written == 0 || start[written - 1] == '\n') return;
  struct stat st {};
  if (fstat(pending_.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const void* last = memrchr(start, '\n', written);
  const std::size_t kept =
      last == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(last) - start) + 1;
  const off_t end = lseek(pending_.fd, 0, SEEK_CUR);
  if (end < 0) return;
  const off_t cut = end - static_cast<off_t>(written - kept);
  if (ftruncate(pending_.fd, cut) == 0) lseek(pending_.fd, cut, SEEK_SET);
}

void batched_filebuf::drain() {
  if (!is_open()) return;
  stop_registry::stop_signal_block block;
  write_out(buffer_.data(), pending_.used.load());
  pending_.used.store(0);
}

void batched_filebuf::make_room() {
  stop_registry::stop_signal_block block;
  const std::size_t used = pending_.used.load();
  const char* data = buffer_.data();
  const void* last = memrchr(data, '\n', used);
  // Whole lines only, so that the file always ends with one; a line longer
  // than the block goes out as it is.
  const std::size_t lines =
      last == nullptr ? used : static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1;
  write_out(data, lines);
  std::memmove(buffer_.data(), data + lines, used - lines);
  pending_.used.store(used - lines);
}

bool batched_filebuf::close() {
  if (!is_open()) return error_ == 0;
  drain();
  if (on_stop_) stop_registry::remove_buffer(&pending_);
  on_stop_ = false;
  if (::close(pending_.fd) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  pending_.fd = -1;
  return error_ == 0;
}

batched_filebuf::int_type batched_filebuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize batched_filebuf::xsputn(const char* s, std::streamsize n) {
  // Text written to a closed file, or after a failed write, is discarded.
  if (!is_open() || error_ != 0) return n;
  std::size_t left = static_cast<std::size_t>(n);
  while (left > 0) {
    const std::size_t used = pending_.used.load(std::memory_order_relaxed);
    const std::size_t room = buffer_.size() - used;
    if (room == 0) {
      make_room();
      if (error_ != 0) break;
      continue;
    }
    const std::size_t take = std::min(room, left);
    std::memcpy(buffer_.data() + used, s, take);
    // The bytes are in place before a stop can count them.
    std::atomic_signal_fence(std::memory_order_release);
    pending_.used.store(used + take, std::memory_order_relaxed);
    s += take;
    left -= take;
  }
  return n;
}
