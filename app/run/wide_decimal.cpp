#include "app/run/wide_decimal.h"

#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr int limb_bits = GMP_NUMB_BITS;
// log2(10), a little above, so that a count of digits never promises fewer
// bits than it needs.
constexpr double bits_per_digit = 3.3219280948873626;

// GMP ends the program when memory runs out; these throw std::bad_alloc
// instead, so that running out of memory in a conversion ends the program
// as it does anywhere else (a session's waveform completed). Only GMP's C
// code lies between them and the caller, and it holds nothing that must
// be released but the memory, which is lost with the program.
void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* reallocate(void* block, std::size_t, std::size_t size) {
  void* moved = std::realloc(block, size);
  if (moved == nullptr) throw std::bad_alloc();
  return moved;
}
void release(void* block, std::size_t) { std::free(block); }

void use_throwing_allocation() {
  static const bool installed = [] {
    mp_set_memory_functions(allocate, reallocate, release);
    return true;
  }();
  (void)installed;
}

// The limbs of values (high bit first), low limb first; the bits above
// width are 0.
std::vector<mp_limb_t> limbs_of(const int* values, int width) {
  std::vector<mp_limb_t> limbs(static_cast<std::size_t>((width + limb_bits - 1) / limb_bits), 0);
  for (int i = 0; i < width; ++i)
    if (values[width - 1 - i] == 1)
      limbs[static_cast<std::size_t>(i / limb_bits)] |= mp_limb_t{1} << (i % limb_bits);
  return limbs;
}

}  // namespace

bool decimal_to_bits(std::string_view digits, bool negative, int width, std::vector<unsigned char>& bits) {
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  digits.remove_prefix(first);
  const auto w = static_cast<std::size_t>(width);
  bits.assign(w, 0);
  if (digits.empty()) return true;  // 0, and -0
  // The magnitude may reach 2^width - 1, or 2^(width-1) when negative. A
  // number of n digits is at least 10^(n-1): past that, with a bit to
  // spare for rounding, it is too wide whatever its digits.
  const double magnitude_bits = negative ? width - 1 : width;
  if (static_cast<double>(digits.size() - 1) * bits_per_digit > magnitude_bits + 1) return false;
  std::vector<mp_limb_t> limbs;
  mp_size_t size = 0;
  if (digits.size() <= 19) {
    // Most values: one machine word, without GMP.
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    limbs.push_back(value);
    size = 1;
  } else {
    use_throwing_allocation();
    std::vector<unsigned char> values(digits.size());
    std::transform(digits.begin(), digits.end(), values.begin(), [](char c) { return c - '0'; });
    // Room for any number of that many digits, and the limb GMP asks for.
    limbs.assign(
        static_cast<std::size_t>(static_cast<double>(digits.size()) * bits_per_digit / limb_bits) + 2, 0);
    size = mpn_set_str(limbs.data(), values.data(), values.size(), 10);
  }
  const auto length = static_cast<int>(mpn_sizeinbase(limbs.data(), size, 2));
  // -2^(width-1) has width bits, a single one.
  const bool fits = negative ? length < width || (length == width && mpn_popcount(limbs.data(), size) == 1)
                             : length <= width;
  if (!fits) return false;
  // Two's complement, low bit first: the bits inverted, plus one.
  bool carry = negative;
  for (int i = 0; i < width; ++i) {
    unsigned bit =
        i < length
            ? static_cast<unsigned>(limbs[static_cast<std::size_t>(i / limb_bits)] >> (i % limb_bits)) & 1U
            : 0U;
    if (negative) {
      bit = (bit ^ 1U) + (carry ? 1U : 0U);
      carry = bit > 1;
      bit &= 1U;
    }
    bits[w - 1 - static_cast<std::size_t>(i)] = static_cast<unsigned char>(bit);
  }
  return true;
}

std::string decimal_text(const int* values, int width, bool is_signed) {
  const bool negative = is_signed && width > 0 && values[0] == 1;
  std::vector<mp_limb_t> limbs = limbs_of(values, width);
  if (negative) {
    // 2^width less the value: negated modulo the limbs, then cut to width.
    mpn_neg(limbs.data(), limbs.data(), static_cast<mp_size_t>(limbs.size()));
    if (width % limb_bits != 0) limbs.back() &= (mp_limb_t{1} << (width % limb_bits)) - 1;
    // -2^(width-1) when only the sign bit is set: its magnitude has the
    // sign bit alone, which the cut kept.
  }
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  std::string text = negative ? "-" : "";
  if (limbs.empty()) return "0";
  if (limbs.size() == 1) return text + std::to_string(limbs[0]);
  use_throwing_allocation();
  const auto size = static_cast<mp_size_t>(limbs.size());
  std::vector<unsigned char> digits(mpn_sizeinbase(limbs.data(), size, 10) + 1);
  // Clobbers the limbs.
  const std::size_t count = mpn_get_str(digits.data(), 10, limbs.data(), size);
  std::size_t start = 0;
  while (start + 1 < count && digits[start] == 0) ++start;
  text.reserve(text.size() + count - start);
  for (std::size_t i = start; i < count; ++i) text.push_back(static_cast<char>('0' + digits[i]));
  return text;
}
