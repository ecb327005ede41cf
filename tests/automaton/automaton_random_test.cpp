// Random acyclic circuits over random inputs and registers, run for many
// cycles against a straightforward three-valued evaluator written here: each
// equation is a truth table over its operands, decided when every completion
// of its unknown operands gives the same value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/automaton/automaton_fixture.h"

namespace {

// One equation of the reference model. out is the signal it defines, operands are distinct signal
// names and table holds a 0 or 1 for each of the 2^k operand combinations.
struct gate {
  std::string out;
  std::vector<std::string> operands;
  std::vector<int> table;  // 2^k entries, operand 0 as the most significant bit
};

// Enumerates every row and keeps those that agree with each known operand; an unknown operand (2)
// agrees with both bits. It returns the shared table value of the kept rows, or 2 as soon as two
// kept rows differ. At least one row always agrees, so -1 never escapes. Example with AND, table
// {0,0,0,1}: operands (0,2) keep rows 00 and 01, both 0, so the result is 0. Operands (1,2) keep
// 10 and 11, which give 0 and 1, so the result is 2.
int three_valued(const gate& g, const std::vector<int>& operand_values) {
  int result = -1;
  const std::size_t k = operand_values.size();
  for (unsigned row = 0; row < (1u << k); ++row) {
    bool fits = true;
    for (std::size_t i = 0; i < k && fits; ++i) {
      const int bit = static_cast<int>((row >> (k - 1 - i)) & 1u);
      // Any value other than 1 or 2 is read as 0, so every operand is one of 0, 1 or 2.
      const int v = operand_values[i] == 1 ? 1 : (operand_values[i] == 2 ? 2 : 0);
      fits = v == 2 || v == bit;
    }
    if (!fits) continue;
    const int value = g.table[row];
    if (result == -1) {
      result = value;
    } else if (result != value) {
      return 2;
    }
  }
  return result;
}

// Turns the table into cover lines: one line per row whose value is 1, with the operand bits in
// operand order followed by " 1". A table that is all 0 gives no lines, and a table with no
// operands and value 1 gives the single line " 1".
std::vector<std::string> rows_of(const gate& g) {
  std::vector<std::string> rows;
  const std::size_t k = g.operands.size();
  for (unsigned row = 0; row < (1u << k); ++row) {
    if (g.table[row] == 0) continue;
    std::string r;
    for (std::size_t i = 0; i < k; ++i) r += ((row >> (k - 1 - i)) & 1u) ? '1' : '0';
    rows.push_back(r + " 1");
  }
  return rows;
}

}  // namespace

