// A circuit that cannot be read twice (a pipe, a character device, a
// process substitution), read once into memory for the reader's two passes:
// the preparse reads the source through first_pass(), which keeps every
// byte it hands over, and the scanner then reads the kept bytes from their
// start through second_pass(). The copy is owned by this object.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

// An input stream over bytes that someone else owns and keeps alive.
class memory_istream : public std::istream {
 public:
  explicit memory_istream(std::string_view bytes);

 private:
  struct view_buffer : std::streambuf {
    explicit view_buffer(std::string_view bytes);
  };
  view_buffer buffer_;
};

class blif_text_copy {
 public:
  // Keeps at most `limit` bytes: past them first_pass() ends as at the end
  // of the source, and over_limit() is true.
  explicit blif_text_copy(std::istream& source, std::size_t limit);
  blif_text_copy(const blif_text_copy&) = delete;
  blif_text_copy& operator=(const blif_text_copy&) = delete;

  std::istream& first_pass() { return first_; }
  // The bytes kept by the first pass, from their start; once only.
  std::istream& second_pass();
  bool over_limit() const { return recorder_.over; }
  std::string_view text() const { return recorder_.text; }

 private:
  struct recording_buffer : std::streambuf {
    recording_buffer(std::streambuf* from, std::size_t most) : source(from), limit(most) {}
    int_type underflow() override;
    std::streambuf* source;
    std::size_t limit;
    std::string text;
    bool over = false;
  };
  recording_buffer recorder_;
  std::istream first_;
  std::unique_ptr<memory_istream> second_;
};
