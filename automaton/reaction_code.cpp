// The reaction's machine code: sums of prime implicants on bytes.
#include "automaton/reaction_code.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#if defined(__x86_64__)
#include <xbyak/xbyak.h>
#define QUILLET_MACHINE_CODE 1
#endif

namespace {

int enabled_override = -1;  // -1: the environment decides
reaction_code::fault fault_planted = reaction_code::fault::none;
unsigned ingredients_left_out = 0;

// The ingredients left out by leave_out and by the environment.
unsigned left_out() {
  unsigned out = ingredients_left_out;
  const char* names = std::getenv("QUILLET_CODE_WITHOUT");
  if (names == nullptr) return out;
  const std::string list = std::string(",") + names + ",";
  if (list.find(",polarities,") != std::string::npos) out |= reaction_code::polarities;
  if (list.find(",copies,") != std::string::npos) out |= reaction_code::folded_copies;
  if (list.find(",order,") != std::string::npos) out |= reaction_code::depth_first_order;
  if (list.find(",base,") != std::string::npos) out |= reaction_code::sliding_base;
  return out;
}

constexpr uint64_t all_ones = ~uint64_t{0};
// Bit r set where bit j of r is set: the minterms with operand j at 1.
constexpr uint64_t operand_mask[reaction_code::max_operands] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                                                0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                                                0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// complements[b]: the complement of the byte b (NOT, then the nibbles
// swapped), read by the code's xlatb.
constexpr std::array<uint8_t, 256> complements = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(~((b << 4) | (b >> 4)));
  return table;
}();

// A product of literals: operand j appears when bit j of care is set,
// positive when bit j of positive is set too.
struct cube {
  uint8_t care;
  uint8_t positive;
};

// How one function is emitted: the OR of cubes, complemented at the end
// when negated; or a table call when that would be long.
struct form {
  std::vector<cube> cubes;
  bool negated = false;
  bool by_table = false;
  uint8_t complemented_operands = 0;  // operands read as their complement
  unsigned bytes = 0;                 // of machine code, about
};

uint64_t minterms(cube c) {
  uint64_t m = all_ones;
  for (int j = 0; j < reaction_code::max_operands; ++j)
    if ((c.care >> j) & 1u) m &= ((c.positive >> j) & 1u) ? operand_mask[j] : ~operand_mask[j];
  return m;
}

// Every prime implicant of f (a table over six operands).
std::vector<cube> primes(uint64_t f) {
  std::vector<cube> result;
  if (f == 0) return result;
  // The operands f depends on: only they appear in its primes.
  unsigned depends = 0;
  for (int j = 0; j < reaction_code::max_operands; ++j) {
    const unsigned shift = 1u << j;
    if (((f >> shift) ^ f) & ~operand_mask[j]) depends |= 1u << j;
  }
  // Every cube over those operands: care ⊆ depends, positive ⊆ care.
  for (unsigned care = depends;; care = (care - 1) & depends) {
    for (unsigned pos = care;; pos = (pos - 1) & care) {
      const cube c{static_cast<uint8_t>(care), static_cast<uint8_t>(pos)};
      if ((minterms(c) & ~f) == 0) {
        bool prime = true;
        for (int j = 0; j < reaction_code::max_operands && prime; ++j) {
          if (!((care >> j) & 1u)) continue;
          const cube wider{static_cast<uint8_t>(care & ~(1u << j)), static_cast<uint8_t>(pos & ~(1u << j))};
          prime = (minterms(wider) & ~f) != 0;
        }
        if (prime) result.push_back(c);
      }
      if (pos == 0) break;
    }
    if (care == 0) break;
  }
  return result;
}

// Operations of a sum: one per literal, three to complement an operand,
// two to complement the result.
unsigned cost(const std::vector<cube>& cubes, bool negated, uint8_t& complemented) {
  unsigned ops = negated ? 2 : 0;
  complemented = 0;
  for (const cube& c : cubes) {
    ops += static_cast<unsigned>(__builtin_popcount(c.care));
    complemented |= static_cast<uint8_t>(c.care & ~c.positive);
  }
  return ops + 3 * static_cast<unsigned>(__builtin_popcount(complemented));
}

// Straight-line code runs once per reaction, fetched anew each time: code
// that no longer fits the second-level cache streams from further away and
// runs slower than the interpreter's walk of compact steps (about 250 KB of
// code for 19,000 equations ran no faster, 1.5 MB for 62,000 three times
// slower). No code is generated beyond this size.
constexpr std::size_t largest_code = 512 * 1024;

