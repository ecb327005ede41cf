// A circuit that cannot be read twice (a pipe, a character device, a
// process substitution), read once into memory for the reader's two passes:
// the preparse reads the source through first_pass(), which keeps every
// byte it hands over, and the scanner then reads the kept bytes from their
// start through second_pass(). The copy is owned by this object and kept in
// blocks, so that it never has to move while it grows.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

class blif_text_copy {
 public:
  // Keeps at most `limit` bytes: past them first_pass() ends as at the end
  // of the source, and over_limit() is true.
  blif_text_copy(std::istream& source, std::size_t limit);
  ~blif_text_copy();
  blif_text_copy(const blif_text_copy&) = delete;
  blif_text_copy& operator=(const blif_text_copy&) = delete;

  std::istream& first_pass() { return first_; }
  bool over_limit() const { return recorder_.over; }
  // Memory ran out while the copy grew (first_pass() then ended as at a
  // read error).
  bool out_of_memory() const { return recorder_.out_of_memory; }

  // The kept bytes from their start; the same stream at every call.
  std::istream& second_pass();
  // A fresh stream over the kept bytes, from their start.
  std::unique_ptr<std::istream> reread() const;

 private:
  using blocks = std::vector<std::unique_ptr<char[]>>;
  static constexpr std::size_t block_bytes = std::size_t{1} << 16;

  struct recording_buffer : std::streambuf {
    recording_buffer(std::streambuf* from, std::size_t most) : source(from), limit(most) {}
    int_type underflow() override;
    std::streambuf* source;
    std::size_t limit;
    blocks kept;
    std::size_t size = 0;
    bool over = false;
    bool out_of_memory = false;
  };
  recording_buffer recorder_;
  std::istream first_;
  std::unique_ptr<std::istream> second_;
};
