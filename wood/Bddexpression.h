// The equation network of one circuit. A Bddexpression defines one BDD
// variable (its left member) by a BDD over other variables; the wood holds at
// most one equation per variable index, the reverse dependencies (which
// equations read each variable) and the dates that give the evaluation order
// and reveal combinational loops.
//
// Ownership: equations are created with new by their creator and, once
// learnt, belong to the wood, which releases them when it is destroyed
// (the simulator never destroys it). A replaced equation stays allocated
// until the wood goes. The manager is not owned by the wood.
//
// A circuit has about as many equations as gates, so each is kept small:
// its name views the manager's name of its left member's variable when the
// two agree (as for every equation the reader builds), else a copy that
// the wood keeps packed with the others (text_arena.h); and the equation
// objects come from one pool of their exact size.
#pragma once

#include <cstddef>
#include <list>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bdd/bddpp.h"
#include "util/text_arena.h"
#include "wood/index_set.h"

class Bddexpressionwood;

class Bddexpression {
 public:
  Bddexpressionwood* wood;
  std::string_view name;            // the left member's signal name, as the reader wrote it
  bdd left_member;                  // the BDD of a single variable
  int abstract_flag;                // 0 for every equation built here
  std::string_view exp_definition;  // empty for every equation built here
  bdd definition;
  long weight;
  index_set dependances;  // indices of the variables definition reads
  long early_date;
  int usertype;  // 1 for next-state and output equations (set by the automaton)

  // A new equation, learnt into wood at once. Pass 0 for both dates: the
  // dates are computed by Bddexpressionwood::compute_dates.
  Bddexpression(const std::string& name, Bddexpressionwood* wood, bdd left_member, bdd definition,
                long early_date, long late_date);

  // Brings the wood's tables up to the manager, then computes dependances.
  void build_normal_dependances();
  // Recomputes dependances from definition (unless abstract).
  void internal_build_dependances();
  int setUserType(int usertype);

  // Equations are allocated from a pool of their exact size (see above).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

 private:
  bool owned_ = false;  // already in a wood's list of equations to release
  friend class Bddexpressionwood;
};

class Bddexpressionwood {
 public:
  bddpp_manager* manager;     // not owned
  index_set exp_ids;          // indices that have an equation
  long nb_bdd_vars;           // manager variables covered by the tables
  long arrays_length;         // capacity of the three tables: a power of two
  Bddexpression** exp_table;  // per variable index: its equation or null
  index_set* users;           // per variable index: equations that read it
  long* late_date;            // per variable index
  long nb_level;              // 0 until dated; then above every date

  explicit Bddexpressionwood(bddpp_manager* manager);
  ~Bddexpressionwood();
  Bddexpressionwood(const Bddexpressionwood&) = delete;
  Bddexpressionwood& operator=(const Bddexpressionwood&) = delete;

  // The manager's variable of that name (created when new), tables updated.
  bdd New_var_last(const std::string& name);
  // The same with the manager's New_var_last_borrowed: name's bytes must
  // outlive the manager.
  bdd New_var_last_borrowed(std::string_view name);
  // Grows the tables to the manager's current variables.
  void update_bdd_vars();
  // Gives the tables, at once, the capacity update_bdd_vars would reach for
  // `count` variables, so that creating them one by one moves nothing; the
  // variables covered (nb_bdd_vars) do not change.
  void reserve_bdd_vars(long count);
  // Enters e at its left member's index, replacing any equation there.
  void learn_expression(Bddexpression* e);

  Bddexpression* exp_by_index(long i);
  Bddexpression* exp_by_bdd(bdd b);
  // The n-th equation in index order, from 0; null (with a message) past the end.
  Bddexpression* exp(int n);
  int exp_number() const;
  long Nb_bdd_vars() const;
  Bddexpression** Exp_table();

  // --- Dates, loop detection and ordering ---
  // Dates every equation once (only while nb_level is 0); returns nb_level.
  long compute_dates();
  // The date propagations, run on an explicit stack (no deep recursion).
  void early_propagation(long index, long date);
  void late_propagation(long index, long date);
  // Variable indices involved in loops, increasing; empty without a loop.
  std::list<long> loop_detection();
  // Of the variables loop_detection gives, those that lie on a cycle of the
  // dependencies among them (not those that only read one): a strongly
  // connected component of more than one variable, or one that reads itself.
  std::vector<long> on_cycles(const std::list<long>& loop);
  // Every equation index by increasing early date, ties by index.
  std::list<long> earliest_sort() const;
  // Every equation index by decreasing late date, ties by index.
  std::list<long> latest_sort() const;

  // compute_dates by the propagations alone, with or without loops (the
  // reference the faster acyclic dating must agree with).
  long compute_dates_by_propagation();
  // Sets every equation's early date, and the late date at its left
  // member's index, back to 0 before a new dating (nb_level is kept).
  void reset_dates();
  // The earliest order, kept between calls until serial() changes.
  const std::vector<long>& earliest_order();

  // --- Change signal ---
  // A number that changes whenever an equation is learnt or a date or
  // nb_level is written through this class: what is built from the
  // equations and their order (the earliest order, a compiled reaction)
  // stays valid while it is unchanged. Numbers are never reused, by this
  // wood or any other. Whoever writes a date field directly calls
  // mark_changed() afterwards.
  unsigned long serial() const { return serial_; }
  void mark_changed();

  // --- Reports (written exactly as the loop report shows them) ---
  void stat(std::ostream& out) const;
  void stat_early_dep(std::ostream& out, long index);
  void internal_stat_early_dep(std::ostream& out, long index, int depth, std::list<long>* visited);

 private:
  void allocate_tables(long length);
  static void release_tables(Bddexpression** table, index_set* user_sets, long* dates, long made);
  void grow_tables(long length);
  bool dates_all_zero() const;
  bool date_acyclic();
  void raise_level(long date) {
    if (date + 1 > nb_level) nb_level = date + 1;
  }

  unsigned long serial_;            // see serial()
  unsigned long order_serial_ = 0;  // serial the cached order was built at (0: none)
  std::vector<long> order_cache_;
  unsigned long ids_serial_ = 0;  // serial the cached exp_ids vector was built at
  std::vector<long> ids_cache_;
  // The bytes of an equation's name: the manager's, when its left member's
  // variable has that name, else a copy kept in names_.
  std::string_view kept_name(std::string_view name, const bdd& left_member);
  std::vector<Bddexpression*> owned_;  // every equation ever learnt
  text_arena names_;                   // the names no variable has
  friend class Bddexpression;
};

// One equation on one line, without line end.
std::ostream& operator<<(std::ostream& out, const Bddexpression& e);
// The statistics report followed by the listing of every variable.
std::ostream& operator<<(std::ostream& out, const Bddexpressionwood& w);
// An index set as {1,2,3}; the empty set as {}.
std::ostream& operator<<(std::ostream& out, const std::set<long>& s);
std::ostream& operator<<(std::ostream& out, const index_set& s);

// Whether x is an element of the list. Part of the wood's named helpers;
// nothing in the programs calls it.
template <class T>
bool item_in(const std::list<T>& l, const T& x) {
  for (const T& y : l)
    if (y == x) return true;
  return false;
}