// Sums longer than this call the table evaluation.
constexpr unsigned longest_sum = 40;

form make_form(uint64_t table) {
  form f;
  std::vector<cube> on = primes(table), off = primes(~table);
  uint8_t on_complemented = 0, off_complemented = 0;
  const unsigned on_cost = cost(on, false, on_complemented);
  const unsigned off_cost = cost(off, true, off_complemented);
  if (std::min(on_cost, off_cost) > longest_sum) {
    f.by_table = true;
  } else if (on_cost <= off_cost) {
    f.cubes = std::move(on);
    f.complemented_operands = on_complemented;
  } else {
    f.cubes = std::move(off);
    f.negated = true;
    f.complemented_operands = off_complemented;
  }
  // Seven bytes a memory operand, ten to complement one, three to join
  // two cubes, one to complement the result; a table call takes 30.
  unsigned literals = 0;
  for (const cube& c : f.cubes) literals += static_cast<unsigned>(__builtin_popcount(c.care));
  f.bytes = f.by_table
                ? 30
                : 7 * literals + 10 * static_cast<unsigned>(__builtin_popcount(f.complemented_operands)) +
                      3 * static_cast<unsigned>(f.cubes.size()) + (f.negated ? 1 : 0);
  return f;
}

// The table of e on the bytes as stored: operand j swapped where its byte
// holds its complement, the result complemented where it is stored so;
// toggled (a byte, or -1) counted as if its polarity were the other.
uint64_t stored_table(const reaction_code::equation& e, const std::vector<uint8_t>& flipped,
                      int32_t toggled) {
  uint64_t t = e.table;
  for (int j = 0; j < reaction_code::max_operands; ++j) {
    const int32_t in = e.in[j];
    if (in < 0 || static_cast<std::size_t>(in) >= flipped.size()) continue;
    if ((flipped[static_cast<std::size_t>(in)] != 0) != (in == toggled)) {
      const unsigned shift = 1u << j;
      t = ((t & operand_mask[j]) >> shift) | ((t & ~operand_mask[j]) << shift);
    }
  }
  if ((flipped[static_cast<std::size_t>(e.out)] != 0) != (e.out == toggled)) t = ~t;
  return t;
}

// Which bytes hold their complement (flipped, all 0 on entry): a pass
// that flips a byte where the code of its equation, of its
// readers and of its copies gets shorter, by the estimate of their forms.
template <class Copies, class FormFor>
void choose_polarities(const std::vector<reaction_code::equation>& equations, const Copies& copies,
                       std::vector<uint8_t>& flipped, FormFor&& form_for) {
  const std::size_t n = flipped.size();
  std::vector<uint8_t> defined(n, 0);
  for (const reaction_code::equation& e : equations) defined[static_cast<std::size_t>(e.out)] = 1;
  // The readers of each byte: reader[begin[b] .. begin[b + 1]), each once.
  std::vector<int32_t> begin(n + 1, 0), reader;
  auto each_operand = [&](const reaction_code::equation& e, auto&& visit) {
    for (int j = 0; j < reaction_code::max_operands; ++j) {
      const int32_t in = e.in[j];
      if (in < 0 || static_cast<std::size_t>(in) >= n || defined[static_cast<std::size_t>(in)] == 0) continue;
      bool seen = false;
      for (int k = 0; k < j; ++k) seen = seen || e.in[k] == in;
      if (!seen) visit(static_cast<std::size_t>(in));
    }
  };
  for (const reaction_code::equation& e : equations)
    each_operand(e, [&](std::size_t in) { ++begin[in + 1]; });
  for (std::size_t b = 0; b < n; ++b) begin[b + 1] += begin[b];
  reader.resize(static_cast<std::size_t>(begin[n]));
  std::vector<int32_t> placed(begin.begin(), begin.end() - 1);
  for (std::size_t i = 0; i < equations.size(); ++i)
    each_operand(equations[i], [&](std::size_t in) {
      reader[static_cast<std::size_t>(placed[in]++)] = static_cast<int32_t>(i);
    });
  // Copies stored as the byte is and complemented, per byte.
  std::vector<uint32_t> as_is(n, 0), complemented(n, 0);
  for (const auto& c : copies)
    if (static_cast<std::size_t>(c.from) < n)
      ++(c.negated ? complemented : as_is)[static_cast<std::size_t>(c.from)];
  constexpr unsigned complement_bytes = 2;
  // The sizes of the forms met last, in front of form_for.
  struct known_size {
    uint64_t table;
    unsigned bytes;
    bool set;
  };
  std::vector<known_size> known(4096, known_size{0, 0, false});
  auto cost = [&](std::size_t i, int32_t toggled) {
    const uint64_t t = stored_table(equations[i], flipped, toggled);
    known_size& k = known[(t * 0x9E3779B97F4A7C15ULL) >> 52];
    if (!k.set || k.table != t) k = {t, form_for(t).bytes, true};
    return static_cast<long>(k.bytes);
  };
  // The size of each equation with the polarities as they are.
  std::vector<long> size(equations.size());
  for (std::size_t i = 0; i < equations.size(); ++i) size[i] = cost(i, -1);
  std::vector<long> toggled_size;
  // One pass, readers before the equations they read: a second one gains
  // little and costs as much.
  for (std::size_t i = equations.size(); i-- > 0;) {
    const int32_t v = equations[i].out;
    const auto b = static_cast<std::size_t>(v);
    toggled_size.clear();
    toggled_size.push_back(cost(i, v));
    long now = size[i], then = toggled_size.back();
    for (int32_t r = begin[b]; r != begin[b + 1]; ++r) {
      const auto j = static_cast<std::size_t>(reader[static_cast<std::size_t>(r)]);
      toggled_size.push_back(cost(j, v));
      now += size[j];
      then += toggled_size.back();
    }
    const bool f = flipped[b] != 0;
    now += ((f ? as_is[b] : complemented[b]) != 0) ? complement_bytes : 0;
    then += ((f ? complemented[b] : as_is[b]) != 0) ? complement_bytes : 0;
    if (then >= now) continue;
    flipped[b] = f ? 0 : reaction_code::one;
    size[i] = toggled_size[0];
    for (int32_t r = begin[b]; r != begin[b + 1]; ++r)
      size[static_cast<std::size_t>(reader[static_cast<std::size_t>(r)])] =
          toggled_size[static_cast<std::size_t>(r - begin[b]) + 1];
  }
}

