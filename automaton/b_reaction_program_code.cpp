// The reaction program's walks in machine code: the steps handed to the
// generator by variable index, and the bytes read back into the state.
#include <algorithm>
#include <ctime>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "automaton/b_reaction_program.h"

namespace {

constexpr uint64_t operand_0 = 0xAAAAAAAAAAAAAAAAULL, operand_1 = 0xCCCCCCCCCCCCCCCCULL;

// A table of 2^k bits repeated over 64.
uint64_t repeated(uint64_t table, unsigned bits) {
  for (; bits < 64; bits *= 2) table |= table << bits;
  return table;
}

// The state values of [first, end) as bytes, and the bytes of
// [first, end) as state values with the unknown ones that fail counted:
// loops the compiler makes vector ones, and where the machine has 512-bit
// vectors, loops written for them (the compiler keeps to 256 bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUILLET_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUILLET_VECTOR_CLONES
#endif

QUILLET_VECTOR_CLONES
void encode_run_plain(const int* current, std::size_t first, std::size_t end, uint8_t* bytes) {
  for (std::size_t k = first; k != end; ++k) bytes[k] = reaction_code::encode(current[k]);
}

QUILLET_VECTOR_CLONES
std::size_t decode_run_plain(const uint8_t* bytes, const uint8_t* complemented, const uint8_t* failing,
                             std::size_t first, std::size_t end, int* next) {
  for (std::size_t k = first; k != end; ++k) next[k] = reaction_code::decode(bytes[k], complemented[k]);
  // Counted in 16 bits, a block at a time.
  std::size_t count = 0;
  for (std::size_t k = first; k != end;) {
    const std::size_t block_end = std::min(end, k + 65535);
    uint16_t block = 0;
    for (; k != block_end; ++k)
      block = static_cast<uint16_t>(block + ((bytes[k] == reaction_code::unknown) & failing[k]));
    count += block;
  }
  return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
// decode_run_plain in 64-byte vectors and in one pass.
__attribute__((target("avx512f,avx512bw"))) std::size_t decode_run_wide(const uint8_t* bytes,
                                                                        const uint8_t* complemented,
                                                                        const uint8_t* failing,
                                                                        std::size_t first, std::size_t end,
                                                                        int* next) {
  const __m512i low = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2), unknown = _mm512_set1_epi8(0x0F);
  // From the first entry of next on a line of its own: a store across two
  // lines costs two.
  std::size_t k = first;
  while (k < end && (reinterpret_cast<std::uintptr_t>(next + k) & 63u) != 0) ++k;
  std::size_t count = decode_run_plain(bytes, complemented, failing, first, k, next);
  for (; k + 64 <= end; k += 64) {
    const __m512i b = _mm512_loadu_si512(bytes + k);
    const __m512i x = _mm512_xor_si512(b, _mm512_loadu_si512(complemented + k));
    // As decode: 1 where the low and high bits are set, 2 where one is.
    const __mmask64 low_bit = _mm512_test_epi8_mask(x, low), high_bit = _mm512_movepi8_mask(x);
    const __m512i v =
        _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(low_bit ^ high_bit, two), low_bit & high_bit, low);
    int* const out = next + k;
    // (The masked forms: gcc 12 warns of the unmasked ones' undefined vectors.)
    _mm512_storeu_si512(out, _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, v, 0)));
    _mm512_storeu_si512(out + 16,
                        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, v, 1)));
    _mm512_storeu_si512(out + 32,
                        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, v, 2)));
    _mm512_storeu_si512(out + 48,
                        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, v, 3)));
    const __mmask64 failed =
        _mm512_cmpeq_epi8_mask(b, unknown) & _mm512_test_epi8_mask(_mm512_loadu_si512(failing + k), low);
    count += static_cast<std::size_t>(__builtin_popcountll(failed));
  }
  return count + (k == end ? 0 : decode_run_plain(bytes, complemented, failing, k, end, next));
}

// encode_run_plain 16 values at a time, a mask per comparison.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void encode_run_wide(const int* current,
                                                                          std::size_t first, std::size_t end,
                                                                          uint8_t* bytes) {
  const __m512i one = _mm512_set1_epi32(1), two = _mm512_set1_epi32(2);
  const __m128i one_byte = _mm_set1_epi8(static_cast<char>(reaction_code::one)),
                unknown_byte = _mm_set1_epi8(static_cast<char>(reaction_code::unknown));
  std::size_t k = first;
  for (; k + 16 <= end; k += 16) {
    const __m512i v = _mm512_loadu_si512(current + k);
    const __m128i b = _mm_mask_mov_epi8(_mm_maskz_mov_epi8(_mm512_cmpeq_epi32_mask(v, two), unknown_byte),
                                        _mm512_cmpeq_epi32_mask(v, one), one_byte);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), b);
  }
  encode_run_plain(current, k, end, bytes);
}
#endif

// Cleared by tests, so that the narrower loops run on a processor with
// 512-bit vectors too.
bool wide_vectors_allowed = true;

void encode_run(const int* current, std::size_t first, std::size_t end, uint8_t* bytes) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl");
  if (wide && wide_vectors_allowed) return encode_run_wide(current, first, end, bytes);
#endif
  encode_run_plain(current, first, end, bytes);
}

std::size_t decode_run(const uint8_t* bytes, const uint8_t* complemented, const uint8_t* failing,
                       std::size_t first, std::size_t end, int* next) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (wide && wide_vectors_allowed) return decode_run_wide(bytes, complemented, failing, first, end, next);
#endif
  return decode_run_plain(bytes, complemented, failing, first, end, next);
}

