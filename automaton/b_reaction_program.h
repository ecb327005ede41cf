// One reaction compiled for speed: the equations of the wood's earliest
// order, each as a truth table over at most six variables, its operands
// resolved to slots of a compact byte array, so that a reaction walks a few
// contiguous arrays. Equations it cannot compile stay with the manager's
// Bdd_eval_for_literal, with its messages. Where every equation is
// compiled, the program keeps its slots between reactions and evaluates
// only what the changes reach; where a good part of it moves, it walks
// every step, in generated machine code where it can (reaction_code.h).
// Results are exactly those of the manager's evaluation (reaction_values.h
// says why).
//
// Compiling: b_reaction_program.cpp; walking every step: reaction_walk.cpp;
// following the changes: reaction_changes.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "automaton/reaction_code.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

class b_reaction_program {
 public:
  static constexpr int max_operands = 6;

  // Compiles the equations of order, the wood's earliest_order() (indexes
  // into its table), m being the wood's manager. may_stay_unknown: per variable
  // index, nonzero for an equation whose unknown result does not fail a
  // reaction.
  void compile(bddpp_manager* m, Bddexpressionwood* wood, const std::vector<long>& order,
               const std::vector<char>& may_stay_unknown);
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

  // The same reaction for a caller that keeps next between reactions and
  // knows what changed in current since the program's last reaction
  // (state_changes: those variable indexes; null when unknown). When it
  // returns with *followed set, only the changes were followed and next is
  // left as it was: the result differs from current at most at
  // changed_results() and at state_changes, and write_results fills next
  // there. Otherwise (state_changes null, every step walked, or too many
  // changes to list) next is written as run() writes it.
  bool run_following(bddpp_manager* m, Bddexpression* const* table, const int* current, long v, int* next,
                     const std::vector<int32_t>* state_changes, bool* followed);
  // The variable indexes whose equation's result changed in the last
  // reaction that followed the changes.
  const std::vector<int32_t>& changed_results() const { return changed_results_; }
  // next[k] for every k of slots: the equation's result, or current[k] for
  // a variable without equation (after run_following returned followed).
  void write_results(const int* current, int* next, const std::vector<int32_t>& slots) const;
  // next: every result (after run_following), every other entry from
  // current (v entries).
  void copy_out(const int* current, long v, int* next) const;
  // Whether variable k has an equation (incremental programs only).
  bool defines(long k) const {
    return k >= 0 && k < compiled_variables_ &&
           ((defined_[static_cast<std::size_t>(k) >> 6] >> (k & 63)) & 1u);
  }

  std::size_t size() const { return out_.size(); }
  // Equations with up to four operands (of them, up to one and exactly
  // two), five or six, and left to the manager's own evaluation.
  std::size_t narrow_count() const { return unary_.size() + binary_.size() + narrow_.size(); }
  std::size_t unary_count() const { return unary_.size(); }
  std::size_t binary_count() const { return binary_.size(); }
  std::size_t wide_count() const { return wide_.size(); }
  std::size_t manager_count() const { return manager_steps_; }
  // Whether the steps were regrouped level by level, and reactions
  // evaluate only the equations whose operands changed.
  bool incremental() const { return incremental_; }
  // Equations evaluated by the reactions so far.
  std::size_t evaluations() const { return evaluations_; }
  // Reactions so far, and those among them that followed the changes only.
  std::size_t reactions() const { return reactions_; }
  std::size_t reactions_following_changes() const { return reactions_following_changes_; }
  // How many times the program was compiled.
  std::size_t compilations() const { return compilations_; }
  // The machine code that walks every step (reaction_code.h), generated the
  // first time the program walks them all; null before, where it is not
  // generated, or on a program that is not incremental.
  const reaction_code* code() const { return code_.get(); }
  // Processor seconds of this thread that the code's generation took.
  double code_generation_seconds() const { return code_generation_seconds_; }
  // How many steps must read an operand before a step may stop watching it
  // (see readers_), for the programs compiled from now on; tests lower it
  // so that small circuits go through the watches.
  static void set_widely_read(int32_t readers);
  static constexpr int32_t default_widely_read = 64;
  // Test only: the watches of the programs compiled from now on leave out
  // one operand that decides the result, to show that the comparisons
  // catch it.
  static void plant_watch_fault(bool on);
  // Test only: whether the state's bytes may be converted with 512-bit
  // vectors where the processor has them (yes by default), so that the
  // narrower loops are tested on such a processor too.
  static void allow_wide_vectors(bool on);

