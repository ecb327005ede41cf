// The three-valued evaluation of a truth table, shared by the compiling,
// the walk and the following of changes of b_reaction_program. Internal to
// automaton/.
//
// Every operand restricts the minterms to those agreeing with its value
// (1: bit set, 2: both, any other value: bit clear, exactly as the BDD walk
// reads a literal array); the result is 0 when the function is 0 on every
// remaining minterm, 1 when it is 1 on every one, 2 otherwise. On an
// ordered diagram (no variable twice on a path) the manager's
// Bdd_eval_for_literal decides exactly the same, since it returns 0 or 1
// precisely when every completion of the free entries gives that value. The
// tables of results of the two smallest kinds of step are this rule worked
// out once, at compile time, for every value of their operands.
#pragma once

#include <cstdint>

#include "automaton/b_reaction_program.h"

namespace reaction_values {

constexpr uint64_t all_ones = ~uint64_t{0};
// The value of the filler slot, read by unused operands.
constexpr uint8_t filler_value = 3;

// Bit r set where bit j of r is set: the minterms with operand j at 1.
constexpr uint64_t operand_mask[b_reaction_program::max_operands] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// The minterms that operand j keeps for a slot: 0, 1, unknown (2), the
// filler (3).
struct operand_minterms {
  uint64_t keep[b_reaction_program::max_operands][4];
  uint32_t keep_16_minterms[4][4];  // the same for four operands, 16 minterms
};
constexpr operand_minterms make_minterms_kept() {
  operand_minterms s{};
  for (int j = 0; j < b_reaction_program::max_operands; ++j) {
    s.keep[j][0] = ~operand_mask[j];
    s.keep[j][1] = operand_mask[j];
    s.keep[j][2] = all_ones;
    s.keep[j][filler_value] = all_ones;
    if (j < 4)
      for (int v = 0; v < 4; ++v) s.keep_16_minterms[j][v] = static_cast<uint32_t>(s.keep[j][v] & 0xFFFFu);
  }
  return s;
}
constexpr operand_minterms minterms_kept = make_minterms_kept();

// A state value as a slot holds it: 1 and 2 (unknown) as they are, any
// other value reads as 0.
inline uint8_t slot_value(int v) { return static_cast<uint8_t>((v == 1) + ((v == 2) << 1)); }

// The value of a table over the kept minterms: 1 when it has a 1 there and
// no 0, 0 when it has no 1, 2 (unknown) when it has both.
template <class T>
inline unsigned result_value(T table, T kept) {
  const T t = table & kept;
  return static_cast<unsigned>(t != 0) << static_cast<unsigned>(t != kept);
}

}  // namespace reaction_values

inline unsigned b_reaction_program::unary_step::result(const uint8_t* slot) const {
  return (table >> (2u * slot[in])) & 3u;
}

inline unsigned b_reaction_program::binary_step::result(const uint8_t* slot) const {
  return (table >> (2u * (4u * slot[in[0]] + slot[in[1]]))) & 3u;
}

inline unsigned b_reaction_program::narrow_step::result(const uint8_t* slot) const {
  using reaction_values::minterms_kept;
  return reaction_values::result_value(table, minterms_kept.keep_16_minterms[0][slot[in[0]]] &
                                                  minterms_kept.keep_16_minterms[1][slot[in[1]]] &
                                                  minterms_kept.keep_16_minterms[2][slot[in[2]]] &
                                                  minterms_kept.keep_16_minterms[3][slot[in[3]]]);
}

inline unsigned b_reaction_program::wide_step::result(const uint8_t* slot) const {
  uint64_t kept = reaction_values::all_ones;
  for (int i = 0; i < max_operands; ++i) kept &= reaction_values::minterms_kept.keep[i][slot[in[i]]];
  return reaction_values::result_value(table, kept);
}