// The equations in an order where each one follows the equations of its
// operands as closely as it can (depth first, operands before readers,
// the last readers first), so that an operand is often the result just
// computed, still in a register.
std::vector<reaction_code::equation> depth_first(std::vector<reaction_code::equation> equations,
                                                 std::size_t bytes) {
  std::vector<int32_t> defined_by(bytes, -1);
  for (std::size_t i = 0; i < equations.size(); ++i)
    defined_by[static_cast<std::size_t>(equations[i].out)] = static_cast<int32_t>(i);
  std::vector<uint8_t> placed(equations.size(), 0);
  std::vector<reaction_code::equation> order;
  order.reserve(equations.size());
  std::vector<std::pair<int32_t, int>> stack;  // equation, next operand
  for (std::size_t root = equations.size(); root-- > 0;) {
    if (placed[root] != 0) continue;
    placed[root] = 1;
    stack.push_back({static_cast<int32_t>(root), 0});
    while (!stack.empty()) {
      auto& [i, j] = stack.back();
      const reaction_code::equation& e = equations[static_cast<std::size_t>(i)];
      if (j < reaction_code::max_operands) {
        const int32_t in = e.in[j++];
        if (in < 0 || static_cast<std::size_t>(in) >= bytes) continue;
        const int32_t d = defined_by[static_cast<std::size_t>(in)];
        if (d >= 0 && placed[static_cast<std::size_t>(d)] == 0) {
          placed[static_cast<std::size_t>(d)] = 1;
          stack.push_back({d, 0});
        }
        continue;
      }
      order.push_back(e);
      stack.pop_back();
    }
  }
  return order;
}

}  // namespace

// The value of a table equation on bytes: the minterms kept by each
// operand, then 1, 0 or unknown as the table is 1, 0 or both on them.
uint8_t reaction_code::table_value(const uint8_t* bytes, const table_equation* e) {
  uint64_t kept = all_ones;
  for (int j = 0; j < max_operands; ++j) {
    if (e->in[j] < 0) continue;
    const uint8_t b = bytes[e->in[j]];
    if (b == one) kept &= operand_mask[j];
    if (b == zero) kept &= ~operand_mask[j];
  }
  const uint64_t t = e->table & kept;
  return t == 0 ? zero : (t == kept ? one : unknown);
}

bool reaction_code::enabled() {
#if defined(QUILLET_MACHINE_CODE)
  if (enabled_override >= 0) return enabled_override != 0;
  const char* off = std::getenv("QUILLET_NO_MACHINE_CODE");
  return off == nullptr || off[0] == '\0' || (off[0] == '0' && off[1] == '\0');
#else
  return false;
#endif
}

