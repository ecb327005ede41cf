#include "util/shown_word.h"

std::string shown_word(std::string_view word) {
  if (word.size() <= shown_word_bytes) return std::string(word);
  // Room for the length, which makes the text no shorter than the limit.
  std::size_t cut = shown_word_bytes - 16;
  // Back to the start of a character: a continuation byte is 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
  return std::string(word.substr(0, cut)) + "...(" + std::to_string(word.size()) + " bytes)";
}