 private:
  // Slots hold a value as the state arrays do (0, 1, 2: unknown); the
  // filler of unused operands holds 3, which no result equals.
  enum class step_kind : uint8_t { unary, binary, narrow, wide, manager };
  // Up to one operand: bits 2v, 2v + 1 of table are the result when the
  // operand's slot is v.
  struct unary_step {
    int32_t in;
    uint32_t table;
    inline unsigned result(const uint8_t* slot) const;
  };
  // Two operands: bits 2r, 2r + 1 of table are the result for
  // r = 4 * (first operand's slot) + (second operand's slot).
  struct binary_step {
    int32_t in[2];
    uint32_t table;
    inline unsigned result(const uint8_t* slot) const;
  };
  // Three or four operands. Unused operands read the filler slot and the
  // table does not depend on them.
  struct narrow_step {
    int32_t in[4];   // slots of the operands
    uint32_t table;  // bit r: the value for operand j at bit j of r (16 bits)
    inline unsigned result(const uint8_t* slot) const;
  };
  // Five or six operands.
  struct wide_step {
    uint64_t table;
    int32_t in[max_operands];
    inline unsigned result(const uint8_t* slot) const;
  };
  // Consecutive positions [first, end) of one kind, whose steps sit at
  // [at, at + end - first) in that kind's array.
  struct step_run {
    int32_t first;
    int32_t end;
    int32_t at;
    step_kind kind;
  };
  // A variable and its slot.
  struct load {
    int32_t var;
    int32_t slot;
  };
  // An equation as compiled, before it gets its position: its table and
  // operands (variable indexes), or the manager's evaluation.
  struct compiled_equation {
    wide_step w;
    unsigned operands;
    bool by_manager;
  };
  // Table and operands (variable indexes) of an equation over at most six
  // variables; false when it must stay with the manager.
  static bool compile_table(bddpp_manager* m, const bdd& f, wide_step& w, unsigned& operands);
  static step_kind kind_of(const compiled_equation& e);
  // The position of each equation of the wood's order: that order itself,
  // or level by level and by kind within a level when regroup.
  static std::vector<int32_t> positions(const std::vector<compiled_equation>& equations,
                                        const std::vector<int32_t>& defined_at, bool regroup);
  void clear();
  // Places the equations at their positions (at_position[p]: the index in
  // the order of the equation at position p), every operand resolved to a
  // slot, and sizes the slots.
  void place_steps(const std::vector<long>& order, const std::vector<compiled_equation>& equations,
                   const std::vector<int32_t>& at_position, const std::vector<int32_t>& defined_at,
                   const std::vector<char>& may_stay_unknown);
  // Appends the step at the next position, its operands being slots.
  void place(const compiled_equation& e, const wide_step& slots_of_operands);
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
  std::size_t run_steps(bddpp_manager* m, Bddexpression* const* table, const int* state, int* next);
  // Builds the incremental reaction's data (every step is compiled).
  void prepare_incremental(long v, const std::vector<char>& may_stay_unknown);
  // Follows the changes from the loads that state_changes names (every
  // load when null or fresh); the results stay in values_.
  bool run_changes(const int* current, const std::vector<int32_t>* state_changes);
  // Adds k to changed_results_, or stops recording when the list grows long.
  void record_change(int32_t k);
  // Walks every step in the machine code, when there is some: next as
  // copy_out would write it, unknown_results_ counted; false without code.
  bool run_code(const int* current, long v, int* next);
  void generate_code();
  // The slots and values_ from the code's bytes, for following the changes
  // after walks in the code.
  void catch_up_with_code();
  // The slot of the compiled step at position j.
  uint8_t evaluate(std::size_t j) const;
  // Calls visit with the slot of every operand of the step at position j.
  template <class Visit>
  void for_operands(std::size_t j, Visit&& visit) const;
  // The slot of operand i of the step at position j.
  int32_t operand_slot(std::size_t j, std::size_t i) const;
  // Marks the steps that watch slot s for evaluation.
  void mark_readers(int32_t s);
  // The operands step j must watch to see its result r change: all of them
  // when r is unknown, otherwise a set whose values alone give r.
  uint8_t watch_mask(std::size_t j, unsigned r) const;
  // Makes step j watch the operands of mask (bit i: operand i) and no other.
  void watch(std::size_t j, uint8_t mask);
  // Every step's watch from the slots as they stand (after walks).
  void rewatch_all();

  // Per position: its kind and its index in that kind's array.
  std::vector<step_kind> kind_;
  std::vector<int32_t> at_;
  std::vector<unary_step> unary_;
  std::vector<binary_step> binary_;
  std::vector<narrow_step> narrow_;
  std::vector<wide_step> wide_;
  std::vector<step_run> runs_;
  std::vector<int32_t> out_;  // per position: the left member's variable index
  // Variables read before their equation (or without one), loaded from the
  // state array at the start of a reaction.
  std::vector<load> loads_;
  // The positions of the equations whose unknown result does not fail a
  // reaction.
  std::vector<int32_t> may_stay_unknown_positions_;
  std::vector<uint8_t> slots_;