void reaction_code::set_enabled(bool on) { enabled_override = on ? 1 : 0; }

void reaction_code::plant_fault(fault f) { fault_planted = f; }

void reaction_code::leave_out(unsigned ingredients) { ingredients_left_out = ingredients; }

#if defined(QUILLET_MACHINE_CODE)

class reaction_code::generator : public Xbyak::CodeGenerator {
 public:
  // Room grows as needed; the memory stays writable, not executable, until
  // finish().
  explicit generator(std::size_t room) : Xbyak::CodeGenerator(room, Xbyak::AutoGrow) {}

  // Where the base slides: before an equation whose result is not near
  // it, to where the bytes of the next equations lie near its new place,
  // placed below it (results mostly go up). A byte near it saves three
  // bytes of code; the slide costs four, or seven to go further than a
  // byte's displacement.
  class slide_plan {
   public:
    slide_plan() = default;
    slide_plan(const std::vector<equation>& equations, const std::vector<copy>& copies,
               std::size_t bytes_count);
    // The base for equation i, which stores at out, the base being at base.
    int32_t place_for(std::size_t i, int32_t out, int32_t base) const;

   private:
    // How many equations ahead a slide looks, and how far above the next
    // result it goes (never below lowest_base).
    static constexpr std::size_t lookahead = 8;
    static constexpr int32_t lead = 100, lowest_base = 129;
    // The bytes each equation reads and writes (its copies' included):
    // touched_[touched_at_[i] .. touched_at_[i + 1]).
    std::vector<int32_t> touched_, touched_at_{0};
  };

  static std::vector<equation> fold_copies(const std::vector<equation>& given, std::vector<copy>& copies,
                                           std::vector<int32_t>& source);
  // Makes code.code_ and its entry.
  static bool emit(reaction_code& code, const std::vector<equation>& equations,
                   const std::vector<const form*>& form_of, std::size_t code_bytes, std::size_t bytes_count,
                   bool slides);

  // The code of a form with holes for the displacements: at each offset,
  // operand which's (max_operands: the result's), one byte from the
  // sliding base when near, four from the start otherwise.
  struct hole {
    uint32_t offset;
    int which;
    bool near;
  };
  struct pattern {
    std::vector<uint8_t> bytes;
    std::vector<hole> holes;
  };
  // A displacement no byte index reaches, written as 32 bits.
  static constexpr int32_t mark = 0x5A5A5A40;

  // rdi holds the start of the bytes, rbp a base that slides along them
  // (base_ bytes further), so that a byte near the base takes a one-byte
  // displacement rather than four; rbx holds the table of complements, so
  // that xlatb complements al in one byte of code. The three pushes align
  // the stack for the table calls.
  void prologue() {
    push(rbp);
    push(rbx);
    push(r12);
    mov(rbp, rdi);
    mov(rbx, reinterpret_cast<uint64_t>(complements.data()));
  }
  void finish() {
    pop(r12);
    pop(rbx);
    pop(rbp);
    ret();
    ready(PROTECT_RE);
  }

  bool near(int32_t b) const { return b - base_ >= -128 && b - base_ <= 127; }
  // The byte at b.
  Xbyak::Address place(int32_t b) { return near(b) ? byte[rbp + (b - base_)] : byte[rdi + b]; }
  // Moves the base to the byte at to.
  void slide(int32_t to) {
    const bool wrong = fault_planted == fault::slid_base && !fault_done_;
    fault_done_ = fault_done_ || wrong;
    // (The fault keeps every byte inside the array: the base never goes
    // below 129, so the bytes it reaches lie at 1 or beyond.)
    add(rbp, to - base_ - (wrong ? 1 : 0));
    base_ = to;
    if (wrong) short_ = 1;
  }
  int32_t base() const { return base_; }

  void constant(int32_t out, uint8_t value) { mov(place(out), value); }

