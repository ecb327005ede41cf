// Append-only storage of texts, packed end to end in large chunks: each
// text kept costs its own bytes and no object of its own. The views it gives
// stay valid until the arena is destroyed (a chunk never moves). Used for the
// hundreds of thousands of short signal names a circuit's equations carry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class text_arena {
 public:
  // A copy of text that lives as long as the arena; empty texts take no room.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > capacity_ - used_) {
      // A text longer than a chunk gets a chunk of its own size.
      capacity_ = std::max(kChunk, text.size());
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
      used_ = 0;
      bytes_ += capacity_;
    }
    char* at = chunks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
  }
  // Bytes held by the chunks.
  std::size_t bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t capacity_ = 0;  // of the last chunk
  std::size_t used_ = 0;      // in the last chunk
  std::size_t bytes_ = 0;
};
