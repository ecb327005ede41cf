// One reaction compiled for speed: the equations of the wood's earliest
// order, each as a truth table over the variables it reads, laid out in
// evaluation order (20 bytes for up to four operands) with every operand
// resolved to a slot of a compact byte array, so that a reaction walks one
// contiguous array and reads values that mostly sit in the cache. Slot j
// holds the result of the j-th equation; after them come the variables read
// before (or without) being defined in the reaction, loaded from the
// current state at the start, and last the filler read by unused operands.
// The results go into the caller's state array at their variable indexes:
// as they are computed when some equation is evaluated by the manager (it
// reads that array), all at the end, by increasing index, otherwise.
//
// Three-valued evaluation of a table: every operand restricts the minterms
// to those agreeing with its value (1: bit set, 2: both, any other value:
// bit clear, exactly as the BDD walk reads a literal array); the result is
// 0 when the function is 0 on every remaining minterm, 1 when it is 1 on
// every one, 2 otherwise. On an ordered diagram (no variable twice on a
// path) the manager's Bdd_eval_for_literal decides exactly the same, since
// it returns 0 or 1 precisely when every completion of the free entries
// gives that value.
//
// An equation is compiled only when its definition is such a diagram of
// the wood's manager, with link types 1 or -1, variable indexes in range,
// and at most six variables. Every other equation keeps the manager's
// Bdd_eval_for_literal at run time, on the caller's array, with its
// messages and fatal errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

class b_reaction_program {
 public:
  static constexpr int max_operands = 6;

  // Compiles the equations of order, the wood's earliest_order() (indexes
  // into its table), m being the wood's manager. copy_slots: per variable
  // index, nonzero for an equation whose unknown result does not fail a
  // reaction.
  void compile(bddpp_manager* m, Bddexpressionwood* wood, const std::vector<long>& order,
               const std::vector<char>& copy_slots);
  // Whether the program was compiled from the wood as it is: the program
  // reads the wood's equations and order, both covered by its serial, and
  // nothing of the manager that can change (variable indexes are never
  // reassigned, nodes never change).
  bool matches(const Bddexpressionwood& wood) const { return serial_ == wood.serial(); }
  // Evaluates every equation in order on next, storing each result at its
  // left member's index. Returns true when some equation that is not a copy
  // slot gave 2.
  bool run(bddpp_manager* m, Bddexpression* const* table, int* next);

  std::size_t size() const { return out_.size(); }
  // Equations with up to four operands, five or six, and left to the
  // manager's own evaluation.
  std::size_t narrow_count() const { return out_.size() - specials_.size(); }
  std::size_t wide_count() const { return wide_.size(); }
  std::size_t manager_count() const { return manager_steps_; }
  // How many times the program was compiled.
  std::size_t compilations() const { return compilations_; }

 private:
  // Slots hold a value as two bits: bit 0 "may be 0", bit 1 "may be 1"
  // (1: 0, 2: 1, 3: unknown); 0 is the filler of unused operands.
  // An equation of up to four operands, in evaluation order. Unused
  // operands read the filler slot and the table does not depend on them.
  struct narrow_step {
    int32_t in[4];   // slots of the operands
    uint32_t table;  // bit r: the value for operand j at bit j of r (16 bits)
  };
  // An equation of five or six operands.
  struct wide_step {
    uint64_t table;
    int32_t in[max_operands];
  };
  // A step that is not narrow: its position, and its wide step (or -1 when
  // the manager evaluates it).
  struct special_step {
    int32_t position;
    int32_t wide;
  };
  // A variable and its slot.
  struct load {
    int32_t var;
    int32_t slot;
  };
  // Table and operands (variable indexes) of an equation over at most six
  // variables; false when it must stay with the manager.
  static bool compile_table(bddpp_manager* m, const bdd& f, wide_step& w, unsigned& operands);
  template <bool store_at_once>
  bool run_steps(bddpp_manager* m, Bddexpression* const* table, int* next);

  std::vector<narrow_step> steps_;  // per position (unused for special steps)
  std::vector<special_step> specials_;
  std::vector<wide_step> wide_;
  std::vector<int32_t> out_;  // per position: the left member's variable index
  // Variables read before their equation (or without one), loaded from the
  // state array at the start of a reaction.
  std::vector<load> loads_;
  // Each result's variable and slot, by increasing variable index: those
  // whose unknown value fails the reaction, and the copy slots.
  std::vector<load> stores_;
  std::vector<load> copy_stores_;
  std::vector<uint8_t> slots_;
  std::size_t manager_steps_ = 0;
  unsigned long serial_ = 0;  // the wood's serial when compiled (0: never)
  std::size_t compilations_ = 0;
};