  // The code of each form is assembled once, with marks in place of the
  // displacements of its operands and result, then copied for every
  // equation of that form with the marks replaced: assembling every
  // instruction anew costs most of the generation.
  void sum(const reaction_code::equation& e, const form& f, int held) {
    if (fault_planted == fault::and_as_or && !fault_done_) {
      emit_sum(e.in, e.out, f, held);
      return;
    }
    // Bit j: operand j, read from its byte, is near the base (bit
    // max_operands: the result). Only those bits tell patterns apart.
    unsigned read = f.complemented_operands;
    for (const cube& c : f.cubes) read |= c.care;
    if (held >= 0) read &= ~(1u << held);
    unsigned near_ones = near(e.out) ? 1u << max_operands : 0u;
    for (int j = 0; j < max_operands; ++j)
      if (((read >> j) & 1u) && e.in[j] >= 0 && near(e.in[j])) near_ones |= 1u << j;
    const pattern_key key{&f, held, near_ones};
    auto found = patterns_.find(key);
    if (found == patterns_.end()) {
      pattern p;
      const std::size_t start = getSize();
      recording_ = &p.holes;
      recorded_near_ = near_ones;
      recorded_from_ = start;
      emit_sum(e.in, e.out, f, held);
      recording_ = nullptr;
      p.bytes.assign(getCode() + start, getCode() + getSize());
      setSize(start);
      found = patterns_.emplace(key, std::move(p)).first;
    }
    const pattern& p = found->second;
    std::size_t at = 0;
    for (const hole& h : p.holes) {
      db(p.bytes.data() + at, h.offset - at);
      const int32_t b = h.which == max_operands ? e.out : e.in[h.which];
      if (h.near) {
        db(static_cast<uint8_t>(b - base_));
        at = h.offset + 1;
      } else {
        dd(static_cast<uint32_t>(b));
        at = h.offset + 4;
      }
    }
    db(p.bytes.data() + at, p.bytes.size() - at);
  }

  // Operand j's byte b (j = max_operands: the result's) in the sum being
  // emitted; while a pattern is recorded, a hole of the width the byte
  // takes, which noted() records once the instruction is out (the
  // displacement ends each instruction that reads or writes a byte).
  Xbyak::Address operand(int32_t b, int j) {
    if (recording_ == nullptr) return place(b);
    return ((recorded_near_ >> j) & 1u) ? byte[rbp] : byte[rdi + mark];
  }
  void noted(int j) {
    if (recording_ == nullptr) return;
    const bool n = (recorded_near_ >> j) & 1u;
    recording_->push_back({static_cast<uint32_t>(getSize() - recorded_from_ - (n ? 1 : 4)), j, n});
  }

  // The sum of f on the bytes at in, stored at out.
  // held: the operand whose value al holds on entry (the result of the
  // equation just before), or -1. Its byte is not read again: al serves
  // as the first literal of the one cube reading it, or its value is kept
  // in dl for every use.
  void emit_sum(const int32_t* in, int32_t out, const form& f, int held) {
    std::size_t first = 0;  // the cube emitted first
    bool held_in_al = false;
    if (held >= 0 && f.complemented_operands == 0) {
      int readers = 0;
      for (std::size_t k = 0; k < f.cubes.size(); ++k)
        if ((f.cubes[k].care >> held) & 1u) {
          ++readers;
          first = k;
        }
      held_in_al = readers == 1;
    }
    if (!held_in_al) first = 0;
    const bool held_in_dl = held >= 0 && !held_in_al;
    // dl needs no prefix, where it does not hold the operand in al.
    const Xbyak::Reg8* const spare[max_operands] = {&sil, held_in_dl ? &r11b : &dl, &r12b, &r8b, &r9b, &r10b};
    if (held_in_dl) mov(edx, eax);
    // The complemented operands, each in its register, complemented in al
    // (al is free: no operand is held there when some are complemented).
    // Every register is first written whole (movzx, 32-bit moves): a byte
    // write would merge into the register's old value and chain every
    // equation to the one before.
    for (int j = 0; j < max_operands; ++j) {
      if (!((f.complemented_operands >> j) & 1u)) continue;
      const Xbyak::Reg8& r = *spare[j];
      if (j == held) {
        mov(eax, edx);
      } else {
        movzx(eax, operand(in[j], j));
        noted(j);
      }
      xlatb();
      mov(r.cvt32(), eax);
    }
    for (std::size_t n = 0; n < f.cubes.size(); ++n) {
      // first, then the others in order.
      const std::size_t k = n == 0 ? first : (n <= first ? n - 1 : n);
      const cube& c = f.cubes[k];
      if (n != 0 && __builtin_popcount(c.care) == 1) {
        // A cube of one literal joins the sum directly.
        const int j = __builtin_ctz(c.care);
        if (!((c.positive >> j) & 1u))
          or_(al, *spare[j]);
        else if (held_in_dl && j == held)
          or_(al, dl);
        else {
          or_(al, operand(in[j], j));
          noted(j);
        }
        continue;
      }
      const Xbyak::Reg8& acc = n == 0 ? al : cl;
      bool first_literal = !(n == 0 && held_in_al);
      for (int j = 0; j < max_operands; ++j) {
        if (!((c.care >> j) & 1u)) continue;
        if (n == 0 && held_in_al && j == held) continue;
        const bool positive = (c.positive >> j) & 1u;
        const bool in_dl = held_in_dl && j == held;
        const Xbyak::Reg8& r = *spare[j];
        if (first_literal) {
          if (positive && in_dl) {
            movzx(acc.cvt32(), dl);
          } else if (positive) {
            movzx(acc.cvt32(), operand(in[j], j));
            noted(j);
          } else {
            mov(acc.cvt32(), r.cvt32());
          }
          first_literal = false;
        } else if (fault_planted == fault::and_as_or && !fault_done_) {
          fault_done_ = true;
          if (positive && in_dl) {
            or_(acc, dl);
          } else if (positive) {
            or_(acc, operand(in[j], j));
            noted(j);
          } else {
            or_(acc, r);
          }
        } else if (positive && in_dl) {
          and_(acc, dl);
        } else if (positive) {
          and_(acc, operand(in[j], j));
          noted(j);
        } else {
          and_(acc, r);
        }
      }
      if (first_literal) mov(acc.cvt32(), uint32_t{reaction_code::one});  // the empty cube
      if (n != 0) or_(al, cl);
    }
    if (f.negated) xlatb();
    mov(operand(out, max_operands), al);
    noted(max_operands);
  }

