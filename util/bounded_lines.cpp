#include "util/bounded_lines.h"

#include <ios>
#include <system_error>

#include "util/input_limits.h"

namespace {

// Large enough that a long line costs few calls, small enough to sit beside
// any stream.
constexpr std::size_t chunk_bytes = std::size_t{64} << 10;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bounded_lines::bounded_lines(std::istream& in, bool bound_words)
    : in_(in), bound_words_(bound_words), chunk_(chunk_bytes) {}

bool bounded_lines::refuse(const char* what, std::size_t limit) {
  failure_ = std::string(what) + " " + std::to_string(limit) + " bytes";
  return false;
}

bounded_lines::result bounded_lines::next(std::string& text) {
  text.clear();
  if (!in_.good()) return end;
  ++number_;
  // The stream rethrows what stopped it, so that a failing read is told
  // apart from the end of the input.
  const auto mask = in_.exceptions();
  in_.exceptions(std::ios::badbit);
  std::size_t word = 0;  // the run of non-blank bytes that ends the text
  try {
    while (true) {
      // getline stops at the line end or when the chunk is full, and reads
      // each byte once: a long line costs its length, not its square.
      in_.getline(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
      const auto got = static_cast<std::size_t>(in_.gcount());
      const bool ended = in_.good();  // the line end was read, and counted
      const std::size_t stored = ended ? got - 1 : got;
      if (bound_words_) {
        for (std::size_t i = 0; i < stored; ++i) {
          word = is_blank(chunk_[i]) ? 0 : word + 1;
          if (word > input_max_word_bytes) {
            in_.exceptions(mask);
            refuse("a word longer than", input_max_word_bytes);
            return too_long;
          }
        }
      }
      if (text.size() + stored > input_max_line_bytes) {
        in_.exceptions(mask);
        refuse("a line longer than", input_max_line_bytes);
        return too_long;
      }
      text.append(chunk_.data(), stored);
      if (ended) break;
      if (in_.eof()) {
        if (got == 0 && text.empty()) {
          --number_;
          in_.exceptions(mask);
          return end;
        }
        break;
      }
      // The chunk filled before the line end: read on.
      in_.clear();
    }
  } catch (const std::ios_base::failure& e) {
    in_.exceptions(mask);
    read_failed_ = true;
    failure_ = e.code().category() == std::generic_category() || e.code().category() == std::system_category()
                   ? e.code().message()
                   : std::string("read error");
    return read_error;
  }
  in_.exceptions(mask);
  return line;
}

std::string located_line_failure(const std::string& source, const bounded_lines& reader) {
  if (reader.read_failed())
    return source + ": read error after line " + std::to_string(reader.number() - 1) + ": " +
           reader.failure();
  return source + ":" + std::to_string(reader.number()) + ": " + reader.failure();
}
