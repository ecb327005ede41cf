/*
 * Counts the characters waiting in a stream buffer's get area as egptr minus gptr.
 */
#include "blif/stream_buffer_view.h"

namespace {

struct stream_buffer_view : std::streambuf {
  static std::streamsize ready(std::streambuf* buffer) {
    // Member pointers formed through the derived class reach the protected accessors on any
    // streambuf without casting it.
    char* (std::streambuf::*next)() const = &stream_buffer_view::gptr;
    char* (std::streambuf::*end)() const = &stream_buffer_view::egptr;
    return (buffer->*end)() - (buffer->*next)();
  }
};

}  // namespace

std::streamsize buffered_characters(std::streambuf* buffer) {
  return buffer == nullptr ? 0 : stream_buffer_view::ready(buffer);
}
