/*
 * Converts and cuts byte strings: a NUL-terminated copy for C interfaces, a wrapping decimal
 * reader, head and tail cuts that clamp their bounds, a splitter built on those cuts, and an
 * extension stripper. next_record relies on the clamping of my_after, so a separator in last
 * place, as in "a,", leaves rest empty.
 */
#include "util/Stringpp.h"

#include <cstdint>
#include <cstring>

char* Stoa(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  return out;
}

int Stol(std::string s) {
  if (s.empty()) return 0;
  // A number too large for 32 bits wraps around modulo 2^32 rather than
  // being refused; unsigned arithmetic gives that wrap without overflow UB.
  std::uint32_t value = 0;
  std::int32_t sign = 1;
  if (s[0] == '-') {
    sign = -1;
  } else {
    // The first byte counts as a digit unless it is '-': "42" gives 4, then 42, and a non-digit
    // such as 'a' adds 49 unchecked.
    value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(s[0])) - 48);
  }
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto digit = static_cast<std::int32_t>(static_cast<signed char>(s[i])) - 48;
    value = value * 10u + static_cast<std::uint32_t>(digit);
  }
  // Multiplying by the sign as unsigned negates modulo 2^32, so "-5" returns -5 and "-" alone
  // returns 0.
  return static_cast<std::int32_t>(value * static_cast<std::uint32_t>(sign));
}

std::string my_after(const std::string& s, int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= s.size()) return std::string();
  return s.substr(static_cast<std::size_t>(pos));
}

std::string my_before(std::string s, int n) {
  if (n <= 0 || s.empty()) return std::string();
  if (static_cast<std::size_t>(n) >= s.size()) return s;
  return s.substr(0, static_cast<std::size_t>(n));
}

std::string next_record(const std::string& s, char sep, std::string& rest) {
  // A copy: s may be rest itself.
  std::string work = s;  // NOLINT(performance-unnecessary-copy-initialization)
  const std::size_t k = work.find(sep);
  if (k == std::string::npos) {
    rest.clear();
    return work;
  }
  rest = my_after(work, static_cast<int>(k) + 1);
  return my_before(work, static_cast<int>(k));
}

std::string supress_filename_extension(const std::string& name) {
  const long L = static_cast<long>(name.size());
  long slash = -1;
  for (long i = 0; i < L; ++i)
    if (name[static_cast<std::size_t>(i)] == '/') slash = i;
  long d = -1;
  // The search for a dot stops at the last slash, so "dir.d/file" comes back whole.
  for (long i = L - 1; i > slash; --i) {
    if (name[static_cast<std::size_t>(i)] == '.') {
      d = i;
      break;
    }
  }
  if (d < 0) return name;
  const auto at = [&](long i) { return name[static_cast<std::size_t>(i)]; };
  // A trailing dot is dropped alone: "a." gives "a".
  if (d == L - 1) return name.substr(0, static_cast<std::size_t>(d));
  if (at(d + 1) == '/' || at(d + 1) == '\\') return name;
  // A leading dot empties the name (".rc" gives ""), while a dot after another dot keeps it whole
  // ("x..y").
  if (d == 0) return std::string();
  if (at(d - 1) == '.') return name;
  return name.substr(0, static_cast<std::size_t>(d));
}
