#include "app/run/batched_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

constexpr std::size_t block_size = 1 << 20;

// Open buffers, drained when the program ends.
std::set<batched_filebuf*>& open_buffers() {
  static auto* buffers = new std::set<batched_filebuf*>();
  return *buffers;
}

void drain_all() {
  for (batched_filebuf* b : open_buffers()) b->drain();
}

}  // namespace

batched_filebuf::batched_filebuf() : buffer_(block_size) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

batched_filebuf::~batched_filebuf() { close(); }

bool batched_filebuf::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  static const bool registered = [] {
    std::atexit(drain_all);
    return true;
  }();
  (void)registered;
  open_buffers().insert(this);
  return true;
}

void batched_filebuf::drain() {
  const char* p = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (fd_ >= 0 && left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a failing trace log loses its text, as a file stream's would
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void batched_filebuf::close() {
  if (fd_ < 0) return;
  drain();
  ::close(fd_);
  fd_ = -1;
  open_buffers().erase(this);
}

batched_filebuf::int_type batched_filebuf::overflow(int_type c) {
  drain();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize batched_filebuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    const std::streamsize room = epptr() - pptr();
    if (room == 0) {
      drain();
      continue;
    }
    const std::streamsize take = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<std::size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  return n;
}