  // The incremental reaction's data (empty when not incremental).
  bool incremental_ = false;
  bool fresh_ = true;  // no reaction since compiled: every step is evaluated
  // Per slot s, the steps reading it, as position * 8 + operand, in
  // readers_[reader_begin_[s] .. reader_begin_[s + 1]). A step whose result
  // is known may watch only operands whose values alone give that result:
  // the others cannot change it while those hold, so their changes need
  // not reach it (a write whose enable is off, a multiplexer between equal
  // values). Steps do so for the operands read by at least widely_read_
  // steps (unwatchable_), whose lists begin with the index where their
  // watchers end, the watchers coming first.
  std::vector<int32_t> reader_begin_;
  std::vector<int32_t> readers_;
  // The entries in readers_ of the steps that may unwatch an operand, by
  // blocks of 64 positions: those of the step at position j, in operand
  // order, from the block's base plus max_operands for each step of the
  // block before it that has entries.
  struct entry_block {
    int32_t base = 0;
    uint64_t steps = 0;  // bit k: position 64 * block + k has entries
  };
  std::vector<int32_t> reader_entry_;
  std::vector<entry_block> entry_blocks_;
  std::size_t entry_of(std::size_t j, unsigned i) const {
    const entry_block& b = entry_blocks_[j >> 6];
    uint64_t before = b.steps & ((uint64_t{1} << (j & 63)) - 1);
    // Counted with shifts and masks: the build targets processors without
    // a population count instruction.
    before -= (before >> 1) & 0x5555555555555555ULL;
    before = (before & 0x3333333333333333ULL) + ((before >> 2) & 0x3333333333333333ULL);
    before = (((before + (before >> 4)) & 0x0F0F0F0F0F0F0F0FULL) * 0x0101010101010101ULL) >> 56;
    return static_cast<std::size_t>(b.base) + max_operands * before + i;
  }
  // Entries e and f of readers_ trade places.
  void swap_entries(int32_t e, int32_t f);
  std::vector<uint8_t> watched_;         // per position: bit i, operand i is watched
  std::vector<uint8_t> unwatchable_;     // per position: bit i, operand i may go unwatched
  bool watches_stale_ = false;           // walks changed the slots behind the watches
  bool watch_fault_ = false;             // planted: see plant_watch_fault
  int32_t widely_read_ = 0;              // set_widely_read's value when compiled
  std::vector<uint64_t> pending_;        // bit j: position j to evaluate
  std::vector<uint64_t> pending_words_;  // bit w: pending_[w] may be nonzero
  std::vector<load> loads_by_var_;       // loads_ by increasing variable
  std::vector<uint64_t> defined_;        // bit k: variable k has an equation
  std::vector<int32_t> changed_results_;
  bool record_changes_ = false;
  std::vector<uint8_t> fails_;       // per position: an unknown result fails the reaction
  std::size_t unknown_results_ = 0;  // positions with fails_ set whose slot is unknown
  std::vector<int> values_;          // per variable index: its equation's value
  std::vector<segment> segments_;    // covering 0 .. compiled_variables_
  long compiled_variables_ = 0;
  std::size_t evaluations_ = 0;
  std::size_t reactions_ = 0;
  std::size_t reactions_following_changes_ = 0;
  // A reaction that evaluates more than 1 / busy_share of the equations
  // makes the next ones walk every step; the changes are followed again
  // after full_runs_between_samples_ of them, to see whether that still
  // pays. A following reaction costs a few walks on a busy circuit: each
  // busy sample doubles the wait before the next one, up to the longest.
  static constexpr std::size_t busy_share = 5;
  // Walks in machine code cost less against a sample: they wait longer.
  static constexpr unsigned shortest_wait = 15, longest_wait = 255, longest_wait_with_code = 4095;
  unsigned full_runs_between_samples_ = shortest_wait;
  unsigned full_runs_left_ = 0;
  std::size_t manager_steps_ = 0;
  // The machine code's data: a byte per variable (reaction_code's values),
  // and per variable whether an unknown result fails the reaction.
  std::unique_ptr<reaction_code> code_;
  bool code_tried_ = false;
  bool slots_behind_code_ = false;  // the last walk ran in the code
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> failing_;
  std::vector<segment> load_runs_;     // the loaded variables, consecutive ones together
  std::vector<uint8_t> complemented_;  // per variable: 0xFF where its byte holds its complement
  double code_generation_seconds_ = 0;
  unsigned long serial_ = 0;  // the wood's serial when compiled (0: never)
  std::size_t compilations_ = 0;
};