// The processor time of this thread: on a shared machine, what the
// generation costs rather than how long it waited.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

void b_reaction_program::allow_wide_vectors(bool on) { wide_vectors_allowed = on; }

void b_reaction_program::generate_code() {
  code_tried_ = true;
  if (!reaction_code::enabled()) return;
  const double start = thread_seconds();
  const std::size_t count = out_.size();
  // The code reads and writes a byte per variable: the slot of a step is its
  // variable's byte, a loaded slot its variable's. A variable both loaded and
  // defined would need two bytes: no code then.
  std::vector<int32_t> var_of(slots_.size(), -1);
  std::vector<uint8_t> defined(static_cast<std::size_t>(compiled_variables_), 0);
  for (std::size_t p = 0; p < count; ++p) {
    var_of[p] = out_[p];
    defined[static_cast<std::size_t>(out_[p])] = 1;
  }
  for (const load& l : loads_) {
    if (defined[static_cast<std::size_t>(l.var)] != 0) return;
    var_of[static_cast<std::size_t>(l.slot)] = l.var;
  }
  std::vector<reaction_code::equation> equations(count);
  for (std::size_t p = 0; p < count; ++p) {
    reaction_code::equation& e = equations[p];
    std::fill(e.in, e.in + reaction_code::max_operands, -1);
    e.out = out_[p];
    const auto at = static_cast<std::size_t>(at_[p]);
    switch (kind_[p]) {
      case step_kind::unary: {
        const unary_step& s = unary_[at];
        e.in[0] = var_of[static_cast<std::size_t>(s.in)];
        // The results for the operand at 0 and at 1.
        e.table =
            (((s.table >> 0) & 3u) == 1 ? ~operand_0 : 0) | (((s.table >> 2) & 3u) == 1 ? operand_0 : 0);
        break;
      }
      case step_kind::binary: {
        const binary_step& s = binary_[at];
        e.in[0] = var_of[static_cast<std::size_t>(s.in[0])];
        e.in[1] = var_of[static_cast<std::size_t>(s.in[1])];
        e.table = 0;
        for (unsigned a = 0; a < 2; ++a)
          for (unsigned b = 0; b < 2; ++b)
            if (((s.table >> (2 * (4 * a + b))) & 3u) == 1)
              e.table |= (a ? operand_0 : ~operand_0) & (b ? operand_1 : ~operand_1);
        break;
      }
      case step_kind::narrow: {
        const narrow_step& s = narrow_[at];
        for (int j = 0; j < 4; ++j) e.in[j] = var_of[static_cast<std::size_t>(s.in[j])];
        e.table = repeated(s.table, 16);
        break;
      }
      case step_kind::wide: {
        const wide_step& s = wide_[at];
        for (int j = 0; j < max_operands; ++j) e.in[j] = var_of[static_cast<std::size_t>(s.in[j])];
        e.table = s.table;
        break;
      }
      case step_kind::manager:  // not in an incremental program
        return;
    }
  }
  code_ = reaction_code::generate(equations);
  if (code_ == nullptr) return;
  // The loaded variables in runs of consecutive ones.
  std::vector<int32_t> loaded;
  loaded.reserve(loads_.size());
  for (const load& l : loads_) loaded.push_back(l.var);
  std::sort(loaded.begin(), loaded.end());
  load_runs_.clear();
  for (const int32_t var : loaded) {
    if (!load_runs_.empty() && load_runs_.back().end == var)
      ++load_runs_.back().end;
    else
      load_runs_.push_back({var, var + 1, false});
  }
  bytes_.assign(static_cast<std::size_t>(compiled_variables_), reaction_code::zero);
  failing_.assign(static_cast<std::size_t>(compiled_variables_), 0);
  complemented_.assign(static_cast<std::size_t>(compiled_variables_), 0);
  for (std::size_t k = 0; k < complemented_.size(); ++k) complemented_[k] = code_->complemented(k);
  for (std::size_t p = 0; p < count; ++p) failing_[static_cast<std::size_t>(out_[p])] = fails_[p];
  code_generation_seconds_ = thread_seconds() - start;
}

bool b_reaction_program::run_code(const int* current, long v, int* next) {
  if (!code_tried_) generate_code();
  if (code_ == nullptr) return false;
  uint8_t* const bytes = bytes_.data();
  for (const segment& s : load_runs_)
    encode_run(current, static_cast<std::size_t>(s.first), static_cast<std::size_t>(s.end), bytes);
  code_->run(bytes);
  std::size_t unknown = 0;
  for (const segment& s : segments_) {
    const auto first = static_cast<std::size_t>(s.first), end = static_cast<std::size_t>(s.end);
    if (s.from_equations)
      unknown += decode_run(bytes, complemented_.data(), failing_.data(), first, end, next);
    else
      std::copy(current + first, current + end, next + first);
  }
  if (v > compiled_variables_)
    std::copy(current + compiled_variables_, current + v, next + compiled_variables_);
  unknown_results_ = unknown;
  slots_behind_code_ = true;
  return true;
}

void b_reaction_program::catch_up_with_code() {
  for (std::size_t p = 0; p < out_.size(); ++p) {
    const auto k = static_cast<std::size_t>(out_[p]);
    const uint8_t value = reaction_code::decode(bytes_[k], complemented_[k]);
    slots_[p] = value;
    values_[k] = value;
  }
  for (const load& l : loads_)
    slots_[static_cast<std::size_t>(l.slot)] = reaction_code::decode(
        bytes_[static_cast<std::size_t>(l.var)], complemented_[static_cast<std::size_t>(l.var)]);
  slots_behind_code_ = false;
}
