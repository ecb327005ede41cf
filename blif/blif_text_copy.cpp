#include "blif/blif_text_copy.h"

#include <algorithm>
#include <new>

namespace {

// Reads the kept blocks in order: every block is full but the last.
class blocks_buffer : public std::streambuf {
 public:
  blocks_buffer(const std::vector<std::unique_ptr<char[]>>& blocks, std::size_t block_bytes, std::size_t size)
      : blocks_(blocks), block_bytes_(block_bytes), size_(size) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t from = next_ * block_bytes_;
    if (from >= size_) return traits_type::eof();
    char* start = blocks_[next_++].get();
    setg(start, start, start + std::min(block_bytes_, size_ - from));
    return traits_type::to_int_type(*gptr());
  }

 private:
  const std::vector<std::unique_ptr<char[]>>& blocks_;
  std::size_t block_bytes_;
  std::size_t size_;
  std::size_t next_ = 0;
};

class blocks_istream : public std::istream {
 public:
  blocks_istream(const std::vector<std::unique_ptr<char[]>>& blocks, std::size_t block_bytes,
                 std::size_t size)
      : std::istream(nullptr), buffer_(blocks, block_bytes, size) {
    rdbuf(&buffer_);
  }

 private:
  blocks_buffer buffer_;
};

}  // namespace

blif_text_copy::blif_text_copy(std::istream& source, std::size_t limit)
    : recorder_(source.rdbuf(), limit), first_(&recorder_) {}

blif_text_copy::~blif_text_copy() = default;

std::istream& blif_text_copy::second_pass() {
  if (!second_) second_ = reread();
  return *second_;
}

std::unique_ptr<std::istream> blif_text_copy::reread() const {
  return std::make_unique<blocks_istream>(recorder_.kept, block_bytes, recorder_.size);
}

blif_text_copy::recording_buffer::int_type blif_text_copy::recording_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (source == nullptr || over || out_of_memory) return traits_type::eof();
  // Each block is filled from the source before the next is begun, and
  // handed over from where it lies in the copy. One byte more than the
  // limit is asked for, to tell a source of exactly `limit` bytes from a
  // longer one.
  const std::size_t used = size % block_bytes;
  if (used == 0) {
    try {
      kept.push_back(std::unique_ptr<char[]>(new char[block_bytes]));
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // the stream would take it for a read error
      return traits_type::eof();
    }
  }
  char* start = kept.back().get() + used;
  const std::size_t wanted = std::min(block_bytes - used, limit + 1 - size);
  const std::streamsize got = source->sgetn(start, static_cast<std::streamsize>(wanted));
  if (got <= 0) return traits_type::eof();
  size += static_cast<std::size_t>(got);
  if (size > limit) {
    size = limit;
    over = true;
    return traits_type::eof();
  }
  setg(start, start, start + got);
  return traits_type::to_int_type(*start);
}
