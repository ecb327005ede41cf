#include "blif/blif_text_copy.h"

#include <algorithm>

memory_istream::view_buffer::view_buffer(std::string_view bytes) {
  char* start = const_cast<char*>(bytes.data());
  setg(start, start, start + bytes.size());
}

memory_istream::memory_istream(std::string_view bytes) : std::istream(nullptr), buffer_(bytes) {
  rdbuf(&buffer_);
}

blif_text_copy::blif_text_copy(std::istream& source, std::size_t limit)
    : recorder_(source.rdbuf(), limit), first_(&recorder_) {}

std::istream& blif_text_copy::second_pass() {
  if (!second_) second_ = std::make_unique<memory_istream>(recorder_.text);
  return *second_;
}

blif_text_copy::recording_buffer::int_type blif_text_copy::recording_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (source == nullptr || over) return traits_type::eof();
  // Blocks are appended to the copy and handed over from there; one byte
  // more than the limit is asked for, to tell a source of exactly `limit`
  // bytes from a longer one.
  constexpr std::size_t block = std::size_t{1} << 16;
  const std::size_t old = text.size();
  const std::size_t wanted = std::min(block, limit + 1 - old);
  text.resize(old + wanted);
  const std::streamsize got = source->sgetn(&text[old], static_cast<std::streamsize>(wanted));
  text.resize(old + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
  if (text.size() > limit) {
    text.resize(limit);
    over = true;
    return traits_type::eof();
  }
  if (text.size() == old) return traits_type::eof();
  setg(&text[old], &text[old], &text[0] + text.size());
  return traits_type::to_int_type(text[old]);
}