  // The buffers and inverters reading a byte whose value is in al: al
  // stored as it is, then complemented for the inverters and back.
  void copies(const copy* first, const copy* end) {
    bool inverters = false;
    for (const copy* c = first; c != end; ++c) {
      if (c->negated)
        inverters = true;
      else
        mov(place(c->out), al);
    }
    if (!inverters) return;
    const bool wrong = fault_planted == fault::copy_polarity && !fault_done_;
    fault_done_ = fault_done_ || wrong;
    if (!wrong) xlatb();
    for (const copy* c = first; c != end; ++c)
      if (c->negated) mov(place(c->out), al);
    if (!wrong) xlatb();
  }
  void value(int32_t from) { movzx(eax, place(from)); }
  void value(uint8_t constant) { mov(eax, uint32_t{constant}); }

  void table(int32_t out, const table_equation* t) {
    mov(rsi, reinterpret_cast<uint64_t>(t));
    mov(rax, reinterpret_cast<uint64_t>(&reaction_code::table_value));
    call(rax);  // with rdi at the bytes, which the call may not keep
    lea(rdi, ptr[rbp - (base_ - short_)]);
    mov(place(out), al);
  }

 private:
  bool fault_done_ = false;
  int32_t base_ = 0;
  int32_t short_ = 0;                       // how far short of base_ rbp lies (a planted fault)
  std::vector<hole>* recording_ = nullptr;  // the holes of the pattern being recorded
  unsigned recorded_near_ = 0;
  std::size_t recorded_from_ = 0;  // where its code starts
  // By form, held operand and operands near the base.
  struct pattern_key {
    const form* f;
    int held;
    unsigned near_ones;
    bool operator==(const pattern_key&) const = default;
  };
  struct pattern_key_hash {
    std::size_t operator()(const pattern_key& k) const {
      return std::hash<const void*>()(k.f) ^ (static_cast<std::size_t>(k.held + 1) << 8) ^
             (static_cast<std::size_t>(k.near_ones) << 12);
    }
  };
  std::unordered_map<pattern_key, pattern, pattern_key_hash> patterns_;
};

reaction_code::generator::slide_plan::slide_plan(const std::vector<equation>& equations,
                                                 const std::vector<copy>& copies, std::size_t bytes_count) {
  // first_copy[b]: the first copy of byte b (copies are by source).
  std::vector<int32_t> first_copy(bytes_count + 1, static_cast<int32_t>(copies.size()));
  for (std::size_t c = copies.size(); c-- > 0;)
    if (static_cast<std::size_t>(copies[c].from) < bytes_count)
      first_copy[static_cast<std::size_t>(copies[c].from)] = static_cast<int32_t>(c);
  touched_.reserve(3 * equations.size() + copies.size());
  for (const equation& e : equations) {
    for (const int32_t in : e.in)
      if (in >= 0) touched_.push_back(in);
    touched_.push_back(e.out);
    if (static_cast<std::size_t>(e.out) < bytes_count)
      for (auto c = static_cast<std::size_t>(first_copy[static_cast<std::size_t>(e.out)]);
           c < copies.size() && copies[c].from == e.out; ++c)
        touched_.push_back(copies[c].out);
    touched_at_.push_back(static_cast<int32_t>(touched_.size()));
  }
}

