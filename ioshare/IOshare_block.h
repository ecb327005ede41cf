// Name and layout of the 4521-byte block that the simulator shares with its
// peer process. The peer creates the block; the simulator's client opens it.
// Both sides include this header, so the name and the offsets exist once.
//
// Integers are 32-bit two's complement, little-endian. The two clock words
// carry the handshake: whoever publishes writes its values first and then
// its clock, and the other side reads the clock before the values. Clock
// accesses are sequentially consistent atomics, value slots relaxed atomics,
// all through std::atomic_ref on the mapped words, so the layout is plain.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ioshare {

// The block's name where named file mappings exist.
inline constexpr char block_base_name[] = "Global/IOshare";

namespace detail {
// A POSIX shared-memory name is one leading slash and no other: "/" followed
// by the base name with every '/' turned into '_'.
template <std::size_t N>
constexpr std::array<char, N + 1> posix_name(const char (&base)[N]) {
  std::array<char, N + 1> out{};
  out[0] = '/';
  for (std::size_t i = 0; i + 1 < N; ++i) out[i + 1] = base[i] == '/' ? '_' : base[i];
  out[N] = '\0';
  return out;
}
inline constexpr auto posix_block_name = posix_name(block_base_name);
}  // namespace detail

// The POSIX shared-memory object that holds the block: "/Global_IOshare".
inline constexpr const char* block_name = detail::posix_block_name.data();

// Sizes.
inline constexpr std::size_t block_size = 4521;
inline constexpr std::size_t word_size = 4;
inline constexpr int value_slots = 50;             // per value table
inline constexpr int name_slots = 41;              // per name table: the most names the block holds
inline constexpr std::size_t name_slot_size = 50;  // a name and its NUL byte
inline constexpr std::size_t max_name_length = name_slot_size - 1;

// Offsets in bytes from the start of the block.
inline constexpr std::size_t input_clock_offset = 0;   // peer; negative = sharing ended
inline constexpr std::size_t output_clock_offset = 4;  // client
inline constexpr std::size_t lock_slot_offset = 8;     // the peer's; the client never uses it
inline constexpr std::size_t nb_inputs_offset = 12;
inline constexpr std::size_t nb_outputs_offset = 16;
inline constexpr std::size_t input_values_offset = 20;
inline constexpr std::size_t output_values_offset = 220;
inline constexpr std::size_t input_names_offset = 420;
inline constexpr std::size_t output_names_offset = 2470;
inline constexpr std::size_t unused_offset = 4520;

static_assert(sizeof(std::int32_t) == word_size);
static_assert(std::endian::native == std::endian::little,
              "the block's integers are little-endian; a big-endian build would need byte swaps");
static_assert(output_clock_offset == input_clock_offset + word_size);
static_assert(lock_slot_offset == output_clock_offset + word_size);
static_assert(nb_inputs_offset == lock_slot_offset + word_size);
static_assert(nb_outputs_offset == nb_inputs_offset + word_size);
static_assert(input_values_offset == nb_outputs_offset + word_size);
static_assert(output_values_offset == input_values_offset + value_slots * word_size);
static_assert(input_names_offset == output_values_offset + value_slots * word_size);
static_assert(output_names_offset == input_names_offset + name_slots * name_slot_size);
static_assert(unused_offset == output_names_offset + name_slots * name_slot_size);
static_assert(block_size == unused_offset + 1);
static_assert(input_values_offset % word_size == 0 && output_values_offset % word_size == 0);
static_assert(std::atomic_ref<std::int32_t>::required_alignment <= word_size);
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free,
              "the peer stores the clock from its signal path and both sides poll it");
static_assert(detail::posix_block_name.size() == sizeof(block_base_name) + 1);

// The 32-bit word at a word-aligned offset of a mapped block.
inline std::atomic_ref<std::int32_t> word_at(unsigned char* block, std::size_t offset) {
  return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(block + offset));
}

inline std::atomic_ref<std::int32_t> input_clock(unsigned char* block) {
  return word_at(block, input_clock_offset);
}
inline std::atomic_ref<std::int32_t> output_clock(unsigned char* block) {
  return word_at(block, output_clock_offset);
}
// Value slot i (0 <= i < value_slots) of the input or the output table.
inline std::atomic_ref<std::int32_t> input_value(unsigned char* block, int i) {
  return word_at(block, input_values_offset + static_cast<std::size_t>(i) * word_size);
}
inline std::atomic_ref<std::int32_t> output_value(unsigned char* block, int i) {
  return word_at(block, output_values_offset + static_cast<std::size_t>(i) * word_size);
}
// Name slot i (0 <= i < name_slots) of the input or the output names.
inline char* input_name(unsigned char* block, int i) {
  return reinterpret_cast<char*>(block + input_names_offset + static_cast<std::size_t>(i) * name_slot_size);
}
inline char* output_name(unsigned char* block, int i) {
  return reinterpret_cast<char*>(block + output_names_offset + static_cast<std::size_t>(i) * name_slot_size);
}

}  // namespace ioshare