TEST(ReactionRandom, AgreesWithAThreeValuedEvaluator) {
  // The fixed seed makes every trial, and any failure it reports, reproducible.
  std::mt19937 rng(5);
  int successes = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Between 0 and 4 registers and 1 to 5 inputs here; the next line gives 1 to 4 outputs and 0
    // to 7 locals.
    const int n = static_cast<int>(rng() % 5), ni = 1 + static_cast<int>(rng() % 5);
    const int no = 1 + static_cast<int>(rng() % 4), nl = static_cast<int>(rng() % 8);
    circuit c;
    std::vector<std::string> defined;  // every signal a gate may define
    for (int i = 0; i < n; ++i) {
      // Register ri loads next-state signal ni and starts at a random 0 or 1.
      c.latch("n" + std::to_string(i), "r" + std::to_string(i), static_cast<int>(rng() % 2));
      defined.push_back("n" + std::to_string(i));
    }
    for (int i = 0; i < ni; ++i) c.inputs.insert("i" + std::to_string(i));
    for (int i = 0; i < no; ++i) {
      c.outputs.insert("o" + std::to_string(i));
      defined.push_back("o" + std::to_string(i));
    }
    for (int i = 0; i < nl; ++i) {
      c.locals.insert("l" + std::to_string(i));
      defined.push_back("l" + std::to_string(i));
    }
    c.declare();
    // Gates are built in this order and may read only signals that come earlier in it, so the
    // circuit has no cycle and the reference can evaluate the gates once, in this order.
    std::shuffle(defined.begin(), defined.end(), rng);  // the evaluation order
    std::vector<std::string> readable;
    for (int i = 0; i < n; ++i) readable.push_back("r" + std::to_string(i));
    for (int i = 0; i < ni; ++i) readable.push_back("i" + std::to_string(i));
    std::vector<gate> gates;
    for (const std::string& s : defined) {
      // A signal left without equation is still made readable below. The reference then leaves its
      // slot exactly as copied from cur.
      if (rng() % 8 != 0) {  // some signals stay without equation
        gate g{s, {}, {}};
        // Up to 3 operand draws; a repeated draw is dropped, so the gate may have fewer operands
        // and its table is sized on the count actually kept.
        const std::size_t k = rng() % 4;
        for (std::size_t i = 0; i < k; ++i) {  // distinct operands: one column per signal
          const std::string& o = readable[rng() % readable.size()];
          if (std::find(g.operands.begin(), g.operands.end(), o) == g.operands.end()) g.operands.push_back(o);
        }
        const std::size_t k_used = g.operands.size();
        for (unsigned row = 0; row < (1u << k_used); ++row) g.table.push_back(static_cast<int>(rng() % 2));
        c.names(g.operands, g.out, rows_of(g));
        gates.push_back(g);
      }
      readable.push_back(s);
    }
    // build must report no message for any of these circuits.
    ASSERT_TRUE(c.build().empty());

    const long v = c.V();
    std::vector<int> cur(static_cast<std::size_t>(v)), next(cur.size()), ref;
    c.aut->etat_init(cur.data());
    for (int cycle = 0; cycle < 50; ++cycle) {
      for (int i = 0; i < ni; ++i)
        cur[static_cast<std::size_t>(c.at("in", i))] = rng() % 10 == 0 ? 2 : static_cast<int>(rng() % 2);
      ref = cur;
      bool unknown = false;
      // Each operand is read from ref, so a gate sees the values already computed by the gates
      // before it.
      for (const gate& g : gates) {
        std::vector<int> ops;
        for (const std::string& o : g.operands)
          ops.push_back(ref[static_cast<std::size_t>(c.dec->ident_associe(o))]);
        const int value = three_valued(g, ops);
        ref[static_cast<std::size_t>(c.dec->ident_associe(g.out))] = value;
        unknown = unknown || value == 2;
      }
      // Registers are loaded only when every equation is decided. Registers sit at slots 0..n-1
      // and their next-state signals at n..2n-1, so register i copies slot n + i. A next-state
      // signal with no equation copies whatever its slot held, which may be 2.
      if (!unknown) {
        for (int i = 0; i < n; ++i) ref[static_cast<std::size_t>(i)] = ref[static_cast<std::size_t>(n + i)];
      }
      const int result = c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
      ASSERT_EQ(result, unknown ? 0 : 1) << "cycle " << cycle;
      // The whole array is compared, including registers kept unchanged by a failed reaction.
      ASSERT_EQ(next, ref) << "cycle " << cycle;
      // Only a decided reaction advances the state. After a failure the same cur is retried with
      // fresh inputs.
      if (result == 1) {
        std::swap(cur, next);
        ++successes;
      }
    }
  }
  // 60 trials of 50 cycles give 3000 reactions in all.
  EXPECT_GT(successes, 500);  // most reactions decide every signal
}