int32_t reaction_code::generator::slide_plan::place_for(std::size_t i, int32_t out, int32_t base) const {
  const int32_t to = std::max(out + lead, lowest_base);
  // How many more bytes of the next equations lie near to than near base.
  const std::size_t end = std::min(touched_at_.size() - 1, i + lookahead);
  int gain = 0;
  for (auto k = static_cast<std::size_t>(touched_at_[i]); k < static_cast<std::size_t>(touched_at_[end]); ++k)
    gain += static_cast<int>(static_cast<uint32_t>(touched_[k] - to + 128) < 256) -
            static_cast<int>(static_cast<uint32_t>(touched_[k] - base + 128) < 256);
  return 3 * gain > (to - base >= -128 && to - base <= 127 ? 4 : 7) ? to : base;
}

// Buffers and inverters of given become copies (appended to copies);
// returns the other equations. source is sized to the bytes the equations
// name, each byte's source set where it is a copy.
std::vector<reaction_code::equation> reaction_code::generator::fold_copies(const std::vector<equation>& given,
                                                                           std::vector<copy>& copies,
                                                                           std::vector<int32_t>& source) {
  // Buffers and inverters become copies; their readers read the byte they
  // copy (through chains of them), the operand complemented in the table
  // where an odd number of inverters stand between.
  int32_t highest = 0;
  for (const equation& e : given) highest = std::max(highest, e.out);
  source.assign(static_cast<std::size_t>(highest) + 1, -1);
  std::vector<uint8_t> inverted(source.size(), 0);
  std::vector<equation> equations;
  equations.reserve(given.size());
  for (equation e : given) {
    for (int j = 0; j < max_operands; ++j) {
      if (e.in[j] < 0 || static_cast<std::size_t>(e.in[j]) >= source.size()) continue;
      const auto in = static_cast<std::size_t>(e.in[j]);
      if (source[in] < 0) continue;
      e.in[j] = source[in];
      if (inverted[in] != 0) {
        const unsigned shift = 1u << j;
        e.table = ((e.table & operand_mask[j]) >> shift) | ((e.table & ~operand_mask[j]) << shift);
      }
    }
    int copied = -1;
    for (int j = 0; j < max_operands && copied < 0; ++j)
      if (e.in[j] >= 0 && (e.table == operand_mask[j] || e.table == ~operand_mask[j])) copied = j;
    if (copied < 0) {
      equations.push_back(e);
      continue;
    }
    const bool negated = e.table != operand_mask[copied];
    copies.push_back({e.out, e.in[copied], negated});
    source[static_cast<std::size_t>(e.out)] = e.in[copied];
    inverted[static_cast<std::size_t>(e.out)] = negated ? 1 : 0;
  }
  return equations;
}

// The code of equations (their forms in form_of, code_bytes long together,
// bytes_count bytes named),
// with the copies stored where the code has the byte they read; false when
// the assembler gives up.
bool reaction_code::generator::emit(reaction_code& code, const std::vector<equation>& equations,
                                    const std::vector<const form*>& form_of, std::size_t code_bytes,
                                    std::size_t bytes_count, bool slides) {
  // The copies by the byte they read, stored where that byte's value is
  // in al: after its equation, or at the start for a byte no equation
  // here defines.
  std::vector<int32_t> defined_at(bytes_count, -1);
  for (std::size_t i = 0; i < equations.size(); ++i)
    if (static_cast<std::size_t>(equations[i].out) < defined_at.size())
      defined_at[static_cast<std::size_t>(equations[i].out)] = static_cast<int32_t>(i);
  std::vector<copy>& copies = code.copies_;
  std::stable_sort(copies.begin(), copies.end(),
                   [](const copy& a, const copy& b) { return a.from < b.from; });
  try {
    code.code_ = std::make_unique<generator>(4096 + code_bytes + code_bytes / 4 + 8 * copies.size());
    generator& g = *code.code_;
    g.prologue();
    for (std::size_t c = 0; c < copies.size();) {
      std::size_t end = c;
      while (end < copies.size() && copies[end].from == copies[c].from) ++end;
      const auto from = static_cast<std::size_t>(copies[c].from);
      if (from >= defined_at.size() || defined_at[from] < 0) {
        g.value(copies[c].from);
        g.copies(&copies[c], copies.data() + end);
      }
      c = end;
    }
    // copies_of[i .. ]: the first copy reading equation i's byte.
    auto copies_of = [&](int32_t out) {
      return std::lower_bound(copies.begin(), copies.end(), out,
                              [](const copy& c, int32_t v) { return c.from < v; });
    };
    const slide_plan plan = slides ? slide_plan(equations, copies, bytes_count) : slide_plan();
    for (std::size_t i = 0; i < equations.size(); ++i) {
      const equation& e = equations[i];
      const form& f = *form_of[i];
      if (slides && !g.near(e.out)) {
        const int32_t to = plan.place_for(i, e.out, g.base());
        if (to != g.base()) g.slide(to);
      }
      if (f.by_table) {
        table_equation t{e.table, {}};
        std::copy(e.in, e.in + max_operands, t.in);
        code.tables_.push_back(t);
        g.table(e.out, &code.tables_.back());
      } else if (f.cubes.empty() || (f.cubes.size() == 1 && f.cubes[0].care == 0)) {
        const uint8_t value = (f.cubes.empty() != f.negated) ? zero : one;
        g.constant(e.out, value);
        g.value(value);
      } else {
        // The operand the equation just before defined is in al.
        int held = -1, matches = 0;
        for (int j = 0; j < max_operands; ++j)
          if (i > 0 && e.in[j] == equations[i - 1].out) {
            held = j;
            ++matches;
          }
        g.sum(e, f, matches == 1 ? held : -1);
      }
      auto first = copies_of(e.out), last = first;
      while (last != copies.end() && last->from == e.out) ++last;
      if (first != last) g.copies(&*first, &*first + (last - first));
    }
    g.finish();
    code.entry_ = g.getCode<void (*)(uint8_t*)>();
    code.code_size_ = g.getSize();
  } catch (const Xbyak::Error&) {
    return false;
  }
  return true;
}

