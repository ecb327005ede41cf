// Equations and the wood: tables by variable index, learning, look-ups.
#include "wood/Bddexpression.h"

#include <atomic>
#include <iostream>
#include <new>
#include <utility>

#include "util/fatal.h"
#include "util/fixed_size_pool.h"

namespace {
// Doubling stops once the capacity passes this; a larger need ends the program instead.
constexpr long max_capacity_before_doubling = 536870911L;  // 2^29 - 1

// The serial numbers of every wood, drawn from one counter: a program
// compiled for one wood can never match another that happens to sit at the
// same address. 0 is never drawn.
unsigned long next_serial() {
  static std::atomic<unsigned long> last{0};
  // The +1 makes the first serial 1, keeping 0 free to mean that no cache was built; relaxed order
  // is enough because only uniqueness matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

// ---------------------------------------------------------------- Bddexpression

Bddexpression::Bddexpression(const std::string& name_, Bddexpressionwood* wood_, bdd left_member_,
                             bdd definition_, long early_date_, long late_date_)
    : wood(wood_),
      name(wood_->kept_name(name_, left_member_)),
      left_member(left_member_),
      abstract_flag(0),
      definition(definition_),
      weight(1),
      early_date(early_date_),
      usertype(0) {
  // Dependencies must exist before learning, because learn_expression enters this equation in
  // users[] of each variable it reads.
  build_normal_dependances();
  wood->learn_expression(this);
  // The late date is kept per variable index in the wood, not in the equation; an empty or
  // out-of-range left member drops it.
  if (left_member.manager != nullptr && left_member.node != nullptr) {
    const long i = wood->manager->Bdd_if_index(left_member);
    if (i >= 0 && i < wood->nb_bdd_vars) {
      wood->late_date[i] = late_date_;
      wood->mark_changed();
    }
  }
}

void Bddexpression::build_normal_dependances() {
  // The tables must cover every variable the definition may name before dependances index into
  // them.
  wood->update_bdd_vars();
  internal_build_dependances();
}

void Bddexpression::internal_build_dependances() {
  if (abstract_flag == 0) dependances = index_set::from_ordered(wood->manager->Indexes_depend_on(definition));
}

namespace {
// The sanitizers watch each equation as an allocation of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
static_assert(sizeof(void*) != 8 || sizeof(Bddexpression) == 136, "an equation's size is counted per gate");
using equation_pool = fixed_size_pool<sizeof(Bddexpression), alignof(Bddexpression)>;
// Never destroyed: equations may outlive every static object.
equation_pool& the_equation_pool() {
  static equation_pool* pool = new equation_pool();
  return *pool;
}
}  // namespace

void* Bddexpression::operator new(std::size_t size) {
  // Only requests of exactly the equation's size use the pool; any other size goes to the global
  // operator new.
  if (!pooled || size != sizeof(Bddexpression)) return ::operator new(size);
  return the_equation_pool().allocate();
}

void Bddexpression::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  // The sized delete repeats operator new's test, so each block returns to the source it came
  // from.
  if (!pooled || size != sizeof(Bddexpression))
    ::operator delete(p);
  else
    the_equation_pool().release(p);
}

int Bddexpression::setUserType(int type) {
  usertype = type;
  return usertype;
}

// ------------------------------------------------------------ Bddexpressionwood

Bddexpressionwood::Bddexpressionwood(bddpp_manager* manager_)
    : manager(manager_),
      nb_bdd_vars(manager_->variables_number),
      arrays_length(1),
      exp_table(nullptr),
      users(nullptr),
      late_date(nullptr),
      nb_level(0),
      serial_(next_serial()) {
  // Capacity starts at 1 and doubles until it covers the variables: 5 variables give 1, 2, 4, then
  // 8.
  while (arrays_length < nb_bdd_vars) {
    arrays_length *= 2;
    if (arrays_length > max_capacity_before_doubling && arrays_length < nb_bdd_vars) {
      std::cerr << "in Bddexpression: Nb bdd vars reached!" << std::endl;
      std::cerr << "program aborted ..." << std::endl;
      fatal_exit(1);
    }
  }
  allocate_tables(arrays_length);
}

Bddexpressionwood::~Bddexpressionwood() {
  // owned_ lists each learnt equation once, replaced ones included, so each is deleted exactly
  // once.
  for (Bddexpression* e : owned_) delete e;
  release_tables(exp_table, users, late_date, nb_bdd_vars);
}

// The tables' entries are made only up to nb_bdd_vars, as the variables
// come: the capacity beyond them is allocated but not touched.
void Bddexpressionwood::allocate_tables(long length) {
  const auto n = static_cast<std::size_t>(length);
  exp_table = new Bddexpression*[n];
  // users is raw storage: index_set objects are placement-constructed one entry at a time, so
  // slots past nb_bdd_vars hold no object.
  users = static_cast<index_set*>(::operator new[](n * sizeof(index_set)));
  late_date = new long[n];
  for (long i = 0; i < nb_bdd_vars; ++i) {
    exp_table[i] = nullptr;
    new (&users[i]) index_set();
    late_date[i] = 0;
  }
}

void Bddexpressionwood::release_tables(Bddexpression** table, index_set* user_sets, long* dates, long made) {
  delete[] table;
  if (user_sets != nullptr) {
    // made must be the number of constructed sets, because destructors run only on those.
    for (long i = 0; i < made; ++i) user_sets[i].~index_set();
    ::operator delete[](user_sets);
  }
  delete[] dates;
}

bdd Bddexpressionwood::New_var_last(const std::string& var_name) {
  // The manager may have gained a variable, so the tables follow at once.
  bdd v = manager->New_var_last(var_name);
  update_bdd_vars();
  return v;
}

bdd Bddexpressionwood::New_var_last_borrowed(std::string_view var_name) {
  bdd v = manager->New_var_last_borrowed(var_name);
  update_bdd_vars();
  return v;
}

std::string_view Bddexpressionwood::kept_name(std::string_view name, const bdd& left_member) {
  // The manager's bytes are reused only when the left member belongs to this wood's manager and
  // its variable has exactly this name; otherwise the arena copy lives as long as the wood.
  if (left_member.manager == manager && left_member.node != nullptr) {
    const long id = left_member.node->var_id;
    if (id >= 0 && id < manager->variables_number) {
      const std::string_view own = manager->var_names[static_cast<std::size_t>(id)];
      if (own == name) return own;
    }
  }
  return names_.keep(name);
}

void Bddexpressionwood::update_bdd_vars() {
  const long v = manager->variables_number;
  if (v <= nb_bdd_vars) return;
  // For example, capacity 8 and 9 variables give a new length of 16.
  if (v > arrays_length) {
    long length = arrays_length;
    while (v > length) {
      if (length > max_capacity_before_doubling) {
        std::cerr << "in Bddexpressionwood: Nb bdd vars reached!" << std::endl;
        std::cerr << "program aborted ..." << std::endl;
        fatal_exit(1);
      }
      length *= 2;
    }
    grow_tables(length);
  }
  for (long i = nb_bdd_vars; i < v; ++i) {
    exp_table[i] = nullptr;
    new (&users[i]) index_set();
    late_date[i] = 0;
  }
  nb_bdd_vars = v;  // the new entries hold no equation: the serial stays
}

void Bddexpressionwood::reserve_bdd_vars(long count) {
  long length = arrays_length;
  while (count > length && length <= max_capacity_before_doubling) length *= 2;
  if (length > arrays_length) grow_tables(length);
}

// New tables of that capacity holding the entries of the old ones; the
// equations recompute their dependencies, as after any growth.
void Bddexpressionwood::grow_tables(long length) {
  Bddexpression** old_table = exp_table;
  index_set* old_users = users;
  long* old_late = late_date;
  const long made = nb_bdd_vars;
  nb_bdd_vars = 0;  // the new tables' entries are all moved in below
  allocate_tables(length);
  // Entries from made up to the new capacity stay unconstructed until update_bdd_vars reaches
  // them.
  nb_bdd_vars = made;
  arrays_length = length;
  for (long i = 0; i < made; ++i) {
    exp_table[i] = old_table[i];
    // Each set is moved into the new raw storage, and release_tables then destroys the emptied old
    // sets.
    new (&users[i]) index_set(std::move(old_users[i]));
    late_date[i] = old_late[i];
  }
  release_tables(old_table, old_users, old_late, made);
  for (long i = 0; i < nb_bdd_vars; ++i)
    if (exp_table[i] != nullptr) exp_table[i]->internal_build_dependances();
}

void Bddexpressionwood::learn_expression(Bddexpression* e) {
  if (e == nullptr) {
    std::cerr << "INTERNAL ERROR in Bddexpressionwood::learn_expression():" << std::endl;
    std::cerr << "no expression !!!" << std::endl << std::endl;
    return;
  }
  bddpp_manager* m = e->wood->manager;
  // The index is taken from the equation's own wood's manager.
  const long i = m->Bdd_if_index(e->left_member);
  if (i < 0 || i >= m->variables_number) {
    std::cerr << "INTERNAL ERROR in Bddexpressionwood::learn_expression():" << std::endl;
    std::cerr << (i < 0 ? "no left member in expression" : "bdd variable doesn't exist in Bdd manager")
              << std::endl
              << std::endl;
    return;
  }
  // A left member created after the last update makes the tables grow before they are indexed.
  if (i >= nb_bdd_vars) update_bdd_vars();
  // Learning the same equation again changes nothing, not even the serial.
  if (exp_table[i] == e) return;
  Bddexpression* old = exp_table[i];
  if (old != nullptr) {
    // The replaced equation's reverse dependencies are withdrawn, and it stays allocated in
    // owned_; indices at or beyond nb_bdd_vars have no users entry and are skipped.
    for (long d : old->dependances)
      if (d < nb_bdd_vars) users[d].erase(i);
  } else {
    // Only the first equation at an index adds it, so exp_number counts indices, not equations
    // learnt.
    exp_ids.insert(i);
  }
  exp_table[i] = e;
  for (long d : e->dependances)
    if (d < nb_bdd_vars) users[d].insert(i);
  if (e->early_date > nb_level) nb_level = e->early_date;
  if (late_date[i] > nb_level) nb_level = late_date[i];
  // The flag keeps an equation that is learnt again after being replaced from entering owned_
  // twice, which would delete it twice.
  if (!e->owned_) {
    e->owned_ = true;
    owned_.push_back(e);
  }
  mark_changed();
}

Bddexpression* Bddexpressionwood::exp_by_index(long i) {
  if (i >= 0 && i < nb_bdd_vars) return exp_table[i];
  std::cerr << "ERROR in Bddexpressionwood::exp_by_index : id `" << i << "' not found!" << std::endl;
  return nullptr;
}

Bddexpression* Bddexpressionwood::exp_by_bdd(bdd b) {
  const long i = manager->Index_var_by_bdd(b);
  if (i >= 0 && i < nb_bdd_vars) return exp_table[i];
  std::cerr << "ERROR in Bddexpressionwood::exp_by_bdd : bdd not found!" << std::endl;
  return nullptr;
}

Bddexpression* Bddexpressionwood::exp(int n) {
  if (n >= 0 && n < exp_number()) {
    // The sorted copy of exp_ids is rebuilt only when the serial has moved, which every learn
    // ensures; with exp_ids {3,7,9}, exp(1) gives exp_table[7].
    if (ids_serial_ != serial_) {
      ids_cache_.assign(exp_ids.begin(), exp_ids.end());
      ids_serial_ = serial_;
    }
    return exp_table[ids_cache_[static_cast<std::size_t>(n)]];
  }
  std::cerr << "ERROR in Bddexpressionwood::exp(): " << n << " bad number ..." << std::endl;
  std::cerr << "possible: " << exp_ids << std::endl;
  return nullptr;
}

// A fresh serial from the shared counter never equals one issued to any wood before, so stale
// caches and compiled programs are always detected.
void Bddexpressionwood::mark_changed() { serial_ = next_serial(); }

int Bddexpressionwood::exp_number() const { return static_cast<int>(exp_ids.size()); }

long Bddexpressionwood::Nb_bdd_vars() const { return nb_bdd_vars; }

Bddexpression** Bddexpressionwood::Exp_table() { return exp_table; }