// Random circuits whose names stand in several classes (latches loading
// inputs, registers, outputs and locals, registers that are outputs), run
// against an evaluator that knows only names: every slot of the state array
// must hold the value of the name it stands for.
TEST(ReactionRandom, SharedNamesHoldTheirSignalsValues) {
  std::mt19937 rng(17);
  int successes = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Between 1 and 4 registers and 1 to 3 inputs here; the next line gives 0 to 2 outputs and 0
    // to 4 locals.
    const int n = 1 + static_cast<int>(rng() % 4), ni = 1 + static_cast<int>(rng() % 3);
    const int no = static_cast<int>(rng() % 3), nl = static_cast<int>(rng() % 5);
    std::vector<std::string> regs, ins, gate_names, all;
    for (int i = 0; i < n; ++i) regs.push_back("r" + std::to_string(i));
    for (int i = 0; i < ni; ++i) ins.push_back("i" + std::to_string(i));
    for (int i = 0; i < no; ++i) gate_names.push_back("o" + std::to_string(i));
    for (int i = 0; i < nl; ++i) gate_names.push_back("l" + std::to_string(i));
    // all is every name a latch may load: inputs, registers, outputs and locals.
    all = ins;
    all.insert(all.end(), regs.begin(), regs.end());
    all.insert(all.end(), gate_names.begin(), gate_names.end());

    circuit c;
    std::vector<std::string> loads;  // the next-state name of each latch
    for (int i = 0; i < n; ++i) {
      // The loaded name is drawn from all, with repeats allowed. A latch may therefore load an
      // input, a register (even its own), an output or a local, and two latches may load the same
      // name.
      loads.push_back(all[rng() % all.size()]);
      c.latch(loads.back(), regs[static_cast<std::size_t>(i)], static_cast<int>(rng() % 2));
    }
    c.inputs.insert(ins.begin(), ins.end());
    for (int i = 0; i < no; ++i) c.outputs.insert("o" + std::to_string(i));
    for (const std::string& r : regs)
      if (rng() % 3 == 0) c.outputs.insert(r);
    for (int i = 0; i < nl; ++i) {
      const std::string l = "l" + std::to_string(i);
      // A local that some latch loads is left out of the locals, because it is already that
      // latch's next-state name.
      if (std::find(loads.begin(), loads.end(), l) == loads.end()) c.locals.insert(l);
    }
    c.declare();
    std::shuffle(gate_names.begin(), gate_names.end(), rng);
    std::vector<std::string> readable = ins;
    readable.insert(readable.end(), regs.begin(), regs.end());
    std::vector<gate> gates;
    for (const std::string& s : gate_names) {
      gate g{s, {}, {}};
      // At least one operand. Unlike the first test, every output and local name gets an equation
      // here.
      const std::size_t k = 1 + rng() % 3;
      for (std::size_t i = 0; i < k; ++i) {
        const std::string& o = readable[rng() % readable.size()];
        if (std::find(g.operands.begin(), g.operands.end(), o) == g.operands.end()) g.operands.push_back(o);
      }
      for (unsigned row = 0; row < (1u << g.operands.size()); ++row)
        g.table.push_back(static_cast<int>(rng() % 2));
      c.names(g.operands, g.out, rows_of(g));
      gates.push_back(g);
      readable.push_back(s);
    }
    ASSERT_TRUE(c.build().empty());
    // Each register counts twice, once for itself and once for its next state. Outputs and locals
    // are counted as the automaton lists them, so a register that is also an output has its own
    // output slot too.
    ASSERT_EQ(c.V(), 2 * n + ni + c.aut->nb_outputs() + c.aut->nb_locals());

    std::vector<int> cur(static_cast<std::size_t>(c.V())), next(cur.size());
    c.aut->etat_init(cur.data());
    std::map<std::string, int> state;
    // state maps each register name to its value before the reaction.
    for (int i = 0; i < n; ++i) state[regs[static_cast<std::size_t>(i)]] = c.aut->initial_values[i];
    for (int cycle = 0; cycle < 40; ++cycle) {
      std::map<std::string, int> val = state;
      for (int i = 0; i < ni; ++i) {
        const int v = rng() % 10 == 0 ? 2 : static_cast<int>(rng() % 2);
        // The input is named through nom_input, so the reference and the slot at("in", i) refer to
        // the same input.
        val[c.aut->nom_input(i)] = v;
        cur[static_cast<std::size_t>(c.at("in", i))] = v;
      }
      bool unknown = false;
      for (const gate& g : gates) {
        std::vector<int> ops;
        // Every operand is an input, a register or an earlier gate, so val already holds its
        // value.
        for (const std::string& o : g.operands) ops.push_back(val[o]);
        val[g.out] = three_valued(g, ops);
        unknown = unknown || val[g.out] == 2;
      }
      const int result = c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
      ASSERT_EQ(result, unknown ? 0 : 1) << "cycle " << cycle;
      for (int i = 0; i < n; ++i) {
        const std::string& r = regs[static_cast<std::size_t>(i)];
        // When the loaded name is a register, val gives that register's value from before the
        // reaction.
        const int loaded = val[loads[static_cast<std::size_t>(i)]];
        // The next-state slot holds the loaded value even when the reaction fails.
        EXPECT_EQ(next[static_cast<std::size_t>(c.at("next", i))], loaded) << "latch " << i;
        // The register itself takes the loaded value only on success and otherwise keeps its old
        // value.
        EXPECT_EQ(next[static_cast<std::size_t>(i)], unknown ? state[r] : loaded) << r;
      }
      // An output that is also a register must show the register's value from before the reaction,
      // which is what val holds for that name.
      for (int i = 0; i < c.aut->nb_outputs(); ++i)
        EXPECT_EQ(next[static_cast<std::size_t>(c.at("out", i))], val[c.aut->nom_output(i)])
            << c.aut->nom_output(i);
      for (int i = 0; i < c.aut->nb_locals(); ++i)
        EXPECT_EQ(next[static_cast<std::size_t>(c.at("loc", i))], val[c.aut->nom_local(i)])
            << c.aut->nom_local(i);
      if (result == 1) {
        ++successes;
        for (int i = 0; i < n; ++i)
          state[regs[static_cast<std::size_t>(i)]] = val[loads[static_cast<std::size_t>(i)]];
        std::swap(cur, next);
      }
    }
  }
  // 60 trials of 40 cycles give 2400 reactions in all.
  EXPECT_GT(successes, 1000);
}