std::unique_ptr<reaction_code> reaction_code::generate(const std::vector<equation>& given) {
  if (!enabled()) return nullptr;
  std::unique_ptr<reaction_code> code(new reaction_code);
  const unsigned without = left_out();
  std::vector<int32_t> source;
  std::vector<equation> equations;
  if ((without & folded_copies) == 0) {
    equations = generator::fold_copies(given, code->copies_, source);
  } else {
    equations = given;
    int32_t highest = 0;
    for (const equation& e : given) highest = std::max(highest, e.out);
    source.assign(static_cast<std::size_t>(highest) + 1, -1);
  }
  // The form of each distinct function once: circuits use a few.
  std::unordered_map<uint64_t, form> forms;
  auto form_for = [&](uint64_t table) -> const form& {
    auto it = forms.find(table);
    if (it == forms.end()) it = forms.emplace(table, make_form(table)).first;
    return it->second;
  };
  // Too much code even before the polarities are chosen: none.
  std::size_t estimate = 0;
  for (const equation& e : equations) estimate += form_for(e.table).bytes;
  if (estimate > largest_code) return nullptr;
  if ((without & depth_first_order) == 0) equations = depth_first(std::move(equations), source.size());
  std::vector<uint8_t>& flipped = code->complemented_;
  flipped.assign(source.size(), 0);  // then 0xFF where complemented
  if ((without & polarities) == 0) choose_polarities(equations, code->copies_, flipped, form_for);
  // Each equation on the bytes as stored: its operands and its result
  // complemented where their bytes hold complements.
  bool fault_to_plant = fault_planted == fault::stored_polarity;
  for (equation& e : equations) {
    e.table = stored_table(e, flipped, -1);
    if (fault_to_plant && flipped[static_cast<std::size_t>(e.out)] != 0) {
      fault_to_plant = false;  // the byte read back as if it held its value
      flipped[static_cast<std::size_t>(e.out)] = 0;
    }
  }
  for (copy& c : code->copies_)
    if (static_cast<std::size_t>(c.from) < flipped.size() && flipped[static_cast<std::size_t>(c.from)] != 0)
      c.negated = !c.negated;
  std::vector<const form*> form_of(equations.size());
  std::size_t tables = 0, code_bytes = 0;
  for (std::size_t i = 0; i < equations.size(); ++i) {
    form_of[i] = &form_for(equations[i].table);
    tables += form_of[i]->by_table ? 1 : 0;
    code_bytes += form_of[i]->bytes;
  }
  if (code_bytes > largest_code) return nullptr;
  code->tables_.reserve(tables);  // their addresses go into the code
  if (!generator::emit(*code, equations, form_of, code_bytes, source.size(), (without & sliding_base) == 0))
    return nullptr;
  return code;
}

#else

class reaction_code::generator {};

std::unique_ptr<reaction_code> reaction_code::generate(const std::vector<equation>&) { return nullptr; }

#endif

reaction_code::~reaction_code() = default;

void reaction_code::run(uint8_t* bytes) const { entry_(bytes); }
