// Machine code for one reaction of a busy circuit, generated at run time
// (x86-64 only): straight-line code that evaluates every equation in order
// on a byte per signal, so that a reaction runs no interpreter loop and
// reads no step data.
//
// A signal's byte is 0x00 for 0, 0xFF for 1 and 0x0F for unknown: its low
// nibble says "may be 1", its high nibble "must be 1". The three-valued AND
// and OR are then the machine's byte and/or, and NOT is a complement
// followed by a swap of the nibbles. Each equation is emitted as the OR of
// all the prime implicants of its function (or of its complement, negated
// once at the end, when that is shorter), each prime the AND of its
// literals. That sum is exact for the evaluation rule of the reaction
// program (0 when the function is 0 on every minterm agreeing with the
// known operands, 1 when it is 1 on every one, 2 otherwise):
//  - "may be 1": some cube of a cover of the function meets the minterms
//    agreeing with the operands exactly when the function has a 1 there;
//  - "must be 1": those minterms form a cube; it lies inside the function
//    exactly when it lies inside one of its prime implicants, which is
//    when every literal of that prime is known and true.
// (A cover that is not the complete sum is not exact: x·y + x·¬y gives
// unknown for x = 1 and y unknown.) Equations whose sums would be long
// call a table evaluation instead. Programs whose code would pass about
// 512 KB get none: streamed from beyond the second-level cache every
// reaction, it runs slower than the interpreter.
//
// The code is fetched anew every reaction, so its size sets its speed:
// each byte may hold the complement of its signal, chosen so that few
// complements remain; equations are emitted depth first, so that an
// operand is often the result just computed, read from a register; a
// complement is one xlatb through a table; a base register slides along
// the bytes where the next equations' bytes lie close together, and a
// byte near it takes a one-byte displacement instead of four.
//
// The code is owned by its reaction_code object: its memory is writable
// only while generated, then read and execute only, and unmapped with the
// object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class reaction_code {
 public:
  static constexpr int max_operands = 6;
  static constexpr uint8_t zero = 0x00, unknown = 0x0F, one = 0xFF;

  // One equation: the byte at out gets the function whose truth table is
  // table (bit r: the value for operand j at bit j of r) of the bytes at
  // in[0 .. 5]. An operand the function does not depend on may be -1.
  struct equation {
    uint64_t table;
    int32_t out;
    int32_t in[max_operands];
  };

  // Whether code is generated: on an x86-64 build, unless the environment
  // sets QUILLET_NO_MACHINE_CODE (to anything but empty or 0) or set_enabled
  // said otherwise.
  static bool enabled();
  // Overrides the environment for this process (tests).
  static void set_enabled(bool on);
  // Test only: the next programs generated get one operation wrong, to show
  // that the comparisons catch it.
  enum class fault {
    none,
    and_as_or,        // the first AND emitted is an OR
    copy_polarity,    // the first inverter stores its operand uncomplemented
    stored_polarity,  // the first byte holding a complement is read as its value
    slid_base,        // the first slide of the base stops one byte short
  };
  static void plant_fault(fault f);
  // Test and bench only: ingredients of the generation left out, to weigh
  // what each is worth (or-ed together; the environment's
  // QUILLET_CODE_WITHOUT, a comma-separated list of their names, adds to
  // them). The code stays exact without any of them.
  enum ingredient : unsigned {
    polarities = 1,         // "polarities": every byte holds its value
    folded_copies = 2,      // "copies": buffers and inverters are equations
    depth_first_order = 4,  // "order": equations in the given order
    sliding_base = 8,       // "base": every byte addressed from the start
  };
  static void leave_out(unsigned ingredients);

  // The code evaluating equations in order (each byte defined once, and
  // read only after it is defined, or never defined); null when generation
  // is not enabled or not possible here. Buffers and inverters get no
  // equation of their own: their readers read their operand's byte,
  // complemented in the readers' tables, and their own bytes are stored
  // from that operand's value where the code has it.
  static std::unique_ptr<reaction_code> generate(const std::vector<equation>& equations);

  ~reaction_code();
  reaction_code(const reaction_code&) = delete;
  reaction_code& operator=(const reaction_code&) = delete;

  // Evaluates every equation on bytes (indexed as the equations' in and out).
  void run(uint8_t* bytes) const;
  std::size_t code_size() const { return code_size_; }
  // Equations evaluated by a table call rather than by byte logic.
  std::size_t table_calls() const { return tables_.size(); }
  // Buffers and inverters, stored as copies.
  std::size_t copies() const { return copies_.size(); }
  // Whether the byte at k holds the complement of its value (chosen so
  // that few complements remain in the code): 0xFF if so, else 0.
  uint8_t complemented(std::size_t k) const { return k < complemented_.size() ? complemented_[k] : 0; }

  // A state value as a byte: 1 and 2 as they are, anything else 0.
  // Without branches: the values of a reaction's loads are random.
  static uint8_t encode(int v) { return static_cast<uint8_t>((one * (v == 1)) | (unknown * (v == 2))); }
  // A byte as a state value.
  static int decode(uint8_t b) { return 2 * (b & 1) - (b >> 7); }
  // A byte as a state value, the byte complemented when complemented is
  // 0xFF (0 otherwise). Byte arithmetic only, for vector loops.
  static uint8_t decode(uint8_t b, uint8_t complemented) {
    const unsigned x = b ^ complemented, t = (x & 1u) + (x >> 7);  // 0 for 0, 2 for 1, 1 for unknown
    return static_cast<uint8_t>((t >> 1) + 2 * (t & 1u));
  }
  // The complement of a byte: NOT, then the nibbles swapped.
  static uint8_t complement(uint8_t b) { return static_cast<uint8_t>(~((b << 4) | (b >> 4))); }

 private:
  // An equation evaluated by a call on its table.
  struct table_equation {
    uint64_t table;
    int32_t in[max_operands];
  };
  static uint8_t table_value(const uint8_t* bytes, const table_equation* e);
  class generator;
  reaction_code() = default;

  void (*entry_)(uint8_t*) = nullptr;
  std::size_t code_size_ = 0;
  std::unique_ptr<generator> code_;
  std::vector<table_equation> tables_;
  // A buffer's or inverter's byte: the byte at from, complemented when
  // negated (which keeps unknown).
  struct copy {
    int32_t out;
    int32_t from;
    bool negated;
  };
  std::vector<copy> copies_;
  std::vector<uint8_t> complemented_;  // per byte: 0xFF when it holds its complement
};
