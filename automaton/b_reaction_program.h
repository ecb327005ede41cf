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
// Most signals keep their value from one reaction to the next, so a
// program whose every equation is compiled (none left to the manager, no
// variable defined twice) keeps its slots between reactions and evaluates
// only the equations that read a slot whose value changed: the loads are
// compared with the state, and every equation whose result changes marks
// its readers, which all come later in the order. The slots then hold what
// evaluating every equation would give, since each equation's slot is a
// function of its operands' slots alone. Where a good part of the circuit
// moves every reaction, following the changes costs more than walking
// every step in order; such a program walks for a while, then follows the
// changes again once to see whether they became rare. Either way the
// results also stay in an array by variable index, so that the caller's
// next array is written in a few block copies: the equations' values from
// it, every other entry from the current state.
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
  // One reaction from current (v entries, v at least the manager's
  // variables when compiled): next becomes a copy of current in which every
  // equation of the order, evaluated in order, has stored its result at its
  // left member's index. Returns true when some equation that is not a copy
  // slot gave 2.
  bool run(bddpp_manager* m, Bddexpression* const* table, const int* current, long v, int* next);

  std::size_t size() const { return out_.size(); }
  // Equations with up to four operands, five or six, and left to the
  // manager's own evaluation.
  std::size_t narrow_count() const { return out_.size() - specials_.size(); }
  std::size_t wide_count() const { return wide_.size(); }
  std::size_t manager_count() const { return manager_steps_; }
  // Whether reactions evaluate only the equations whose operands changed.
  bool incremental() const { return incremental_; }
  // Equations evaluated by the reactions so far.
  std::size_t evaluations() const { return evaluations_; }
  // Reactions so far, and those among them that followed the changes only.
  std::size_t reactions() const { return reactions_; }
  std::size_t reactions_following_changes() const { return reactions_following_changes_; }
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
  // A run of variable indexes whose next values all come from the
  // equations (values_) or all from the current state.
  struct segment {
    int32_t first;
    int32_t end;
    bool from_equations;
  };
  // Every step in order, the loads read from state, the results stored in
  // next at their variables; returns how many results that fail the
  // reaction are unknown.
  template <bool store_at_once>
  std::size_t run_steps(bddpp_manager* m, Bddexpression* const* table, const int* state, int* next);
  // Builds the incremental reaction's data when every step is compiled.
  void prepare_incremental(long v, const std::vector<char>& copy_slots);
  bool run_changes(const int* current, long v, int* next);
  // next: the results from values_, every other entry from current.
  void copy_out(const int* current, long v, int* next) const;
  // The slot of the compiled step at position j (narrow or wide).
  uint8_t evaluate(std::size_t j) const;
  // Marks the steps that read slot s for evaluation.
  void mark_readers(int32_t s);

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
  // Per position: the index in wide_ of a wide step, -1 for a narrow one.
  std::vector<int32_t> wide_at_;

  // The incremental reaction's data (empty when not incremental).
  bool incremental_ = false;
  bool fresh_ = true;  // no reaction since compiled: every step is evaluated
  // Per slot s, the positions of the steps reading it:
  // readers_[reader_begin_[s] .. reader_begin_[s + 1]).
  std::vector<int32_t> reader_begin_;
  std::vector<int32_t> readers_;
  std::vector<uint64_t> pending_;  // bit j: position j to evaluate
  std::vector<uint8_t> fails_;     // per position: an unknown result fails the reaction
  std::size_t unknown_results_ = 0;  // positions with fails_ set whose slot is unknown
  std::vector<int> values_;          // per variable index: its equation's value
  std::vector<segment> segments_;    // covering 0 .. compiled_variables_
  long compiled_variables_ = 0;
  std::size_t evaluations_ = 0;
  std::size_t reactions_ = 0;
  std::size_t reactions_following_changes_ = 0;
  // A reaction that evaluates more than 1 / busy_share of the equations
  // makes the next ones walk every step; the changes are followed again
  // after full_runs_between_samples of them, to see whether that still pays.
  static constexpr std::size_t busy_share = 5;
  static constexpr unsigned full_runs_between_samples = 15;
  unsigned full_runs_left_ = 0;
  std::size_t manager_steps_ = 0;
  unsigned long serial_ = 0;  // the wood's serial when compiled (0: never)
  std::size_t compilations_ = 0;
};
